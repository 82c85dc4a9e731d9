#!/usr/bin/env bash
# Builds the unit tests of the Qt-free and threaded parts (platform, net, report threads, update agent,
# download poller, and the fuzz replay programs) with AddressSanitizer + UndefinedBehaviorSanitizer in
# build-asan/ and with ThreadSanitizer in build-tsan/, runs them and lists every sanitizer report.
#
#   scripts/sanitizers.sh            both builds
#   scripts/sanitizers.sh asan|tsan  one of them
#
# Logs: build-<kind>/sanitizer-logs/<test>.log. Exit status 1 when a test failed or a sanitizer reported.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kinds=("${@:-asan tsan}")
kinds=(${kinds[*]})
jobs=${SANITIZER_JOBS:-2}
supp="$top/fuzz/sanitizers"

# Test programs and the folder whose tests they are; those missing from the tree are skipped.
tests=(
  platform_test
  lumbra_net_tests
  lumbra_report_tests
  updater_rules_test
  updater_transfer_test
  updater_agent_test
  fuzz_replay_reg_file
  fuzz_replay_hive_registry
  fuzz_replay_autostart
  fuzz_replay_base64
  fuzz_replay_version
  fuzz_replay_url
  fuzz_replay_update_answer
  fuzz_replay_lrc
  fuzz_replay_channel_html
)

export QT_QPA_PLATFORM=offscreen
status=0
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan) flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize=vptr" ;;
    tsan) flags="-fsanitize=thread -fno-omit-frame-pointer" ;;
    *) echo "sanitizers: unknown kind '$kind' (asan or tsan)" >&2; exit 2 ;;
  esac
  build="$top/build-$kind"
  logs="$build/sanitizer-logs"
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  # The fuzz folder joins the build even while the project's folder list does not name it.
  cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRA_WERROR=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DCMAKE_PROJECT_Lumbra5_INCLUDE="$top/fuzz/add_to_project.cmake" >/dev/null || exit 2
  known=$(cmake --build "$build" --target help 2>/dev/null | sed -n 's/^\(\.\.\. \)\?\([A-Za-z0-9_]*\)\(:.*\)\?$/\2/p')
  present=()
  for t in "${tests[@]}"; do
    grep -qx "$t" <<<"$known" && present+=("$t")
  done
  # The download folder's test programs (the poller's threads), whatever their names.
  for t in $(grep -E '^download[a-z_]*_tests?$' <<<"$known" | sort -u); do
    [[ " ${present[*]} " == *" $t "* ]] || present+=("$t")
  done
  echo "== $kind: building ${present[*]}"
  nice cmake --build "$build" -j"$jobs" --target "${present[@]}" || { status=1; continue; }

  mkdir -p "$logs"
  # A small quarantine: some tests assert that resident memory stays flat over many reports, and the
  # default 256 MB of freed-but-held blocks would read as growth. 16 MB still catches use after free.
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:quarantine_size_mb=16"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0"
  export TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:halt_on_error=0:history_size=4"
  run=()
  # Programs built with ThreadSanitizer need the address layout it expects.
  [ "$kind" = tsan ] && command -v setarch >/dev/null && run=(setarch "$(uname -m)" -R)
  for t in "${present[@]}"; do
    exe=$(find "$build" -type f -name "$t" -perm -u+x | head -1)
    log="$logs/$t.log"
    args=()
    case "$t" in
      fuzz_replay_*) args=(--mutations=3000 "$top/fuzz/corpus/${t#fuzz_replay_}") ;;
    esac
    ( cd "$(dirname "$exe")" && timeout 1800 nice "${run[@]}" "$exe" "${args[@]}" ) >"$log" 2>&1
    rc=$?
    reports=$(grep -cE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer" "$log")
    result=ok
    if [ "$rc" -ne 0 ] || [ "$reports" -ne 0 ]; then
      result="FAILED (exit $rc, $reports sanitizer reports)"
      status=1
    fi
    printf '%-6s %-28s %s\n' "$kind" "$t" "$result"
    grep -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer|SUMMARY:" "$log" | sort | uniq -c | head -20
  done
done
exit $status

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# How long each stage took, printed at the end (also when a stage fails).
stages=()
stage() {  # name command...
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  stages+=("$(printf '%-28s %5d s%s' "$name" $((SECONDS - start)) "$([ $rc -eq 0 ] || echo "  (failed, exit $rc)")")")
  return $rc
}
report_stages() {
  echo "== stages"
  printf '%s\n' "${stages[@]}"
  echo "$(printf '%-28s %5d s' 'in all' "$SECONDS")"
}
trap report_stages EXIT

stage "packages" "$top/scripts/install-deps.sh"
stage "build" "$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
# Most tests spend their time waiting on a page, a server or a timer, not computing: one more test
# than the machine has cores keeps the cores busy (on two cores, three at once take 180 s where two
# take 250 s).
run_tests() { (cd "$top/build" && ctest --output-on-failure --timeout 600 -j"$(($(nproc) + 1))" "$@"); }
stage "tests" run_tests "$@"
# A short run of every fuzzer (clang, libFuzzer) on its seed inputs and a few seconds of new ones.
stage "fuzz smoke (build and run)" "$top/scripts/fuzz.sh" --smoke
# In CI (CI=true), or with LUMBRA_SANITIZERS=1, the whole suite also runs under AddressSanitizer +
# UndefinedBehaviorSanitizer and the threaded parts under ThreadSanitizer (scripts/sanitizers.sh).
# LUMBRA_SANITIZERS=0 leaves them out. docs/build-speed.md has what each stage costs.
sanitizers=${LUMBRA_SANITIZERS:-}
[ -z "$sanitizers" ] && { [ "${CI:-}" = true ] && sanitizers=1 || sanitizers=0; }
if [ "$sanitizers" = 1 ]; then
  stage "sanitizers (build and run)" "$top/scripts/sanitizers.sh"
fi

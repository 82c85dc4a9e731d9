#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
cd "$top/build"
ctest --output-on-failure --timeout 600 -j2 "$@"
# A short run of every fuzzer (clang, libFuzzer) on its seed inputs and a few seconds of new ones.
"$top/scripts/fuzz.sh" --smoke
# In CI (CI=true), or with LUMBRA_SANITIZERS=1, the whole suite also runs under AddressSanitizer +
# UndefinedBehaviorSanitizer and the threaded parts under ThreadSanitizer (scripts/sanitizers.sh):
# about 40 minutes more on two cores with an empty compiler cache, a quarter of that with a warm one.
# LUMBRA_SANITIZERS=0 leaves them out.
sanitizers=${LUMBRA_SANITIZERS:-}
[ -z "$sanitizers" ] && { [ "${CI:-}" = true ] && sanitizers=1 || sanitizers=0; }
if [ "$sanitizers" = 1 ]; then
  "$top/scripts/sanitizers.sh"
fi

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
# LUMBRA_SANITIZERS=1 also runs the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer and
# the threaded parts under ThreadSanitizer (scripts/sanitizers.sh). It stays out of CI until a cold
# run of it has been timed within CI's limit and comes out clean.
if [ "${LUMBRA_SANITIZERS:-0}" = 1 ]; then
  "$top/scripts/sanitizers.sh"
fi

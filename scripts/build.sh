#!/usr/bin/env bash
# Configures and builds Lumbra5 and upfetch into build/bin.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMBRA_BUILD_DIR:-$top/build}
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DLUMBRA_WERROR=ON)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "${extra[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

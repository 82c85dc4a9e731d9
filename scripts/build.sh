#!/usr/bin/env bash
# Configures and builds Lumbra5 and upfetch into build/bin.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The same cache entries from any checkout folder, so a CI clone elsewhere finds them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
build=${LUMBRA_BUILD_DIR:-$top/build}
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DLUMBRA_WERROR=ON)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "${extra[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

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
# Line tables, not full debug information: backtraces keep their functions, files and lines, and the
# build writes and links a third less.
generator=()
[ -f "$build/CMakeCache.txt" ] || ! command -v ninja >/dev/null || generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      "${extra[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumbra5 on the built-in station.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Lumbra5 runs headless (offscreen); the music still plays." >&2
  export QT_QPA_PLATFORM=offscreen
fi
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
fi
exec "$top/build/bin/Lumbra5" "$@"

#!/usr/bin/env bash
# Builds Ombrix and runs it; arguments go to the program (e.g. an image file to open).
# With no display available the program runs on a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OMBRIX_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display found, running on a virtual X server (xvfb-run)" >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/app/ombrix" "$@"
fi
exec "$build/app/ombrix" "$@"

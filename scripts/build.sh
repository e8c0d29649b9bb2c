#!/usr/bin/env bash
# Configures (once) and builds Ombrix with Ninja into build/ (or $OMBRIX_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OMBRIX_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh"
if [[ ! -f "$build/build.ninja" ]]; then
  launcher=()
  # A compiler cache, when the machine has one, makes rebuilds in fresh folders cheap; CI has none.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"

#!/usr/bin/env bash
# Configures (once) and builds Ombrix with Ninja.
#
#   OMBRIX_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   OMBRIX_SANITIZE=thread    ThreadSanitizer build in build-tsan/ (only the threaded test programs)
#   (unset)                   the normal build in build/
#   OMBRIX_BUILD_DIR=DIR      another build folder
#   OMBRIX_WERROR=1           warnings are errors (CI)
#   CCACHE_DISABLE=1          no compiler cache even when the machine has one
# Arguments are passed to CMake when the folder is configured the first time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize="${OMBRIX_SANITIZE:-}"
targets=()
case "$sanitize" in
  "") build="${OMBRIX_BUILD_DIR:-$root/build}"; type=RelWithDebInfo ;;
  # The sanitizer flags bring their own optimisation and debug level (cmake/Ombrix.cmake).
  address) build="${OMBRIX_BUILD_DIR:-$root/build-asan}"; type=Sanitize ;;
  thread) build="${OMBRIX_BUILD_DIR:-$root/build-tsan}"; type=Sanitize
          read -r -a targets <<< "$("$root/scripts/tsan-tests.sh")" ;;
  *) echo "build: OMBRIX_SANITIZE must be address or thread" >&2; exit 2 ;;
esac
"$root/scripts/bootstrap.sh"
if [[ ! -f "$build/build.ninja" ]]; then
  launcher=()
  # A compiler cache, when the machine has one, makes rebuilds in fresh folders cheap; CI has none.
  if command -v ccache >/dev/null 2>&1 && [[ -z "${CCACHE_DISABLE:-}" ]]; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  werror=OFF
  [[ "${OMBRIX_WERROR:-0}" == 1 ]] && werror=ON
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DOMBRIX_SANITIZE="$sanitize" \
    -DOMBRIX_WERROR="$werror" "${launcher[@]}" "$@" >/dev/null
fi
if ((${#targets[@]})); then
  cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
else
  cmake --build "$build" --parallel "$(nproc)"
fi

#!/usr/bin/env bash
# Builds Ombrix with its tests and runs them with CTest (headless: Qt's offscreen platform).
# Arguments go to ctest.
#
#   OMBRIX_SANITIZE=address   the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   OMBRIX_SANITIZE=thread    the threaded test programs under ThreadSanitizer
# (build folders and other settings: scripts/build.sh). A sanitizer report fails its test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
labels=()
sup="$root/tools/sanitizers"
case "${OMBRIX_SANITIZE:-}" in
  "") build="${OMBRIX_BUILD_DIR:-$root/build}" ;;
  address)
    build="${OMBRIX_BUILD_DIR:-$root/build-asan}"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
    export LSAN_OPTIONS="suppressions=$sup/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
    ;;
  thread)
    build="${OMBRIX_BUILD_DIR:-$root/build-tsan}"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sup/tsan.supp:${TSAN_OPTIONS:-}"
    read -r -a programs <<< "$("$root/scripts/tsan-tests.sh")"
    labels=(-L "^($(IFS='|'; echo "${programs[*]}"))\$")
    ;;
esac
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "${labels[@]}" "$@"

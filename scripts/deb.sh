#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) from the build folder and checks it with lintian.
# Prints the package's path; fails when lintian reports an error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OMBRIX_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh" lintian dpkg-dev fakeroot file
"$root/scripts/build.sh"
cd "$build"
rm -f ombrix_*.deb
cpack -G DEB >/dev/null
deb="$(ls "$build"/ombrix_*.deb)"
# Root builds are what CI does; lintian only warns that it would rather not run as root.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "$deb"

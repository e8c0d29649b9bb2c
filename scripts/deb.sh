#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) from the build folder and checks it with lintian.
# Prints the package's path; fails when lintian reports an error.
#
#   scripts/deb.sh                 build and check the package
#   scripts/deb.sh --fresh-check   also install it with apt into a fresh minimal Debian 12 (debootstrap,
#                                  needs root and the Debian archive; a few minutes) and run both
#                                  programs there
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OMBRIX_BUILD_DIR:-$root/build}"
fresh=false
if [[ "${1:-}" == "--fresh-check" ]]; then
  fresh=true
elif [[ $# -gt 0 ]]; then
  echo "usage: scripts/deb.sh [--fresh-check]" >&2
  exit 2
fi
extra=(lintian dpkg-dev fakeroot file)
$fresh && extra+=(debootstrap)
"$root/scripts/bootstrap.sh" "${extra[@]}"
"$root/scripts/build.sh"
cd "$build"
rm -f ombrix_*.deb
cpack -G DEB >/dev/null
deb="$(ls "$build"/ombrix_*.deb)"
# Root builds are what CI does; lintian only warns that it would rather not run as root.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)

if $fresh; then
  chroot_dir="$(mktemp -d /tmp/ombrix-fresh-XXXXXX)"
  cleanup() {
    umount "$chroot_dir/proc" 2>/dev/null || true
    rm -rf "$chroot_dir"
  }
  trap cleanup EXIT
  echo "deb.sh: making a minimal Debian 12 in $chroot_dir" >&2
  debootstrap --variant=minbase bookworm "$chroot_dir" http://deb.debian.org/debian >/dev/null
  printf 'deb http://deb.debian.org/debian bookworm main\ndeb http://deb.debian.org/debian-security bookworm-security main\n' \
    >"$chroot_dir/etc/apt/sources.list"
  mount -t proc proc "$chroot_dir/proc"
  cp "$deb" "$root/tests/data/install/pcx_447x144.pcx" "$root/tests/data/install/fax_g4_three_pages.tif" "$chroot_dir/tmp/"
  chroot "$chroot_dir" sh -ec "
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb") >/dev/null
    cd /tmp
    ombrix --help | grep -q 'help file: /usr/share/ombrix/Ombrix.hlp\$'
    ombrix-cli thumbnail -s 128 pcx_447x144.pcx pcx.png
    ombrix-cli convert fax_g4_three_pages.tif page.png --all
    ombrix-cli thumbs /tmp --size 120 >/dev/null
    ombrix-cli thumbs /tmp --size 120 | tail -n 1 | grep -Eq 'thumbnails ([0-9]+), from cache \\1,'
    QT_QPA_PLATFORM=offscreen timeout 5 ombrix pcx.png || test \$? -eq 124
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq ombrix >/dev/null
    test ! -e /usr/bin/ombrix
  "
  echo "deb.sh: installed, run and removed on a fresh Debian 12" >&2
fi
echo "$deb"

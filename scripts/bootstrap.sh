#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Ombrix need, only those missing.
# Names given as arguments are installed too (scripts/deb.sh asks for its packaging tools so).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-base-dev-tools
  libvips-dev libvips-tools libtiff-dev libjpeg62-turbo-dev libpng-dev libsqlite3-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils imagemagick x11-apps fonts-dejavu-core
  scdoc man-db desktop-file-utils appstream shared-mime-info
  libcups2-dev cups-daemon cups-client printer-driver-cups-pdf
  # the full screen test on a real X server: a light window manager and xprop
  openbox x11-utils
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi
echo "bootstrap: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Makes the reference thumbnails of tests/data/good once, with libvips (vipsthumbnail) and, for
# the files libvips does not read, ImageMagick's convert: at most 32 pixels a side, the first
# page, stored orientation (no EXIF turn), transparent parts put on white, 8-bit sRGB PNG.
# The test compares our decodes with these files; it never runs these tools itself.
#   tests/data/reference/make.sh      (run from anywhere; needs vipsthumbnail and convert)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
good="$here/../good"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for path in "$good"/*; do
  name="$(basename "$path")"
  if ! vipsthumbnail "$path" --size 32 --no-rotate -o "$tmp/t.png" 2>/dev/null; then
    /usr/bin/convert "$path[0]" -thumbnail 32x32 "$tmp/t.png" 2>/dev/null || { echo "no reference: $name"; continue; }
  fi
  /usr/bin/convert "$tmp/t.png" -background white -alpha remove -alpha off -colorspace sRGB -type TrueColor \
    -strip "PNG24:$here/$name.png"
done

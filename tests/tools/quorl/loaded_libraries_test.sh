#!/usr/bin/env bash
# The libraries that a card from a PNM picture loads: both drivers, and none of the readers'
# or the platform's libraries that only other runs need (PDF, PNG, GIF, TIFF, WebP, JPEG, EXIF,
# fonts, the property sheets); `quorl --version`, which reads the drivers' version records
# from their files, loads no library at all for it (the platform reads the files' sections
# itself). The loader names every library it loads under LD_DEBUG=files.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORL_HOME=$work/home
mkdir -p "$QUORL_HOME"
printf 'P6\n2 1\n255\n\0\0\0\377\377\377' >"$work/card.ppm"
loaded() {  # the file names the loader opened for the command, one a line
  LD_DEBUG=files LD_DEBUG_OUTPUT=$work/ld "$@" >/dev/null 2>&1
  sed -n 's/.*file=\([^ ]*\) .*/\1/p' "$work"/ld.* | xargs -n1 basename | sort -u
  rm -f "$work"/ld.*
}
status=0
card=$(loaded "$bin/quorl" print -o "$work/job.prn" "$work/card.ppm")
[ -s "$work/job.prn" ] || { echo "the card was not printed"; status=1; }
for library in quorldrv.so quorlui.so; do
  grep -qx "$library" <<<"$card" || { echo "a card did not load $library"; status=1; }
done
for library in compstui.so quorlpdf.so quorlformats.so libpoppler libgif libtiff libwebp libpng libz libdeflate libjpeg libexif libfreetype; do
  if grep -q "^$library" <<<"$card"; then echo "a PNM card loaded $(grep "^$library" <<<"$card" | head -1)"; status=1; fi
done
version_text=$("$bin/quorl" --version)
grep -Eq '^quorldrv.so [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' <<<"$version_text" ||
  { echo "quorl --version did not read the driver's version: $version_text"; status=1; }
version=$(loaded "$bin/quorl" --version)
for library in compstui.so quorldrv.so quorlui.so libelf libz; do
  if grep -q "^$library" <<<"$version"; then echo "quorl --version loaded $(grep "^$library" <<<"$version" | head -1)"; status=1; fi
done
[ $status -eq 0 ] && echo "a PNM card loaded: $(tr '\n' ' ' <<<"$card")"
exit $status

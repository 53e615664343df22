#!/usr/bin/env bash
# The libraries that a card from a PNM picture loads: both drivers, and none of the readers'
# or the platform's libraries that only other runs need (PDF, PNG, GIF, TIFF, WebP, JPEG, EXIF,
# fonts, ELF reading); `quorl --version`, which reads the drivers' version records from their
# files, does load the ELF library. The loader names every library it loads under LD_DEBUG=files.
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
for library in quorlpdf.so quorlformats.so libpoppler libgif libtiff libwebp libpng libz libdeflate libjpeg libexif libfreetype libelf; do
  if grep -q "^$library" <<<"$card"; then echo "a PNM card loaded $(grep "^$library" <<<"$card" | head -1)"; status=1; fi
done
version=$(loaded "$bin/quorl" --version)
grep -q '^libelf' <<<"$version" || { echo "quorl --version did not load the ELF library"; status=1; }
[ $status -eq 0 ] && echo "a PNM card loaded: $(tr '\n' ' ' <<<"$card")"
exit $status

#!/usr/bin/env bash
# Installs the Debian packages the project builds with, each only when it is missing.
# Usage: scripts/setup.sh [--bench]   (--bench adds the tools the benchmark script compares with)
set -euo pipefail

# libjpeg-dev is libjpeg-turbo on Debian (libjpeg62-turbo-dev) and on Ubuntu (libjpeg-turbo8-dev).
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libdeflate-dev libjpeg-dev libcli11-dev nlohmann-json3-dev
          binutils-mingw-w64-x86-64  # the resource compiler
          libfreetype-dev fonts-dejavu-core  # the user interface's text and its font
          libgif-dev libtiff-dev libwebp-dev libpoppler-cpp-dev libexif-dev  # the other picture formats, EXIF
          man-db  # the test of the installed manual pages
          libpappl-dev cups-daemon cups-client cups-ipp-utils python3 dpkg-dev file  # the printer application and its tests
          chromium nodejs)  # the browser tests (playwright-core from npm drives chromium)
optional=(clang libclang-rt-14-dev)  # the fuzz targets (clang, libFuzzer); the build goes on without them
if [[ "${1:-}" == "--bench" ]]; then
  optional+=(netpbm imagemagick graphicsmagick libvips-tools libjpeg-turbo-progs hyperfine time)
fi

missing() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null && sudo_cmd=(sudo)
fi

install() {
  [[ $# -eq 0 ]] && return 0
  echo "setup: installing $*"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

mapfile -t need < <(missing "${packages[@]}")
install "${need[@]}"
mapfile -t want < <(missing "${optional[@]}")
install "${want[@]}" || echo "setup: optional packages not installed: ${want[*]}"

# npm comes with some builds of nodejs; Debian's own npm package only where the command is missing.
command -v npm >/dev/null || install npm
# The browser tests' driver, at the versions of tests/web/package-lock.json.
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if [[ ! -d "$web_tests/node_modules/playwright-core" ]]; then
  echo "setup: installing playwright-core into tests/web"
  npm ci --prefix "$web_tests" --no-audit --no-fund >/dev/null
fi

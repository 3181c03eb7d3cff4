#!/bin/bash
# Builds the presentation for a web browser into build-web/: index.html,
# sammalkuu.js, sammalkuu.wasm, the service worker sw.js (offline use), the
# web manifest and its icon, a static site that needs nothing else.
# Installs Debian's emscripten and node-acorn first where they are missing
# (with sudo when not root). The generators run natively (build-web-native/,
# which also holds sammalkuu-web-reference for the browser test), since the
# song and the pictures must come out as the native build makes them; the
# WebAssembly build itself is in build-web-wasm/. build-web-native/ also
# holds the native programs the browser test compares the page with
# (sammalkuu's --screenshot, sammalkuu-mod's --trace).
#
# Usage: scripts/build-web.sh [-j N]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
if [ "${1:-}" = "-j" ] && [ -n "${2:-}" ]; then jobs=$2; fi
case "${1:-}" in
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  --version) echo "build-web.sh (sammalkuu) $(sed -n 's/^project(sammalkuu VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"; exit 0 ;;
esac

bash scripts/setup-debian.sh --web

# emcc finds acorn (its JavaScript optimiser's parser) through Debian's node path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

echo "build-web: the native generators, the reference digest and programs (build-web-native/)"
cmake -S . -B build-web-native -DCMAKE_BUILD_TYPE=Release \
  -DSAMMALKUU_TESTS=OFF >/dev/null
cmake --build build-web-native -j"$jobs" --target \
  sammalkuu-fontgen sammalkuu-picgen sammalkuu-songgen sammalkuu-embed sammalkuu-web-reference sammalkuu sammalkuu-mod

echo "build-web: the WebAssembly build (build-web-wasm/) into build-web/"
emcmake cmake -S . -B build-web-wasm -DCMAKE_BUILD_TYPE=Release \
  -DSAMMALKUU_NATIVE_TOOLS="$PWD/build-web-native/tools" -DSAMMALKUU_WEB_SITE="$PWD/build-web" >/dev/null
cmake --build build-web-wasm -j"$jobs"

# The site is exactly what the page needs.
site_files=(index.html sammalkuu.js sammalkuu.wasm sw.js sammalkuu.webmanifest icon.svg)
keep=()
for file in "${site_files[@]}"; do keep+=(! -name "$file"); done
find build-web -mindepth 1 -maxdepth 1 "${keep[@]}" -exec rm -rf {} +
total=0
gzipped=0
for file in "${site_files[@]/#/build-web/}"; do
  total=$((total + $(stat -c %s "$file")))
  gzipped=$((gzipped + $(gzip -9 -c "$file" | wc -c)))
done
echo "build-web: build-web/ holds ${site_files[*]}: $((total / 1024)) KB, $((gzipped / 1024)) KB gzipped"

#!/bin/bash
# The browser test: builds the page (scripts/build-web.sh, which installs
# emscripten and Chromium where they are missing), installs puppeteer-core
# as pinned in package-lock.json (it downloads no browser; the test drives
# Debian's chromium), and runs the sound feeder's tests in node and
# page_test.mjs in the browser. Screenshots and figures go to build-web-test/.
#
# Usage: tests/web/run-web-test.sh [-j N]
set -euo pipefail
cd "$(dirname "$0")/../.."
case "${1:-}" in
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  --version) echo "run-web-test.sh (sammalkuu) $(sed -n 's/^project(sammalkuu VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"; exit 0 ;;
esac

bash scripts/build-web.sh "$@"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node --test tests/web/feeder_test.mjs
node tests/web/page_test.mjs build-web build-web-native/host/web_reference/sammalkuu-web-reference build-web-test

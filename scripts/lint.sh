#!/bin/bash
# Static analysis of the project's own code: clang-tidy with the checks in
# .clang-tidy, and cppcheck with the false positives listed in
# scripts/cppcheck-suppressions.txt. Any finding fails the run.
#
#   scripts/lint.sh [BUILD_DIR]     (default: build)
#
# Works from the build's compile_commands.json (the build directory is
# configured to write one); the generated sources in it are not checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)

cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The generated headers must exist for the sources that include them.
cmake --build "$build" --target sammalkuu_assets >/dev/null

status=0
echo "lint: clang-tidy"
"$tidy" -p "$build" -quiet -j "$(nproc)" \
  "^$root/(platform|demo|modplay|gus|modload|player|host|tools|tests|bench)/" >"$build/clang-tidy.log" 2>&1 || status=1
if grep -E '(warning|error):' "$build/clang-tidy.log"; then status=1; fi

echo "lint: cppcheck"
# cppcheck names the files relative to the current directory where it can.
cd "$root"
filters=()
for dir in platform demo modplay gus modload player host tools tests bench; do
  filters+=("--file-filter=$dir/*" "--file-filter=$root/$dir/*")
done
cppcheck --project="$build/compile_commands.json" "${filters[@]}" --library=googletest \
  --enable=warning,portability --std=c++20 --inline-suppr \
  --suppressions-list="$root/scripts/cppcheck-suppressions.txt" \
  --error-exitcode=1 --quiet -j "$(nproc)" || status=1

if [ "$status" -ne 0 ]; then
  echo "lint: findings above (clang-tidy's whole output: $build/clang-tidy.log)" >&2
  exit 1
fi
echo "lint: clean"

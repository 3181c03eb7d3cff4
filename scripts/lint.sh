#!/bin/bash
# Static analysis of the project's own code: clang-tidy with the checks in
# .clang-tidy, and cppcheck with the false positives listed in
# scripts/cppcheck-suppressions.txt. Any finding fails the run.
#
#   scripts/lint.sh [BUILD_DIR]     (default: build)
#
# Both tools run LINT_JOBS jobs at once (default: every core); on a shared
# machine, give it fewer.
#
# Works from the build's compile_commands.json (the build directory is
# configured to write one), through a copy of it for the two tools: without
# the generated sources (they are not checked, and cppcheck refuses a
# database that names a file not generated yet), and without the flags that
# only GCC knows (clang-tidy parses with clang, which rejects them). Needs
# clang-tidy, cppcheck and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
jobs=${LINT_JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0) echo "lint.sh: LINT_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)

cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The generated headers must exist for the sources that include them.
cmake --build "$build" --target sammalkuu_assets >/dev/null
database="$build/lint"
mkdir -p "$database"
python3 - "$build" "$database/compile_commands.json" <<'PY'
import json, shlex, sys
build, out = sys.argv[1], sys.argv[2]
# GCC's own: its vectorizer's cost model, and a warning clang does not have.
gcc_only = ("-fvect-cost-model=", "-Wno-error=restrict")
with open(f"{build}/compile_commands.json") as f:
    entries = json.load(f)
kept = []
for entry in entries:
    if entry["file"].startswith(build + "/"):
        continue
    words = entry.pop("arguments", None) or shlex.split(entry.pop("command"))
    entry["command"] = shlex.join(w for w in words if not w.startswith(gcc_only))
    kept.append(entry)
with open(out, "w") as f:
    json.dump(kept, f, indent=1)
PY

status=0
echo "lint: clang-tidy"
"$tidy" -p "$database" -quiet -j "$jobs" \
  "^$root/(platform|demo|modplay|gus|modload|player|host|tools|tests|bench)/" >"$build/clang-tidy.log" 2>&1 || status=1
if grep -E '(warning|error):' "$build/clang-tidy.log"; then status=1; fi

echo "lint: cppcheck"
# cppcheck names the files relative to the current directory where it can.
cd "$root"
filters=()
for dir in platform demo modplay gus modload player host tools tests bench; do
  filters+=("--file-filter=$dir/*" "--file-filter=$root/$dir/*")
done
cppcheck --project="$database/compile_commands.json" "${filters[@]}" --library=googletest \
  --enable=warning,portability --std=c++20 --inline-suppr \
  --suppressions-list="$root/scripts/cppcheck-suppressions.txt" \
  --error-exitcode=1 --quiet -j "$jobs" || status=1

if [ "$status" -ne 0 ]; then
  echo "lint: findings above (clang-tidy's whole output: $build/clang-tidy.log)" >&2
  exit 1
fi
echo "lint: clean"

# What the tests of programs under real processes share, sourced by each
# after it has set program, ffmpeg and case from its arguments: a scratch
# directory of the case's own (removed on every way out) as the current
# one, and the checks of what a run leaves there.
#   source process_case.sh NAME   (the scratch directory's prefix)
set -m  # background runs get the signals a terminal would send them
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Fails the case, with the logs the runs wrote (*.txt) after the reason.
fail() {
  echo "$case: $*" >&2
  for log in *.txt; do [ -f "$log" ] && echo "--- $log:" >&2 && cat "$log" >&2; done
  exit 1
}
decodes() {
  local errors
  errors=$("$ffmpeg" -nostdin -v error -i "$1" -f null - 2>&1) || fail "$1 does not decode: $errors"
  [ -z "$errors" ] || fail "$1 decodes with errors: $errors"
}
no_temporary_left() {
  local left
  left=$(compgen -G "*.part")
  [ -z "$left" ] || fail "left behind: $left"
}
# Waits until the run is writing its output (unnamed, it shows in /proc as
# its directory's "#inode (deleted)"; named, as NAME.XXXXXXXX.part): its
# signal handlers are in place by then, however slowly a busy machine
# started it. (The logs in the directory are open from before the program.)
wait_for_output() {
  local fd
  for _ in $(seq 500); do
    for fd in /proc/"$1"/fd/*; do
      case $(readlink "$fd" 2>/dev/null) in "$work"/*"#"*" (deleted)" | "$work"/*.part) return 0 ;; esac
    done
    sleep 0.02
  done
  fail "the run opened no file in $work"
}

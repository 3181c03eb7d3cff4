# What the scripts that drive the window on a virtual display share,
# sourced after `set -euo pipefail`: a scratch directory ($work) and the
# processes they start ($pids), both gone on every way out, and
# start_display.

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual screen of 1280 x 1024 on a free display number, as DISPLAY;
# the X server's process id in xvfb.
start_display() {
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
  xvfb=$!
  pids+=("$xvfb")
  read -r -t 10 number <&3 || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
}

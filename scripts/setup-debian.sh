#!/bin/bash
# Installs the Debian 12 packages that building and running sammalkuu need,
# where any is missing; does nothing when all are there. Uses sudo when not
# run as root. Safe without a terminal (CI).
#
# --tests: also what the tests and the benchmarks need (GoogleTest, Google
#   Benchmark, ffmpeg to decode recordings, a virtual display, and the tools
#   that check the installed files and the package).
# --web: also what the browser build and its test need (emscripten and its
#   acorn, Chromium, python3 for the file server, and node with npm where
#   there is none).
# --dry-run: only say which packages would be installed.
set -euo pipefail

usage() {
  echo "usage: bash scripts/setup-debian.sh [--tests] [--web] [--dry-run]" >&2
  exit 2
}

# What building the programs and running them needs.
packages=(
  build-essential cmake pkg-config
  libsdl2-dev                                   # the window and its sound
  libavformat-dev libavcodec-dev libswscale-dev  # recording video
  libswresample-dev libavutil-dev
  libsndfile1-dev                               # FLAC renders
  libpng-dev                                    # screenshots and frames
)
# What the tests and the benchmarks add.
test_packages=(
  libgtest-dev libbenchmark-dev                 # tests and benchmarks
  ffmpeg                                        # the tests decode what was recorded
  xvfb xauth                                    # the window on a virtual display
  tmux                                          # sammalkuu-mod play's keys in a terminal
  dpkg-dev                                      # cpack's .deb: dpkg-shlibdeps
  man-db mandoc zsh desktop-file-utils appstream  # the tests of the installed files
)

dry_run=0
for argument in "$@"; do
  case $argument in
    --tests) packages+=("${test_packages[@]}") ;;
    --web)
      packages+=(emscripten node-acorn chromium python3)
      # A node of another origin (with its own npm) serves as well as Debian's.
      if ! command -v node >/dev/null || ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
      ;;
    --dry-run) dry_run=1 ;;
    -h | --help)
      sed -n '2,12s/^# \{0,1\}//p' "$0"
      exit 0
      ;;
    *)
      echo "setup-debian: unknown option '$argument'" >&2
      usage
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ "$dry_run" -eq 1 ]; then
  if [ ${#missing[@]} -eq 0 ]; then
    echo "setup-debian: nothing to install" >&2
  else
    echo "setup-debian: would install ${missing[*]}" >&2
  fi
  exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup-debian: these packages are missing and installing them needs root or sudo: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "setup-debian: installing ${missing[*]}" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

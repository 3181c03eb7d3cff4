#!/bin/bash
# Installs the Debian 12 packages that building, running and testing
# sammalkuu need, where any is missing; does nothing when all are there.
# Uses sudo when not run as root. Safe without a terminal (CI).
#
# --web: also what the browser build and its test need (emscripten and its
# acorn, Chromium, python3 for the file server, and node with npm where
# there is none).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev                                   # the window and its sound
  libavformat-dev libavcodec-dev libswscale-dev  # recording video
  libswresample-dev libavutil-dev
  libsndfile1-dev                               # FLAC renders; the tests read sound back
  libpng-dev                                    # screenshots and frames
  libgtest-dev libbenchmark-dev                 # tests and benchmarks
  ffmpeg                                        # the tests decode what was recorded
  xvfb xauth                                    # the window on a virtual display
  tmux                                          # sammalkuu-mod play's keys in a terminal
  dpkg-dev                                      # cpack's .deb: dpkg-shlibdeps
  man-db mandoc zsh desktop-file-utils appstream  # the tests of the installed files
)
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten node-acorn chromium python3)
  # A node of another origin (with its own npm) serves as well as Debian's.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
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

#!/bin/bash
# What `cmake --install` puts in a scratch prefix, checked as a user and a
# package would meet it:
#   files      every file in its GNUInstallDirs place, the icons at their sizes
#   man        both pages render with man and lint clean with mandoc
#   bash       the completion loads, and offers options, values and files
#   zsh        the completion loads and is registered for its program
#   desktop    the desktop entry and the AppStream data validate
#   in_step    each program's --help, man page and completions list the same options
#   deb        cpack's Debian package: its name, its dependencies, its files
# Usage: installed_files_test.sh BUILD_DIR CASE WITH_MOD
#   WITH_MOD: 1 where the build makes sammalkuu-mod and the window (and so
#   the desktop entry), 0 where it does not.
set -euo pipefail
build=$1
case=$2
with_mod=$3
stage=$(mktemp -d "${TMPDIR:-/tmp}/sammalkuu-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" >/dev/null
share=$stage/share
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Options as a sorted list, one a line, from text on stdin: every word that
# starts with one or two dashes and a letter, not inside another word.
options_in() { grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u; }

# The replies of a bash completion function for a command line whose last
# word is being completed.
bash_replies() {
  local file=$1 function=$2
  shift 2
  bash -c 'source "$1"; shift; f=$1; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); "$f"; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$file" "$function" "$@" | sort -u
}

case $case in
  files)
    files=(bin/sammalkuu share/man/man6/sammalkuu.6 share/bash-completion/completions/sammalkuu
           share/zsh/vendor-completions/_sammalkuu share/doc/sammalkuu/copyright)
    # sammalkuu-mod, the desktop entry and its data come with the window.
    if [ "$with_mod" -eq 1 ]; then
      files+=(bin/sammalkuu-mod share/man/man1/sammalkuu-mod.1 share/bash-completion/completions/sammalkuu-mod
              share/zsh/vendor-completions/_sammalkuu-mod share/applications/org.sammalkuu.sammalkuu.desktop
              share/metainfo/org.sammalkuu.sammalkuu.metainfo.xml)
    fi
    for file in "${files[@]}"; do
      [ -f "$stage/$file" ] || fail "$file is not installed"
    done
    if ! "$stage/bin/sammalkuu" --version | grep -q '^sammalkuu [0-9]'; then
      fail "the installed sammalkuu does not run"
    fi
    # Each module that the build makes, installed once, in the library directory.
    for module in "$build"/modules/*.so; do
      [ -e "$module" ] || continue
      installed=$(find "$stage" -path "*/lib*/sammalkuu/$(basename "$module")" | wc -l)
      [ "$installed" -eq 1 ] || fail "the module $(basename "$module") is installed $installed times in a lib*/sammalkuu/"
    done
    for size in 48 128 256; do
      icon=$share/icons/hicolor/${size}x${size}/apps/sammalkuu.png
      # The PNG header: width and height as 32-bit words, then 8 bits per
      # component and colour type 6 (RGBA).
      header=$(od -An -tx1 -j16 -N10 "$icon" 2>/dev/null | tr -d ' \n' || true)
      expected=$(printf '%08x%08x0806' "$size" "$size")
      [ "$header" = "$expected" ] || fail "$icon: header $header, expected $expected (${size}x${size} RGBA)"
    done
    ;;
  man)
    for page in "$share/man/man6/sammalkuu.6" "$share/man/man1/sammalkuu-mod.1"; do
      [ -e "$page" ] || [ "$with_mod" -eq 0 ] || fail "$page is not installed"
      [ -e "$page" ] || continue
      warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "man warns about $page: $warnings"
      rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
      grep -q 'EXIT STATUS' <<<"$rendered" || fail "$page renders without its EXIT STATUS"
      # Above the style level: the cross references resolve only once installed.
      lint=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc finds in $page: $lint"
      lexgrog "$page" >/dev/null || fail "lexgrog cannot read the NAME of $page"
    done
    ;;
  bash)
    completions=$share/bash-completion/completions
    # As bash-completion loads it: by the program's name.
    bash -c "source '$completions/sammalkuu'; complete -p sammalkuu" | grep -q -- '-F _sammalkuu sammalkuu$' ||
      fail "complete -p sammalkuu does not show the completion"
    bash -c "source '$completions/sammalkuu-mod'; complete -p sammalkuu-mod" | grep -q -- '-F _sammalkuu_mod sammalkuu-mod$' ||
      fail "complete -p sammalkuu-mod does not show the completion"
    scratch=$stage/files
    mkdir -p "$scratch/sub"
    touch "$scratch/run.mkv" "$scratch/LOUD.WAV" "$scratch/notes.txt" "$scratch/song.mod"
    cd "$scratch"
    # command line (last word completed) | expected replies, space-separated
    while IFS='|' read -r file function words expected; do
      read -ra line <<<"$words"
      [[ $words == *" " ]] && line+=("")
      got=$(bash_replies "$completions/$file" "$function" "${line[@]}" | tr '\n' ' ' | sed 's/ $//')
      want=$(tr ' ' '\n' <<<"$expected" | sort -u | tr '\n' ' ' | sed 's/ $//')
      [ "$got" = "$want" ] || fail "$words: offered '$got', expected '$want'"
    done <<'CASES'
sammalkuu|_sammalkuu|sammalkuu --machine |386 486
sammalkuu|_sammalkuu|sammalkuu --machine = 3|386
sammalkuu|_sammalkuu|sammalkuu --gus-memory-kb 5|512
sammalkuu|_sammalkuu|sammalkuu --gus-port = 0x27|0x270
sammalkuu|_sammalkuu|sammalkuu --record |LOUD.WAV run.mkv sub
sammalkuu|_sammalkuu|sammalkuu --frames |sub
sammalkuu|_sammalkuu|sammalkuu --head|--headless
sammalkuu|_sammalkuu|sammalkuu --song |song.mod sub
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod r|render
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod c|check
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod play |song.mod sub
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod render song.mod -o |- LOUD.WAV sub
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod render song.mod --format |flac wav
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod check song.mod --|--all --gus-memory-kb --help --quiet --verbose --version
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod info song.mod --|--gus-memory-kb --help --version
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod render song.mod --gus-memory-kb 10|1024
sammalkuu-mod|_sammalkuu_mod|sammalkuu-mod play song.mod --t|--trace
CASES
    ;;
  zsh)
    for program in sammalkuu sammalkuu-mod; do
      registered=$(zsh -f -c "fpath=('$share/zsh/vendor-completions' \$fpath); autoload -U compinit; compinit -u -D; print -r -- \${_comps[$program]}")
      [ "$registered" = "_$program" ] || fail "zsh completes $program with '$registered', not _$program"
      zsh -n "$share/zsh/vendor-completions/_$program" || fail "_$program is not valid zsh"
    done
    scratch=$stage/files
    mkdir -p "$scratch/sub"
    touch "$scratch/run.mkv" "$scratch/LOUD.WAV" "$scratch/notes.txt" "$scratch/song.mod"
    offers=$(cd "$(dirname "$0")" && pwd)/zsh_offers.zsh
    cd "$scratch"
    # command line (last word completed) | what zsh offers, space-separated
    while IFS='|' read -r line expected; do
      [[ $line == sammalkuu-mod* ]] && ((!with_mod)) && continue
      got=$(zsh -f "$offers" "$share/zsh/vendor-completions" "$line" | tr '\n' ' ' | sed 's/ $//')
      want=$(tr ' ' '\n' <<<"$expected" | sort -u | tr '\n' ' ' | sed 's/ $//')
      [ "$got" = "$want" ] || fail "zsh, $line: offered '$got', expected '$want'"
    done <<'CASES'
sammalkuu --machine=|386 486
sammalkuu --gus-memory-kb |1024 256 512 768
sammalkuu --rec|--record --record-size
sammalkuu --record |LOUD.WAV run.mkv sub
sammalkuu --frames |sub
sammalkuu --song |song.mod sub
sammalkuu-mod r|render
sammalkuu-mod render |song.mod sub
sammalkuu-mod render song.mod -o |LOUD.WAV sub
sammalkuu-mod render song.mod --format=|flac wav
sammalkuu-mod play song.mod --|--gus-memory-kb --loops --master-volume --mute --seconds --start --start-order --trace
CASES
    ;;
  desktop)
    desktop-file-validate "$share/applications/org.sammalkuu.sammalkuu.desktop" || fail "the desktop entry does not validate"
    appstreamcli validate --no-net --pedantic "$share/metainfo/org.sammalkuu.sammalkuu.metainfo.xml" >/dev/null ||
      fail "the AppStream data does not validate"
    grep -q "<release version=\"$("$stage/bin/sammalkuu" --version | cut -d' ' -f2)\"" \
      "$share/metainfo/org.sammalkuu.sammalkuu.metainfo.xml" || fail "the AppStream release is not the program's version"
    ;;
  in_step)
    man_options() { grep -oE 'Fl (\\-)?[A-Za-z][A-Za-z0-9-]*' "$1" | sed -E 's/^Fl \\-/--/; s/^Fl /-/' | sort -u; }
    zsh_options() {
      # An option in an _arguments line: the name, perhaps = or +, then its description,
      # or the next name of a {-h,--help} pair.
      grep -v '^#' "$1" | grep -oP -- '(?<![A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*(?=[=+]?[],}[])' | sort -u
    }
    compare() {
      [ "$2" = "$3" ] || fail "$1 differs from --help: $(diff <(echo "$2") <(echo "$3") | grep '^[<>]' | tr '\n' ' ')"
    }
    completions=$share/bash-completion/completions
    help=$("$stage/bin/sammalkuu" --help | options_in)
    compare "man page of sammalkuu" "$help" "$(man_options "$share/man/man6/sammalkuu.6")"
    compare "bash completion of sammalkuu" "$help" "$(bash_replies "$completions/sammalkuu" _sammalkuu sammalkuu -)"
    compare "zsh completion of sammalkuu" "$help" "$(zsh_options "$share/zsh/vendor-completions/_sammalkuu")"
    if [ "$with_mod" -eq 1 ]; then
      # sammalkuu-mod's options are spread over its commands' help texts and
      # offered after each command.
      help=$(for command in "" check info render play; do "$stage/bin/sammalkuu-mod" $command --help; done | options_in)
      offered=$({
        for command in render play check info; do
          bash_replies "$completions/sammalkuu-mod" _sammalkuu_mod sammalkuu-mod "$command" song.mod -
        done
        bash_replies "$completions/sammalkuu-mod" _sammalkuu_mod sammalkuu-mod - | grep '^-'
      } | sort -u)
      compare "man page of sammalkuu-mod" "$help" "$(man_options "$share/man/man1/sammalkuu-mod.1")"
      compare "bash completion of sammalkuu-mod" "$help" "$offered"
      compare "zsh completion of sammalkuu-mod" "$help" "$(zsh_options "$share/zsh/vendor-completions/_sammalkuu-mod")"
    fi
    ;;
  deb)
    version=$("$stage/bin/sammalkuu" --version | cut -d' ' -f2)
    packages=$stage/packages
    cpack -G DEB -B "$packages" --config "$build/CPackConfig.cmake" >/dev/null
    deb=$packages/sammalkuu_${version}_$(dpkg --print-architecture).deb
    if [ ! -f "$deb" ]; then
      fail "cpack made $(cd "$packages" && echo *.deb), not $(basename "$deb")"
    else
      depends=$(dpkg-deb -f "$deb" Depends)
      for library in libc6 libstdc++6 $( ((with_mod)) && echo libsdl2-2.0-0 libsndfile1); do
        grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library: $depends"
      done
      contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
      for file in ./usr/bin/sammalkuu ./usr/share/man/man6/sammalkuu.6.gz ./usr/share/doc/sammalkuu/copyright \
                  ./usr/share/doc/sammalkuu/changelog.gz ./usr/share/bash-completion/completions/sammalkuu \
                  ./usr/share/zsh/vendor-completions/_sammalkuu ./usr/share/icons/hicolor/48x48/apps/sammalkuu.png; do
        grep -qxF "$file" <<<"$contents" || fail "the package does not hold $file"
      done
      # The same files as the install, under /usr, with the man pages compressed.
      installed=$(cd "$stage" && find . -type f -not -path './packages/*' -not -path './share/man/*' |
                    sed 's|^\./|./usr/|' | sort)
      packaged=$(grep -v '/$' <<<"$contents" | grep -v -e '^./usr/share/man/' -e 'changelog.gz$' | sort)
      [ "$installed" = "$packaged" ] || fail "the package and the install differ: $(diff <(echo "$installed") <(echo "$packaged") | grep '^[<>]' | tr '\n' ' ')"
    fi
    ;;
  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac
if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$case: passed"

# bash completion for sammalkuu                           -*- shell-script -*-
# Installed as share/bash-completion/completions/sammalkuu. Plain bash: the
# bash-completion package's helpers are used where it is loaded, not needed.

# Directories, and the files whose name ends in one of the extensions (a
# regular expression's alternatives), in any case.
_sammalkuu_files() {
  local cur=$1 extensions=$2 name
  compgen -d -- "$cur"
  while IFS= read -r name; do
    [[ ! -d $name && ${name,,} =~ \.(${extensions})$ ]] && printf '%s\n' "$name"
  done < <(compgen -f -- "$cur")
}

_sammalkuu() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]:-}
  # bash splits "--machine=386" at the '=' (COMP_WORDBREAKS): the option is
  # then the word before the '='.
  if [[ $cur == "=" ]]; then
    prev=${COMP_WORDS[COMP_CWORD-1]}
    cur=""
  elif [[ $prev == "=" && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD-2]}
  fi

  case $prev in
    --machine)
      mapfile -t COMPREPLY < <(compgen -W "486 386" -- "$cur")
      return ;;
    --gus-port)
      mapfile -t COMPREPLY < <(compgen -W "0x210 0x220 0x230 0x240 0x250 0x260 0x270 none" -- "$cur")
      return ;;
    --scaling)
      mapfile -t COMPREPLY < <(compgen -W "sharp nearest smooth" -- "$cur")
      return ;;
    --window-scale)
      mapfile -t COMPREPLY < <(compgen -W "$(echo {1..12})" -- "$cur")
      return ;;
    --volume)
      mapfile -t COMPREPLY < <(compgen -W "-12 -9 -6 -3 0 +3 +6" -- "$cur")
      return ;;
    --charset)
      mapfile -t COMPREPLY < <(compgen -W "cp437 utf-8 auto" -- "$cur")
      return ;;
    --aspect)
      mapfile -t COMPREPLY < <(compgen -W "4:3 16:10" -- "$cur")
      return ;;
    --chroma)
      mapfile -t COMPREPLY < <(compgen -W "420 444" -- "$cur")
      return ;;
    --fps)
      mapfile -t COMPREPLY < <(compgen -W "70.086 60 50" -- "$cur")
      return ;;
    --crf)
      return ;;
    --preset)
      mapfile -t COMPREPLY < <(compgen -W "web archive" -- "$cur")
      return ;;
    --audio-bitrate)
      mapfile -t COMPREPLY < <(compgen -W "192 256 320 384 512" -- "$cur")
      return ;;
    --gus-memory-kb)
      mapfile -t COMPREPLY < <(compgen -W "256 512 768 1024" -- "$cur")
      return ;;
    --record-size)
      mapfile -t COMPREPLY < <(compgen -W "640x480 960x720 1280x960 1440x1080 1920x1440" -- "$cur")
      return ;;
    --clock)
      mapfile -t COMPREPLY < <(compgen -W "12:00:00 $(date +%H:%M:%S)" -- "$cur")
      return ;;
    --record)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_sammalkuu_files "$cur" 'mkv|mp4|wav')
      return ;;
    --song)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_sammalkuu_files "$cur" mod)
      return ;;
    --frames | --screenshot-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return ;;
    --heap-kb | --screenshot | --linger | --max-seconds | --start | --duration)
      return ;;
  esac

  local options="--headless --fullscreen --linger --max-seconds --scaling --scanlines --window-scale --volume --screenshot-dir
    --start --machine --heap-kb --clock --gus-port --gus-memory-kb --song
    --record --record-size --aspect --crf --chroma --fps --lossless --preset --audio-bitrate --frames --overwrite
    --screenshot --duration --charset --no-config
    -h --help -V --version"
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}

complete -F _sammalkuu sammalkuu

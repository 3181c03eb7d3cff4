# bash completion for sammalkuu-mod                       -*- shell-script -*-
# Installed as share/bash-completion/completions/sammalkuu-mod.

# Directories, and the files whose name ends in one of the extensions (a
# regular expression's alternatives), in any case.
_sammalkuu_mod_files() {
  local cur=$1 extensions=$2 name
  compgen -d -- "$cur"
  while IFS= read -r name; do
    [[ ! -d $name && ${name,,} =~ \.(${extensions})$ ]] && printf '%s\n' "$name"
  done < <(compgen -f -- "$cur")
}

_sammalkuu_mod() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]:-}
  if [[ $cur == "=" ]]; then
    prev=${COMP_WORDS[COMP_CWORD-1]}
    cur=""
  elif [[ $prev == "=" && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD-2]}
  fi

  if [[ $COMP_CWORD -eq 1 ]]; then
    mapfile -t COMPREPLY < <(compgen -W "check info render play -h --help -V --version" -- "$cur")
    return
  fi

  case $prev in
    -o | --output)
      # A file, standard output (-) or a directory (DIR/).
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_sammalkuu_mod_files "$cur" 'wav|flac'; compgen -W "-" -- "$cur")
      return ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "wav flac" -- "$cur")
      return ;;
    --gus-memory-kb)
      mapfile -t COMPREPLY < <(compgen -W "256 512 768 1024" -- "$cur")
      return ;;
    --master-volume)
      mapfile -t COMPREPLY < <(compgen -W "$(echo {0..18})" -- "$cur")
      return ;;
    --mute)
      mapfile -t COMPREPLY < <(compgen -W "$(echo {1..8})" -- "$cur")
      return ;;
    --seconds | --loops | --start-order | --fade-out | --start)
      return ;;
  esac

  local options
  case ${COMP_WORDS[1]} in
    check) options="--all --quiet --verbose --gus-memory-kb" ;;
    info) options="--gus-memory-kb" ;;
    render) options="-o --output --format --loops --start-order --seconds --start --mute --fade-out
                     --gus-memory-kb --master-volume --trace" ;;
    play) options="--loops --start-order --seconds --start --mute --gus-memory-kb --master-volume --trace" ;;
    *) options="" ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options -h --help -V --version" -- "$cur")
    return
  fi
  # The songs.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(_sammalkuu_mod_files "$cur" mod)
}

complete -F _sammalkuu_mod sammalkuu-mod

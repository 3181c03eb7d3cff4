# Prints, one a line, what zsh's completion offers for a command line whose
# last word is being completed, as an interactive zsh would at a Tab:
#   zsh -f zsh_offers.zsh FUNCTION_DIR 'sammalkuu --machine='
# The shell runs on a pseudo-terminal; compadd is wrapped to write down the
# matches that the completion functions add. Input is read in order, so the
# line typed after the Tab runs only once the completion is done.
# (A completion that adds its matches in several calls is written down as a
# whole: zle finishes the Tab before it reads the next line.)
zmodload zsh/zpty
functions_dir=$1
command_line=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zsh-offers.XXXXXX")
offers=$scratch/offers
done_marker=$scratch/done
: > $offers
zpty shell zsh -f -i
zpty -w shell "fpath=(${(q)functions_dir} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell "zstyle ':completion:*' menu no; zstyle ':completion:*' list-prompt ''; LISTMAX=100000"
# (The calls that only ask, with -O, -A or -D, add nothing.)
zpty -w shell 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits
  builtin compadd -A hits "$@"
  print -rl -- $hits >> '${(q)offers}'
  builtin compadd "$@"
}'
# zle completes only without keys waiting behind the Tab, so the line that
# marks the end follows once the first matches are written down (or after
# 5 s, for a line that offers nothing).
zpty -w -n shell "$command_line"$'\t'
for attempt in {1..50}; do
  [[ -s $offers ]] && break
  sleep 0.1
done
zpty -w -n shell $'\C-u'"print done > ${(q)done_marker}"$'\n'
for attempt in {1..100}; do
  [[ -e $done_marker ]] && break
  sleep 0.1
done
zpty -d shell
if [[ ! -e $done_marker ]]; then
  print -u2 "zsh did not finish completing '$command_line'"
  rm -rf $scratch
  exit 1
fi
sort -u $offers
rm -rf $scratch

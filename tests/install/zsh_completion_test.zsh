#!/usr/bin/env zsh -f
# The zsh completion registers with compinit in a clean zsh and offers what each position takes.
# Completion runs only inside the line editor, so an interactive zsh runs on a pseudo-terminal
# (zpty); a completion widget there records each offered match in a file.
# Usage: zsh -f zsh_completion_test.zsh COMPLETION_FOLDER
emulate -L zsh
setopt err_exit no_unset
zmodload zsh/zpty zsh/datetime

folder=${1:A}
work=$(mktemp -d)
trap 'zpty -d shell 2>/dev/null; rm -rf $work' EXIT
cd $work
touch label.zpl labels.txt other.zpl
mkdir lab-folder

# 1. compinit in a clean shell registers the function for tagpush.
registered=$(zsh -f -c "fpath=($folder \$fpath); autoload -Uz compinit; compinit -u -D; print -r -- \$_comps[tagpush]")
if [[ $registered != _tagpush ]]; then
  print -u2 "FAIL: compinit registered [$registered] for tagpush"
  exit 1
fi

# 2. What it offers. Each Tab press runs the widget, which writes the matches to matches.N.
cat > $work/setup.zsh <<SETUP
PS1='> '
unsetopt zle_bracketed_paste 2>/dev/null
bindkey -e
fpath=($folder \$fpath)
autoload -Uz compinit && compinit -u -D
zstyle ':completion:*' list-prompt ''
zstyle ':completion:*' select-prompt ''
integer tries=0
# compadd as a function: record the matches each real call adds.
compadd() {
  # Calls that fill arrays or test matches (-O, -A, -D) add nothing: pass them through.
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "\$@"
    return
  fi
  local -a hits
  builtin compadd -A hits "\$@"
  (( \$#hits )) && print -rl -- \$hits >> $work/current
  builtin compadd "\$@"
}
record-done() {
  (( ++tries ))
  touch $work/current
  mv $work/current $work/matches.\$tries
}
record-complete() {
  rm -f $work/current
  comppostfuncs=(record-done)
  _main_complete
}
zle -C record-complete complete-word record-complete
bindkey '^I' record-complete
print READY
SETUP

zpty shell zsh -f -i
zpty -w shell "source $work/setup.zsh"
zpty -r shell line '*READY*'

failures=0
count=0
# check "COMMAND LINE (the last word is the one completed)" "EXPECTED, sorted, space-separated"
check() {
  (( ++count ))
  zpty -n -w shell "$1"$'\t'
  local deadline=$(( EPOCHREALTIME + 60 ))
  while [[ ! -e $work/matches.$count ]]; do
    # Keep reading the terminal so that the shell never blocks on a full one.
    while zpty -rt shell junk 2>/dev/null; do :; done
    if (( EPOCHREALTIME > deadline )); then
      print -u2 "FAIL: '$1': no completion within 60 s"
      exit 1
    fi
    sleep 0.05
  done
  zpty -n -w shell $'\C-u'
  local got=${(j: :)${(ou)${(f)"$(<$work/matches.$count)"}}}
  if [[ $got != $2 ]]; then
    print -u2 "FAIL: '$1' offers [$got], expected [$2]"
    (( ++failures ))
  fi
}

option_names=(-h --help -f -file -s --serial -i --ip -wifi -command)
all_options=${(j: :)${(o)option_names}}
check "tagpush -" "$all_options"
check "tagpush --s" "--serial"
check "tagpush -w" "-wifi"
check "tagpush -f label.zpl -" "$all_options"
check "tagpush -f lab" "lab-folder label.zpl labels.txt"
check "tagpush -file o" "other.zpl"
check "tagpush -wifi " "autoconnect connect getip scan"
check "tagpush --serial K1W -wifi g" "getip"
check "tagpush -wifi scan " ""
check "tagpush -command " ""
(( failures == 0 )) || exit 1
print "zsh completion: all cases offered what they should"

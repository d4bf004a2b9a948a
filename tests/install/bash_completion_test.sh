#!/usr/bin/env bash
# The bash completion loads in a plain bash and offers what each position takes. It is called as
# bash calls it: COMP_WORDS and COMP_CWORD set, the function run, COMPREPLY read.
# Usage: bash_completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch label.zpl labels.txt other.zpl
mkdir lab-folder

# shellcheck source=/dev/null
source "$completion"
[[ $(complete -p tagpush) == *"-F _tagpush"* ]] || { echo "FAIL: tagpush has no completion" >&2; exit 1; }

failures=0
# check "COMMAND LINE (the last word is the one completed)" "EXPECTED, sorted, space-separated"
check() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tagpush || true
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$2" ]; then
    echo "FAIL: '$1' offers [$got], expected [$2]" >&2
    failures=$((failures + 1))
  fi
}

all_options=$(printf '%s\n' -h --help -f -file -s --serial -i --ip -wifi -command | sort | tr '\n' ' ')
check "tagpush -" "${all_options% }"
check "tagpush --" "--help --ip --serial"
check "tagpush --s" "--serial"
check "tagpush -w" "-wifi"
check "tagpush -c" "-command"
check "tagpush -f label.zpl -" "${all_options% }"
check "tagpush -f lab" "lab-folder label.zpl labels.txt"
check "tagpush -file o" "other.zpl"
check "tagpush -f label.zpl " ""
check "tagpush -wifi " "autoconnect connect getip scan"
check "tagpush --serial K1W -wifi g" "getip"
check "tagpush -wi s" "scan"
check "tagpush -wifi scan " ""
check "tagpush -wifi connect " ""
check "tagpush -command " ""
check "tagpush --serial " ""
check "tagpush -- -" ""
check "tagpush " ""
((failures == 0)) || exit 1
echo "bash completion: all cases offered what they should"

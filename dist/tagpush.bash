# bash completion for tagpush: option names, file names after -f/-file, Wi-Fi actions after -wifi.

_tagpush() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local options='-h --help -f -file -s --serial -i --ip -wifi -command'
  COMPREPLY=()

  # The option whose values are being typed: the nearest option name before the cursor,
  # and how many words after it come before the cursor.
  local i option='' after=0
  for ((i = COMP_CWORD - 1; i > 0; i--)); do
    case ${COMP_WORDS[i]} in
      --) return 0 ;;  # everything after "--" is a value
      -[0-9]* | -.[0-9]*) ;;  # negative numbers are values
      -?*)
        option=${COMP_WORDS[i]}
        after=$((COMP_CWORD - 1 - i))
        break
        ;;
    esac
  done

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  case $option in
    -f | -file)  # "-fi" and "-fil" are ambiguous
      if ((after == 0)); then
        compopt -o filenames 2>/dev/null || true  # only inside a completion
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
    -w | -wi | -wif | -wifi)
      ((after == 0)) && mapfile -t COMPREPLY < <(compgen -W 'connect autoconnect scan getip' -- "$cur")
      ;;
    -i | --i | --ip)
      mapfile -t COMPREPLY < <(compgen -A hostname -- "$cur")
      ;;
  esac
  return 0
}
complete -F _tagpush tagpush

#!/usr/bin/env bash
# Makes the tool's man page and its bash completion from the tool's own help, so that a new
# command or option appears in both without a change here.
#   make_docs.sh TOOL OUTDIR [HELP2MAN]
# writes OUTDIR/tarvo.1 (when HELP2MAN is given) and OUTDIR/tarvo.bash.
#
# What is read: the command lines of `tarvo --help`, in whatever groups it lists them (two
# spaces, the name in lower case, two or more spaces, its summary); for each command, its
# `usage:` line (words in lower case are the keywords it takes; an option followed by a|b|c takes
# one of those values), the "options:" list of `tarvo CMD --help` (two spaces, --name, then
# one space and a placeholder when the option takes a value: "--filter TEXT", "--sort a|b")
# and the "generators:" list (two spaces, names), which completes a GEN operand.
set -euo pipefail
tool=$1
out=$2
help2man=${3:-}
mkdir -p "$out"

commands=$("$tool" --help | awk '/^  [a-z][a-z0-9-]*   *[^ ]/ {print $1}')
if [ -z "$commands" ]; then
  echo "make_docs: no commands found in '$tool --help'" >&2
  exit 1
fi

# Completion.
{
  echo "# bash completion for tarvo; made by tools/docs/make_docs.sh from the tool's help."
  echo "_tarvo() {"
  echo '  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}'
  echo "  local commands=\"$(echo $commands)\""
  echo '  if [ "$COMP_CWORD" -eq 1 ]; then'
  echo '    COMPREPLY=($(compgen -W "$commands help --help --version" -- "$cur"))'
  echo '    return'
  echo '  fi'
  echo '  local words="" options="--help"'
  echo '  case ${COMP_WORDS[1]} in'
  echo '    help) [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;'
  values=""
  for c in $commands; do
    help=$("$tool" "$c" --help)
    usage=$(printf '%s\n' "$help" | sed -n 's/^usage: *//p' | head -n 1)
    options=$(printf '%s\n' "$help" | awk '/^options:/ {on = 1; next} on && /^  --/ {print $1}')
    # Options that take a value, with the value's placeholder: "--version V".
    valued=$(printf '%s\n' "$help" | awk '/^options:/ {on = 1; next} on && /^  --[^ ]+ [^ ]/ {print $1 ":" $2}')
    # Keywords: lower-case words of the usage line that are not the tool, the command, an option
    # or an option's value.
    keyword_usage=$usage
    for ov in $valued; do
      keyword_usage=$(printf '%s\n' "$keyword_usage" | sed -E "s/${ov%%:*} [^] ]+//g")
    done
    words=$(printf '%s\n' "$keyword_usage" | tr '[]|' '   ' | tr ' ' '\n' |
      { grep -E '^[a-z][a-z-]*$' || true; } | { grep -vx -e tarvo -e "$c" || true; } | sort -u |
      tr '\n' ' ')
    for o in $options; do
      words=$(printf '%s\n' $words | { grep -vx -e "${o#--}" || true; } | tr '\n' ' ')
    done
    # The names listed under "generators:" (set-gen and del-gen) complete GEN.
    gens=$(printf '%s\n' "$help" |
      awk '/^generators:/ {on = 1; next} on && /^  / {for (i = 1; i <= NF; i++) print $i; next} {on = 0}' |
      tr '\n' ' ')
    words="${words% } ${gens% }"
    words=${words# }
    echo "    $c) words=\"${words% }\"; options=\"$(echo $options --help)\" ;;"
    for ov in $valued; do
      o=${ov%%:*}
      placeholder=${ov#*:}
      list=$placeholder
      case $list in
        *'|'*) ;;
        *) list=$(printf '%s\n' "$usage" | { grep -oE -- "$o [^] ]+" || true; } | head -n 1 | cut -d' ' -f2) ;;
      esac
      case $list in
        *'|'*) values+="    $c:$o) COMPREPLY=(\$(compgen -W \"${list//|/ }\" -- \"\$cur\")); return ;;"$'\n' ;;
        *) case $placeholder in
             FILE | PATH | DIR | BANK | OUT) values+="    $c:$o) COMPREPLY=(\$(compgen -f -- \"\$cur\")); return ;;"$'\n' ;;
             *) values+="    $c:$o) COMPREPLY=(); return ;;"$'\n' ;;
           esac ;;
      esac
    done
  done
  echo '  esac'
  echo '  case ${COMP_WORDS[1]}:$prev in'
  printf '%s' "$values"
  echo '  esac'
  echo '  if [[ $cur == -* ]]; then'
  echo '    COMPREPLY=($(compgen -W "$options" -- "$cur"))'
  echo '    return'
  echo '  fi'
  echo '  COMPREPLY=($(compgen -W "$words" -- "$cur") $(compgen -f -- "$cur"))'
  echo '}'
  echo 'complete -o filenames -F _tarvo tarvo'
} >"$out/tarvo.bash.tmp"
mv "$out/tarvo.bash.tmp" "$out/tarvo.bash"

# Man page: help2man makes it from --help and --version; every command's own help becomes a
# COMMANDS section.
if [ -n "$help2man" ]; then
  include="$out/tarvo.h2m"
  {
    echo "[COMMANDS]"
    for c in $commands; do
      echo ".SS $c"
      echo ".nf"
      "$tool" "$c" --help | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/" -e 's/-/\\-/g'
      echo ".fi"
    done
    echo "[SEE ALSO]"
    echo "The library's header tarvo.h describes every operation of the engine."
  } >"$include"
  "$help2man" --no-info --no-discard-stderr \
    --name "inspect, create and save SoundFont 2 banks with the TARVO32 engine" \
    --include "$include" --output "$out/tarvo.1.tmp" "$tool"
  mv "$out/tarvo.1.tmp" "$out/tarvo.1"
fi

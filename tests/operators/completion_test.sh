#!/usr/bin/env bash
# The bash completions of the four programs, each sourced as bash-completion
# loads it and called as bash calls it: the words of a typed line as bash
# splits them (at blanks, and around '='), the cursor at its end.
#
#   completion_test.sh COMPLETIONS_DIR
#
# Exit status 77 (skipped) without bash-completion.
set -u
completions=$(cd "$1" && pwd) || exit 2
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "no bash-completion ($framework)"; exit 77; }
# shellcheck source=/dev/null
. "$framework"
# Outside a completion compopt can only fail; what it would set is not
# what is tested here.
compopt() { :; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2
mkdir sub
touch TALVO.EXE notes.txt

for program in dbmake cfgtalvo libinit talvoinfo; do
  # shellcheck source=/dev/null
  . "$completions/$program"
done

failures=0
checks=0

# offered LINE: what completing LINE at its end offers, sorted, one a line.
offered() {
  local line=$1 token
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=()
  for token in $line; do
    while [[ $token == *=* ]]; do
      [ -n "${token%%=*}" ] && COMP_WORDS+=("${token%%=*}")
      COMP_WORDS+=("=")
      token=${token#*=}
    done
    [ -n "$token" ] && COMP_WORDS+=("$token")
  done
  [[ $line == *" " || $line == *= ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# expect LINE WORD...: completing LINE offers exactly these words.
expect() {
  local line=$1 got want
  shift
  checks=$((checks + 1))
  got=$(offered "$line")
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ $# -eq 0 ] && want=""
  if [ "$got" != "$want" ]; then
    failures=$((failures + 1))
    echo "FAIL '$line'"
    echo "     offered: $(echo $got)"
    echo "     wanted:  $(echo $want)"
  fi
}

settings=(partition_size= io_drive= routine_file_path= error_message_drive= error_message_file= clear_screen=
  auto_execute= control_c_breaking= control_g_talk_through= significant_digits=)

expect "dbmake " --add --maps --directory= -C --dry-run -n --help -h --version -V
expect "dbmake --ma" --maps
expect "dbmake --add " 
expect "dbmake --maps 3 -" --add --maps --directory= -C --dry-run -n --help -h --version -V
expect "dbmake -C " sub
expect "dbmake --directory " sub
expect "dbmake --directory=" sub

expect "cfgtalvo -" --show --json --set --import --dry-run -n --help -h --version -V
expect "cfgtalvo " notes.txt sub TALVO.EXE
expect "cfgtalvo --show T" TALVO.EXE
expect "cfgtalvo --set " "${settings[@]}"
expect "cfgtalvo --set sig" significant_digits=
expect "cfgtalvo --set control_" control_c_breaking= control_g_talk_through=
expect "cfgtalvo --set control_c_breaking=" on off
expect "cfgtalvo --set control_g_talk_through=o" on off
expect "cfgtalvo --set partition_size="
expect "cfgtalvo --set io_drive=C " notes.txt sub TALVO.EXE
expect "cfgtalvo --import " notes.txt sub TALVO.EXE
expect "cfgtalvo --import n" notes.txt

expect "libinit -" --if-missing --dry-run -n --help -h --version -V
expect "libinit --if-missing " notes.txt sub TALVO.EXE
expect "libinit s" sub

expect "talvoinfo -" --json --verify-free --help -h --version -V
expect "talvoinfo --json " notes.txt sub TALVO.EXE

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# A file that another Windows program holds open without sharing it: each
# program keeps its DOS text on standard output, exits as for any refused
# file, changes nothing, and says on standard error, in one line ended by
# CR LF, that the file is in use by another program.
#
#   wine_in_use_test.sh WINDOWS_BIN_DIR
set -uo pipefail

bin=$(cd "$1" && pwd) || exit 2
run=$(cd "$(dirname "$0")" && pwd)/wine_run.sh
scratch=$(mktemp -d)
holder=
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$holder" ] && wait "$holder"
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# in_use PROGRAM FILE INPUT TEXT: FILE held by hold_file.exe while PROGRAM
# runs in a folder of its own with INPUT; its transcript must hold TEXT.
in_use() {
  local program=$1 file=$2 input=$3 text=$4
  local dir=$scratch/$program
  mkdir -p "$dir" && cd "$dir" || return
  [ "$program" = cfgtalvo ] && "$run" "$bin/write_test_executable.exe" "$file"
  local before=
  mkfifo hold.fifo
  "$run" "$bin/hold_file.exe" "$file" <hold.fifo >hold.out 2>&1 &
  holder=$!
  exec 3>hold.fifo
  for _ in $(seq 200); do
    grep -q holding hold.out 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -q holding hold.out; then
    fail "$program: $file was never held: $(cat hold.out)"
  else
    before=$(cksum <"$file")  # Linux reads what Windows programs may not
    printf '%b' "$input" | "$run" "$bin/$program.exe" >out 2>err
    local status=$?
    [ "$status" = 1 ] || fail "$program: exit status $status, not 1"
    grep -qaF "$text" out || fail "$program: the transcript lacks \"$text\": $(od -An -c out | tr -s ' \n' ' ' | tail -c 300)"
    printf '%s: %s: in use by another program\r\n' "$program" "$file" >err.expected
    cmp -s err err.expected ||
      fail "$program: standard error is [$(od -An -c err | tr -s ' \n' ' ')], not [$(od -An -c err.expected | tr -s ' \n' ' ')]"
  fi
  exec 3>&-
  wait "$holder"
  holder=
  [ "$(cksum <"$file")" = "$before" ] || fail "$program: $file changed"
  local left
  left=$(ls -A | grep -vxF -e "$file" -e hold.fifo -e hold.out -e out -e err -e err.expected)
  [ -z "$left" ] || fail "$program: left behind: $left"
}

in_use libinit LIB.DAT 'y\nlib.dat\nn\n' "directory, volume_ID or existing R/O file"
in_use dbmake database.dat '1\n' "Error opening file"
in_use cfgtalvo TALVO.EXE 'TALVO.EXE\n' "(for example: C:\\MYTALVO\\TALVOB.EXE): "

[ "$failures" -eq 0 ] || exit 1
echo "a file held by another program: told as in use by all three programs"

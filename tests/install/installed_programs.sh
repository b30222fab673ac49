#!/bin/sh
# Runs each installed program once with a piped dialogue in an empty scratch
# directory and judges the run by its transcript and what it leaves there;
# exit statuses carry no verdict here, only a death by a signal does.
# Usage: installed_programs.sh BIN_DIR
set -u
bin_dir=$1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-installed.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# run PROGRAM INPUT EXPECTED: runs it in a fresh directory, and fails when the
# transcript lacks EXPECTED (grep -a: libinit's banner holds a zero byte).
run() {
  dir=$scratch/$1
  mkdir "$dir"
  (cd "$dir" && printf "$2" | "$bin_dir/$1" >"$scratch/$1.out" 2>"$scratch/$1.err")
  status=$?
  if [ "$status" -ge 128 ]; then
    fail "$1 died with status $status"
  elif ! grep -aqF "$3" "$scratch/$1.out"; then
    fail "$1: the transcript lacks \"$3\""
    cat -v "$scratch/$1.out" "$scratch/$1.err"
  else
    echo "$bin_dir/$1: \"$3\" (exit status $status)"
  fi
}

run dbmake '1\n' 'Database created.'
size=$(stat -c %s "$scratch/dbmake/database.dat" 2>/dev/null || echo none)
[ "$size" = 524288 ] || fail "dbmake: database.dat is $size bytes, not one map of 524288"

run libinit 'n\n' 'terminating LIBINIT.EXE'
[ -z "$(ls -A "$scratch/libinit")" ] || fail "libinit created a file though told not to"

run cfgtalvo '\n' 'CFGTALVO - version 5.4 setup utility'

# The same jobs by options, in a directory of their own.
mkdir "$scratch/options"
out=$("$bin_dir/dbmake" -C "$scratch/options" --maps 1 2>&1 && "$bin_dir/libinit" "$scratch/options/lib.dat" 2>&1)
want="database.dat: created with 1 map
$scratch/options/LIB.DAT: created a new routine library"
if [ "$out" != "$want" ]; then
  fail "dbmake --maps and libinit PATH: $out"
else
  echo "$bin_dir/dbmake --maps 1, $bin_dir/libinit PATH: created"
fi

# talvoinfo takes files, not answers: the database dbmake made above.
out=$("$bin_dir/talvoinfo" "$scratch/dbmake/database.dat" 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! printf '%s\n' "$out" | grep -q 'database'; then
  fail "talvoinfo on dbmake's database: status $status"
  printf '%s\n' "$out"
else
  echo "$bin_dir/talvoinfo: a sound database (exit status 0)"
fi

[ "$failures" -eq 0 ] || exit 1

#!/usr/bin/env bash
# The programs on a console under Wine, which gives a program started in a
# terminal a Windows console over it: tmux types the keys and reads the
# screen. Checks the programs' own line input (echo, the maximum, Backspace)
# and the console's (dbmake's), Ctrl-Z as the end of input in both, and that
# Ctrl-C ends a program with STATUS_CONTROL_C_EXIT and leaves the terminal
# usable, also once a run that held breaks back has finished; and a name in
# the console's code page.
#
# Escape cannot be checked here: Wine's console over a terminal takes a lone
# Escape as the start of a key's sequence and drops it.
#
# Usage: wine_console_test.sh WINDOWS_BIN_DIR
set -uo pipefail

bin_dir=$(cd "$1" && pwd)
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed; the console test needs it"
  exit 77
fi
run=$(cd "$(dirname "$0")" && pwd)/wine_run.sh
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/talvo-wineprefix}"  # wine_run.sh's, for the panes too
"$run" --keep-server 10  # the prefix, made before any pane waits on it

work=$(mktemp -d)
socket="talvo-wine-test-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmx kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

screen() { tmx capture-pane -p -t "$1" -S -100; }

# Waits up to 20 s until the text (a fixed string, blanks at its end dropped
# as capture-pane drops them) stands on the pane.
wait_for() {
  local pane=$1 text="${2%"${2##*[! ]}"}"
  for _ in $(seq 200); do
    screen "$pane" | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "$pane never showed: $text"
  echo "---- screen of $pane"; screen "$pane"; echo "----"
  return 1
}

expect_screen() {
  local pane=$1 text="${2%"${2##*[! ]}"}"
  screen "$pane" | grep -qF -- "$text" || { fail "$pane does not show: $text"; screen "$pane"; }
}

# What the shell sees of STATUS_CONTROL_C_EXIT.
break_status=$((0xC000013A & 0xFF))

# Starts PROGRAM in a pane of its own; the shell prints its exit status.
# Ctrl-Z goes to the program, not to the terminal's job control.
start() {
  local pane=$1 program=$2
  mkdir -p "$work/$pane"
  tmx new-session -d -s "$pane" -x 120 -y 50 -c "$work/$pane" \
    "env -i PATH=/usr/bin:/bin TERM=xterm WINEPREFIX=$WINEPREFIX bash --norc --noprofile"
  tmx send-keys -t "$pane" "PS1='$ '; stty susp undef" Enter
  wait_for "$pane" '$ '
  tmx send-keys -t "$pane" "$run $bin_dir/$program.exe; echo status-\$?" Enter
}

# libinit: 9 characters kept of 12, then a path corrected by Backspace.
start libinit libinit
wait_for libinit "Do you want to create a new library file (Y/N) ? "
tmx send-keys -t libinit "yyyyyyyyyyyy" Enter
wait_for libinit "Enter pathname of desired data file : "
tmx send-keys -t libinit "lib.datx" BSpace Enter
wait_for libinit "status-0"
expect_screen libinit "(Y/N) ? yyyyyyyyy"
if screen libinit | grep -qF "yyyyyyyyyy"; then fail "libinit showed more than 9 characters"; fi
expect_screen libinit "FILE HAS BEEN CREATED"
size=$(stat -c %s "$work/libinit/LIB.DAT" 2>/dev/null || echo missing)
[ "$size" = 3072 ] || fail "libinit made LIB.DAT of $size bytes, not 3072: $(ls "$work/libinit")"

# libinit: Ctrl-Z at the first question ends the input.
start eof libinit
wait_for eof "Do you want to create a new library file (Y/N) ? "
tmx send-keys -t eof C-z
wait_for eof "status-1"  # nothing made
expect_screen eof "terminating LIBINIT.EXE"
[ -z "$(ls "$work/eof")" ] || fail "libinit made a file at the end of input: $(ls "$work/eof")"

# dbmake reads its answer as a plain line: the console's own editing
# applies, and Ctrl-Z then Enter is its end of input.
start dbmake dbmake
wait_for dbmake "Enter number of maps to be allocated: "
tmx send-keys -t dbmake "12" BSpace Enter
wait_for dbmake "status-0"
expect_screen dbmake "Database created."
size=$(stat -c %s "$work/dbmake/database.dat" 2>/dev/null || echo missing)
[ "$size" = 524288 ] || fail "dbmake made database.dat of $size bytes, not 524288"

start dbeof dbmake
wait_for dbeof "Enter number of maps to be allocated: "
tmx send-keys -t dbeof C-z Enter
wait_for dbeof "status-1"
[ ! -e "$work/dbeof/database.dat" ] || fail "dbmake left database.dat behind at the end of input"

# cfgtalvo: Ctrl-C in a line ends the program as a break does, and gives
# the terminal back with echo and canonical input on.
start cfgtalvo cfgtalvo
wait_for cfgtalvo "(for example: C:\\MYTALVO\\TALVOB.EXE): "
tmx send-keys -t cfgtalvo "abc" BSpace
wait_for cfgtalvo "TALVOB.EXE): ab"
tmx send-keys -t cfgtalvo C-c
wait_for cfgtalvo "status-$break_status"
tmx send-keys -t cfgtalvo 'stty -a > stty.out; echo stty-$((6 * 7))' Enter
wait_for cfgtalvo "stty-42"
settings=$(cat "$work/cfgtalvo/stty.out" 2>/dev/null)
for flag in echo icanon; do
  grep -qE "(^| )$flag( |$)" <<<"$settings" || fail "after Ctrl-C the terminal has no $flag: $settings"
done

# A break while breaks are held back is noted, and ends the process once
# they are put back.
start probe break_probe
wait_for probe "holding breaks"
tmx send-keys -t probe C-c
wait_for probe "status-$break_status"
expect_screen probe "break noted"

# The Win32 layer's one test that needs a console: a name typed in the
# console's code page. Wine stores such a name in UTF-8 only under a UTF-8
# locale.
mkdir -p "$work/codepage"
tmx new-session -d -s codepage -x 120 -y 50 -c "$work/codepage" \
  "env -i PATH=/usr/bin:/bin TERM=xterm LANG=C.UTF-8 WINEPREFIX=$WINEPREFIX bash --norc --noprofile"
tmx send-keys -t codepage "PS1='$ '" Enter
wait_for codepage '$ '
tmx send-keys -t codepage \
  "$run $bin_dir/dos_win32_test.exe --gtest_filter='*console_code_page*' >gtest.out 2>&1; echo status-\$?" Enter
wait_for codepage "status-0"
grep -q "\[  PASSED  \] 1 test" "$work/codepage/gtest.out" ||
  fail "the console code page test did not pass on a console: $(cat "$work/codepage/gtest.out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "console dialogues under Wine: all checks held"

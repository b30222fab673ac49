#!/usr/bin/env bash
# Drives each program in a real terminal (tmux): types a dialogue with
# send-keys, reads the screen with capture-pane, and checks what a person
# sees, and that the terminal is usable again after Ctrl-C and while a
# program stopped by Ctrl-Z waits.
#
# Usage: tmux_test.sh BIN_DIR
set -uo pipefail

bin_dir=$(cd "$1" && pwd)
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed; the real-terminal test needs it"
  exit 77
fi

work=$(mktemp -d)
socket="talvo-test-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmx kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

screen() { tmx capture-pane -p -t "$1" -S -100; }

# Waits until the text (a fixed string) stands at least n times on the pane,
# for up to 10 s. capture-pane drops blanks at the ends of lines, so the
# text is matched without them.
wait_for_count() {
  local pane=$1 text="${2%"${2##*[! ]}"}" n=$3
  for _ in $(seq 100); do
    [ "$(screen "$pane" | grep -cF -- "$text")" -ge "$n" ] && return 0
    sleep 0.1
  done
  fail "$pane never showed ($n times): $text"
  echo "---- screen of $pane"; screen "$pane"; echo "----"
  return 1
}

wait_for() { wait_for_count "$1" "$2" 1; }

# Waits until the program has its terminal in non-canonical mode, reading its
# own line: keys sent earlier would be edited and echoed by the terminal.
wait_for_line_input() {
  local pane=$1 tty
  tty=$(tmx display-message -p -t "$pane" '#{pane_tty}')
  for _ in $(seq 100); do
    stty -a -F "$tty" 2>/dev/null | grep -qE '(^| )-icanon( |$)' && return 0
    sleep 0.1
  done
  fail "$pane never started its own line input"
  return 1
}

# Waits until the program has ended and the shell has the terminal again:
# keys typed while the program still reads could be taken by it (a read
# under way returns a byte that came with the Ctrl-C before the break ends
# the program).
wait_for_shell() {
  local pane=$1
  for _ in $(seq 100); do
    [ "$(tmx display-message -p -t "$pane" '#{pane_current_command}')" = bash ] && return 0
    sleep 0.1
  done
  fail "$pane never gave the terminal back to the shell"
  return 1
}

# Answers the question once it has come up the n-th time on the pane and the
# program reads its line.
answer() {
  local pane=$1 question=$2 n=$3
  shift 3
  wait_for_count "$pane" "$question" "$n" && wait_for_line_input "$pane" && tmx send-keys -t "$pane" "$@"
}

expect_screen() {
  local pane=$1 text="${2%"${2##*[! ]}"}"
  screen "$pane" | grep -qF -- "$text" || { fail "$pane does not show: $text"; screen "$pane"; }
}

start() {
  local pane=$1
  mkdir -p "$work/$pane"
  tmx new-session -d -s "$pane" -x 120 -y 50 -c "$work/$pane" "env -i PATH=/usr/bin:/bin TERM=xterm bash --norc --noprofile"
  tmx send-keys -t "$pane" "PS1='$ '" Enter
  wait_for "$pane" '$ '
}

# libinit: an answer beyond the maximum (9 characters are kept) and a
# Backspace correction in the path.
start libinit
tmx send-keys -t libinit "$bin_dir/libinit" Enter
answer libinit "Do you want to create a new library file (Y/N) ? " 1 "yyyyyyyyyyyy" Enter
answer libinit "Enter pathname of desired data file : " 1 "lib.datx" BSpace Enter
wait_for libinit "terminating LIBINIT.EXE"
expect_screen libinit "(Y/N) ? yyyyyyyyy"
if screen libinit | grep -qF "yyyyyyyyyy"; then fail "libinit showed more than 9 characters"; fi
expect_screen libinit "Enter pathname of desired data file : lib.dat"
expect_screen libinit "FILE HAS BEEN CREATED"
size=$(stat -c %s "$work/libinit/LIB.DAT" 2>/dev/null || echo missing)
[ "$size" = 3072 ] || fail "libinit made LIB.DAT of $size bytes, not 3072"

# libinit: keys that edit and are never stored. Arrows, Home, End, Delete
# and a function key send escape sequences; Escape alone and Ctrl-U erase
# the answer; Tab and Ctrl-D within an answer only ring the bell.
start libkeys
tmx send-keys -t libkeys "$bin_dir/libinit" Enter
answer libkeys "Do you want to create a new library file (Y/N) ? " 1 "y" Enter
answer libkeys "Enter pathname of desired data file : " 1 "zzz" Escape "qq" C-u "lib" Left Right Home End DC F1 Up \
  Tab C-d "2.dat" Enter
wait_for libkeys "terminating LIBINIT.EXE"
expect_screen libkeys "Enter pathname of desired data file : lib2.dat"
if screen libkeys | grep -qE '\[|~|\^'; then fail "libinit showed part of an escape sequence"; screen libkeys; fi
size=$(stat -c %s "$work/libkeys/LIB2.DAT" 2>/dev/null || echo missing)
[ "$size" = 3072 ] || fail "libinit made LIB2.DAT of $size bytes, not 3072: $(ls "$work/libkeys")"

# The run's last line ends with a line break, so the shell's prompt starts
# on a line of its own. The marker is worked out by the shell (see below).
prompt_is_alone_after() {
  local pane=$1 line=$2
  tmx send-keys -t "$pane" 'echo done-$((6 * 7))' Enter
  wait_for "$pane" "done-42" || return
  screen "$pane" | grep -qxF -- "$line" || { fail "$pane: the prompt shares the line: $line"; screen "$pane"; }
}

# dbmake's answer goes through the same line editing as the others': an
# arrow key is never stored, Backspace erases.
start dbmake
tmx send-keys -t dbmake "$bin_dir/dbmake" Enter
answer dbmake "Enter number of maps to be allocated: " 1 "12" BSpace Left Enter
wait_for dbmake "Database created."
expect_screen dbmake "Enter number of maps to be allocated: 1"
expect_screen dbmake "Writing global dir..."
size=$(stat -c %s "$work/dbmake/database.dat" 2>/dev/null || echo missing)
[ "$size" = 524288 ] || fail "dbmake made database.dat of $size bytes, not 524288"
prompt_is_alone_after dbmake "Database created."

# dbmake: an over-long typed answer is held to the 63 characters its field
# takes; none of it is left over for the shell to run once dbmake has ended.
start dblong
tmx send-keys -t dblong "$bin_dir/dbmake" Enter
wait_for dblong "Enter number of maps to be allocated: "
tmx send-keys -t dblong "$(printf '1%.0s' $(seq 64))x; touch leaked" Enter
tmx send-keys -t dblong 'echo done-$((6 * 7))' Enter
wait_for dblong "done-42"
[ -e "$work/dblong/leaked" ] && fail "the rest of dbmake's over-long answer reached the shell"
size=$(stat -c %s "$work/dblong/database.dat" 2>/dev/null || echo missing)
[ "$size" = 0 ] || [ "$size" = missing ] || fail "dbmake wrote $size bytes for an over-long answer"

# cfgtalvo: an empty path ends the run after a bare carriage return; the
# question stays on the screen and the prompt comes below it.
start cfgempty
tmx send-keys -t cfgempty "$bin_dir/cfgtalvo" Enter
answer cfgempty "(for example: C:\\MYTALVO\\TALVOB.EXE): " 1 Enter
prompt_is_alone_after cfgempty "(for example: C:\\MYTALVO\\TALVOB.EXE):"

# cfgtalvo: a whole dialogue over a small executable with a version 5.4
# block, the path typed in lower case, a Backspace correction at the I/O
# drive, Enter everywhere else.
start cfgsave
head -c 28000 /dev/zero >"$work/cfgsave/TALVO.EXE"
printf '5.4' | dd of="$work/cfgsave/TALVO.EXE" bs=1 seek=$((26892 + 15)) conv=notrunc status=none
tmx send-keys -t cfgsave "$bin_dir/cfgtalvo" Enter
change_it="Do you want to change it? (Y/N)"
answer cfgsave "TALVOB.EXE): " 1 "talvo.exe" Enter
answer cfgsave "Enter partition size in bytes (0): " 1 Enter
answer cfgsave "Enter default I/O drive -- A-P,* -- (A): " 1 "cx" BSpace Enter
answer cfgsave "$change_it" 1 Enter
answer cfgsave "Enter default error message drive -- A-P,* -- (A): " 1 Enter
answer cfgsave "Do you want to change the error message file name? (Y/N)" 1 Enter
answer cfgsave "$change_it" 2 Enter
answer cfgsave "$change_it" 3 Enter
answer cfgsave "$change_it" 4 Enter
answer cfgsave "$change_it" 5 Enter
answer cfgsave "Enter number of significant digits   (0): " 1 Enter
wait_for cfgsave "The new configuration of TALVO is saved"
expect_screen cfgsave "Enter default I/O drive -- A-P,* -- (A): c"
drive=$(od -An -tu1 -j $((26892 + 5)) -N1 "$work/cfgsave/TALVO.EXE" | tr -d ' ')
[ "$drive" = 2 ] || fail "cfgtalvo stored I/O drive $drive, not 2 (C)"
size=$(stat -c %s "$work/cfgsave/TALVO.EXE")
[ "$size" = 28000 ] || fail "cfgtalvo changed the executable's length to $size"

# cfgtalvo: Ctrl-C at a question ends the program and gives the terminal
# back with echo and canonical input on.
start cfgtalvo
tmx send-keys -t cfgtalvo "$bin_dir/cfgtalvo" Enter
answer cfgtalvo "(for example: C:\\MYTALVO\\TALVOB.EXE): " 1 "abc" BSpace
wait_for cfgtalvo "TALVOB.EXE): ab"
tmx send-keys -t cfgtalvo C-c
wait_for_shell cfgtalvo
# The marker is worked out by the shell, so the echo of the typed command
# cannot pass for it: once it shows, stty has run.
tmx send-keys -t cfgtalvo 'stty -a > stty.out; echo stty-$((6 * 7))' Enter
wait_for cfgtalvo "stty-42"
settings=$(cat "$work/cfgtalvo/stty.out" 2>/dev/null)
for flag in echo icanon; do
  if ! grep -qE "(^| )$flag( |$)" <<<"$settings"; then fail "after Ctrl-C the terminal has no $flag: $settings"; fi
done

# Ctrl-Z at a question stops the program with the terminal as the shell
# had it; after fg the question and the answer typed so far are shown
# again, and the answer goes on where it was.
start cfgstop
tmx send-keys -t cfgstop "$bin_dir/cfgtalvo" Enter
answer cfgstop "(for example: C:\\MYTALVO\\TALVOB.EXE): " 1 "abc"
wait_for cfgstop "TALVOB.EXE): abc"
tmx send-keys -t cfgstop C-z
wait_for_shell cfgstop
tmx send-keys -t cfgstop 'stty -a > stty.out; echo stty-$((6 * 7))' Enter
wait_for cfgstop "stty-42"
settings=$(cat "$work/cfgstop/stty.out" 2>/dev/null)
for flag in echo icanon; do
  if ! grep -qE "(^| )$flag( |$)" <<<"$settings"; then fail "a stopped cfgtalvo left the terminal without $flag: $settings"; fi
done
tmx send-keys -t cfgstop fg Enter
answer cfgstop "(for example: C:\\MYTALVO\\TALVOB.EXE): abc" 2 "d"
wait_for cfgstop "TALVOB.EXE): abcd"
tmx send-keys -t cfgstop Enter
# The answer held what was typed before the stop and after it.
wait_for cfgstop "cfgtalvo: abcd: No such file or directory"
answer cfgstop "(for example: C:\\MYTALVO\\TALVOB.EXE): " 3 Enter
wait_for_shell cfgstop

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "real-terminal dialogues: all checks held"

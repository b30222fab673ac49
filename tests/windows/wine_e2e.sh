#!/usr/bin/env bash
# The three programs' dialogues, and runs of dbmake and libinit by options,
# under Wine, byte for byte against the Linux build, which the Linux
# end-to-end tests hold to the written-out goldens:
# each case sets up a folder and an exact copy of it, runs the Linux program
# in one and the Windows program (under Wine, answers from a pipe) in the
# other, and compares the transcripts, the exit statuses, the files left
# behind, and the "program: file:" part of each line on standard error.
#
#   wine_e2e.sh WINDOWS_BIN_DIR LINUX_BIN_DIR
#
# Exit status 77 (skipped) when there is no Linux build to compare with.
set -uo pipefail

win_bin=$(cd "$1" && pwd) || exit 2
linux_bin=$(cd "$2" 2>/dev/null && pwd) || { echo "no Linux build in $2"; exit 77; }
for program in dbmake cfgtalvo libinit; do
  [ -x "$linux_bin/$program" ] || { echo "no Linux $program in $linux_bin"; exit 77; }
done
run=$(cd "$(dirname "$0")" && pwd)/wine_run.sh
scratch=$(mktemp -d)
# Wine's server must not be started by a program under a case's file size
# limit, which cannot run then: a libinit waiting for its first answer, on a
# pipe only a sleep writes to, holds the server up until the script ends.
mkdir "$scratch/keeper"
mkfifo "$scratch/keeper.fifo"
sleep 1200 >"$scratch/keeper.fifo" &
holder=$!
(cd "$scratch/keeper" && exec "$run" "$win_bin/libinit.exe") <"$scratch/keeper.fifo" >/dev/null 2>&1 &
keeper=$!
trap 'kill $holder; wait $keeper; rm -rf "$scratch"' EXIT
cases=0
failures=0

# --- folder set-ups, run in the folder
nothing() { :; }
one_map_database() { printf '1\n' | "$linux_bin/dbmake" >/dev/null; }
two_map_database() { printf '2\n' | "$linux_bin/dbmake" >/dev/null; }
three_map_database() { printf '3\n' | "$linux_bin/dbmake" >/dev/null; }
read_only_database() { one_map_database && chmod 0444 database.dat; }
ragged_database() { head -c 1000 /dev/zero >database.dat; }
zero_block_0() { head -c 1024 /dev/zero >database.dat; }
# Written by a Windows program of the build; a start of Wine that fails
# under a loaded machine is tried again, since it is only the set-up.
test_executable() {
  local try
  for try in 1 2 3; do
    "$run" "$win_bin/write_test_executable.exe" "$@" && return 0
    sleep 1
  done
  return 1
}
executable_in_bin() { mkdir Bin && (cd Bin && test_executable TALVO.EXE); }
executable_here() { test_executable TALVO.EXE; }
read_only_executable() { test_executable TALVO.EXE && chmod 0444 TALVO.EXE; }
short_executable() { test_executable TALVO.EXE 20000; }
lower_case_folder() { mkdir sub; }
existing_library() { printf '\7\10\11' >lib.dat; }
sound_library() { "$linux_bin/libinit" LIB.DAT >/dev/null; }
folder_named_lib() { mkdir LIB.DAT; }
read_only_library() { printf '\1\2' >LIB.DAT && chmod 0444 LIB.DAT; }
folders_with_odd_names() { mkdir a+b 'x[1]' 'c;d'; }

# run_side SIDE COMMAND...: the program in $base/SIDE with $input on a pipe
# (or no standard input at all when $input is "<closed>"), under $limit
# bytes of file size when set; SIGXFSZ is ignored, as dos_start_up does on
# Linux, so that Wine too sees a full disk.
run_side() {
  local side=$1
  shift
  (
    cd "$base/$side" || exit 2
    trap '' XFSZ
    limit=()
    [ -n "$size_limit" ] && limit=(prlimit --fsize="$size_limit" --)
    if [ "$input" = "<closed>" ]; then
      "${limit[@]}" "$@" <&- >"$base/$side.out" 2>"$base/$side.err"
    else
      printf '%b' "$input" | "${limit[@]}" "$@" >"$base/$side.out" 2>"$base/$side.err"
    fi
    echo $? >"$base/$side.status"
  )
}

# Every entry under a folder: type and name, then each file's bytes.
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort); }

compare() {
  local what=$1 problems=()
  cmp -s "$base/linux.out" "$base/wine.out" || problems+=("transcript: $(cmp "$base/linux.out" "$base/wine.out" 2>&1)")
  cmp -s "$base/linux.status" "$base/wine.status" ||
    problems+=("exit status: linux $(cat "$base/linux.status"), wine $(cat "$base/wine.status")")
  if [ "$(listing "$base/linux")" != "$(listing "$base/wine")" ]; then
    problems+=("files: linux [$(listing "$base/linux" | tr '\n' ' ')] wine [$(listing "$base/wine" | tr '\n' ' ')]")
  else
    while read -r type name; do
      [ "$type" = f ] || continue
      cmp -s "$base/linux/$name" "$base/wine/$name" ||
        problems+=("$name: $(cmp "$base/linux/$name" "$base/wine/$name" 2>&1)")
    done < <(listing "$base/linux")
  fi
  # The reasons are the hosts' own words; who and which file are not.
  [ "$(cut -d: -f1-2 "$base/linux.err")" = "$(cut -d: -f1-2 "$base/wine.err")" ] ||
    problems+=("standard error: linux [$(cat "$base/linux.err")] wine [$(cat "$base/wine.err")]")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $what"
    return
  fi
  failures=$((failures + 1))
  echo "FAIL $what"
  printf '     %s\n' "${problems[@]}"
  echo "     linux transcript: $(od -An -c "$base/linux.out" | tr -s ' \n' ' ' | tail -c 300)"
  echo "     wine transcript:  $(od -An -c "$base/wine.out" | tr -s ' \n' ' ' | tail -c 300)"
}

# set_up SETUP WHAT: a new case's two folders, alike after SETUP.
set_up() {
  cases=$((cases + 1))
  base=$scratch/$cases
  mkdir -p "$base/linux" "$base/wine"
  if ! (cd "$base/linux" && $1) || ! cp -a "$base/linux/." "$base/wine/"; then
    echo "FAIL $2: set-up"
    failures=$((failures + 1))
    return 1
  fi
}

# dialogue PROGRAM WHAT SETUP INPUT [SIZE_LIMIT]
dialogue() {
  local program=$1 what=$2 setup=$3
  input=$4
  size_limit=${5:-}
  set_up "$setup" "$program: $what" || return
  run_side linux "$linux_bin/$program"
  run_side wine "$run" "$win_bin/$program.exe"
  compare "$program: $what"
}

# options PROGRAM WHAT SETUP ARGUMENT...: a run by options, with answers
# waiting on standard input that it must never take.
options() {
  local program=$1 what=$2 setup=$3
  shift 3
  input='1\ny\n\n'
  size_limit=
  set_up "$setup" "$program $*: $what" || return
  run_side linux "$linux_bin/$program" "$@"
  run_side wine "$run" "$win_bin/$program.exe" "$@"
  compare "$program $*: $what"
}

dialogue dbmake "a new database of 1 map" nothing '1\n'
dialogue dbmake "a new database of 2 maps, CR LF answer" nothing '2\r\n'
dialogue dbmake "an expansion" one_map_database '2\n'
# The space reserved must follow from the length the file has, not one map's.
dialogue dbmake "an expansion of several maps by one" three_map_database '1\n'
dialogue dbmake "a read-only database is refused" read_only_database '1\n'
dialogue dbmake "a file of part blocks is refused" ragged_database '1\n'
dialogue dbmake "a file without a map block is refused" zero_block_0 '1\n'
dialogue dbmake "too many maps" nothing '4097\n'
dialogue dbmake "no number" nothing 'x\n'
dialogue dbmake "end of input" nothing ''
dialogue dbmake "no standard input" nothing '<closed>'
dialogue dbmake "a full disk in a new database is cut back" nothing '2\n' $((700 * 1024 + 100))
dialogue dbmake "a full disk in an expansion is cut back" one_map_database '2\n' $((1000 * 1024))

dialogue cfgtalvo "the whole dialogue, saved" executable_in_bin \
  'bin\\talvo.exe\n40000\nd\ny\nc:\\r\\lib.dat\n\ny\nerr.msg\ny\n2\n1bh\n12\nn\ny\n\n12\n'
dialogue cfgtalvo "Enter at every question" executable_here 'TALVO.EXE\n\n\n\n\n\n\n\n\n\n\n\n\n'
dialogue cfgtalvo "a read-only executable is refused" read_only_executable 'TALVO.EXE\n\n'
dialogue cfgtalvo "a file too short for the block" short_executable 'TALVO.EXE\n\n'
dialogue cfgtalvo "a missing executable" nothing 'NONE.EXE\n\n'
dialogue cfgtalvo "an answer past the maximum" executable_here 'TALVO.EXE\n1234567890123456789012345678901234567890123\n\n'
dialogue cfgtalvo "end of input at once" executable_here ''
dialogue cfgtalvo "end of input in the dialogue" executable_here 'TALVO.EXE\n1\n'

# options PROGRAM WHAT SETUP ARGUMENT...: the program with those arguments
# and nothing on its standard input.
options() {
  local program=$1 what=$2 setup=$3
  shift 3
  input=''
  size_limit=
  cases=$((cases + 1))
  base=$scratch/$cases
  mkdir -p "$base/linux" "$base/wine"
  if ! (cd "$base/linux" && $setup) || ! cp -a "$base/linux/." "$base/wine/"; then
    echo "FAIL $program: $what: set-up"
    failures=$((failures + 1))
    return
  fi
  run_side linux "$linux_bin/$program" "$@"
  run_side wine "$run" "$win_bin/$program.exe" "$@"
  compare "$program $*: $what"
}

settings_beside() { executable_here && printf 'io_drive=E\n# kept\nclear_screen=1BH,5BH,4AH\n' >talvo.conf; }
json_settings_beside() { executable_here && printf '{"significant_digits":12,"control_g_talk_through":true}' >talvo.json; }

options cfgtalvo "the settings shown" executable_here --show TALVO.EXE
options cfgtalvo "the settings as JSON" executable_here --json TALVO.EXE
options cfgtalvo "settings changed" executable_here --set partition_size=4096 --set 'routine_file_path=c:\r\lib.dat' \
  --set error_message_file=err.msg --set auto_execute= TALVO.EXE
options cfgtalvo "a value it holds is not written" executable_here --set io_drive=c TALVO.EXE
options cfgtalvo "a dry run" executable_here -n --set io_drive=A TALVO.EXE
options cfgtalvo "the --show form imported" settings_beside --import talvo.conf TALVO.EXE
options cfgtalvo "the --json form imported" json_settings_beside --import talvo.json TALVO.EXE
options cfgtalvo "a value out of range" executable_here --set significant_digits=15 TALVO.EXE
options cfgtalvo "an unknown option" executable_here --frobnicate TALVO.EXE
options cfgtalvo "a read-only executable" read_only_executable --set io_drive=A TALVO.EXE
options cfgtalvo "the help" nothing --help

dialogue libinit "ROUTINES.DAT by default" nothing 'y\n\n'
dialogue libinit "a lower-case name" nothing 'y\nlib.dat\n'
dialogue libinit "a folder found without case, '/'" lower_case_folder 'y\nSUB/other.dat\n'
dialogue libinit "a folder found without case, '\\'" lower_case_folder 'y\nSUB\\other.dat\n'
dialogue libinit "an existing file is never replaced" existing_library 'y\nLIB.DAT\nn\n'
dialogue libinit "a folder is refused" folder_named_lib 'y\nlib.dat\nn\n'
dialogue libinit "a read-only file is refused" read_only_library 'y\nlib.dat\nn\n'
dialogue libinit "a missing folder" nothing 'y\nnodir/lib.dat\nn\n'
dialogue libinit "no library wanted" nothing 'n\n'
dialogue libinit "end of input" nothing ''
dialogue libinit "a full disk in the first block" nothing 'y\n\n' 1000
dialogue libinit "a full disk in the third block" nothing 'y\n\n' 2500

options dbmake "--maps creates" nothing --maps 2
options dbmake "--maps expands" one_map_database --maps=3
options dbmake "--maps equal changes nothing" one_map_database --maps 1
options dbmake "--maps shorter is refused" two_map_database --maps 1
options dbmake "--add expands" one_map_database --add 2
options dbmake "a dry run" one_map_database -n --maps 3
options dbmake "a dry run, no file" nothing --dry-run --add 1
options dbmake "another folder" lower_case_folder -C sub --maps 1
options dbmake "a missing folder" nothing -C nodir --maps 1
options dbmake "a count out of range" nothing --maps 0
options dbmake "two counts" nothing --add 1 --maps 2
options dbmake "an unknown option" nothing --frobnicate
options libinit "a path" lower_case_folder sub/new.dat
options libinit "an existing file is refused" existing_library lib.dat
options libinit "--if-missing, missing" nothing --if-missing lib.dat
options libinit "--if-missing, sound" sound_library --if-missing lib.dat
options libinit "--if-missing, foreign" existing_library --if-missing lib.dat
options libinit "a dry run" nothing -n lib.dat
options libinit "two paths" nothing a.dat b.dat

# One table of typed names through both builds: MS-DOS's rules judge the
# name, the same on both hosts; the folders above it are the host's.
for name in 'a+b.dat' 'a,b.dat' 'a;b.dat' 'a=b.dat' '[x].dat' 'x].dat' 'a:b.dat' 'a b.dat' \
  'lib.' 'lib.dat ' 'lib.dat. .' '...' ' ' '   ' \
  'NUL' 'nul.dat' 'CON' 'con.txt' 'PRN' 'aux' 'COM1' 'com4.dat' 'LPT1' 'lpt3.x' 'nul.' \
  'a+b/lib.dat' 'x[1]/lib.dat' 'c;d/lib.' 'a+b/nul'; do
  dialogue libinit "the name [$name]" folders_with_odd_names "y\n$name\nn\n"
done
for name in 'TALVO.EXE.' 'talvo.exe ' 'NUL' 'con.exe'; do
  dialogue cfgtalvo "the name [$name]" executable_here "$name\n\n"
done

# talvoinfo.exe on a database that dbmake.exe holds (waiting at its
# question): Wine lets the reads through, so the lock must be asked.
run_in_progress() {
  cases=$((cases + 1))
  base=$scratch/$cases
  mkdir -p "$base/db"
  local problems=() answers holder status tries
  (cd "$base/db" && one_map_database) || problems+=("set-up")
  mkfifo "$base/answers"
  (cd "$base/db" && exec "$run" "$win_bin/dbmake.exe" <"$base/answers" >"$base/dbmake.out" 2>&1) &
  holder=$!
  exec {answers}>"$base/answers"
  for tries in $(seq 300); do
    grep -q "expand database" "$base/dbmake.out" 2>/dev/null && break
    sleep 0.1
  done
  (cd "$base/db" && "$run" "$win_bin/talvoinfo.exe" database.dat >"$base/held.out" 2>"$base/held.err")
  status=$?
  [ "$status" -eq 2 ] || problems+=("held: exit status $status, not 2")
  grep -q "^  run in progress: yes" "$base/held.out" || problems+=("held: no run in progress [$(cat "$base/held.out")]")
  grep -q "^talvoinfo: database.dat: in use" "$base/held.err" || problems+=("held: reason [$(cat "$base/held.err")]")
  echo >&"$answers"
  exec {answers}>&-
  wait "$holder"
  (cd "$base/db" && "$run" "$win_bin/talvoinfo.exe" --json database.dat >"$base/free.out" 2>"$base/free.err")
  status=$?
  [ "$status" -eq 0 ] || problems+=("let go: exit status $status, not 0 [$(cat "$base/free.err")]")
  grep -q '"in_use":false' "$base/free.out" || problems+=("let go: [$(cat "$base/free.out")]")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   talvoinfo: a database dbmake holds is in use"
    return
  fi
  failures=$((failures + 1))
  echo "FAIL talvoinfo: a database dbmake holds is in use"
  printf '     %s\n' "${problems[@]}"
}
run_in_progress

# Whatever the name rules make of a name of blanks only, Windows must never
# report a library that is not on disk.
for name in ' ' '   '; do
  cases=$((cases + 1))
  base=$scratch/$cases
  mkdir -p "$base/wine"
  input="y\\n$name\\n"
  size_limit=
  run_side wine "$run" "$win_bin/libinit.exe"
  if [ "$(cat "$base/wine.status")" = 0 ] || [ -n "$(ls -A "$base/wine")" ]; then
    failures=$((failures + 1))
    echo "FAIL libinit: a name of ${#name} blank(s): exit status $(cat "$base/wine.status"), files [$(ls -A "$base/wine")]"
  else
    echo "ok   libinit: a name of ${#name} blank(s) is refused, nothing made"
  fi
done

echo "$((cases - failures)) of $cases dialogues and runs by options the same on Wine as on Linux"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# How fast and how lean dbmake lays out a new database of 256, 1024 and 4096
# maps (128 MiB, 512 MiB, 2 GiB), beside three yardsticks measured in the
# same run on the same file system. Builds and installs nothing.
#
#   bench/dbmake.sh [path/to/dbmake]        (default: build/bin/dbmake)
#   RUNS=3 bench/dbmake.sh                  (best of 3 instead of 5)
#
# Needs fio (apt-get install fio) and GNU time at /usr/bin/time (apt-get
# install time). The scratch directory is made under $TMPDIR (default /tmp),
# which needs 2 GiB free; every file in it is removed at the end.
#
# Yardsticks, each the best of $RUNS runs:
# - floor: the least the device needs for the same durable work. On a
#   fallocated file of the same size, fio writes one 4 KiB page at the head
#   of every map (where dbmake's map blocks and its global directory lie),
#   512 KiB apart, then fsyncs; the best of io_uring with direct I/O, all
#   writes in flight, and plain buffered writes. Timed by fio's own job time,
#   which leaves out its start-up of about 0.4 s.
# - dd 1M: what a user would try, `dd bs=1M conv=fsync` of the same size.
# - dd 1K: the naive way, the same size in 1024-byte writes, then fsync.
#
# Targets, and what each is measured against:
# - dbmake / floor <= 1.5: the device's floor for the same durable work, not
#   a bare fallocate, which makes nothing durable; half as much again leaves
#   room for what dbmake does beyond it (reserving the space, starting up).
# - dd 1K / dbmake >= 50: the naive way, a 1024-byte dd with fsync. Beside
#   it, with no target, the 1 MiB dd a user would pick: the comparison with
#   a user's own way to quote, as the floor is the one with the device.
# - peak resident size < 16 MiB: flat memory, whatever the size.
# They are judged at 4096 maps, the largest database, for which they were
# set; the smaller sizes show how the cost grows, and there dbmake's start-up
# of about 3 ms and fio's whole milliseconds weigh more.
# Exits 1 when a target is missed, 2 when something needed is missing.
set -euo pipefail

dbmake=$(realpath "${1:-build/bin/dbmake}")
runs=${RUNS:-5}
map_bytes=524288
sizes=(256 1024 4096)
judged_maps=4096

missing=()
[ -x "$dbmake" ] || missing+=("a dbmake binary at $dbmake (build it first)")
command -v fio >/dev/null || missing+=("fio (apt-get install fio)")
[ -x /usr/bin/time ] || missing+=("GNU time at /usr/bin/time (apt-get install time)")
command -v fallocate >/dev/null || missing+=("fallocate (util-linux)")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'missing: %s\n' "${missing[@]}" >&2
  exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dbmake-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Milliseconds from one $EPOCHREALTIME to another.
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) * 1000 }'; }
# The lesser of two times; an empty second one is no time yet.
best_of() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
# Freed 2 GiB files are written back lazily; let that settle outside the timings.
settle() { rm -f "$@"; sync; }

# dbmake_once MAPS: milliseconds for `printf 'MAPS\n' | dbmake` in an empty
# directory, after checking it created the whole database.
dbmake_once() {
  local dir=$scratch/db start end
  mkdir "$dir"
  cd "$dir"   # called in a command substitution: the caller stays where it is
  start=$EPOCHREALTIME
  printf '%s\n' "$1" | "$dbmake" >"$scratch/transcript" 2>&1 || true
  end=$EPOCHREALTIME
  cd "$scratch"
  check_created "$1" "$dir"
  settle "$dir"/*; rm -rf "$dir"
  ms_between "$start" "$end"
}

check_created() {
  local size
  size=$(stat -c %s "$2/database.dat" 2>/dev/null || echo 0)
  if ! grep -q 'Database created\.' "$scratch/transcript" || [ "$size" -ne $(($1 * map_bytes)) ]; then
    echo "dbmake did not create a database of $1 maps ($size bytes):" >&2
    cat -v "$scratch/transcript" >&2
    exit 1
  fi
}

# dbmake_rss_kib MAPS: peak resident size of one run, from GNU time; this run
# is left out of the timings, since time(1) is one more process to start.
dbmake_rss_kib() {
  local dir=$scratch/db
  mkdir "$dir"
  (cd "$dir" && printf '%s\n' "$1" | /usr/bin/time -f '%M' -o "$scratch/rss" "$dbmake" >"$scratch/transcript" 2>&1) || true
  check_created "$1" "$dir"
  settle "$dir"/*; rm -rf "$dir"
  cat "$scratch/rss"
}

# fio_once MAPS ENGINE DIRECT: fio's job time in milliseconds, or nothing when
# the engine cannot run here.
fio_once() {
  local file=$scratch/floor.dat out=$scratch/fio.json bytes=$(($1 * map_bytes)) ms
  fallocate -l "$bytes" "$file"
  if fio --name=floor --filename="$file" --size="$bytes" --fallocate=none \
      --rw=write:$((map_bytes - 4096)) --bs=4k --number_ios="$1" --end_fsync=1 \
      --ioengine="$2" --direct="$3" --iodepth="$1" --output-format=json >"$out" 2>/dev/null; then
    ms=$(grep -m1 -o '"job_runtime" : [0-9]*' "$out" | grep -o '[0-9]*$' || true)
  fi
  settle "$file"
  echo "${ms:-}"
}

# dd_once MAPS BLOCK: milliseconds for dd to write and fsync the size of MAPS
# maps in writes of BLOCK bytes.
dd_once() {
  local file=$scratch/dd.dat start end
  start=$EPOCHREALTIME
  dd if=/dev/zero of="$file" bs="$2" count=$(($1 * map_bytes / $2)) conv=fsync status=none
  end=$EPOCHREALTIME
  settle "$file"
  ms_between "$start" "$end"
}

# The direct engine: io_uring, or libaio where io_uring is not allowed.
direct_engine=
for engine in io_uring libaio; do
  if [ -n "$(fio_once 16 "$engine" 1)" ]; then direct_engine=$engine; break; fi
done
engines=("psync 0")
described="psync buffered"
if [ -n "$direct_engine" ]; then
  engines=("$direct_engine 1" "${engines[@]}")
  described="$direct_engine direct, $described"
fi
[ "$direct_engine" = io_uring ] || echo "note: io_uring cannot run here; the floor is taken with $described" >&2

where=$(findmnt -n -o FSTYPE,SOURCE -T "$scratch" 2>/dev/null | tr -s ' ' || stat -f -c %T "$scratch")
echo "dbmake: $dbmake"
echo "scratch: $scratch ($where); best of $runs runs"
echo "floor: fio, the best of $described"
echo
printf '%5s %9s %10s %10s %-10s %12s %10s %12s %10s %12s %10s\n' \
  maps size dbmake floor '(by)' dbmake/floor 'dd 1M' 'dd1M/dbmake' 'dd 1K' 'dd1K/dbmake' 'peak RSS'

all_met=1
for maps in "${sizes[@]}"; do
  rss_kib=$(dbmake_rss_kib "$maps")
  best_db='' best_floor='' floor_by='' best_dd='' best_dd_1m=''
  for ((run = 1; run <= runs; run++)); do
    best_db=$(best_of "$(dbmake_once "$maps")" "$best_db")
    for engine_choice in "${engines[@]}"; do
      read -r engine direct <<<"$engine_choice"
      ms=$(fio_once "$maps" "$engine" "$direct")
      [ -n "$ms" ] || continue
      if [ "$(best_of "$ms" "$best_floor")" = "$ms" ]; then best_floor=$ms floor_by=$engine; fi
    done
    best_dd_1m=$(best_of "$(dd_once "$maps" 1048576)" "$best_dd_1m")
    best_dd=$(best_of "$(dd_once "$maps" 1024)" "$best_dd")
  done
  [ -n "$best_floor" ] || { echo "fio could not run a single job here" >&2; exit 2; }
  awk -v m="$maps" -v judged="$judged_maps" -v d="$best_db" -v f="$best_floor" -v by="$floor_by" \
      -v m1="$best_dd_1m" -v n="$best_dd" -v r="$rss_kib" '
    function verdict(met) { return m != judged ? "" : met ? "ok" : "MISS" }
    BEGIN {
      if (f < 1) f = 1
      slower = d / f; faster = n / d; fair = m1 / d; rss = r / 1024
      printf "%5d %5d MiB %7.1f ms %7.0f ms %-10s %6.2fx %-4s %7.0f ms %11.1fx %7.0f ms %6.1fx %-4s %5.1f MiB %s\n",
        m, m / 2, d, f, "(" by ")", slower, verdict(slower <= 1.5),
        m1, fair, n, faster, verdict(faster >= 50), rss, verdict(rss < 16)
      exit (m != judged || (slower <= 1.5 && faster >= 50 && rss < 16)) ? 0 : 1
    }' || all_met=0
done

echo
echo "targets, at $judged_maps maps: dbmake/floor <= 1.5 (the device's floor for the same durable work),"
echo "    dd1K/dbmake >= 50 (a naive 1024-byte dd with fsync), peak RSS < 16 MiB (flat memory);"
echo "    dd1M/dbmake, against the dd a user would pick, is shown with no target"
if [ "$all_met" -eq 1 ]; then echo "all targets met"; else echo "a target was MISSED"; exit 1; fi

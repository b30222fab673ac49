#!/usr/bin/env bash
# How fast and how lean talvoinfo looks at the largest database, 4096 maps
# (2 GiB), made by dbmake, each time beside the least a reader must do for
# the same answer, measured in the same run: bench/read_floor.c, which this
# script builds with the C compiler (cc) into its scratch directory.
#
#   bench/talvoinfo.sh [path/to/bin]        (default: build/bin)
#   RUNS=25 bench/talvoinfo.sh              (pairs per comparison; default 15)
#
# Needs cc, GNU time at /usr/bin/time, and 4 GiB free under $TMPDIR (default
# /tmp), where it makes its scratch directory; every file in it is removed at
# the end. The cold comparisons drop the page cache before every run (echo 3
# > /proc/sys/vm/drop_caches), which needs root and slows whatever else runs
# on the machine for a moment; without root they are left out and said so.
#
# Beside them, untargeted, plain talvoinfo on a 1-map database against the
# floor on it: what starting up costs, a C++ program against a C one.
#
# Each comparison runs talvoinfo and its floor in turn, A B A B ..., and
# takes the median of the ratios pair by pair, so that a machine whose speed
# drifts meanwhile moves both. Targets:
# - plain talvoinfo <= 1.2 x the floor's 4097 preads of 1 KiB (block 0, block
#   1 and every later map block), warm; timed over 50 runs a sample;
# - talvoinfo --verify-free <= 1.2 x the floor reading every block in 1 MiB
#   preads into a page-aligned buffer and testing each free block for zero
#   (by the fastest test measured, a comparison with a zero block), warm;
# - cold, as dbmake leaves the file (reserved, unwritten but for the map
#   blocks): --verify-free <= 1.5 x the floor reading only what SEEK_DATA and
#   SEEK_HOLE call data;
# - cold, on a copy written through (no holes): --verify-free <= 1.1 x the
#   floor's plain sequential read, that is no slower within the noise of a
#   shared disk;
# - peak resident size < 8 MiB, and within 1 MiB of the 1-map figure.
# Exits 1 when a target is missed, 2 when something needed is missing.
set -euo pipefail

bin=$(realpath "${1:-build/bin}")
runs=${RUNS:-15}
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for program in dbmake talvoinfo; do
  [ -x "$bin/$program" ] || missing+=("a $program binary in $bin (build it first)")
done
command -v cc >/dev/null || missing+=("a C compiler, cc (apt-get install gcc)")
[ -x /usr/bin/time ] || missing+=("GNU time at /usr/bin/time (apt-get install time)")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'missing: %s\n' "${missing[@]}" >&2
  exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvoinfo-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
floor=$scratch/read_floor
cc -O2 -o "$floor" "$here/read_floor.c"

mkdir "$scratch/small" "$scratch/large" "$scratch/dense"
(cd "$scratch/small" && printf '1\n' | "$bin/dbmake" >/dev/null)
(cd "$scratch/large" && printf '4096\n' | "$bin/dbmake" >/dev/null)
large=$scratch/large/database.dat
size=$(stat -c %s "$large")
[ "$size" -eq 2147483648 ] || { echo "dbmake made $size bytes, not 2 GiB" >&2; exit 1; }
"$bin/talvoinfo" --verify-free "$large" >/dev/null || { echo "the 4096-map database is not sound" >&2; exit 1; }
[ "$("$floor" all "$large")" = "2097152 blocks read, 0 free blocks not zero" ] ||
  { echo "the floor does not read the database as talvoinfo does" >&2; exit 1; }

cold=yes
if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
  cold=
  echo "note: the page cache cannot be dropped here (it needs root): the cold comparisons are left out" >&2
fi
if [ -n "$cold" ]; then
  # Every byte written: a file in which the file system can tell no hole.
  dd if="$large" of="$scratch/dense/database.dat" bs=1M conv=fsync status=none
fi

# Milliseconds per run of `$2...`, run $1 times, its output discarded.
ms_per_run() {
  local times=$1 start end i
  shift
  start=$EPOCHREALTIME
  for ((i = 0; i < times; i++)); do "$@" >/dev/null || [ $? -eq 1 ]; done
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v n="$times" 'BEGIN { printf "%.3f", (b - a) * 1000 / n }'
}
# Cold: the database is read from the disk, the programs are not; each is
# loaded again at once on the small database, so that a cold run measures
# the reading, not the loading of a program and its libraries.
drop_caches() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
  "$bin/talvoinfo" --verify-free "$scratch/small/database.dat" >/dev/null
  "$floor" data "$scratch/small/database.dat" >/dev/null
}

# compare NAME TIMES COLD -- A... -- B...: $runs pairs; prints the name, A's
# and B's median milliseconds and the median of the ratios A/B.
compare() {
  local name=$1 times=$2 cold_start=$3 a=() b=() pairs=() i
  shift 4
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  if [ -z "$cold_start" ]; then ms_per_run 1 "${a[@]}" >/dev/null; ms_per_run 1 "${b[@]}" >/dev/null; fi
  for ((i = 0; i < runs; i++)); do
    [ -z "$cold_start" ] || drop_caches
    local ta tb
    ta=$(ms_per_run "$times" "${a[@]}")
    [ -z "$cold_start" ] || drop_caches
    tb=$(ms_per_run "$times" "${b[@]}")
    pairs+=("$ta $tb")
  done
  printf '%s\n' "${pairs[@]}" | awk -v name="$name" '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { a[NR] = $1; b[NR] = $2; r[NR] = $1 / $2 }
    END { printf "%s %.3f %.3f %.3f\n", name, median(a, NR), median(b, NR), median(r, NR) }'
}

# Peak resident KiB of one talvoinfo run.
peak_kib() {
  /usr/bin/time -f '%M' -o "$scratch/rss" "$bin/talvoinfo" "$@" >/dev/null || [ $? -eq 1 ]
  cat "$scratch/rss"
}

small_kib=$(peak_kib "$scratch/small/database.dat")
plain_kib=$(peak_kib "$large")
verify_kib=$(peak_kib --verify-free "$large")
cat "$large" >/dev/null

results=()
results+=("$(compare start 50 '' -- "$bin/talvoinfo" "$scratch/small/database.dat" \
  -- "$floor" maps "$scratch/small/database.dat")")
results+=("$(compare plain 50 '' -- "$bin/talvoinfo" "$large" -- "$floor" maps "$large")")
results+=("$(compare verify 1 '' -- "$bin/talvoinfo" --verify-free "$large" -- "$floor" all "$large")")
if [ -n "$cold" ]; then
  results+=("$(compare cold 1 yes -- "$bin/talvoinfo" --verify-free "$large" -- "$floor" data "$large")")
  results+=("$(compare dense 1 yes -- "$bin/talvoinfo" --verify-free "$scratch/dense/database.dat" \
    -- "$floor" all "$scratch/dense/database.dat")")
fi

where=$(findmnt -n -o FSTYPE,SOURCE -T "$scratch" 2>/dev/null | tr -s ' ' || stat -f -c %T "$scratch")
echo "talvoinfo: $bin/talvoinfo"
echo "machine: $(nproc) processors, $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "scratch: $scratch ($where); $runs pairs, A B A B ..., medians"
echo
printf '%-46s %10s %10s %8s %7s\n' comparison talvoinfo floor ratio target
printf '%s\n' "${results[@]}" | awk -v sk="$small_kib" -v pk="$plain_kib" -v vk="$verify_kib" '
  BEGIN {
    label["start"] = "plain, 1 map: starting up, little to read"
    label["plain"] = "plain, 4096 maps, warm (floor: 4097 preads)"; target["plain"] = 1.2
    label["verify"] = "--verify-free, warm (floor: every block)"; target["verify"] = 1.2
    label["cold"] = "--verify-free, cold (floor: SEEK_DATA ranges)"; target["cold"] = 1.5
    label["dense"] = "--verify-free, cold, no holes (sequential)"; target["dense"] = 1.1
    met = 1
  }
  {
    if (!($1 in target)) {
      printf "%-46s %7.2f ms %7.2f ms %7.2fx %6s\n", label[$1], $2, $3, $4, "-"
      next
    }
    ok = $4 <= target[$1]; met = met && ok
    printf "%-46s %7.2f ms %7.2f ms %7.2fx %6s  %s\n", label[$1], $2, $3, $4, "<= " target[$1], ok ? "ok" : "MISSED"
  }
  END {
    print ""
    growth = (pk - sk) / 1024
    printf "peak resident: 1 map %.2f MiB, 4096 maps %.2f MiB, --verify-free %.2f MiB   (target < 8 MiB)  %s\n",
      sk / 1024, pk / 1024, vk / 1024, (pk < 8192 && vk < 8192 ? "ok" : "MISSED")
    printf "footprint growth, 1 to 4096 maps: %.2f MiB                               (target < 1 MiB)  %s\n",
      growth, (growth < 1 ? "ok" : "MISSED")
    met = met && pk < 8192 && vk < 8192 && growth < 1
    print met ? "all targets met" : "a target was MISSED"
    exit met ? 0 : 1
  }'

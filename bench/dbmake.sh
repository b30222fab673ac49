#!/usr/bin/env bash
# How fast and how lean dbmake allocates the largest database, 4096 maps
# (2 GiB), beside fallocate(1) and beside a naive 1024-byte-block dd of the
# same size. Builds nothing.
#
#   bench/dbmake.sh [path/to/dbmake]        (default: build/bin/dbmake)
#
# The scratch directory is made under $TMPDIR (default /tmp), which needs
# 2 GiB free; every file in it is removed at the end.
# Targets: dbmake within 5x of fallocate, at least 50x faster than the dd,
# peak resident size under 16 MiB. Exits 1 when a target is missed.
set -euo pipefail

dbmake=$(realpath "${1:-build/bin/dbmake}")
[ -x "$dbmake" ] || { echo "no dbmake binary at $dbmake" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time at /usr/bin/time" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dbmake-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# dbmake: 4096 maps in an empty directory; peak resident size from GNU time.
mkdir "$scratch/dbmake"
start=$(seconds)
(cd "$scratch/dbmake" && printf '4096\n' | /usr/bin/time -f '%M' -o "$scratch/rss" "$dbmake" >"$scratch/transcript")
dbmake_s=$(elapsed "$start" "$(seconds)")
grep -q 'Database created\.' "$scratch/transcript" || { echo "dbmake did not create the database" >&2; exit 1; }
size=$(stat -c %s "$scratch/dbmake/database.dat")
rss_kib=$(cat "$scratch/rss")
rm -f "$scratch/dbmake/database.dat"

start=$(seconds)
fallocate -l 2GiB "$scratch/fallocate.dat"
fallocate_s=$(elapsed "$start" "$(seconds)")
rm -f "$scratch/fallocate.dat"

start=$(seconds)
dd if=/dev/zero of="$scratch/dd.dat" bs=1024 count=2097152 conv=fsync status=none
dd_s=$(elapsed "$start" "$(seconds)")
rm -f "$scratch/dd.dat"

awk -v d="$dbmake_s" -v f="$fallocate_s" -v n="$dd_s" -v r="$rss_kib" -v s="$size" 'BEGIN {
  if (f <= 0) f = 0.001
  if (d <= 0) d = 0.001
  slower = d / f; faster = n / d; rss = r / 1024
  printf "database.dat:           %.0f bytes (4096 maps)\n", s
  printf "dbmake:                 %8.3f s\n", d
  printf "fallocate -l 2GiB:      %8.3f s   dbmake / fallocate = %6.2fx  (target <= 5x)   %s\n", f, slower, (slower <= 5 ? "ok" : "MISSED")
  printf "dd bs=1024 conv=fsync:  %8.3f s   dd / dbmake        = %6.1fx  (target >= 50x)  %s\n", n, faster, (faster >= 50 ? "ok" : "MISSED")
  printf "dbmake peak resident:   %8.2f MiB                               (target < 16)   %s\n", rss, (rss < 16 ? "ok" : "MISSED")
  exit (slower <= 5 && faster >= 50 && rss < 16 && s == 2147483648) ? 0 : 1
}'

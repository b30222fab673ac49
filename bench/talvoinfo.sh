#!/usr/bin/env bash
# How fast and how lean talvoinfo looks at the largest database, 4096 maps
# (2 GiB), made by dbmake; beside it the same for a 1-map database, to show
# that the footprint does not grow with the file. Builds nothing.
#
#   bench/talvoinfo.sh [path/to/bin]        (default: build/bin)
#
# The scratch directory is made under $TMPDIR (default /tmp), which needs
# 2 GiB free; every file in it is removed at the end.
# Targets: talvoinfo under 1 s on 4096 maps, peak resident size under 16 MiB
# and within 1 MiB of the 1-map figure. --verify-free reads all 2 GiB and is
# shown, with no target. Exits 1 when a target is missed.
set -euo pipefail

bin=$(realpath "${1:-build/bin}")
for program in dbmake talvoinfo; do
  [ -x "$bin/$program" ] || { echo "no $program binary in $bin" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time at /usr/bin/time" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvoinfo-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Seconds and peak resident KiB of one talvoinfo run, its output discarded.
measure() {
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$bin/talvoinfo" "$@" >/dev/null || [ $? -eq 1 ]
  cat "$scratch/time"
}

mkdir "$scratch/small" "$scratch/large"
(cd "$scratch/small" && printf '1\n' | "$bin/dbmake" >/dev/null)
(cd "$scratch/large" && printf '4096\n' | "$bin/dbmake" >/dev/null)
size=$(stat -c %s "$scratch/large/database.dat")
[ "$size" -eq 2147483648 ] || { echo "dbmake made $size bytes, not 2 GiB" >&2; exit 1; }
"$bin/talvoinfo" "$scratch/large/database.dat" >/dev/null || { echo "the 4096-map database is not sound" >&2; exit 1; }

read -r small_s small_kib < <(measure "$scratch/small/database.dat")
read -r large_s large_kib < <(measure "$scratch/large/database.dat")
read -r json_s json_kib < <(measure --json "$scratch/large/database.dat")
read -r verify_s verify_kib < <(measure --verify-free "$scratch/large/database.dat")

awk -v ss="$small_s" -v sk="$small_kib" -v ls="$large_s" -v lk="$large_kib" -v js="$json_s" -v jk="$json_kib" \
    -v vs="$verify_s" -v vk="$verify_kib" 'BEGIN {
  printf "talvoinfo, 1 map:                  %6.2f s  %6.2f MiB\n", ss, sk / 1024
  printf "talvoinfo, 4096 maps (2 GiB):      %6.2f s  %6.2f MiB   (targets < 1 s, < 16 MiB)  %s\n", ls, lk / 1024,
    (ls < 1 && lk < 16384 ? "ok" : "MISSED")
  printf "talvoinfo --json, 4096 maps:       %6.2f s  %6.2f MiB\n", js, jk / 1024
  printf "talvoinfo --verify-free, 4096 maps:%6.2f s  %6.2f MiB   (reads all 2 GiB)\n", vs, vk / 1024
  growth = (lk - sk) / 1024
  printf "footprint growth, 1 to 4096 maps:  %6.2f MiB                (target < 1 MiB)  %s\n", growth,
    (growth < 1 ? "ok" : "MISSED")
  exit (ls < 1 && lk < 16384 && growth < 1) ? 0 : 1
}'

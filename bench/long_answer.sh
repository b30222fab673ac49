#!/usr/bin/env bash
# How long an answer far beyond its field takes to be refused: a 50 MB line
# into each program, from a file. An over-long answer is refused after the
# first character past the field, so the time must not grow with the line.
# Builds nothing.
#
#   bench/long_answer.sh [BIN_DIR]        (default: build/bin)
#
# Target: each program refuses the line within 0.5 s. Exits 1 when missed.
set -euo pipefail

bin_dir=$(realpath "${1:-build/bin}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/long-answer-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

head -c 50000000 /dev/zero | tr '\0' '7' >"$scratch/line"
printf '\n' >>"$scratch/line"
{ printf 'y\n'; cat "$scratch/line"; } >"$scratch/libinit.in"

missed=0
for run in "dbmake line" "cfgtalvo line" "libinit libinit.in"; do
  set -- $run
  mkdir "$scratch/$1"
  start=$(seconds)
  (cd "$scratch/$1" && "$bin_dir/$1" <"$scratch/$2" >/dev/null 2>&1) || true
  took=$(elapsed "$start" "$(seconds)")
  printf '%-9s 50 MB answer refused in %s s\n' "$1" "$took"
  awk -v t="$took" 'BEGIN { exit !(t > 0.5) }' && missed=1
done
[ "$missed" -eq 0 ] || { echo "target missed: over 0.5 s"; exit 1; }

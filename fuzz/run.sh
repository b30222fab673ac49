#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: fuzz/run.sh [seconds per target].
# Expects the fuzz preset built (build-fuzz/bin). Seeds come from
# fuzz/corpus/<target> and stay untouched; what a run learns goes to a
# scratch corpus. Fails on any crash, sanitizer report or broken invariant,
# and leaves the input that caused it in build-fuzz/fuzz-artifacts/.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
bin=build-fuzz/bin
artifacts=build-fuzz/fuzz-artifacts
targets=(fuzz_parse_count fuzz_parse_decimal fuzz_parse_char_code fuzz_error_file_name
  fuzz_dbmake fuzz_cfgtalvo fuzz_cfgtalvo_settings fuzz_libinit fuzz_talvoinfo fuzz_command_line)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

failed=0
for target in "${targets[@]}"; do
  if [ ! -x "$bin/$target" ]; then
    echo "$target: MISSING ($bin/$target not built)"
    failed=1
    continue
  fi
  mkdir -p "$work/$target"
  log="$work/$target.log"
  "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ] && ! grep -qE 'ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error:|broken invariant' "$log"; then
    echo "$target: ok, ${runs:-?} runs in ${seconds}s"
  else
    echo "$target: FAILED (exit $status); log follows"
    grep -E 'ERROR|runtime error|broken invariant|SUMMARY|Test unit written' "$log" | head -20 | sed 's/^/  /'
    failed=1
  fi
done
exit "$failed"

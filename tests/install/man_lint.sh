#!/bin/sh
# Each manual page must format with every groff warning on and print nothing.
# Usage: man_lint.sh PAGE...
set -u
if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is not installed (apt-get install groff-base)"
  exit 77
fi

failures=0
for page in "$@"; do
  output=$(groff -man -ww -z "$page" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    echo "FAIL: groff -man -ww -z $page (status $status)"
    [ -n "$output" ] && echo "$output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "$# manual pages format without warnings"

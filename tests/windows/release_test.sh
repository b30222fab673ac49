#!/usr/bin/env bash
# What a Windows user unpacks: the programs, the licence, the README, the
# file formats and the four manual pages as text, every text with CR LF line
# ends (no bare LF, none missing at the end), and manual pages written for
# Windows, not the Linux ones.
#
#   release_test.sh RELEASE.zip
#   release_test.sh --install CMAKE BUILD_DIR   (checks what cpack would pack)
set -uo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ "$1" = --install ]; then
  "$2" --install "$3" --prefix "$scratch/release" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
else
  zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  (cd "$scratch" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack $1"; exit 1; }
fi
release=$(dirname "$(find "$scratch" -name dbmake.exe | head -n 1)")
[ -f "$release/dbmake.exe" ] || { echo "FAIL: no dbmake.exe in the release"; exit 1; }

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

programs="dbmake cfgtalvo libinit talvoinfo"
texts="LICENSE README.md file-formats.md"
for program in $programs; do
  [ -f "$release/$program.exe" ] || fail "no $program.exe"
  texts="$texts $program.txt"
done
for text in $texts; do
  file=$release/$text
  [ -s "$file" ] || { fail "no $text"; continue; }
  lines=$(tr -cd '\n' <"$file" | wc -c)
  crlf=$(grep -c $'\r$' "$file")
  [ "$lines" -eq "$crlf" ] || fail "$text: $((lines - crlf)) of $lines lines end in LF alone"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "$text: does not end in CR LF"
done
grep -q "Permission is hereby granted" "$release/LICENSE" || fail "LICENSE lacks its permission text"

# Words of the Linux pages that mean nothing on Windows.
for program in $programs; do
  page=$release/$program.txt
  [ -f "$page" ] || continue
  for word in TALVO_DRIVE_ SIGTERM SIGHUP stty Control-D /usr/share '$?'; do
    grep -qF -- "$word" "$page" && fail "$program.txt speaks of $word: $(grep -nF -- "$word" "$page" | head -n 1 | tr -d '\r')"
  done
  grep -qF "ERRORLEVEL" "$page" || fail "$program.txt never tells %ERRORLEVEL%"
done

extra=$(cd "$release" && ls | grep -vxF -e "$(tr ' ' '\n' <<<"$texts")" -e dbmake.exe -e cfgtalvo.exe -e libinit.exe -e talvoinfo.exe)
[ -z "$extra" ] || fail "unexpected files: $extra"

[ "$failures" -eq 0 ] || exit 1
echo "release: $(ls "$release" | wc -l) files, every text in CR LF, the manual pages Windows' own"

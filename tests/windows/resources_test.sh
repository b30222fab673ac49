#!/usr/bin/env bash
# The resources of each program of the Windows build, read with the
# toolchain's binutils: a version resource (type 16) and a manifest (type
# 24, ID 1, the one Windows reads at start) in the resource directory, the
# version and the file's own name in the version strings, and long paths
# and UTF-8 declared by the manifest.
#
#   resources_test.sh OBJDUMP OBJCOPY VERSION PROGRAM.exe...
set -uo pipefail

objdump=$1 objcopy=$2 version=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for exe in "$@"; do
  name=$(basename "$exe")
  directory=$("$objdump" -p "$exe" | sed -n '/The .rsrc Resource Directory section/,/Resources start/p')
  # Type entries sit one level in: "  Entry: ID: 0x000010, ...".
  for type in 0x000010 0x000018; do
    grep -qE "^0[0-9a-f]+   Entry: ID: $type," <<<"$directory" || fail "$name: no resource of type $type"
  done
  grep -qE "^0[0-9a-f]+     Entry: ID: 0x000001," <<<"$(sed -n '/ID: 0x000018,/,$p' <<<"$directory")" ||
    fail "$name: the manifest is not resource 1"

  "$objcopy" -O binary --only-section=.rsrc "$exe" "$scratch/$name.rsrc" || { fail "$name: no .rsrc section"; continue; }
  # Version strings are UTF-16: dropping the zero bytes leaves them readable.
  strings=$(tr -d '\0' <"$scratch/$name.rsrc")
  for field in "FileVersion$version" "ProductVersion$version" "OriginalFilename$name" "ProductNameTALVO file utilities"; do
    grep -qaF "$field" <<<"$strings" || fail "$name: the version strings lack $field"
  done
  for setting in '>true</longPathAware>' '>UTF-8</activeCodePage>' 'level="asInvoker"'; do
    grep -qaF "$setting" "$scratch/$name.rsrc" || fail "$name: the manifest lacks $setting"
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "resources of $# programs as they should be"

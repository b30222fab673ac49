#!/bin/sh
# Installs the build into a scratch prefix and checks what lands there.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake_command=$1
build_dir=$2
source_dir=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-install.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

if ! "$cmake_command" --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAIL: cmake --install $build_dir --prefix $prefix"
  exit 1
fi

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

for program in dbmake cfgtalvo libinit talvoinfo; do
  installed=$prefix/bin/$program
  if [ ! -f "$installed" ]; then
    fail "bin/$program is missing"
  elif [ ! -x "$installed" ]; then
    fail "bin/$program is not executable"
  fi
  page=$prefix/share/man/man1/$program.1
  if [ ! -f "$page" ]; then
    fail "share/man/man1/$program.1 is missing"
  elif ! cmp -s "$page" "$source_dir/man/$program.1"; then
    fail "share/man/man1/$program.1 differs from man/$program.1"
  fi
done

if [ ! -f "$prefix/share/doc/talvo-utilities/file-formats.md" ]; then
  fail "share/doc/talvo-utilities/file-formats.md is missing"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed into $prefix: 4 programs, 4 manual pages, file-formats.md"

#!/bin/sh
# Installs the build into a scratch prefix and checks what lands there.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR PROGRAM...
set -u
cmake_command=$1
build_dir=$2
source_dir=$3
shift 3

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

for program in "$@"; do
  installed=$prefix/bin/$program
  if [ ! -f "$installed" ]; then
    fail "bin/$program is missing"
  elif [ ! -x "$installed" ]; then
    fail "bin/$program is not executable"
  fi
  completion=$prefix/share/bash-completion/completions/$program
  if [ ! -f "$completion" ]; then
    fail "share/bash-completion/completions/$program is missing"
  elif ! cmp -s "$completion" "$source_dir/completions/$program"; then
    fail "share/bash-completion/completions/$program is not completions/$program"
  fi
done

# Every page under man/ is installed, compressed as Debian wants it.
pages=0
for source_page in "$source_dir"/man/*.1; do
  name=${source_page##*/}
  page=$prefix/share/man/man1/$name.gz
  pages=$((pages + 1))
  if [ ! -f "$page" ]; then
    fail "share/man/man1/$name.gz is missing"
  elif ! gzip -dc "$page" | cmp -s - "$source_page"; then
    fail "share/man/man1/$name.gz does not unpack to man/$name"
  fi
done

doc=$prefix/share/doc/talvo-utilities
for file in file-formats.md copyright changelog.gz; do
  [ -f "$doc/$file" ] || fail "share/doc/talvo-utilities/$file is missing"
done
if [ -f "$doc/changelog.gz" ] && ! gzip -t "$doc/changelog.gz"; then
  fail "share/doc/talvo-utilities/changelog.gz is not a gzip file"
fi
if [ -f "$doc/copyright" ] && ! grep -q '^License: Expat$' "$doc/copyright"; then
  fail "share/doc/talvo-utilities/copyright names no licence"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed into $prefix: $# programs and their bash completions, $pages manual pages, file-formats.md, copyright, changelog.gz"

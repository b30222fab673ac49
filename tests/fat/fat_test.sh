#!/usr/bin/env bash
# The programs on a FAT file system, the medium that carries files to a DOS
# machine: no O_TMPFILE, no hard links, no rename that keeps a name, and
# file numbers made afresh at each mount. New files are made whole, a killed
# run is undone by the next one across a remount, and nothing hidden stays.
#
# Usage: fat_test.sh BIN_DIR
# Mounts an image through the kernel's vfat where it may, otherwise through
# the FUSE driver (fusefat); skips (77) where neither can be had.
set -uo pipefail

bin_dir=$(cd "$1" && pwd)
if ! command -v mkfs.vfat >/dev/null; then
  echo "SKIP: mkfs.vfat (dosfstools) is not installed"
  exit 77
fi

work=$(mktemp -d)
image="$work/fat.img"
mnt="$work/mnt"
mkdir -p "$mnt"
way=""

unmount() {
  case "$way" in
    loop) umount "$mnt" ;;
    fuse) fusermount -u "$mnt" 2>/dev/null || fusermount3 -u "$mnt" ;;
  esac
}
cleanup() { [ -n "$way" ] && unmount 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

fuse_mount() {
  command -v fusefat >/dev/null || return 1
  fusefat -o rw+ "$image" "$mnt" >/dev/null 2>&1 || return 1
  for _ in $(seq 50); do mountpoint -q "$mnt" && return 0; sleep 0.1; done
  return 1
}

# The kernel's driver where the kernel has it and lets us, else FUSE's.
mount_image() {
  case "$way" in
    loop) mount -o loop -t vfat "$image" "$mnt"; return ;;
    fuse) fuse_mount; return ;;
  esac
  if mount -o loop -t vfat "$image" "$mnt" 2>/dev/null; then
    way=loop
  elif fuse_mount; then
    way=fuse
  else
    return 1
  fi
}

truncate -s 128M "$image"
mkfs.vfat "$image" >/dev/null
if ! mount_image; then
  echo "SKIP: cannot mount a FAT image here (no vfat in the kernel, no fusefat or /dev/fuse)"
  exit 77
fi
echo "FAT image mounted through ${way}"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
remount() { unmount && mount_image || { echo "FAIL: remount"; exit 1; }; }
entries() { (cd "$mnt/$1" && ls -A | tr '\n' ' '); }

# Starts dbmake in DIR with ANSWER and kills it once its rollback record is
# there; gives 0 when the record was seen.
kill_once_recorded() {
  local dir=$1 answer=$2 seen=1
  (cd "$mnt/$dir" && exec "$bin_dir/dbmake" <<<"$answer" >/dev/null 2>&1) &
  local pid=$!
  for _ in $(seq 5000); do
    [ -e "$mnt/$dir/.database.dat.rollback" ] && { seen=0; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.001
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return $seen
}

# libinit makes its library whole; a part of one that a killed run left
# with its record is removed and made anew.
mkdir "$mnt/lib"
(cd "$mnt/lib" && printf 'y\n\n' | "$bin_dir/libinit" >"$work/out" 2>&1) || fail "libinit failed: $(cat "$work/out")"
[ "$(stat -c %s "$mnt/lib/ROUTINES.DAT")" = 3072 ] || fail "the library is not 3072 bytes"
cp "$mnt/lib/ROUTINES.DAT" "$work/library"
[ "$(entries lib)" = "ROUTINES.DAT " ] || fail "left beside the library: $(entries lib)"
# (Made afresh, not cut: some drivers cannot cut a file.)
rm "$mnt/lib/ROUTINES.DAT"
head -c 1024 "$work/library" >"$mnt/lib/ROUTINES.DAT"
python3 - "$work/library" "$mnt/lib/.ROUTINES.DAT.unfinished" <<'EOF'
import struct, sys, zlib
whole = open(sys.argv[1], 'rb').read()
head = b'UNFINISH' + struct.pack('<QI', len(whole), zlib.crc32(whole))
open(sys.argv[2], 'wb').write(head + struct.pack('<I', zlib.crc32(head)))
EOF
remount
(cd "$mnt/lib" && printf 'y\n\n' | "$bin_dir/libinit" >"$work/out" 2>&1)
grep -q "FILE HAS BEEN CREATED" "$work/out" || fail "the unfinished library was not made anew: $(cat "$work/out")"
cmp -s "$work/library" "$mnt/lib/ROUTINES.DAT" || fail "the library made anew differs"
[ "$(entries lib)" = "ROUTINES.DAT " ] || fail "left beside the library: $(entries lib)"

# A database created, then expanded, and talvoinfo finds it sound.
mkdir "$mnt/made"
(cd "$mnt/made" && echo 2 | "$bin_dir/dbmake" >"$work/out" 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "creation exited $rc: $(cat "$work/out")"
grep -q "Database created." "$work/out" || fail "creation not told"
[ "$(stat -c %s "$mnt/made/database.dat")" = 1048576 ] || fail "created database is not 2 maps long"
(cd "$mnt/made" && echo 1 | "$bin_dir/dbmake" >"$work/out" 2>&1) || fail "expansion failed: $(cat "$work/out")"
"$bin_dir/talvoinfo" "$mnt/made/database.dat" >/dev/null || fail "talvoinfo finds the database unsound"
[ "$(entries made)" = "database.dat " ] || fail "left beside the database: $(entries made)"

# Writes a killed process had sent the driver still land after its death
# (FUSE): wait until the file stops changing, then remount, which also
# drops what the kernel keeps of the file.
settle() {
  local path=$1 previous=-1 now
  for _ in $(seq 100); do
    now=$(stat -c %s "$path" 2>/dev/null || echo gone)
    [ "$now" = "$previous" ] && break
    previous=$now
    sleep 0.3
  done
  remount
}

# A creation killed after its record, the medium remounted: the next run
# removes what it made, and nothing is left.
mkdir "$mnt/killed_new"
for round in 1 2 3; do
  kill_once_recorded killed_new 120 || { fail "round $round: the creation never made its record"; continue; }
  settle "$mnt/killed_new/database.dat"
  (cd "$mnt/killed_new" && "$bin_dir/dbmake" </dev/null >"$work/out" 2>&1)
  remount
  if [ -e "$mnt/killed_new/database.dat" ]; then
    # Only a run that finished leaves one, and whole.
    grep -q "removed" "$work/out" && fail "round $round: told removed, but a file is there"
    "$bin_dir/talvoinfo" "$mnt/killed_new/database.dat" >/dev/null || fail "round $round: a part of a database"
    rm "$mnt/killed_new/database.dat"
  fi
  [ -z "$(entries killed_new)" ] || fail "round $round: left: $(entries killed_new)"
done

# Whether the driver can cut a file back and grow it again, as an undo
# does (fusefat cannot: a write after ftruncate fails with EPERM).
cuts_back() {
  python3 - "$mnt/probe" <<'EOF'
import os, sys
fd = os.open(sys.argv[1], os.O_CREAT | os.O_RDWR)
try:
    os.write(fd, b'\1' * 65536)
    os.fsync(fd)
    os.ftruncate(fd, 4096)
    os.lseek(fd, 4096, 0)
    os.write(fd, b'\2' * 65536)
    ok = os.fstat(fd).st_size == 4096 + 65536
except OSError:
    ok = False
os.close(fd)
os.unlink(sys.argv[1])
sys.exit(0 if ok else 1)
EOF
}

# An expansion killed, the medium remounted (new file numbers): undone.
if ! cuts_back; then
  echo "SKIP (part): this FAT driver cannot cut a file back and grow it again; killed expansions not checked"
else
mkdir "$mnt/killed_grow"
(cd "$mnt/killed_grow" && echo 2 | "$bin_dir/dbmake" >/dev/null 2>&1)
cp "$mnt/killed_grow/database.dat" "$work/before.dat"
for round in 1 2 3; do
  kill_once_recorded killed_grow 120 || { fail "round $round: the expansion never made its record"; continue; }
  settle "$mnt/killed_grow/database.dat"
  (cd "$mnt/killed_grow" && "$bin_dir/dbmake" </dev/null >"$work/out" 2>&1)
  remount
  if [ -e "$mnt/killed_grow/.database.dat.rollback" ]; then
    fail "round $round: the record was not applied: $(cat "$work/out")"
  elif ! cmp -s "$work/before.dat" "$mnt/killed_grow/database.dat"; then
    grep -q "undone" "$work/out" && fail "round $round: told undone, but the file is not as before"
    "$bin_dir/talvoinfo" "$mnt/killed_grow/database.dat" >/dev/null || fail "round $round: neither before nor after"
    cp "$work/before.dat" "$mnt/killed_grow/database.dat"
  fi
  [ "$(entries killed_grow)" = "database.dat " ] || fail "round $round: left: $(entries killed_grow)"
  (cd "$mnt/killed_grow" && echo 1 | "$bin_dir/dbmake" >/dev/null 2>&1) || fail "round $round: no longer expandable"
  cp "$work/before.dat" "$mnt/killed_grow/database.dat"
done
fi

if [ $failures -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all FAT checks passed"

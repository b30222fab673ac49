#!/bin/sh
# talvoinfo --json, read back by a JSON parser: every line one object, with
# the keys its manual page promises.
# Usage: json_test.sh BIN_DIR
set -u
bin=$1
if ! command -v python3 >/dev/null 2>&1; then
  echo "SKIP: python3 is not installed"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvoinfo-json.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

printf '2\n' | "$bin/dbmake" >/dev/null
printf 'y\n\n' | "$bin/libinit" >/dev/null
printf 'not a talvo file\n' >other.txt
"$bin/talvoinfo" --json --verify-free database.dat ROUTINES.DAT other.txt >out.json 2>err.txt
status=$?
if [ "$status" -ne 2 ]; then
  echo "FAIL: exit status $status, expected 2 (other.txt is not recognised)"
  exit 1
fi
python3 - out.json <<'PY' || exit 1
import json, sys
lines = open(sys.argv[1], encoding="ascii").read().splitlines()
assert len(lines) == 3, lines
db, lib, other = (json.loads(line) for line in lines)
for key in ("file", "kind", "length", "blocks", "map_count", "groups", "blocks_in_use", "blocks_free",
            "percent_in_use", "global_directory", "rollback", "free_blocks_verified", "problems", "sound"):
    assert key in db, key
assert db["kind"] == "database" and db["sound"] is True and db["problems"] == []
assert db["map_count"] == 2 and [g["map_block"] for g in db["groups"]] == [0, 512]
assert db["blocks_in_use"] + db["blocks_free"] == 1024 and db["free_blocks_verified"] is True
assert lib["kind"] == "library" and lib["bitmap"]["in_use"] == 3 and lib["header"]["version"] == "1.1"
assert other == {"file": "other.txt", "kind": None, "error": "not a database, interpreter executable or routine library",
                 "sound": False}, other
print("3 objects parsed")
PY
grep -q '^talvoinfo: other.txt: not a database' err.txt || { echo "FAIL: no reason on standard error"; cat err.txt; exit 1; }

#!/bin/sh
# Runs a Windows program under Wine: wine_run.sh program.exe [arguments].
# wine_run.sh --keep-server SECONDS makes the prefix and starts Wine's
# server, to stay that long after its last program ends.
# The prefix is a scratch folder (WINEPREFIX, by default under TMPDIR), made
# once under a lock so that tests started together share it.
set -eu
wine=${TALVO_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
: "${WINEPREFIX:=${TMPDIR:-/tmp}/talvo-wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: the programs need neither, and their installers would
# only slow the prefix's first start.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  flock "$WINEPREFIX/.made" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { "$1" wineboot --init && "$2" -w; }' \
    sh "$wine" "$wineserver" </dev/null >/dev/null 2>&1
fi
if [ "${1:-}" = --keep-server ]; then
  "$wineserver" -p"$2" 2>/dev/null || true  # 2: one is running already
  exit 0
fi
exec "$wine" "$@"

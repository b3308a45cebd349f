#!/bin/sh
# Sets up the Wine prefix the Windows tests share (once, quietly) or, with "stop", ends its server.
# Usage: wine_prefix.sh <wine> <wineserver> <prefix> [stop]
set -eu
wine=$1
wineserver=$2
export WINEPREFIX=$3
export WINEDEBUG=-all
# No downloads or dialogs for the .NET and HTML runtimes the tests do not use.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ "${4:-}" = stop ]; then
  "$wineserver" -k 2>/dev/null || true
  exit 0
fi

# A server left from an earlier run may be tied to a display that is gone.
"$wineserver" -k 2>/dev/null || true

if [ ! -f "$WINEPREFIX/.vesk-ready" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
  touch "$WINEPREFIX/.vesk-ready"
fi
# One server for the whole run instead of one per test program; it must not hold our output open.
"$wineserver" -p 300 </dev/null >/dev/null 2>&1 || true

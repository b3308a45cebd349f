#!/bin/sh
# Runs a command on an X server of its own: Xvfb picks a free display number and tells it on a
# pipe, so tests running side by side never share a display.
set -u
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
read -r number <"$dir/display"
export DISPLAY=":$number"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status

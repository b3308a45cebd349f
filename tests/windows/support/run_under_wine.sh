#!/bin/sh
# Runs a Windows test program under Wine: run_under_wine.sh <wine> <program> [arguments...]
# Wine's own background processes can outlive the program; they get a file instead of our output,
# so that whoever reads our output is not kept waiting for them.
set -u
output=$(mktemp)
"$@" >"$output" 2>&1
status=$?
cat "$output"
rm -f "$output"
exit $status

#!/bin/sh
# The Windows game as it ships, rps.exe, played once under Wine: a scripted
# game that ends well and leaves a whole transcript of CR LF lines. The
# suite plays the game's test twin, the same objects with the tests' clock.
# Arguments: Wine and rps.exe.
set -eu
wine=$1
game=$(realpath "$2")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
# Wine 10 tells on standard error that it lacks a runtime folder where none
# is set.
export XDG_RUNTIME_DIR="$folder/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

fail() {
  echo "shipped game: $*"
  exit 1
}

cr=$(printf '\r')
awk 'BEGIN { for (i = 0; i < 100; i++) print substr("rps", i % 3 + 1, 1); print "q" }' >input
status=0
timeout -s KILL 60 "$wine" "$game" <input >out 2>err || status=$?
test "$status" -eq 0 || fail "the game ended with status $status"
test ! -s err || fail "the game wrote to standard error: $(cat err)"
grep -qx "Please enter any charcter and a return to quit the program.$cr" out ||
  fail "the game printed no summary"
test "$(wc -l <RPS_transcript.txt)" -eq 106 || fail "the transcript has not 106 lines"
test "$(grep -c "$cr\$" RPS_transcript.txt)" -eq 106 || fail "a transcript line lacks its CR LF"
echo "shipped game: 100 matches played and recorded"

#!/bin/sh
# The static game as it ships: an executable with no dynamic section, that
# plays a scripted game, and that holds its record against a second game
# while it waits for its input. Run through the emulator where there is one.
# Arguments: the game and debian/tests/scripted-game.
set -eu
game=$(realpath "$1")
scripted=$2
folder=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$folder"' EXIT

fail() {
  echo "static game: $*"
  exit 1
}

reasons=$(sh "$(dirname "$0")/static_executable_test.sh" "$game") || fail "it $reasons"

sh "$scripted" "$game"

# The first game waits for its first letter on a FIFO; a second one in the
# same folder leaves the first one's file alone.
cd "$folder"
mkfifo input
timeout -s KILL 30 "$game" <input >first-out 2>first-err &
first=$!
exec 3>input
for _ in $(seq 300); do
  grep -q 'Your action' first-out && break
  sleep 0.1
done
held=$(cat RPS_transcript.txt)
status=0
echo r | timeout -s KILL 30 "$game" >second-out 2>second-err || status=$?
test "$status" -eq 1 || fail "the second game ended with status $status"
test "$(cat second-err)" = "rps: cannot write RPS_transcript.txt: another game is writing it" ||
  fail "the second game told: $(cat second-err)"
test "$(cat RPS_transcript.txt)" = "$held" || fail "the second game changed the first one's file"
awk 'BEGIN { for (i = 0; i < 100; i++) print "p"; print "q" }' >&3
exec 3>&-
status=0
wait "$first" || status=$?
test "$status" -eq 0 || fail "the first game ended with status $status: $(cat first-err)"
test "$(wc -l <RPS_transcript.txt)" -eq 106 || fail "the first game's transcript is not whole"
echo "static game: plays, and holds its record against a second game"

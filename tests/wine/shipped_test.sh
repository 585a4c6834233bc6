#!/bin/sh
# The Windows game as it ships, rps.exe, played once under Wine: the
# scripted game of every shipped game (see debian/tests/scripted-game), in
# CR LF lines. The suite plays the game's test twin, the same objects with
# the tests' clock. Arguments: Wine, rps.exe and the scripted game.
set -eu
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# Wine 10 tells on standard error that it lacks a runtime folder where none
# is set.
export XDG_RUNTIME_DIR="$runtime"
sh "$3" --crlf "$1" "$2"

#!/usr/bin/env bash
# The native game's archive with a file more.
source .ci/tests/broken-release.bash
unpack "$tar"
cp "$game" "$game.old"
asShipped "$game.old"
pack "$tar"

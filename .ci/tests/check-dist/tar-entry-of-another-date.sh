#!/usr/bin/env bash
# An entry of the native game's archive an hour later than the others.
source .ci/tests/broken-release.bash
unpack "$tar"
touch -d "$(date -r "$game") + 1 hour" "$game"
pack "$tar"

#!/usr/bin/env bash
# An entry of the ZIP an hour later than the others.
source .ci/tests/broken-release.bash
unpack "$zip"
touch -d "$(date -r "$text") + 1 hour" "$text"
pack "$zip"

#!/usr/bin/env bash
# The Windows game replaced by the native Linux game.
source .ci/tests/broken-release.bash
unpack "$zip"
cp "$(testedGameOf native)" "$(gameOf windows)"
asShipped "$(gameOf windows)"
pack "$zip"

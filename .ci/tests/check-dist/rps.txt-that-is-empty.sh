#!/usr/bin/env bash
# The Windows game's manual page empty.
source .ci/tests/broken-release.bash
unpack "$zip"
: >"$text"
asShipped "$text"
pack "$zip"

#!/usr/bin/env bash
# The Windows game's manual page in LF lines.
source .ci/tests/broken-release.bash
unpack "$zip"
sed -i 's/\r$//' "$text"
asShipped "$text"
pack "$zip"

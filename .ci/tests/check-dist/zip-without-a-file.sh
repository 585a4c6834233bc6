#!/usr/bin/env bash
# The ZIP without its license.
source .ci/tests/broken-release.bash
unpack "$zip"
rm "$(dirname "$text")/LICENSE"
asShipped "$text"
pack "$zip"

#!/usr/bin/env bash
# The ZIP's entries in reverse name order.
source .ci/tests/broken-release.bash
unpack "$zip"
pack "$zip" -r

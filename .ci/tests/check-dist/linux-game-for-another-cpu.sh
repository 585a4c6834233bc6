#!/usr/bin/env bash
# The native Linux game replaced by the static game of another CPU.
source .ci/tests/broken-release.bash
unpack "$tar"
cp "$(testedGameOf otherStatic)" "$game"
asShipped "$game"
pack "$tar"

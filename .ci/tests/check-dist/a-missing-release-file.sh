#!/usr/bin/env bash
# The Windows release file gone, and its sum.
source .ci/tests/broken-release.bash
rm "$zip"
releaseSums "$dist"

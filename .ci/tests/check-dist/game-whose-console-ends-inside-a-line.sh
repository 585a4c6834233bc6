#!/usr/bin/env bash
# The native game, whose console output loses its last newline.
source .ci/tests/broken-release.bash
wrapGame '"$game" | head -c -1'

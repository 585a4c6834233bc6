#!/usr/bin/env bash
# The native game, whose console output begins with a CR.
source .ci/tests/broken-release.bash
wrapGame '"$game" | sed "1s/^/$(printf "\r")/"'

#!/usr/bin/env bash
# The native game, whose summary tells more wins than it recorded.
source .ci/tests/broken-release.bash
wrapGame '"$game" | sed "s/^You won \([0-9]*\)/You won 1\1/"'

#!/usr/bin/env bash
# The native game, whose transcript then has a record more.
source .ci/tests/broken-release.bash
wrapGame '"$game"; echo "0, 0, 0" >>RPS_transcript.txt'

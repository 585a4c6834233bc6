#!/usr/bin/env bash
# The native game, whose transcript records another first action.
source .ci/tests/broken-release.bash
wrapGame '"$game"; sed -i "7s/^0/1/" RPS_transcript.txt'

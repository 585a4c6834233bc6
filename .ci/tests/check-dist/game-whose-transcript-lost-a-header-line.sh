#!/usr/bin/env bash
# The native game, whose transcript's first header line loses its #.
source .ci/tests/broken-release.bash
wrapGame '"$game"; sed -i "1s/^#/ /" RPS_transcript.txt'

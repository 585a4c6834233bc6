#!/usr/bin/env bash
# The native game, whose transcript records another first outcome.
source .ci/tests/broken-release.bash
wrapGame '"$game"; awk -F", " -v OFS=", " "NR == 7 { \$3 = \$3 == 1 ? -1 : 1 } 1" RPS_transcript.txt >t; mv t RPS_transcript.txt'

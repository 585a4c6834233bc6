#!/usr/bin/env bash
# The native game, whose transcript's first record loses its outcome.
source .ci/tests/broken-release.bash
wrapGame '"$game"; sed -i "7s/, [^,]*\$//" RPS_transcript.txt'

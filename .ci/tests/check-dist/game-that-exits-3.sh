#!/usr/bin/env bash
# The native game, which then exits with status 3.
source .ci/tests/broken-release.bash
wrapGame '"$game"; exit 3'

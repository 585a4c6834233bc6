#!/usr/bin/env bash
# The native game, which then writes to standard error.
source .ci/tests/broken-release.bash
wrapGame '"$game"; echo "a word of its own" >&2'

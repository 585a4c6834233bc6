#!/usr/bin/env bash
# The tested build of the Windows game, another game.
source .ci/tests/broken-release.bash
echo >>"$(testedGameOf windows)"

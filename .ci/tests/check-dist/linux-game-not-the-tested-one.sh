#!/usr/bin/env bash
# The tested build of the first game run through QEMU, another game.
source .ci/tests/broken-release.bash
echo >>"$(testedGameOf emulated)"

#!/usr/bin/env bash
# The first macOS game replaced by the other CPU's.
source .ci/tests/broken-release.bash
unpack "$(archiveOf macos)"
cp "$(testedGameOf otherMacos)" "$(gameOf macos)"
asShipped "$(gameOf macos)"
pack "$(archiveOf macos)"

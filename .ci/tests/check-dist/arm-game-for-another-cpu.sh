#!/usr/bin/env bash
# The 32-bit ARM game replaced by the native one.
source .ci/tests/broken-release.bash
unpack "$(archiveOf arm)"
cp "$(testedGameOf native)" "$(gameOf arm)"
asShipped "$(gameOf arm)"
pack "$(archiveOf arm)"

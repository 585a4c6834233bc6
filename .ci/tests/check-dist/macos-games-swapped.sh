#!/usr/bin/env bash
# The two macOS games, each in the other's release file.
source .ci/tests/broken-release.bash
unpack "$(archiveOf macos)"
unpack "$(archiveOf otherMacos)"
mv "$(gameOf macos)" "$files/game"
mv "$(gameOf otherMacos)" "$(gameOf macos)"
mv "$files/game" "$(gameOf otherMacos)"
asShipped "$(gameOf macos)" "$(gameOf otherMacos)"
pack "$(archiveOf macos)"
pack "$(archiveOf otherMacos)"

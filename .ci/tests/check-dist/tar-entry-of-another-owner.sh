#!/usr/bin/env bash
# The native game's archive, its entries owned by a user.
source .ci/tests/broken-release.bash
unpack "$tar"
pack "$tar" --owner=1000

#!/usr/bin/env bash
# The native game replaced by a dynamic program of this machine, of its kind.
source .ci/tests/broken-release.bash
unpack "$tar"
cp "$(type -P true)" "$game"
asShipped "$game"
pack "$tar"

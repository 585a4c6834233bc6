#!/usr/bin/env bash
# A release file of a system that ships none, with its sum.
source .ci/tests/broken-release.bash
cp "$tar" "$dist/rps-$version-another-system.tar.gz"
releaseSums "$dist"

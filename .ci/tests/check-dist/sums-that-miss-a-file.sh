#!/usr/bin/env bash
# SHA256SUMS without its first line.
source .ci/tests/broken-release.bash
sed -i 1d "$dist/SHA256SUMS"

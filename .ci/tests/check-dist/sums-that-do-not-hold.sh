#!/usr/bin/env bash
# SHA256SUMS with the second file's sum for the first.
source .ci/tests/broken-release.bash
sed -i "1s/^[0-9a-f]*/$(sed -n '2s/ .*//p' "$dist/SHA256SUMS")/" "$dist/SHA256SUMS"

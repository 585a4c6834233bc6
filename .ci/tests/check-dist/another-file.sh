#!/usr/bin/env bash
# A file in the release folder that is no release file.
source .ci/tests/broken-release.bash
echo "a note" >"$dist/NOTES"

#!/usr/bin/env bash
# The Windows game's manual page with a character of UTF-8.
source .ci/tests/broken-release.bash
unpack "$zip"
sed -i "1s/\$/ \xe2\x80\x99/" "$text"
asShipped "$text"
pack "$zip"

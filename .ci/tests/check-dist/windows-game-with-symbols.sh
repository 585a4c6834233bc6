#!/usr/bin/env bash
# The Windows game with a symbol table.
source .ci/tests/broken-release.bash
unpack "$zip"
x86_64-w64-mingw32-objcopy --add-symbol marker=.text:0 "$(gameOf windows)"
asShipped "$(gameOf windows)"
pack "$zip"

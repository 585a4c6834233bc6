#!/usr/bin/env bash
# The 32-bit ARM game replaced by a program for ARMv7, as Debian's armhf
# compiler builds one that names no CPU, with floats in VFP registers as on
# ARMv6.
source .ci/tests/broken-release.bash
unpack "$(archiveOf arm)"
echo 'int main(void) { return 0; }' | arm-linux-gnueabihf-gcc -static -x c -o "$(gameOf arm)" -
asShipped "$(gameOf arm)"
pack "$(archiveOf arm)"

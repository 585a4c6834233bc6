#!/usr/bin/env bash
# The first game run through QEMU replaced by a static program of its CPU
# that ends at once: only playing it through QEMU tells it from a game.
source .ci/tests/broken-release.bash
unpack "$(archiveOf emulated)"
echo 'int main(void) { return 0; }' |
  "$(sh cmake/cpu-facts "${targetRuns[emulated]#qemu:}" triplet)-gcc" -static -x c -o "$(gameOf emulated)" -
asShipped "$(gameOf emulated)"
pack "$(archiveOf emulated)"

#!/usr/bin/env bats
# The debian-cross leg, in a copy of CI's scripts whose table of CPUs runs
# no Debian architecture through QEMU.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load
load copy

@test "a loop over the architectures run through QEMU that passes by doing nothing" {
  brokenCopy cmake/cpus '/^arm64 /d; /^armhf /d' .ci cmake/cpus cmake/cpu-facts
  run bash "$BATS_TEST_TMPDIR/copy/.ci/legs/debian-cross"
  assert_failure
  assert_line 'qemuArchitectures: cmake/cpus runs no Debian architecture through QEMU'
}

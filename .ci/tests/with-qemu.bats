#!/usr/bin/env bats
# cmake/linux/with-qemu, in a copy beside a table of CPUs broken one way:
# what it lacks is told with status 2, not taken for a skip (77).
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load
load copy

@test "a loader named by cmake/cpus that is nowhere, which QEMU would be run with" {
  brokenCopy cmake/cpus 's|/lib/ld-linux-aarch64.so.1|/lib/ld-linux-arm64.so.1|' \
    cmake/cpus cmake/cpu-facts cmake/linux/with-qemu
  run sh "$BATS_TEST_TMPDIR/copy/cmake/linux/with-qemu" arm64 /usr/aarch64-linux-gnu true
  assert_failure 2
  assert_line 'with-qemu: no /lib/ld-linux-arm64.so.1, the loader of arm64 programs, here or in /usr/aarch64-linux-gnu'
}

# A static program needs no loader: with-qemu goes on to QEMU, which runs
# the command or is skipped (77), but never stops at the loader (2).
@test "a static program stopped for a loader that it does not need" {
  brokenCopy cmake/cpus 's|/lib/ld-linux-aarch64.so.1|/lib/ld-linux-arm64.so.1|' \
    cmake/cpus cmake/cpu-facts cmake/linux/with-qemu
  run sh "$BATS_TEST_TMPDIR/copy/cmake/linux/with-qemu" aarch64 / true
  refute [ "$status" -eq 2 ]
}

@test "a QEMU that is not installed, taken for an old kernel's refusal" {
  brokenCopy cmake/cpus 's| aarch64 cortex-a53 | nocpu cortex-a53 |' \
    cmake/cpus cmake/cpu-facts cmake/linux/with-qemu
  run sh "$BATS_TEST_TMPDIR/copy/cmake/linux/with-qemu" aarch64 / true
  assert_failure 2
  assert_line 'with-qemu: no /usr/bin/qemu-nocpu-static here (package qemu-user-static)'
}

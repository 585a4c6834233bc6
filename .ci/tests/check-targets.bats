#!/usr/bin/env bats
# check-targets, on copies of the table of targets, each broken one way.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

load copy

# check-targets on a copy of CI's scripts and the table of CPUs, where the
# sed SCRIPT breaks .ci/targets, or on a copy as it is.
targetsWhere() {
  local file=-
  test $# -eq 0 || file=.ci/targets
  brokenCopy "$file" "${1:-}" .ci cmake/cpus cmake/cpu-facts || return 1
  bash "$BATS_TEST_TMPDIR/copy/.ci/checks/check-targets"
}

@test "this tree's table" {
  run targetsWhere
  assert_success
  assert_output 'check-targets: each row of .ci/targets is built and checked'
}

@test "a row of a leg that CI has not" {
  run targetsWhere 's/^\(static-i686 *\)static /\1statics /'
  assert_failure
  assert_line 'check-targets: static-i686: is of statics, which is no leg of CI'
}

@test "a row of a leg that builds no rows" {
  run targetsWhere 's/^\(static-i686 *\)static /\1clang  /'
  assert_failure
  assert_line 'check-targets: static-i686: is of clang, which is no leg of CI'
}

@test "a row that lacks a column" {
  run targetsWhere 's/^\(static-i686 .*\) linux-i686\.tar\.gz$/\1/'
  assert_failure
  assert_line 'check-targets: static-i686: has not the six columns of a row'
}

@test "a row that runs a way that no leg knows" {
  run targetsWhere 's/^\(linux-armhf .*\) qemu:armhf /\1 qemu /'
  assert_failure
  assert_line 'check-targets: linux-armhf: runs qemu, which no leg knows'
}

@test "a row that runs through QEMU as a CPU that cmake/cpus lacks" {
  run targetsWhere 's/^\(linux-armhf .*\) qemu:armhf /\1 qemu:armel /'
  assert_failure
  assert_line 'check-targets: linux-armhf: runs through QEMU as armel, which cmake/cpus does not run through QEMU'
}

@test "a row that runs through QEMU as a CPU that runs here without it" {
  run targetsWhere 's/^\(linux-armhf .*\) qemu:armhf /\1 qemu:i386  /'
  assert_failure
  assert_line 'check-targets: linux-armhf: runs through QEMU as i386, which cmake/cpus does not run through QEMU'
}

@test "a Linux game shipped from another leg than the static one" {
  run targetsWhere 's/^\(static-i686 *\)static /\1linux-cpus /'
  assert_failure
  assert_line 'check-targets: static-i686: ships a Linux game that is not of the static leg'
}

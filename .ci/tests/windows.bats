#!/usr/bin/env bats
# The windows leg, where what it needs is missing.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load
load copy

@test "a windows leg that builds without build/, the tests it compares its labels with" {
  brokenCopy - '' .ci
  run bash "$BATS_TEST_TMPDIR/copy/.ci/legs/windows"
  assert_failure
  assert_line --regexp '^windows: needs build/'
}

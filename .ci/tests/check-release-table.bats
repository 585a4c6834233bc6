#!/usr/bin/env bats
# check-release-table, on copies of the files that it reads, each broken
# one way.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

load copy

# check-release-table on a copy of .ci, the README and CMakeLists.txt,
# where the sed SCRIPT breaks FILE, or on a copy as it is.
tableWhere() {
  brokenCopy "${1:--}" "${2:-}" .ci README.md CMakeLists.txt || return 1
  bash "$BATS_TEST_TMPDIR/copy/.ci/checks/check-release-table"
}

@test "this tree's table" {
  run tableWhere
  assert_success
  assert_output --partial 'names every release file'
}

@test "a release file shipped that the table does not name" {
  run tableWhere .ci/targets 's/^\(static-armv6hf .*\) linux-armv6hf\.tar\.gz$/\1 -/'
  assert_failure
  assert_line --regexp '^< rps-.*-linux-armv6hf\.tar\.gz$'
}

@test "a row of the table lost" {
  run tableWhere README.md '/^| `rps-[0-9.]*-linux-aarch64\.tar\.gz` |/d'
  assert_failure
  assert_line --regexp '^> rps-.*-linux-aarch64\.tar\.gz$'
}

@test "a row of the table given twice" {
  run tableWhere README.md 's/^\(| `rps-[0-9.]*-win64\.zip` |.*\)$/\1\n\1/'
  assert_failure
  assert_line --regexp '^< rps-.*-win64\.zip$'
}

@test "a row of the table that names a file that does not ship" {
  run tableWhere README.md 's/^\(| `rps-\([0-9.]*\)-win64\.zip` |.*\)$/\1\n| `rps-\2-win32.zip` | 32-bit Windows |/'
  assert_failure
  assert_line --regexp '^< rps-.*-win32\.zip$'
}

@test "a README without the table" {
  run tableWhere README.md 's/^## Play from a release file$/## Play/'
  assert_failure
  assert_output --partial 'has no table'
}

#!/usr/bin/env bats
# check-release-table, on copies of the files that it reads, each broken
# one way.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

# A copy of .ci, the README and CMakeLists.txt, where the sed script given
# changes FILE, and check-release-table run on it.
tableWhere() {
  local copy=$BATS_TEST_TMPDIR/copy checkout=$BATS_TEST_DIRNAME/../..
  mkdir "$copy"
  cp -r "$checkout/.ci" "$checkout/README.md" "$checkout/CMakeLists.txt" "$copy/"
  test $# -eq 0 || sed -i "$2" "$copy/$1"
  test $# -eq 0 || ! cmp -s "$checkout/$1" "$copy/$1" || { echo "found nothing to break in $1"; return 1; }
  bash "$copy/.ci/checks/check-release-table"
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

#!/usr/bin/env bats
# dist.sh refuses a work tree that differs from its commit, whether the
# change is staged or not, before it builds: in a repository of the
# checkout's files, the change breaks the build, so that a dist.sh that let
# it through fails at once, without the message.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

# dist.sh in a repository of the checkout's files, changed, and the change
# staged where STAGED is given.
changedTree() {
  local clone=$BATS_TEST_TMPDIR/clone
  (cd "$BATS_TEST_DIRNAME/../.." && source .ci/lib && copyCheckout "$clone")
  git -C "$clone" init -q
  git -C "$clone" add -A
  git -C "$clone" -c user.name=tests -c user.email=tests@example.org commit -qm 'the work tree'
  echo 'a change' >>"$clone/CMakeLists.txt"
  test -z "${1:-}" || git -C "$clone" add CMakeLists.txt
  bash "$clone/dist.sh"
}

@test "a release made of a change not committed" {
  run changedTree
  assert_failure
  assert_line --regexp '^dist.sh: the work tree differs from the commit'
}

@test "a release made of a change staged but not committed" {
  run changedTree staged
  assert_failure
  assert_line --regexp '^dist.sh: the work tree differs from the commit'
}

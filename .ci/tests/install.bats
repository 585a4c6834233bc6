#!/usr/bin/env bats
# The install's plan: what apt would install on a machine that has nothing.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load
load copy

# The packages that the plan, with the apt options given, installs, sorted.
newPackages() {
  bash "$BATS_TEST_DIRNAME/../install" --plan "$@" 2>&1 |
    sed -n '/^The following NEW packages will be installed:/,/^[^ ]/s/^  //p' | tr -s ' ' '\n' |
    grep -v '^$' | LC_ALL=C sort || true
}

@test "a loop over the architectures run through QEMU that passes by doing nothing" {
  brokenCopy cmake/cpus '/^arm64 /d; /^armhf /d' .ci cmake/cpus cmake/cpu-facts
  run bash "$BATS_TEST_TMPDIR/copy/.ci/install" --plan
  assert_failure
  assert_line 'qemuArchitectures: cmake/cpus runs no Debian architecture through QEMU'
}

@test "an install that takes recommended packages, or many of another CPU" {
  plan=$(newPackages)
  test -n "$plan" || fail "apt plans to install nothing; are its package lists there (apt-get update)?"
  assert_equal "$plan" "$(newPackages -o APT::Install-Recommends=false)"
  cd "$BATS_TEST_DIRNAME/../.."
  source .ci/lib
  architectures=$(qemuArchitectures)
  for arch in $architectures; do
    count=$(grep -c ":$arch\$" <<<"$plan" || true)
    test "$count" -le 6 || fail "the install takes $count packages for $arch"
  done
}

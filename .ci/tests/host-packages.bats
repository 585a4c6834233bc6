#!/usr/bin/env bats
# host-packages, on this machine's listing and on dpkg logs of the case's own.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

setup() {
  hostPackages=$BATS_TEST_DIRNAME/../checks/host-packages
  listing=$(bash "$hostPackages")
  # A log in which CI installed and purged its own package, and one of
  # another run's install alone.
  printf '%s\n' '2027-01-01 00:00:00 install wine64:amd64 <none> 8.0' \
    '2027-01-01 00:00:01 install rps:amd64 <none> 1.0' '2027-01-01 00:00:02 purge rps:amd64 1.0 <none>' \
    >"$BATS_TEST_TMPDIR/own.log"
  sed '/ rps:/d' "$BATS_TEST_TMPDIR/own.log" >"$BATS_TEST_TMPDIR/other.log"
  fromStart=$(sed 's/^dpkg\.log lines .*/dpkg.log lines 0/' <<<"$listing")
}

@test "this machine's own listing" {
  run bash "$hostPackages" compare <<<"$listing"
  assert_success
}

@test "a package that CI installed" {
  run bash "$hostPackages" compare <<<"$(sed '/^dpkg /d' <<<"$listing")"
  assert_failure
  assert_line --regexp '^> dpkg '
}

@test "a package of CI's own installed and purged, as dpkg's log tells" {
  run bash "$hostPackages" compare "$BATS_TEST_TMPDIR/own.log" <<<"$fromStart"
  assert_failure
  assert_line --regexp '^[^ ]+ [^ ]+ purge rps:amd64 '
}

@test "another run's install, as dpkg's log tells" {
  run bash "$hostPackages" compare "$BATS_TEST_TMPDIR/other.log" <<<"$fromStart"
  assert_success
}

@test "a listing without the length of dpkg's log" {
  run bash "$hostPackages" compare <<<"$(sed '/^dpkg\.log lines /d' <<<"$listing")"
  assert_failure
  assert_line "host-packages: the listing given has no length of dpkg's log"
}

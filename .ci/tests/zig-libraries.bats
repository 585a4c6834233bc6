#!/usr/bin/env bats
# cmake/zig-libraries, with a fake command in place of CMake's probes.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

setup() {
  cd "$BATS_TEST_DIRNAME/../.." || exit
}

@test "probes whose progress is not told" {
  # The fake probes wait until their progress has been told once, or at
  # most a minute where it is never told.
  mkfifo "$BATS_TEST_TMPDIR/told"
  run bash -c 'progressSeconds=0.1 cmake/zig-libraries "$1/log" aarch64-linux-musl \
      sh -c "echo probing; timeout 60 sh -c \"read -r _ <\\\"\\\$0\\\"\" \"\$0\"" "$1/told" |
      while IFS= read -r line; do
        echo "$line"
        case $line in "-- Zig builds its libraries for aarch64-linux-musl, for "*s) test -e "$1/done" || { touch "$1/done"; echo >"$1/told"; } ;; esac
      done' sh "$BATS_TEST_TMPDIR"
  assert_success
  assert_line --regexp '^-- Zig builds its libraries for aarch64-linux-musl, for [0-9]+s$'
  assert_line --index -1 --regexp "^-- Zig's libraries for aarch64-linux-musl: ready, in [0-9]+s$"
  refute_line probing
  assert_equal "$(cat "$BATS_TEST_TMPDIR/log")" probing
}

@test "failing probes, told with their status" {
  run cmake/zig-libraries "$BATS_TEST_TMPDIR/log" x86_64-linux-musl sh -c 'echo "no libc++ here" >&2; exit 3'
  assert_failure 1
  assert_output "no libc++ here"
}

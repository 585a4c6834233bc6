#!/usr/bin/env bats
# The CPU models of cmake/cpus are the oldest that their games are for,
# which the tests and the release check would not show, as a game passes
# on a later model as well: a program that needs the next architecture
# stops on each with an illegal instruction.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load
load copy

# Each static CPU with a model, and a compiler with flags for a later one.
laterPrograms=(
  "armv6hf arm-linux-gnueabihf-gcc -march=armv7-a -mfpu=vfpv3-d16"
  "aarch64 aarch64-linux-gnu-gcc -march=armv8.1-a")

# Fails where the model that the table of CPUs in TABLES gives a CPU runs
# a program for a later one.
modelsAreTheOldest() {
  local tables=$1 row cpu status
  local -a words emulator
  for row in "${laterPrograms[@]}"; do
    read -ra words <<<"$row"
    cpu=${words[0]}
    # An atomic addition: ARMv7 and ARMv8.1 each give it instructions of their own.
    "${words[@]:1}" -O2 -static -x c -o "$BATS_TEST_TMPDIR/later-$cpu" - \
      <<<'int main(void) { static int x; return __atomic_fetch_add(&x, 1, __ATOMIC_SEQ_CST); }' ||
      { echo "no program for a CPU later than $cpu"; return 1; }
    read -ra emulator <<<"$(cd "$tables" && source "$BATS_TEST_DIRNAME/../lib" && qemuOf "$cpu")"
    status=0
    "${emulator[@]}" "$BATS_TEST_TMPDIR/later-$cpu" 2>/dev/null || status=$?
    test "$status" -eq 132 || { echo "the model of $cpu runs a program for a later CPU: ${emulator[*]}, status $status"; return 1; }
  done
}

@test "a CPU model that no program for a later CPU checks" {
  cd "$BATS_TEST_DIRNAME/../.."
  while read -r cpu _; do
    grep -q "^$cpu " <<<"$(printf '%s\n' "${laterPrograms[@]}")" ||
      fail "the model of $cpu in cmake/cpus is not checked: no program for a later CPU is given"
  done < <(sh cmake/cpu-facts --every static model)
}

@test "this tree's CPU models" {
  run modelsAreTheOldest "$BATS_TEST_DIRNAME/../.."
  assert_success
}

@test "a CPU model later than the oldest that its games are for" {
  brokenCopy cmake/cpus 's/ arm1176 / cortex-a7 /' cmake/cpus cmake/cpu-facts
  run modelsAreTheOldest "$BATS_TEST_TMPDIR/copy"
  assert_failure
  assert_line --regexp '^the model of armv6hf runs a program for a later CPU'
}

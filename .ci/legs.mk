# CI's legs, run by GNU make: each leg is the script .ci/legs/NAME, started
# once the legs it needs have passed, beside the others. A leg runs in a PID
# namespace of its own, whose every process ends with it, and is stopped
# at its time bound; its output is printed whole as it ends (make -O).
# A failing leg fails the run, which make tells by the leg's name.
#   make -f .ci/legs.mk -j -O [legs=FOLDER] [limit=SECONDS] [limit-LEG=SECONDS]
legs := .ci/legs
# The seconds that a leg may run, unless limit-LEG says otherwise.
limit := 3600

everything := packages-before release-table targets own-tests test sanitize clang \
  macos windows linux-cpus static odd-place debian-package debian-cross release packages-after
.PHONY: $(everything)
# Every leg: packages-after comes last.
.DEFAULT_GOAL := packages-after

# What each leg needs first. .ci/run installs what CI needs before; what the
# install leaves is the host's packages, which packages-before tells, and
# packages-after compares with. Legs that share a folder run one after the
# other: the README's test command's build/ is read by the legs of the
# other builds; the release files of static are checked once the games
# they are compared with are built.
release-table targets own-tests test sanitize clang macos windows linux-cpus static \
  odd-place debian-package debian-cross release: packages-before
windows linux-cpus static: test
release: static windows macos
packages-after: $(filter-out packages-after,$(everything))

# timeout, the namespace's first process, stops the leg at its bound, and
# as it ends, the kernel ends every other process of the namespace. A leg's
# own make, CMake's builds among them, is not this one's: without its flags.
$(everything):
	@echo "=== the $@ leg"
	@env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MAKEOVERRIDES \
	  unshare --pid --fork --kill-child --mount-proc \
	  timeout --verbose --kill-after=30 $(or $(limit-$@),$(limit)) bash $(legs)/$@

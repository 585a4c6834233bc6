# Builds each CMake preset named beside the others, run by GNU make, which
# prints each one's output whole as it ends and fails where any failed:
#   make -f .ci/presets.mk -j -O PRESET...         its workflow: build and test
#   make -f .ci/presets.mk -j -O into=FOLDER [zig=ZIG] PRESET...
#                                                  the game alone, in FOLDER/PRESET,
#                                                  with the Zig named but for Windows
.PHONY: $(MAKECMDGOALS)
$(MAKECMDGOALS):
ifeq ($(into),)
	cmake --workflow --preset $@
else
	cmake --preset $@ -B $(into)/$@ -DBUILD_TESTING=OFF $(if $(filter-out windows,$@),$(if $(zig),-DRPS_ZIG=$(zig)))
	cmake --build $(into)/$@
endif

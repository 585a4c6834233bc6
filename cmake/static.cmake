# Cross-builds the game for Linux on any distribution as one static
# executable, with Zig's clang (see zig.cmake), which brings musl.
# RPS_STATIC_CPU names the CPU: x86_64, i686, armv6hf (ARMv6 with VFP, as
# in every Raspberry Pi) or aarch64. x86 programs run natively, ARM ones
# through QEMU (package qemu-user-static; see linux/with-qemu), armv6hf
# ones on QEMU's ARM1176, so that an ARMv7 instruction fails the tests.
# The aarch64 target names its atomics as out-of-line calls, which pick
# the CPU's own at run time: Zig's clang chooses them by itself only where
# it finds Debian's GCC cross compiler for aarch64, and every machine must
# build the same game.
set(CMAKE_SYSTEM_NAME Linux)
# The test programs that CMake builds to check the compiler need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RPS_STATIC_CPU)

include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
if(RPS_STATIC_CPU STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  rps_use_zig(x86_64-linux-musl)
elseif(RPS_STATIC_CPU STREQUAL "i686")
  set(CMAKE_SYSTEM_PROCESSOR i686)
  rps_use_zig(x86-linux-musl)
elseif(RPS_STATIC_CPU STREQUAL "armv6hf")
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(CMAKE_CROSSCOMPILING_EMULATOR env;QEMU_CPU=arm1176;${CMAKE_CURRENT_LIST_DIR}/linux/with-qemu;arm;/)
  rps_use_zig(arm-linux-musleabihf -mcpu=arm1176jzf_s)
elseif(RPS_STATIC_CPU STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/linux/with-qemu;aarch64;/)
  rps_use_zig(aarch64-linux-musl -mcpu=generic+outline_atomics)
else()
  message(FATAL_ERROR "RPS_STATIC_CPU is x86_64, i686, armv6hf or aarch64, not \"${RPS_STATIC_CPU}\"")
endif()
# One executable that needs no library of the system's, stripped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
# As for macOS: optimized from CMake's first probe on, so that Zig builds
# libc++ once for the target.
set(CMAKE_CXX_FLAGS_INIT -O2)
# The tests link their shims into a test twin of the game (see
# tests/CMakeLists.txt), as no library can be preloaded into it.
set(RPS_STATIC_LINK ON)

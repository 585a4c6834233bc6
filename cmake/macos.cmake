# Cross-builds the game for macOS from Linux with Zig's clang (see
# zig.cmake), which brings Apple's libc headers and links Mach-O
# executables. RPS_MACOS_CPU names the CPU: aarch64 (Apple silicon) or
# x86_64 (Intel). The target names the oldest macOS that the game runs on,
# 11.7, which Zig 0.11 takes by default, so that it stays where it is when
# Zig moves on.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${RPS_MACOS_CPU})
# The test programs that CMake builds to check the compiler need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RPS_MACOS_CPU)

include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
if(NOT RPS_MACOS_CPU MATCHES "^(aarch64|x86_64)$")
  message(FATAL_ERROR "RPS_MACOS_CPU is aarch64 or x86_64, not \"${RPS_MACOS_CPU}\"")
endif()
rps_use_zig(${RPS_MACOS_CPU}-macos.11.7)
# Both CPUs are 64-bit. CMake cannot probe it here: its probe passes -Wl,-v,
# which Zig's linker refuses.
set(CMAKE_SIZEOF_VOID_P 8)
# Zig builds libc++ for the target at the first link, once for each level of
# optimization. Optimizing from CMake's first probe on, which links a
# program, lets the game's release build use that same libc++.
set(CMAKE_CXX_FLAGS_INIT -O2)
# Stripped, without the paths and times of its object files that the symbol
# table keeps, it is the same file from every build of the same sources.
set(CMAKE_EXE_LINKER_FLAGS_INIT -s)
rps_build_zig_libraries()

# Cross-builds the game for Linux on any distribution as one static
# executable, with Zig's clang (see zig.cmake), which brings musl.
# RPS_STATIC_CPU names the CPU by its static name in the table of CPUs,
# which gives its Zig target and flags, and whether its programs run here
# or through QEMU (package qemu-user-static; see cpus and linux/with-qemu).
set(CMAKE_SYSTEM_NAME Linux)
# The test programs that CMake builds to check the compiler need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RPS_STATIC_CPU)

include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/cpus.cmake)
rps_use_cpu(static RPS_STATIC_CPU)
rps_use_zig(${rps_cpu_zig})
# One executable that needs no library of the system's, stripped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
# As for macOS: optimized from CMake's first probe on, so that Zig builds
# libc++ once for the target.
set(CMAKE_CXX_FLAGS_INIT -O2)
# The tests link their shims into a test twin of the game (see
# tests/CMakeLists.txt), as no library can be preloaded into it.
set(RPS_STATIC_LINK ON)
rps_build_zig_libraries()

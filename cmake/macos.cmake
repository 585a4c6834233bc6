# Cross-builds the game for macOS from Linux with Zig's clang, which brings
# Apple's libc headers and its own libc++ and links Mach-O executables.
# Zig comes from npm, pinned by macos/package-lock.json:
#   npm ci --prefix cmake/macos
# RPS_MACOS_CPU names the CPU: aarch64 (Apple silicon) or x86_64 (Intel).
# The compiler wrappers name the oldest macOS that the game runs on, 11.7,
# which Zig 0.11 takes by default, so that it stays where it is when Zig
# moves on.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${RPS_MACOS_CPU})
# The test programs that CMake builds to check the compiler need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RPS_MACOS_CPU)

set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/macos/${RPS_MACOS_CPU}-macos-c++)
# Zig's own archiver too: its Mach-O linker rejects the archives of GNU ar,
# which CMake would take where no llvm-ar is installed.
set(CMAKE_AR ${CMAKE_CURRENT_LIST_DIR}/macos/ar)
set(CMAKE_RANLIB ${CMAKE_CURRENT_LIST_DIR}/macos/ranlib)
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

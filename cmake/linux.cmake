# Cross-builds the game and its tests for Linux on another CPU with Debian's
# cross compiler (package g++-TRIPLET), and runs what it builds, natively
# or through QEMU (package qemu-user-static; linux/with-qemu tells which
# libraries they run with), as the table of CPUs says (see cpus), with the
# C++ library that it names. RPS_LINUX_CPU names the CPU by its Debian
# architecture.
set(CMAKE_SYSTEM_NAME Linux)
# The test programs that CMake builds to check the compiler need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RPS_LINUX_CPU)

include(${CMAKE_CURRENT_LIST_DIR}/cpus.cmake)
rps_use_cpu(debian RPS_LINUX_CPU)
set(triplet ${rps_cpu_triplet})
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)


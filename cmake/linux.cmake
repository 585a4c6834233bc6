# Cross-builds the game and its tests for Linux on another CPU with Debian's
# cross compilers, and runs what it builds: i386 programs natively (package
# g++-i686-linux-gnu, and lib32stdc++6 to run them), armhf and arm64 ones
# through QEMU (packages g++-arm-linux-gnueabihf or g++-aarch64-linux-gnu,
# and qemu-user-static; linux/with-qemu tells which libraries they run
# with). RPS_LINUX_CPU names the CPU: i386, armhf or arm64.
set(CMAKE_SYSTEM_NAME Linux)
# The test programs that CMake builds to check the compiler need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RPS_LINUX_CPU)

if(RPS_LINUX_CPU STREQUAL "i386")
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(triplet i686-linux-gnu)
elseif(RPS_LINUX_CPU STREQUAL "armhf")
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(triplet arm-linux-gnueabihf)
elseif(RPS_LINUX_CPU STREQUAL "arm64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(triplet aarch64-linux-gnu)
else()
  message(FATAL_ERROR "RPS_LINUX_CPU is i386, armhf or arm64, not \"${RPS_LINUX_CPU}\"")
endif()
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# An x86-64 machine runs i386 programs itself; ARM ones run through QEMU,
# in a namespace where the kernel starts them that way (see linux/with-qemu).
if(NOT RPS_LINUX_CPU STREQUAL "i386")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/linux/with-qemu;${CMAKE_SYSTEM_PROCESSOR};/usr/${triplet})
endif()

# GoogleTest built for the CPU and system of a cross build, from the sources
# that libgtest-dev installs, as GTest::gtest and GTest::gtest_main; no
# targets when the sources are missing.
set(googletest_source /usr/src/googletest/googletest)
if(EXISTS ${googletest_source}/CMakeLists.txt)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${googletest_source} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

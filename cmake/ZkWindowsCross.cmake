# Tests of the Windows cross build: GoogleTest built from Debian's sources
# with the cross compiler, and the test programs run through Wine in a
# prefix of this build folder, with the platform's scripting runtime
# disabled so that no test can load it.

set(ZK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS "${ZK_GTEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${ZK_GTEST_SOURCE_DIR}: install the package googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZK_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(ZK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The Wine prefix the tests run in")
if(NOT ZK_WINE64)
  find_program(ZK_WINE64 NAMES wine64 PATHS /usr/lib/wine)
endif()
if(NOT ZK_WINE64)
  message(WARNING "wine64 not found (package wine64): the tests build but cannot run")
else()
  # Every run of a test program, the listing of its tests included, goes
  # through this: the private prefix, scrrun disabled, Wine's own chatter
  # off.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env "WINEPREFIX=${ZK_WINEPREFIX}" "WINEDLLOVERRIDES=scrrun=d" "WINEDEBUG=-all"
      ${ZK_WINE64})
endif()

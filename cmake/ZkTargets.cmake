# Common settings for every target of the project.

add_library(zk_options INTERFACE)
target_compile_options(zk_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8>)
if(ZK_WERROR)
  target_compile_options(zk_options INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>
    $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()
if(ZK_SANITIZE)
  target_compile_options(zk_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(zk_options INTERFACE -fsanitize=address,undefined)
endif()

# zk_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; each of its tests becomes a CTest test.
function(zk_add_test name)
  if(NOT ZK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main zk_options)
  # A cross-built program can only be asked for its tests through Wine, so
  # it is asked when the tests run, not when it is built.
  set(mode)
  if(ZK_WINDOWS_CROSS)
    set(mode DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${mode} PROPERTIES ${ARG_PROPERTIES})
endfunction()

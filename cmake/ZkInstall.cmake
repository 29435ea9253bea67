# How the libraries are built for use by other projects and installed:
# include paths, symbol visibility, shared-library versions, the installed
# headers, the CMake package Zelkarin and the pkg-config file zelkarin.pc.
#
# A module declares its library with one call after add_library():
#   zk_library(zk_fsobj EXPORT_NAME fsobj HEADERS pFile.h pFileSystemObject.h ...)
# HEADERS lists the module's public headers (relative to the module's
# folder); they are installed as include/zelkarin/<folder>/..., the folder
# being the module's own relative to the source root (platform/api,
# fsobj, ...); every other header of the module (internal helpers, a
# component's implementation) stays out. Every header, public or not,
# includes another from the source root ("platform/api/Failure.h",
# "fsobj/pFile.h"), never with "../": in the tree the source root is on the
# include path, installed include/zelkarin is, so the same text works in
# both. The generated export headers (zk_<name>_export.h) are included by
# their bare name and installed into include/zelkarin itself. Users get
# include/zelkarin and include on their path, so that
# <zelkarin/fsobj/pFileSystemObject.h> works as well.
#
# EXPORT_BASE <name> gives the library the export header of another
# (zk_<name>_export.h, ZK_<NAME>_EXPORT), made by the first library that
# names it: the platform's layers share ZK_PLATFORM_EXPORT.
#
# The top-level CMakeLists calls zk_install_package() once, after every
# module.

include(GNUInstallDirs)
include(GenerateExportHeader)
include(CMakePackageConfigHelpers)

set(ZK_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Zelkarin" CACHE STRING
    "Where the CMake package Zelkarin is installed (relative to the prefix)")
set(ZK_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig" CACHE STRING
    "Where zelkarin.pc is installed (relative to the prefix)")
set(ZK_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/zelkarin")

# The generated export headers (zk_<module>_export.h) of every library.
set(ZK_EXPORT_HEADER_DIR "${PROJECT_BINARY_DIR}/exports")

# zk_library(<target> EXPORT_NAME <name> [EXPORT_BASE <base>] [HEADERS <public headers...>])
function(zk_library target)
  cmake_parse_arguments(ARG "" "EXPORT_NAME;EXPORT_BASE" "HEADERS" ${ARGN})
  if(NOT ARG_EXPORT_NAME)
    message(FATAL_ERROR "zk_library(${target}): EXPORT_NAME is missing")
  endif()
  file(RELATIVE_PATH module "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")

  # The headers include "fsobj/pFile.h" from the source root in the tree
  # and from include/zelkarin installed; a consumer may also write
  # <zelkarin/fsobj/pFile.h>.
  target_include_directories(${target} PUBLIC
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>"
    "$<BUILD_INTERFACE:${ZK_EXPORT_HEADER_DIR}>"
    "$<INSTALL_INTERFACE:${ZK_INSTALL_INCLUDEDIR}>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  # Users get the language level the headers need.
  target_compile_features(${target} PUBLIC cxx_std_20)
  # The project's warning and sanitizer options, for this build only.
  target_link_libraries(${target} PRIVATE "$<BUILD_INTERFACE:zk_options>")

  # Only what a public header marks ZK_<NAME>_EXPORT leaves a shared library.
  set(base "${target}")
  if(ARG_EXPORT_BASE)
    set(base "${ARG_EXPORT_BASE}")
  endif()
  string(TOLOWER "${base}" lower)
  string(TOUPPER "${base}" upper)
  set(export_header "${ZK_EXPORT_HEADER_DIR}/${lower}_export.h")
  get_property(made GLOBAL PROPERTY ZK_EXPORT_BASES)
  get_target_property(type ${target} TYPE)
  if(NOT base IN_LIST made)
    set_property(GLOBAL APPEND PROPERTY ZK_EXPORT_BASES "${base}")
    generate_export_header(${target} BASE_NAME "${base}" EXPORT_FILE_NAME "${export_header}")
    if(type STREQUAL "STATIC_LIBRARY")
      set_property(GLOBAL APPEND PROPERTY ZK_STATIC_DEFINES "-D${upper}_STATIC_DEFINE")
    endif()
  endif()
  # Each library that shares the macro exports what it marks itself.
  set_property(TARGET ${target} PROPERTY DEFINE_SYMBOL "${base}_EXPORTS")
  if(type STREQUAL "STATIC_LIBRARY")
    # No import or export decoration where the code is linked in.
    target_compile_definitions(${target} PUBLIC ${upper}_STATIC_DEFINE)
  endif()
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${ARG_EXPORT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})

  install(TARGETS ${target} EXPORT ZelkarinTargets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev NAMELINK_COMPONENT dev
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT dev)
  # The export header goes with the first public headers that use it.
  get_property(installed GLOBAL PROPERTY ZK_EXPORT_HEADERS_INSTALLED)
  if(ARG_HEADERS AND NOT base IN_LIST installed)
    set_property(GLOBAL APPEND PROPERTY ZK_EXPORT_HEADERS_INSTALLED "${base}")
    install(FILES "${export_header}" DESTINATION "${ZK_INSTALL_INCLUDEDIR}" COMPONENT dev)
  endif()
  if(ARG_HEADERS)
    list(TRANSFORM ARG_HEADERS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE headers)
    install(FILES ${headers}
      DESTINATION "${ZK_INSTALL_INCLUDEDIR}/${module}" COMPONENT dev)
    set_property(GLOBAL APPEND PROPERTY ZK_PUBLIC_HEADERS ${headers})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZK_LIBRARIES ${target})
endfunction()

# The umbrella target Zelkarin::Zelkarin, the CMake package and zelkarin.pc.
function(zk_install_package)
  get_property(libraries GLOBAL PROPERTY ZK_LIBRARIES)
  add_library(zk_all INTERFACE)
  target_link_libraries(zk_all INTERFACE ${libraries})
  set_target_properties(zk_all PROPERTIES EXPORT_NAME Zelkarin)
  add_library(Zelkarin::Zelkarin ALIAS zk_all)
  install(TARGETS zk_all EXPORT ZelkarinTargets COMPONENT dev)

  install(EXPORT ZelkarinTargets NAMESPACE Zelkarin:: DESTINATION "${ZK_INSTALL_CMAKEDIR}"
    FILE ZelkarinTargets.cmake COMPONENT dev)
  set(config_dir "${PROJECT_BINARY_DIR}/package")
  configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/ZelkarinConfig.cmake.in"
    "${config_dir}/ZelkarinConfig.cmake" INSTALL_DESTINATION "${ZK_INSTALL_CMAKEDIR}")
  write_basic_package_version_file("${config_dir}/ZelkarinConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES "${config_dir}/ZelkarinConfig.cmake" "${config_dir}/ZelkarinConfigVersion.cmake"
    DESTINATION "${ZK_INSTALL_CMAKEDIR}" COMPONENT dev)

  # zelkarin.pc finds the prefix from its own place, so an unpacked tree
  # works wherever it lies. Static libraries are linked users first.
  file(RELATIVE_PATH ZK_PC_PREFIX "/${ZK_INSTALL_PKGCONFIGDIR}" "/")
  string(REGEX REPLACE "/$" "" ZK_PC_PREFIX "\${pcfiledir}/${ZK_PC_PREFIX}")
  set(ZK_PC_LIBS "")
  list(REVERSE libraries)
  foreach(lib IN LISTS libraries)
    string(APPEND ZK_PC_LIBS " -l${lib}")
  endforeach()
  # Then the system's libraries that they need beyond the C and C++ ones
  # (the global property ZK_SYSTEM_LIBS, which a module appends to:
  # version.dll and mpr.dll for the Windows component).
  get_property(system_libs GLOBAL PROPERTY ZK_SYSTEM_LIBS)
  foreach(lib IN LISTS system_libs)
    string(APPEND ZK_PC_LIBS " -l${lib}")
  endforeach()
  get_property(static_defines GLOBAL PROPERTY ZK_STATIC_DEFINES)
  list(JOIN static_defines " " ZK_PC_CFLAGS)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/zelkarin.pc.in" "${config_dir}/zelkarin.pc" @ONLY)
  install(FILES "${config_dir}/zelkarin.pc" DESTINATION "${ZK_INSTALL_PKGCONFIGDIR}" COMPONENT dev)
endfunction()

# The Debian packages, made by CPack from the install components (see
# packaging/CMakeLists.txt); scripts/package.sh configures a build for them
# and runs cpack.
#   zelkarin          component program
#   libzelkarin-dev   component dev

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelkarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zelkarin developers")
set(CPACK_PACKAGE_CONTACT "Zelkarin developers <zelkarin@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Binaries lose what Debian's dh_strip takes away (cmake/ZkStrip.cmake).
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/ZkStrip.cmake")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL dev)
if(TARGET zelkarin)
  list(PREPEND CPACK_COMPONENTS_ALL program)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZK_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(ZK_WEB_HOST)  # the program's setting (window/CMakeLists.txt)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZK_WEB_HOST}/")
endif()
set(CPACK_DEBIAN_PACKAGE_SOURCE zelkarin)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Dependencies come from the binaries' own needs (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zelkarin)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
# First line: the synopsis; CPack indents the others as the control file
# wants them.
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "window that runs the commands of the Zelkarin library
Zelkarin shows one window with a text box under four menus. Each command
asks for a path, with a default filled in, runs one operation of the
Zelkarin file-system library on it (a file's or a folder's properties,
tests for existence, creating a whole chain of folders, reading a text
file into the box, writing a test text file) and writes the outcome into
the text box, failures included.")
# The help items open their addresses with xdg-open; the menus' captions
# are Chinese and need a font that has them.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzelkarin-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "C++20 wrapper classes over a file-system component - development files
Zelkarin is a C++20 library of wrapper classes over a file-system component:
the facade pFileSystemObject, pFile, pFolder, pTextStream and the error log
KolLog. Its operations never throw: each catches every failure and records
it as text.
.
This package holds the headers, the static libraries, the CMake package
(find_package(Zelkarin)), the pkg-config file zelkarin.pc and the API
reference.")

include(CPack)

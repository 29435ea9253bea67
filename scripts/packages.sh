# The Debian packages the project needs, sourced by test.sh and run.sh.
BUILD_PACKAGES=(cmake ninja-build g++ make pkg-config)
QT_PACKAGES=(qt6-base-dev libgl-dev fonts-wqy-microhei)
# What the program needs when it runs (run.sh): the help items open their
# pages with xdg-open.
RUN_PACKAGES=(xdg-utils)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev xvfb xauth)
# The ABI check of the shared build against abi/ (scripts/abi.sh: abidw and
# abidiff; clang describes the installed headers' types).
ABI_PACKAGES=(abigail-tools clang)
# Making and checking the Debian packages, and the API reference.
PACKAGE_PACKAGES=(dpkg-dev file binutils lintian desktop-file-utils appstream doxygen
  man-db)
# The Windows cross build, its tests under Wine, the installer and the kit
# (test.sh step 6). The window's tests and the installer's check need a
# display (xvfb) and a CJK font for the captions; the dialogs' test runs
# under a window manager (openbox).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 googletest xvfb fonts-wqy-microhei wixl
  msitools zip unzip openbox)

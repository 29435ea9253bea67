#!/usr/bin/env bash
# Builds the Debian packages zelkarin and libzelkarin-dev into dist/ with
# CPack (installs the build tools that are missing first). The build, in
# build-deb/, uses Debian's compiler and hardening flags (dpkg-buildflags)
# and a prefix of /usr; repeated runs rebuild only what changed.
#   scripts/package.sh     # dist/zelkarin_<version>_<arch>.deb and
#                          # dist/libzelkarin-dev_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${QT_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
# As debhelper does for CMake: the preprocessor flags go with the compiler's.
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS

cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DZK_DEB_PACKAGE=ON -DZK_BUILD_DOCS=ON -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCH=OFF \
  -DZK_WERROR=OFF >/dev/null
cmake --build build-deb -j "${ZK_JOBS:-$(nproc)}"
mkdir -p dist
rm -f dist/zelkarin_*.deb dist/libzelkarin-dev_*.deb
(cd build-deb && cpack -B "$PWD/../dist" >/dev/null)
rm -rf dist/_CPack_Packages
ls -l dist/*.deb

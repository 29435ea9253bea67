#!/usr/bin/env bash
# Builds the packages into dist/ (installs the build tools that are missing
# first); repeated runs rebuild only what changed.
#   scripts/package.sh [deb] [windows]     # both when no argument is given
# deb:     the Debian packages zelkarin and libzelkarin-dev, made with CPack
#          from build-deb/, which uses Debian's compiler and hardening flags
#          (dpkg-buildflags) and a prefix of /usr:
#            dist/zelkarin_<version>_<arch>.deb
#            dist/libzelkarin-dev_<version>_<arch>.deb
# windows: from the Windows cross build build-windows/ (configured by its
#          preset and built here when needed, as ./test.sh does):
#            dist/zelkarin-<version>-x64.msi        the installer (wixl)
#            dist/zelkarin-<version>-mingw-w64.zip  the developer kit
#          The installer takes the cross build's zelkarin.exe (below
#          build-windows/window/), or the program that ZK_WINDOWS_PROGRAM
#          names; without either it is not made (the message says so) and
#          the kit still is.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(deb windows)
for target in "${targets[@]}"; do
  case "$target" in deb | windows) ;; *) echo "package.sh: unknown target '$target'" >&2; exit 64 ;; esac
done
jobs=${ZK_JOBS:-$(nproc)}
mkdir -p dist

package_deb() {
  scripts/deps.sh "${BUILD_PACKAGES[@]}" "${QT_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
  (
    export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
    # As debhelper does for CMake: the preprocessor flags go with the compiler's.
    CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
    export CFLAGS CXXFLAGS LDFLAGS
    cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
      -DZK_DEB_PACKAGE=ON -DZK_BUILD_DOCS=ON -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCH=OFF \
      -DZK_WERROR=OFF >/dev/null
    cmake --build build-deb -j "$jobs"
  )
  rm -f dist/zelkarin_*.deb dist/libzelkarin-dev_*.deb
  (cd build-deb && cpack -B "$PWD/../dist" >/dev/null)
  rm -rf dist/_CPack_Packages
  ls -l dist/*.deb
}

package_windows() {
  scripts/deps.sh "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
  local build=build-windows
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset windows >/dev/null
  fi
  cmake --build "$build" -j "$jobs"
  local version web_host
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  web_host=$(sed -n 's/^ZK_WEB_HOST:STRING=//p' "$build/CMakeCache.txt")
  rm -f dist/zelkarin-*-x64.msi dist/zelkarin-*-mingw-w64.zip

  # The kit: what cmake --install puts into a prefix for developers (the
  # headers, the static libraries, the CMake package, zelkarin.pc), under
  # one folder named like the zip.
  local kit="zelkarin-$version-mingw-w64"
  rm -rf "$build/kit"
  cmake --install "$build" --prefix "$build/kit/$kit" --component dev >/dev/null
  (cd "$build/kit" && zip -q -r -X "../../dist/$kit.zip" "$kit")

  local program=${ZK_WINDOWS_PROGRAM:-}
  # The window's targets live below window/ (the rest of the build folder
  # holds copies: the prefix, the checks' scratch folders).
  if [ -z "$program" ] && [ -d "$build/window" ]; then
    program=$(find "$build/window" -name zelkarin.exe | head -n1)
  fi
  if [ -z "$program" ]; then
    echo "-- no zelkarin.exe in $build (and no ZK_WINDOWS_PROGRAM): the installer is not made"
  else
    # The program as users get it: without its debugging information.
    mkdir -p "$build/msi"
    x86_64-w64-mingw32-strip -o "$build/msi/zelkarin.exe" "$program"
    scripts/make-msi.sh "$build/msi/zelkarin.exe" "$version" "dist/zelkarin-$version-x64.msi" \
      "$web_host"
  fi
  ls -l dist/zelkarin-*-mingw-w64.zip dist/zelkarin-*-x64.msi 2>/dev/null || true
}

for target in "${targets[@]}"; do "package_$target"; done

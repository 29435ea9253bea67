#!/usr/bin/env bash
# Builds the project and runs every test (installs what is missing first):
#   0. the style check (scripts/check-format.sh: every C++ source as the
#      project's .clang-format writes it);
#   1. the normal build and its tests;
#   2. the same tests again, built with AddressSanitizer (leaks included) and
#      UndefinedBehaviorSanitizer, any report failing the run;
#   3. a short run of each libFuzzer target over its seed corpus;
#   4. the installed library used by another project (examples/consumer),
#      from the static build and from a shared build, and the shared
#      libraries' ABI compared with the baseline in abi/ (scripts/abi.sh
#      check: any change abidiff reports fails; `scripts/abi.sh renew`
#      rewrites the baseline, committed with the change);
#   5. the Debian packages (scripts/package.sh, which also builds the API
#      reference with Doxygen's warnings as errors) and their checks as
#      installed (scripts/check-packages.sh: lintian, desktop entry,
#      metainfo, the program started from an unpacked tree, the consumer
#      against the unpacked -dev package);
#   6. the Windows cross build (MinGW-w64) and its tests under Wine; the
#      installer and the developer kit (scripts/package.sh windows) and
#      their checks (scripts/check-windows-packages.sh: the kit's consumer
#      built with MinGW and run under Wine, the installer installed, the
#      program's window seen, and uninstalled, on an Xvfb of its own).
# Set ZK_SKIP_SANITIZE=1, ZK_SKIP_FUZZ=1, ZK_SKIP_INSTALL=1,
# ZK_SKIP_PACKAGE=1 or ZK_SKIP_WINDOWS=1 to leave out step 2, 3, 4, 5 or 6
# locally. The presets of CMakePresets.json are the builds: each step
# configures, builds and tests with its configure, build and test preset
# (normal, asan, fuzz, shared, windows; `cmake --workflow --preset normal`
# or `asan` runs one build's three steps alone); CI=true adds -DZK_WERROR=ON
# to the configure of every one but asan, and ZK_JOBS=<n> sets the jobs of
# every build and test step. Nothing is installed into the machine: installations
# go to scratch folders under build*/, packages are unpacked there with
# dpkg-deb -x.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
packages=("${BUILD_PACKAGES[@]}" "${QT_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}")
[ "${ZK_SKIP_INSTALL:-}" = "1" ] || packages+=("${ABI_PACKAGES[@]}")
[ "${ZK_SKIP_WINDOWS:-}" = "1" ] || packages+=("${WINDOWS_PACKAGES[@]}")
scripts/deps.sh "${packages[@]}"

jobs=${ZK_JOBS:-$(nproc)}  # ZK_JOBS=<n> on a shared machine
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

echo "== style (scripts/check-format.sh: every source as .clang-format writes it)"
scripts/check-format.sh

echo "== build (warnings as errors: $werror)"
cmake --preset normal -DZK_WERROR="$werror" >/dev/null
cmake --build --preset normal -j "$jobs"
echo "== tests"
ctest --preset normal -j "$jobs"

if [ "${ZK_SKIP_SANITIZE:-}" != "1" ]; then
  echo "== sanitizer build (ASan + LSan + UBSan, gcc)"
  # Warnings are the normal build's job: gcc 12's flow warnings misfire on
  # ASan-instrumented code (-Wmaybe-uninitialized inside std::regex), so they
  # do not stop this build.
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  echo "== tests under the sanitizers"
  # Any report aborts the test process, so ctest counts it as a failure
  # (the test preset sets ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS). The
  # suppressions name only third-party libraries (see docs/hardening.md).
  ctest --preset asan -j "$jobs"
fi

if [ "${ZK_SKIP_FUZZ:-}" != "1" ]; then
  echo "== fuzz targets (clang, libFuzzer + ASan + UBSan)"
  cmake --preset fuzz -DZK_WERROR="$werror" >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  echo "== short fuzz runs over the seed corpora"
  fuzz/run.sh build-fuzz short
fi

if [ "${ZK_SKIP_INSTALL:-}" != "1" ]; then
  echo "== consumer of the installed library (static build)"
  rm -rf build/consumer/prefix
  cmake --install build --prefix build/consumer/prefix >/dev/null
  scripts/check-consumer.sh build/consumer/prefix build/consumer/work

  echo "== consumer of the installed library (shared build)"
  cmake --preset shared -DZK_WERROR="$werror" >/dev/null
  cmake --build --preset shared -j "$jobs"
  rm -rf build-shared/consumer/prefix
  cmake --install build-shared --prefix build-shared/consumer/prefix >/dev/null
  scripts/check-consumer.sh build-shared/consumer/prefix build-shared/consumer/work

  echo "== ABI of the shared libraries against abi/ (scripts/abi.sh check)"
  scripts/abi.sh check
fi

if [ "${ZK_SKIP_PACKAGE:-}" != "1" ]; then
  echo "== Debian packages and API reference (scripts/package.sh deb)"
  scripts/package.sh deb
  echo "== the packages as installed (scripts/check-packages.sh)"
  scripts/check-packages.sh
fi

if [ "${ZK_SKIP_WINDOWS:-}" != "1" ]; then
  echo "== Windows cross build (MinGW-w64)"
  windows_start=$SECONDS
  cmake --preset windows -DZK_WERROR="$werror" >/dev/null
  cmake --build --preset windows -j "$jobs"
  echo "== Windows tests under Wine (private prefix build-windows/wineprefix, scrrun disabled)"
  # wine-ctest.sh lists the tests and runs each up to three times: a test
  # program that Wine fails to start is started again (docs/windows.md).
  scripts/wine-ctest.sh build-windows --preset windows -j "$jobs"
  echo "== Windows installer and developer kit (scripts/package.sh windows)"
  ZK_JOBS=$jobs scripts/package.sh windows
  echo "== the Windows packages as installed (scripts/check-windows-packages.sh)"
  scripts/check-windows-packages.sh
  echo "== Windows step (cross build, tests under Wine, installer and kit): $((SECONDS - windows_start)) s"
fi

echo "== every step of the test run passed"

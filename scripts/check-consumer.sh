#!/usr/bin/env bash
# Checks an installed Zelkarin library from the outside, as another project
# uses it:
#   scripts/check-consumer.sh <prefix> <work folder>
# 1. every installed header compiles on its own with only pkg-config's
#    flags (<prefix>/include/zelkarin and <prefix>/include);
# 2. examples/consumer (the facade's program and by_name, which makes the
#    component by its name alone) is configured with find_package(Zelkarin)
#    against <prefix>, built and run;
# 3. the same programs are built with g++ and pkg-config's flags, and run;
#    neither zelkarin.pc nor the CMake package asks the linker for anything
#    (the host's component is linked as any library is);
# 4. for a shared build, each library's SONAME carries the major version and
#    no internal symbol (a component's implementation, the modules' helper
#    namespaces) is exported.
# The work folder keeps the consumer's build, so that a repeated check is
# quick.
set -euo pipefail
prefix=$(realpath "$1")
work=$(realpath -m "$2")
src=$(realpath "$(dirname "$0")/../examples/consumer")
mkdir -p "$work"

pcdir=$(dirname "$(find "$prefix" -name zelkarin.pc -path '*/pkgconfig/*' | head -n1)")
[ -f "$pcdir/zelkarin.pc" ] || { echo "no zelkarin.pc under $prefix" >&2; exit 1; }
export PKG_CONFIG_PATH="$pcdir"
# Nothing of another installation may stand in for the one checked.
under_prefix() {
  case "$(realpath -m "$1")" in "$prefix"/*) ;; *) echo "$2 is $1, not under $prefix" >&2; exit 1 ;; esac
}
under_prefix "$(pkg-config --variable=pcfiledir zelkarin)" "zelkarin.pc"
libdir=$(pkg-config --variable=libdir zelkarin)
# A shared build's consumer finds the libraries of the prefix.
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

major=$(pkg-config --modversion zelkarin | cut -d. -f1)
shopt -s nullglob
for so in "$libdir"/libzk_*.so.*.*; do
  name=$(basename "$so" | sed 's/\.so\..*//')
  echo "-- shared library $name"
  soname=$(readelf -d "$so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  [ "$soname" = "$name.so.$major" ] || { echo "SONAME of $so is '$soname'" >&2; exit 1; }
  internal=$(nm -D -C --defined-only "$so" | cut -d' ' -f3- |
    grep -E '(platform::posix|fsobj::detail|anonymous namespace)' || true)
  [ -z "$internal" ] || { echo "$so exports internals:" >&2; echo "$internal" >&2; exit 1; }
  echo "   SONAME $soname, $(nm -D --defined-only "$so" | wc -l) symbols, no internal one"
done
shopt -u nullglob

echo "-- no linker option in zelkarin.pc or the CMake package"
cmakedir=$(dirname "$(find "$prefix" -name ZelkarinConfig.cmake -path '*/cmake/Zelkarin/*' | head -n1)")
[ -f "$cmakedir/ZelkarinTargets.cmake" ] || { echo "no ZelkarinTargets.cmake under $prefix" >&2; exit 1; }
options=$(grep -HnE -- '--undefined|-Wl,|LINKER:|INTERFACE_LINK_OPTIONS' \
  "$pcdir/zelkarin.pc" "$cmakedir"/*.cmake || true)
[ -z "$options" ] || { echo "the installed package asks the linker for options:" >&2; echo "$options" >&2; exit 1; }

echo "-- each installed header on its own"
count=0
while IFS= read -r header; do
  rel=${header#"$prefix/include/"}
  echo "#include <$rel>" | g++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
    $(pkg-config --cflags zelkarin) -x c++ - || { echo "header $rel does not compile alone" >&2; exit 1; }
  count=$((count + 1))
done < <(find "$prefix/include/zelkarin" -name '*.h' | sort)
echo "   $count headers"

echo "-- find_package(Zelkarin)"
cmake -S "$src" -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
under_prefix "$(sed -n 's/^Zelkarin_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")" "Zelkarin_DIR"
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
"$work/cmake/by_name"

echo "-- g++ \$(pkg-config --cflags --libs zelkarin)"
for program in main:consumer by_name:by_name; do
  g++ -std=c++20 -O1 "$src/${program%%:*}.cpp" -o "$work/${program#*:}-pc" \
    $(pkg-config --cflags --libs zelkarin)
  "$work/${program#*:}-pc"
done

#!/usr/bin/env bash
# Checks the Windows packages in dist/ (scripts/package.sh windows makes
# them) as a user and a developer get them, in the cross build's own Wine
# prefix (build-windows/wineprefix), with the platform's scripting runtime
# disabled and Wine's menu builder too (so that nothing is written outside
# the prefix):
#   1. the kit, unzipped into a scratch folder: it carries the licence
#      (share/doc/Zelkarin/LICENSE); every header compiles on its own with
#      the MinGW compiler; examples/consumer (its two programs) is
#      configured with find_package(Zelkarin 3.0) and the MinGW toolchain
#      against the unpacked kit, built, and run under Wine; the same
#      programs are built with the kit's zelkarin.pc, and run;
#   2. the installer, on an Xvfb display of its own: a package of the same
#      version built anew is installed first and the one of dist/ over it
#      (msiexec /i ... /qn), which leaves one uninstall entry; the files in
#      Program Files\Zelkarin are the package's, the Start menu holds the
#      shortcut, the uninstall entry names the product and version; the
#      program, started through the shortcut, shows its window with the
#      menu bar (zk-window-probe finds it, closes it, and sees the program
#      end with status 0); msiexec /x ... /qn leaves nothing in Program Files, the
#      Start menus, the installer's cache or the uninstall entries; last, a
#      newer version installed is not replaced by the one of dist/.
# Without an installer in dist/ step 2 is skipped, and the message says so,
# when the cross build has no zelkarin.exe; with one, that fails the check.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$PWD/build-windows
scratch=$build/check
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
web_host=$(sed -n 's/^ZK_WEB_HOST:STRING=//p' "$build/CMakeCache.txt")
zip=$src/dist/zelkarin-$version-mingw-w64.zip
msi=$src/dist/zelkarin-$version-x64.msi
[ -f "$zip" ] || { echo "no $zip: run scripts/package.sh windows first" >&2; exit 1; }

source scripts/wine-env.sh
zk_wine_setup "$build" "winemenubuilder.exe=d"
trap zk_stop_wine EXIT
mkdir -p "$scratch"
# The installed program's window needs a display: an Xvfb of its own, on a
# free display number, there before any Wine process starts (the prefix's
# desktop takes the display its first process had).
zk_start_xvfb 1280x800x24 || { echo "Xvfb did not start" >&2; exit 1; }
zk_prepare_prefix
"$wineserver" -p 2>/dev/null || echo "-- a wineserver runs for this prefix already; it is used and stopped at the end"
"$wine" wineboot </dev/null >/dev/null 2>&1 || true

echo "-- the kit $(basename "$zip") unpacked"
rm -rf "$scratch/kit"
unzip -q "$zip" -d "$scratch/kit"
kit=$scratch/kit/zelkarin-$version-mingw-w64
cmp -s "$kit/share/doc/Zelkarin/LICENSE" LICENSE || { echo "the kit has no share/doc/Zelkarin/LICENSE" >&2; exit 1; }
export PKG_CONFIG_LIBDIR="$kit/lib/pkgconfig"
unset PKG_CONFIG_PATH
[ "$(realpath "$(pkg-config --variable=libdir zelkarin)")" = "$kit/lib" ] || {
  echo "the kit's zelkarin.pc does not point into the kit" >&2
  exit 1
}
mingw_cxx=x86_64-w64-mingw32-g++-posix
count=0
while IFS= read -r header; do
  rel=${header#"$kit/include/"}
  echo "#include <$rel>" | "$mingw_cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
    $(pkg-config --cflags zelkarin) -x c++ - || { echo "header $rel does not compile alone" >&2; exit 1; }
  count=$((count + 1))
done < <(find "$kit/include/zelkarin" -name '*.h' | sort)
echo "   $count headers compile alone with $mingw_cxx"

echo "-- find_package(Zelkarin 3.0) with the MinGW toolchain"
cmake -S examples/consumer -B "$scratch/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-w64.cmake" \
  -DZelkarin_DIR="$kit/lib/cmake/Zelkarin" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$scratch/consumer" >/dev/null
for program in consumer by_name; do
  "$wine" "$scratch/consumer/$program.exe" </dev/null | tr -d '\r' ||
    { echo "$program built with CMake failed under Wine" >&2; exit 1; }
done

echo "-- $mingw_cxx \$(pkg-config --cflags --libs zelkarin)"
for program in main:consumer by_name:by_name; do
  "$mingw_cxx" -std=c++20 -O1 "examples/consumer/${program%%:*}.cpp" \
    -o "$scratch/${program#*:}-pc.exe" $(pkg-config --cflags --libs zelkarin) -static
  "$wine" "$scratch/${program#*:}-pc.exe" </dev/null | tr -d '\r' ||
    { echo "${program#*:} built with pkg-config's flags failed under Wine" >&2; exit 1; }
done

if [ ! -f "$msi" ]; then
  if [ -d "$build/window" ] && [ -n "$(find "$build/window" -name zelkarin.exe)" ]; then
    echo "the cross build has a zelkarin.exe, but dist/ has no $(basename "$msi")" >&2
    exit 1
  fi
  echo "-- no installer in dist/ (the cross build has no zelkarin.exe): its check is skipped"
  exit 0
fi

echo "-- the installer $(basename "$msi") under Wine"
probe=$build/packaging/windows/tests/zk-window-probe.exe
[ -f "$probe" ] || { echo "no $probe: build $build first" >&2; exit 1; }
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/Zelkarin"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
windows_path() { local p; p=$(realpath "$1"); printf 'Z:%s' "${p//\//\\}"; }
msiexec() { "$wine" msiexec "$@" </dev/null; }
# The product codes of the uninstall entries named Zelkarin.
entries() {
  "$wine" reg query "$uninstall_key" /s </dev/null 2>/dev/null | tr -d '\r' | awk '
    /^HKEY_/ { key = $0; sub(/.*\\/, "", key) }
    $1 == "DisplayName" && $2 == "REG_SZ" && $3 == "Zelkarin" && NF == 3 { print key }'
}
entry_value() {
  "$wine" reg query "$uninstall_key\\$1" /v "$2" </dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# Files the installation made that can be left behind.
leftovers() {
  find "$drive_c/Program Files" "$drive_c/ProgramData" "$drive_c/windows/Installer" \
    "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu \
    -iname '*zelkarin*' 2>/dev/null || true
}

# What an earlier run that failed half-way left is removed first.
for code in $(entries); do
  echo "   removing $code, left by an earlier run"
  msiexec /x "$code" /qn || true
done


# A package of the same version built anew (another ProductCode), then the
# one of dist/ over it: it takes the older one's place.
rebuilt=$scratch/rebuilt.msi
rm -rf "$scratch/msi-content"
msiextract -C "$scratch/msi-content" "$msi" >/dev/null
program_in_msi=$(find "$scratch/msi-content" -name zelkarin.exe)
scripts/make-msi.sh "$program_in_msi" "$version" "$rebuilt"
msiexec /i "$(windows_path "$rebuilt")" /qn || { echo "msiexec /i of a rebuilt package failed" >&2; exit 1; }
msiexec /i "$(windows_path "$msi")" /qn || { echo "msiexec /i failed" >&2; exit 1; }
code=$(product_code "$msi")
[ "$(entries)" = "$code" ] || {
  echo "the uninstall entries named Zelkarin are '$(entries | tr '\n' ' ')', not $code alone" >&2
  exit 1
}
echo "   installed over a rebuilt package of $version: one uninstall entry, $code"

for name in zelkarin.exe README.cmd LICENSE.txt; do
  shipped=$(find "$scratch/msi-content" -name "$name")
  cmp -s "$shipped" "$folder/$name" || { echo "Program Files\\Zelkarin\\$name is not the package's" >&2; exit 1; }
done
cmp -s "$folder/README.cmd" window/README.cmd || { echo "README.cmd is not window/README.cmd" >&2; exit 1; }
cmp -s "$folder/LICENSE.txt" LICENSE || { echo "LICENSE.txt is not the source's LICENSE" >&2; exit 1; }
echo "   Program Files\\Zelkarin: $(cd "$folder" && ls | tr '\n' ' ')"

mapfile -t shortcuts < <(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" \
  "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu -name '*.lnk' -iname '*zelkarin*' 2>/dev/null)
[ ${#shortcuts[@]} -eq 1 ] || { echo "${#shortcuts[@]} shortcuts in the Start menus, not one" >&2; exit 1; }
target='C:\Program Files\Zelkarin\zelkarin.exe'
grep -aqF "$target" "${shortcuts[0]}" || { echo "the shortcut does not lead to $target" >&2; exit 1; }
echo "   shortcut ${shortcuts[0]#"$drive_c/"} leads to $target"

for pair in "DisplayName=Zelkarin" "DisplayVersion=$version" "Publisher=The Zelkarin developers" \
  'InstallLocation=C:\Program Files\Zelkarin\' "UninstallString=MsiExec.exe /X$code" \
  ${web_host:+"URLInfoAbout=$web_host" "HelpLink=$web_host/oss/Zelkarin/"}; do
  name=${pair%%=*}
  value=$(entry_value "$code" "$name")
  [ "$value" = "${pair#*=}" ] || { echo "the uninstall entry's $name is '$value', not '${pair#*=}'" >&2; exit 1; }
done
echo "   the uninstall entry names Zelkarin $version of The Zelkarin developers${web_host:+, links to $web_host}"

"$wine" start /unix "${shortcuts[0]}" </dev/null
status=0
"$wine" "$probe" Zelkarin "$target" 60 </dev/null | tr -d '\r' || status=$?
[ "$status" -eq 0 ] || { echo "the installed program's window: zk-window-probe failed ($status)" >&2; exit 1; }

msiexec /x "$(windows_path "$msi")" /qn || { echo "msiexec /x failed" >&2; exit 1; }
left=$(leftovers)
[ -z "$left" ] || { echo "left after msiexec /x:" >&2; echo "$left" >&2; exit 1; }
[ ! -e "$folder" ] || { echo "Program Files\\Zelkarin is left after msiexec /x" >&2; exit 1; }
[ -z "$(entries)" ] || { echo "an uninstall entry is left after msiexec /x" >&2; exit 1; }
echo "   uninstalled: nothing left in Program Files, the Start menus or the uninstall entries"

# A newer version installed is not replaced by this one.
newer_version=$(awk -F. -v OFS=. '{ $NF += 1; print }' <<<"$version")
newer=$scratch/newer.msi
scripts/make-msi.sh "$program_in_msi" "$newer_version" "$newer"
msiexec /i "$(windows_path "$newer")" /qn || { echo "msiexec /i of $newer_version failed" >&2; exit 1; }
if msiexec /i "$(windows_path "$msi")" /qn; then
  echo "$version was installed over $newer_version" >&2
  exit 1
fi
[ "$(entries)" = "$(product_code "$newer")" ] || { echo "installing $version over $newer_version changed the entries" >&2; exit 1; }
[ "$(entry_value "$(product_code "$newer")" DisplayVersion)" = "$newer_version" ] ||
  { echo "the entry of $newer_version no longer names that version" >&2; exit 1; }
msiexec /x "$(windows_path "$newer")" /qn || { echo "msiexec /x of $newer_version failed" >&2; exit 1; }
[ -z "$(entries)$(leftovers)" ] || { echo "$newer_version left something after msiexec /x" >&2; exit 1; }
echo "   $version is refused over $newer_version, which stays installed"

# The Wine set-up that every script running a Windows cross build's
# programs shares (scripts/wine-ctest.sh, scripts/check-windows-packages.sh,
# bench/win32/run.sh, window/win32/tools/screenshot-getfile.sh). Sourced,
# not run:
#   zk_wine_setup <build folder> [more dll overrides]
#       sets wine and wineserver and exports the build's own prefix
#       (<build>/wineprefix) with scrrun, the platform's scripting runtime,
#       disabled for every Wine process;
#   zk_start_xvfb <width>x<height>x<depth>
#       an Xvfb at 96 DPI (the window's tests measure twips at it) on a free
#       display number (Xvfb -displayfd), exported as DISPLAY; fails where
#       it does not start;
#   zk_prepare_prefix
#       makes the prefix on first use, draws the windows' frames without a
#       window manager (a managed window waits 2 s for one at every hide),
#       and takes the menus' CJK captions from WenQuanYi Micro Hei
#       (fonts-wqy-microhei) where Tahoma and MS Shell Dlg have none;
#   zk_stop_wine
#       stops the prefix's wineserver and the Xvfb; for a trap on EXIT.

zk_wine_setup() {
  wine=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver64
  [ -x "$wine" ] || wine=$(command -v wine64)
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
  export WINEPREFIX="$1/wineprefix"
  export WINEDLLOVERRIDES="scrrun=d${2:+;$2}"
  export WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  zk_xvfb_pid=
}

zk_start_xvfb() {
  local file display
  file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1" -dpi 96 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  zk_xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$file" ] && break
    sleep 0.1
  done
  display=$(head -n1 "$file")
  rm -f "$file"
  [ -n "$display" ] || return 1
  export DISPLAY=":$display"
}

zk_prepare_prefix() {
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "-- making the Wine prefix $WINEPREFIX"
    # The 32-bit half is not installed; Wine says so once, harmlessly. The
    # server of the set-up goes when everything it started has finished, so
    # what runs next starts in a prefix that is complete.
    "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w
  fi
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  local face
  for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2'; do
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
  done
}

zk_stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "${zk_xvfb_pid:-}" ]; then
    kill "$zk_xvfb_pid" 2>/dev/null || true
    wait "$zk_xvfb_pid" 2>/dev/null || true
  fi
}

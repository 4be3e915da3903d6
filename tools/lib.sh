# Shared set-up of tools/test, tools/run and tools/bench. Source it; it defines functions only.
# Everything it creates lives in the build tree; it stops only what it started itself.

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$TOP/build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR=$TOP/$BUILD_DIR ;; esac
# Wine reads Unix file names, its command lines and the environment in the locale's character set:
# a tree whose path goes beyond ASCII needs a UTF-8 one (a bare CI shell has none).
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then export LC_ALL=C.UTF-8; fi
export WINEPREFIX=$BUILD_DIR/wineprefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko downloads; and no winemenubuilder, which would copy Start menu entries that an
# installer makes in the prefix into the host's menu (~/.local/share/applications).
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

APT_PACKAGES="cmake ninja-build nsis g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686
  mingw-w64-i686-dev googletest wine wine32:i386 xvfb xauth x11-utils imagemagick socat python3 openssl file
  clang lld osslsigncode clang-format-14 clang-tidy-14"

log() { printf '[%s] %s\n' "$(basename "$0")" "$*" >&2; }

# Installs what a fresh Debian machine lacks. Does nothing when everything is there.
ensure_packages() {
  local missing=() pkg
  for pkg in $APT_PACKAGES; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  # Several build trees may install at once: wait for another install's lock instead of failing.
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
}

# configure_and_build [ninja arguments]: a new tree is configured with CONFIGURE_OPTIONS (an array
# of cmake arguments) as well.
configure_and_build() {
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$TOP" -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOP/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CONFIGURE_OPTIONS[@]+"${CONFIGURE_OPTIONS[@]}"} >/dev/null
  fi
  cmake --build "$BUILD_DIR" -- -k 0 "$@"
}

# A fresh 32-bit prefix inside the build tree (never the user's ~/.wine).
ensure_prefix() {
  create_prefix
  prepare_prefix "$MODEM_DIR"
}

create_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
}

# prepare_prefix <modem folder>: the settings and registrations every prefix of ours has, in
# $WINEPREFIX, with COM7 mapped to the port link in that folder.
prepare_prefix() {
  # A crashing test process ends at once instead of waiting in Wine's debugger until ctest's
  # time limit.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1 || true
  # Without a window manager on Xvfb, Wine waits about 2 s for every managed top-level window to
  # be shown or withdrawn (a state change no window manager ever confirms). Unmanaged windows
  # change state at once; what the windows draw is the same.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  # Stand-ins register themselves in this prefix (COM classes, ports); each script is idempotent.
  local script
  for script in "$TOP"/sim/*/register.sh; do
    [ -x "$script" ] || continue
    BUILD_DIR="$BUILD_DIR" WINEPREFIX="$WINEPREFIX" MODEM_RUN_DIR="$1" "$script" || { log "failed: $script"; return 1; }
  done
  # Let a short-lived server end so that the persistent one below starts with the new registry
  # (port mappings are read at server start). A server already kept alive is left alone.
  wineserver_running_persistent || wineserver -w
}

STARTED_XVFB=""
STARTED_WINESERVER=""
STARTED_REPORT_SERVER=""
REPORT_STATE=$BUILD_DIR/sim/report

# The simulated modem on the prefix's COM7 (sim/modem/modem.py); its files are in this folder.
MODEM_DIR=$BUILD_DIR/sim/modem/run

# start_modem [sent received [sent/s,received/s]]: starts it in the background (ending one that
# runs) and waits until its port is there.
start_modem() {
  mkdir -p "$MODEM_DIR"
  "$TOP/sim/modem/modem.py" --dir "$MODEM_DIR" --instance tools --sent "${1:-0}" --received "${2:-0}" \
    --transfer "${3:-0,0}" </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 100); do
    grep -qx 'Plugged=1' "$MODEM_DIR/state.ini" 2>/dev/null && return 0
    sleep 0.05
  done
  log "the simulated modem did not start (see $MODEM_DIR/modem.log)"; return 1
}

# stop_modem [folder]: ends the simulated modem of this build tree (or of that folder), whoever
# started it (a test that failed may have left one behind).
stop_modem() {
  local pid
  pid=$(cat "${1:-$MODEM_DIR}/modem.pid" 2>/dev/null) || return 0
  [ -n "$pid" ] && tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q modem.py || return 0
  kill "$pid" 2>/dev/null || true
  local i
  for i in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
}

display_works() { [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; }

# Uses $DISPLAY when it answers; otherwise starts an Xvfb of our own on a free display number.
ensure_display() {
  display_works && return 0
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    STARTED_XVFB=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
      display_works && { log "started Xvfb on $DISPLAY"; return 0; }
      sleep 0.1
    done
    kill "$STARTED_XVFB" 2>/dev/null; STARTED_XVFB=""
  done
  log "no display could be started"; return 1
}

# Pid of the wineserver that serves this prefix (it holds the lock file of the prefix's server
# directory), empty when none runs.
wineserver_pid() {
  python3 - "$WINEPREFIX" <<'PY'
import os, sys
st = os.stat(sys.argv[1])
import glob
name = "server-%x-%x" % (st.st_dev, st.st_ino)
locks = glob.glob("/tmp/.wine-%d/%s/lock" % (os.getuid(), name)) + glob.glob("/tmp/wine-*/%s/lock" % name)
inodes = set()
for lock in locks:
    try:
        inodes.add(str(os.stat(lock).st_ino))
    except OSError:
        pass
if not inodes:
    sys.exit(0)
for line in open("/proc/locks"):
    f = line.split()
    # "1: POSIX ADVISORY WRITE <pid> <maj>:<min>:<inode> <start> <end>"
    if len(f) >= 6 and f[5].split(":")[-1] in inodes:
        print(f[4]); break
PY
}

wineserver_running() { [ -n "$(wineserver_pid)" ]; }

# Whether the running server was started to stay (-p), by us or by another tool.
wineserver_running_persistent() {
  local pid; pid=$(wineserver_pid)
  [ -n "$pid" ] && tr '\0' '\n' < "/proc/$pid/cmdline" 2>/dev/null | grep -qx -- "-p"
}

# One persistent wineserver for the whole run: ~20 ms per process instead of ~0.7 s.
ensure_wineserver() {
  wineserver_running_persistent && return 0
  wineserver_running && wineserver -w
  # Its output (a dump of its objects on some signals) goes to a file, not into ours.
  wineserver -p >"$BUILD_DIR/wineserver.log" 2>&1
  STARTED_WINESERVER=1
  # Start the prefix's services now, detached from our output: a service started by the first
  # test would inherit ctest's pipe and keep ctest waiting for its end.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# The problem report server stand-in (sim/report) on loopback ports; tests read them from
# $REPORT_STATE/ports.ini. One already serving this build tree is used as it is.
ensure_report_server() {
  local pid
  pid=$(cat "$REPORT_STATE/server.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ -f "$REPORT_STATE/ports.ini" ]; then
    return 0
  fi
  mkdir -p "$REPORT_STATE"
  rm -f "$REPORT_STATE/ports.ini"
  # Debian's own Python where there is one: its standard library parses the form.
  local python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  "$python" "$TOP/sim/report/report_server.py" --state "$REPORT_STATE" </dev/null >"$REPORT_STATE/server.log" 2>&1 &
  STARTED_REPORT_SERVER=$!
  echo "$STARTED_REPORT_SERVER" >"$REPORT_STATE/server.pid"
  local i
  for i in $(seq 1 100); do
    [ -f "$REPORT_STATE/ports.ini" ] && return 0
    kill -0 "$STARTED_REPORT_SERVER" 2>/dev/null || break
    sleep 0.1
  done
  log "the report server stand-in did not start (see $REPORT_STATE/server.log)"; return 1
}

# Lanes (tools/test): copies of the prefix, each with a Wine server, an Xvfb display and a
# simulated modem behind COM7 of its own. Tests that need the port, the display or the prefix's
# settings to themselves then wait only for the other tests of their lane, not for every test
# (ctest resource "lane", tests/CMakeLists.txt; tools/wine-test reads the lane's lane.env).
# Lane 0 is the prefix of tools/run; the others are made from it and kept in the build tree.
LANES_DIR=$BUILD_DIR/lanes
STARTED_LANES=""        # lane numbers whose Wine servers we started
STARTED_LANE_XVFBS=""   # pids of the lanes' Xvfb servers

lane_prefix() { if [ "$1" -eq 0 ]; then echo "$BUILD_DIR/wineprefix"; else echo "$LANES_DIR/$1/wineprefix"; fi; }
lane_modem_dir() { if [ "$1" -eq 0 ]; then echo "$MODEM_DIR"; else echo "$LANES_DIR/$1/modem"; fi; }

# copy_prefix <from> <to>: a copy of a prefix. The builtin DLLs (nine tenths of its size) are
# hard links: Wine only reads them; a new Wine version updates lane 0's prefix, which then has a
# new .update-timestamp, and make_lane copies it again before the lane's own update would run.
copy_prefix() {
  local from=$1 to=$2 entry
  mkdir -p "$to/drive_c/windows"
  for entry in "$from"/* "$from"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    [ "$(basename "$entry")" = drive_c ] || cp -a "$entry" "$to/"
  done
  for entry in "$from"/drive_c/*; do
    [ "$(basename "$entry")" = windows ] || cp -a "$entry" "$to/drive_c/"
  done
  for entry in "$from"/drive_c/windows/*; do
    case $(basename "$entry") in
      system32|winsxs) cp -al "$entry" "$to/drive_c/windows/" ;;
      *) cp -a "$entry" "$to/drive_c/windows/" ;;
    esac
  done
}

# copy_lane <n>: lane n's prefix, copied from lane 0's when it is missing or lane 0's prefix was
# made anew since. Run after create_prefix, before lane 0's server starts.
copy_lane() {
  local n=$1 dir=$LANES_DIR/$1 base=$BUILD_DIR/wineprefix
  local prefix; prefix=$(lane_prefix "$n")
  local base_id; base_id="$(stat -c %d:%i "$base") $(cat "$base/.update-timestamp" 2>/dev/null)"
  export WINEPREFIX=$prefix
  # A server of an earlier run that did not end (the run was killed) would serve the old registry.
  wineserver_running && wineserver -k >/dev/null 2>&1 && wineserver -w
  [ -f "$prefix/system.reg" ] && [ "$(cat "$dir/base-id" 2>/dev/null)" = "$base_id" ] && return 0
  rm -rf "$prefix" "$prefix.new" "$dir/base-id"
  mkdir -p "$dir"
  copy_prefix "$base" "$prefix.new" && mv "$prefix.new" "$prefix" || return 1
  echo "$base_id" >"$dir/base-id"
}

# prepare_lane <n>: lane n's prefix prepared like lane 0's, with COM7 on the lane's own modem
# folder, and its short-lived server ended at once (only tools/test runs programs in a lane, and
# the server saves the registry as it ends).
prepare_lane() {
  export WINEPREFIX; WINEPREFIX=$(lane_prefix "$1")
  local modem; modem=$(lane_modem_dir "$1")
  mkdir -p "$modem"
  prepare_prefix "$modem" >"$LANES_DIR/$1/prepare.log" 2>&1 || { cat "$LANES_DIR/$1/prepare.log" >&2; return 1; }
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
}

# wait_all <pid>...: waits for every one; fails when one failed.
wait_all() {
  local pid failed=0
  for pid in "$@"; do wait "$pid" || failed=1; done
  return $failed
}

# start_lanes <count>: lanes 0 to count-1 made, prepared and running, each described by
# lanes/<n>/lane.env. Lane 0 is the prefix, display and server of ensure_prefix, ensure_display
# and ensure_wineserver; the lanes are prepared beside it.
start_lanes() {
  local count=$1 n pids=()
  create_prefix
  # (A copy made while a server of tools/run keeps lane 0's registry may miss its latest changes;
  # prepare_prefix makes what the tests need.)
  for n in $(seq 1 $((count - 1))); do
    ( copy_lane "$n" ) & pids+=($!)
  done
  wait_all "${pids[@]}" || { log "a lane could not be copied (see $LANES_DIR)"; return 1; }
  pids=()
  ( prepare_prefix "$MODEM_DIR" ) & pids+=($!)
  for n in $(seq 1 $((count - 1))); do
    ( prepare_lane "$n" ) & pids+=($!)
  done
  wait_all "${pids[@]}" || { log "a prefix could not be prepared (see $LANES_DIR)"; return 1; }
  ensure_display
  ensure_wineserver
  write_lane_env 0 "$DISPLAY"
  [ "$count" -gt 1 ] || return 0
  # Each lane's display: Xvfb takes the first free display number itself (-displayfd), so that
  # two runs starting at once never share one.
  local displays=() i
  for n in $(seq 1 $((count - 1))); do
    rm -f "$LANES_DIR/$n/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$LANES_DIR/$n/display" >/dev/null 2>&1 &
    STARTED_LANE_XVFBS="$STARTED_LANE_XVFBS $!"
  done
  for n in $(seq 1 $((count - 1))); do
    for i in $(seq 1 100); do
      [ -s "$LANES_DIR/$n/display" ] && break
      sleep 0.05
    done
    displays[n]=:$(tr -dc 0-9 <"$LANES_DIR/$n/display")
    [ "${displays[n]}" != : ] || { log "no display for lane $n"; return 1; }
  done
  # Each lane's persistent server, and the prefix's services started at once on the lane's
  # display (as ensure_wineserver does for lane 0).
  pids=()
  for n in $(seq 1 $((count - 1))); do
    WINEPREFIX=$(lane_prefix "$n") wineserver -p >"$LANES_DIR/$n/wineserver.log" 2>&1
    STARTED_LANES="$STARTED_LANES $n"
    write_lane_env "$n" "${displays[n]}"
    ( export WINEPREFIX; WINEPREFIX=$(lane_prefix "$n"); DISPLAY=${displays[n]} wine cmd /c exit </dev/null >/dev/null 2>&1 ) &
    pids+=($!)
  done
  wait_all "${pids[@]}" || true
}

# write_lane_env <n> <display>: what tools/wine-test sets for a test that runs in lane n.
write_lane_env() {
  local n=$1 dir=$LANES_DIR/$1
  mkdir -p "$dir"
  local opened=$BUILD_DIR/fakebin/opened.txt
  [ "$n" -eq 0 ] || opened=$dir/opened.txt
  cat >"$dir/lane.env.new" <<ENV
export WINEPREFIX='$(lane_prefix "$n")' DISPLAY='$2'
export VEROMARK_MODEM_DIR='$(win_path "$(lane_modem_dir "$n")")'
export VEROMARK_OPENED_FILE='$(win_path "$opened")'
ENV
  mv "$dir/lane.env.new" "$dir/lane.env"
}

stop_lanes() {
  local n pid pids=()
  for n in $STARTED_LANES; do
    ( stop_modem "$(lane_modem_dir "$n")"
      WINEPREFIX=$(lane_prefix "$n") wineserver -k >/dev/null 2>&1 || true ) & pids+=($!)
  done
  wait_all "${pids[@]}" || true
  STARTED_LANES=""
  for pid in $STARTED_LANE_XVFBS; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  STARTED_LANE_XVFBS=""
}

stop_started() {
  stop_lanes
  if [ -n "$STARTED_REPORT_SERVER" ]; then
    kill "$STARTED_REPORT_SERVER" 2>/dev/null || true; wait "$STARTED_REPORT_SERVER" 2>/dev/null || true
    rm -f "$REPORT_STATE/server.pid"; STARTED_REPORT_SERVER=""
  fi
  stop_modem
  if [ -n "$STARTED_WINESERVER" ]; then wineserver -k >/dev/null 2>&1 || true; STARTED_WINESERVER=""; fi
  if [ -n "$STARTED_XVFB" ]; then kill "$STARTED_XVFB" 2>/dev/null || true; wait "$STARTED_XVFB" 2>/dev/null || true; STARTED_XVFB=""; fi
}

# Windows path of a file in the build tree (Wine maps / to Z:).
win_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

screenshot() { # screenshot <file.png>
  import -display "$DISPLAY" -window root "$1" 2>/dev/null
}

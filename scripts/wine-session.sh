# shellcheck shell=bash
# The Windows programs under Wine, as scripts/test-windows and scripts/windows-pictures run them:
# an X display of their own, a Wine prefix per build, and a purchase walked through the client
# against a demo store on 127.0.0.1. Sourced from the top of the work tree, after `set -euo
# pipefail`; the caller defines log and fail. Everything started here is stopped on exit
# (stop_session, installed as the EXIT trap; a caller that has more to stop calls it from its
# own trap).

# Whether this machine runs 32-bit Linux programs, which Wine's 32-bit half (wine32, and with it
# every 32-bit Windows program) is: a kernel built without IA-32 emulation answers "Exec format
# error". Asked with a tiny 32-bit program that only exits.
linux_runs_32bit() {
  local probe status=0
  probe=$(mktemp)
  python3 - "$probe" <<'PY'
import struct, sys
code = bytes.fromhex("b801000000" "31db" "cd80")  # exit(0) through int 0x80
base, header, entry_size = 0x08048000, 52, 32
ident = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
elf = ident + struct.pack("<HHIIIIIHHHHHH", 2, 3, 1, base + header + entry_size, header, 0, 0,
                          header, entry_size, 1, 0, 0, 0)
size = header + entry_size + len(code)
elf += struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000) + code
open(sys.argv[1], "wb").write(elf)
PY
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return "$status"
}

# Debian's wrapper runs the 32-bit loader whenever wine32 is installed, also where the kernel
# cannot run it, and then every program fails: there the 64-bit loader runs the 64-bit ones.
# wine_program is the same for commands that run outside this shell (env, unshare).
wine_program=(wine)
if [ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wine ] && ! linux_runs_32bit; then
  wine_program=(env WINELOADER=/usr/lib/wine/wine64 /usr/lib/wine/wine64)
  wine() { "${wine_program[@]}" "$@"; }
fi

# Each build has a Wine prefix of its own in its build tree (CTest's emulator uses it): the
# user's ~/.wine is never touched, and a broken prefix is fixed by deleting the build folder.
export WINEDEBUG=-all
prefixes=()
store_pid=""
xvfb_pid=""
compositor_pid=""
stop_session() {
  local p
  if [ -n "$store_pid" ]; then kill "$store_pid" 2>/dev/null || true; fi
  for p in "${prefixes[@]}"; do WINEPREFIX="$p" wineserver -k 2>/dev/null || true; done
  if [ -n "$compositor_pid" ]; then kill "$compositor_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap stop_session EXIT

# An X display of our own for the windows of the kit's tests, the gallery and the client (Xvfb
# picks a free number and writes it to the descriptor), and a compositing manager on it: without
# one, Wine drops the alpha of layered windows (the shadow turns black), and nothing tells the
# program. The screen is 1920 x 1200 unless a size is given: large enough that the main window
# at 150 % (1317 x 987) opens at that scale rather than shrunk to fit.
start_display() {  # [WIDTHxHEIGHT]
  local display_file display_number
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${1:-1920x1200}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [ -s "$display_file" ]; then break; fi
    sleep 0.1
  done
  display_number=$(head -n 1 "$display_file")
  rm -f "$display_file"
  [ -n "$display_number" ] || fail "Xvfb did not start"
  export DISPLAY=":$display_number"
  xcompmgr >/dev/null 2>&1 &
  compositor_pid=$!
}

# Runs a command on a screen of another size and DPI, as a buyer's laptop has, then returns to
# the session's display. The prefix's server is stopped on both sides: Wine's desktop process
# belongs to the display it started on.
on_screen() {  # WIDTHxHEIGHT, dpi, command...
  local size=$1 dpi=$2 status=0
  local saved_display=$DISPLAY saved_xvfb=$xvfb_pid saved_compositor=$compositor_pid
  shift 2
  wineserver -k 2>/dev/null || true
  start_display "$size"
  set_logpixels "$dpi"
  "$@" || status=$?
  set_logpixels 96
  wineserver -k 2>/dev/null || true
  kill "$compositor_pid" "$xvfb_pid" 2>/dev/null || true
  DISPLAY=$saved_display xvfb_pid=$saved_xvfb compositor_pid=$saved_compositor
  export DISPLAY
  return "$status"
}

# Makes WINEPREFIX the prefix at $1 (created on first use) with one persistent server for all
# that runs in it: every test case is its own Wine process, and each would otherwise start and
# stop a server of its own. wineboot starts the prefix's services with their output going
# nowhere: started by a test instead, they would inherit the pipe CTest reads and hold its test
# listing open. A server left running in the prefix (an earlier run, a manual session) is used as
# it is. With "fonts", the faces the layouts name (微软雅黑, 宋体), which are Windows' own, are
# mapped to the CJK face Debian ships (a .reg file with CJK names must be UTF-16 for regedit),
# and the screen's DPI is set to 96 (100 %): a run that ended inside a 144-dpi step would
# otherwise leave the prefix at 150 %. With "bare", the prefix is as Wine makes it.
use_prefix() {  # folder, fonts|bare
  export WINEPREFIX="$PWD/$1"
  if [[ " ${prefixes[*]} " != *" $WINEPREFIX "* ]]; then prefixes+=("$WINEPREFIX"); fi
  # A prefix made before Wine's 32-bit half was installed has no 32-bit system (syswow64 is
  # empty), and Debian's wrapper then starts even Wine's own tools through the 32-bit loader,
  # which fails in it ("could not load kernel32.dll"): such a prefix is made anew.
  if [ -f "$WINEPREFIX/system.reg" ] && [ -x /usr/lib/wine/wine ] && linux_runs_32bit &&
    [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    log "making the Wine prefix $1 anew: it was made without Wine's 32-bit half"
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  wineserver -p 2>/dev/null || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating the Wine prefix $1"
    wine wineboot -i </dev/null >/dev/null 2>&1
  else
    wine wineboot </dev/null >/dev/null 2>&1
  fi
  [ "$2" = fonts ] || return 0
  local fonts_reg="$WINEPREFIX/drive_c/tarnwick-fonts.reg"
  {
    printf '\xff\xfe'
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
      '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
      '"微软雅黑"="WenQuanYi Micro Hei"' '"Microsoft YaHei"="WenQuanYi Micro Hei"' \
      '"宋体"="WenQuanYi Micro Hei"' '"SimSun"="WenQuanYi Micro Hei"' '' \
      '[HKEY_CURRENT_USER\Control Panel\Desktop]' '"LogPixels"=dword:00000060' |
      iconv -f UTF-8 -t UTF-16LE
  } >"$fonts_reg"
  wine regedit /S 'C:\tarnwick-fonts.reg' </dev/null >/dev/null 2>&1
}

# The screen's DPI of the prefix, read by each Wine process as it starts.
set_logpixels() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    </dev/null >/dev/null 2>&1
}

# A purchase walked through the client under Wine: tarnwick-walkthrough.exe (the client with a
# driver) buys an order from a Linux demo store on 127.0.0.1 over TLS (product page, the QR code,
# paid through the QR's URL, the downloads with a pause, the end box) and must end with exit code
# 0, a picture of every page (in WORK/out) and files that are byte for byte the store's. The
# order's files are random bytes made here, under Chinese names. With a channel, the program runs
# as a copy named as a channel's (tarnwick-walkthrough_ch7.exe), and every store request must
# carry that channel and a User-Agent that starts as given (the system's real version). The
# downloads go to WORK/out/downloads, or to the folder WALK_SAVE names (a C:\ path, as a buyer's
# would read in the pictures).
walk_purchase() {  # build folder, work folder[, channel, User-Agent start]
  local build=$1 walk=$2 channel=${3:-} agent=${4:-} page f store_url store_ca program
  local save_args=() saved="$2/out/downloads"
  if [ -n "${WALK_SAVE:-}" ]; then
    save_args=(--save "$WALK_SAVE")
    saved="$WINEPREFIX/drive_c/$(echo "${WALK_SAVE#C:\\}" | tr '\\' /)"
    rm -rf "$saved"
  fi
  rm -rf "$walk"
  mkdir -p "$walk/store"
  for f in game-part1.bin:3000000 game-part2.bin:1200000 trainer.bin:300000; do
    head -c "${f#*:}" /dev/urandom >"$walk/store/${f%%:*}"
  done
  python3 - "$walk/store/scenario.json" <<'PY'
import json, sys
with open("tools/demo-store/scenarios/sample.json", encoding="utf-8") as f:
    scenario = json.load(f)
scenario["product"]["slides"] = []
# The largest file is throttled (3 s) so that the walk's pause lands in the middle of a transfer:
# unthrottled, the files could all arrive before the pause, and the walk would end without its
# picture of the paused list.
scenario["files"] = [
    {"name": "游戏本体", "file": "game-part1.bin", "source": "game-part1.bin",
     "fault": {"throttle": 1000000}},
    {"name": "资料片", "file": "game-part2.bin", "source": "game-part2.bin"},
    {"name": "修改器", "file": "trainer.bin", "source": "trainer.bin"},
    {"name": "安装教程", "file": "readme.txt", "content": "1. 解压\n2. 安装\n"},
]
scenario["behaviour"]["auto_pay_seconds"] = 0
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(scenario, f, ensure_ascii=False)
PY
  printf '1. 解压\n2. 安装\n' >"$walk/store/readme.txt"
  build/default/tools/demo-store/demo-store --scenario "$walk/store/scenario.json" \
    --state "$walk/store/state" --port 0 --admin >"$walk/store/out.txt" 2>&1 </dev/null &
  store_pid=$!
  for _ in $(seq 100); do
    if grep -q '^ca ' "$walk/store/out.txt"; then break; fi
    sleep 0.1
  done
  store_url=$(sed -n 's/^listening //p' "$walk/store/out.txt")
  store_ca=$(sed -n 's/^ca //p' "$walk/store/out.txt")
  if [ -z "$store_url" ] || [ -z "$store_ca" ]; then
    cat "$walk/store/out.txt" >&2
    fail "the demo store did not start"
  fi
  program="$build/tools/walkthrough/tarnwick-walkthrough.exe"
  if [ -n "$channel" ]; then
    mkdir -p "$walk/program"
    cp "$program" "$walk/program/tarnwick-walkthrough_$channel.exe"
    program="$walk/program/tarnwick-walkthrough_$channel.exe"
  fi
  TARNWICK_STORE_URL="$store_url" TARNWICK_STORE_CA="$store_ca" \
    wine "$program" --out "$walk/out" "${save_args[@]}" --timeout 200 </dev/null
  if [ -n "$channel" ]; then
    curl -sS --fail --cacert "$store_ca" "$store_url/_admin/requests" >"$walk/store/requests.json"
    python3 - "$walk/store/requests.json" "$channel" "$agent" <<'PY' ||
import json, sys
requests, channel, agent = json.load(open(sys.argv[1], encoding="utf-8")), sys.argv[2], sys.argv[3]
store = [r for r in requests if r["path"].startswith("/game")]
if not store:
    sys.exit("the store received no request")
for r in store:
    headers = {name.lower(): value for name, value in r["headers"]}
    if ("channel=" + channel) not in r["query"].split("&"):
        sys.exit("%s without channel=%s: %s" % (r["path"], channel, r["target"]))
    if not headers.get("user-agent", "").startswith(agent):
        sys.exit("%s with User-Agent %r, not starting %r"
                 % (r["path"], headers.get("user-agent"), agent))
print("test-windows: %d store requests with channel=%s and User-Agent %s"
      % (len(store), channel, headers.get("user-agent")))
PY
      fail "$walk: the store's requests"
  fi
  kill "$store_pid" 2>/dev/null || true
  wait "$store_pid" 2>/dev/null || true
  store_pid=""
  for page in 2-product 3-payment-qrcode 4-payment-scanned 5-download-list 6-download-progress \
      7-download-paused 8-finished; do
    [ -f "$walk/out/$page.png" ] || fail "no picture of $page"
  done
  for f in game-part1.bin game-part2.bin trainer.bin readme.txt; do
    cmp "$walk/store/$f" "$saved/$f"
  done
}

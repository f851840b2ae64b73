#!/usr/bin/env bash
# The client as a person meets it, driven by tarnwick-walkthrough against the local demo store
# over TLS, in a real window under Xvfb (Qt's offscreen platform where Xvfb is missing):
#   start-up : process start to the product page shown, 10 runs after one warm-up, median;
#   download : buying and downloading a 32-file order (64 MiB each, --quick: 8 MiB) with the walk's
#              pause and continue, under /usr/bin/time -v for the peak RSS, while a no-op posted to
#              the UI thread every 10 ms records how late it runs (longest and 99th percentile).
#   long order: an order of 100,000 files bought and its download page opened (no download), the
#              UI thread's longest delay from the payment on and the peak RSS (list-order.json).
#   peers    : the client from "开始下载" to the end-of-downloads box against curl --parallel and
#              aria2c on the same files served by nginx (client-peers.json).
#
#   bench/client/run.sh --build DIR --figures DIR [--quick]
# Writes startup.json and download.json into the figures folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=""
figures=""
file_mib=64
files=32
startup_runs=10
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$(realpath "$2"); shift ;;
    --figures) figures=$(realpath -m "$2"); shift ;;
    --quick) file_mib=8 ;;
    *) echo "usage: $0 --build DIR --figures DIR [--quick]" >&2; exit 64 ;;
  esac
  shift
done
[[ -n "$build" && -n "$figures" ]] || { echo "usage: $0 --build DIR --figures DIR [--quick]" >&2; exit 64; }
walkthrough="$build/tools/walkthrough/tarnwick-walkthrough"
store="$build/tools/demo-store/demo-store"
for program in "$walkthrough" "$store" /usr/bin/time; do
  [[ -x "$program" ]] || { echo "missing: $program" >&2; exit 2; }
done
mkdir -p "$figures"

# shellcheck source=bench/client/common.sh
source "$here/common.sh"

# ---- start-up ----
echo "start-up: $startup_runs runs after one warm-up ($display)..."
start_store "$root/tools/demo-store/scenarios/sample.json" "$work/store-startup"
# shellcheck disable=SC2016  # expanded by the inner shell
in_display bash -c '
  walkthrough=$1 out=$2 runs=$3
  mkdir -p "$out"
  for run in $(seq 0 "$runs"); do
    if ! "$walkthrough" --out "$out/$run" --stop-at-product --timeout 60 >"$out/run-$run.log" 2>&1; then
      echo "start-up run $run failed:" >&2; cat "$out/run-$run.log" >&2; exit 1
    fi
    # run 0 is the warm-up: it fills the page cache with the libraries and the skin
    [[ $run -eq 0 ]] || sed -n "s/^product-page-ms //p" "$out/run-$run.log"
  done' inner "$walkthrough" "$work/startup" "$startup_runs" >"$work/startup-ms.txt"
stop_store
python3 - "$work/startup-ms.txt" "$figures/startup.json" "$display" <<'PY'
import json, statistics, sys
runs = [float(line) for line in open(sys.argv[1]) if line.strip()]
if not runs:
    sys.exit("no start-up figure was printed")
median = statistics.median(runs)
json.dump({"runs_ms": runs, "median_ms": median, "display": sys.argv[3]}, open(sys.argv[2], "w"))
print(f"  product page after {median:.0f} ms (median of {len(runs)}; runs {', '.join(f'{r:.0f}' for r in runs)})")
PY

# ---- download with UI ticker and peak RSS ----
# One walk of an order through the real window under /usr/bin/time -v, with the UI ticker and a
# sampler of the client's open descriptors; the figures of the walk go to DIR/ui.txt, time.txt and
# fds.txt. Usage: measured_walk SCENARIO DIR FILES SIZE_BYTES [walkthrough options...]
measured_walk() {
  local scenario=$1 dir=$2 count=$3 size=$4
  shift 4
  start_store "$scenario" "$dir-store"
  mkdir -p "$dir/downloads"
  local walk_rc=0
  # The client is the child of /usr/bin/time. Its open descriptors are sampled every 20 ms by one
  # process below the client's priority that forks nothing, so that the sampling takes as little
  # as it can from the UI thread it runs beside.
  in_display bash -c '
    fds=$1; shift
    "$@" & walk=$!
    nice -n 10 python3 - "$walk" "$fds" <<"PY"
import os, sys, time
walk, out = int(sys.argv[1]), sys.argv[2]
def running(pid):
    try:
        return open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
peak = 0
while running(walk):
    try:
        for child in open(f"/proc/{walk}/task/{walk}/children").read().split():
            peak = max(peak, len(os.listdir(f"/proc/{child}/fd")))
    except OSError:
        pass
    time.sleep(0.02)
open(out, "w").write(f"{peak}\n")
PY
    wait "$walk"' inner "$dir/fds.txt" \
    /usr/bin/time -v -o "$dir/time.txt" \
    "$walkthrough" --out "$dir" --save "$dir/downloads" --timeout 900 \
    --measure-ui "$dir/ui.txt" "$@" >"$dir/walk.log" 2>&1 || walk_rc=$?
  stop_store
  if [[ $walk_rc -ne 0 ]]; then
    echo "the walk ended with $walk_rc:" >&2
    tail -20 "$dir/walk.log" >&2
    exit 1
  fi
  local complete
  complete=$(find "$dir/downloads" -name 'part*.bin' -size "${size}c" | wc -l)
  [[ $complete -eq $count ]] || { echo "only $complete of $count files arrived whole" >&2; exit 1; }
}

ui_runs=${TARNWICK_UI_RUNS:-3}
echo "download: $files files x $file_mib MiB through the client, $ui_runs runs ($display)..."
python3 - "$root/tools/demo-store/scenarios/sample.json" "$work/order.json" "$files" "$(( file_mib * 1048576 ))" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
count, size = int(sys.argv[3]), int(sys.argv[4])
scenario["files"] = [{"name": f"游戏本体（第{i + 1}部分）", "file": f"part{i + 1:02d}.bin",
                      "size": size} for i in range(count)]
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
for run in $(seq 1 "$ui_runs"); do
  measured_walk "$work/order.json" "$work/walk-$run" "$files" "$(( file_mib * 1048576 ))"
done
python3 - "$work" "$ui_runs" "$figures/download.json" "$files" "$file_mib" "$display" <<'PY'
import json, re, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
def ui_figures(ui, prefix, key):
    return {f"{key}_longest_ms": float(ui[f"{prefix}longest-ms"]),
            f"{key}_p99_ms": float(ui[f"{prefix}p99-ms"]), f"{key}_ticks": int(ui[f"{prefix}ticks"]),
            f"{key}_longest_at_s": float(ui[f"{prefix}longest-at-ms"]) / 1000,
            f"{key}_longest_busy_ms": float(ui[f"{prefix}longest-ui-busy-ms"]),
            f"{key}_longest_runqueue_ms": float(ui[f"{prefix}longest-ui-runqueue-ms"])}
def walk_figures(folder):
    ui = dict(line.split() for line in open(f"{folder}/ui.txt") if line.strip())
    time_text = open(f"{folder}/time.txt").read()
    rss_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", time_text).group(1))
    elapsed = re.search(r"Elapsed \(wall clock\) time .*: (?:(\d+):)?(\d+):([\d.]+)", time_text)
    elapsed_s = int(elapsed.group(1) or 0) * 3600 + int(elapsed.group(2)) * 60 + float(elapsed.group(3))
    # "ui": the whole walk, start-up included; "dl_ui": from the press of "开始下载" to the end.
    figures = {**ui_figures(ui, "", "ui"), **ui_figures(ui, "download-", "dl_ui")}
    figures.update({"peak_rss_mib": rss_kib / 1024, "elapsed_s": elapsed_s,
                    "peak_fds": int(open(f"{folder}/fds.txt").read().strip() or 0)})
    return figures
walks = [walk_figures(f"{work}/walk-{run}") for run in range(1, runs + 1)]
# The run with the median longest delay during the downloads gives the breakdown of its longest
# wait (both phases' breakdowns come from that run).
middle = sorted(walks, key=lambda w: w["dl_ui_longest_ms"])[len(walks) // 2]
figures = dict(middle)
figures.update({"files": int(sys.argv[4]), "file_mib": int(sys.argv[5]), "display": sys.argv[6],
                "runs": walks,
                "peak_rss_mib": statistics.median(w["peak_rss_mib"] for w in walks)})
for key in ("ui_longest_ms", "ui_p99_ms", "dl_ui_longest_ms", "dl_ui_p99_ms"):
    figures[key] = statistics.median(w[key] for w in walks)
json.dump(figures, open(sys.argv[3], "w"))
runs_of = lambda key: ", ".join(f"{w[key]:.1f}" for w in walks)
print(f"  UI delay during the downloads: longest {figures['dl_ui_longest_ms']:.1f} ms (runs "
      f"{runs_of('dl_ui_longest_ms')}), p99 {figures['dl_ui_p99_ms']:.1f} ms (runs {runs_of('dl_ui_p99_ms')})")
print(f"  UI delay over the whole walk: longest {figures['ui_longest_ms']:.1f} ms (runs "
      f"{runs_of('ui_longest_ms')}), p99 {figures['ui_p99_ms']:.1f} ms (runs {runs_of('ui_p99_ms')}); "
      f"peak RSS {figures['peak_rss_mib']:.0f} MiB")
PY

# ---- an order of 2,000 small files through the real window ----
big_files=${TARNWICK_BIG_ORDER_FILES:-2000}
echo "download: an order of $big_files files x 64 KiB through the client ($display)..."
write_order_scenario "$work/big-order.json" "$big_files" 4 65536
measured_walk "$work/big-order.json" "$work/big-walk" "$big_files" 65536 --no-pause --no-capture
# The durable peer: the same files from the same store by curl, then synced (common.sh).
mkdir -p "$work/big-curl"
big_curl_s=$(curl_sync_seconds "$work/big-order.json" "$big_files" 4 65536 "$work/big-curl/peer")
python3 - "$work/big-walk" "$figures/big-order.json" "$big_files" "$big_curl_s" <<'PY'
import json, re, sys
folder = sys.argv[1]
curl_sync_s = float(sys.argv[4])
ui = dict(line.split() for line in open(f"{folder}/ui.txt") if line.strip())
time_text = open(f"{folder}/time.txt").read()
rss_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", time_text).group(1))
download_ms = None
for line in open(f"{folder}/walk.log", encoding="utf-8", errors="replace"):
    if line.startswith("download-ms "):
        download_ms = int(line.split()[1])
figures = {"files": int(sys.argv[3]), "file_kib": 64, "download_s": (download_ms or 0) / 1000,
           "peak_rss_mib": rss_kib / 1024, "peak_fds": int(open(f"{folder}/fds.txt").read().strip() or 0),
           "ui_longest_ms": float(ui["longest-ms"]), "ui_p99_ms": float(ui["p99-ms"]),
           "ui_ticks": int(ui["ticks"]), "dl_ui_longest_ms": float(ui["download-longest-ms"]),
           "dl_ui_p99_ms": float(ui["download-p99-ms"]), "curl_sync_s": curl_sync_s}
figures["ratio_to_curl_sync"] = figures["download_s"] / curl_sync_s
json.dump(figures, open(sys.argv[2], "w"))
print(f"  {figures['files']} files: \"开始下载\" to the end box {figures['download_s']:.2f} s against curl + "
      f"sync -f {curl_sync_s:.2f} s (ratio {figures['ratio_to_curl_sync']:.2f}, goal <= 0.90), peak RSS "
      f"{figures['peak_rss_mib']:.0f} MiB, peak descriptors {figures['peak_fds']}, UI longest / p99 "
      f"{figures['dl_ui_longest_ms']:.1f} / {figures['dl_ui_p99_ms']:.1f} ms during the downloads, "
      f"{figures['ui_longest_ms']:.1f} / {figures['ui_p99_ms']:.1f} ms over the whole walk")
PY

# ---- an order of 100,000 files: its download page opened and started ----
"$here/long_order.sh" --build "$build" --figures "$figures"
# ---- the same order downloaded to the end, with a pause, against curl + sync ----
"$here/long_order.sh" --build "$build" --figures "$figures" --to-the-end \
  --runs "${TARNWICK_LONG_ORDER_ROUNDS:-3}"

# ---- the whole client against curl and aria2c on the same files ----
# From the press of "开始下载" to the end-of-downloads box, the client fetching the order's files
# from nginx (the store hands out nginx's addresses), against curl --parallel and aria2c on the
# same URLs, in turn, every download checked byte for byte; the median of the rounds.
rounds=${TARNWICK_CLIENT_ROUNDS:-3}
for tool in nginx curl aria2c openssl; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
echo "client against peers: $files files x $file_mib MiB from nginx, $rounds rounds ($display)..."
chmod 755 "$work"  # nginx workers run as another user
mkdir -p "$work/www" "$work/peer-out"
for i in $(seq 1 "$files"); do
  name=$(printf 'part%02d.bin' "$i")
  openssl enc -aes-128-ctr -pass pass:tarnwick -nosalt -pbkdf2 </dev/zero 2>/dev/null |
    head -c $(( file_mib * 1048576 )) >"$work/www/$name" || true  # the generator ends by SIGPIPE
  # Every file different: the first bytes carry its name.
  printf '%s' "$name" | dd of="$work/www/$name" conv=notrunc status=none
done
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 - "$root/tools/demo-store/scenarios/sample.json" "$work/peers.json" "$files" "$nginx_port" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
count, port = int(sys.argv[3]), int(sys.argv[4])
scenario["files"] = [{"name": f"游戏本体（第{i}部分）", "file": f"part{i:02d}.bin",
                      "url": f"https://127.0.0.1:{port}/part{i:02d}.bin"} for i in range(1, count + 1)]
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
start_store "$work/peers.json" "$work/store-peers"
# nginx presents the store's own server certificate, so the client trusts it as it trusts the store.
# shellcheck source=bench/nginx_conf.sh
source "$root/bench/nginx_conf.sh"
write_nginx_conf "$work/nginx.conf" "$work" "$nginx_port" "$work/store-peers/server.pem" \
  "$work/store-peers/server.key" "$work/www"
nginx -c "$work/nginx.conf" -e "$work/nginx-error.log" &
nginx_pid=$!
stop_nginx() { kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; }
trap 'stop_nginx; cleanup' EXIT
for _ in $(seq 50); do
  curl -sf --cacert "$TARNWICK_STORE_CA" -o /dev/null -r 0-0 "https://127.0.0.1:$nginx_port/part01.bin" && break
  sleep 0.1
done
peer_urls=() curl_args=()
for i in $(seq 1 "$files"); do
  name=$(printf 'part%02d.bin' "$i")
  peer_urls+=("https://127.0.0.1:$nginx_port/$name")
  curl_args+=(-o "$work/peer-out/$name" "https://127.0.0.1:$nginx_port/$name")
done
printf '%s\n' "${peer_urls[@]}" >"$work/peer-list.txt"
verify_peer_out() {  # folder
  for i in $(seq 1 "$files"); do
    name=$(printf 'part%02d.bin' "$i")
    cmp -s "$work/www/$name" "$1/$name" || { echo "MISMATCH $name in $1" >&2; exit 1; }
  done
}
wall_of() {  # command...: prints the wall seconds
  local started ended
  started=$(date +%s.%N)
  "$@" >"$work/peer-run.log" 2>&1 || { echo "FAILED: $1" >&2; tail -20 "$work/peer-run.log" >&2; exit 1; }
  ended=$(date +%s.%N)
  python3 -c "print($ended - $started)"
}
: >"$work/peer-times.txt"
tools=(client curl aria2c)
for round in $(seq 0 $(( rounds - 1 ))); do
  for step in 0 1 2; do
    tool=${tools[$(( (round + step) % 3 ))]}
    rm -rf "$work/peer-out" "$work/client-walk"
    mkdir -p "$work/peer-out"
    sync
    case "$tool" in
      client)
        in_display "$walkthrough" --out "$work/client-walk" --save "$work/peer-out" --no-pause \
          --no-capture --timeout 900 >"$work/client-walk.log" 2>&1 || {
          echo "the client's walk failed:" >&2; tail -20 "$work/client-walk.log" >&2; exit 1; }
        seconds=$(sed -n 's/^download-ms //p' "$work/client-walk.log" | python3 -c 'import sys; print(int(sys.stdin.read()) / 1000)')
        ;;
      curl) seconds=$(wall_of curl -s --parallel --parallel-max 32 --cacert "$TARNWICK_STORE_CA" "${curl_args[@]}") ;;
      aria2c) seconds=$(wall_of aria2c -q -j 32 -x 1 --ca-certificate="$TARNWICK_STORE_CA" \
        --file-allocation=none --allow-overwrite=true --auto-file-renaming=false \
        -d "$work/peer-out" -i "$work/peer-list.txt") ;;
    esac
    verify_peer_out "$work/peer-out"
    echo "$tool $seconds" >>"$work/peer-times.txt"
    echo "  round $round: $tool $seconds s"
  done
done
stop_nginx
stop_store
python3 - "$work/peer-times.txt" "$figures/client-peers.json" "$files" "$file_mib" "$(uptime)" <<'PY'
import json, statistics, sys
times = {}
for line in open(sys.argv[1]):
    tool, seconds = line.split()
    times.setdefault(tool, []).append(float(seconds))
medians = {tool: statistics.median(runs) for tool, runs in times.items()}
faster = min(medians["curl"], medians["aria2c"])
figures = {"files": int(sys.argv[3]), "file_mib": int(sys.argv[4]), "runs_s": times,
           "median_s": medians, "ratio_to_faster_peer": medians["client"] / faster,
           "uptime": sys.argv[5]}
json.dump(figures, open(sys.argv[2], "w"))
print(f"  client {medians['client']:.2f} s, curl {medians['curl']:.2f} s, aria2c {medians['aria2c']:.2f} s "
      f"(medians of {len(times['client'])}); client / faster peer {figures['ratio_to_faster_peer']:.2f} "
      f"(goal <= 1.00); {sys.argv[5].strip()}")
PY

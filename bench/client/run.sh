#!/usr/bin/env bash
# The client as a person meets it, driven by tarnwick-walkthrough against the local demo store
# over TLS, in a real window under Xvfb (Qt's offscreen platform where Xvfb is missing):
#   start-up : process start to the product page shown, 10 runs after one warm-up, median;
#   download : buying and downloading a 32-file order (64 MiB each, --quick: 8 MiB) with the walk's
#              pause and continue, under /usr/bin/time -v for the peak RSS, while a no-op posted to
#              the UI thread every 10 ms records how late it runs (longest and 99th percentile).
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

work=$(mktemp -d /tmp/tarnwick-client-bench-XXXXXX)
store_pid=""
stop_store() {
  if [[ -n "$store_pid" ]]; then
    kill "$store_pid" 2>/dev/null || true
    wait "$store_pid" 2>/dev/null || true
    store_pid=""
  fi
}
cleanup() {
  stop_store
  rm -rf "$work"
}
trap cleanup EXIT

start_store() {  # scenario state-dir; exports the store's URL and CA for the client
  "$store" --scenario "$1" --state "$2" --port 0 >"$2.log" 2>&1 &
  store_pid=$!
  for _ in $(seq 100); do
    grep -q '^ca ' "$2.log" 2>/dev/null && break
    sleep 0.1
  done
  TARNWICK_STORE_URL=$(sed -n 's/^listening //p' "$2.log")
  TARNWICK_STORE_CA=$(sed -n 's/^ca //p' "$2.log")
  [[ -n "$TARNWICK_STORE_URL" && -n "$TARNWICK_STORE_CA" ]] || { cat "$2.log" >&2; exit 1; }
  export TARNWICK_STORE_URL TARNWICK_STORE_CA
}

# Runs a command in a display of its own: one X server for the whole command.
if command -v xvfb-run >/dev/null; then
  display="Xvfb 1280x1024x24"
  in_display() { xvfb-run -a -s '-screen 0 1280x1024x24' "$@"; }
else
  display="Qt offscreen"
  in_display() { QT_QPA_PLATFORM=offscreen "$@"; }
fi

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
echo "download: $files files x $file_mib MiB through the client ($display)..."
python3 - "$root/tools/demo-store/scenarios/sample.json" "$work/order.json" "$files" "$file_mib" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
count, mib = int(sys.argv[3]), int(sys.argv[4])
scenario["files"] = [{"name": f"游戏本体（第{i + 1}部分）", "file": f"part{i + 1:02d}.bin",
                      "size": mib * 1048576} for i in range(count)]
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
start_store "$work/order.json" "$work/store-order"
mkdir -p "$work/walk/downloads"
walk_rc=0
in_display /usr/bin/time -v -o "$work/time.txt" \
  "$walkthrough" --out "$work/walk" --save "$work/walk/downloads" --timeout 900 \
  --measure-ui "$work/ui.txt" >"$work/walk.log" 2>&1 || walk_rc=$?
stop_store
if [[ $walk_rc -ne 0 ]]; then
  echo "the walk ended with $walk_rc:" >&2
  tail -20 "$work/walk.log" >&2
  exit 1
fi
complete=$(find "$work/walk/downloads" -name 'part*.bin' -size "$(( file_mib * 1048576 ))c" | wc -l)
[[ $complete -eq $files ]] || { echo "only $complete of $files files arrived whole" >&2; exit 1; }
python3 - "$work/ui.txt" "$work/time.txt" "$figures/download.json" "$files" "$file_mib" "$display" <<'PY'
import json, re, sys
ui = dict(line.split() for line in open(sys.argv[1]) if line.strip())
time_text = open(sys.argv[2]).read()
rss_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", time_text).group(1))
elapsed = re.search(r"Elapsed \(wall clock\) time .*: (?:(\d+):)?(\d+):([\d.]+)", time_text)
elapsed_s = int(elapsed.group(1) or 0) * 3600 + int(elapsed.group(2)) * 60 + float(elapsed.group(3))
figures = {"files": int(sys.argv[4]), "file_mib": int(sys.argv[5]), "display": sys.argv[6],
           "ui_longest_ms": float(ui["longest-ms"]), "ui_p99_ms": float(ui["p99-ms"]),
           "ui_ticks": int(ui["ticks"]), "ui_longest_at_s": float(ui["longest-at-ms"]) / 1000,
           "ui_longest_busy_ms": float(ui["longest-ui-busy-ms"]),
           "ui_longest_runqueue_ms": float(ui["longest-ui-runqueue-ms"]),
           "peak_rss_mib": rss_kib / 1024, "elapsed_s": elapsed_s}
json.dump(figures, open(sys.argv[3], "w"))
print(f"  UI delay longest {figures['ui_longest_ms']:.1f} ms, p99 {figures['ui_p99_ms']:.1f} ms "
      f"({figures['ui_ticks']} ticks; in the longest the UI thread ran {figures['ui_longest_busy_ms']:.1f} ms "
      f"and waited {figures['ui_longest_runqueue_ms']:.1f} ms for a processor); peak RSS {figures['peak_rss_mib']:.0f} MiB; walk {elapsed_s:.1f} s")
PY

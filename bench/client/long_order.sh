#!/usr/bin/env bash
# An order of 100,000 small files through the real window (Xvfb, Qt's offscreen platform where
# Xvfb is missing): the walk buys the order from the demo store, waits a second after the
# download page shows its list, presses "开始下载" and ends a second later. Per walk: the UI
# thread's longest and 99th-percentile tick delay from the payment to the list shown and from the
# press on, and the peak RSS of the whole run (/usr/bin/time -v); the medians of the walks go to
# list-order.json in the figures folder.
#
# With --to-the-end the walks download the whole order instead, with a pause and a continue
# shortly after the start: the UI figures and the peak RSS then cover the whole download, every
# file must arrive whole, and the time from "开始下载" to the end box is set against curl fetching
# the same files from the same store followed by `sync -f` (the promise the client gives: every
# file on the disk before the end); the figures go to long-order-to-the-end.json.
#
#   bench/client/long_order.sh --build DIR --figures DIR [--runs N] [--to-the-end]
# TARNWICK_LIST_ORDER_FILES sets the order's size (default 100000).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=""
figures=""
runs=3
to_the_end=0
usage() { echo "usage: $0 --build DIR --figures DIR [--runs N] [--to-the-end]" >&2; exit 64; }
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$(realpath "$2"); shift ;;
    --figures) figures=$(realpath -m "$2"); shift ;;
    --runs) runs=$2; shift ;;
    --to-the-end) to_the_end=1 ;;
    *) usage ;;
  esac
  shift
done
[[ -n "$build" && -n "$figures" && "$runs" =~ ^[1-9][0-9]*$ ]] || usage
walkthrough="$build/tools/walkthrough/tarnwick-walkthrough"
store="$build/tools/demo-store/demo-store"
for program in "$walkthrough" "$store" /usr/bin/time; do
  [[ -x "$program" ]] || { echo "missing: $program" >&2; exit 2; }
done
mkdir -p "$figures"
# shellcheck source=bench/client/common.sh
source "$here/common.sh"

list_files=${TARNWICK_LIST_ORDER_FILES:-100000}
if [[ $to_the_end -eq 1 ]]; then
  # shellcheck source=bench/client/long_order_to_the_end.sh
  source "$here/long_order_to_the_end.sh"
  exit 0
fi
echo "download page: an order of $list_files files opened and started, $runs walks ($display)..."
write_order_scenario "$work/list-order.json" "$list_files" 6 1024
for run in $(seq 1 "$runs"); do
  walk="$work/list-walk-$run"
  start_store "$work/list-order.json" "$walk-store"
  mkdir -p "$walk"
  in_display /usr/bin/time -v -o "$walk/time.txt" \
    "$walkthrough" --out "$walk" --save "$walk/downloads" --timeout 600 \
    --stop-at-list --measure-ui "$walk/ui.txt" >"$walk/walk.log" 2>&1 || {
    echo "walk $run of the long order failed:" >&2; tail -20 "$walk/walk.log" >&2; exit 1; }
  stop_store
  # Each walk's own figures stay beside the medians, the late ticks with them (ui.txt.late).
  mkdir -p "$figures/list-walk-$run"
  cp "$walk/ui.txt" "$walk/ui.txt.late" "$walk/time.txt" "$walk/walk.log" "$figures/list-walk-$run/"
done
python3 - "$work" "$runs" "$figures/list-order.json" "$list_files" <<'PY'
import json, re, statistics, sys
work, runs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[4])
def walk_figures(folder):
    ui = dict(line.split() for line in open(f"{folder}/ui.txt") if line.strip())
    time_text = open(f"{folder}/time.txt").read()
    rss_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", time_text).group(1))
    rows = None
    for line in open(f"{folder}/walk.log", encoding="utf-8", errors="replace"):
        if line.startswith("list-rows "):
            rows = int(line.split()[1])
    if rows != files:
        sys.exit(f"{folder}: the list shows {rows} rows, not {files}")
    # "paid": from the payment to the press of "开始下载" (the files fetched, the page built and
    # shown); "start": from the press for a second of downloads.
    return {"rows": rows, "peak_rss_mib": rss_kib / 1024,
            "paid_ui_longest_ms": float(ui["paid-longest-ms"]), "paid_ui_p99_ms": float(ui["paid-p99-ms"]),
            "paid_ui_ticks": int(ui["paid-ticks"]),
            "paid_ui_longest_busy_ms": float(ui["paid-longest-ui-busy-ms"]),
            "start_ui_longest_ms": float(ui["download-longest-ms"]),
            "start_ui_p99_ms": float(ui["download-p99-ms"]), "start_ui_ticks": int(ui["download-ticks"]),
            "start_ui_longest_busy_ms": float(ui["download-longest-ui-busy-ms"]),
            "ui_longest_ms": float(ui["longest-ms"]), "ui_p99_ms": float(ui["p99-ms"])}
walks = [walk_figures(f"{work}/list-walk-{run}") for run in range(1, runs + 1)]
figures = {"files": files, "rows": files, "runs": walks}
for key in ("peak_rss_mib", "paid_ui_longest_ms", "paid_ui_p99_ms", "paid_ui_longest_busy_ms",
            "start_ui_longest_ms", "start_ui_p99_ms", "start_ui_longest_busy_ms", "ui_longest_ms",
            "ui_p99_ms"):
    figures[key] = statistics.median(w[key] for w in walks)
json.dump(figures, open(sys.argv[3], "w"))
runs_of = lambda key: ", ".join(f"{w[key]:.1f}" for w in walks)
print(f"  {files} files, medians of {len(walks)} walks:\n"
      f"    UI longest / p99 tick delay, payment to the list shown: {figures['paid_ui_longest_ms']:.1f} / "
      f"{figures['paid_ui_p99_ms']:.1f} ms (runs {runs_of('paid_ui_longest_ms')} / {runs_of('paid_ui_p99_ms')}; "
      f"UI's own work in the longest {runs_of('paid_ui_longest_busy_ms')} ms)\n"
      f"    UI longest / p99 tick delay, a second from \"开始下载\": {figures['start_ui_longest_ms']:.1f} / "
      f"{figures['start_ui_p99_ms']:.1f} ms (runs {runs_of('start_ui_longest_ms')} / {runs_of('start_ui_p99_ms')}; "
      f"UI's own work in the longest {runs_of('start_ui_longest_busy_ms')} ms)\n"
      f"    peak RSS {figures['peak_rss_mib']:.0f} MiB (runs {runs_of('peak_rss_mib')}); goals < 16 ms, < 250 MiB")
PY

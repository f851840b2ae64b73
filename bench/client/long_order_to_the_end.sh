# The long order downloaded to the end (sourced by long_order.sh --to-the-end, which sets
# $walkthrough, $store, $work, $figures, $runs and $list_files and the helpers of common.sh).
# Per round: the walk through the window (a pause 0.7 s after "开始下载", a continue 0.4 s later,
# then every file to the end box), then curl_sync_seconds (common.sh) on the same files.

echo "download page: an order of $list_files files downloaded to the end with a pause, $runs rounds ($display)..."
write_order_scenario "$work/list-order.json" "$list_files" 6 1024
digits=6
for run in $(seq 1 "$runs"); do
  walk="$work/end-walk-$run"
  start_store "$work/list-order.json" "$walk-store"
  mkdir -p "$walk/downloads"
  sync
  in_display /usr/bin/time -v -o "$walk/time.txt" \
    "$walkthrough" --out "$walk" --save "$walk/downloads" --timeout 3600 \
    --measure-ui "$walk/ui.txt" >"$walk/walk.log" 2>&1 || {
    echo "walk $run of the long order failed:" >&2; tail -20 "$walk/walk.log" >&2; exit 1; }
  stop_store
  complete=$(find "$walk/downloads" -name 'part*.bin' -size 1024c | wc -l)
  [[ $complete -eq $list_files ]] || {
    echo "walk $run: only $complete of $list_files files arrived whole" >&2; exit 1; }
  rm -rf "$walk/downloads"

  # The same files from a fresh store, by curl, made durable.
  mkdir -p "$work/end-curl-$run"
  curl_sync_seconds "$work/list-order.json" "$list_files" "$digits" 1024 "$work/end-curl-$run/peer" \
    >"$work/end-curl-$run/seconds.txt"
done

python3 - "$work" "$runs" "$figures/long-order-to-the-end.json" "$list_files" <<'PY'
import json, re, statistics, sys
work, runs, out, files = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
def round_figures(run):
    folder = f"{work}/end-walk-{run}"
    ui = dict(line.split() for line in open(f"{folder}/ui.txt") if line.strip())
    time_text = open(f"{folder}/time.txt").read()
    rss_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", time_text).group(1))
    download_ms = None
    for line in open(f"{folder}/walk.log", encoding="utf-8", errors="replace"):
        if line.startswith("download-ms "):
            download_ms = int(line.split()[1])
    if download_ms is None:
        sys.exit(f"{folder}: the walk printed no download time")
    curl_s = float(open(f"{work}/end-curl-{run}/seconds.txt").read())
    return {"download_s": download_ms / 1000, "curl_sync_s": curl_s,
            "ratio_to_curl_sync": download_ms / 1000 / curl_s, "peak_rss_mib": rss_kib / 1024,
            "ui_longest_ms": float(ui["longest-ms"]), "ui_p99_ms": float(ui["p99-ms"]),
            "dl_ui_longest_ms": float(ui["download-longest-ms"]),
            "dl_ui_p99_ms": float(ui["download-p99-ms"])}
rounds = [round_figures(run) for run in range(1, runs + 1)]
figures = {"files": files, "file_bytes": 1024, "rounds": rounds}
for key in rounds[0]:
    figures[key] = statistics.median(r[key] for r in rounds)
json.dump(figures, open(out, "w"))
runs_of = lambda key, f="{:.1f}": ", ".join(f.format(r[key]) for r in rounds)
print(f"  {files} files to the end, medians of {len(rounds)} rounds:\n"
      f"    \"开始下载\" to the end box {figures['download_s']:.1f} s (rounds {runs_of('download_s')}), "
      f"curl + sync -f {figures['curl_sync_s']:.1f} s (rounds {runs_of('curl_sync_s')}), "
      f"ratio {figures['ratio_to_curl_sync']:.2f} (rounds {runs_of('ratio_to_curl_sync', '{:.2f}')}; goal <= 0.90)\n"
      f"    UI longest / p99 tick delay over the whole walk {figures['ui_longest_ms']:.1f} / "
      f"{figures['ui_p99_ms']:.1f} ms (longest per round {runs_of('ui_longest_ms')}; goal < 16 ms)\n"
      f"    peak RSS {figures['peak_rss_mib']:.0f} MiB (rounds {runs_of('peak_rss_mib', '{:.0f}')}; goal < 250 MiB)")
PY

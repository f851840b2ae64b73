#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the figures scripts/bench collected in one run.

    bench/report.py --figures DIR --command "scripts/bench" --out bench/RESULTS.md

DIR holds identity.json (Google Benchmark's JSON), engine.jsonl (one line per file set from
bench/download/run.sh), startup.json, download.json and client-peers.json (bench/client/run.sh),
and, when the Windows build was measured, wine.jsonl (bench/download/wine.sh).
"""
import argparse
import datetime
import json
import os
import platform
import statistics
import sys


def machine_line():
    model = "unknown processor"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    ram_gib = 0.0
    with open("/proc/meminfo") as meminfo:
        for line in meminfo:
            if line.startswith("MemTotal:"):
                ram_gib = int(line.split()[1]) / 1024 / 1024
    return f"{model}, {os.cpu_count()} cores, {ram_gib:.0f} GiB RAM, Linux {platform.release()}"


def fingerprint_median_ms(path):
    report = json.load(open(path))
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            return entry["real_time"] * scale[entry["time_unit"]], entry.get("repetitions", 20)
    sys.exit("identity.json has no median")


def verdict(ok):
    return "yes" if ok else "**no**"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--figures", required=True)
    parser.add_argument("--command", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    fig = lambda name: os.path.join(args.figures, name)

    fingerprint_ms, repetitions = fingerprint_median_ms(fig("identity.json"))
    engine_sets = [json.loads(line) for line in open(fig("engine.jsonl")) if line.strip()]
    startup = json.load(open(fig("startup.json")))
    download = json.load(open(fig("download.json")))
    peers_path = fig("client-peers.json")
    peers = json.load(open(peers_path)) if os.path.exists(peers_path) else None

    rows = []  # figure, tarnwick, curl, aria2c, vs curl, vs aria2c, goal, met
    rows.append([f"`BuildFingerprint`, median of {repetitions}", f"{fingerprint_ms:.2f} ms",
                 "", "", "", "", "< 20 ms", verdict(fingerprint_ms < 20)])
    for engine_set in engine_sets:
        ours, curl, aria = engine_set["engine"], engine_set["curl"], engine_set["aria2c"]
        wall_vs_curl = ours["wall_s"] / curl["wall_s"]
        wall_vs_aria = ours["wall_s"] / aria["wall_s"]
        cpu_vs_curl = ours["cpu_s_per_gib"] / curl["cpu_s_per_gib"]
        cpu_vs_aria = ours["cpu_s_per_gib"] / aria["cpu_s_per_gib"]
        label = engine_set["label"]
        # The goal is read on the round-by-round ratio (the engine against the faster peer of the
        # same round), which a slow spell of the shared machine moves less than a ratio of medians.
        round_ratios = engine_set.get("round_ratios") or [min(wall_vs_curl, wall_vs_aria)]
        round_median = statistics.median(round_ratios)
        rows.append([f"Engine wall time, {label} (round by round: median {round_median:.2f} of "
                     f"the faster peer)", f"{ours['wall_s']:.2f} s",
                     f"{curl['wall_s']:.2f} s", f"{aria['wall_s']:.2f} s",
                     f"{wall_vs_curl:.2f}", f"{wall_vs_aria:.2f}",
                     "≤ 0.90 × the faster peer, round by round", verdict(round_median <= 0.90)])
        cpu_goal = engine_set.get("cpu_goal", True)
        rows.append([f"Engine CPU per GiB, {label}", f"{ours['cpu_s_per_gib']:.2f} s",
                     f"{curl['cpu_s_per_gib']:.2f} s", f"{aria['cpu_s_per_gib']:.2f} s",
                     f"{cpu_vs_curl:.2f}", f"{cpu_vs_aria:.2f}",
                     "≤ 1.00 × curl" if cpu_goal else "none set",
                     verdict(cpu_vs_curl <= 1.00) if cpu_goal else ""])
    runs = len(startup["runs_ms"])
    rows.append([f"Start-up: process start to product page, median of {runs}",
                 f"{startup['median_ms']:.0f} ms", "", "", "", "", "none set", ""])
    order = f"{download['files']} files x {download['file_mib']} MiB"
    ui_runs = download.get("runs", [download])
    spread = lambda key: ", ".join(f"{run[key]:.1f}" for run in ui_runs)
    rows.append([f"UI during the downloads (\"开始下载\" to the end box): longest delay of the "
                 f"10 ms UI tick, {order}, median of {len(ui_runs)} "
                 f"(runs {spread('dl_ui_longest_ms')})",
                 f"{download['dl_ui_longest_ms']:.1f} ms", "", "", "", "", "< 16 ms (one frame)",
                 verdict(download["dl_ui_longest_ms"] < 16)])
    rows.append([f"UI during the downloads: 99th-percentile delay, median of {len(ui_runs)} "
                 f"(runs {spread('dl_ui_p99_ms')})",
                 f"{download['dl_ui_p99_ms']:.1f} ms", "", "", "", "", "< 5 ms",
                 verdict(download["dl_ui_p99_ms"] < 5)])
    rows.append([f"UI over the whole walk (start-up, first paint and pages included): longest / "
                 f"99th-percentile delay, median of {len(ui_runs)} (runs {spread('ui_longest_ms')} / "
                 f"{spread('ui_p99_ms')})",
                 f"{download['ui_longest_ms']:.1f} / {download['ui_p99_ms']:.1f} ms", "", "", "", "",
                 "none set", ""])
    rows.append([f"Peak RSS of the client, {order}", f"{download['peak_rss_mib']:.0f} MiB",
                 "", "", "", "", "none set", ""])
    big_path = fig("big-order.json")
    big = json.load(open(big_path)) if os.path.exists(big_path) else None
    if big:
        big_order = f"order of {big['files']} files x {big['file_kib']} KiB"
        rows.append([f"Client: \"开始下载\" to the end-of-downloads box, {big_order}",
                     f"{big['download_s']:.2f} s", "", "", "", "", "completes, every file whole",
                     "yes"])
        rows.append([f"Peak RSS / peak open descriptors of the client, {big_order}",
                     f"{big['peak_rss_mib']:.0f} MiB / {big['peak_fds']}", "", "", "", "",
                     "bounded by the workers, not the files", ""])
        rows.append([f"UI: longest / 99th-percentile tick delay, {big_order}, during the "
                     f"downloads; over the whole walk",
                     f"{big['dl_ui_longest_ms']:.1f} / {big['dl_ui_p99_ms']:.1f} ms; "
                     f"{big['ui_longest_ms']:.1f} / {big['ui_p99_ms']:.1f} ms", "", "", "", "",
                     "none set", ""])
    long_path = fig("list-order.json")
    long_order = json.load(open(long_path)) if os.path.exists(long_path) else None
    if long_order:
        rows.append([f"UI: longest / 99th-percentile tick delay from the payment to the download "
                     f"page shown, order of {long_order['files']} files",
                     f"{long_order['paid_ui_longest_ms']:.1f} / {long_order['paid_ui_p99_ms']:.1f} ms",
                     "", "", "", "", "< 16 ms (one frame)",
                     verdict(long_order["paid_ui_longest_ms"] < 16)])
        if "start_ui_longest_ms" in long_order:
            rows.append([f"UI: longest / 99th-percentile tick delay for a second from the press of "
                         f"\"开始下载\", order of {long_order['files']} files",
                         f"{long_order['start_ui_longest_ms']:.1f} / {long_order['start_ui_p99_ms']:.1f} ms",
                         "", "", "", "", "< 16 ms (one frame)",
                         verdict(long_order["start_ui_longest_ms"] < 16)])
        rows.append([f"Peak RSS of the client, order of {long_order['files']} files opened and started",
                     f"{long_order['peak_rss_mib']:.0f} MiB", "", "", "", "", "< 250 MiB",
                     verdict(long_order["peak_rss_mib"] < 250)])
    wine_path = fig("wine.jsonl")
    wine_sets = ([json.loads(line) for line in open(wine_path) if line.strip()]
                 if os.path.exists(wine_path) else [])
    for wine in wine_sets:
        linux_wall, wine_wall = wine["linux"]["wall_s"], wine["wine"]["wall_s"]
        rows.append([f"Engine wall time, {wine['label']} (Linux's engine in the peer column)",
                     f"{wine_wall:.2f} s", f"{linux_wall:.2f} s", "",
                     f"{wine_wall / linux_wall:.2f}", "", "none (Wine's cost)", ""])
    big_text = ""
    if wine_sets:
        big_text += """- Windows under Wine: `bench/download/wine.sh` builds the engine driver for Linux and, with
  MinGW-w64 on the libraries of `scripts/windows-deps`, for Windows, and runs the two in turn
  (three rounds, medians) on 32 files from the same nginx. Under Wine every receive is a round trip
  to the Wine server: the figure is Wine's cost, not a measure of Windows.
"""
    if big:
        big_text += f"""- Order of any size: the same walk (`--no-pause --no-capture`) buys an {big_order} from
  the demo store; every file is checked for its size. The time runs from the press of "开始下载"
  to the end-of-downloads box; the peak of the client's open descriptors is sampled every 20 ms
  from /proc.
"""
    if long_order:
        walks = len(long_order.get("runs", [])) or 1
        big_text += f"""- Order of {long_order['files']} files opened and started (`bench/client/long_order.sh`): the walk
  (`--stop-at-list`) buys the order from the demo store, waits a second after its download page
  shows the list ({long_order['rows']} rows), presses "开始下载" and ends a second later; the
  figures are medians of {walks} walks. The first UI figures count the ticks posted from the
  payment to the press (the order's files fetched and read, the page built, laid out and
  painted), the second ones those of the second after the press; the peak RSS is that of the
  whole run.
"""
    peers_text = ""
    if peers:
        medians = peers["median_s"]
        vs_curl = medians["client"] / medians["curl"]
        vs_aria = medians["client"] / medians["aria2c"]
        peer_order = f"{peers['files']} files x {peers['file_mib']} MiB"
        rows.append([f"Client: \"开始下载\" to the end-of-downloads box, {peer_order}",
                     f"{medians['client']:.2f} s", f"{medians['curl']:.2f} s",
                     f"{medians['aria2c']:.2f} s", f"{vs_curl:.2f}", f"{vs_aria:.2f}",
                     "≤ 1.00 × the faster peer", verdict(max(vs_curl, vs_aria) <= 1.0)])
        runs_text = "; ".join(f"{tool} " + ", ".join(f"{s:.2f}" for s in runs)
                              for tool, runs in peers["runs_s"].items())
        peers_text = f"""- Client against peers: the client (`tarnwick-walkthrough --no-pause --no-capture`) buys an
  order of {peer_order} whose files the demo store hands out at nginx's addresses (TLS 1.3 with
  the store's own certificate); the figure runs from the press of "开始下载" to the
  end-of-downloads box. `curl --parallel --parallel-max 32` and `aria2c -j 32 -x 1` fetch the same
  URLs; the three run in turn, every download checked byte for byte; medians of the rounds.
  Runs (s): {runs_text}. Load: `{peers['uptime'].strip()}`.
"""

    header = ["Figure", "Tarnwick", "curl", "aria2c", "ratio to curl", "ratio to aria2c", "Goal",
              "Met"]
    table = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    table += ["| " + " | ".join(row) + " |" for row in rows]

    engine_rounds = ", ".join(f"{engine_set['rounds']} rounds for {engine_set['label']}"
                              for engine_set in engine_sets)
    round_ratios = "; ".join(
        f"{engine_set['label']}: median {statistics.median(engine_set['round_ratios']):.2f}, "
        f"from {min(engine_set['round_ratios']):.2f} to {max(engine_set['round_ratios']):.2f}"
        for engine_set in engine_sets if engine_set.get("round_ratios"))
    start_runs = ", ".join(f"{run:.0f}" for run in startup["runs_ms"])
    text = f"""# Performance report

Date: {datetime.date.today().isoformat()}
Machine: {machine_line()}
Command: `{args.command}`

The machine's 2 cores are shared with other work (builds and tests of other sessions may have run
at the same time), so the figures carry that noise; the peers ran in the same script, one after
another on the same files, so the ratios are the figures to compare.

{chr(10).join(table)}

Ratios are Tarnwick's figure divided by the peer's: below 1.00 means Tarnwick took less.

## How each figure is taken

- `BuildFingerprint`: `build/default/bench/identity_bench`, 20 single builds, the median.
- Engine: `bench/download/run.sh` serves the files with nginx over TLS 1.3 on 127.0.0.1; the
  engine (one pool task per file, as the download list runs it) against `curl --parallel
  --parallel-max 32` and `aria2c -j 32 -x 1` on the same files, every download checked byte for
  byte. Wall time and user+system CPU seconds of each process; CPU is per GiB delivered. The three
  run in turn ({engine_rounds}), and each figure is the median of its rounds. The wall
  time of the engine against the faster peer of the same round, which a slow spell of the
  machine moves less than a ratio of medians, shows the spread: {round_ratios}. The engine
  runs with SSL_CERT_FILE and SSL_CERT_DIR unset, as on a desktop, so that it reads the system's
  CAs as the peers given `--cacert` do: one at a time from the CA directory.
- Start-up: `tarnwick-walkthrough --stop-at-product` ({startup['display']}) against the demo store
  with the sample product: the time from the kernel's start of the process to the product page
  being selected, read from the process's start time in /proc (10 ms clock ticks). One warm-up run
  is dropped. Runs (ms): {start_runs}.
- UI and memory: `tarnwick-walkthrough --measure-ui` ({download['display']}) buys an order of
  {order} from the demo store (run at nice 10, like the client's transfer workers: it stands in
  for a server on another machine, so it does not take the processor from the client's UI
  thread), pauses and continues, and downloads it to the end (the client
  ends itself with exit code 0), under `/usr/bin/time -v` for the peak RSS; a thread posts a
  no-op to the UI dispatcher every 10 ms and each one's wait is its delay. {len(ui_runs)} walks;
  each UI figure is the median of the walks' own. The figures with a goal count the ticks posted
  from the press of "开始下载" to the end-of-downloads box; the whole walk's also count the start-up,
  the window's first paint (fonts and pictures loaded before the window is on the screen) and the
  pages before the download. A ticker that fell behind goes on from now, as a window timer does,
  instead of posting the missed ticks in a burst. In the walk of the median longest delay during
  the downloads (it took {download['elapsed_s']:.1f} s) that wait began
  {download['dl_ui_longest_at_s']:.1f} s after the ticks started; during it the UI thread ran for
  {download['dl_ui_longest_busy_ms']:.1f} ms (its own work) and was ready but without a processor
  for {download['dl_ui_longest_runqueue_ms']:.1f} ms (from /proc's schedstat); the rest of the
  wait it was blocked. The longest wait of the whole walk began {download['ui_longest_at_s']:.1f} s
  after the ticks started (UI thread's own work {download['ui_longest_busy_ms']:.1f} ms, without a
  processor {download['ui_longest_runqueue_ms']:.1f} ms). The client's open descriptors are sampled
  every 20 ms by one Python process at nice 10 that forks nothing.
{big_text}{peers_text}"""
    with open(args.out, "w") as out:
        out.write(text)
    print(text)


if __name__ == "__main__":
    main()

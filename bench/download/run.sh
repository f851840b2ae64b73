#!/usr/bin/env bash
# Engine throughput over loopback HTTPS: the client's transfer engine against curl --parallel and
# aria2c on the same files in the same run, served by nginx. The engine gives each file its final
# name only once its bytes are on the disk; the durable peers give the same promise (curl and
# aria2c each followed by `sync -f` of their files), and `dd conv=fdatasync` of the same bytes
# shows the disk's own limit. The peers that never wait for the disk stay as information.
#   bench/download/run.sh [--quick] [--repeat N] [--results FILE] [--only-many-small] [--only-capped]
# --quick uses 32 x 8 MiB and 2 x 128 MiB instead of 32 x 64 MiB and 2 x 1 GiB.
# Every run also measures 300 x 256 KiB, where the cost per file (connections, TLS handshakes,
# the size probe) decides; --only-many-small measures only that set.
# Every run also measures a capped set: 2 x 128 MiB from a server that caps each connection at
# 4 MiB/s (nginx's limit_rate 4m), as many mirrors and CDNs do, where what counts is how many
# connections a file uses; the peers there are curl (one connection per file) and aria2c with 16
# connections per file (-x 16 -s 16 -k 1M). --only-capped measures only that set.
# --repeat N runs the three downloaders N times in turn (default 3) and keeps each one's median, so
# a burst of other work on a shared machine does not decide a ratio.
# --results FILE appends one JSON line per file set with every figure (scripts/bench reads it).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
small_mib=64
large_mib=1024
results=""
repeat=3
only_small=0
only_capped=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) small_mib=8; large_mib=128 ;;
    --results) results=$(realpath -m "$2"); shift ;;
    --repeat) repeat=$2; shift ;;
    --only-many-small) only_small=1 ;;
    --only-capped) only_capped=1 ;;
    *) echo "usage: $0 [--quick] [--repeat N] [--results FILE] [--only-many-small] [--only-capped]" >&2
       exit 64 ;;
  esac
  shift
done

for tool in nginx curl aria2c openssl g++ python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

# shellcheck source=bench/download/engine_setup.sh
source "$here/engine_setup.sh"
open_work_folder tarnwick-bench
echo "building the engine driver (-O2)..."
build_engine_driver "$root" "$work/engine_bench"

echo "certificate and files..."
make_server_certificate "$work"
mkdir -p "$work/www" "$work/out"
make_file() { make_bytes "$work" "$1" $(( $2 * 1048576 )); }  # name size_mib
small_files=()
large_files=()
if [[ $only_small -eq 0 && $only_capped -eq 0 ]]; then
  for i in $(seq 0 31); do make_file "s$i.bin" "$small_mib"; small_files+=("s$i.bin"); done
  for i in 0 1; do make_file "l$i.bin" "$large_mib"; large_files+=("l$i.bin"); done
fi
many_files=()
if [[ $only_capped -eq 0 ]]; then
  for i in $(seq 0 299); do make_bytes "$work" "m$i.bin" 262144; many_files+=("m$i.bin"); done
fi
capped_files=()
if [[ $only_small -eq 0 ]]; then
  for i in 0 1; do make_file "c$i.bin" 128; capped_files+=("c$i.bin"); done
fi

start_nginx "$work" "$(ls "$work/www" | head -n 1)" 4m

# The engine runs as on a desktop, where SSL_CERT_FILE and SSL_CERT_DIR are not set: it then
# trusts the system's CA directory (read one CA at a time) beside the server's CA, as curl and
# aria2c given --cacert / --ca-certificate do. With SSL_CERT_FILE set (build machines often set
# it) the engine parses that whole bundle once per process, about 25 ms here, which would be
# counted against the engine alone.

verify() {  # names...
  for name in "$@"; do
    cmp -s "$work/www/$name" "$work/out/$name" || { echo "MISMATCH $name" >&2; exit 1; }
  done
}

run_set() {  # label size_mib names...
  local label=$1 mib=$2
  shift 2
  local names=("$@")
  local urls=() curl_args=()
  for name in "${names[@]}"; do
    urls+=("$base/$name")
    curl_args+=(-o "$work/out/$name" "$base/$name")
  done
  printf '%s\n' "${urls[@]}" >"$work/list.txt"
  local gib
  gib=$(python3 -c "print(${#names[@]} * $mib / 1024)")

  # Each round runs the three in turn, each round starting with the next one, so none always runs
  # right after the same neighbour. Before each run the earlier writes are flushed to disk, so no
  # run pays for another's write-back. The times are kept as "wall user sys;...".
  local -A times=([engine]="" [curl]="" [aria2c]="" [curl+sync]="" [aria2c+sync]="" [disk]="")
  local tools=(engine curl aria2c curl+sync aria2c+sync disk)
  local out_files=()
  for name in "${names[@]}"; do out_files+=("$work/out/$name"); done
  for round in $(seq 0 $(( repeat - 1 ))); do
    for step in 0 1 2 3 4 5; do
      local tool=${tools[$(( (round + step) % 6 ))]}
      rm -rf "$work/out"/*
      sync
      case "$tool" in
        curl+sync) times[$tool]+="$(measure bash -c 'out=$1; shift
          curl -s --parallel --parallel-max 32 --cacert "$0" "$@" && sync -f "$out"/*' \
          "$work/cert.pem" "$work/out" "${curl_args[@]}");" ;;
        aria2c+sync) times[$tool]+="$(measure bash -c 'aria2c -q -j 32 -x 1 --ca-certificate="$0" \
          --file-allocation=none --allow-overwrite=true --auto-file-renaming=false -d "$1" -i "$2" &&
          cd "$1" && sync -f ./*' "$work/cert.pem" "$work/out" "$work/list.txt");" ;;
        disk) times[$tool]+="$(measure bash -c 'cd "$0" && cat "$@" | dd of="$1" bs=4M conv=fdatasync status=none' \
          "$work/www" "$work/out/disk.bin" "${names[@]}");"
          rm -f "$work/out/disk.bin"
          continue ;;
        engine) times[$tool]+="$(measure env -u SSL_CERT_FILE -u SSL_CERT_DIR "$work/engine_bench" \
          --ca "$work/cert.pem" --out "$work/out" "${urls[@]}");" ;;
        curl) times[$tool]+="$(measure curl -s --parallel --parallel-max 32 --cacert "$work/cert.pem" "${curl_args[@]}");" ;;
        aria2c) times[$tool]+="$(measure aria2c -q -j 32 -x 1 --ca-certificate="$work/cert.pem" \
          --file-allocation=none --allow-overwrite=true --auto-file-renaming=false -d "$work/out" \
          -i "$work/list.txt");" ;;
      esac
      verify "${names[@]}"
    done
  done
  rm -rf "$work/out"/*
  python3 - "$label" "$gib" "${times[engine]}" "${times[curl]}" "${times[aria2c]}" "$results" \
    "$cpu_goal" "${times[curl+sync]}" "${times[aria2c+sync]}" "${times[disk]}" "$large_set" <<'PY'
import json, statistics, sys
label, gib = sys.argv[1], float(sys.argv[2])
cpu_goal = sys.argv[7] == "1"
large_set = sys.argv[11] == "1"
rows = {}
walls = {}
texts = dict(zip(("engine", "curl", "aria2c"), sys.argv[3:6]))
texts.update(zip(("curl+sync", "aria2c+sync", "disk"), sys.argv[8:11]))
for name, text in texts.items():
    rounds = [tuple(map(float, part.split())) for part in text.split(";") if part.strip()]
    wall = statistics.median(r[0] for r in rounds)
    cpu = statistics.median((r[1] + r[2]) / gib for r in rounds)
    rows[name] = (wall, cpu)
    walls[name] = [r[0] for r in rounds]
# The engine against the faster peer of the same round: the three ran within a second or so of
# each other, so a slow spell of the machine weighs on all three of a round alike. Their spread
# shows how far one run's ratio of medians can be trusted.
# The goal is against the durable peers: the engine waits for the disk, as they do after sync.
round_ratios = [e / min(c, a) for e, c, a in
                zip(walls["engine"], walls["curl+sync"], walls["aria2c+sync"])]
plain_ratios = [e / min(c, a) for e, c, a in zip(walls["engine"], walls["curl"], walls["aria2c"])]
disk_ratios = [e / d for e, d in zip(walls["engine"], walls["disk"])]
print(f"\n{label} ({gib:.2f} GiB, median of {len(rounds)} rounds)")
for name, (wall, cpu) in rows.items():
    cpu_text = f"cpu {cpu:6.2f} s/GiB" if name != "disk" else " " * 16
    print(f"  {name:11s} wall {wall:7.2f} s   {cpu_text}   {gib / wall:6.2f} GiB/s")
print(f"  engine / faster durable peer, round by round: median {statistics.median(round_ratios):.2f},"
      f" from {min(round_ratios):.2f} to {max(round_ratios):.2f}  (goal: median <= 0.90)")
print(f"  engine / disk's limit (dd conv=fdatasync)   : median {statistics.median(disk_ratios):.2f}"
      f"  {'(goal <= 1.15)' if large_set else '(information)'}")
print(f"  engine / faster peer that never syncs       : median {statistics.median(plain_ratios):.2f}"
      f"  (information)")
goal = "(goal <= 1.00)" if cpu_goal else "(no goal for this set)"
print(f"  cpu/GiB ratio engine / curl     : {rows['engine'][1] / rows['curl'][1]:.2f}  {goal}")
if sys.argv[6]:
    with open(sys.argv[6], "a") as out:
        figures = {name: {"wall_s": wall, "cpu_s_per_gib": cpu} for name, (wall, cpu) in rows.items()}
        figures["disk"] = {"wall_s": rows["disk"][0]}
        out.write(json.dumps({"label": label, "gib": gib, "rounds": len(rounds),
                              "cpu_goal": cpu_goal, "round_ratios": round_ratios,
                              "plain_round_ratios": plain_ratios, "disk_ratios": disk_ratios,
                              "large_set": large_set, **figures}) + "\n")
PY
}

# run_capped_set LABEL NAMES...: the engine against curl and aria2c -x 16 -s 16 on the capped
# server, `repeat` rounds in turns as in run_set. The goal is against the faster of the peers as
# they are (aria2c also followed by `sync -f`, as information: under the cap the disk hardly
# counts).
run_capped_set() {
  local label=$1
  shift
  local names=("$@") urls=() curl_args=()
  for name in "${names[@]}"; do
    urls+=("$capped_base/$name")
    curl_args+=(-o "$work/out/$name" "$capped_base/$name")
  done
  printf '%s\n' "${urls[@]}" >"$work/list.txt"
  local -A times=([engine]="" [curl]="" [aria2c]="" [aria2c+sync]="")
  local tools=(engine curl aria2c aria2c+sync)
  for round in $(seq 0 $(( repeat - 1 ))); do
    for step in 0 1 2 3; do
      local tool=${tools[$(( (round + step) % 4 ))]}
      rm -rf "$work/out"/*
      sync
      case "$tool" in
        engine) times[$tool]+="$(measure env -u SSL_CERT_FILE -u SSL_CERT_DIR "$work/engine_bench" \
          --ca "$work/cert.pem" --out "$work/out" "${urls[@]}");" ;;
        curl) times[$tool]+="$(measure curl -s --parallel --parallel-max 32 --cacert "$work/cert.pem" "${curl_args[@]}");" ;;
        aria2c) times[$tool]+="$(measure aria2c -q -j 32 -x 16 -s 16 -k 1M \
          --ca-certificate="$work/cert.pem" --file-allocation=none --allow-overwrite=true \
          --auto-file-renaming=false -d "$work/out" -i "$work/list.txt");" ;;
        aria2c+sync) times[$tool]+="$(measure bash -c 'aria2c -q -j 32 -x 16 -s 16 -k 1M \
          --ca-certificate="$0" --file-allocation=none --allow-overwrite=true \
          --auto-file-renaming=false -d "$1" -i "$2" && cd "$1" && sync -f ./*' \
          "$work/cert.pem" "$work/out" "$work/list.txt");" ;;
      esac
      verify "${names[@]}"
    done
  done
  rm -rf "$work/out"/*
  python3 - "$label" "${times[engine]}" "${times[curl]}" "${times[aria2c]}" "${times[aria2c+sync]}" \
    "$results" <<'PY'
import json, statistics, sys
label = sys.argv[1]
walls = {}
for name, text in zip(("engine", "curl", "aria2c", "aria2c+sync"), sys.argv[2:6]):
    walls[name] = [float(part.split()[0]) for part in text.split(";") if part.strip()]
ratios = [e / min(c, a) for e, c, a in zip(walls["engine"], walls["curl"], walls["aria2c"])]
print(f"\n{label} (median of {len(ratios)} rounds)")
for name, values in walls.items():
    print(f"  {name:11s} wall {statistics.median(values):7.2f} s")
print(f"  engine / faster peer, round by round: median {statistics.median(ratios):.2f},"
      f" from {min(ratios):.2f} to {max(ratios):.2f}  (goal: median <= 0.90)")
if sys.argv[6]:
    with open(sys.argv[6], "a") as out:
        out.write(json.dumps({"label": label, "capped": True, "round_ratios": ratios,
                              **{name: {"wall_s": statistics.median(values)}
                                 for name, values in walls.items()}}) + "\n")
PY
}

cpu_goal=1
large_set=1
if [[ $only_capped -eq 1 ]]; then
  run_capped_set "2 files x 128 MiB, 4 MiB/s per connection" "${capped_files[@]}"
  exit 0
fi
if [[ $only_small -eq 0 ]]; then
  run_set "32 files x ${small_mib} MiB" "$small_mib" "${small_files[@]}"
  run_set "2 files x ${large_mib} MiB" "$large_mib" "${large_files[@]}"
fi
large_set=0
# A run of the small set takes a fraction of a second, where a moment of other work on the
# machine weighs more: it gets at least 15 rounds. Its goal is the wall time alone.
cpu_goal=0
repeat=$(( repeat > 15 ? repeat : 15 ))
run_set "300 files x 256 KiB" 0.25 "${many_files[@]}"
if [[ $only_small -eq 0 ]]; then
  run_capped_set "2 files x 128 MiB, 4 MiB/s per connection" "${capped_files[@]}"
fi

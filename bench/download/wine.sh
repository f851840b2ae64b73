#!/usr/bin/env bash
# The engine on Windows under Wine against the same engine on Linux: one driver built for each,
# run in turn on 32 files of 64 MiB from nginx over loopback HTTPS, three rounds. What it shows is
# Wine's cost (every receive is a round trip to the Wine server), not a measure of Windows, and it
# has no goal.
#   bench/download/wine.sh [--quick] [--results FILE]
# --quick uses 32 x 8 MiB. --results FILE appends one JSON line with both drivers' figures.
# Needs the libraries of scripts/windows-deps (built on the first run, then found in the cache).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mib=64
results=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) mib=8 ;;
    --results) results=$(realpath -m "$2"); shift ;;
    *) echo "usage: $0 [--quick] [--results FILE]" >&2; exit 64 ;;
  esac
  shift
done
for tool in nginx curl openssl g++ x86_64-w64-mingw32-g++-posix wine wineserver pkg-config python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
deps=$("$root/scripts/windows-deps" | tail -n 1)

# shellcheck source=bench/download/engine_setup.sh
source "$here/engine_setup.sh"
open_work_folder tarnwick-wine-bench
echo "building the engine driver for Linux and for Windows (-O2)..."
build_engine_driver "$root" "$work/engine_bench"
build_engine_driver_windows "$root" "$deps" "$work/engine_bench.exe"

# A prefix of the benchmark's own, kept between runs (creating one takes a while).
export WINEPREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick/wine-bench-prefix"
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true; if [[ -n "$nginx_pid" ]]; then kill "$nginx_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
wineboot </dev/null >/dev/null 2>&1

echo "certificate and files..."
make_server_certificate "$work"
mkdir -p "$work/www" "$work/out"
names=()
for i in $(seq 0 31); do
  make_bytes "$work" "w$i.bin" $(( mib * 1048576 ))
  names+=("w$i.bin")
done

start_nginx "$work" w0.bin
urls=()
for name in "${names[@]}"; do urls+=("$base/$name"); done

verify() {
  for name in "${names[@]}"; do
    cmp -s "$work/www/$name" "$work/out/$name" || { echo "MISMATCH $name" >&2; exit 1; }
  done
}

# Wine's drive Z: is the Linux root. The Windows driver trusts the system's roots through the
# Windows certificate store, so the variables of the Linux side are cleared for both.
linux_t="" wine_t=""
for round in 0 1 2; do
  for step in 0 1; do
    rm -rf "$work/out"/*
    sync
    if (( (round + step) % 2 == 0 )); then
      linux_t+="$(measure env -u SSL_CERT_FILE -u SSL_CERT_DIR "$work/engine_bench" \
        --ca "$work/cert.pem" --out "$work/out" "${urls[@]}");"
    else
      wine_t+="$(measure env -u SSL_CERT_FILE -u SSL_CERT_DIR wine "$work/engine_bench.exe" \
        --ca "Z:$work/cert.pem" --out "Z:$work/out" "${urls[@]}");"
    fi
    verify
  done
done
rm -rf "$work/out"/*

python3 - "$mib" "$linux_t" "$wine_t" "$results" <<'PY'
import json, statistics, sys
mib = int(sys.argv[1])
gib = 32 * mib / 1024
rows = {}
for name, text in (("linux", sys.argv[2]), ("wine", sys.argv[3])):
    rounds = [tuple(map(float, part.split())) for part in text.split(";") if part.strip()]
    rows[name] = {"wall_s": statistics.median(r[0] for r in rounds),
                  "cpu_s_per_gib": statistics.median((r[1] + r[2]) / gib for r in rounds),
                  "walls": [r[0] for r in rounds]}
label = f"32 files x {mib} MiB, the engine for Windows under Wine"
print(f"\n{label} ({gib:.2f} GiB, median of 3 rounds)")
for name, row in rows.items():
    print(f"  {name:6s} wall {row['wall_s']:7.2f} s   cpu {row['cpu_s_per_gib']:6.2f} s/GiB"
          f"   {gib / row['wall_s']:6.2f} GiB/s")
print(f"  wall ratio Wine / Linux: {rows['wine']['wall_s'] / rows['linux']['wall_s']:.2f} (no goal)")
if sys.argv[4]:
    with open(sys.argv[4], "a") as out:
        out.write(json.dumps({"label": label, "gib": gib, **rows}) + "\n")
PY

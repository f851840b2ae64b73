#!/usr/bin/env bash
# Where the time of one small file goes: the engine downloads 300 x 256 KiB from nginx over
# loopback TLS, and this prints, per file, what it cost — connections (each a full TLS
# handshake) and requests as nginx counted them, processor time, system calls by kind, page
# faults and context switches — beside the wall time. Give --tree to measure the engine of
# another checkout (e.g. a git worktree of an older commit) with the same files and server.
#   bench/download/per_file.sh [--tree DIR] [--rounds N]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root
rounds=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --tree) tree=$(realpath "$2"); shift ;;
    --rounds) rounds=$2; shift ;;
    *) echo "usage: $0 [--tree DIR] [--rounds N]" >&2; exit 64 ;;
  esac
  shift
done
for tool in nginx openssl g++ python3 strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

# shellcheck source=bench/download/engine_setup.sh
source "$here/engine_setup.sh"
open_work_folder tarnwick-per-file
echo "building the engine driver of $tree (-O2)..."
build_engine_driver "$tree" "$work/engine_bench"
make_server_certificate "$work"
mkdir -p "$work/www" "$work/out"
files=300
urls=()
for i in $(seq 0 $(( files - 1 ))); do
  head -c 262144 /dev/urandom >"$work/www/m$i.bin"
done

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# shellcheck source=bench/nginx_conf.sh
source "$root/bench/nginx_conf.sh"
write_nginx_conf "$work/nginx.conf" "$work" "$port" "$work/cert.pem" "$work/key.pem" "$work/www"
# One log line per request: its connection, and whether that connection's TLS session was resumed.
sed -i "s|access_log off;|log_format per_file '\$connection \$ssl_session_reused';\n  access_log $work/access.log per_file;|" \
  "$work/nginx.conf"
nginx -c "$work/nginx.conf" -e "$work/nginx-error.log" &
nginx_pid=$!
for i in $(seq 0 $(( files - 1 ))); do urls+=("https://127.0.0.1:$port/m$i.bin"); done
for _ in $(seq 50); do
  curl -sf --cacert "$work/cert.pem" -o /dev/null "${urls[0]}" -r 0-0 && break
  sleep 0.1
done

run_engine() {  # wrapper...
  rm -rf "$work/out"/*
  sync
  : >"$work/access.log"
  "$@" env -u SSL_CERT_FILE -u SSL_CERT_DIR "$work/engine_bench" --ca "$work/cert.pem" \
    --out "$work/out" "${urls[@]}" >/dev/null
  for i in $(seq 0 $(( files - 1 ))); do
    cmp -s "$work/www/m$i.bin" "$work/out/m$i.bin" || { echo "MISMATCH m$i.bin" >&2; exit 1; }
  done
}

# Wall, processor time, faults and switches: GNU time, median of the rounds.
for round in $(seq "$rounds"); do
  run_engine /usr/bin/time -f '%e %U %S %R %w %c' -a -o "$work/time.txt"
done
cp "$work/access.log" "$work/access-last.log"
# System calls: one more run under strace (slower; only the counts are used).
run_engine strace -f -c -o "$work/strace.txt"

python3 - "$work" "$files" "$rounds" <<'PY'
import re, statistics, sys
work, files, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rows = [list(map(float, line.split())) for line in open(f"{work}/time.txt") if line.strip()]
med = lambda i: statistics.median(r[i] for r in rows)
log = [line.split() for line in open(f"{work}/access-last.log") if line.strip()]
connections = {parts[0] for parts in log}
resumed = {parts[0] for parts in log if parts[1] == "r"}
calls = {}
for line in open(f"{work}/strace.txt"):
    m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$", line)
    if m and m.group(2) != "total":
        calls[m.group(2)] = int(m.group(1))
groups = {
    "network (recv, send, poll)": ["recvfrom", "sendto", "poll", "ppoll", "recvmsg", "sendmsg"],
    "file data (write, read)": ["write", "read", "pwrite64", "writev"],
    "file names (open, stat, rename, unlink)": ["openat", "newfstatat", "statx", "rename",
                                                "unlink", "close", "access", "lstat", "fcntl"],
    "thread hand-offs (futex)": ["futex"],
    "connection set-up (socket, connect, socketpair)": ["socket", "connect", "socketpair",
                                                        "setsockopt", "getsockname",
                                                        "getpeername"],
    "memory (mmap, munmap, mprotect, brk, madvise)": ["mmap", "munmap", "mprotect", "brk",
                                                     "madvise"],
    "signals (rt_sigaction, rt_sigprocmask)": ["rt_sigaction", "rt_sigprocmask"],
}
print(f"\nper file of {files} x 256 KiB (median of {rounds} runs; system calls from one run)")
print(f"  wall time                     {med(0) / files * 1000:7.3f} ms  (whole run {med(0):.2f} s)")
print(f"  processor time (user+system)  {(med(1) + med(2)) / files * 1000:7.3f} ms"
      f"  (user {med(1) / files * 1000:.3f}, system {med(2) / files * 1000:.3f})")
print(f"  TLS connections (full handshakes + resumed) {len(connections) / files:.3f}"
      f"  ({len(connections)} for the run, {len(resumed)} resumed)")
print(f"  HTTP requests                 {len(log) / files:7.2f}")
print(f"  minor page faults             {med(3) / files:7.1f}")
print(f"  context switches (vol+invol)  {(med(4) + med(5)) / files:7.1f}")
total = sum(calls.values())
print(f"  system calls                  {total / files:7.1f}")
for label, names in groups.items():
    count = sum(calls.get(name, 0) for name in names)
    print(f"    {label:46s} {count / files:6.1f}")
other = total - sum(calls.get(n, 0) for names in groups.values() for n in names)
print(f"    {'other':46s} {other / files:6.1f}")
PY

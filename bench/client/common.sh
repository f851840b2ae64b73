# Shared by the client's benchmarks (sourced): a scratch folder removed at the end, the demo
# store started below the client's priority, and a display of the benchmark's own.
# Expects $store (the demo store's path) and $root (the source tree).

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
  # The store stands in for a server on another machine, which takes no processor time from the
  # client: here it shares the client's processors, so it runs below the client's UI thread
  # (at the nice level of the client's own transfer workers) instead of beside it.
  nice -n 10 "$store" --scenario "$1" --state "$2" --port 0 >"$2.log" 2>&1 &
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

write_order_scenario() {  # out count digits size: the sample store selling one order of count files
  python3 - "$root/tools/demo-store/scenarios/sample.json" "$1" "$2" "$3" "$4" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
count, digits, size = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
scenario["files"] = [{"name": f"第{i + 1}部分", "file": f"part{i + 1:0{digits}d}.bin", "size": size}
                     for i in range(count)]
scenario["behaviour"]["auto_pay_seconds"] = 0
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
}

# The durable peer of an order's files: curl fetching the files of a scenario written by
# write_order_scenario from a fresh store, 32 at a time, then one `sync -f` of the folder (syncfs:
# every file on the disk, as the client's end box promises). Prints the wall seconds; every file
# must arrive whole. curl reads its list from a file, so an order of any length fits.
curl_sync_seconds() {  # scenario count digits size folder
  local scenario=$1 count=$2 digits=$3 size=$4 dir=$5 started ended complete
  start_store "$scenario" "$dir-store"
  rm -rf "$dir/out"
  mkdir -p "$dir/out"
  python3 - "$TARNWICK_STORE_URL" "$dir/out" "$count" "$digits" >"$dir/curl.conf" <<'PY'
import sys
base, out, count, digits = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
for i in range(1, count + 1):
    name = f"part{i:0{digits}d}.bin"
    print(f'url = "{base}/files/{name}"\noutput = "{out}/{name}"')
PY
  sync
  started=$(date +%s.%N)
  if ! curl -s --parallel --parallel-max 32 --cacert "$TARNWICK_STORE_CA" -K "$dir/curl.conf" \
    2>"$dir/curl.err" ||
    ! sync -f "$dir/out"; then
    echo "curl of the order's files failed" >&2
    exit 1
  fi
  ended=$(date +%s.%N)
  stop_store
  complete=$(find "$dir/out" -name 'part*.bin' -size "${size}c" | wc -l)
  [[ $complete -eq $count ]] || { echo "curl: only $complete of $count files arrived whole" >&2; exit 1; }
  rm -rf "$dir/out"
  python3 -c "print($ended - $started)"
}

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

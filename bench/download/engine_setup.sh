# Sourced by the engine benchmarks: the driver build and the server's certificate they share.

# build_engine_driver TREE OUT: the engine driver (one pool task per file, as the download list
# runs it) compiled with -O2 from the engine sources of the checkout TREE.
build_engine_driver() {
  local tree=$1 out=$2 platform=()
  # The file calls of platform/ that the engine uses (a checkout from before them has none).
  if [[ -f "$tree/platform/files.h" ]]; then
    platform=("$tree/platform/linux/files_linux.cpp" "$tree/platform/linux/os_linux.cpp")
  fi
  # The user's folders, which the engine's default save folder asks for.
  if [[ -f "$tree/platform/user_folders.h" ]]; then
    platform+=("$tree/platform/linux/user_folders_linux.cpp" "$tree/platform/user_dirs.cpp")
  fi
  # The partial file's lock and the observable file calls (a checkout from before them has none).
  if [[ -f "$tree/platform/file_lock.h" ]]; then
    platform+=("$tree/platform/linux/file_lock_linux.cpp" "$tree/platform/file_calls.cpp")
  fi
  # Positional writes of the ranged transfers (a checkout from before them has none).
  if [[ -f "$tree/platform/positional_file.h" ]]; then
    platform+=("$tree/platform/linux/positional_file_linux.cpp")
  fi
  # What store requests and files share: the proxy and the causes of failures (a checkout from
  # before net/ has none).
  if [[ -d "$tree/net" ]]; then
    platform+=("$tree"/net/*.cpp "$tree/platform/linux/system_proxy_linux.cpp")
  fi
  g++ -std=c++20 -O2 -DNDEBUG -pthread -I"$tree" \
    "$(dirname "${BASH_SOURCE[0]}")/engine_bench_main.cpp" "$tree"/download/*.cpp \
    "$tree/exec/thread_pool.cpp" "${platform[@]}" -lcurl -lssl -lcrypto -o "$out"
}

# make_server_certificate WORK: WORK/cert.pem (a self-signed CA that is also the certificate of
# 127.0.0.1) and WORK/key.pem.
make_server_certificate() {
  local work=$1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -addext "basicConstraints=critical,CA:TRUE" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
}

# open_work_folder PREFIX: sets `work` to a fresh folder under /tmp, removed when the script ends,
# and `nginx_pid`, which the script sets once it starts nginx: that server is stopped then too.
open_work_folder() {
  work=$(mktemp -d "/tmp/$1-XXXXXX")
  chmod 755 "$work"  # nginx workers run as another user
  nginx_pid=""
  trap 'if [[ -n "$nginx_pid" ]]; then kill "$nginx_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
}

# build_engine_driver_windows TREE DEPS OUT: the same driver for Windows (OUT.exe), cross-built
# with MinGW-w64 on the static OpenSSL, libcurl and zlib that scripts/windows-deps left in DEPS.
build_engine_driver_windows() {
  local tree=$1 deps=$2 out=$3
  local libs
  libs=$(PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" pkg-config --static --libs libcurl)
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -DNDEBUG -DCURL_STATICLIB -I"$tree" \
    -isystem "$deps/include" \
    "$(dirname "${BASH_SOURCE[0]}")/engine_bench_main.cpp" "$tree"/download/*.cpp \
    "$tree/exec/thread_pool.cpp" "$tree/platform/user_dirs.cpp" \
    "$tree"/platform/windows/{files_win,os_win,text_win,user_folders_win}.cpp \
    $(cd "$tree" && for f in platform/windows/{wide_path,file_lock_win,system_proxy_win,positional_file_win}.cpp \
        platform/file_calls.cpp net/network_cause.cpp net/proxy.cpp net/versions.cpp; do
        [[ -f $f ]] && echo "$tree/$f"; done) \
    -static -L"$deps/lib" $libs -lshell32 -lole32 -luuid -lwinhttp -o "$out"
}

# make_bytes WORK NAME BYTES: WORK/www/NAME, BYTES of reproducible bytes that do not compress.
make_bytes() {
  local work=$1 name=$2 bytes=$3
  openssl enc -aes-128-ctr -pass pass:"tarnwick-$name" -nosalt -pbkdf2 </dev/zero 2>/dev/null |
    head -c "$bytes" >"$work/www/$name" || true  # the generator ends by SIGPIPE
  [[ $(stat -c %s "$work/www/$name") -eq $bytes ]] || { echo "cannot make $name" >&2; exit 1; }
}

# start_nginx WORK FILE [RATE]: serves WORK/www over TLS with WORK's certificate on a free port of
# 127.0.0.1, sets `nginx_pid` (stopped when the script ends, see open_work_folder) and `base`
# (https://127.0.0.1:PORT), and returns once FILE can be fetched. With RATE the files are served
# on a second port as well, each connection capped at RATE; `capped_base` names it.
start_nginx() {
  local work=$1 probe=$2 rate=${3:-} port capped_port=""
  free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
  }
  port=$(free_port)
  [[ -n "$rate" ]] && capped_port=$(free_port)
  # shellcheck source=bench/nginx_conf.sh
  source "$(dirname "${BASH_SOURCE[0]}")/../nginx_conf.sh"
  write_nginx_conf "$work/nginx.conf" "$work" "$port" "$work/cert.pem" "$work/key.pem" "$work/www" \
    "$capped_port" "$rate"
  capped_base="https://127.0.0.1:$capped_port"
  nginx -c "$work/nginx.conf" -e "$work/nginx-error.log" &
  nginx_pid=$!
  for _ in $(seq 50); do
    curl -sf --cacert "$work/cert.pem" -o /dev/null "https://127.0.0.1:$port/$probe" -r 0-0 && break
    sleep 0.1
  done
  base="https://127.0.0.1:$port"
}

# measure COMMAND...: runs it (output to $work/last-output.log) and prints "wall user sys" in
# seconds, children included; a failing command ends the script with its output.
measure() {
  local TIMEFORMAT='%R %U %S'
  if ! { time "$@" >"$work/last-output.log" 2>&1; } 2>"$work/last-time.txt"; then
    echo "FAILED: $*" >&2
    cat "$work/last-output.log" >&2
    exit 1
  fi
  cat "$work/last-time.txt"
}

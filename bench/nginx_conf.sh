# Sourced by the benchmark scripts: writes the configuration of a TLS 1.3 static file server on
# 127.0.0.1 that runs in the foreground and keeps every file of its own under one work folder.
#   write_nginx_conf CONF WORK PORT CERT KEY ROOT [CAPPED_PORT RATE]
# With CAPPED_PORT the same files are served there too, each connection capped at RATE (nginx's
# limit_rate, e.g. 4m): a mirror or CDN that limits every connection.
write_nginx_conf() {
  local conf=$1 work=$2 port=$3 cert=$4 key=$5 www=$6 capped_port=${7:-} rate=${8:-}
  local capped=""
  if [[ -n "$capped_port" ]]; then
    capped="
  server {
    listen 127.0.0.1:$capped_port ssl;
    ssl_certificate $cert;
    ssl_certificate_key $key;
    ssl_protocols TLSv1.3;
    root $www;
    limit_rate $rate;
  }"
  fi
  mkdir -p "$work/nginx-tmp"
  cat >"$conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/nginx-tmp;
  proxy_temp_path $work/nginx-tmp;
  fastcgi_temp_path $work/nginx-tmp;
  uwsgi_temp_path $work/nginx-tmp;
  scgi_temp_path $work/nginx-tmp;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $cert;
    ssl_certificate_key $key;
    ssl_protocols TLSv1.3;
    root $www;
  }$capped
}
CONF
}

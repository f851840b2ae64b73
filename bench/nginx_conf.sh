# Sourced by the benchmark scripts: writes the configuration of a TLS 1.3 static file server on
# 127.0.0.1 that runs in the foreground and keeps every file of its own under one work folder.
#   write_nginx_conf CONF WORK PORT CERT KEY ROOT
write_nginx_conf() {
  local conf=$1 work=$2 port=$3 cert=$4 key=$5 www=$6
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
  }
}
CONF
}

#!/usr/bin/env bash
# tests/server/apache.sh start FOLDER PORT PROGRAM | stop FOLDER
#
# Runs vmrserver behind Apache's mod_fcgid with a configuration of its own in
# FOLDER: Apache listens on 127.0.0.1:PORT only, every /services path is the
# program (so SCRIPT_NAME is the whole path), and vmrserver runs in FOLDER
# (its server.log.prop, index files and services/). FOLDER/data is served as
# /data with byte ranges; logs/access.log has one line per request: method,
# path and Range header ("-" without one). No root is needed; run
# as root, Apache's workers and vmrserver run as nobody. "stop" ends Apache,
# which sends SIGTERM to vmrserver.
#
# VMR_RIG_PROCESSES, when set, lets mod_fcgid run that many vmrserver
# processes (default 8, 4 per class) and spawn them without throttling;
# VMR_RIG_TMPDIR, when set, is vmrserver's temporary folder (TMPDIR);
# VMR_RIG_ENV, when set, holds further NAME=VALUE words for vmrserver's
# environment (the service's settings, e.g. VMRSERVER_H2X_MEMORY_MB=400).
set -euo pipefail
command="${1:?usage: apache.sh start FOLDER PORT PROGRAM | stop FOLDER}"
folder="$(cd "${2:?folder}" && pwd)"
modules=/usr/lib/apache2/modules
case "$command" in
start)
  port="${3:?port}"
  program="${4:?program}"
  cp "$program" "$folder/vmrserver"
  mkdir -p "$folder/fcgid" "$folder/logs" "$folder/data"
  identity=""
  if [ "$(id -u)" -eq 0 ]; then
    # Apache's User owns the process manager's socket folder and runs vmrserver,
    # which writes its log and job files in the folder.
    identity=$'User nobody\nGroup nogroup'
    chown -R nobody:nogroup "$folder/fcgid"
    chmod 0777 "$folder"
    [ -d "$folder/services" ] && chmod -R a+rwX "$folder/services"
  fi
  processes="${VMR_RIG_PROCESSES:-}"
  tuning="FcgidMaxProcesses ${processes:-8}"$'\n'"FcgidMaxProcessesPerClass ${processes:-4}"
  if [ -n "$processes" ]; then
    tuning+=$'\n'"FcgidIdleTimeout 600"$'\n'"FcgidProcessLifeTime 3600"
  fi
  [ -n "${VMR_RIG_TMPDIR:-}" ] && tuning+=$'\n'"FcgidInitialEnv TMPDIR $VMR_RIG_TMPDIR"
  for setting in ${VMR_RIG_ENV:-}; do
    tuning+=$'\n'"FcgidInitialEnv ${setting%%=*} ${setting#*=}"
  done
  cat > "$folder/httpd.conf" <<CONF
ServerRoot "$folder"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$folder/httpd.pid"
DefaultRuntimeDir "$folder"
ErrorLog "$folder/logs/error.log"
LogLevel warn
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule alias_module $modules/mod_alias.so
LoadModule fcgid_module $modules/mod_fcgid.so
LogFormat "%m %U %{Range}i" requests
CustomLog "$folder/logs/access.log" requests
$identity
FcgidIPCDir "$folder/fcgid"
FcgidProcessTableFile "$folder/fcgid/table"
FcgidMaxRequestLen 268435456
$tuning
FcgidIOTimeout 120
FcgidInitialEnv ASAN_OPTIONS detect_leaks=0
AliasMatch ^/services(/.*)?\$ "$folder/vmrserver"
Alias /data "$folder/data"
<Directory "$folder">
  Require all granted
  Options +ExecCGI
  <Files "vmrserver">
    SetHandler fcgid-script
  </Files>
</Directory>
CONF
  apache2 -f "$folder/httpd.conf" -k start
  # Ready when the port answers.
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && exit 0
    sleep 0.1
  done
  echo "Apache did not start; see $folder/logs/error.log" >&2
  exit 1
  ;;
stop)
  apache2 -f "$folder/httpd.conf" -k stop
  for _ in $(seq 100); do
    [ -f "$folder/httpd.pid" ] || exit 0
    sleep 0.1
  done
  exit 1
  ;;
*)
  echo "usage: apache.sh start FOLDER PORT PROGRAM | stop FOLDER" >&2
  exit 2
  ;;
esac

#!/usr/bin/env bash
# A CUPS scheduler of the tests' own: configuration, spool, queues and socket live in
# one folder, so tests never touch the machine's printers. Needs root (cupsd runs
# its backends as root only then).
#
#   private-cupsd.sh start DIR [OWNER_PID]   starts cupsd on DIR/cups.sock; when OWNER_PID
#                                            ends, the scheduler is stopped as well
#   private-cupsd.sh add-file-queue DIR NAME [lpadmin options...]
#                                            a raw queue whose backend copies each job's
#                                            document to DIR/out/NAME-<job id>.pdf and its
#                                            arguments to DIR/out/NAME-<job id>.args
#   private-cupsd.sh add-pdf-queue DIR NAME  a cups-pdf queue writing into DIR/pdf-out
#   private-cupsd.sh stop DIR                stops the scheduler and removes DIR
set -euo pipefail

command=${1:?command}
dir=${2:?folder}

wait_for() {  # wait_for SECONDS COMMAND...: polls until COMMAND succeeds
  local tries=$(($1 * 20))
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# True while the process runs (a zombie waiting for its parent counts as ended).
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state#Z}" = "$state" ]
}

not_alive() { ! alive "$1"; }

# Succeeds once the scheduler answers; fails the wait at once when cupsd has ended.
started() {
  alive "$1" || return 0
  scheduler_running
}

scheduler_running() { CUPS_SERVER="$dir/cups.sock" lpstat -r | grep -qx "scheduler is running"; }

start() {
  local owner=${1:-}
  # Filters run as the lp user and must reach the spool below this folder.
  chmod 755 "$dir"
  mkdir -p "$dir/conf" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/bin/backend" "$dir/out"
  for part in cgi-bin daemon driver filter monitor notifier; do
    ln -sfn "/usr/lib/cups/$part" "$dir/bin/$part"
  done
  ln -sfn /usr/lib/cups/backend/cups-pdf "$dir/bin/backend/cups-pdf"

  cat >"$dir/bin/backend/varnelfile" <<'EOF'
#!/bin/sh
# Test backend: copies the job's document and records its arguments, then renames
# both into place so a reader never sees half a file.
if [ $# -eq 0 ]; then echo 'direct varnelfile "Unknown" "Varnel test file"'; exit 0; fi
base="${DEVICE_URI#varnelfile:}-$1"
if [ -n "$6" ]; then cat "$6"; else cat; fi >"$base.pdf.part" || exit 1
printf 'job-id=%s\nuser=%s\ntitle=%s\ncopies=%s\noptions=%s\n' "$1" "$2" "$3" "$4" "$5" >"$base.args.part"
mv "$base.pdf.part" "$base.pdf"
mv "$base.args.part" "$base.args"
EOF
  chmod 700 "$dir/bin/backend/varnelfile"  # owner-only backends run as root

  cat >"$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
SystemGroup root
EOF
  # No network listener, no discovery, no authentication. The request limit and the
  # "refuse-documents" policy (a queue's printer-op-policy) let a test make a job fail
  # after it was created: during the upload, or in the answer to it.
  cat >"$dir/conf/cupsd.conf" <<EOF
LogLevel info
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
LimitRequestBody 8m
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy refuse-documents>
  <Limit Send-Document>
    AuthType Default
    Require user nobody-at-all
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

  cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" </dev/null >>"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  if ! wait_for 10 started "$!" || ! scheduler_running; then
    echo "cupsd did not start; its log:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    exit 1
  fi
  if [ -n "$owner" ]; then
    # Stops the scheduler when the test that started it ends without stopping it.
    setsid bash "$0" watch "$dir" "$owner" </dev/null >/dev/null 2>&1 &
  fi
  echo "$dir/cups.sock"
}

watch() {
  local owner=${1:?owner pid}
  while kill -0 "$owner" 2>/dev/null && [ -f "$dir/cupsd.pid" ]; do sleep 0.5; done
  [ -f "$dir/cupsd.pid" ] && stop
}

add_file_queue() {
  local name=${1:?queue name}
  shift
  CUPS_SERVER="$dir/cups.sock" lpadmin -p "$name" -v "varnelfile:$dir/out/$name" -E "$@"
}

add_pdf_queue() {
  local name=${1:?queue name}
  # cups-pdf reads its settings from /etc/cups only; a file per queue keeps ours apart.
  local conf="/etc/cups/cups-pdf-$name.conf"
  mkdir -p "$dir/pdf-out" "$dir/pdf-spool"
  printf 'Out %s\nAnonDirName %s\nSpool %s\nLabel 0\n' "$dir/pdf-out" "$dir/pdf-out" "$dir/pdf-spool" >"$conf"
  echo "$conf" >>"$dir/cleanup"
  CUPS_SERVER="$dir/cups.sock" lpadmin -p "$name" -v "cups-pdf:/$name" \
    -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
}

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    local pid
    pid=$(cat "$dir/cupsd.pid")
    rm -f "$dir/cupsd.pid"
    kill "$pid" 2>/dev/null || true
    wait_for 10 not_alive "$pid" || kill -9 "$pid" 2>/dev/null || true
  fi
  if [ -f "$dir/cleanup" ]; then
    while read -r file; do rm -f "$file"; done <"$dir/cleanup"
  fi
  rm -rf "$dir"
}

case "$command" in
  start) start "${3:-}" ;;
  watch) watch "${3:-}" ;;
  add-file-queue) shift 2; add_file_queue "$@" ;;
  add-pdf-queue) add_pdf_queue "${3:-}" ;;
  stop) stop ;;
  *) echo "unknown command $command" >&2; exit 2 ;;
esac

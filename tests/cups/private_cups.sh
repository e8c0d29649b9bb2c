#!/usr/bin/env bash
# A private CUPS daemon for the printing tests: its own configuration, spool and socket in a
# folder of the caller's, and one queue "OmbrixPDF" on the cups-pdf backend. The machine's own CUPS
# (if any) is not touched; clients reach the private one through CUPS_SERVER.
#
#   private_cups.sh start DIR   starts it; prints CUPS_SERVER=... and PDF_OUT=... (the folder where
#                               cups-pdf puts the jobs of the calling user) on stdout
#   private_cups.sh stop DIR    ends the daemon started in DIR (by its process id) and removes DIR
#
# The folders above DIR must let the user lp pass (mode o+x): the daemon's filters run as lp.
# Exits 2 with the reason on stderr when no CUPS can run here (not root, packages missing).
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [[ -z "$cmd" || -z "$dir" ]]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 1
fi

if [[ "$cmd" == stop ]]; then
  if [[ -f "$dir/cupsd.pid" ]]; then
    pid="$(cat "$dir/cupsd.pid")"
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$dir"
  exit 0
fi

if [[ "$cmd" != start ]]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 1
fi

ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [[ $(id -u) -ne 0 ]]; then
  echo "a private CUPS with the cups-pdf backend needs root (cupsd runs its backend as root)" >&2
  exit 2
fi
for tool in cupsd lpadmin lpstat; do
  if ! command -v "$tool" >/dev/null 2>&1 && [[ ! -x "/usr/sbin/$tool" ]]; then
    echo "$tool is not installed (packages cups-daemon, cups-client)" >&2
    exit 2
  fi
done
if [[ ! -x /usr/lib/cups/backend/cups-pdf || ! -f "$ppd" ]]; then
  echo "the cups-pdf backend is not installed (package printer-driver-cups-pdf)" >&2
  exit 2
fi
PATH="$PATH:/usr/sbin"

mkdir -p "$dir"/{run,spool,cache,state,tmp,log,ppd}
chmod 755 "$dir"
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/run/cups.sock
Browsing Off
WebInterface No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
# cupsd refuses to run its jobs as root: User/Group lp, and the folders it writes belong to lp.
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User lp
Group lp
FileDevice Yes
Sandboxing Relaxed
CONF
chown -R lp:lp "$dir"/{run,spool,cache,state,tmp,log}

cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"

export CUPS_SERVER="$dir/run/cups.sock"
ready=0
for _ in $(seq 100); do
  if lpstat -r 2>/dev/null | grep -q "is running"; then ready=1; break; fi
  sleep 0.1
done
if ((ready == 0)); then
  echo "the private cupsd did not start: $(tail -5 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null)" >&2
  "$0" stop "$dir"
  exit 3
fi
if ! lpadmin -p OmbrixPDF -v cups-pdf:/ -E -P "$ppd" 2>"$dir/log/lpadmin.err"; then
  echo "lpadmin failed: $(cat "$dir/log/lpadmin.err")" >&2
  "$0" stop "$dir"
  exit 3
fi

# cups-pdf writes a job to its "Out" folder, "${HOME}/PDF" of the job's user unless configured.
out='${HOME}/PDF'
if [[ -f /etc/cups/cups-pdf.conf ]]; then
  line="$(grep -E '^[[:space:]]*Out[[:space:]]' /etc/cups/cups-pdf.conf | tail -1 || true)"
  [[ -n "$line" ]] && out="$(echo "$line" | sed -E 's/^[[:space:]]*Out[[:space:]]+//')"
fi
home="$(getent passwd "$(id -un)" | cut -d: -f6)"
out="${out//\$\{HOME\}/$home}"
out="${out//\$\{USER\}/$(id -un)}"
echo "CUPS_SERVER=$CUPS_SERVER"
echo "PDF_OUT=$out"

# Private CUPS scheduler for the spooler tests. Source this file, then
#   cups_start <folder>   configuration, spool, cache and logs under <folder>,
#                         its socket in a short temp folder
#   cups_stop
# cups_start exports CUPS_SERVER and PDV_TEST_CUPS_SERVER (the socket path).

cups_start() {
  local root
  root=$(mkdir -p "$1" && cd "$1" && pwd)
  local run
  # A Unix socket path must stay short; the clone may lie deep.
  run=$(mktemp -d /tmp/pdvcups.XXXXXX)
  chmod 755 "$run"
  rm -rf "$root/conf" "$root/spool" "$root/cache" "$root/state"
  mkdir -p "$root/conf" "$root/spool/tmp" "$root/cache" "$root/state" "$root/log"
  local user group system_group
  if [ "$(id -u)" -eq 0 ]; then
    # The scheduler runs its backends as an unprivileged user.
    user=lp; group=lp; system_group=root
    chgrp -R lp "$root/spool" "$root/cache" "$root/state"
    chmod 0775 "$root/spool" "$root/spool/tmp" "$root/cache" "$root/state"
  else
    user=$(id -un); group=$(id -gn); system_group=$group
  fi

  cat > "$root/conf/cups-files.conf" <<CONF
ServerRoot $root/conf
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
User $user
Group $group
SystemGroup $system_group
FileDevice No
CONF
  cat > "$root/conf/cupsd.conf" <<CONF
LogLevel warn
Listen $run/cups.sock
Browsing Off
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
ErrorPolicy abort-job
PreserveJobHistory No
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

  cupsd -f -c "$root/conf/cupsd.conf" -s "$root/conf/cups-files.conf" >"$root/log/cupsd.out" 2>&1 &
  _CUPS_PID=$!
  _CUPS_RUN=$run
  local i
  for i in $(seq 1 100); do
    if lpstat -h "$run/cups.sock" -r >/dev/null 2>&1; then
      export CUPS_SERVER="$run/cups.sock" PDV_TEST_CUPS_SERVER="$run/cups.sock"
      return 0
    fi
    if ! kill -0 "$_CUPS_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "CUPS failed to start:"; cat "$root/log/cupsd.out"; tail -20 "$root/log/error_log" 2>/dev/null
  cups_stop
  return 1
}

cups_stop() {
  if [ -n "${_CUPS_PID:-}" ] && kill -0 "$_CUPS_PID" 2>/dev/null; then
    kill "$_CUPS_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 50); do kill -0 "$_CUPS_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$_CUPS_PID" 2>/dev/null || true
  fi
  [ -z "${_CUPS_RUN:-}" ] || rm -rf "$_CUPS_RUN"
  _CUPS_PID=""
  _CUPS_RUN=""
}

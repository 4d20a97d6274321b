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
  # The backends run as an unprivileged user, which cannot pass through a
  # private (0700) clone folder: everything they read lives in the temp folder.
  local work="$run"
  rm -rf "$root/conf" "$root/spool" "$root/cache" "$root/state"
  mkdir -p "$work/conf" "$work/spool/tmp" "$work/cache" "$work/state" "$root/log"
  local user group system_group
  if [ "$(id -u)" -eq 0 ]; then
    # The scheduler runs its backends as an unprivileged user.
    user=lp; group=lp; system_group=root
    chgrp -R lp "$work/spool" "$work/cache" "$work/state"
    chmod 0775 "$work/spool" "$work/spool/tmp" "$work/cache" "$work/state"
  else
    user=$(id -un); group=$(id -gn); system_group=$group
  fi

  cat > "$work/conf/cups-files.conf" <<CONF
ServerRoot $work/conf
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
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
  cat > "$work/conf/cupsd.conf" <<CONF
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

  cupsd -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" >"$root/log/cupsd.out" 2>&1 &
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

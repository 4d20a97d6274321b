# Private MariaDB server for the tests and the demo. Source this file, then
#   db_start <folder>   data under <folder>/data, socket in a short temp folder
#   db_stop
# db_start exports PDV_DB_SOCKET, PDV_DB_PORT, PDV_DB_HOST and PDV_DB_USER.

_db_free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

db_start() {
  local root
  root=$(mkdir -p "$1" && cd "$1" && pwd)
  local data="$root/data"
  local run
  # A Unix socket path must stay short; the clone may lie deep.
  run=$(mktemp -d /tmp/pdvdb.XXXXXX)
  local port=${PDV_DB_PORT_WANTED:-$(_db_free_port)}
  local user_opt=()
  [ "$(id -u)" -ne 0 ] || user_opt=(--user=root)

  cat > "$root/my.cnf" <<CNF
[mariadbd]
datadir=$data
socket=$run/mysqld.sock
pid-file=$run/mysqld.pid
port=$port
bind-address=127.0.0.1
lower_case_table_names=1
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
sql_mode=STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION
default-storage-engine=InnoDB
innodb_buffer_pool_size=128M
innodb_log_file_size=48M
innodb_flush_log_at_trx_commit=2
max_connections=500
skip-name-resolve
log-error=$root/mariadb.err
CNF

  if [ ! -d "$data/mysql" ]; then
    rm -rf "$data"
    mariadb-install-db --defaults-file="$root/my.cnf" "${user_opt[@]}" \
      --auth-root-authentication-method=normal --skip-test-db >"$root/install.log" 2>&1 \
      || { cat "$root/install.log"; return 1; }
  fi

  mariadbd --defaults-file="$root/my.cnf" "${user_opt[@]}" >/dev/null 2>&1 &
  _DB_PID=$!
  _DB_RUN=$run
  local i
  for i in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$run/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$_DB_PID" 2>/dev/null; then
      echo "MariaDB failed to start:"; tail -20 "$root/mariadb.err"; return 1
    fi
    sleep 0.1
  done
  mariadb-admin --no-defaults --socket="$run/mysqld.sock" -uroot ping >/dev/null 2>&1 \
    || { echo "MariaDB did not answer"; tail -20 "$root/mariadb.err"; return 1; }
  export PDV_DB_SOCKET="$run/mysqld.sock" PDV_DB_PORT="$port" PDV_DB_HOST=127.0.0.1 PDV_DB_USER=root
}

db_stop() {
  if [ -n "${_DB_PID:-}" ] && kill -0 "$_DB_PID" 2>/dev/null; then
    mariadb-admin --no-defaults --socket="$_DB_RUN/mysqld.sock" -uroot shutdown >/dev/null 2>&1 \
      || kill "$_DB_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do kill -0 "$_DB_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$_DB_PID" 2>/dev/null || true
  fi
  [ -z "${_DB_RUN:-}" ] || rm -rf "$_DB_RUN"
  _DB_PID=""
  _DB_RUN=""
}

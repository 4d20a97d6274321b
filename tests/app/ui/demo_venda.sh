#!/usr/bin/env bash
# The demo's main road: scripts/lib/demo.sh prepares a program folder on the
# tests' database server, as scripts/run does on its own, and the test
# program sells on terminal 1 (NFC-e) and then on terminal 2 (CF-e), each a
# program start of its own with the terminal chosen in config.ini.
#   demo_venda.sh <checkout> <build folder> <shared folder> <test program>
set -euo pipefail
demo_raiz=$1
demo_build=$2
demo_pacotes_schemas=$3/reference/nfe-schemas
teste=$4
if [ -z "${PDV_TEST_DB_SOCKET:-}" ] || [ -z "${PDV_TEST_DB_PORT:-}" ]; then
  echo "demo_venda: run the tests with scripts/test, which starts the private database server" >&2
  exit 1
fi
export PDV_DB_SOCKET=$PDV_TEST_DB_SOCKET PDV_DB_PORT=$PDV_TEST_DB_PORT
# A database and a user of this run's own: other tests share the server.
demo_banco=demo_$$_$RANDOM
demo_usuario=$demo_banco
demo_var=$(mktemp -d /tmp/pdvdemo.XXXXXX)
source "$demo_raiz/scripts/lib/demo.sh"

limpar() {
  local rc=$?
  demo_parar
  if [ $rc -ne 0 ]; then
    for f in "$demo_var/preparo.log" "$demo_var/sefaz/sefaz.log"; do
      [ ! -s "$f" ] || { echo "--- $f"; cat "$f"; }
    done
  fi
  demo_sql -e "DROP DATABASE IF EXISTS \`$demo_banco\`;
    DROP USER IF EXISTS '$demo_usuario'@'localhost', '$demo_usuario'@'127.0.0.1'" || true
  rm -rf "$demo_var"
  exit $rc
}
trap limpar EXIT

demo_preparar > "$demo_var/preparo.log" 2>&1
status=0
for caixa in 1 2; do
  sed -i "s/^numero_caixa=.*/numero_caixa=$caixa/" "$demo_var/config.ini"
  filtro=$([ $caixa -eq 1 ] && echo NFCeNoCaixa1 || echo CFeNoCaixa2)
  PDV_DEMO_DIR="$demo_var" "$teste" --gtest_filter="DemoVenda.$filtro" || status=1
done
exit $status

# The demo's program folder on a running private MariaDB server: the demo
# database and its user, the demo certificate, the protected secrets,
# config.ini, the simulated SAT, the national schemas, the simulated tax
# authority with its endpoint file and, when a terminal uses the MF-e, the
# simulated Integrador. scripts/run and the demo's end-to-end test use it.
#
# Callers run with "set -euo pipefail": a failed step ends them. Set before
# the first call:
#   demo_raiz      the checkout
#   demo_var       the program's folder (scripts/run: var/)
#   demo_build     the build folder holding the tools and the simulated SAT
#   demo_banco, demo_usuario   database and user (default pdv_demo, pdv)
#   demo_marca     the file that says the database was made (default under
#                  the program's folder, beside the server's data)
#   demo_pacotes_schemas       the national schema packages (default
#                  ../shared/reference/nfe-schemas beside the checkout)
# and the server's PDV_DB_SOCKET (root session) and PDV_DB_PORT (TCP).
#
#   demo_checar_schemas   stops (non-zero) with a message when the schema
#                         packages are missing
#   demo_preparar         everything up to a program folder ready to start,
#                         the simulators running in the background
#   demo_parar            stops the simulators

demo_banco=${demo_banco:-pdv_demo}
demo_usuario=${demo_usuario:-pdv}
demo_cnpj=27418596000109
demo_serie_certificado=50445644454D4F01  # TB_CONFIGURACAO.CERTIFICADO_NUMERO of the demo data
demo_colunas_segredo=(CERTIFICADO_SENHA WS_PROXY_SENHA SMTP_SENHA NFCE_TOKEN_NUMERO SAT_COD_ATIVACAO MFE_CHAVE_ACESSO)
# The demo's supervisor password (it unlocks the registers on the main
# window, Ctrl+Shift+F11); config.ini keeps only its salted hash.
demo_senha_supervisor=supervisor
demo_sefaz_pid=""
demo_integrador_pid=""

_demo_caminhos() {
  demo_marca=${demo_marca:-$demo_var/mariadb/demo-carregada}
  demo_pacotes_schemas=${demo_pacotes_schemas:-$(dirname "$demo_raiz")/shared/reference/nfe-schemas}
  demo_config="$demo_var/config.ini"
  # The SAT terminal of the demo data (maker "Emulador") loads
  # SAT_DLL/Emulador/SAT.so under the program's folder; the simulated device
  # keeps its state beside it.
  demo_sat_pasta="$demo_var/SAT_DLL/Emulador"
  demo_sat_estado="$demo_sat_pasta/estado"
  demo_proteger="$demo_build/app/ferramentas/proteger_segredo"
}

demo_checar_schemas() {
  _demo_caminhos
  local p
  for p in PL_009_V4 PL_008i2 events; do
    if [ ! -d "$demo_pacotes_schemas/$p" ]; then
      echo "demo: the national NF-e schema package (the tax authority's PL_009_V4, PL_008i2 and event schemas," \
        "one folder each) is missing: it goes in $demo_pacotes_schemas/ (../shared/reference/nfe-schemas/" \
        "beside the checkout); every run copies it, flat, into ${demo_var}/SCHEMAS/, without which no NFC-e" \
        "can be issued" >&2
      return 1
    fi
  done
}

demo_sql() {  # root session on the private server
  mariadb --no-defaults --socket="$PDV_DB_SOCKET" -uroot --default-character-set=utf8mb4 "$@"
}

demo_sql_texto() {  # <text>: a SQL string literal of it
  local s=${1//\\/\\\\}
  s=${s//\'/\'\'}
  printf "'%s'" "$s"
}

demo_ini_valor() {  # <key>: its value in config.ini, empty when absent
  [ -f "$demo_config" ] || return 0
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" "$demo_config" | tr -d '\r' | head -1
}

# The demo user may read and write the demo data, nothing else. Over TCP
# from 127.0.0.1 the server may match either host, so both exist.
_demo_definir_usuario() {  # <password>
  local senha
  senha=$(demo_sql_texto "$1")
  demo_sql <<SQL
CREATE USER IF NOT EXISTS '$demo_usuario'@'localhost' IDENTIFIED BY $senha;
CREATE USER IF NOT EXISTS '$demo_usuario'@'127.0.0.1' IDENTIFIED BY $senha;
ALTER USER '$demo_usuario'@'localhost' IDENTIFIED BY $senha;
ALTER USER '$demo_usuario'@'127.0.0.1' IDENTIFIED BY $senha;
GRANT SELECT, INSERT, UPDATE, DELETE ON \`$demo_banco\`.* TO '$demo_usuario'@'localhost', '$demo_usuario'@'127.0.0.1';
SQL
}

_demo_escrever_config() {  # <password>
  local caixa=1 supervisor=""
  [ ! -f "$demo_config" ] || caixa=$(demo_ini_valor numero_caixa)
  [ ! -f "$demo_config" ] || supervisor=$(demo_ini_valor SenhaSupervisor)
  if [ -z "$supervisor" ]; then
    supervisor=$(printf '%s\n' "$demo_senha_supervisor" | "$demo_proteger" --senha-supervisor)
    supervisor=${supervisor#SenhaSupervisor=}
  fi
  (
    umask 077
    cat > "$demo_config.tmp" <<INI
[CONFIG]
servidor=127.0.0.1
dbmysql=$demo_banco
portamysql=$PDV_DB_PORT
username=$demo_usuario
password=$1

[CAIXA]
numero_caixa=${caixa:-1}
MascaraBalanca=2CCCCCTTTTTTDV
SenhaSupervisor=$supervisor

[BALANCA]
Modelo=balNenhum
Porta=COM1
Baudrate=4800
INI
  )
  mv "$demo_config.tmp" "$demo_config"
  chmod 600 "$demo_config"
}

# The simulated SAT activated for the demo company, with the activation code
# and software house of the demo's SAT terminal. It needs the activation code
# in clear, which the demo database holds only until its first run protects
# it.
_demo_preparar_sat() {
  local codigo
  codigo=$(demo_sql -N -B --raw "$demo_banco" -e "SELECT IFNULL(SAT_COD_ATIVACAO, '') FROM TB_CONFIGURACAO
    WHERE TIPO_APLICATIVO = 'SAT' AND SAT_MODELO = 'Emulador' ORDER BY NUMERO_CAIXA LIMIT 1")
  if [ -z "$codigo" ] || [[ "$codigo" == ENC1:* ]]; then
    echo "demo: the simulated SAT has no state and its activation code is no longer in clear text;" \
      "remove $demo_marca to create the demo again" >&2
    return 0
  fi
  rm -rf "$demo_sat_estado"
  demo_sql -N -B --raw "$demo_banco" <<'SQL' | "$demo_build/sim/sat/sat_simulado_estado" --pasta "$demo_sat_estado"
SELECT CONCAT_WS(CHAR(10 USING utf8mb4),
  'ativado=S',
  CONCAT('codigo_ativacao=', c.SAT_COD_ATIVACAO),
  CONCAT('cnpj_sh=', IFNULL(c.SAT_SH_CNPJ, '')),
  CONCAT('assinatura_sh=', IFNULL(c.SAT_SH_ASSINATURA, '')),
  CONCAT('cnpj=', e.CNPJ),
  CONCAT('IE=', IFNULL(e.IE, '')),
  CONCAT('cuf=', u.COD_IBGE),
  CONCAT('cRegTrib=', IF(e.CRT = 3, '3', '1')),
  CONCAT('xNome=', IFNULL(e.RAZAO_SOCIAL, '')),
  CONCAT('xFant=', IFNULL(e.NOME_FANTASIA, '')),
  CONCAT('xLgr=', IFNULL(e.ENDERECO, '')),
  CONCAT('nro=', IFNULL(e.NUMERO, '')),
  CONCAT('xCpl=', IFNULL(e.COMPLEMENTO, '')),
  CONCAT('xBairro=', IFNULL(e.BAIRRO, '')),
  CONCAT('xMun=', IFNULL(m.DESCRICAO, '')),
  CONCAT('CEP=', IFNULL(e.CEP, '')),
  'numero_serie=900004019',
  'ambiente=2')
FROM TB_CONFIGURACAO c
JOIN TB_EMPRESA e ON e.ID_EMPRESA = 1
JOIN TB_CIDADE m ON m.COD_IBGE = e.CIDADE
JOIN TB_UF u ON u.ID_UF = m.ID_UF
WHERE c.TIPO_APLICATIVO = 'SAT' AND c.SAT_MODELO = 'Emulador'
ORDER BY c.NUMERO_CAIXA LIMIT 1
SQL
  echo "demo: simulated SAT activated for the demo company (state in $demo_sat_estado)"
}

# The demo database from db/, the simulated SAT's state, the demo
# certificate, the protected secrets, the demo user and config.ini.
_demo_criar() {
  echo "demo: creating the demo database $demo_banco"
  demo_sql -e "DROP DATABASE IF EXISTS \`$demo_banco\`; CREATE DATABASE \`$demo_banco\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"
  local f
  for f in "$demo_raiz"/db/*.sql; do
    demo_sql --show-warnings "$demo_banco" < "$f"
  done
  _demo_preparar_sat

  # The demo certificate, from the one test-certificate generator: a CA of
  # its own and the company's leaf with a fixed serial and the demo CNPJ.
  local certs="$demo_var/certificado-demo"
  rm -rf "$certs"
  mkdir -p "$certs"
  chmod 700 "$certs"
  bash "$demo_raiz/tests/support/make_test_certs.sh" ca --out "$certs/ac" --name "PDV Demo AC Raiz"
  bash "$demo_raiz/tests/support/make_test_certs.sh" leaf --out "$certs/empresa" --ca "$certs/ac" \
    --name "EMPORIO ACAI E CIA LTDA" --cnpj "$demo_cnpj" --serial "$demo_serie_certificado" \
    --days 3650 --p12 current
  chmod 600 "$certs"/*.key "$certs"/*.p12 "$certs"/*-password
  "$demo_build/app/ferramentas/certificados" --app-dir "$demo_var" importar "$certs/empresa.p12" \
    < "$certs/empresa.p12-password" >/dev/null

  # What depends on this installation: the printer capture file and the
  # certificate password, protected with the key of the program's folder
  # (chave_segredos.bin).
  local senha_cert
  senha_cert=$("$demo_proteger" --app-dir "$demo_var" < "$certs/empresa.p12-password")
  demo_sql "$demo_banco" <<SQL
UPDATE TB_CONFIGURACAO SET IMP_PORTA = $(demo_sql_texto "FILE:$demo_var/impressora.prn");
UPDATE TB_CONFIGURACAO SET CERTIFICADO_SENHA = $(demo_sql_texto "$senha_cert") WHERE NUMERO_CAIXA = 1;
SQL

  # The demo data's own secrets (the CSC, the SAT activation code) are
  # replaced by their protected forms: no secret stays in clear text.
  local coluna caixa valor protegido
  for coluna in "${demo_colunas_segredo[@]}"; do
    while IFS=$'\t' read -r caixa valor; do
      protegido=$(printf '%s\n' "$valor" | "$demo_proteger" --app-dir "$demo_var")
      demo_sql "$demo_banco" -e "UPDATE TB_CONFIGURACAO SET $coluna = $(demo_sql_texto "$protegido") WHERE NUMERO_CAIXA = $caixa"
    done < <(demo_sql -N -B --raw "$demo_banco" -e \
      "SELECT NUMERO_CAIXA, $coluna FROM TB_CONFIGURACAO WHERE $coluna <> '' AND $coluna NOT LIKE 'ENC1:%'")
  done
  local condicao="FALSE" claros
  for coluna in "${demo_colunas_segredo[@]}"; do
    condicao+=" OR ($coluna <> '' AND $coluna NOT LIKE 'ENC1:%')"
  done
  claros=$(demo_sql -N "$demo_banco" -e "SELECT COUNT(*) FROM TB_CONFIGURACAO WHERE $condicao")
  if [ "$claros" != "0" ]; then
    echo "demo: a secret of the demo configuration is still in clear text" >&2
    return 1
  fi

  local senha
  senha=$(openssl rand -hex 16)
  _demo_definir_usuario "$senha"
  rm -f "$demo_config"
  _demo_escrever_config "$senha"
  mkdir -p "$(dirname "$demo_marca")"
  echo "$demo_banco" > "$demo_marca"
}

# A folder made by an earlier run: a new password when config.ini lost it,
# the server's port of this run.
_demo_reusar() {
  local senha
  if [ ! -f "$demo_config" ] || [ -z "$(demo_ini_valor password)" ]; then
    senha=$(openssl rand -hex 16)
    _demo_definir_usuario "$senha"
    _demo_escrever_config "$senha"
  elif [ "$(demo_ini_valor portamysql)" != "$PDV_DB_PORT" ]; then
    sed -i "s/^[[:space:]]*portamysql[[:space:]]*=.*/portamysql=$PDV_DB_PORT/I" "$demo_config"
  fi
}

# The demo login must work the way the program connects (TCP, 127.0.0.1).
_demo_conferir_login() {
  local login rc=0
  login=$(mktemp)
  chmod 600 "$login"
  printf '[client]\nuser=%s\npassword=%s\n' "$(demo_ini_valor username)" "$(demo_ini_valor password)" > "$login"
  mariadb --defaults-extra-file="$login" -h 127.0.0.1 -P "$PDV_DB_PORT" "$(demo_ini_valor dbmysql)" \
    -e "SELECT COUNT(*) FROM TB_CONFIGURACAO" >/dev/null || rc=$?
  rm -f "$login"
  if [ $rc -ne 0 ]; then
    echo "demo: the demo user cannot reach $demo_banco; remove $demo_marca to create the demo again" >&2
    return 1
  fi
}

# SCHEMAS/ made anew from the national packages, by the program's own rule.
_demo_schemas() {
  demo_checar_schemas
  rm -rf "$demo_var/SCHEMAS.novo"
  "$demo_build/app/ferramentas/montar_schemas" "$demo_pacotes_schemas" "$demo_var/SCHEMAS.novo"
  rm -rf "$demo_var/SCHEMAS"
  mv "$demo_var/SCHEMAS.novo" "$demo_var/SCHEMAS"
}

_demo_esperar_pronto() {  # <what> <pid> <ready file> <log>
  local _
  for _ in $(seq 100); do
    grep -q '^PRONTO' "$3" 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  echo "demo: the $1 did not start:" >&2
  cat "$4" >&2
  return 1
}

# The simulated tax authority answers the demo's NFC-e (homologation). Its
# server certificate comes from the demo CA, which the program trusts
# through its extra-roots file; the CA also verifies the company's client
# certificate. What it authorised stays in sefaz/estado.json, and each run
# writes the endpoint file the NF-e component reads (VIVaNFeServicos.ini)
# with the port it got.
_demo_iniciar_sefaz() {
  local sefaz="$demo_var/sefaz"
  if [ ! -f "$sefaz/certs/server.crt" ]; then
    mkdir -p "$sefaz/certs"
    chmod 700 "$sefaz"
    cp "$demo_var/certificado-demo/ac.crt" "$sefaz/certs/ca.crt"
    bash "$demo_raiz/tests/support/make_test_certs.sh" leaf --out "$sefaz/certs/server" \
      --ca "$demo_var/certificado-demo/ac" --server "IP:127.0.0.1,DNS:localhost" --days 3650
    chmod 600 "$sefaz/certs/server.key"
  fi
  install -D -m 0644 "$sefaz/certs/ca.crt" "$demo_var/CERTIFICADOS/raizes-extras.pem"
  rm -f "$sefaz/pronto"
  python3 "$demo_raiz/sim/sefaz/sefaz_simulada.py" --certs "$sefaz/certs" --estado "$sefaz/estado.json" \
    --ini "$demo_var/VIVaNFeServicos.ini" > "$sefaz/pronto" 2> "$sefaz/sefaz.log" &
  demo_sefaz_pid=$!
  _demo_esperar_pronto "simulated tax authority" "$demo_sefaz_pid" "$sefaz/pronto" "$sefaz/sefaz.log"
  echo "demo: simulated tax authority on $(awk '{print "https://127.0.0.1:" $2 " (control port " $3 ")"}' "$sefaz/pronto"), endpoints in $demo_var/VIVaNFeServicos.ini"
}

# The simulated Integrador, when a terminal of the demo data uses the MF-e:
# it watches Integrador/Input/ (the program's default folders), answers in
# Integrador/Output/, drives the demo's simulated SAT device and forwards
# NF-e and NFC-e calls to the simulated tax authority with the company's
# certificate.
_demo_iniciar_integrador() {
  local mfe
  mfe=$(demo_sql -N -B --raw "$demo_banco" -e "SELECT COUNT(*) FROM TB_CONFIGURACAO WHERE SAT_MODELO = 'MF-e Integrador'")
  [ "${mfe:-0}" -gt 0 ] || return 0
  local integrador="$demo_var/integrador"
  mkdir -p "$integrador/certs"
  chmod 700 "$integrador"
  install -m 0644 "$demo_var/sefaz/certs/ca.crt" "$integrador/certs/ca.crt"
  install -m 0600 "$demo_var/certificado-demo/empresa.crt" "$integrador/certs/company.crt"
  install -m 0600 "$demo_var/certificado-demo/empresa.key" "$integrador/certs/company.key"
  rm -f "$integrador/pronto"
  PDV_SAT_SIMULADO_DIR="$demo_sat_estado" python3 "$demo_raiz/sim/integrador/integrador_simulado.py" \
    --entrada "$demo_var/Integrador/Input" --saida "$demo_var/Integrador/Output" --sat "$demo_sat_pasta/SAT.so" \
    --sefaz "https://127.0.0.1:$(awk '{print $2}' "$demo_var/sefaz/pronto")" --certs "$integrador/certs" \
    > "$integrador/pronto" 2> "$integrador/integrador.log" &
  demo_integrador_pid=$!
  _demo_esperar_pronto "simulated Integrador" "$demo_integrador_pid" "$integrador/pronto" "$integrador/integrador.log"
  echo "demo: simulated Integrador on $demo_var/Integrador/Input and Output (log in $integrador/integrador.log)"
}

demo_preparar() {
  _demo_caminhos
  mkdir -p "$demo_var"
  chmod 700 "$demo_var"
  # Every run installs the simulated SAT library where the demo's SAT
  # terminal finds it.
  install -D -m 0755 "$demo_build/sim/sat/SAT.so" "$demo_sat_pasta/SAT.so"
  if [ ! -f "$demo_marca" ]; then
    _demo_criar
  else
    _demo_reusar
  fi
  # A demo folder made before the simulated SAT existed.
  if [ ! -f "$demo_sat_estado/estado.txt" ]; then
    _demo_preparar_sat
  fi
  # A demo folder made before the supervisor password existed gets the demo's.
  if [ -z "$(demo_ini_valor SenhaSupervisor)" ]; then
    _demo_escrever_config "$(demo_ini_valor password)"
  fi
  _demo_conferir_login
  _demo_schemas
  _demo_iniciar_sefaz
  _demo_iniciar_integrador
}

demo_parar() {
  [ -z "$demo_integrador_pid" ] || kill "$demo_integrador_pid" 2>/dev/null || true
  [ -z "$demo_sefaz_pid" ] || kill "$demo_sefaz_pid" 2>/dev/null || true
  demo_integrador_pid=""
  demo_sefaz_pid=""
}

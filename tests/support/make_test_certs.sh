#!/usr/bin/env bash
# Test certificates, made fresh for each test run. No private key is kept in
# the source tree.
#
#   make_test_certs.sh <dir>
#       the default set: test CA (ca.crt/ca.key), the company leaf
#       (company.crt/.key, company.p12 and company-legacy.p12 with the password
#       in p12-password), the loopback server certificate (server.crt/.key),
#       and variants of the company leaf on its key, with the same password:
#       san-printable, san-octet (the other name as PrintableString, OCTET
#       STRING), san-cpf (only the 2.16.76.1.3.1 other name), san-none (no
#       alternative name), top-serial (a serial with its top bit set), each
#       with .crt and .p12, company-expired (.crt, .p12: the company leaf
#       on its key, expired 30 days ago), and company-nokey.p12 (no private
#       key); and two TLS servers that must fail verification:
#       server-outro-host (for another host name) and server-ca-desconhecida
#       (loopback, from the CA ca-desconhecida, which nothing trusts);
#       and token/, a SoftHSM2 token holding the company key and certificate
#       and the CA certificate (see token below)
#
#   make_test_certs.sh token --dir <folder> --leaf <prefix> [--ca <prefix>]
#       a SoftHSM2 token folder: softhsm2.conf (for SOFTHSM2_CONF), the token
#       "PDV Teste" with the user PIN in <folder>/pin (new and random), the
#       leaf's key and certificate written with pkcs11-tool (ID 01) and the
#       CA certificate (ID 02)
#
#   make_test_certs.sh ca --out <prefix> [--name CN]
#       another CA (an "unknown" CA for negative tests)
#
#   make_test_certs.sh leaf --out <prefix> [options]
#       --ca <prefix>          issuing CA (default <dir of out>/ca)
#       --name NAME            company name of the subject (default EMPRESA TESTE LTDA)
#       --cnpj DIGITS          CNPJ, in the subject "NAME:CNPJ" and in the
#                              2.16.76.1.3.3 other name (default 12345678000195)
#       --othername-type T     UTF8 | PRINTABLE | IA5 | OCTET | NONE (default UTF8)
#       --cpf-data TEXT        also the 2.16.76.1.3.1 other name (holder's data:
#                              birth date ddmmyyyy, CPF, ...) as PrintableString
#       --subject-cn TEXT      the whole CN instead of "NAME:CNPJ"
#       --serial HEX           serial number (default random)
#       --key FILE             use this private key instead of a new one
#       --days N               validity from now (default 365)
#       --expired              valid from 400 to 30 days ago
#       --p12 current|legacy|both|none|nokey   (default both; nokey: only
#                              <out>-nokey.p12, the certificates without the key)
#       --password TEXT        PKCS#12 password (default: a new random one)
#       --server HOSTS         a TLS server certificate instead, HOSTS as
#                              "IP:127.0.0.1,DNS:localhost"
set -euo pipefail

rand_hex() { openssl rand -hex "$1"; }

ca_cnf() {  # <prefix>
  local p=$1
  mkdir -p "$p.db"
  [ -f "$p.db/index.txt" ] || : > "$p.db/index.txt"
  cat > "$p.db/ca.cnf" <<CNF
[ca]
default_ca = test_ca
[test_ca]
dir = $p.db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
certificate = $p.crt
private_key = $p.key
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
email_in_dn = no
[any]
countryName = optional
stateOrProvinceName = optional
localityName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
CNF
}

make_ca() {  # <prefix> <cn>
  local p=$1 cn=$2
  mkdir -p "$(dirname "$p")"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$p.key" -out "$p.crt" -days 3650 \
    -subj "/C=BR/O=PDV Testes/CN=$cn" -sha256 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  ca_cnf "$p"
}

make_leaf() {
  local out="" ca="" name="EMPRESA TESTE LTDA" cnpj="12345678000195" ontype="UTF8" serial=""
  local days=365 expired=0 p12="both" password="" server="" cpfdata="" subjectcn="" key=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --out) out=$2; shift 2 ;;
      --ca) ca=$2; shift 2 ;;
      --name) name=$2; shift 2 ;;
      --cnpj) cnpj=$2; shift 2 ;;
      --othername-type) ontype=$2; shift 2 ;;
      --cpf-data) cpfdata=$2; shift 2 ;;
      --subject-cn) subjectcn=$2; shift 2 ;;
      --key) key=$2; shift 2 ;;
      --serial) serial=$2; shift 2 ;;
      --days) days=$2; shift 2 ;;
      --expired) expired=1; shift ;;
      --p12) p12=$2; shift 2 ;;
      --password) password=$2; shift 2 ;;
      --server) server=$2; shift 2 ;;
      *) echo "unknown option $1" >&2; exit 2 ;;
    esac
  done
  [ -n "$out" ] || { echo "--out is required" >&2; exit 2; }
  [ -n "$ca" ] || ca="$(dirname "$out")/ca"
  [ -f "$ca.db/ca.cnf" ] || ca_cnf "$ca"
  [ -n "$serial" ] || serial="4$(rand_hex 7 | cut -c2-)"
  mkdir -p "$(dirname "$out")"

  local ext="$out.ext.cnf"
  if [ -n "$server" ]; then
    cat > "$ext" <<CNF
[ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = $server
CNF
    openssl req -newkey rsa:2048 -nodes -keyout "$out.key" -out "$out.csr" \
      -subj "/C=BR/O=PDV Testes/CN=localhost" 2>/dev/null
  else
    {
      echo "[ext]"
      echo "basicConstraints = CA:FALSE"
      echo "keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment"
      echo "extendedKeyUsage = clientAuth,emailProtection"
      local san=""
      case "$ontype" in
        NONE) ;;
        UTF8) san="otherName:2.16.76.1.3.3;UTF8:$cnpj" ;;
        PRINTABLE) san="otherName:2.16.76.1.3.3;PRINTABLESTRING:$cnpj" ;;
        IA5) san="otherName:2.16.76.1.3.3;IA5STRING:$cnpj" ;;
        OCTET) san="otherName:2.16.76.1.3.3;OCTETSTRING:$cnpj" ;;
        *) echo "unknown other-name type $ontype" >&2; exit 2 ;;
      esac
      if [ -n "$cpfdata" ]; then
        san="${san:+$san,}otherName:2.16.76.1.3.1;PRINTABLESTRING:$cpfdata"
      fi
      [ -z "$san" ] || echo "subjectAltName = $san"
    } > "$ext"
    local keyargs=(-newkey rsa:2048 -nodes -keyout "$out.key")
    if [ -n "$key" ]; then
      [ "$key" = "$out.key" ] || cp "$key" "$out.key"
      keyargs=(-new -key "$out.key")
    fi
    openssl req "${keyargs[@]}" -out "$out.csr" \
      -subj "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=${subjectcn:-$name:$cnpj}" 2>/dev/null
  fi

  local dates=()
  if [ $expired -eq 1 ]; then
    dates=(-startdate "$(date -u -d '-400 days' +%Y%m%d%H%M%SZ)" -enddate "$(date -u -d '-30 days' +%Y%m%d%H%M%SZ)")
  else
    dates=(-startdate "$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)" -enddate "$(date -u -d "+$days days" +%Y%m%d%H%M%SZ)")
  fi
  [ $(( ${#serial} % 2 )) -eq 0 ] || serial="0$serial"
  echo "$serial" > "$ca.db/serial"
  openssl ca -batch -notext -config "$ca.db/ca.cnf" -in "$out.csr" -out "$out.crt" \
    -extfile "$ext" -extensions ext "${dates[@]}" 2>"$out.ca.log" \
    || { cat "$out.ca.log" >&2; exit 1; }
  rm -f "$out.csr"

  if [ -z "$server" ] && [ "$p12" != "none" ]; then
    [ -n "$password" ] || password=$(rand_hex 12)
    printf '%s' "$password" > "$out.p12-password"
    if [ "$p12" = "nokey" ]; then
      openssl pkcs12 -export -nokeys -in "$out.crt" -certfile "$ca.crt" \
        -passout "pass:$password" -out "$out-nokey.p12"
    fi
    if [ "$p12" = "current" ] || [ "$p12" = "both" ]; then
      openssl pkcs12 -export -inkey "$out.key" -in "$out.crt" -certfile "$ca.crt" \
        -passout "pass:$password" -out "$out.p12"
    fi
    if [ "$p12" = "legacy" ] || [ "$p12" = "both" ]; then
      openssl pkcs12 -export -legacy -inkey "$out.key" -in "$out.crt" -certfile "$ca.crt" \
        -passout "pass:$password" -out "$out-legacy.p12" 2>/dev/null
    fi
  fi
}

make_token() {
  local dir="" leaf="" ca=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --dir) dir=$2; shift 2 ;;
      --leaf) leaf=$2; shift 2 ;;
      --ca) ca=$2; shift 2 ;;
      *) echo "unknown option $1" >&2; exit 2 ;;
    esac
  done
  [ -n "$dir" ] && [ -n "$leaf" ] || { echo "--dir and --leaf are required" >&2; exit 2; }
  [ -n "$ca" ] || ca="$(dirname "$leaf")/ca"
  local module=/usr/lib/softhsm/libsofthsm2.so
  rm -rf "$dir"; mkdir -p "$dir/tokens"
  cat > "$dir/softhsm2.conf" <<CNF
directories.tokendir = $dir/tokens
objectstore.backend = file
log.level = ERROR
slots.removable = false
CNF
  local pin; pin=$(rand_hex 4)
  printf '%s' "$pin" > "$dir/pin"
  export SOFTHSM2_CONF="$dir/softhsm2.conf"
  softhsm2-util --init-token --free --label "PDV Teste" --so-pin "$(rand_hex 8)" --pin "$pin" >/dev/null
  openssl pkcs8 -topk8 -nocrypt -in "$leaf.key" -outform DER -out "$dir/key.der"
  openssl x509 -in "$leaf.crt" -outform DER -out "$dir/leaf.der"
  openssl x509 -in "$ca.crt" -outform DER -out "$dir/ca.der"
  local p11=(pkcs11-tool --module "$module" --token-label "PDV Teste" --login --pin "$pin")
  "${p11[@]}" --write-object "$dir/key.der" --type privkey --id 01 --label empresa --usage-sign >/dev/null
  "${p11[@]}" --write-object "$dir/leaf.der" --type cert --id 01 --label empresa >/dev/null
  "${p11[@]}" --write-object "$dir/ca.der" --type cert --id 02 --label "AC" >/dev/null
  rm -f "$dir/key.der" "$dir/leaf.der" "$dir/ca.der"
}

case "${1:-}" in
  token) shift; make_token "$@" ;;
  ca) shift; out=""; cn="PDV Teste AC Desconhecida"
      while [ $# -gt 0 ]; do case "$1" in --out) out=$2; shift 2;; --name) cn=$2; shift 2;; *) exit 2;; esac; done
      make_ca "$out" "$cn" ;;
  leaf) shift; make_leaf "$@" ;;
  ""|-h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2 ;;
  *)
    dir=$1
    rm -rf "$dir.tmp"; mkdir -p "$dir.tmp"
    make_ca "$dir.tmp/ca" "PDV Teste AC Raiz"
    make_leaf --out "$dir.tmp/company" --ca "$dir.tmp/ca"
    cp "$dir.tmp/company.p12-password" "$dir.tmp/p12-password"
    make_leaf --out "$dir.tmp/server" --ca "$dir.tmp/ca" --server "IP:127.0.0.1,DNS:localhost"
    make_leaf --out "$dir.tmp/server-outro-host" --ca "$dir.tmp/ca" --server "DNS:outro-host.invalid"
    make_ca "$dir.tmp/ca-desconhecida" "PDV Teste AC Desconhecida"
    make_leaf --out "$dir.tmp/server-ca-desconhecida" --ca "$dir.tmp/ca-desconhecida" \
      --server "IP:127.0.0.1,DNS:localhost"
    pw=$(cat "$dir.tmp/p12-password")
    variant() { make_leaf --ca "$dir.tmp/ca" --key "$dir.tmp/company.key" --password "$pw" --p12 current "$@"; }
    variant --out "$dir.tmp/san-printable" --othername-type PRINTABLE
    variant --out "$dir.tmp/san-octet" --othername-type OCTET
    variant --out "$dir.tmp/san-cpf" --othername-type NONE --cpf-data "0101198012345678909000000000000"
    variant --out "$dir.tmp/san-none" --othername-type NONE
    variant --out "$dir.tmp/top-serial" --serial "C$(rand_hex 7 | cut -c2-)"
    variant --out "$dir.tmp/company-expired" --expired
    openssl pkcs12 -export -nokeys -in "$dir.tmp/company.crt" -certfile "$dir.tmp/ca.crt" \
      -passout "pass:$pw" -out "$dir.tmp/company-nokey.p12"
    make_token --dir "$dir.tmp/token" --leaf "$dir.tmp/company" --ca "$dir.tmp/ca"
    rm -rf "$dir"; mv "$dir.tmp" "$dir"
    # the CA database folders and the token's configuration record their own
    # paths; fix them after the move
    sed -i "s#$dir.tmp#$dir#g" "$dir/ca.db/ca.cnf" "$dir/ca-desconhecida.db/ca.cnf" "$dir/token/softhsm2.conf"
    ;;
esac

#!/usr/bin/env python3
"""Loopback peers for the HTTP tests, standard library only.

    servidor_teste.py --dir D [--modo https|proxy|mudo|lixo] [options]

Prints "PORTA <n>" on standard output once it listens on 127.0.0.1.

Modes:
  https  an HTTPS server (--cert, --key; --ca verifies client certificates;
         --cliente exigido|pedido|nenhum; --tls 1.1|1.2|1.3 speaks only that
         version; --cifras sets the cipher list). Each request is recorded as
         D/pedido-NNNN.txt (method, path, HTTP version, TLS version, client
         subject, one "cabecalho" line per header in arrival order) and
         D/pedido-NNNN.corpo (the body bytes). The answer is read from
         D/resposta at each request ("status N", "atraso SECONDS",
         "tipo MEDIA-TYPE", "gotejo SECONDS": the body one byte at a time
         with that pause between bytes, "tamanho N": the body repeated up
         to N bytes, sent as it is made) with the body in D/resposta.corpo;
         by default 200 and "<ok/>".
  proxy  an HTTP proxy that tunnels CONNECT (--usuario/--senha require Basic
         authentication; --mapear 443=PORT sends a tunnel for that port to
         another local port). CONNECT requests are recorded as above.
  mudo   accepts connections and never answers.
  lixo   answers every connection with bytes that are no TLS.
Every accepted connection adds a line to D/conexoes.
"""

import argparse
import base64
import http.server
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time

NOMES = {
    "countryName": "C",
    "stateOrProvinceName": "ST",
    "localityName": "L",
    "organizationName": "O",
    "organizationalUnitName": "OU",
    "commonName": "CN",
}


class Registro:
    def __init__(self, pasta):
        self.pasta = pasta
        self.trava = threading.Lock()
        self.n = 0

    def conexao(self, texto):
        with self.trava:
            with open(os.path.join(self.pasta, "conexoes"), "a", encoding="utf-8") as f:
                f.write(texto + "\n")

    def pedido(self, linhas, corpo):
        with self.trava:
            self.n += 1
            base = os.path.join(self.pasta, "pedido-%04d" % self.n)
        with open(base + ".corpo", "wb") as f:
            f.write(corpo)
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            f.write("\n".join(linhas) + "\n")
        os.replace(base + ".tmp", base + ".txt")


def linhas_do_pedido(handler, extra):
    linhas = [
        "metodo " + handler.command,
        "caminho " + handler.path,
        "versao_http " + handler.request_version,
    ] + extra
    for nome, valor in handler.headers.items():
        linhas.append("cabecalho %s: %s" % (nome, valor))
    return linhas


def resposta_roteirizada(pasta):
    status, atraso, tipo, corpo = 200, 0.0, "application/soap+xml; charset=utf-8", b"<ok/>"
    extra = {"gotejo": 0.0, "tamanho": 0}
    arq = os.path.join(pasta, "resposta")
    if os.path.exists(arq):
        with open(arq, encoding="utf-8") as f:
            for linha in f:
                chave, _, valor = linha.strip().partition(" ")
                if chave == "status":
                    status = int(valor)
                elif chave == "atraso":
                    atraso = float(valor)
                elif chave == "tipo":
                    tipo = valor
                elif chave == "gotejo":
                    extra["gotejo"] = float(valor)
                elif chave == "tamanho":
                    extra["tamanho"] = int(valor)
        corpo = b""
        if os.path.exists(arq + ".corpo"):
            with open(arq + ".corpo", "rb") as f:
                corpo = f.read()
    return status, atraso, tipo, corpo, extra


def escrever_corpo(wfile, corpo, extra):
    if extra["gotejo"]:
        for i in range(len(corpo)):
            wfile.write(corpo[i : i + 1])
            wfile.flush()
            time.sleep(extra["gotejo"])
    elif extra["tamanho"]:
        bloco = (corpo or b"x") * (65536 // max(len(corpo), 1) + 1)
        falta = extra["tamanho"]
        while falta > 0:
            parte = bloco[: min(falta, 65536)]
            wfile.write(parte)
            falta -= len(parte)
    else:
        wfile.write(corpo)


class Silencioso(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go in two writes; Nagle would hold the second one
    # until the client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        sys.stderr.write("%s\n" % (fmt % args))


class HandlerHTTPS(Silencioso):
    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(n) if n else b""
        cert = self.connection.getpeercert() or {}
        sujeito = ", ".join(
            "%s=%s" % (NOMES.get(k, k), v) for rdn in cert.get("subject", ()) for (k, v) in rdn
        )
        self.server.registro.pedido(
            linhas_do_pedido(self, ["tls " + str(self.connection.version()), "cliente " + sujeito]), corpo
        )
        status, atraso, tipo, resposta, extra = resposta_roteirizada(self.server.registro.pasta)
        if atraso:
            time.sleep(atraso)
        try:
            self.send_response(status)
            self.send_header("Content-Type", tipo)
            self.send_header("Content-Length", str(extra["tamanho"] or len(resposta)))
            self.end_headers()
            escrever_corpo(self.wfile, resposta, extra)
        except OSError:
            pass

    do_GET = do_POST


class ServidorHTTPS(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so that a stuck
        # client never holds up the others.
        self.registro.conexao("tcp")
        try:
            request = self.contexto.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            self.registro.conexao("tls-falhou " + str(e))
            return
        self.registro.conexao("tls " + str(request.version()))
        super().finish_request(request, client_address)


class HandlerProxy(Silencioso):
    def do_CONNECT(self):
        reg = self.server.registro
        opc = self.server.opcoes
        reg.pedido(linhas_do_pedido(self, []), b"")
        if opc.usuario:
            esperado = "Basic " + base64.b64encode(("%s:%s" % (opc.usuario, opc.senha)).encode()).decode()
            if self.headers.get("Proxy-Authorization") != esperado:
                self.send_response(407)
                self.send_header("Proxy-Authenticate", 'Basic realm="teste"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        host, _, porta = self.path.rpartition(":")
        porta = int(porta)
        porta = self.server.mapa.get(porta, porta)
        try:
            destino = socket.create_connection((host.strip("[]"), porta), timeout=10)
        except OSError:
            self.send_response(502)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        origem = self.connection
        try:
            while True:
                prontos, _, _ = select.select([origem, destino], [], [], 60)
                if not prontos:
                    break
                fim = False
                for s in prontos:
                    dados = s.recv(65536)
                    if not dados:
                        fim = True
                        break
                    (destino if s is origem else origem).sendall(dados)
                if fim:
                    break
        except OSError:
            pass
        finally:
            destino.close()


class ServidorProxy(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        self.registro.conexao("tcp")
        super().finish_request(request, client_address)


class HandlerMudo(socketserver.BaseRequestHandler):
    def handle(self):
        self.server.registro.conexao("tcp")
        time.sleep(3600)


class HandlerLixo(socketserver.BaseRequestHandler):
    def handle(self):
        self.server.registro.conexao("tcp")
        try:
            self.request.sendall(b"ISTO NAO E TLS\r\n" * 64)
            time.sleep(5)
        except OSError:
            pass


class ServidorTCP(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def contexto_tls(opc):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(opc.cert, opc.key)
    if opc.cifras:
        ctx.set_ciphers(opc.cifras)
    if opc.tls:
        versao = {
            "1.1": ssl.TLSVersion.TLSv1_1,
            "1.2": ssl.TLSVersion.TLSv1_2,
            "1.3": ssl.TLSVersion.TLSv1_3,
        }[opc.tls]
        ctx.minimum_version = versao
        ctx.maximum_version = versao
    if opc.cliente != "nenhum":
        ctx.verify_mode = ssl.CERT_REQUIRED if opc.cliente == "exigido" else ssl.CERT_OPTIONAL
        ctx.load_verify_locations(opc.ca)
    return ctx


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--modo", default="https", choices=["https", "proxy", "mudo", "lixo"])
    ap.add_argument("--porta", type=int, default=0)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--ca")
    ap.add_argument("--cliente", default="exigido", choices=["exigido", "pedido", "nenhum"])
    ap.add_argument("--tls")
    ap.add_argument("--cifras")
    ap.add_argument("--usuario")
    ap.add_argument("--senha", default="")
    ap.add_argument("--mapear", action="append", default=[])
    opc = ap.parse_args()

    endereco = ("127.0.0.1", opc.porta)
    if opc.modo == "https":
        srv = ServidorHTTPS(endereco, HandlerHTTPS)
        srv.contexto = contexto_tls(opc)
    elif opc.modo == "proxy":
        srv = ServidorProxy(endereco, HandlerProxy)
        srv.opcoes = opc
        srv.mapa = {int(a): int(b) for a, _, b in (m.partition("=") for m in opc.mapear)}
    else:
        srv = ServidorTCP(endereco, HandlerMudo if opc.modo == "mudo" else HandlerLixo)
    srv.registro = Registro(opc.dir)
    print("PORTA %d" % srv.server_address[1], flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    main()

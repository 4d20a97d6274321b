#!/usr/bin/python3
"""Loopback SMTP sink for the e-mail tests (Debian's python3-aiosmtpd).

Each message received is decoded with the standard email package and
summarised in <dir>/<n>.txt, one "name=value" line per fact (values that
may hold line breaks or bytes in Base64): the envelope, TLS and login, the
decoded headers and every leaf part. <dir>/pronto appears when the server
listens."""
import argparse
import base64
import email
import email.header
import email.policy
import os
import ssl
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def b64(dados):
    if isinstance(dados, str):
        dados = dados.encode("utf-8")
    return base64.b64encode(dados).decode("ascii")


def texto_cabecalho(valor):
    partes = email.header.decode_header(valor)
    return "".join(p.decode(c or "ascii") if isinstance(p, bytes) else p for p, c in partes)


class Registro:
    def __init__(self, pasta):
        self.pasta = pasta
        self.n = 0

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        linhas = [f"mail_from={envelope.mail_from}"]
        linhas += [f"rcpt={r}" for r in envelope.rcpt_tos]
        tls = session.ssl or server.transport.get_extra_info("ssl_object") is not None
        linhas.append(f"tls={1 if tls else 0}")
        login = session.auth_data.login.decode() if session.authenticated and session.auth_data else ""
        linhas.append(f"login={login}")
        bruto = envelope.original_content
        linhas.append(f"bruto={b64(bruto)}")
        msg = email.message_from_bytes(bruto, policy=email.policy.compat32)
        for nome in ("From", "To", "Cc", "Reply-To", "Subject", "Date", "Message-ID", "MIME-Version"):
            for v in msg.get_all(nome, []):
                linhas.append(f"h:{nome.lower()}={b64(texto_cabecalho(v))}")
        for parte in msg.walk():
            if parte.is_multipart():
                linhas.append(f"multipart={parte.get_content_type()}")
                continue
            conteudo = parte.get_payload(decode=True) or b""
            linhas.append("parte=" + ";".join([
                parte.get_content_type(),
                parte.get_content_charset() or "",
                parte.get("Content-Transfer-Encoding", ""),
                b64(parte.get_filename() or ""),
                b64(conteudo),
            ]))
        caminho = os.path.join(self.pasta, f"{self.n}.txt")
        with open(caminho + ".tmp", "w", encoding="utf-8") as f:
            f.write("\n".join(linhas) + "\n")
        os.rename(caminho + ".tmp", caminho)
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--porta", type=int, required=True)
    ap.add_argument("--modo", choices=["simples", "starttls", "tls"], default="simples")
    ap.add_argument("--certificado")
    ap.add_argument("--chave")
    ap.add_argument("--usuario")
    ap.add_argument("--senha")
    a = ap.parse_args()

    contexto = None
    if a.modo != "simples":
        contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexto.load_cert_chain(a.certificado, a.chave)

    parametros = {}
    if a.usuario:
        def autenticar(server, session, envelope, mecanismo, dados):
            ok = dados.login.decode() == a.usuario and dados.password.decode() == a.senha
            # Not handled here: the server answers 535 when it fails.
            return AuthResult(success=ok, handled=False, auth_data=dados)
        parametros.update(authenticator=autenticar, auth_required=True, auth_require_tls=a.modo != "simples")
    if a.modo == "starttls":
        parametros.update(tls_context=contexto, require_starttls=True)
    servidor = Controller(Registro(a.dir), hostname="127.0.0.1", port=a.porta,
                          ssl_context=contexto if a.modo == "tls" else None, **parametros)
    servidor.start()
    with open(os.path.join(a.dir, "pronto"), "w"):
        pass
    try:
        while True:
            time.sleep(3600)
    finally:
        servidor.stop()


if __name__ == "__main__":
    main()

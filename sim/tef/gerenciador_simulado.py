#!/usr/bin/env python3
"""Simulated file-exchange payment manager.

Polls for the request file, checks its form (Windows-1252, CR LF, keys in
order, header, identifier, trailer), answers with the status file and, for
the operations that have one, a response file, each written under a
temporary name and renamed. CNF and NCN are recorded as confirmed or undone
with their NSU. Every request and outcome goes to the journal, one line
each:  REQ <header> <id> nsu=<012> 099=<099> | CONFIRMADO <nsu> |
DESFEITO <nsu> | INVALIDO <reason> | ANTIGA <id>.

Scenarios (--cenario): aprovar, recusar, antiga (a response of another
identifier first), lenta (the response after --atraso seconds), sem_status
(no status at all). --linha-extra adds one more voucher line to approved
answers, --dono-cartao the card's expiry and holder (300-001, 300-002),
--cartao the card number (740-000).
The program ends after --tempo-maximo idle seconds.
"""

import argparse
import os
import sys
import time


def ler_pedido(nome):
    dados = open(nome, "rb").read()
    texto = dados.decode("cp1252")
    if texto and not texto.endswith("\r\n"):
        raise ValueError("sem CR LF no fim")
    linhas = texto.split("\r\n")[:-1]
    campos = {}
    chaves = []
    for linha in linhas:
        if " = " not in linha:
            raise ValueError("linha sem ' = ': %r" % linha)
        chave, valor = linha.split(" = ", 1)
        chaves.append(chave)
        campos[chave] = valor
    if chaves != sorted(chaves, key=str.lower):
        raise ValueError("chaves fora de ordem")
    if not chaves or chaves[0] != "000-000" or "001-000" not in campos:
        raise ValueError("sem cabeçalho ou identificação")
    if chaves[-1] != "999-999" or campos["999-999"] != "0":
        raise ValueError("sem trailer")
    return campos


def gravar(nome, campos):
    linhas = ["%s = %s" % (k, campos[k]) for k in sorted(campos)]
    temporario = nome + ".sim"
    with open(temporario, "wb") as f:
        f.write(("\r\n".join(linhas) + "\r\n").encode("cp1252"))
    os.rename(temporario, nome)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--req", required=True)
    p.add_argument("--resp", required=True)
    p.add_argument("--sts", required=True)
    p.add_argument("--tmp", required=True)
    p.add_argument("--diario", required=True)
    p.add_argument("--cenario", default="aprovar")
    p.add_argument("--atraso", type=float, default=1.0)
    p.add_argument("--nsu", type=int, default=100)
    p.add_argument("--linha-extra")
    p.add_argument("--dono-cartao")
    p.add_argument("--cartao")
    p.add_argument("--pid")
    p.add_argument("--tempo-maximo", type=float, default=120)
    a = p.parse_args()
    if a.pid:
        with open(a.pid, "w") as f:
            f.write(str(os.getpid()))

    def diario(linha):
        with open(a.diario, "a", encoding="utf-8") as f:
            f.write(linha + "\n")

    nsu = a.nsu
    ultimo = None
    parado = time.monotonic()
    while time.monotonic() - parado < a.tempo_maximo:
        time.sleep(0.02)
        if not os.path.exists(a.req):
            ultimo = None
            continue
        try:
            campos = ler_pedido(a.req)
        except FileNotFoundError:
            # The client removed the request between the check and the read.
            ultimo = None
            continue
        except (OSError, ValueError, UnicodeDecodeError) as e:
            diario("INVALIDO %s" % e)
            try:
                os.remove(a.req)
            except OSError:
                pass
            continue
        chave = (campos["000-000"], campos["001-000"])
        if chave == ultimo:
            continue
        ultimo = chave
        parado = time.monotonic()
        header, ident = chave
        diario("REQ %s %s nsu=%s 099=%s" % (header, ident, campos.get("012-000", ""), campos.get("099-000", "")))
        if a.cenario == "sem_status":
            continue
        gravar(a.sts, {"000-000": header, "001-000": ident, "999-999": "0"})
        if header == "CNF":
            diario("CONFIRMADO %s" % campos.get("012-000", ""))
            continue
        if header == "NCN":
            diario("DESFEITO %s" % campos.get("012-000", ""))
            continue
        if header == "ATV":
            continue
        resposta = {"000-000": header, "001-000": ident, "999-999": "0"}
        for k in ("002-000", "003-000"):
            if k in campos:
                resposta[k] = campos[k]
        if a.cenario == "recusar":
            resposta.update({"009-000": "5", "030-000": "CARTAO RECUSADO"})
        else:
            nsu += 1
            agora = time.localtime()
            resposta.update({
                "009-000": "0", "010-000": "REDE1", "012-000": str(nsu), "013-000": "AUT%d" % nsu,
                "022-000": time.strftime("%d%m%Y", agora), "023-000": time.strftime("%H%M%S", agora),
                "027-000": "FIN%d" % nsu, "028-000": "2", "029-001": '"COMPROVANTE %s"' % header,
                "029-002": '"NSU %d"' % nsu, "030-000": "APROVADA", "040-000": "VISA",
            })
            if a.linha_extra:
                resposta["028-000"] = "3"
                resposta["029-003"] = '"%s"' % a.linha_extra
            if a.dono_cartao:
                resposta.update({"300-001": "1228", "300-002": a.dono_cartao})
            if a.cartao:
                resposta["740-000"] = a.cartao
        if a.cenario == "antiga":
            antiga = dict(resposta)
            antiga["001-000"] = str(int(ident) - 1)
            gravar(a.resp, antiga)
            diario("ANTIGA %s" % antiga["001-000"])
            limite = time.monotonic() + 10
            while os.path.exists(a.resp) and time.monotonic() < limite:
                time.sleep(0.02)
        if a.cenario == "lenta":
            time.sleep(a.atraso)
        gravar(a.resp, resposta)
    return 0


if __name__ == "__main__":
    sys.exit(main())

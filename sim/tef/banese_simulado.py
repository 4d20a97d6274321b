#!/usr/bin/env python3
"""Simulated Banese card program.

Waits for the one-line request file, writes the status file, then the
answer line: 18 characters of filler, the return code at characters 19-20,
four more of filler and from character 25 on the receipt text (or, in the
error mode, the message). A confirmation ("CF0000TTTT00") gets a status
file only. Every request goes to the journal: PEDIDO <line> or CONFIRMACAO.
Each file is written under a temporary name and renamed.
"""

import argparse
import os
import sys
import time


def gravar(nome, texto):
    temporario = nome + ".sim"
    with open(temporario, "wb") as f:
        f.write(texto.encode("cp1252"))
    os.rename(temporario, nome)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--req", required=True)
    p.add_argument("--sts", required=True)
    p.add_argument("--resp", required=True)
    p.add_argument("--diario", required=True)
    p.add_argument("--recibo", default="")
    p.add_argument("--erro", default="")
    p.add_argument("--tempo-maximo", type=float, default=120)
    a = p.parse_args()

    def diario(linha):
        with open(a.diario, "a", encoding="utf-8") as f:
            f.write(linha + "\n")

    anterior = None
    parado = time.monotonic()
    while time.monotonic() - parado < a.tempo_maximo:
        time.sleep(0.02)
        try:
            conteudo = open(a.req, "rb").read().decode("cp1252")
        except OSError:
            anterior = None
            continue
        if conteudo == anterior or not conteudo.endswith("\r\n"):
            continue
        anterior = conteudo
        parado = time.monotonic()
        linha = conteudo[:-2]
        if linha == "CF0000TTTT00":
            diario("CONFIRMACAO")
            gravar(a.sts, "OK\r\n")
            continue
        diario("PEDIDO " + linha)
        gravar(a.sts, "OK\r\n")
        if a.erro:
            resposta = "0" * 18 + "05" + "0000" + a.erro
        else:
            resposta = "0" * 18 + "00" + "0000" + a.recibo
        gravar(a.resp, resposta + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

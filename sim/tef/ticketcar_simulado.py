#!/usr/bin/env python3
"""Simulated TicketCar program, started by the client for each request.

Its settings come from the "key=value" file named by PDV_SIM_TICKETCAR:
req, sts, resp (the exchange files), diario (the journal), and optionally
erro (a status 517-000 = 1 with that text) or sem_resposta=1 (a good status
without an answer file). It records its argument list and the request
lines, writes the answer (514-000 and 515-NNN receipt lines, each in
quotes) and then the status file, each through a temporary name and a
rename, and exits.
"""

import os
import sys


def gravar(nome, linhas):
    temporario = nome + ".sim"
    with open(temporario, "wb") as f:
        f.write("".join(l + "\r\n" for l in linhas).encode("cp1252"))
    os.rename(temporario, nome)


def main():
    config = {}
    with open(os.environ["PDV_SIM_TICKETCAR"], encoding="utf-8") as f:
        for linha in f:
            if "=" in linha:
                k, v = linha.rstrip("\n").split("=", 1)
                config[k] = v
    pedido = open(config["req"], "rb").read().decode("cp1252")
    with open(config["diario"], "a", encoding="utf-8") as f:
        f.write("ARGS " + "|".join(sys.argv) + "\n")
        for linha in pedido.split("\r\n"):
            if linha:
                f.write("LINHA " + linha + "\n")
    if config.get("erro"):
        gravar(config["sts"], ["517-000 = 1", "517-001 = " + config["erro"], "999-999 = 0"])
        return 0
    if config.get("sem_resposta") != "1":
        gravar(config["resp"], ["514-000 = 2", '515-001 = "COMPROVANTE TICKET"', '515-002 = "TOTAL 25,00"',
                                "999-999 = 0"])
    gravar(config["sts"], ["517-000 = 0", "999-999 = 0"])
    return 0


if __name__ == "__main__":
    sys.exit(main())

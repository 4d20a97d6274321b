#!/usr/bin/env python3
"""A serial scale on a pseudo-terminal, for the tests of the scale protocols.

Usage: balanca_simulada.py SCRIPT.json

Opens a pseudo-terminal and prints the path of its slave side on the first
line of standard output; the program under test opens that path as its
serial port. Then it follows the script, a JSON object {"passos": [...]}
whose steps run in order:

  {"espera": "<bytes>", "responde": ["<frame>", ...],
   "atraso_ms": 0, "intervalo_ms": 0, "vezes": 1}
      waits until the bytes expected have arrived (a request: ENQ, "P",
      "W" ...), then, after atraso_ms, writes each frame, intervalo_ms apart;
      all of it `vezes` times.
  {"envia": ["<frame>", ...], "atraso_ms": 0, "intervalo_ms": 0, "vezes": 1}
      writes the frames unasked (a scale that transmits by itself), after
      atraso_ms and intervalo_ms apart, `vezes` times over.

Bytes are JSON strings whose characters are the byte values (0 to 255, so
STX is "\\u0002"). Every byte received is recorded. When standard input
closes, the scale prints "RECEBIDO " and the received bytes in hexadecimal
on one line and ends.
"""

import json
import os
import sys
import threading
import time
import tty


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        roteiro = json.load(f)

    mestre, escravo = os.openpty()
    tty.setraw(escravo)
    print(os.ttyname(escravo), flush=True)

    recebido = bytearray()
    consumido = [0]  # bytes of `recebido` already matched by an "espera"
    cond = threading.Condition()
    fim = threading.Event()

    def ler():
        while not fim.is_set():
            try:
                dados = os.read(mestre, 4096)
            except OSError:
                time.sleep(0.01)
                continue
            with cond:
                recebido.extend(dados)
                cond.notify_all()

    def vigiar_entrada():
        sys.stdin.buffer.read()
        fim.set()
        with cond:
            cond.notify_all()

    def escrever(texto):
        os.write(mestre, texto.encode("latin-1"))

    def pausa(ms):
        if ms > 0:
            fim.wait(ms / 1000.0)

    def esperar(bytes_esperados):
        alvo = bytes_esperados.encode("latin-1")
        with cond:
            while not fim.is_set():
                p = recebido.find(alvo, consumido[0])
                if p >= 0:
                    consumido[0] = p + len(alvo)
                    return True
                cond.wait(0.1)
        return False

    def executar():
        for passo in roteiro.get("passos", []):
            for _ in range(int(passo.get("vezes", 1))):
                if fim.is_set():
                    return
                if "espera" in passo and not esperar(passo["espera"]):
                    return
                pausa(int(passo.get("atraso_ms", 0)))
                quadros = passo.get("responde", passo.get("envia", []))
                for i, quadro in enumerate(quadros):
                    if i > 0:
                        pausa(int(passo.get("intervalo_ms", 0)))
                    if fim.is_set():
                        return
                    escrever(quadro)
                if "envia" in passo:
                    pausa(int(passo.get("intervalo_ms", 0)))

    threading.Thread(target=ler, daemon=True).start()
    threading.Thread(target=executar, daemon=True).start()
    vigiar_entrada()
    with cond:
        print("RECEBIDO " + bytes(recebido).hex(), flush=True)
    os._exit(0)


if __name__ == "__main__":
    main()

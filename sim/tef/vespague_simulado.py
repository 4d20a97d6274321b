#!/usr/bin/env python3
"""Simulated V&SPague client service for the tests and the demo.

A TCP server on 127.0.0.1 that speaks the service's frames: the client's
request lines name="value" (Windows-1252, CR LF after each line) and the
service's answers, ended by the 16-byte terminator. A JSON script says what
to answer:

  {
    "consultar": ["Administracao Cancelar", "Cartao Vender", ...],
    "transacoes": {
      "Cartao Vender": {
        "coleta": [  # collection steps, numbered from 1
          {"mensagem": "Digite o CPF", "tipo": "X", "mascara": "",
           "opcoes": ["Credito", "Debito"], "video": "line 1\\nline 2",
           "espera": "Credito"}  # the answer it must get (optional)
        ],
        "final": [["transacao_nsu", "123"], ...],  # the final frame's results
        "retorno": 0,  # 0: waits for a confirmation or an undo; 1: done
        "mensagem_final": ""
      }
    },
    "eventos": [  # by the number of the received frame, counted from 1
      {"quadro": 3, "acao": "retorno2", "sequencial": 50},
      {"quadro": 3, "acao": "retorno5", "mensagem": "..."},
      {"quadro": 3, "acao": "silencio"},
      {"quadro": 3, "acao": "retorno", "valor": 0},  # only that return
      {"quadro": 3, "acao": "reset"}  # answers, then resets the connection
    ]
  }

Every frame received is kept byte for byte in the journal folder as
NNNN.quadro; protocol faults it finds go to erros.txt there, one per line.
Its own pid goes to pid. The first line on standard output is
"PRONTO <port>". The address and port may follow the options (the form in
which the client starts the service program).
"""

import argparse
import json
import os
import re
import select
import signal
import socket
import struct
import sys
import time

TERMINADOR = b"\r\n\t\t\r\n\t\t\t\r\n\t\t\r\n\t"
LINHA = re.compile(rb'^([^=\r\n]+)="(.*)"$', re.S)


def analisar(quadro):
    """The (name, value) pairs of a request frame, and the faults of its form."""
    faltas = []
    if not quadro.endswith(b"\r\n"):
        faltas.append("quadro sem CR LF no fim")
    pares = []
    for linha in quadro.split(b"\r\n")[:-1] if quadro.endswith(b"\r\n") else quadro.split(b"\r\n"):
        m = LINHA.match(linha)
        if not m:
            faltas.append("linha fora do formato: %r" % linha)
            continue
        pares.append((m.group(1).decode("cp1252"), m.group(2).decode("cp1252")))
    return pares, faltas


def montar(pares):
    texto = "\r\n".join('%s="%s"' % (n, v) for n, v in pares)
    return texto.encode("cp1252", "replace") + TERMINADOR


class Servico:
    def __init__(self, roteiro, diario):
        self.roteiro = roteiro
        self.diario = diario
        self.quadros = 0
        self.eventos = {}
        for e in roteiro.get("eventos", []):
            self.eventos.setdefault(e["quadro"], []).append(e)
        self.transacao = None  # the one being executed
        self.passo = 0  # its collection step
        self.seq_exec = 0
        self.pendentes = {}  # transaction name -> sequence awaiting confirmation

    def erro(self, texto):
        with open(os.path.join(self.diario, "erros.txt"), "a", encoding="utf-8") as f:
            f.write("quadro %d: %s\n" % (self.quadros, texto))

    def registrar(self, quadro):
        self.quadros += 1
        with open(os.path.join(self.diario, "%04d.quadro" % self.quadros), "wb") as f:
            f.write(quadro)

    def atender(self, quadro):
        """(answer bytes or None, reset after it)."""
        self.registrar(quadro)
        pares, faltas = analisar(quadro)
        for f in faltas:
            self.erro(f)
        nomes = [n for n, _ in pares]
        if len(set(nomes)) != len(nomes):
            self.erro("parâmetro repetido: %s" % nomes)
        p = dict(pares)
        reset = False
        for e in self.eventos.get(self.quadros, []):
            acao = e["acao"]
            if acao == "silencio":
                return None, False
            if acao == "retorno2":
                return montar([("sequencial", str(e["sequencial"])), ("retorno", "2")]), False
            if acao == "retorno5":
                return montar([("sequencial", p.get("sequencial", "0")), ("retorno", "5"),
                               ("servico", p.get("servico", "")), ("mensagem", e.get("mensagem", ""))]), False
            if acao == "retorno":
                return montar([("sequencial", p.get("sequencial", "0")), ("retorno", str(e["valor"])),
                               ("servico", p.get("servico", ""))]), False
            if acao == "reset":
                reset = True
        return self.responder(pares, p), reset

    def responder(self, pares, p):
        nomes = [n for n, _ in pares]
        if "automacao_coleta_sequencial" in p:
            return self.coleta(nomes, p)
        servico = p.get("servico", "")
        if nomes[:3] != ["sequencial", "retorno", "servico"]:
            self.erro("quadro não começa por sequencial, retorno, servico: %s" % nomes)
        seq = p.get("sequencial", "0")
        if servico in ("iniciar", "finalizar"):
            return montar([("sequencial", seq), ("retorno", "1"), ("servico", servico)])
        if servico == "consultar":
            lista = '";"'.join(self.roteiro.get("consultar", []))
            return montar([("sequencial", seq), ("retorno", "1"), ("servico", servico), ("mensagem", lista)])
        if servico == "executar":
            nome = p.get("transacao", "")
            if p.get("retorno") in ("0", "9"):
                return self.confirmar(nome, seq, p["retorno"])
            t = self.roteiro.get("transacoes", {}).get(nome)
            if t is None:
                return montar([("sequencial", seq), ("retorno", "5"), ("servico", servico),
                               ("mensagem", "Transação desconhecida: " + nome)])
            if p.get("transacao_valor_ajuste") != "0":
                self.erro("transacao_valor_ajuste não é 0")
            self.transacao, self.passo, self.seq_exec = t, 0, int(seq)
            return self.proximo()
        return montar([("sequencial", seq), ("retorno", "5"), ("servico", servico),
                       ("mensagem", "Serviço desconhecido")])

    def proximo(self):
        t = self.transacao
        coleta = t.get("coleta", [])
        if self.passo < len(coleta):
            etapa = coleta[self.passo]
            self.passo += 1
            pares = [("automacao_coleta_sequencial", str(self.passo)), ("automacao_coleta_retorno", "0"),
                     ("automacao_coleta_mensagem", etapa.get("mensagem", ""))]
            if etapa.get("tipo"):
                pares.append(("automacao_coleta_tipo", etapa["tipo"]))
            if etapa.get("mascara"):
                pares.append(("automacao_coleta_mascara", etapa["mascara"]))
            if etapa.get("opcoes"):
                pares.append(("automacao_coleta_opcao", '";"'.join(etapa["opcoes"])))
            if etapa.get("video"):
                pares.append(("automacao_coleta_video_mensagem", etapa["video"]))
            return montar(pares)
        retorno = str(t.get("retorno", 0))
        pares = [("sequencial", str(self.seq_exec)), ("retorno", retorno), ("servico", "executar")]
        pares += [tuple(x) for x in t.get("final", [])]
        if t.get("mensagem_final"):
            pares.append(("mensagem", t["mensagem_final"]))
        if retorno == "0":
            self.pendentes[self.nome_atual()] = self.seq_exec
        self.transacao = None
        return montar(pares)

    def nome_atual(self):
        for nome, t in self.roteiro.get("transacoes", {}).items():
            if t is self.transacao:
                return nome
        return ""

    def fim_cancelado(self, texto):
        self.transacao = None
        return montar([("sequencial", str(self.seq_exec)), ("retorno", "9"), ("servico", "executar"),
                       ("mensagem", texto)])

    def coleta(self, nomes, p):
        retorno = p.get("automacao_coleta_retorno")
        if self.transacao is None or self.passo == 0:
            # No step pending: an interruption.
            if retorno != "9":
                self.erro("resposta de coleta sem etapa pendente")
            return self.fim_cancelado("Operação interrompida")
        esperado = ["automacao_coleta_sequencial"]
        if "automacao_coleta_informacao" in p:
            esperado.append("automacao_coleta_informacao")
        esperado.append("automacao_coleta_retorno")
        if nomes != esperado:
            self.erro("ordem da resposta de coleta: %s" % nomes)
        if p.get("automacao_coleta_sequencial") != str(self.passo):
            if retorno == "9" and p.get("automacao_coleta_sequencial") == str(self.seq_exec + 1):
                return self.fim_cancelado("Operação interrompida")
            self.erro("sequencial da coleta %s, esperado %d" % (p.get("automacao_coleta_sequencial"), self.passo))
        if retorno not in ("0", "9"):
            self.erro("retorno da coleta %s" % retorno)
        if retorno == "9":
            return self.fim_cancelado("Transação cancelada")
        etapa = self.transacao["coleta"][self.passo - 1]
        if "espera" in etapa and p.get("automacao_coleta_informacao") != etapa["espera"]:
            self.erro("informação %r, esperada %r" % (p.get("automacao_coleta_informacao"), etapa["espera"]))
        return self.proximo()

    def confirmar(self, nome, seq, retorno):
        if self.pendentes.get(nome) != int(seq):
            self.erro("confirmação de %r com sequencial %s, esperado %s" % (nome, seq, self.pendentes.get(nome)))
        self.pendentes.pop(nome, None)
        texto = "Transação confirmada" if retorno == "0" else "Transação desfeita"
        return montar([("sequencial", seq), ("retorno", "1"), ("servico", "executar"), ("mensagem", texto)])


def ler_quadro(conexao, buffer):
    """The next request: what arrives up to a pause of 20 ms after a CR LF.
    None when the client went away."""
    while True:
        espera = 0.02 if buffer.endswith(b"\r\n") else None
        prontos, _, _ = select.select([conexao], [], [], espera)
        if not prontos:
            quadro = bytes(buffer)
            buffer.clear()
            return quadro
        try:
            dados = conexao.recv(65536)
        except OSError:
            dados = b""
        if not dados:
            return None
        buffer.extend(dados)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--roteiro", required=True)
    ap.add_argument("--diario", required=True)
    ap.add_argument("--vida", type=float, default=120.0, help="seconds without a client before it ends")
    ap.add_argument("endereco", nargs="?", default="127.0.0.1")
    ap.add_argument("porta", nargs="?", type=int, default=0)
    args = ap.parse_args()

    with open(args.roteiro, encoding="utf-8") as f:
        roteiro = json.load(f)
    os.makedirs(args.diario, exist_ok=True)
    with open(os.path.join(args.diario, "pid"), "w") as f:
        f.write(str(os.getpid()))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    servidor = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    servidor.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    servidor.bind((args.endereco, args.porta))
    servidor.listen(4)
    print("PRONTO %d" % servidor.getsockname()[1], flush=True)

    servico = Servico(roteiro, args.diario)
    while True:
        prontos, _, _ = select.select([servidor], [], [], args.vida)
        if not prontos:
            return
        conexao, _ = servidor.accept()
        buffer = bytearray()
        with conexao:
            while True:
                quadro = ler_quadro(conexao, buffer)
                if quadro is None:
                    break
                resposta, reset = servico.atender(quadro)
                try:
                    if resposta is not None:
                        conexao.sendall(resposta)
                except OSError:
                    break
                if reset:
                    conexao.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    break


if __name__ == "__main__":
    main()

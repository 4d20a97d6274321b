#!/usr/bin/env python3
"""Simulated serial receipt printer on a pseudo-terminal, for the printer
tests (Python standard library only).

It holds the master side of a pseudo-terminal (and keeps the slave side open
in raw mode, so the program under test may open and close the slave as often
as it likes), records every byte the program writes, and answers each status
or identification command it recognises in what it received with the bytes
the test configured for it, or stays silent.

    python3 impressora_simulada.py --respostas <file> [--registro <file>]
        [--arquivo-caminho <file>] [--tempo-maximo <seconds>]

On start it writes the slave's path (/dev/pts/N) as one line on standard
output and, with --arquivo-caminho, into that file (created whole, by
rename, once the printer listens). It runs until SIGTERM or SIGINT, or
--tempo-maximo seconds (default 600). --registro names a file that every
received byte is appended to as it arrives (truncating it between steps is
fine: the simulator appends).

The answer file is read again whenever its content changes (write it whole:
a temporary file and a rename), which also restarts the turns below. Lines:

    # comment
    <command> = <answer> [| <answer> ...]

<command> and each <answer> are byte strings written as hexadecimal pairs
(1D F8 31) and "quoted text" (one character a byte, with \\" \\\\ and \\xNN),
mixed and separated by blanks. An empty answer is silence. The answers are
given in turn at each occurrence of the command, the last one repeating; a
command without a line is never answered. Example:

    10 04 01 = 16
    1D 49 42 = 5F "Fabricante" 00
    1D F8 31 = | 00 00 00 00 00     (silent once, then five zero bytes)

Commands are found by scanning the received bytes: at each position the
longest configured command that starts there is answered and skipped.

As a module: ImpressoraSimulada(respostas) with respostas a dict from command
bytes to a list of answers (bytes; b'' for silence); iniciar() serves on a
thread, .caminho is the slave path, recebido() the bytes received so far,
definir_respostas() replaces the answers, parar() ends; also a context manager.
"""

import argparse
import os
import select
import signal
import sys
import threading
import tty

__all__ = ['ImpressoraSimulada', 'ler_respostas']


def _bytes_de(texto, linha):
    """Byte string of hex pairs and quoted text."""
    out = bytearray()
    i, n = 0, len(texto)
    while i < n:
        c = texto[i]
        if c.isspace():
            i += 1
        elif c == '"':
            i += 1
            while True:
                if i >= n:
                    raise ValueError(f'linha {linha}: aspas sem fim')
                c = texto[i]
                if c == '"':
                    i += 1
                    break
                if c == '\\':
                    if texto[i + 1:i + 2] == 'x':
                        out.append(int(texto[i + 2:i + 4], 16))
                        i += 4
                        continue
                    c = texto[i + 1:i + 2]
                    if c not in ('"', '\\'):
                        raise ValueError(f'linha {linha}: escape inválido')
                    i += 1
                if ord(c) > 0xFF:
                    raise ValueError(f'linha {linha}: caractere {c!r} não cabe num byte')
                out.append(ord(c))
                i += 1
        else:
            par = texto[i:i + 2]
            try:
                out.append(int(par, 16))
            except ValueError:
                raise ValueError(f'linha {linha}: byte inválido: {par!r}') from None
            if len(par) != 2:
                raise ValueError(f'linha {linha}: byte inválido: {par!r}')
            i += 2
    return bytes(out)


def _dividir(texto, sep):
    """Splits at `sep` outside quotes."""
    partes, atual, aspas, i = [], [], False, 0
    while i < len(texto):
        c = texto[i]
        if c == '\\' and aspas:
            atual.append(texto[i:i + 2])
            i += 2
            continue
        if c == '"':
            aspas = not aspas
        if c == sep and not aspas:
            partes.append(''.join(atual))
            atual = []
        else:
            atual.append(c)
        i += 1
    partes.append(''.join(atual))
    return partes


def ler_respostas(texto):
    """Answer table of the file format above."""
    respostas = {}
    for num, linha in enumerate(texto.splitlines(), 1):
        corpo = _dividir(linha, '#')[0].strip()
        if not corpo:
            continue
        lados = _dividir(corpo, '=')
        if len(lados) != 2:
            raise ValueError(f'linha {num}: falta "=" entre comando e resposta')
        comando = _bytes_de(lados[0], num)
        if not comando:
            raise ValueError(f'linha {num}: comando vazio')
        respostas[comando] = [_bytes_de(r, num) for r in _dividir(lados[1], '|')]
    return respostas


class ImpressoraSimulada:
    def __init__(self, respostas=None, registro=None):
        self._mestre, self._escravo = os.openpty()
        tty.setraw(self._escravo)
        self.caminho = os.ttyname(self._escravo)
        self._trava = threading.Lock()
        self._recebido = bytearray()
        self._pendente = b''
        self._registro = registro
        self._parar = threading.Event()
        self._thread = None
        self.definir_respostas(respostas or {})

    def definir_respostas(self, respostas):
        with self._trava:
            self._respostas = {bytes(k): [bytes(r) for r in v] or [b'']
                               for k, v in respostas.items()}
            self._vezes = {}

    def recebido(self):
        with self._trava:
            return bytes(self._recebido)

    def limpar_recebido(self):
        with self._trava:
            self._recebido.clear()

    def _responder(self, dados):
        """Answers for the commands completed by `dados`."""
        saida = bytearray()
        with self._trava:
            self._recebido += dados
            buf = self._pendente + dados
            i = 0
            while i < len(buf):
                resto = buf[i:]
                achado = max((c for c in self._respostas if resto.startswith(c)),
                             key=len, default=None)
                if achado is not None:
                    vez = self._vezes.get(achado, 0)
                    lista = self._respostas[achado]
                    saida += lista[min(vez, len(lista) - 1)]
                    self._vezes[achado] = vez + 1
                    i += len(achado)
                elif any(c.startswith(resto) for c in self._respostas):
                    break               # a command may be completing: wait
                else:
                    i += 1
            self._pendente = buf[i:]
        return bytes(saida)

    def _passo(self, espera, ao_receber):
        """Serves what arrives within `espera` seconds."""
        prontos, _, _ = select.select([self._mestre], [], [], espera)
        if not prontos:
            return
        try:
            dados = os.read(self._mestre, 4096)
        except OSError:
            return
        if self._registro:
            with open(self._registro, 'ab') as f:
                f.write(dados)
        if ao_receber:
            ao_receber()
        resposta = self._responder(dados)
        if resposta:
            os.write(self._mestre, resposta)

    def servir(self, ao_receber=None):
        """Serves until parar(); `ao_receber` runs when bytes came, before
        they are answered."""
        while not self._parar.is_set():
            self._passo(0.05, ao_receber)

    def pedir_parada(self):
        """Ends servir() within its next turn (safe from a signal handler)."""
        self._parar.set()

    def iniciar(self):
        self._thread = threading.Thread(target=self.servir, daemon=True)
        self._thread.start()
        return self

    def parar(self):
        self._parar.set()
        if self._thread:
            self._thread.join()
            self._thread = None
        for fd in (self._mestre, self._escravo):
            try:
                os.close(fd)
            except OSError:
                pass
        self._mestre = self._escravo = -1

    def __enter__(self):
        return self.iniciar()

    def __exit__(self, *exc):
        self.parar()


def main(argv=None):
    p = argparse.ArgumentParser(prog='impressora_simulada.py',
                                description='Impressora serial simulada num pseudo-terminal.')
    p.add_argument('--respostas', required=True, help='arquivo de respostas')
    p.add_argument('--registro', help='arquivo onde os bytes recebidos são acrescentados')
    p.add_argument('--arquivo-caminho', help='arquivo onde o caminho do terminal é escrito')
    p.add_argument('--tempo-maximo', type=float, default=600.0)
    a = p.parse_args(argv)

    estado = {'texto': None}

    def recarregar():
        try:
            with open(a.respostas, encoding='utf-8') as f:
                texto = f.read()
        except OSError:
            return
        if texto != estado['texto']:
            try:
                impressora.definir_respostas(ler_respostas(texto))
            except ValueError as e:
                print(f'impressora_simulada.py: {a.respostas}: {e}', file=sys.stderr)
            estado['texto'] = texto

    impressora = ImpressoraSimulada(registro=a.registro)
    recarregar()

    def parar(*_):
        impressora.pedir_parada()
    signal.signal(signal.SIGTERM, parar)
    signal.signal(signal.SIGINT, parar)

    if a.arquivo_caminho:
        tmp = a.arquivo_caminho + '.tmp'
        with open(tmp, 'w') as f:
            f.write(impressora.caminho + '\n')
        os.replace(tmp, a.arquivo_caminho)
    print(impressora.caminho, flush=True)

    relogio = threading.Timer(a.tempo_maximo, impressora.pedir_parada)
    relogio.daemon = True
    relogio.start()
    impressora.servir(recarregar)
    relogio.cancel()
    impressora.parar()
    return 0


if __name__ == '__main__':
    sys.exit(main())

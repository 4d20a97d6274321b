"""Tests of the simulated serial printer: answers, silence, turns, recording,
and the command-line form with its answer file."""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import tty
import unittest

from impressora_simulada import ImpressoraSimulada, ler_respostas

AQUI = os.path.dirname(os.path.abspath(__file__))


class Porta:
    """The program's side: the slave of the pseudo-terminal."""

    def __init__(self, caminho):
        self.fd = os.open(caminho, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)

    def troca(self, comando, espera=0.3):
        os.write(self.fd, comando)
        return self.ler(espera)

    def ler(self, espera):
        out, fim = b'', time.monotonic() + espera
        while True:
            resta = fim - time.monotonic()
            if resta <= 0 or not select.select([self.fd], [], [], resta)[0]:
                return out
            out += os.read(self.fd, 4096)

    def fechar(self):
        os.close(self.fd)


class TesteImpressoraSimulada(unittest.TestCase):
    def test_responde_cala_e_registra(self):
        respostas = {
            b'\x10\x04\x01': [b'\x16'],
            b'\x1d\xf8\x31': [b'', b'\x00\x01\x02\x03\x04', b'\x05'],
            b'\x1d\x49\x42': [b'_Fab\x00'],
        }
        with ImpressoraSimulada(respostas) as imp:
            porta = Porta(imp.caminho)
            self.assertEqual(porta.troca(b'\x10\x04\x01'), b'\x16')
            self.assertEqual(porta.troca(b'\x10\x04\x02'), b'')        # not configured
            # turns: silent, then the second answer, then the last one repeating
            self.assertEqual(porta.troca(b'\x1d\xf8\x31'), b'')
            self.assertEqual(porta.troca(b'\x1d\xf8\x31'), b'\x00\x01\x02\x03\x04')
            self.assertEqual(porta.troca(b'\x1d\xf8\x31'), b'\x05')
            self.assertEqual(porta.troca(b'\x1d\xf8\x31'), b'\x05')
            # a command split between writes, and one among printed bytes
            self.assertEqual(porta.troca(b'\x1d', 0.1), b'')
            self.assertEqual(porta.troca(b'\x49\x42'), b'_Fab\x00')
            self.assertEqual(porta.troca(b'abc\x10\x04\x01def'), b'\x16')
            porta.fechar()
            porta = Porta(imp.caminho)                              # opened again
            self.assertEqual(porta.troca(b'\x10\x04\x01'), b'\x16')
            imp.definir_respostas({b'\x05': [b'\x01']})
            self.assertEqual(porta.troca(b'\x10\x04\x01\x05'), b'\x01')
            porta.fechar()
            self.assertEqual(imp.recebido(), b'\x10\x04\x01\x10\x04\x02' + b'\x1d\xf8\x31' * 4
                             + b'\x1d\x49\x42abc\x10\x04\x01def\x10\x04\x01\x10\x04\x01\x05')

    def test_arquivo_de_respostas(self):
        self.assertEqual(ler_respostas(
            '# comentário\n'
            '1D F8 31 = | 00 "a|b=#\\"\\\\\\x01"  # fim\n'
            '\n'
            '05 =\n'), {
            b'\x1d\xf8\x31': [b'', b'\x00a|b=#"\\\x01'],
            b'\x05': [b''],
        })
        for ruim in ('1D F8', '= 00', '1D = 0', '1D = "a', '1D = "\u0101"'):
            with self.subTest(linha=ruim), self.assertRaises(ValueError):
                ler_respostas(ruim)

    def test_linha_de_comando(self):
        with tempfile.TemporaryDirectory() as pasta:
            respostas = os.path.join(pasta, 'respostas.txt')
            registro = os.path.join(pasta, 'registro.bin')
            caminho = os.path.join(pasta, 'caminho.txt')

            def escrever_respostas(texto):
                with open(respostas + '.tmp', 'w') as f:
                    f.write(texto)
                os.replace(respostas + '.tmp', respostas)
            escrever_respostas('1B C7 = 01 "1.00" 0D\n')
            proc = subprocess.Popen(
                [sys.executable, os.path.join(AQUI, 'impressora_simulada.py'),
                 '--respostas', respostas, '--registro', registro,
                 '--arquivo-caminho', caminho, '--tempo-maximo', '60'],
                stdout=subprocess.PIPE)
            try:
                slave = proc.stdout.readline().decode().strip()
                with open(caminho) as f:
                    self.assertEqual(f.read().strip(), slave)
                self.assertTrue(slave.startswith('/dev/'), slave)
                porta = Porta(slave)
                self.assertEqual(porta.troca(b'\x1b\xc7'), b'\x011.00\r')
                escrever_respostas('1B C7 = 02\n')
                self.assertEqual(porta.troca(b'\x1b\xc7'), b'\x02')
                porta.fechar()
                proc.send_signal(signal.SIGTERM)
                self.assertEqual(proc.wait(10), 0)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                proc.stdout.close()
            with open(registro, 'rb') as f:
                self.assertEqual(f.read(), b'\x1b\xc7\x1b\xc7')


if __name__ == '__main__':
    unittest.main()

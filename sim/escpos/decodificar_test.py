"""Tests of the ESC/POS decoder: framing faults are rejected at their offset,
and a well-formed stream of each dialect gives its hand-checked transcript."""

import os
import subprocess
import sys
import tempfile
import unittest

import decodificar

AQUI = os.path.dirname(os.path.abspath(__file__))


def h(*partes):
    """Bytes from hexadecimal text (blanks ignored) and byte strings."""
    out = bytearray()
    for p in partes:
        out += p if isinstance(p, bytes) else bytes.fromhex(p)
    return bytes(out)


DIG = b'123456789012'
QR10 = b'0123456789'

# dialect: (stream, transcript)
BEM_FORMADOS = {
    'ppEscPosEpson': (h(
        '1B40 1B32 1B7402', '1B6101 1B2108', 'Olá'.encode('cp850'), '1B2100 0A',
        '1B2101 1B2181 1B2189', b'x', '1B2100 0A',
        '1D4201 1B34 1B4D01', b'inv', '1B4D00 1B35 1D4200 1B2110 1B2130', b'G', '1B2100 0A',
        '1B6100 1D7702 1D6832 1D4800 1D6B430C', DIG, '0A',
        '1D7704 1D68FF 1D4802 1D6B4905 7B42', b'ABC', '1D6B4905 7B43 01172D 0A',
        '1D286B0400314132 00 1D286B0300314304 1D286B0300314530 1D286B0D00315030', QR10,
        '1D286B0300315130 1B700032C8 1B700132C8',
        '1B4C 1B5403 1B32 1B57 0000 0000 0401 FA00', b'pag', '1B0C 1B53',
        '1D284C0600304520200101 1C700100 1B284105006164013232',
        '1B7410', 'é'.encode('cp1252'), '0D 200A 200A 1D5601 1D5600'), [
        'INICIALIZA', 'ESPACO_LINHAS padrao', 'PAGINA_CODIGO pc850',
        'ALINHAMENTO centro', 'MODO_IMPRESSAO n=8 negrito', 'TEXTO centro negrito "Olá"',
        'MODO_IMPRESSAO n=0 nenhum', 'LF',
        'MODO_IMPRESSAO n=1 condensado', 'MODO_IMPRESSAO n=129 condensado,sublinhado',
        'MODO_IMPRESSAO n=137 condensado,negrito,sublinhado',
        'TEXTO centro condensado,negrito,sublinhado "x"', 'MODO_IMPRESSAO n=0 nenhum', 'LF',
        'INVERTIDO liga', 'ITALICO liga', 'FONTE b', 'TEXTO centro italico,invertido,fonte_b "inv"',
        'FONTE a', 'ITALICO desliga', 'INVERTIDO desliga',
        'MODO_IMPRESSAO n=16 altura_dupla', 'MODO_IMPRESSAO n=48 expandido,altura_dupla',
        'TEXTO centro expandido,altura_dupla "G"', 'MODO_IMPRESSAO n=0 nenhum', 'LF',
        'ALINHAMENTO esquerda', 'BARRAS_LARGURA n=2', 'BARRAS_ALTURA n=50', 'BARRAS_TEXTO nenhum',
        'CODIGO_BARRAS EAN13 largura=2 altura=50 texto=nenhum tamanho=12 dados="123456789012"',
        'LF', 'BARRAS_LARGURA n=4', 'BARRAS_ALTURA n=255', 'BARRAS_TEXTO abaixo',
        'CODIGO_BARRAS CODE128 largura=4 altura=255 texto=abaixo conjunto=B tamanho=5 dados="ABC"',
        'CODIGO_BARRAS CODE128 largura=4 altura=255 texto=abaixo conjunto=C tamanho=5 dados="012345"',
        'LF', 'QRCODE_MODELO n=2', 'QRCODE_MODULO n=4', 'QRCODE_NIVEL L',
        'QRCODE tamanho=10 dados="0123456789"', 'QRCODE_IMPRIME',
        'GAVETA gaveta=1 t1=50 t2=200', 'GAVETA gaveta=2 t1=50 t2=200',
        'MODO_PAGINA liga', 'DIRECAO_PAGINA topo_para_baixo', 'ESPACO_LINHAS padrao',
        'REGIAO_PAGINA esquerda=0 topo=0 largura=260 altura=250', 'TEXTO esquerda normal "pag"',
        'IMPRIME_PAGINA', 'MODO_PAGINA desliga',
        'LOGO kc1=32 kc2=32 fx=1 fy=1', 'LOGO numero=1 modo=0', 'BIPE parametros=97,100,1,50,50',
        'PAGINA_CODIGO pc1252', 'TEXTO esquerda normal "é"', 'CR',
        'TEXTO esquerda normal " "', 'LF', 'TEXTO esquerda normal " "', 'LF',
        'CORTE parcial', 'CORTE total']),
    'ppEscDiebold': (h(
        '1B40 1B331E 1B7403 1B6102 1B2120', b'X', '1B2100 0A',
        '1D7702 1D6832 1D4800 1D6B4903', b'ABC', '0A',
        '1B286B0300314231 1B286B0300314304 1B286B0300314531 1B286B0D00315030', QR10,
        '1B286B0300315130 1D303900 1B700132C8 1D5601 100401'), [
        'INICIALIZA', 'ESPACO_LINHAS n=30', 'PAGINA_CODIGO pc860', 'ALINHAMENTO direita',
        'MODO_IMPRESSAO n=32 expandido', 'TEXTO direita expandido "X"',
        'MODO_IMPRESSAO n=0 nenhum', 'LF',
        'BARRAS_LARGURA n=2', 'BARRAS_ALTURA n=50', 'BARRAS_TEXTO nenhum',
        'CODIGO_BARRAS CODE128 largura=2 altura=50 texto=nenhum tamanho=3 dados="ABC"', 'LF',
        'QRCODE_ALINHAMENTO n=1', 'QRCODE_MODULO n=4', 'QRCODE_NIVEL M',
        'QRCODE tamanho=10 dados="0123456789"', 'QRCODE_IMPRIME',
        'LOGO numero=0', 'GAVETA gaveta=2 t1=50 t2=200', 'CORTE parcial', 'STATUS n=1']),
    'ppEscBematech': (h(
        '1DF92000 1B32 1B7402 1B6101 1B45', b'N', '1B46 1B5701', b'E', '1B5700 1B6401', b'A',
        '1B6400 0A 1B0F', b'c', '1B48 1B2D01', b's', '1B2D00 1B34', b'i', '1B21001B481B35 0A',
        '1D7702 1D6832 1D4800 1D6B4903', b'ABC', '0A 1D6B5100080001 0A00', QR10,
        '1B76C8 1B80C8 1C700100 1B2841040001020100 1B7408', 'ção'.encode(),
        '0A 1B6D 1B77 1DF831 1DF92700'), [
        'CONFIGURA_MODO n=0', 'ESPACO_LINHAS padrao', 'PAGINA_CODIGO pc850', 'ALINHAMENTO centro',
        'NEGRITO liga', 'TEXTO centro negrito "N"', 'NEGRITO desliga',
        'EXPANDIDO liga', 'TEXTO centro expandido "E"', 'EXPANDIDO desliga',
        'ALTURA_DUPLA liga', 'TEXTO centro altura_dupla "A"', 'ALTURA_DUPLA desliga', 'LF',
        'CONDENSADO liga', 'TEXTO centro condensado "c"', 'CONDENSADO desliga',
        'SUBLINHADO liga', 'TEXTO centro sublinhado "s"', 'SUBLINHADO desliga',
        'ITALICO liga', 'TEXTO centro italico "i"',
        'MODO_IMPRESSAO n=0 nenhum', 'CONDENSADO desliga', 'ITALICO desliga', 'LF',
        'BARRAS_LARGURA n=2', 'BARRAS_ALTURA n=50', 'BARRAS_TEXTO nenhum',
        'CODIGO_BARRAS CODE128 largura=2 altura=50 texto=nenhum tamanho=3 dados="ABC"', 'LF',
        'QRCODE nivel=L modulo=8 versao=0 codificacao=1 tamanho=10 dados="0123456789"',
        'GAVETA gaveta=1 tempo=200', 'GAVETA gaveta=2 tempo=200', 'LOGO numero=1 modo=0',
        'BIPE parametros=1,2,1,0', 'PAGINA_CODIGO pcUTF8', 'TEXTO centro normal "ção"', 'LF',
        'CORTE parcial', 'CORTE total', 'STATUS', 'IDENTIFICACAO n=0']),
    'ppEscVox': (h(
        '1DF92000 1B32 1B7404', b'Ol\x85', '0A 1D6F00040002 1D6B0B 4C 412C', QR10, '00',
        '1D6B4407', b'1234567', '05 1B6D'), [
        'CONFIGURA_MODO n=0', 'ESPACO_LINHAS padrao', 'PAGINA_CODIGO pc860',
        'TEXTO esquerda normal "Olà"', 'LF', 'QRCODE_CONFIGURA modulo=4 modelo=2',
        'QRCODE nivel=L tamanho=10 dados="0123456789"',
        'CODIGO_BARRAS EAN8 tamanho=7 dados="1234567"', 'STATUS', 'CORTE parcial']),
    'ppEscDaruma': (h(
        '1BC6', b'X' * 30 + b'1' + b'X' * 9, '1B40 1B32 1B6A01 1B45', b'N',
        '1B46 1B5701 1B7701', b'G', '1B5700 1B7700 1B3401', b'i', '1B3400 0A 1B0F', b'c',
        '12 1B0F 1B2100 12 14 1B2D01', b's', '1B2D00 0A',
        '1B62 01 02 32 00', DIG, '00 1B62 05 05 C8 01', b'ABC', '00',
        '1B81 0C00 05 4D', QR10, '1B81 0500 03 00', b'abc',
        '16081609 1B70 1B6D 07 05 1D05 1BC7 1BC3 1BE5'), [
        'CONFIGURA 31="1"', 'INICIALIZA', 'ESPACO_LINHAS padrao', 'ALINHAMENTO centro',
        'NEGRITO liga', 'TEXTO centro negrito "N"', 'NEGRITO desliga',
        'EXPANDIDO liga', 'ALTURA_DUPLA liga', 'TEXTO centro expandido,altura_dupla "G"',
        'EXPANDIDO desliga', 'ALTURA_DUPLA desliga',
        'ITALICO liga', 'TEXTO centro italico "i"', 'ITALICO desliga', 'LF',
        'CONDENSADO liga', 'TEXTO centro condensado "c"', 'CONDENSADO desliga',
        'CONDENSADO liga', 'MODO_IMPRESSAO n=0 nenhum', 'CONDENSADO desliga', 'FONTE_A',
        'SUBLINHADO liga', 'TEXTO centro sublinhado "s"', 'SUBLINHADO desliga', 'LF',
        'CODIGO_BARRAS EAN13 largura=2 altura=50 texto=nenhum tamanho=12 dados="123456789012"',
        'CODIGO_BARRAS CODE128 largura=5 altura=200 texto=sim tamanho=3 dados="ABC"',
        'QRCODE modulo=5 nivel=M tamanho=10 dados="0123456789"',
        'QRCODE modulo=3 nivel=padrao tamanho=3 dados="abc"',
        'LOGO', 'GAVETA', 'CORTE', 'BIPE', 'STATUS', 'STATUS_ESTENDIDO',
        'IDENTIFICACAO n=199', 'IDENTIFICACAO n=195', 'IDENTIFICACAO n=229']),
    'ppEscEpsonP2': (h(
        '1B400F 1B32', b'abc', '0A 1B47', b'N', '1B48 1B5731', b'E', '1B5730 1B2D01', b's',
        '1B2D00 1B34', b'i', '1B35 12', b'n', '0F 1B3010 0A'), [
        'INICIALIZA', 'CONDENSADO liga', 'ESPACO_LINHAS padrao', 'TEXTO esquerda condensado "abc"',
        'LF', 'NEGRITO liga', 'TEXTO esquerda condensado,negrito "N"', 'NEGRITO desliga',
        'EXPANDIDO liga', 'TEXTO esquerda condensado,expandido "E"', 'EXPANDIDO desliga',
        'SUBLINHADO liga', 'TEXTO esquerda condensado,sublinhado "s"', 'SUBLINHADO desliga',
        'ITALICO liga', 'TEXTO esquerda condensado,italico "i"', 'ITALICO desliga',
        'CONDENSADO desliga', 'TEXTO esquerda normal "n"', 'CONDENSADO liga',
        'ESPACO_LINHAS n=16', 'LF']),
    'ppTexto': (h(b'Linha "1"\\\r\n \r\n', 'é'.encode('cp850'), b'\r', b'fim\n'), [
        'TEXTO esquerda normal "Linha \\"1\\"\\\\"', 'LF', 'TEXTO esquerda normal " "', 'LF',
        'TEXTO esquerda normal "é"', 'CR', 'TEXTO esquerda normal "fim"', 'LF']),
}

QR_EPSON_CURTO = h('1D286B0D00315030', b'01234')           # 10 bytes announced, 5 sent
# (case, dialect, stream, offset, part of the reason)
REJEITADOS = [
    ('EAN-13 com o byte de tamanho um a mais', 'ppEscPosEpson',
     h('1D6B430D', DIG, '0A'), 0, 'EAN13: dados inválidos'),
    ('EAN-13 com o byte de tamanho um a menos', 'ppEscPosEpson',
     h('1D6B430B', DIG, '0A'), 0, 'EAN13: tamanho 11'),
    ('Code 128 com o byte de tamanho um a mais', 'ppEscPosEpson',
     h('1D6B4906 7B42', b'ABC', '0A'), 0, 'CODE128'),
    ('Code 128 Bematech com o byte de tamanho um a mais', 'ppEscBematech',
     h('1D6B4904', b'ABC', '0A'), 0, 'CODE128'),
    ('QR Epson com pL um a mais', 'ppEscPosEpson',
     h('1D286B0E00315030', QR10, '1D286B0300315130'), 21, 'byte de controle desconhecido: 03'),
    ('Code 128 Epson sem o conjunto', 'ppEscPosEpson',
     h('1D6B4903', b'ABC'), 0, 'sem o conjunto'),
    ('Code 128 C com byte acima de 99', 'ppEscPosEpson',
     h('1D6B4903 7B43 64'), 0, 'conjunto C'),
    ('comando desconhecido', 'ppEscPosEpson', h(b'ab', '1B99'), 2, 'comando desconhecido: 1B 99'),
    ('negrito Bematech na Epson', 'ppEscPosEpson', h('1B46'), 0, 'comando desconhecido'),
    ('alinhamento na EpsonP2', 'ppEscEpsonP2', h('1B6101'), 0, 'comando desconhecido'),
    ('ESC no texto puro', 'ppTexto', h(b'a', '1B40'), 1, 'comando desconhecido'),
    ('código de barras Epson na Daruma', 'ppEscDaruma', h('1D6B4303', b'123'), 0, 'desconhecido'),
    ('QR Epson na Diebold', 'ppEscDiebold', h('1D286B0300315130'), 0, 'desconhecido'),
    ('byte de controle solto', 'ppEscPosEpson', h(b'abc', '00'), 3, 'byte de controle'),
    ('parâmetro fora do comando', 'ppEscPosEpson', h('1B6107'), 0, 'ALINHAMENTO'),
    ('página 852 na Bematech', 'ppEscBematech', h('1B7412'), 0, 'PAGINA_CODIGO'),
    ('UTF-8 na Epson', 'ppEscPosEpson', h('1B7408'), 0, 'PAGINA_CODIGO'),
    ('texto fora do UTF-8', 'ppEscBematech', h('1B7408', b'a\xc3('), 4, 'texto fora'),
    ('QR Epson truncado', 'ppEscPosEpson', QR_EPSON_CURTO, 0, 'truncado'),
    ('QR Diebold truncado', 'ppEscDiebold', h('1B286B0D00315030', b'01234'), 0, 'truncado'),
    ('QR Bematech truncado', 'ppEscBematech', h('1D6B5100080001 0A00', b'01234'), 0, 'truncado'),
    ('QR Daruma truncado', 'ppEscDaruma', h('1B81 0C00 05 4D', b'01234'), 0, 'truncado'),
    ('QR Elgin sem o 00', 'ppEscVox', h('1D6B0B 4C 412C', QR10), 0, 'falta o 00'),
    ('cabeçalho do QR Epson truncado', 'ppEscPosEpson', h('1D286B'), 0, 'truncado'),
    ('código de barras Daruma sem o 00', 'ppEscDaruma', h('1B62 01 02 32 00', DIG), 0, 'falta o 00'),
    ('código de barras Daruma com NUL no meio', 'ppEscDaruma',
     h('1B62 01 02 32 00', b'12345', '00', b'6789012', '00'), 0, 'EAN13: tamanho 5'),
    ('ESC no fim', 'ppEscDaruma', h(b'a', '1B'), 1, 'truncado'),
]


class TesteDecodificar(unittest.TestCase):
    def test_fluxo_bem_formado_de_cada_dialeto(self):
        self.assertEqual(set(BEM_FORMADOS), set(decodificar.MODELOS))
        for modelo, (fluxo, esperado) in BEM_FORMADOS.items():
            with self.subTest(modelo=modelo):
                self.assertEqual(decodificar.decodificar(fluxo, modelo), esperado)

    def test_rejeita_com_o_offset(self):
        for caso, modelo, fluxo, offset, motivo in REJEITADOS:
            with self.subTest(caso=caso):
                with self.assertRaises(decodificar.ErroDecodificacao) as c:
                    decodificar.decodificar(fluxo, modelo)
                self.assertEqual(c.exception.offset, offset, str(c.exception))
                self.assertIn(motivo, c.exception.motivo)

    def test_pagina_inicial_e_volta_a_ela_no_inicializa(self):
        fluxo = h(b'\x82', '1B7410', b'\xe9', '1B40', b'\x82')
        self.assertEqual(decodificar.decodificar(fluxo, 'ppEscPosEpson', 'pc437'), [
            'TEXTO esquerda normal "é"', 'PAGINA_CODIGO pc1252', 'TEXTO esquerda normal "é"',
            'INICIALIZA', 'TEXTO esquerda normal "é"'])
        with self.assertRaises(decodificar.ErroDecodificacao):
            decodificar.decodificar(b'a\x82', 'ppTexto', 'pcNone')

    def test_dados_que_a_pagina_nao_decodifica_vao_escapados(self):
        fluxo = h('1B7408 1D6B5100080001 0300', b'a\xff"')
        self.assertEqual(decodificar.decodificar(fluxo, 'ppEscBematech')[-1],
                         'QRCODE nivel=L modulo=8 versao=0 codificacao=1 tamanho=3 '
                         'dados="a\\xFF\\""')

    def test_code128_de_255_bytes_e_troca_de_conjunto(self):
        fluxo = h('1D6B49FF 7B42', b'A' * 253)
        self.assertEqual(decodificar.decodificar(fluxo, 'ppEscPosEpson'), [
            'CODIGO_BARRAS CODE128 conjunto=B tamanho=255 dados="' + 'A' * 253 + '"'])
        digitos = '0' + ''.join(str(i % 10) for i in range(255))
        pares = bytes(int(digitos[i:i + 2]) for i in range(0, 256, 2))
        fluxo = h('1D6B4982 7B43', pares)
        self.assertEqual(decodificar.decodificar(fluxo, 'ppEscPosEpson'), [
            f'CODIGO_BARRAS CODE128 conjunto=C tamanho=130 dados="{digitos}"'])
        fluxo = h('1D6B4908 7B43 0C22 7B42', b'AB')
        self.assertEqual(decodificar.decodificar(fluxo, 'ppEscPosEpson'), [
            'CODIGO_BARRAS CODE128 conjunto=C tamanho=8 dados="1234{BAB"'])

    def test_linha_de_comando(self):
        script = os.path.join(AQUI, 'decodificar.py')
        with tempfile.TemporaryDirectory() as pasta:
            bom = os.path.join(pasta, 'bom.bin')
            ruim = os.path.join(pasta, 'ruim.bin')
            with open(bom, 'wb') as f:
                f.write(BEM_FORMADOS['ppEscDaruma'][0])
            with open(ruim, 'wb') as f:
                f.write(QR_EPSON_CURTO)
            r = subprocess.run([sys.executable, script, '--modelo', 'ppEscDaruma', bom],
                               capture_output=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode('utf-8').splitlines(), BEM_FORMADOS['ppEscDaruma'][1])
            r = subprocess.run([sys.executable, script, '--modelo', 'ppEscPosEpson', ruim],
                               capture_output=True)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, b'')
            self.assertIn('byte 0 (0x0): comando truncado', r.stderr.decode('utf-8'))
            r = subprocess.run([sys.executable, script, '--modelo', 'ppEscEpson', bom],
                               capture_output=True)
            self.assertEqual(r.returncode, 2)


if __name__ == '__main__':
    unittest.main()

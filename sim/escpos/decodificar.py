#!/usr/bin/env python3
"""ESC/POS stream decoder: splits a captured printer byte stream into its
commands, strictly, for one printer dialect, and writes a text transcript.

It is written apart from the program's printer code (on purpose: it is the
oracle of the printer tests), from the command descriptions of each printer
family, and uses the Python standard library only.

    python3 decodificar.py --modelo <model> [--pagina <code page>] <file | ->

<model> is the printer model element name: ppTexto, ppEscPosEpson,
ppEscBematech, ppEscDaruma, ppEscVox (Elgin), ppEscDiebold, ppEscEpsonP2.
<code page> (pc437, pc850, pc852, pc860, pcUTF8, pc1252, pcNone; default
pc850) is the code page the text is in until the stream selects one with
ESC t, and again after every ESC @ (dialects without ESC t never change it).

Exit status 0 with the transcript on standard output; 1 when the stream does
not decode, with "byte <offset> (0x<hex>): <reason>" on standard error (the
offset is that of the command or byte at fault, counted from 0); 2 for a bad
command line. As a module: decodificar(dados, modelo, pagina) returns the
transcript as a list of lines or raises ErroDecodificacao (.offset, .motivo).

Strictness: every ESC (1B), GS (1D), FS (1C) and DLE (10) sequence and every
other control byte (00-1F) must be a command of the dialect, with parameter
values the command accepts; every length field (barcode length byte, the pL pH
of GS ( k / ESC ( k / GS ( L / ESC ( A, the 16-bit lengths of Bematech's and
Daruma's QR codes) must be covered by the bytes that follow and give data the
symbology accepts; NUL-terminated data (Daruma barcodes, Elgin QR codes) must
find their 00; text must decode in the active code page.

Transcript: one line per item, in stream order, UTF-8, "\\n" line ends.

  TEXTO <alignment> <fonts> "<text>"
      A run of printed text. <alignment> is esquerda, centro or direita;
      <fonts> is "normal" or the active attributes joined by "," in this
      order: condensado, expandido, altura_dupla, negrito, sublinhado,
      italico, invertido, fonte_b. A run ends at the next command, so a
      printed line is the TEXTO runs up to the next LF.
  <COMMAND> [<token> ...]
      A command, named in upper case, with its parameters: enumerated values
      as bare words (CORTE total, ALINHAMENTO centro, PAGINA_CODIGO pc850),
      numbers as key=<decimal> (ESPACO_LINHAS n=30, GAVETA gaveta=2 t1=50
      t2=200), data as key="<text>". All numbers are decimal.

Quoted text is decoded by the active code page; inside the quotes \\" and \\\\
stand for " and \\, \\xNN for a control character or for a byte the code page
cannot decode (data only: in TEXTO such a byte is an error), \\uNNNN for the
characters U+0080 to U+009F.

Commands (dialects that know each in brackets; E Epson, D Diebold, B
Bematech, V Elgin, R Daruma, P EpsonP2, T ppTexto):
  LF [all] (T: CR LF or LF)          CR, RETROCESSO (08), TAB (09) [all]
  INICIALIZA (ESC @) [EDBVRP]        ESPACO_LINHAS n=.. | padrao [EDBVRP]
  NEGRITO, EXPANDIDO, ALTURA_DUPLA, SUBLINHADO, ITALICO, CONDENSADO,
      INVERTIDO: liga | desliga
  MODO_IMPRESSAO n=.. <fonts|nenhum> (ESC !) [EDBVR]
  TAMANHO largura=.. altura=.. (GS !) [ED]
  FONTE a | b (ESC M) [ED]           FONTE_A (DC4) [R]
  ALINHAMENTO esquerda|centro|direita [EDBVR]
  BIPE [parametros=a,b,..] [EDBVR]   CORTE total|parcial [avanco=..] [EDBV],
      CORTE [R]
  MODO_PAGINA liga|desliga, IMPRIME_PAGINA, DIRECAO_PAGINA <direction>,
      REGIAO_PAGINA esquerda=.. topo=.. largura=.. altura=.. [ED]
  BARRAS_LARGURA n=.., BARRAS_ALTURA n=.., BARRAS_TEXTO
      nenhum|acima|abaixo|ambos [EDBV]
  CODIGO_BARRAS <symbology> [largura=.. altura=.. texto=..] tamanho=..
      [conjunto=A|B|C] dados=".." [EDBVR]; symbologies UPC-A, UPC-E, EAN13,
      EAN8, CODE39, ITF, CODABAR, CODE93, CODE128, MSI, and on Daruma also
      STD2DE5, CODE11. Code 128 data that open with {A, {B or {C give that
      subset in conjunto= and the rest in dados=, subset C bytes written as
      two digits each and later {x sequences as sent. tamanho= is the number
      of data bytes; on GS k the largura=, altura= and texto= are those the
      last BARRAS_* commands set since the last INICIALIZA.
  QRCODE_MODELO n=.., QRCODE_MODULO n=.., QRCODE_NIVEL L|M|Q|H,
      QRCODE tamanho=.. dados="..", QRCODE_IMPRIME [ED];
      QRCODE_ALINHAMENTO n=0|1 [D]
  QRCODE nivel=.. modulo=.. versao=.. codificacao=.. tamanho=.. dados=".." [B]
  QRCODE_CONFIGURA modulo=.. modelo=.., QRCODE nivel=.. tamanho=.. dados=".." [V]
  QRCODE modulo=.. nivel=L|M|Q|H|padrao tamanho=.. dados=".." [R]
  PAGINA_CODIGO pc437|pc850|pc852|pc860|pcUTF8|pc1252 [EDBV]
  LOGO kc1=.. kc2=.. fx=.. fy=.. [E]; LOGO numero=.. modo=.. [EBV];
      LOGO numero=.. [D]; LOGO [R]
  GAVETA gaveta=.. t1=.. t2=.. [ED]; GAVETA gaveta=.. tempo=.. [BV]; GAVETA [R]
  CONFIGURA_MODO n=.. [BV]; CONFIGURA <position>="<char>" .. [R] (the
      1-based positions of the 40 configuration bytes that are not "X")
  STATUS n=.. [ED]; STATUS [BVR]; STATUS_ESTENDIDO [R];
      IDENTIFICACAO n=.. [EBVR]
"""

import argparse
import sys

__all__ = ['ErroDecodificacao', 'MODELOS', 'PAGINAS', 'decodificar']

# Code page names of the printer component and their Python codecs.
PAGINAS = {
    'pc437': 'cp437', 'pc850': 'cp850', 'pc852': 'cp852', 'pc860': 'cp860',
    'pcUTF8': 'utf-8', 'pc1252': 'cp1252', 'pcNone': 'ascii',
}

FONTES = ('condensado', 'expandido', 'altura_dupla', 'negrito', 'sublinhado',
          'italico', 'invertido', 'fonte_b')

ESC, GS, FS, DLE = 0x1B, 0x1D, 0x1C, 0x10


class ErroDecodificacao(ValueError):
    def __init__(self, offset, motivo):
        super().__init__(f'byte {offset} (0x{offset:X}): {motivo}')
        self.offset = offset
        self.motivo = motivo


def _hex(b):
    return ' '.join(f'{x:02X}' for x in b)


def _aspas(s):
    out = []
    for c in s:
        o = ord(c)
        if c in '"\\':
            out.append('\\' + c)
        elif 0xDC80 <= o <= 0xDCFF:          # byte the code page left undecoded
            out.append(f'\\x{o - 0xDC00:02X}')
        elif o < 0x20 or o == 0x7F:
            out.append(f'\\x{o:02X}')
        elif 0x80 <= o <= 0x9F:
            out.append(f'\\u{o:04X}')
        else:
            out.append(c)
    return '"' + ''.join(out) + '"'


class _Decodificador:
    def __init__(self, modelo, pagina):
        if modelo not in _DIALETOS:
            raise ValueError(f'modelo desconhecido: {modelo}')
        if pagina not in PAGINAS:
            raise ValueError(f'página de código desconhecida: {pagina}')
        self.tabela = _DIALETOS[modelo]()
        self.maior = max(len(k) for k in self.tabela)
        self.pagina_inicial = pagina
        self.saida = []
        self.zerar()

    def zerar(self):
        self.pagina = self.pagina_inicial
        self.alinhamento = 'esquerda'
        self.fontes = set()
        self.barras = {}

    # -- reading helpers: a command that runs past the end is truncated
    def ler(self, ini, pos, n):
        if pos + n > len(self.dados):
            raise ErroDecodificacao(
                ini, f'comando truncado: faltam {pos + n - len(self.dados)} '
                     f'bytes (início {_hex(self.dados[ini:ini + 4])})')
        return self.dados[pos:pos + n]

    def byte(self, ini, pos):
        return self.ler(ini, pos, 1)[0]

    def palavra(self, ini, pos):
        b = self.ler(ini, pos, 2)
        return b[0] | (b[1] << 8)

    def ate_nulo(self, ini, pos):
        fim = self.dados.find(b'\x00', pos)
        if fim < 0:
            raise ErroDecodificacao(ini, 'comando truncado: falta o 00 final')
        return self.dados[pos:fim], fim + 1

    def erro(self, ini, motivo):
        return ErroDecodificacao(ini, motivo)

    # -- output
    def emitir(self, nome, *partes):
        self.saida.append(' '.join((nome,) + tuple(str(p) for p in partes)))

    def texto_dados(self, dados):
        return _aspas(dados.decode(PAGINAS[self.pagina], 'surrogateescape'))

    def definir_fonte(self, fonte, liga):
        if liga:
            self.fontes.add(fonte)
        else:
            self.fontes.discard(fonte)

    def nomes_fontes(self, fontes=None):
        fontes = self.fontes if fontes is None else fontes
        return ','.join(f for f in FONTES if f in fontes)

    def fechar_texto(self):
        if not self.texto:
            return
        try:
            s = bytes(self.texto).decode(PAGINAS[self.pagina])
        except UnicodeDecodeError as e:
            raise ErroDecodificacao(
                self.texto_ini + e.start,
                f'texto fora da página de código {self.pagina}: '
                f'{_hex(self.texto[e.start:e.end])}') from None
        self.emitir('TEXTO', self.alinhamento, self.nomes_fontes() or 'normal', _aspas(s))
        self.texto = bytearray()

    # -- the splitting loop
    def achar(self, pos):
        for k in range(min(self.maior, len(self.dados) - pos), 0, -1):
            h = self.tabela.get(self.dados[pos:pos + k])
            if h:
                return h, k
        return None, 0

    def decodificar(self, dados):
        self.dados = bytes(dados)
        self.texto = bytearray()
        self.texto_ini = 0
        pos, n = 0, len(self.dados)
        while pos < n:
            h, k = self.achar(pos)
            if h:
                self.fechar_texto()
                pos = h(self, pos, pos + k)
                continue
            b = self.dados[pos]
            if b < 0x20:
                resto = self.dados[pos:]
                if any(c.startswith(resto) for c in self.tabela):
                    raise ErroDecodificacao(pos, f'comando truncado: {_hex(resto)}')
                if b in (ESC, GS, FS, DLE):
                    raise ErroDecodificacao(
                        pos, f'comando desconhecido: {_hex(self.dados[pos:pos + 3])}')
                raise ErroDecodificacao(pos, f'byte de controle desconhecido: {b:02X}')
            if not self.texto:
                self.texto_ini = pos
            self.texto.append(b)
            pos += 1
        self.fechar_texto()
        return self.saida


# ---------------------------------------------------------------- builders
# A handler takes the decoder, the offset of the command and the offset after
# its fixed prefix, and returns the offset after the whole command.

def _fixo(nome, *partes, efeito=None):
    def h(d, ini, pos):
        if efeito:
            efeito(d)
        d.emitir(nome, *partes)
        return pos
    return h


def _fonte(nome, fonte, liga):
    return _fixo(nome, 'liga' if liga else 'desliga',
                 efeito=lambda d: d.definir_fonte(fonte, liga))


def _fonte_n(nome, fonte, liga=(1, 0x31), desliga=(0, 0x30)):
    def h(d, ini, pos):
        n = d.byte(ini, pos)
        if n not in liga and n not in desliga:
            raise d.erro(ini, f'{nome}: parâmetro {n} inválido')
        d.definir_fonte(fonte, n in liga)
        d.emitir(nome, 'liga' if n in liga else 'desliga')
        return pos + 1
    return h


def _enumerado(nome, valores, efeito=None):
    def h(d, ini, pos):
        n = d.byte(ini, pos)
        if n not in valores:
            raise d.erro(ini, f'{nome}: parâmetro {n} inválido')
        if efeito:
            efeito(d, valores[n])
        d.emitir(nome, valores[n])
        return pos + 1
    return h


def _numero(nome, minimo=0, maximo=255, efeito=None):
    def h(d, ini, pos):
        n = d.byte(ini, pos)
        if not minimo <= n <= maximo:
            raise d.erro(ini, f'{nome}: parâmetro {n} fora de {minimo}..{maximo}')
        if efeito:
            efeito(d, n)
        d.emitir(nome, f'n={n}')
        return pos + 1
    return h


def _zera(d):
    d.zerar()


def _alinhar(d, valor):
    d.alinhamento = valor


_ALINHAMENTOS = {0: 'esquerda', 1: 'centro', 2: 'direita',
                 0x30: 'esquerda', 0x31: 'centro', 0x32: 'direita'}


def _modo_impressao(d, ini, pos):
    n = d.byte(ini, pos)
    bits = {'condensado': 0x01, 'negrito': 0x08, 'altura_dupla': 0x10,
            'expandido': 0x20, 'sublinhado': 0x80}
    for f, bit in bits.items():
        d.definir_fonte(f, bool(n & bit))
    d.emitir('MODO_IMPRESSAO', f'n={n}',
             d.nomes_fontes({f for f, bit in bits.items() if n & bit}) or 'nenhum')
    return pos + 1


def _tamanho(d, ini, pos):
    n = d.byte(ini, pos)
    largura, altura = (n >> 4) + 1, (n & 0x0F) + 1
    if largura > 8 or altura > 8:
        raise d.erro(ini, f'TAMANHO: parâmetro {n} inválido')
    d.definir_fonte('expandido', largura > 1)
    d.definir_fonte('altura_dupla', altura > 1)
    d.emitir('TAMANHO', f'largura={largura}', f'altura={altura}')
    return pos + 1


def _com_tamanho(nome, processar):
    """ESC/GS ( x pL pH followed by pL + 256 pH bytes."""
    def h(d, ini, pos):
        k = d.palavra(ini, pos)
        corpo = d.ler(ini, pos + 2, k)
        processar(d, ini, corpo)
        return pos + 2 + k
    return h


def _bipe(d, ini, corpo):
    d.emitir('BIPE', 'parametros=' + ','.join(str(b) for b in corpo))


def _corte_epson(d, ini, pos):
    m = d.byte(ini, pos)
    tipos = {0: 'total', 0x30: 'total', 1: 'parcial', 0x31: 'parcial'}
    if m in tipos:
        d.emitir('CORTE', tipos[m])
        return pos + 1
    if m in (0x41, 0x42):
        n = d.byte(ini, pos + 1)
        d.emitir('CORTE', 'total' if m == 0x41 else 'parcial', f'avanco={n}')
        return pos + 2
    raise d.erro(ini, f'CORTE: parâmetro {m} inválido')


_DIRECOES = {0: 'esquerda_para_direita', 1: 'baixo_para_topo',
             2: 'direita_para_esquerda', 3: 'topo_para_baixo'}
_DIRECOES.update({k + 0x30: v for k, v in list(_DIRECOES.items())})


def _regiao(d, ini, pos):
    b = d.ler(ini, pos, 8)
    v = [b[i] | (b[i + 1] << 8) for i in range(0, 8, 2)]
    d.emitir('REGIAO_PAGINA', f'esquerda={v[0]}', f'topo={v[1]}',
             f'largura={v[2]}', f'altura={v[3]}')
    return pos + 8


def _definir_barras(chave):
    def efeito(d, valor):
        d.barras[chave] = valor
    return efeito


_TEXTO_BARRAS = {0: 'nenhum', 1: 'acima', 2: 'abaixo', 3: 'ambos'}
_TEXTO_BARRAS.update({k + 0x30: v for k, v in list(_TEXTO_BARRAS.items())})


# -- barcode data, by the rules each symbology imposes on its data
_DIGITOS = frozenset(b'0123456789')
_CODE39 = frozenset(b'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./')
_CODABAR = frozenset(b'0123456789ABCDabcd$+-./:')


def _so(conjunto):
    return lambda dados: all(c in conjunto for c in dados)


_REGRAS_BARRAS = {
    # symbology: (accepted lengths, character rule)
    'UPC-A': ((11, 12), _so(_DIGITOS)),
    'UPC-E': ((6, 7, 8, 11, 12), _so(_DIGITOS)),
    'EAN13': ((12, 13), _so(_DIGITOS)),
    'EAN8': ((7, 8), _so(_DIGITOS)),
    'CODE39': (None, _so(_CODE39)),
    'ITF': ('par', _so(_DIGITOS)),
    'CODABAR': (None, _so(_CODABAR)),
    'CODE93': (None, lambda dados: all(c < 0x80 for c in dados)),
    'MSI': (None, _so(_DIGITOS)),
    'STD2DE5': (None, _so(_DIGITOS)),
    'CODE11': (None, _so(_DIGITOS | {ord('-')})),
}


def _code128(d, ini, dados, exige_conjunto):
    """(subset, text) of Code 128 data; the subset is None for bare data."""
    if len(dados) < 2 or dados[0] != 0x7B or dados[1] not in b'ABC':
        if exige_conjunto:
            raise d.erro(ini, f'CODE128: dados sem o conjunto inicial: {_hex(dados[:16])}')
        if not dados or not all(0x20 <= c <= 0x7F for c in dados):
            raise d.erro(ini, f'CODE128: dados inválidos: {_hex(dados[:16])}')
        return None, d.texto_dados(dados)
    conjunto = chr(dados[1])
    atual, i, partes = conjunto, 2, []
    while i < len(dados):
        c = dados[i]
        if c == 0x7B:
            if i + 1 >= len(dados) or dados[i + 1] not in b'ABCS1234{':
                raise d.erro(ini, f'CODE128: sequência {{ inválida na posição {i}')
            if dados[i + 1] in b'ABC':
                atual = chr(dados[i + 1])
            partes.append('{' + chr(dados[i + 1]))
            i += 2
            continue
        if atual == 'C':
            if c > 99:
                raise d.erro(ini, f'CODE128: byte {c} inválido no conjunto C')
            partes.append(f'{c:02d}')
        elif atual == 'A' and c > 0x5F or atual == 'B' and not 0x20 <= c <= 0x7F:
            raise d.erro(ini, f'CODE128: byte {c:02X} inválido no conjunto {atual}')
        else:
            partes.append(chr(c))
        i += 1
    return conjunto, _aspas(''.join(partes))


def _emitir_barras(d, ini, simbologia, dados, extras, exige_conjunto=False):
    if simbologia == 'CODE128':
        conjunto, texto = _code128(d, ini, dados, exige_conjunto)
        if conjunto:
            extras = extras + [f'conjunto={conjunto}']
    else:
        tamanhos, regra = _REGRAS_BARRAS[simbologia]
        if (not dados or tamanhos == 'par' and len(dados) % 2
                or isinstance(tamanhos, tuple) and len(dados) not in tamanhos):
            raise d.erro(ini, f'{simbologia}: tamanho {len(dados)} inválido')
        if not regra(dados):
            raise d.erro(ini, f'{simbologia}: dados inválidos: {_hex(dados[:16])}')
        texto = d.texto_dados(dados)
    d.emitir('CODIGO_BARRAS', simbologia, *extras, f'tamanho={len(dados)}', f'dados={texto}')


_SIMBOLOS_GS_K = {0x41: 'UPC-A', 0x42: 'UPC-E', 0x43: 'EAN13', 0x44: 'EAN8',
                  0x45: 'CODE39', 0x46: 'ITF', 0x47: 'CODABAR', 0x48: 'CODE93',
                  0x49: 'CODE128', 0x52: 'MSI'}


def _barras_gs_k(exige_conjunto):
    """GS k m n d1..dn: symbology, length byte, data. Epson's Code 128 data
    must open with the subset ({A, {B or {C)."""
    def h(d, ini, pos):
        m = d.byte(ini, pos)
        if m not in _SIMBOLOS_GS_K:
            raise d.erro(ini, f'CODIGO_BARRAS: simbologia {m:02X} desconhecida')
        n = d.byte(ini, pos + 1)
        dados = d.ler(ini, pos + 2, n)
        extras = [f'{k}={d.barras[k]}' for k in ('largura', 'altura', 'texto') if k in d.barras]
        _emitir_barras(d, ini, _SIMBOLOS_GS_K[m], dados, extras, exige_conjunto)
        return pos + 2 + n
    return h


_SIMBOLOS_DARUMA = {1: 'EAN13', 2: 'EAN8', 3: 'STD2DE5', 4: 'ITF', 5: 'CODE128',
                    6: 'CODE39', 7: 'CODE93', 8: 'UPC-A', 9: 'CODABAR', 0x0A: 'MSI',
                    0x0B: 'CODE11'}


def _barras_daruma(d, ini, pos):
    """ESC b t w h f data 00."""
    t, w, h, f = d.ler(ini, pos, 4)
    if t not in _SIMBOLOS_DARUMA:
        raise d.erro(ini, f'CODIGO_BARRAS: simbologia {t:02X} desconhecida')
    if f not in (0, 1):
        raise d.erro(ini, f'CODIGO_BARRAS: indicador de texto {f} inválido')
    dados, fim = d.ate_nulo(ini, pos + 4)
    _emitir_barras(d, ini, _SIMBOLOS_DARUMA[t], dados,
                   [f'largura={w}', f'altura={h}', 'texto=' + ('sim' if f else 'nenhum')])
    return fim


# -- QR codes
_NIVEIS_ASCII = {0x30: 'L', 0x31: 'M', 0x32: 'Q', 0x33: 'H'}
_NIVEIS_BYTE = {0: 'L', 1: 'M', 2: 'Q', 3: 'H'}


def _qr_funcoes(funcoes):
    """Body of GS ( k / ESC ( k: cn = 31 (QR code), fn, parameters."""
    def processar(d, ini, corpo):
        if len(corpo) < 2 or corpo[0] != 0x31:
            raise d.erro(ini, f'QRCODE: função desconhecida: {_hex(corpo[:2])}')
        fn, args = corpo[1], corpo[2:]
        if fn not in funcoes:
            raise d.erro(ini, f'QRCODE: função {fn:02X} desconhecida')

        def exige(n):
            if len(args) != n:
                raise d.erro(ini, f'QRCODE: função {fn:02X} com {len(args)} bytes em vez de {n}')
        if fn == 0x41:
            exige(2)
            if args[0] not in (0x31, 0x32, 0x33) or args[1] != 0:
                raise d.erro(ini, f'QRCODE_MODELO: parâmetros {_hex(args)} inválidos')
            d.emitir('QRCODE_MODELO', f'n={args[0] - 0x30}')
        elif fn == 0x42:
            exige(1)
            if args[0] not in (0x30, 0x31):
                raise d.erro(ini, f'QRCODE_ALINHAMENTO: parâmetro {args[0]} inválido')
            d.emitir('QRCODE_ALINHAMENTO', f'n={args[0] - 0x30}')
        elif fn == 0x43:
            exige(1)
            if not 1 <= args[0] <= 16:
                raise d.erro(ini, f'QRCODE_MODULO: parâmetro {args[0]} fora de 1..16')
            d.emitir('QRCODE_MODULO', f'n={args[0]}')
        elif fn == 0x45:
            exige(1)
            if args[0] not in _NIVEIS_ASCII:
                raise d.erro(ini, f'QRCODE_NIVEL: parâmetro {args[0]} inválido')
            d.emitir('QRCODE_NIVEL', _NIVEIS_ASCII[args[0]])
        elif fn == 0x50:
            if len(args) < 1 or args[0] != 0x30:
                raise d.erro(ini, 'QRCODE: gravação sem o byte 30')
            dados = args[1:]
            d.emitir('QRCODE', f'tamanho={len(dados)}', f'dados={d.texto_dados(dados)}')
        elif fn == 0x51:
            exige(1)
            if args[0] != 0x30:
                raise d.erro(ini, f'QRCODE_IMPRIME: parâmetro {args[0]} inválido')
            d.emitir('QRCODE_IMPRIME')
    return processar


def _qr_bematech(d, ini, pos):
    """GS k Q level module version encoding nL nH data."""
    nivel, modulo, versao, codificacao = d.ler(ini, pos, 4)
    if nivel not in _NIVEIS_BYTE:
        raise d.erro(ini, f'QRCODE: nível {nivel} inválido')
    if versao > 40 or codificacao > 1:
        raise d.erro(ini, f'QRCODE: versão {versao} ou codificação {codificacao} inválida')
    n = d.palavra(ini, pos + 4)
    dados = d.ler(ini, pos + 6, n)
    d.emitir('QRCODE', f'nivel={_NIVEIS_BYTE[nivel]}', f'modulo={modulo}',
             f'versao={versao}', f'codificacao={codificacao}', f'tamanho={n}',
             f'dados={d.texto_dados(dados)}')
    return pos + 6 + n


def _qr_config_elgin(d, ini, pos):
    """GS o 00 module 00 model."""
    a, modulo, b, modelo = d.ler(ini, pos, 4)
    if a or b or modelo not in (1, 2):
        raise d.erro(ini, f'QRCODE_CONFIGURA: parâmetros {_hex([a, modulo, b, modelo])} inválidos')
    d.emitir('QRCODE_CONFIGURA', f'modulo={modulo}', f'modelo={modelo}')
    return pos + 4


def _qr_elgin(d, ini, pos):
    """GS k 0B <level letter> 'A' ',' data 00."""
    cab = d.ler(ini, pos, 3)
    if cab[0] not in b'LMQH' or cab[1:] != b'A,':
        raise d.erro(ini, f'QRCODE: cabeçalho {_hex(cab)} inválido')
    dados, fim = d.ate_nulo(ini, pos + 3)
    d.emitir('QRCODE', f'nivel={chr(cab[0])}', f'tamanho={len(dados)}',
             f'dados={d.texto_dados(dados)}')
    return fim


def _qr_daruma(d, ini, pos):
    """ESC 81 nL nH module level data; n counts module, level and data."""
    n = d.palavra(ini, pos)
    if n < 2:
        raise d.erro(ini, f'QRCODE: tamanho {n} menor que 2')
    corpo = d.ler(ini, pos + 2, n)
    niveis = {0: 'padrao', 0x4C: 'L', 0x4D: 'M', 0x51: 'Q', 0x48: 'H'}
    if corpo[1] not in niveis:
        raise d.erro(ini, f'QRCODE: nível {corpo[1]:02X} inválido')
    dados = corpo[2:]
    d.emitir('QRCODE', f'modulo={corpo[0]}', f'nivel={niveis[corpo[1]]}',
             f'tamanho={len(dados)}', f'dados={d.texto_dados(dados)}')
    return pos + 2 + n


# -- code page, logo, drawer, configuration
def _pagina_codigo(valores):
    def efeito(d, pagina):
        d.pagina = pagina
    return _enumerado('PAGINA_CODIGO', valores, efeito)


def _logo_gs_l(d, ini, corpo):
    if len(corpo) != 6 or corpo[0] != 0x30 or corpo[1] != 0x45:
        raise d.erro(ini, f'LOGO: função {_hex(corpo[:2])} ou tamanho {len(corpo)} inválido')
    kc1, kc2, fx, fy = corpo[2:]
    if fx not in (1, 2) or fy not in (1, 2):
        raise d.erro(ini, f'LOGO: fatores {fx}, {fy} inválidos')
    d.emitir('LOGO', f'kc1={kc1}', f'kc2={kc2}', f'fx={fx}', f'fy={fy}')


def _logo_fs_p(d, ini, pos):
    n, m = d.ler(ini, pos, 2)
    if m not in (0, 1, 2, 3, 0x30, 0x31, 0x32, 0x33):
        raise d.erro(ini, f'LOGO: modo {m} inválido')
    d.emitir('LOGO', f'numero={n}', f'modo={m}')
    return pos + 2


def _gaveta_epson(d, ini, pos):
    m, t1, t2 = d.ler(ini, pos, 3)
    gavetas = {0: 1, 0x30: 1, 1: 2, 0x31: 2}
    if m not in gavetas:
        raise d.erro(ini, f'GAVETA: gaveta {m} inválida')
    d.emitir('GAVETA', f'gaveta={gavetas[m]}', f't1={t1}', f't2={t2}')
    return pos + 3


def _gaveta_bematech(gaveta):
    def h(d, ini, pos):
        d.emitir('GAVETA', f'gaveta={gaveta}', f'tempo={d.byte(ini, pos)}')
        return pos + 1
    return h


def _configura_daruma(d, ini, pos):
    corpo = d.ler(ini, pos, 40)
    d.emitir('CONFIGURA', *(f'{i + 1}={d.texto_dados(bytes([c]))}'
                            for i, c in enumerate(corpo) if c != 0x58))
    return pos + 40


def _logo_diebold(d, ini, pos):
    n = d.byte(ini, pos)
    if n > 9:
        raise d.erro(ini, f'LOGO: número {n} fora de 0..9')
    d.emitir('LOGO', f'numero={n}')
    return pos + 1


def _identificacao(d, ini, pos):
    d.emitir('IDENTIFICACAO', f'n={d.byte(ini, pos)}')
    return pos + 1


# ---------------------------------------------------------------- dialects

def _comuns():
    return {
        b'\x0a': _fixo('LF'),
        b'\x0d': _fixo('CR'),
        b'\x08': _fixo('RETROCESSO'),
        b'\x09': _fixo('TAB'),
    }


def _texto():
    t = _comuns()
    t[b'\x0d\x0a'] = _fixo('LF')
    return t


def _esc_comuns():
    """What every ESC dialect shares."""
    t = _comuns()
    t.update({
        b'\x1b@': _fixo('INICIALIZA', efeito=_zera),
        b'\x1b2': _fixo('ESPACO_LINHAS', 'padrao'),
        b'\x1b-': _fonte_n('SUBLINHADO', 'sublinhado', liga=(1, 2, 0x31, 0x32)),
    })
    return t


def _epson_base():
    """What Epson and Diebold share."""
    t = _esc_comuns()
    t.update({
        b'\x1b3': _numero('ESPACO_LINHAS'),
        b'\x1bE': _fonte_n('NEGRITO', 'negrito'),
        b'\x1d!': _tamanho,
        b'\x1b4': _fonte('ITALICO', 'italico', True),
        b'\x1b5': _fonte('ITALICO', 'italico', False),
        b'\x0f': _fonte('CONDENSADO', 'condensado', True),
        b'\x12': _fonte('CONDENSADO', 'condensado', False),
        b'\x1dB': _fonte_n('INVERTIDO', 'invertido'),
        b'\x1b!': _modo_impressao,
        b'\x1bM': _enumerado('FONTE', {0: 'a', 1: 'b', 0x30: 'a', 0x31: 'b'},
                             lambda d, v: d.definir_fonte('fonte_b', v == 'b')),
        b'\x1ba': _enumerado('ALINHAMENTO', _ALINHAMENTOS, _alinhar),
        b'\x1b(A': _com_tamanho('BIPE', _bipe),
        b'\x1dV': _corte_epson,
        b'\x1bL': _fixo('MODO_PAGINA', 'liga'),
        b'\x1bS': _fixo('MODO_PAGINA', 'desliga'),
        b'\x1b\x0c': _fixo('IMPRIME_PAGINA'),
        b'\x1bT': _enumerado('DIRECAO_PAGINA', _DIRECOES),
        b'\x1bW': _regiao,
        b'\x1dw': _numero('BARRAS_LARGURA', 1, 6, _definir_barras('largura')),
        b'\x1dh': _numero('BARRAS_ALTURA', 1, 255, _definir_barras('altura')),
        b'\x1dH': _enumerado('BARRAS_TEXTO', _TEXTO_BARRAS, _definir_barras('texto')),
        b'\x1dk': _barras_gs_k(False),
        b'\x1bt': _pagina_codigo({0: 'pc437', 2: 'pc850', 0x12: 'pc852',
                                  3: 'pc860', 0x10: 'pc1252'}),
        b'\x1bp': _gaveta_epson,
        b'\x10\x04': _numero('STATUS', 1, 4),
    })
    return t


def _epson():
    t = _epson_base()
    t.update({
        b'\x1dk': _barras_gs_k(True),
        b'\x1d(k': _com_tamanho('QRCODE', _qr_funcoes({0x41, 0x43, 0x45, 0x50, 0x51})),
        b'\x1d(L': _com_tamanho('LOGO', _logo_gs_l),
        b'\x1cp': _logo_fs_p,
        b'\x1dI': _identificacao,
    })
    return t


def _diebold():
    t = _epson_base()
    t.update({
        b'\x1b(k': _com_tamanho('QRCODE', _qr_funcoes({0x42, 0x43, 0x45, 0x50, 0x51})),
        b'\x1d09': _logo_diebold,
    })
    return t


def _bematech():
    t = _esc_comuns()
    t.update({
        b'\x1b3': _numero('ESPACO_LINHAS'),
        b'\x1bE': _fonte('NEGRITO', 'negrito', True),
        b'\x1bF': _fonte('NEGRITO', 'negrito', False),
        b'\x1bW': _fonte_n('EXPANDIDO', 'expandido'),
        b'\x1bd': _fonte_n('ALTURA_DUPLA', 'altura_dupla'),
        b'\x1b4': _fonte('ITALICO', 'italico', True),
        b'\x1b5': _fonte('ITALICO', 'italico', False),
        b'\x1b\x0f': _fonte('CONDENSADO', 'condensado', True),
        b'\x1bH': _fonte('CONDENSADO', 'condensado', False),
        b'\x1b!': _modo_impressao,
        b'\x1ba': _enumerado('ALINHAMENTO', _ALINHAMENTOS, _alinhar),
        b'\x1b(A': _com_tamanho('BIPE', _bipe),
        b'\x1bw': _fixo('CORTE', 'total'),
        b'\x1bm': _fixo('CORTE', 'parcial'),
        b'\x1d\xf9\x20': _numero('CONFIGURA_MODO'),
        b'\x1bt': _pagina_codigo({3: 'pc437', 2: 'pc850', 4: 'pc860', 8: 'pcUTF8'}),
        b'\x1dw': _numero('BARRAS_LARGURA', 1, 6, _definir_barras('largura')),
        b'\x1dh': _numero('BARRAS_ALTURA', 1, 255, _definir_barras('altura')),
        b'\x1dH': _enumerado('BARRAS_TEXTO', _TEXTO_BARRAS, _definir_barras('texto')),
        b'\x1dk': _barras_gs_k(False),
        b'\x1dkQ': _qr_bematech,
        b'\x1cp': _logo_fs_p,
        b'\x1bv': _gaveta_bematech(1),
        b'\x1b\x80': _gaveta_bematech(2),
        b'\x1d\xf8\x31': _fixo('STATUS'),
        b'\x1d\xf9\x27': _identificacao,
    })
    return t


def _elgin():
    t = _bematech()
    del t[b'\x1dkQ']
    t.update({
        b'\x1do': _qr_config_elgin,
        b'\x1dk\x0b': _qr_elgin,
        b'\x05': _fixo('STATUS'),
    })
    return t


def _daruma():
    t = _esc_comuns()
    t.update({
        b'\x1b3': _numero('ESPACO_LINHAS'),
        b'\x1bE': _fonte('NEGRITO', 'negrito', True),
        b'\x1bF': _fonte('NEGRITO', 'negrito', False),
        b'\x1bW': _fonte_n('EXPANDIDO', 'expandido'),
        b'\x1bw': _fonte_n('ALTURA_DUPLA', 'altura_dupla'),
        b'\x1b4': _fonte_n('ITALICO', 'italico'),
        b'\x1b\x0f': _fonte('CONDENSADO', 'condensado', True),
        b'\x12': _fonte('CONDENSADO', 'condensado', False),
        # DC4 is the counterpart of the condensed font B (ESC SI) here.
        b'\x14': _fixo('FONTE_A', efeito=lambda d: d.definir_fonte('condensado', False)),
        b'\x1b!': _modo_impressao,
        b'\x1bj': _enumerado('ALINHAMENTO', _ALINHAMENTOS, _alinhar),
        b'\x07': _fixo('BIPE'),
        b'\x1bm': _fixo('CORTE'),
        b'\x1bb': _barras_daruma,
        b'\x1b\x81': _qr_daruma,
        b'\x16\x08\x16\x09': _fixo('LOGO'),
        b'\x1bp': _fixo('GAVETA'),
        b'\x1b\xc6': _configura_daruma,
        b'\x05': _fixo('STATUS'),
        b'\x1d\x05': _fixo('STATUS_ESTENDIDO'),
        b'\x1b\xc7': _fixo('IDENTIFICACAO', 'n=199'),
        b'\x1b\xc3': _fixo('IDENTIFICACAO', 'n=195'),
        b'\x1b\xe5': _fixo('IDENTIFICACAO', 'n=229'),
    })
    return t


def _epson_p2():
    t = _esc_comuns()
    t.update({
        b'\x0f': _fonte('CONDENSADO', 'condensado', True),
        b'\x12': _fonte('CONDENSADO', 'condensado', False),
        b'\x1b0': _numero('ESPACO_LINHAS'),
        b'\x1bG': _fonte('NEGRITO', 'negrito', True),
        b'\x1bH': _fonte('NEGRITO', 'negrito', False),
        b'\x1bW': _fonte_n('EXPANDIDO', 'expandido'),
        b'\x1b4': _fonte('ITALICO', 'italico', True),
        b'\x1b5': _fonte('ITALICO', 'italico', False),
    })
    return t


_DIALETOS = {
    'ppTexto': _texto,
    'ppEscPosEpson': _epson,
    'ppEscBematech': _bematech,
    'ppEscDaruma': _daruma,
    'ppEscVox': _elgin,
    'ppEscDiebold': _diebold,
    'ppEscEpsonP2': _epson_p2,
}
MODELOS = tuple(_DIALETOS)


def decodificar(dados, modelo, pagina='pc850'):
    """Transcript lines of the byte stream `dados` printed on `modelo`."""
    return _Decodificador(modelo, pagina).decodificar(dados)


def main(argv=None):
    p = argparse.ArgumentParser(
        prog='decodificar.py',
        description='Decodifica um fluxo ESC/POS capturado e escreve a transcrição.')
    p.add_argument('--modelo', required=True, choices=MODELOS)
    p.add_argument('--pagina', default='pc850', choices=tuple(PAGINAS))
    p.add_argument('arquivo', help='arquivo capturado ("-": entrada padrão)')
    a = p.parse_args(argv)
    try:
        if a.arquivo == '-':
            dados = sys.stdin.buffer.read()
        else:
            with open(a.arquivo, 'rb') as f:
                dados = f.read()
    except OSError as e:
        print(f'decodificar.py: {e}', file=sys.stderr)
        return 2
    try:
        linhas = decodificar(dados, a.modelo, a.pagina)
    except ErroDecodificacao as e:
        print(f'decodificar.py: {a.arquivo}: {e}', file=sys.stderr)
        return 1
    sys.stdout.buffer.write(''.join(l + '\n' for l in linhas).encode('utf-8', 'surrogateescape'))
    return 0


if __name__ == '__main__':
    sys.exit(main())

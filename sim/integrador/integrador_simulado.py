#!/usr/bin/env python3
"""A simulated MF-e Integrador: it watches an input folder for command files,
answers each in the output folder, and reaches the MF-e through the
simulated SAT library and the tax authority through the simulated authority.
Standard library only; it shares no code with the program.

    integrador_simulado.py --entrada DIR --saida DIR [--sat SAT.so]
                           [--sefaz https://127.0.0.1:PORT] [--certs DIR]
                           [--chave-validador KEY] [--controle FILE]

--sat: the simulated SAT library (its state folder is PDV_SAT_SIMULADO_DIR).
--sefaz: the simulated authority's address; --certs holds ca.crt,
company.crt and company.key (the client certificate of the forwarded
requests). --chave-validador: the validator key that VFP-e requests must
carry (default the validator's test key). Once it watches it prints
"PRONTO".

Commands: "*.xml" files (any letter case; "*.tmp" are not yet complete),
read and deleted. The command is
<Integrador><Identificador><Valor>n</Valor></Identificador>
<Componente Nome="C"><Metodo Nome="M"><Parametros><Parametro><Nome>..</Nome>
<Valor>..</Valor></Parametro>...</Parametros></Metodo></Componente></Integrador>
(the VFP-e messages also carry a Construtor with the validator key).

Components: "MF-e" (the fifteen SAT methods, the session is the numeroSessao
parameter), "VFP-e" (EnviarPagamento, VerificarStatusValidador,
EnviarStatusPagamento, RespostaFiscal), "ConsultaNumeroSessao" (the stored
answer of a session), "NFCE" and "NFE" (the Base64 SOAP envelope of "dados"
posted to <sefaz>/integrador/<method>; the answer in Base64 in field 6 of 7
"|"-separated fields, or 3 fields with the error in field 2).

Answers (written as .tmp, then renamed to .xml): see responder().

Switches: lines "name=value" of the --controle file, read at every command:
  nunca_responder=1      commands are taken and never answered
  demora_s=N             a session's command is taken only N s after it was first seen
  outra_sessao=1         an answer of another session (session + 1) is written first
  ee=1 / ee=erro         answers with Codigo "EE" (with "erro": and an Erro element)
  erro_puro=1            an answer holding only an Erro element, no Resposta
  barra_aspas=1          retorno starts with a backslash and a double quote
  maiusculas=1           the answer file ends in ".XML"
  ilegivel=1             a directory named "x.xml" is made in the output folder
  fila_zero=1            VerificarStatusValidador answers idFila 0 and no card data
  valor_pagamento=V      VerificarStatusValidador answers the amount V (the terminal charged V)
  guardar_comandos=1     every command file is copied into "comandos/" beside the control file
                         before it is read, and the ImpressaoFiscal text of each RespostaFiscal,
                         as parsed, is written to "impressao_fiscal.txt" there
"""

import argparse
import base64
import ctypes
import os
import re
import ssl
import sys
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

CHAVE_TESTE = "7A4B1E60-5D0F-4E27-8B39-A06C2F1E9B84"

# The MF-e methods: the SAT export and its arguments after the session
# (i: integer, s: text).
METODOS_MFE = {
    "AssociarAssinatura": ("AssociarAssinatura", [("codigoDeAtivacao", "s"), ("cnpjValue", "s"),
                                                  ("assinaturaCNPJs", "s")]),
    "AtivarMFe": ("AtivarSAT", [("subComando", "i"), ("codigoDeAtivacao", "s"), ("CNPJ", "s"), ("cUF", "i")]),
    "AtualizarSoftwareMFe": ("AtualizarSoftwareSAT", [("codigoDeAtivacao", "s")]),
    "BloquearMFe": ("BloquearSAT", [("codigoDeAtivacao", "s")]),
    "CancelarUltimaVenda": ("CancelarUltimaVenda", [("codigoDeAtivacao", "s"), ("chave", "s"),
                                                    ("dadosCancelamento", "s")]),
    "ComunicarCertificadoICPBRASIL": ("ComunicarCertificadoICPBRASIL", [("codigoDeAtivacao", "s"),
                                                                        ("certificado", "s")]),
    "ConfigurarInterfaceDeRedeMFE": ("ConfigurarInterfaceDeRede", [("codigoDeAtivacao", "s"),
                                                                   ("dadosConfiguracao", "s")]),
    "ConsultarNumeroSessao": ("ConsultarNumeroSessao", [("codigoDeAtivacao", "s"), ("cNumeroDeSessao", "i")]),
    "ConsultarMFe": ("ConsultarSAT", []),
    "ConsultarStatusOperacional": ("ConsultarStatusOperacional", [("codigoDeAtivacao", "s")]),
    "DesbloquearMFe": ("DesbloquearSAT", [("codigoDeAtivacao", "s")]),
    "EnviarDadosVenda": ("EnviarDadosVenda", [("codigoDeAtivacao", "s"), ("dadosVenda", "s")]),
    "ExtrairLogs": ("ExtrairLogs", [("codigoDeAtivacao", "s")]),
    "TesteFimAFim": ("TesteFimAFim", [("codigoDeAtivacao", "s"), ("dadosVenda", "s")]),
    "TrocarCodigoDeAtivacao": ("TrocarCodigoDeAtivacao", [("codigoDeAtivacao", "s"), ("opcao", "i"),
                                                          ("novoCodigo", "s"), ("confNovoCodigo", "s")]),
}


class Recusa(Exception):
    """An "EE" answer with this text."""


class Comando:
    def __init__(self, texto):
        if re.search(r"<!(DOCTYPE|ENTITY)", texto, re.I):
            raise Recusa("DTD não aceito")
        try:
            raiz = ET.fromstring(texto)
        except ET.ParseError as e:
            raise Recusa("XML inválido: %s" % e)
        self.sessao = (raiz.findtext("Identificador/Valor") or "").strip()
        comp = raiz.find("Componente")
        met = comp.find("Metodo") if comp is not None else None
        self.componente = comp.get("Nome", "") if comp is not None else ""
        self.metodo = met.get("Nome", "") if met is not None else ""
        self.parametros = []
        self.construtor = {}
        if met is not None:
            for p in met.findall("Construtor/Parametros/Parametro"):
                self.construtor[p.findtext("Nome") or ""] = p.findtext("Valor") or ""
            for p in met.findall("Parametros/Parametro"):
                self.parametros.append((p.findtext("Nome") or "", p.findtext("Valor") or ""))

    def p(self, nome, padrao=""):
        for n, v in self.parametros:
            if n == nome:
                return v
        return padrao


class Integrador:
    def __init__(self, args):
        self.entrada, self.saida = args.entrada, args.saida
        self.sefaz = (args.sefaz or "").rstrip("/")
        self.certs = args.certs
        self.chave = args.chave_validador
        self.controle = args.controle
        self.sat = ctypes.CDLL(args.sat) if args.sat else None
        self.respostas = {}       # session -> retorno
        self.pagamentos = {}      # IDPagamento -> (valor, cnpj)
        self.id_pagamento = 0
        self.id_fiscal = 0
        self.vistos = {}          # session -> first time seen
        self.chaves = {}

    def opcoes(self):
        o = {}
        try:
            with open(self.controle, encoding="utf-8") as f:
                for linha in f:
                    k, _, v = linha.strip().partition("=")
                    if k:
                        o[k.strip()] = v.strip()
        except (OSError, TypeError):
            pass
        return o

    # ------------------------------------------------------------ the loop

    def rodar(self):
        print("PRONTO", flush=True)
        while True:
            try:
                nomes = sorted(os.listdir(self.entrada))
            except OSError:
                nomes = []
            for nome in nomes:
                if nome.lower().endswith(".xml"):
                    self.tratar(os.path.join(self.entrada, nome))
            time.sleep(0.05)

    def tratar(self, caminho):
        o = self.opcoes()
        try:
            with open(caminho, "rb") as f:
                bruto = f.read()
        except OSError:
            return
        if o.get("guardar_comandos") == "1":
            self.guardar(os.path.basename(caminho), bruto)
        try:
            texto = bruto.decode("utf-8")
        except UnicodeDecodeError:
            texto = bruto.decode("cp1252")
        demora = float(o.get("demora_s", "0") or 0)
        if demora:
            m = re.search(r"<Identificador>\s*<Valor>\s*(\d+)", texto)
            primeiro = self.vistos.setdefault(m.group(1) if m else "", time.monotonic())
            if time.monotonic() - primeiro <= demora:
                return
        try:
            os.remove(caminho)
        except OSError:
            return
        if o.get("nunca_responder") == "1":
            return
        sessao, corpo, codigo, valor = "0", "", "AP", "Arquivo processado"
        try:
            cmd = Comando(texto)
            sessao = cmd.sessao
            corpo = self.executar(cmd, o)
        except Recusa as e:
            codigo, valor, corpo = "EE", str(e), "<Erro><Valor>%s</Valor></Erro>" % escape(str(e))
        self.responder(sessao, codigo, valor, corpo, o)

    def responder(self, sessao, codigo, valor, corpo, o):
        """<Integrador><Identificador><Valor>n</Valor></Identificador>
        <IntegradorResposta><Codigo>..</Codigo><Valor>..</Valor></IntegradorResposta>
        <Resposta>corpo</Resposta></Integrador>"""
        if o.get("ee") in ("1", "erro"):
            codigo, valor = "EE", "Erro simulado do Integrador"
            if o.get("ee") == "erro":
                corpo += "<Erro>Erro simulado</Erro>"
        if o.get("erro_puro") == "1":
            resposta = "<Erro>Erro simulado</Erro>"
        else:
            resposta = "<Resposta>%s</Resposta>" % corpo

        def texto(s):
            return ("<Integrador><Identificador><Valor>%s</Valor></Identificador><IntegradorResposta>"
                    "<Codigo>%s</Codigo><Valor>%s</Valor></IntegradorResposta>%s</Integrador>"
                    % (s, escape(codigo), escape(valor), resposta))

        if o.get("ilegivel") == "1":
            os.makedirs(os.path.join(self.saida, "x.xml"), exist_ok=True)
        if o.get("outra_sessao") == "1":
            self.gravar("outra-%s" % sessao, texto(str(int(sessao or 0) + 1)), ".xml")
        self.gravar("resposta-%s" % sessao, texto(sessao), ".XML" if o.get("maiusculas") == "1" else ".xml")

    def pasta_registro(self):
        pasta = os.path.join(os.path.dirname(os.path.abspath(self.controle or ".")), "comandos")
        os.makedirs(pasta, exist_ok=True)
        return pasta

    def guardar(self, nome, bruto):
        with open(os.path.join(self.pasta_registro(), nome), "wb") as f:
            f.write(bruto)

    def gravar(self, nome, texto, extensao):
        base = os.path.join(self.saida, "%s-%d" % (nome, time.monotonic_ns()))
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            f.write(texto)
        os.rename(base + ".tmp", base + extensao)

    # ------------------------------------------------------------ commands

    def executar(self, cmd, o):
        comp = cmd.componente
        if comp == "MF-e":
            retorno = self.mfe(cmd)
        elif comp == "VFP-e":
            return self.vfpe(cmd, o)
        elif comp == "ConsultaNumeroSessao":
            retorno = self.respostas.get(cmd.p("numeroSessao"), "")
            if not retorno:
                raise Recusa("Sessão não encontrada")
        elif comp in ("NFCE", "NFE"):
            retorno = self.encaminhar(cmd)
        else:
            raise Recusa("Componente desconhecido: " + comp)
        if o.get("barra_aspas") == "1":
            retorno = '\\"' + retorno
        self.respostas[cmd.sessao] = retorno
        return "<retorno>%s</retorno>" % escape(retorno)

    def mfe(self, cmd):
        if cmd.metodo not in METODOS_MFE:
            raise Recusa("Método desconhecido: " + cmd.metodo)
        if self.sat is None:
            raise Recusa("MF-e não disponível")
        funcao, nomes = METODOS_MFE[cmd.metodo]
        try:
            sessao = int(cmd.p("numeroSessao"))
        except ValueError:
            raise Recusa("numeroSessao inválido")
        if cmd.metodo == "EnviarDadosVenda" and cmd.p("nrDocumento") != cmd.p("numeroSessao"):
            raise Recusa("nrDocumento difere do numeroSessao")
        args = [ctypes.c_int(sessao)]
        for nome, tipo in nomes:
            valor = cmd.p(nome)
            if tipo == "i":
                try:
                    args.append(ctypes.c_int(int(valor or "0")))
                except ValueError:
                    raise Recusa("%s inválido" % nome)
                continue
            if nome == "dadosConfiguracao" and valor.endswith("|||"):
                valor = valor[:-3]
            if nome == "chave" and re.fullmatch(r"\d{44}", valor):
                valor = "CFe" + valor
            args.append(ctypes.c_char_p(valor.encode("utf-8")))
        f = getattr(self.sat, funcao)
        f.restype = ctypes.c_char_p
        r = f(*args) or b""
        try:
            return r.decode("utf-8")
        except UnicodeDecodeError:
            return r.decode("cp1252")

    def vfpe(self, cmd, o):
        if cmd.construtor.get("chaveAcessoValidador", "") != self.chave:
            raise Recusa("Chave de acesso do validador inválida")
        m = cmd.metodo
        if m == "EnviarPagamento":
            self.id_pagamento += 1
            self.pagamentos[self.id_pagamento] = (cmd.p("ValorTotalVenda"), cmd.p("Cnpj"))
            return ("<IDPagamento>%d</IDPagamento><Mensagem>Pagamento registrado</Mensagem>"
                    "<StatusPagamento>EnviadoAoValidador</StatusPagamento>" % self.id_pagamento)
        if m == "VerificarStatusValidador":
            try:
                fila = int(cmd.p("idFila") or "0")
            except ValueError:
                fila = 0
            if o.get("fila_zero") == "1" or fila not in self.pagamentos:
                return "<idFila>0</idFila>"
            valor = o.get("valor_pagamento") or self.pagamentos[fila][0].replace(",", ".")
            return ("<CodigoAutorizacao>AUT%06d</CodigoAutorizacao><Bin>411111</Bin>"
                    "<DonoCartao>CLIENTE TESTE</DonoCartao><DataExpiracao>12/30</DataExpiracao>"
                    "<InstituicaoFinanceira>Banco Simulado</InstituicaoFinanceira><Parcelas>1</Parcelas>"
                    "<CodigoPagamento>CP%d</CodigoPagamento><ValorPagamento>%s</ValorPagamento>"
                    "<idFila>%d</idFila><Tipo>1</Tipo><UltimosQuatroDigitos>1111</UltimosQuatroDigitos>"
                    % (fila, fila, escape(valor), fila))
        if m == "EnviarStatusPagamento":
            return "<retorno>Status do pagamento %s registrado</retorno>" % escape(cmd.p("idFila"))
        if m == "RespostaFiscal":
            if o.get("guardar_comandos") == "1":
                with open(os.path.join(os.path.dirname(self.pasta_registro()), "impressao_fiscal.txt"), "w",
                          encoding="utf-8", newline="") as f:
                    f.write(cmd.p("ImpressaoFiscal"))
            self.id_fiscal += 1
            return "<retorno>%d</retorno>" % self.id_fiscal
        raise Recusa("Método desconhecido: " + m)

    def encaminhar(self, cmd):
        sessao = cmd.sessao
        try:
            envelope = base64.b64decode(cmd.p("dados"), validate=True)
        except ValueError as e:
            return "%s|1|Dados inválidos: %s" % (sessao, e)
        try:
            ctx = ssl.create_default_context(cafile=os.path.join(self.certs, "ca.crt"))
            ctx.load_cert_chain(os.path.join(self.certs, "company.crt"), os.path.join(self.certs, "company.key"))
            pedido = urllib.request.Request(self.sefaz + "/integrador/" + cmd.metodo, data=envelope,
                                            headers={"Content-Type": "application/soap+xml; charset=utf-8"})
            try:
                with urllib.request.urlopen(pedido, context=ctx, timeout=20) as r:
                    corpo = r.read()
            except urllib.error.HTTPError as e:
                corpo = e.read()
        except (OSError, ValueError, ssl.SSLError) as e:
            return "%s|1|Falha ao acessar a SEFAZ: %s" % (sessao, str(e).replace("|", "/"))
        return "%s|0|Processado|||%s|%s" % (sessao, time.strftime("%Y%m%d%H%M%S"),
                                            base64.b64encode(corpo).decode("ascii"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--entrada", required=True)
    ap.add_argument("--saida", required=True)
    ap.add_argument("--sat")
    ap.add_argument("--sefaz")
    ap.add_argument("--certs")
    ap.add_argument("--chave-validador", default=CHAVE_TESTE)
    ap.add_argument("--controle")
    args = ap.parse_args()
    os.makedirs(args.entrada, exist_ok=True)
    os.makedirs(args.saida, exist_ok=True)
    try:
        Integrador(args).rodar()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

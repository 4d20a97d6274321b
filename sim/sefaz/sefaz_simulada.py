#!/usr/bin/env python3
"""A simulated state tax authority for the NF-e and NFC-e services: SOAP 1.2
over HTTPS on loopback, with a client certificate required. Standard
library only; xmllint checks the messages against the national schemas and
xmlsec1 the signatures.

    sefaz_simulada.py --certs DIR [--schemas DIR] [--ini FILE] [--estado FILE]
                      [--porta N] [--porta-controle N] [--conferir-respostas]

--certs holds ca.crt (the CA that issues client certificates and the server
certificate), server.crt and server.key. --schemas is the reference folder
with PL_009_V4 and PL_008i2 (default ../shared/reference/nfe-schemas beside
the source tree). --ini: the endpoint file to write. --estado: a JSON file
that keeps what was authorised from run to run (without it, memory only).
With --conferir-respostas every answer is checked against its schema too
and the result goes to the journal.

Once it listens it prints "PRONTO <https port> <control port>".

Endpoints: /ws/<section>/<service>_<version>, as the endpoint file names
them, and /integrador/<method> for requests that the simulated Integrador
forwards (the method name, "H" prefix for homologation, picks the service).

Control (plain HTTP on 127.0.0.1):
  GET  /pronto            "ok"
  GET  /diario            the journal, a JSON list, one entry per request
  GET  /diario.txt        the same as lines "N.key=value" (nested keys joined
                          by ".", list items by their index; a backslash, CR
                          and LF in a value written as two characters each)
  GET  /estado            what was authorised and the batches received
  POST /roteiro           {"servico": NAME, "respostas": [ANSWER, ...]} queues
                          answers for the next valid requests of that service
  POST /relogio           {"utc": "YYYY-MM-DDTHH:MM:SS"} sets the simulator's clock
                          to that instant, from where it runs on; {} goes back
                          to the machine's clock
  POST /reiniciar         forgets journal, queued answers, state and a set clock

A queued ANSWER is an object; every key is optional:
  http (status, with a SOAP Fault for 500), vazio (empty body), corpo (raw
  body), atraso (seconds before answering), prefixo (SOAP prefix, "env"),
  escapado (the result as escaped text), cStat, xMotivo, xObs, tMed,
  dhRetorno (status), cMsg, xMsg, nRec, protocolos (a list of codes or of
  objects with cStat, xMotivo, digVal, chNFe), outraChave (a 44-digit key:
  the batch, receipt, situation or event answer speaks of that document
  instead, as authorised or registered, and nothing of it is kept).

A document of a batch whose dhEmi lies more than 5 minutes after the moment
of receipt (the simulator's clock) gets cStat 703; an NFC-e of normal
emission (tpEmis 1) whose dhEmi lies more than 5 minutes before it, 704.
"""

import argparse
import base64
import binascii
import collections
import copy
import datetime
import gzip
import http.server
import json
import os
import re
import secrets
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import servicos as C  # noqa: E402

AQUI = os.path.dirname(os.path.abspath(__file__))
SCHEMAS_PADRAO = os.path.normpath(os.path.join(AQUI, "..", "..", "..", "shared", "reference", "nfe-schemas"))

XSI = "http://www.w3.org/2001/XMLSchema-instance"
XSD = "http://www.w3.org/2001/XMLSchema"
NS_DSIG = "http://www.w3.org/2000/09/xmldsig#"


def nome_local(tag):
    return tag.rsplit("}", 1)[-1]


def ns_de(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def filho(elem, local):
    for f in elem:
        if nome_local(f.tag) == local:
            return f
    return None


def texto_de(elem, *caminho):
    for local in caminho:
        if elem is None:
            return ""
        elem = filho(elem, local)
    return (elem.text or "").strip() if elem is not None else ""


class Recusa(Exception):
    """A failed check: its name, the text for the journal, and the answer."""

    def __init__(self, verificacao, detalhe, cstat=None, http=500):
        super().__init__(detalhe)
        self.verificacao, self.detalhe, self.cstat, self.http = verificacao, detalhe, cstat, http


def cnpj_do_certificado(der):
    """The CNPJ of the ICP-Brasil other name 2.16.76.1.3.3, "" when absent."""
    oid = bytes.fromhex("0605604c010303")
    i = der.find(oid)
    if i < 0:
        return ""
    i += len(oid)
    try:
        if der[i] != 0xA0:
            return ""
        i += 2 if der[i + 1] < 0x80 else 2 + (der[i + 1] & 0x7F)
        n = der[i + 1]
        return der[i + 2:i + 2 + n].decode("latin-1")
    except IndexError:
        return ""


def dados_certificado(conexao):
    try:
        cert = conexao.getpeercert() or {}
        der = conexao.getpeercert(binary_form=True) or b""
    except (ValueError, AttributeError):
        return None
    if not der:
        return None
    sujeito = {k: v for rdn in cert.get("subject", ()) for (k, v) in rdn}
    return {
        "sujeito": sujeito.get("commonName", ""),
        "cnpj": cnpj_do_certificado(der),
        "serie": cert.get("serialNumber", ""),
        "validade": cert.get("notAfter", ""),
    }


def em_linhas(valor, prefixo=""):
    """A journal as flat "key=value" lines, for readers without JSON."""
    if isinstance(valor, dict):
        itens = valor.items()
    elif isinstance(valor, list):
        itens = enumerate(valor)
    else:
        if isinstance(valor, bool):
            texto = "true" if valor else "false"
        else:
            texto = "" if valor is None else str(valor)
        texto = texto.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")
        return [prefixo + "=" + texto]
    linhas = []
    for k, v in itens:
        linhas.extend(em_linhas(v, "%s.%s" % (prefixo, k) if prefixo else str(k)))
    return linhas


class Estado:
    """What the authority remembers: authorised documents by key and by
    number, batches by receipt, the sequences of protocols and receipts."""

    def __init__(self, arquivo):
        self.arquivo = arquivo
        self.limpar()
        if arquivo and os.path.exists(arquivo):
            with open(arquivo, encoding="utf-8") as f:
                self.dados.update(json.load(f))
        for chave in ("eventos", "inutilizadas", "csc"):
            self.dados.setdefault(chave, {})

    def limpar(self):
        self.dados = {"seq_prot": 0, "seq_rec": 0, "autorizadas": {}, "numeros": {}, "lotes": {},
                      "eventos": {}, "inutilizadas": {}, "csc": {}}

    def gravar(self):
        if not self.arquivo:
            return
        tmp = self.arquivo + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(self.dados, f, ensure_ascii=False, indent=1)
        os.replace(tmp, self.arquivo)

    def novo_protocolo(self, cuf, tpamb):
        self.dados["seq_prot"] += 1
        return "%d%02d%s%010d" % (int(tpamb), int(cuf), time.strftime("%y"), self.dados["seq_prot"])

    def novo_recibo(self, cuf, tpamb):
        self.dados["seq_rec"] += 1
        return "%02d%d%012d" % (int(cuf), int(tpamb), self.dados["seq_rec"])


class Contexto:
    """One request on its way through the checks."""

    def __init__(self, entrada):
        self.entrada = entrada
        self.servico = None
        self.secao = None
        self.modelo, self.uf, self.tpamb = "NFCe", "", ""
        self.versao = "4.00"
        self.integrador = False
        self.zipado = False
        self.mensagem = None   # inner message, parsed
        self.texto = ""        # inner message, as received (gunzipped)
        self.nfes = []
        self.eventos = []      # the signed events of an event batch, as cut from the text
        self.prefixo = "soap"
        self.cuf = 0
        self.cuf_resposta = 35

    def verificar(self, nome, ok, detalhe="", cstat=None, http=500):
        self.entrada["verificacoes"].append({"nome": nome, "ok": bool(ok), "detalhe": detalhe})
        if not ok:
            raise Recusa(nome, detalhe, cstat, http)


class Sefaz:
    def __init__(self, args):
        self.args = args
        self.trava = threading.RLock()
        self.estado = Estado(args.estado)
        self.diario = []
        self.roteiros = collections.defaultdict(collections.deque)
        self.base = ""
        self.ca = os.path.join(args.certs, "ca.crt")
        self.desvio = datetime.timedelta(0)  # the set clock minus the machine's

    def agora_utc(self):
        with self.trava:
            return datetime.datetime.now(datetime.timezone.utc) + self.desvio

    def acertar_relogio(self, pedido):
        utc = pedido.get("utc")
        instante = datetime.datetime.fromisoformat(utc) if utc else None
        if instante and instante.tzinfo is None:
            instante = instante.replace(tzinfo=datetime.timezone.utc)
        with self.trava:
            self.desvio = instante - datetime.datetime.now(datetime.timezone.utc) if instante else datetime.timedelta(0)

    # ------------------------------------------------------------ control

    def reiniciar(self):
        with self.trava:
            self.diario.clear()
            self.roteiros.clear()
            self.estado.limpar()
            self.estado.gravar()
            self.desvio = datetime.timedelta(0)

    def roteirizar(self, pedido):
        with self.trava:
            for item in pedido if isinstance(pedido, list) else [pedido]:
                self.roteiros[item["servico"]].extend(item.get("respostas", []))

    def proximo_roteiro(self, servico):
        with self.trava:
            fila = self.roteiros.get(servico)
            return fila.popleft() if fila else {}

    def registrar(self, entrada):
        with self.trava:
            entrada["n"] = len(self.diario) + 1
            self.diario.append(entrada)

    def copia_diario(self):
        with self.trava:
            return copy.deepcopy(self.diario)

    # ------------------------------------------------------ endpoint file

    def url(self, secao, servico, versao):
        return "%s/ws/%s/%s_%s" % (self.base, secao, servico, versao)

    def escrever_ini(self, caminho):
        linhas = ["; Endpoints of the simulated tax authority at " + self.base, ""]

        def secao(nome, chaves):
            linhas.append("[%s]" % nome)
            linhas.extend("%s=%s" % kv for kv in chaves)
            linhas.append("")

        def versoes(s):
            chave = C.SERVICOS[s].chave_versao
            return (chave,) if chave else ("3.10", "4.00")

        def servicos(secao_nome):
            return [("%s_%s" % (s, v), self.url(secao_nome, s, v))
                    for s in C.SERVICOS if s not in C.SO_AN for v in versoes(s)]

        def qrcode():
            return [("URL-QRCode_2.00", self.base + "/nfce/qrcode"),
                    ("URL-QRCode", self.base + "/nfce/qrcode"),
                    ("URL-ConsultaNFCe_2.00", self.base + "/nfce/consulta"),
                    ("URL-ConsultaNFCe", self.base + "/nfce/consulta")]

        for amb in ("H", "P"):
            for modelo in ("NFe", "NFCe"):
                for uf in C.UFS_DIRETAS + ("SVRS",):
                    nome = "%s_%s_%s" % (modelo, uf, amb)
                    secao(nome, servicos(nome) + (qrcode() if modelo == "NFCe" else []))
                for uf, alvo in C.UFS_REDIRECIONADAS.items():
                    secao("%s_%s_%s" % (modelo, uf, amb),
                          [("Usar", "%s_%s_%s" % (modelo, alvo, amb))] + (qrcode() if modelo == "NFCe" else []))
            for uf in ("SVC-AN", "SVC-RS"):
                nome = "NFe_%s_%s" % (uf, amb)
                secao(nome, servicos(nome))
            # The national environment: the recipient's events and the distribution.
            for modelo in ("NFe", "NFCe"):
                nome = "%s_AN_%s" % (modelo, amb)
                secao(nome, [("%s_%s" % (s, v), self.url(nome, s, v)) for s in C.SERVICOS_AN
                             for v in (C.SERVICOS[s].chave_versao or "4.00",)])
        tmp = caminho + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write("\n".join(linhas))
        os.replace(tmp, caminho)

    # ------------------------------------------------------------ request

    def atender(self, metodo, caminho, cabecalhos, corpo, certificado):
        entrada = {
            "hora": datetime.datetime.now().isoformat(timespec="milliseconds"),
            "metodo": metodo,
            "caminho": caminho,
            "cabecalhos": ["%s: %s" % kv for kv in cabecalhos.items()],
            "certificado": certificado,
            "verificacoes": [],
            "pedido": corpo.decode("utf-8", "replace"),
        }
        ctx = Contexto(entrada)
        roteiro = {}
        try:
            self.rota(ctx, caminho)
            self.verificar_pedido(ctx, metodo, cabecalhos, corpo)
            roteiro = self.proximo_roteiro(ctx.servico.nome)
            entrada["roteiro"] = roteiro
            resposta = self.responder(ctx, roteiro)
        except Recusa as r:
            entrada["recusa"] = {"verificacao": r.verificacao, "detalhe": r.detalhe, "cStat": r.cstat}
            if r.cstat is not None and ctx.servico is not None:
                resposta = self.responder_recusa(ctx, r.cstat)
            else:
                resposta = self.falha_soap(r.http, r.detalhe)
        except Exception as e:  # a fault of the simulator itself shows in the journal
            entrada["erro_interno"] = "%s: %s" % (type(e).__name__, e)
            resposta = self.falha_soap(500, "Erro interno do simulador")
        status, texto = self.aplicar_roteiro_transporte(ctx, roteiro, resposta)
        entrada["resposta"] = {"http": status, "corpo": texto}
        entrada.update({"servico": ctx.servico.nome if ctx.servico else None, "secao": ctx.secao,
                        "versao": ctx.versao, "zipado": ctx.zipado})
        if self.args.conferir_respostas and status == 200 and texto and ctx.servico:
            entrada["resposta"]["schema"] = self.conferir_resposta(ctx, texto)
        self.registrar(entrada)
        atraso = float(roteiro.get("atraso", 0) or 0)
        if atraso:
            time.sleep(atraso)
        return status, texto.encode("utf-8")

    def rota(self, ctx, caminho):
        partes = caminho.split("?", 1)[0].strip("/").split("/")
        if len(partes) == 3 and partes[0] == "ws":
            secao, chave = partes[1], partes[2]
            nome, _, versao = chave.rpartition("_")
            m = re.fullmatch(r"(NFe|NFCe)_(.+)_([HP])", secao)
            # a service keyed by its message's version takes the 4.00 layout
            layout = "4.00" if nome in C.SERVICOS and C.SERVICOS[nome].chave_versao == versao else versao
            if m and layout in C.PACOTE_SCHEMAS:
                ctx.modelo, ctx.uf, amb = m.group(1), m.group(2), m.group(3)
                ctx.servico = C.servico_da_secao(nome, ctx.modelo, ctx.uf, layout)
                if ctx.servico:
                    ctx.secao, ctx.versao = secao, layout
                    ctx.tpamb = "2" if amb == "H" else "1"
                    ctx.cuf = C.UF_CODIGO.get(ctx.uf, 0)
                    ctx.entrada["secao"] = secao
                    return
        elif len(partes) == 2 and partes[0] == "integrador":
            servico, tpamb = C.servico_do_metodo(partes[1])
            if servico:
                ctx.servico, ctx.tpamb, ctx.integrador = servico, tpamb, True
                ctx.entrada["integrador"] = partes[1]
                return
        ctx.verificar("caminho", False, "serviço não simulado: " + caminho, http=404)

    # ------------------------------------------------------------- checks

    def verificar_pedido(self, ctx, metodo, cabecalhos, corpo):
        ctx.verificar("metodo", metodo == "POST", metodo, http=405)

        tipo = cabecalhos.get("Content-Type", "")
        partes = [p.strip() for p in tipo.split(";")]
        parametros = [p.partition("=") for p in partes[1:] if p]
        charsets = [v.strip('"').lower() for k, _, v in parametros if k.strip().lower() == "charset"]
        acoes = [v.strip('"') for k, _, v in parametros if k.strip().lower() == "action"]
        ctx.verificar("tipo_conteudo",
                      partes[0].lower() == "application/soap+xml" and charsets
                      and all(c == "utf-8" for c in charsets),
                      tipo, http=415)
        acao = acoes[0] if acoes else cabecalhos.get("SOAPAction", "").strip().strip('"')
        ctx.entrada["acao"] = acao

        try:
            texto = corpo.decode("utf-8")
        except UnicodeDecodeError as e:
            ctx.verificar("envelope", False, "não é UTF-8: %s" % e)
        ctx.verificar("envelope", "<!DOCTYPE" not in texto, "DOCTYPE no envelope")
        try:
            env = ET.fromstring(corpo)
        except ET.ParseError as e:
            ctx.verificar("envelope", False, "XML malformado: %s" % e)
        ctx.verificar("envelope", env.tag == "{%s}Envelope" % C.NS_SOAP12, "raiz " + env.tag)
        header = filho(env, "Header")
        body = filho(env, "Body")
        ctx.verificar("envelope", body is not None and ns_de(body.tag) == C.NS_SOAP12, "sem Body SOAP 1.2")
        elementos = list(body)
        ctx.verificar("envelope", len(elementos) == 1, "Body com %d elementos" % len(elementos))
        dados = elementos[0]
        ctx.zipado = nome_local(dados.tag) == "nfeDadosMsgZip"
        ctx.entrada["corpo"] = {"elemento": nome_local(dados.tag), "xmlns": ns_de(dados.tag)}

        # the inner message, cut from the request text as it came
        if ctx.zipado:
            try:
                bruto = gzip.decompress(base64.b64decode("".join((dados.text or "").split()), validate=True))
                ctx.texto = bruto.decode("utf-8")
                ok, detalhe = True, "%d bytes" % len(bruto)
            except (binascii.Error, OSError, EOFError, UnicodeDecodeError) as e:
                ok, detalhe = False, str(e)
            ctx.verificar("gzip", ok, detalhe, cstat=225)
        else:
            ctx.texto = self.conteudo_do_elemento(texto, nome_local(dados.tag))
            if nome_local(dados.tag) in ("consultaCadastro", "nfeDistDFeInteresse"):
                # Mato Grosso's form: the request inside an nfeDadosMsg of no namespace
                interno = list(dados)
                ctx.entrada["corpo"]["interno"] = nome_local(interno[0].tag) if len(interno) == 1 else ""
                ctx.texto = self.conteudo_do_elemento(ctx.texto, "nfeDadosMsg")
        try:
            ctx.mensagem = ET.fromstring(ctx.texto.encode("utf-8")) if ctx.texto.strip() else None
        except ET.ParseError:
            ctx.mensagem = None
        versao_msg = ctx.mensagem.get("versao", "") if ctx.mensagem is not None else ""
        if ctx.mensagem is not None:
            ctx.entrada["mensagem"] = "%s_v%s" % (nome_local(ctx.mensagem.tag), versao_msg)
        if ctx.integrador:
            ctx.versao = versao_msg if versao_msg in C.PACOTE_SCHEMAS else "4.00"
            self.situar_integrador(ctx)

        s = ctx.servico
        esperado = "nfeDadosMsgZip" if ctx.zipado else "nfeDadosMsg"
        if ctx.versao == "4.00" and (s.corpo or (s.nome == "NfeConsultaCadastro" and ctx.uf == "MT")):
            esperado = s.corpo or "consultaCadastro"
            ctx.verificar("corpo", ctx.entrada["corpo"].get("interno") == "nfeDadosMsg",
                          "%s sem nfeDadosMsg" % esperado)
        ctx.verificar("corpo",
                      nome_local(dados.tag) == esperado and (s.lote or not ctx.zipado)
                      and ns_de(dados.tag) == s.namespace(ctx.versao),
                      "%s xmlns=%s" % (nome_local(dados.tag), ns_de(dados.tag)))

        if ctx.integrador:
            # the forwarder sends the SOAP 1.2 type without an action
            ctx.verificar("acao", not acoes, "ação no tipo de conteúdo: " + ",".join(acoes))
        else:
            ctx.verificar("acao", acao == s.acao(ctx.versao, ctx.zipado),
                          "%s (esperada %s)" % (acao, s.acao(ctx.versao, ctx.zipado)))

        if ctx.versao == "4.00":
            ctx.verificar("cabecalho", header is None, "Header SOAP em 4.00", cstat=242)
        else:
            cab = filho(header, "nfeCabecMsg") if header is not None else None
            ok = cab is not None and ns_de(cab.tag) == s.namespace(ctx.versao)
            cuf, versao_dados = texto_de(cab, "cUF"), texto_de(cab, "versaoDados")
            ok = ok and cuf.isdigit() and versao_dados == ctx.versao
            if ok and ctx.cuf and ctx.cuf != 91 and ctx.uf not in ("SVRS", "SVC-RS"):
                ok = int(cuf) == ctx.cuf
            ctx.verificar("cabecalho", ok, "cUF=%s versaoDados=%s" % (cuf, versao_dados), cstat=242)

        if s.assinado == "infEvento":
            self.cortar_eventos(ctx)
        self.verificar_schema(ctx)
        if s.lote:
            self.verificar_assinaturas(ctx)
        elif s.assinado == "infInut":
            self.verificar_assinatura(ctx, ctx.texto, "infInut", "inutNFe")
        elif s.assinado == "infEvento":
            for e in ctx.eventos:
                self.verificar_assinatura(ctx, e["texto"], "infEvento", e["chave"])
        self.verificar_ambiente(ctx)

    @staticmethod
    def conteudo_do_elemento(texto, local):
        m = re.search(r"<(?:[\w.-]+:)?%s\b[^>]*>(.*)</(?:[\w.-]+:)?%s\s*>" % (local, local), texto, re.S)
        return m.group(1) if m else ""

    def situar_integrador(self, ctx):
        """The section that a forwarded request would have reached."""
        m = ctx.mensagem
        if ctx.servico.lote:
            nfe = m.find(".//{%s}NFe" % C.NS_NFE) if m is not None else None
            ide = nfe.find(".//{%s}ide" % C.NS_NFE) if nfe is not None else None
            cuf, mod = texto_de(ide, "cUF"), texto_de(ide, "mod")
            ctx.modelo = "NFe" if mod == "55" else "NFCe"
        elif ctx.servico.nome == "NfeRetAutorizacao":
            lote = self.estado.dados["lotes"].get(texto_de(m, "nRec"), {})
            cuf = str(lote.get("cUF", ""))
        else:
            cuf = texto_de(m, "cUF")
        ctx.cuf = int(cuf) if cuf.isdigit() else C.UF_CODIGO["CE"]
        ctx.uf = next((uf for uf, c in C.UF_CODIGO.items() if c == ctx.cuf), "CE")
        ctx.secao = "%s_%s_%s" % (ctx.modelo, ctx.uf, "H" if ctx.tpamb == "2" else "P")
        ctx.entrada["secao"] = ctx.secao

    def arquivo_schema(self, ctx, nome):
        """The schema file of that name in the layout's package or among the
        event schemas; None when the reference has none."""
        for pacote in (C.PACOTE_SCHEMAS[ctx.versao], "events"):
            caminho = os.path.join(self.args.schemas, pacote, nome)
            if os.path.exists(caminho):
                return caminho
        return None

    def schema_do_pedido(self, ctx):
        m = ctx.mensagem
        s = ctx.servico
        raiz = nome_local(m.tag) if m is not None else ""
        versao = m.get("versao", "") if m is not None else ""
        if raiz != s.pedido or versao != s.versao_da_mensagem(ctx.versao):
            return None, "mensagem %s versão %s" % (raiz, versao)
        stem = s.schema
        if s.assinado == "infEvento":
            tipos = {e["tpEvento"] for e in ctx.eventos}
            stem = C.SCHEMA_EVENTO.get(tipos.pop(), stem) if len(tipos) == 1 else stem
        nome = "%s_v%s.xsd" % (stem, versao)
        return self.arquivo_schema(ctx, nome) or "", nome

    def verificar_schema(self, ctx):
        cstat = 225 if ctx.servico.lote else 215
        arquivo, detalhe = self.schema_do_pedido(ctx)
        if arquivo is None:
            ctx.verificar("schema", False, detalhe, cstat=cstat)
        if arquivo == "":
            # The reference has no schema for it: well-formed with its root is all.
            ctx.verificar("schema", ctx.mensagem is not None, detalhe + " ausente: só a raiz", cstat=cstat)
            return
        ok, saida = self.xmllint(ctx.texto, arquivo)
        ctx.verificar("schema", ok, os.path.basename(arquivo) + ("" if ok else ": " + saida), cstat=cstat)

    def xmllint(self, texto, schema):
        with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
            f.write(texto)
        try:
            r = subprocess.run(["xmllint", "--nonet", "--noout", "--schema", schema, f.name],
                               capture_output=True, text=True, timeout=60)
            return r.returncode == 0, r.stderr.replace(f.name, "mensagem").strip()
        finally:
            os.unlink(f.name)

    def verificar_assinaturas(self, ctx):
        """Each NFe is cut from the message text byte for byte and verified
        as it stands, never re-serialised."""
        inicio = 0
        while True:
            m = re.compile(r"<NFe[\s>]").search(ctx.texto, inicio)
            if not m:
                break
            fim = ctx.texto.find("</NFe>", m.start())
            if fim < 0:
                break
            trecho = ctx.texto[m.start():fim + len("</NFe>")]
            inicio = fim + len("</NFe>")
            nfe = self.dados_nfe(trecho)
            with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
                f.write(trecho)
            try:
                r = subprocess.run(["xmlsec1", "--verify", "--trusted-pem", self.ca, "--id-attr:Id", "infNFe",
                                    f.name], capture_output=True, text=True, timeout=60)
            finally:
                os.unlink(f.name)
            ctx.verificar("assinatura", r.returncode == 0,
                          nfe["chave"] + ("" if r.returncode == 0 else ": " + r.stderr.strip()[-400:]),
                          cstat=297)
            ctx.nfes.append(nfe)

    def verificar_assinatura(self, ctx, trecho, elemento, nome):
        """One signed element cut from the text, verified as it stands."""
        with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
            f.write(trecho)
        try:
            r = subprocess.run(["xmlsec1", "--verify", "--trusted-pem", self.ca, "--id-attr:Id", elemento, f.name],
                               capture_output=True, text=True, timeout=60)
        finally:
            os.unlink(f.name)
        ctx.verificar("assinatura", r.returncode == 0,
                      nome + ("" if r.returncode == 0 else ": " + r.stderr.strip()[-400:]), cstat=297)

    @staticmethod
    def cortar_eventos(ctx):
        """Each evento of the batch, byte for byte, with its fields."""
        inicio = 0
        while True:
            m = re.compile(r"<evento[\s>]").search(ctx.texto, inicio)
            if not m:
                break
            fim = ctx.texto.find("</evento>", m.start())
            if fim < 0:
                break
            trecho = ctx.texto[m.start():fim + len("</evento>")]
            inicio = fim + len("</evento>")
            try:
                inf = ET.fromstring(trecho.encode("utf-8")).find("{%s}infEvento" % C.NS_NFE)
            except ET.ParseError:
                inf = None
            ctx.eventos.append({
                "texto": trecho,
                "chave": texto_de(inf, "chNFe"),
                "tpEvento": texto_de(inf, "tpEvento"),
                "nSeqEvento": texto_de(inf, "nSeqEvento"),
                "cOrgao": texto_de(inf, "cOrgao"),
                "tpAmb": texto_de(inf, "tpAmb"),
            })

    @staticmethod
    def dados_nfe(trecho):
        n = ET.fromstring(trecho.encode("utf-8"))
        inf = n.find("{%s}infNFe" % C.NS_NFE)
        ide = inf.find("{%s}ide" % C.NS_NFE) if inf is not None else None
        emit = inf.find("{%s}emit" % C.NS_NFE) if inf is not None else None
        dig = n.find(".//{%s}DigestValue" % NS_DSIG)
        chave = (inf.get("Id", "") if inf is not None else "")[3:]
        doc = texto_de(emit, "CNPJ") or texto_de(emit, "CPF")
        return {
            "chave": chave,
            "dhEmi": texto_de(ide, "dhEmi"),
            "tpEmis": texto_de(ide, "tpEmis"),
            "mod": texto_de(ide, "mod"),
            "digVal": "".join((dig.text or "").split()) if dig is not None else "",
            "tpAmb": texto_de(ide, "tpAmb"),
            "cUF": texto_de(ide, "cUF"),
            "numero": "|".join([doc, texto_de(ide, "mod"), texto_de(ide, "serie"), texto_de(ide, "nNF"),
                                texto_de(ide, "tpAmb")]),
        }

    def verificar_ambiente(self, ctx):
        nome = ctx.servico.nome
        if nome == "AdministrarCSCNFCe" and ctx.modelo != "NFCe":
            ctx.verificar("modelo", False, "CSC só para NFC-e", cstat=215)
        if ctx.servico.lote:
            ambientes = [n["tpAmb"] for n in ctx.nfes]
        elif nome == "RecepcaoEvento":
            ambientes = [e["tpAmb"] for e in ctx.eventos]
        elif nome == "NfeInutilizacao":
            ambientes = [texto_de(ctx.mensagem, "infInut", "tpAmb")]
        elif nome == "NfeConsultaCadastro":
            return
        else:
            ambientes = [texto_de(ctx.mensagem, "tpAmb")]
        ctx.verificar("ambiente", all(a == ctx.tpamb for a in ambientes),
                      "tpAmb %s, recebido em %s" % (",".join(ambientes), ctx.tpamb), cstat=252)

    def conferir_resposta(self, ctx, texto):
        """A self-test: the answer's inner message against its schema."""
        try:
            env = ET.fromstring(texto.encode("utf-8"))
            body = filho(env, "Body")
            res = list(body)[0]
            if len(res) == 1:
                interno = ET.tostring(res[0], encoding="unicode")
            else:
                interno = res.text or ""
            elem = ET.fromstring(interno.encode("utf-8"))
            raiz = nome_local(elem.tag)
        except (ET.ParseError, IndexError, TypeError) as e:
            return "resposta ilegível: %s" % e
        schema = self.arquivo_schema(ctx, "%s_v%s.xsd" % (raiz, elem.get("versao") or ctx.versao))
        if schema is None:
            return "ok"
        ok, saida = self.xmllint(interno, schema)
        return "ok" if ok else saida

    # ------------------------------------------------------------ answers

    def agora(self, ctx):
        off = C.FUSO_UF.get(self.uf_de(ctx.cuf_resposta), -3)
        dt = self.agora_utc().astimezone(datetime.timezone(datetime.timedelta(hours=off)))
        return dt.strftime("%Y-%m-%dT%H:%M:%S") + "%+03d:00" % off

    @staticmethod
    def uf_de(cuf):
        return next((uf for uf, c in C.UF_CODIGO.items() if c == int(cuf or 0)), "SP")

    def ret_do_servico(self, ctx, roteiro):
        return {"NfeStatusServico": self.ret_status,
                "NfeAutorizacao": self.ret_lote,
                "NfeRetAutorizacao": self.ret_recibo,
                "NfeConsultaProtocolo": self.ret_situacao,
                "NfeInutilizacao": self.ret_inutilizacao,
                "NfeConsultaCadastro": self.ret_cadastro,
                "RecepcaoEvento": self.ret_evento,
                "NFeDistribuicaoDFe": self.ret_distribuicao,
                "NfeDownloadNF": self.ret_download,
                "AdministrarCSCNFCe": self.ret_csc}[ctx.servico.nome](ctx, roteiro)

    def responder(self, ctx, roteiro):
        return 200, self.envelope(ctx, self.ret_do_servico(ctx, roteiro), roteiro)

    def responder_recusa(self, ctx, cstat):
        ctx.nfes = []
        return 200, self.envelope(ctx, self.ret_do_servico(ctx, {"cStat": cstat}), {})

    def cuf_resposta(self, ctx):
        m = ctx.mensagem
        cuf = texto_de(m, "cUF") if m is not None else ""
        if not cuf and ctx.nfes:
            cuf = ctx.nfes[0]["cUF"]
        if not cuf.isdigit():
            cuf = str(ctx.cuf if ctx.cuf and ctx.cuf != 91 else 35)
        ctx.cuf_resposta = int(cuf)
        return cuf

    @staticmethod
    def motivo(cstat, roteiro):
        return roteiro.get("xMotivo") or C.MOTIVOS.get(int(cstat), "Rejeição simulada")

    def abrir(self, ctx, raiz):
        return '<%s xmlns="%s" versao="%s">' % (raiz, C.NS_NFE, ctx.servico.versao_da_mensagem(ctx.versao))

    def ret_status(self, ctx, r):
        cuf = self.cuf_resposta(ctx)
        cstat = int(r.get("cStat", 107))
        x = [self.abrir(ctx, "retConsStatServ"),
             "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
             "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cstat, escape(self.motivo(cstat, r))),
             "<cUF>%s</cUF><dhRecbto>%s</dhRecbto>" % (cuf, r.get("dhRecbto") or self.agora(ctx)),
             "<tMed>%d</tMed>" % int(r.get("tMed", 1))]
        if r.get("dhRetorno"):
            x.append("<dhRetorno>%s</dhRetorno>" % r["dhRetorno"])
        if r.get("xObs"):
            x.append("<xObs>%s</xObs>" % escape(r["xObs"]))
        x.append("</retConsStatServ>")
        return "".join(x)

    def protocolo(self, ctx, nfe, previsto):
        """The protocol of one document; the state remembers what it authorises."""
        if isinstance(previsto, int):
            previsto = {"cStat": previsto}
        previsto = previsto or {}
        aut = self.estado.dados["autorizadas"]
        numeros = self.estado.dados["numeros"]
        chave = previsto.get("chNFe", nfe["chave"])
        extra = ""
        if "cStat" in previsto:
            cstat = int(previsto["cStat"])
        elif chave in aut:
            cstat = 204
            extra = " [nProt:%s][dhAut:%s]" % (aut[chave]["nProt"], aut[chave]["dhRecbto"])
        elif nfe["numero"] in numeros and numeros[nfe["numero"]] != chave:
            cstat = 539
            outra = numeros[nfe["numero"]]
            extra = " [chNFe:%s][nProt:%s][dhAut:%s]" % (outra, aut[outra]["nProt"], aut[outra]["dhRecbto"])
        else:
            cstat = self.recusa_da_emissao(nfe) or 100
        p = {"tpAmb": ctx.tpamb, "chNFe": chave, "dhRecbto": self.agora(ctx), "cStat": cstat,
             "xMotivo": previsto.get("xMotivo") or C.MOTIVOS.get(cstat, "Rejeição simulada") + extra}
        if cstat in C.AUTORIZADOS:
            p["nProt"] = previsto.get("nProt") or self.estado.novo_protocolo(ctx.cuf_resposta, ctx.tpamb)
            p["digVal"] = previsto.get("digVal", nfe["digVal"])
            aut[chave] = {"nProt": p["nProt"], "cStat": cstat, "dhRecbto": p["dhRecbto"], "digVal": p["digVal"]}
            numeros[nfe["numero"]] = chave
        elif "digVal" in previsto:
            p["digVal"] = previsto["digVal"]
        return p

    def recusa_da_emissao(self, nfe):
        """703 or 704 for a dhEmi too far from the moment of receipt, else None."""
        try:
            emissao = datetime.datetime.fromisoformat(nfe.get("dhEmi") or "")
        except ValueError:
            return None
        if emissao.tzinfo is None:
            return None
        diferenca = emissao - self.agora_utc()
        if diferenca > datetime.timedelta(minutes=5):
            return 703
        if nfe.get("mod") == "65" and nfe.get("tpEmis") == "1" and diferenca < -datetime.timedelta(minutes=5):
            return 704
        return None

    def protocolo_alheio(self, ctx, chave):
        """An authorisation of another document, which the state does not keep."""
        return {"tpAmb": ctx.tpamb, "chNFe": chave, "dhRecbto": self.agora(ctx), "cStat": 100,
                "xMotivo": C.MOTIVOS.get(100, "Autorizado"),
                "nProt": self.estado.novo_protocolo(ctx.cuf_resposta, ctx.tpamb)}

    def xml_protocolo(self, ctx, p):
        idp = ' Id="ID%s"' % p["nProt"] if p.get("nProt") else ""
        x = ['<protNFe versao="%s"><infProt%s>' % (ctx.versao, idp),
             "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % p["tpAmb"],
             "<chNFe>%s</chNFe><dhRecbto>%s</dhRecbto>" % (p["chNFe"], p["dhRecbto"])]
        if p.get("nProt"):
            x.append("<nProt>%s</nProt>" % p["nProt"])
        if p.get("digVal"):
            x.append("<digVal>%s</digVal>" % escape(p["digVal"]))
        x.append("<cStat>%d</cStat><xMotivo>%s</xMotivo></infProt></protNFe>" % (p["cStat"], escape(p["xMotivo"])))
        return "".join(x)

    def protocolos(self, ctx, nfes, r):
        specs = r.get("protocolos") or []
        return [self.protocolo(ctx, n, specs[i] if i < len(specs) else None) for i, n in enumerate(nfes)]

    def ret_lote(self, ctx, r):
        cuf = self.cuf_resposta(ctx)
        sinc = texto_de(ctx.mensagem, "indSinc") == "1"
        with self.trava:
            if "cStat" in r:
                cstat = int(r["cStat"])
            elif sinc and len(ctx.nfes) > 1:
                cstat = 452
            else:
                cstat = 104 if sinc else 103
            x = [self.abrir(ctx, "retEnviNFe"),
                 "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
                 "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cstat, escape(self.motivo(cstat, r))),
                 "<cUF>%s</cUF><dhRecbto>%s</dhRecbto>" % (cuf, self.agora(ctx))]
            if cstat == 103:
                nrec = r.get("nRec") or self.estado.novo_recibo(cuf, ctx.tpamb)
                self.estado.dados["lotes"][nrec] = {
                    "cUF": cuf, "tpAmb": ctx.tpamb, "versao": ctx.versao, "nfes": ctx.nfes,
                    "protocolos": self.protocolos(ctx, ctx.nfes, r)}
                x.append("<infRec><nRec>%s</nRec><tMed>%d</tMed></infRec>" % (nrec, int(r.get("tMed", 1))))
            elif cstat == 104 and r.get("outraChave"):
                x.append(self.xml_protocolo(ctx, self.protocolo_alheio(ctx, r["outraChave"])))
            elif cstat == 104 and ctx.nfes:
                x.append(self.xml_protocolo(ctx, self.protocolos(ctx, ctx.nfes[:1], r)[0]))
            x.append("</retEnviNFe>")
            self.estado.gravar()
        return "".join(x)

    def ret_recibo(self, ctx, r):
        nrec = texto_de(ctx.mensagem, "nRec") if ctx.mensagem is not None else ""
        with self.trava:
            lote = self.estado.dados["lotes"].get(nrec)
            if lote:
                ctx.cuf = int(lote["cUF"])
            cuf = self.cuf_resposta(ctx)
            cstat = int(r.get("cStat", 104 if lote else 106))
            x = [self.abrir(ctx, "retConsReciNFe"),
                 "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
                 "<nRec>%s</nRec>" % escape(nrec or "000000000000000"),
                 "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cstat, escape(self.motivo(cstat, r))),
                 "<cUF>%s</cUF><dhRecbto>%s</dhRecbto>" % (cuf, self.agora(ctx))]
            if "cMsg" in r:
                x.append("<cMsg>%d</cMsg><xMsg>%s</xMsg>" % (int(r["cMsg"]), escape(r.get("xMsg", ""))))
            if cstat == 104 and lote and r.get("outraChave"):
                x.append(self.xml_protocolo(ctx, self.protocolo_alheio(ctx, r["outraChave"])))
            elif cstat == 104 and lote:
                if r.get("protocolos"):
                    lote["protocolos"] = self.protocolos(ctx, lote["nfes"], r)
                x.extend(self.xml_protocolo(ctx, p) for p in lote["protocolos"])
            x.append("</retConsReciNFe>")
            self.estado.gravar()
        return "".join(x)

    # ---------------------------------------- situation, voiding, events

    def ret_download(self, ctx, r):
        """Each key asked: the scripted document ("documentos": chNFe, cStat, xml, forma "zip" or "plano"),
        else 632."""
        m = ctx.mensagem
        chaves = [(c.text or "").strip() for c in m.iter("{%s}chNFe" % C.NS_NFE)] if m is not None else []
        docs = {d.get("chNFe"): d for d in r.get("documentos") or []}
        cstat = int(r.get("cStat", 139))
        x = [self.abrir(ctx, "retDownloadNFe"),
             "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
             "<cStat>%d</cStat><xMotivo>%s</xMotivo><dhResp>%s</dhResp>" % (cstat, escape(self.motivo(cstat, r)),
                                                                          self.agora(ctx))]
        if cstat == 139:
            for chave in chaves:
                d = docs.get(chave, {})
                c = int(d.get("cStat", 140 if "xml" in d else 632))
                x.append("<retNFe><chNFe>%s</chNFe><cStat>%d</cStat><xMotivo>%s</xMotivo>" % (
                    escape(chave), c, escape(C.MOTIVOS.get(c, "Rejeição simulada"))))
                if c == 140:
                    if d.get("forma") == "plano":
                        x.append("<procNFe>%s</procNFe>" % d["xml"])
                    else:
                        x.append("<procNFeZip>%s</procNFeZip>" % base64.b64encode(
                            gzip.compress(d["xml"].encode("utf-8"))).decode("ascii"))
                x.append("</retNFe>")
        x.append("</retDownloadNFe>")
        return "".join(x)

    def ret_csc(self, ctx, r):
        """The company's codes, by the root of its CNPJ: query (150), a new one (151), revocation (152)."""
        m = ctx.mensagem
        op = texto_de(m, "indOp")
        raiz = texto_de(m, "raizCNPJ")
        with self.trava:
            codigos = self.estado.dados["csc"].setdefault(raiz + "|" + ctx.tpamb, [])
            if op == "2":
                cstat = 151
                codigos.append({"idCsc": len(codigos) + 1, "codigo": secrets.token_hex(8).upper()})
                mostrar = codigos[-1:]
            elif op == "3":
                ident = texto_de(m, "dadosCsc", "idCsc")
                codigo = texto_de(m, "dadosCsc", "codigoCsc")
                achado = [c for c in codigos if "%06d" % c["idCsc"] == ident and c["codigo"] == codigo]
                cstat = 152 if achado else 153
                for c in achado:
                    codigos.remove(c)
                mostrar = achado
            else:
                cstat = 150
                mostrar = list(codigos)
            cstat = int(r.get("cStat", cstat))
            x = [self.abrir(ctx, "retAdmCscNFCe"),
                 "<tpAmb>%s</tpAmb><indOp>%s</indOp>" % (ctx.tpamb, escape(op)),
                 "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cstat, escape(self.motivo(cstat, r)))]
            x.extend("<dadosCsc><idCsc>%06d</idCsc><codigoCsc>%s</codigoCsc></dadosCsc>" % (c["idCsc"], c["codigo"])
                     for c in mostrar)
            x.append("</retAdmCscNFCe>")
            self.estado.gravar()
        return "".join(x)

    def ret_distribuicao(self, ctx, r):
        """The documents the script lists, each gzip'd and in Base64 ("conteudo" for a raw content)."""
        docs = r.get("documentos") or []
        cstat = int(r.get("cStat", 138 if docs else 137))
        x = [self.abrir(ctx, "retDistDFeInt"),
             "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
             "<cStat>%d</cStat><xMotivo>%s</xMotivo><dhResp>%s</dhResp>" % (cstat, escape(self.motivo(cstat, r)),
                                                                          self.agora(ctx)),
             "<ultNSU>%s</ultNSU><maxNSU>%s</maxNSU>" % (escape(str(r.get("ultNSU", "000000000000000"))),
                                                       escape(str(r.get("maxNSU", "000000000000000"))))]
        if cstat == 138 and docs:
            x.append("<loteDistDFeInt>")
            for i, d in enumerate(docs):
                conteudo = d.get("conteudo")
                if conteudo is None:
                    conteudo = base64.b64encode(gzip.compress(d["xml"].encode("utf-8"))).decode("ascii")
                x.append('<docZip NSU=%s schema=%s>%s</docZip>' % (
                    quoteattr(str(d.get("NSU", "%015d" % (i + 1)))), quoteattr(d.get("schema", "resNFe_v1.01.xsd")),
                    escape(conteudo)))
            x.append("</loteDistDFeInt>")
        x.append("</retDistDFeInt>")
        return "".join(x)

    def protocolo_guardado(self, ctx, chave, r):
        a = self.estado.dados["autorizadas"][chave]
        p = {"tpAmb": ctx.tpamb, "chNFe": chave, "dhRecbto": a["dhRecbto"], "cStat": a["cStat"],
             "xMotivo": C.MOTIVOS.get(a["cStat"], "Autorizado"), "nProt": a["nProt"],
             "digVal": r.get("digVal", a.get("digVal", ""))}
        return self.xml_protocolo(ctx, p)

    def ret_situacao(self, ctx, r):
        chave = texto_de(ctx.mensagem, "chNFe") if ctx.mensagem is not None else ""
        ctx.cuf_resposta = int(chave[:2]) if chave[:2].isdigit() else 35
        if r.get("outraChave"):
            return "".join([self.abrir(ctx, "retConsSitNFe"),
                            "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
                            "<cStat>100</cStat><xMotivo>%s</xMotivo>" % escape(self.motivo(100, r)),
                            "<cUF>%d</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>" % (
                                ctx.cuf_resposta, self.agora(ctx), escape(r["outraChave"])),
                            self.xml_protocolo(ctx, self.protocolo_alheio(ctx, r["outraChave"])),
                            "</retConsSitNFe>"])
        with self.trava:
            aut = self.estado.dados["autorizadas"]
            eventos = self.estado.dados["eventos"].get(chave, [])
            cancelada = any(e["tpEvento"] == C.TP_CANCELAMENTO for e in eventos)
            if "cStat" in r:
                cstat = int(r["cStat"])
            elif chave in aut:
                cstat = 101 if cancelada else int(aut[chave]["cStat"])
            else:
                cstat = 217
            x = [self.abrir(ctx, "retConsSitNFe"),
                 "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
                 "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cstat, escape(self.motivo(cstat, r))),
                 "<cUF>%d</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>" % (ctx.cuf_resposta, self.agora(ctx),
                                                                             escape(chave))]
            if chave in aut and cstat != 217:
                x.append(self.protocolo_guardado(ctx, chave, r))
                for e in eventos:
                    x.append('<procEventoNFe versao="1.00">%s<retEvento versao="1.00">%s</retEvento>'
                             '</procEventoNFe>' % (self.sem_namespace(e["evento"]), e["infEvento"]))
            x.append("</retConsSitNFe>")
        return "".join(x)

    @staticmethod
    def sem_namespace(evento):
        """The event as sent, without the namespace it repeats inside the answer."""
        return evento.replace(' xmlns="%s"' % C.NS_NFE, "", 1)

    def ret_inutilizacao(self, ctx, r):
        m = ctx.mensagem
        campos = {k: texto_de(m, "infInut", k) for k in ("cUF", "ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin")}
        cuf = campos["cUF"] if campos["cUF"].isdigit() else "35"
        ctx.cuf_resposta = int(cuf)
        faixa = "|".join(campos[k] for k in ("CNPJ", "mod", "serie", "ano", "nNFIni", "nNFFin")) + "|" + ctx.tpamb
        with self.trava:
            feitas = self.estado.dados["inutilizadas"]
            if "cStat" in r:
                cstat = int(r["cStat"])
            else:
                cstat = 563 if faixa in feitas else 102
            nprot = ""
            if cstat == 102:
                nprot = self.estado.novo_protocolo(cuf, ctx.tpamb)
                feitas[faixa] = nprot
            x = [self.abrir(ctx, "retInutNFe"), '<infInut%s>' % (' Id="ID%s"' % nprot if nprot else ""),
                 "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % ctx.tpamb,
                 "<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF>" % (cstat, escape(self.motivo(cstat, r)), cuf)]
            if cstat in (102, 563) and campos["CNPJ"]:
                x.append("<ano>%s</ano><CNPJ>%s</CNPJ><mod>%s</mod><serie>%s</serie><nNFIni>%s</nNFIni>"
                         "<nNFFin>%s</nNFFin>" % tuple(escape(campos[k]) for k in
                                                      ("ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin")))
            x.append("<dhRecbto>%s</dhRecbto>" % self.agora(ctx))
            if nprot:
                x.append("<nProt>%s</nProt>" % nprot)
            x.append("</infInut></retInutNFe>")
            self.estado.gravar()
        return "".join(x)

    def ret_cadastro(self, ctx, r):
        inf = ctx.mensagem.find("{%s}infCons" % C.NS_NFE) if ctx.mensagem is not None else None
        uf = texto_de(inf, "UF") or ctx.uf
        ctx.cuf_resposta = C.UF_CODIGO.get(uf, 35)
        n = int(r.get("cadastros", 1))
        cstat = int(r.get("cStat", 112 if n > 1 else 111))
        doc = next(((k, texto_de(inf, k)) for k in ("IE", "CNPJ", "CPF") if texto_de(inf, k)), ("CNPJ", ""))
        x = [self.abrir(ctx, "retConsCad"), "<infCons><verAplic>SEFAZ-SIM-1.0</verAplic>",
             "<cStat>%d</cStat><xMotivo>%s</xMotivo><UF>%s</UF>" % (cstat, escape(self.motivo(cstat, r)), escape(uf)),
             "<%s>%s</%s>" % (doc[0], escape(doc[1]), doc[0]),
             "<dhCons>%s</dhCons><cUF>%d</cUF>" % (self.agora(ctx), ctx.cuf_resposta)]
        if cstat in (111, 112):
            for i in range(n):
                x.append("<infCad><IE>%d</IE><CNPJ>%s</CNPJ><UF>%s</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
                         "<indCredCTe>4</indCredCTe><xNome>CONTRIBUINTE SIMULADO %d</xNome></infCad>"
                         % (110042490114 + i, "12345678000195" if doc[0] != "CNPJ" else escape(doc[1]),
                            escape(uf), i + 1))
        x.append("</infCons></retConsCad>")
        return "".join(x)

    def ret_evento(self, ctx, r):
        m = ctx.mensagem
        idlote = texto_de(m, "idLote") if m is not None else ""
        corgao = ctx.eventos[0]["cOrgao"] if ctx.eventos else str(ctx.cuf or 35)
        ctx.cuf_resposta = int(corgao) if corgao.isdigit() and corgao != "91" else 35
        with self.trava:
            cstat = int(r.get("cStat", 128))
            x = [self.abrir(ctx, "retEnvEvento"),
                 "<idLote>%s</idLote><tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic>" % (escape(idlote or "0"),
                                                                                            ctx.tpamb),
                 "<cOrgao>%s</cOrgao><cStat>%d</cStat><xMotivo>%s</xMotivo>" % (escape(corgao), cstat,
                                                                              escape(self.motivo(cstat, r)))]
            itens = []
            if cstat == 128:
                specs = r.get("eventos") or []
                for i, e in enumerate(ctx.eventos):
                    if r.get("outraChave"):
                        itens.append(self.item_evento(ctx, e, {"cStat": 135, "chNFe": r["outraChave"]},
                                                      guardar=False))
                    else:
                        itens.append(self.item_evento(ctx, e, specs[i] if i < len(specs) else None))
                if r.get("inverter"):
                    itens.reverse()
            x.extend('<retEvento versao="1.00">%s</retEvento>' % it for it in itens)
            x.append("</retEnvEvento>")
            self.estado.gravar()
        return "".join(x)

    def item_evento(self, ctx, e, previsto, guardar=True):
        """The answer to one event; the state keeps what it registers (with guardar)."""
        if isinstance(previsto, int):
            previsto = {"cStat": previsto}
        previsto = previsto or {}
        registrados = self.estado.dados["eventos"].setdefault(e["chave"], [])
        repetido = any(g["tpEvento"] == e["tpEvento"] and g["nSeqEvento"] == e["nSeqEvento"] for g in registrados)
        cstat = int(previsto.get("cStat", 573 if repetido else 135))
        chave = previsto.get("chNFe", e["chave"])
        nprot = self.estado.novo_protocolo(ctx.cuf_resposta, ctx.tpamb) if cstat in C.EVENTO_REGISTRADO else ""
        x = ["<infEvento%s>" % (' Id="ID%s"' % nprot if nprot else ""),
             "<tpAmb>%s</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic><cOrgao>%s</cOrgao>" % (ctx.tpamb,
                                                                                       escape(e["cOrgao"])),
             "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cstat, escape(previsto.get("xMotivo")
                                                                      or C.MOTIVOS.get(cstat, "Rejeição simulada"))),
             "<chNFe>%s</chNFe><tpEvento>%s</tpEvento>" % (escape(chave), escape(e["tpEvento"]))]
        if nprot:
            x.append("<xEvento>%s</xEvento>" % escape(C.XEVENTO.get(e["tpEvento"], "Evento registrado")))
        x.append("<nSeqEvento>%s</nSeqEvento><dhRegEvento>%s</dhRegEvento>" % (escape(e["nSeqEvento"]),
                                                                            self.agora(ctx)))
        if nprot:
            x.append("<nProt>%s</nProt>" % nprot)
        x.append("</infEvento>")
        inf = "".join(x)
        if nprot and guardar:
            registrados.append({"tpEvento": e["tpEvento"], "nSeqEvento": e["nSeqEvento"], "evento": e["texto"],
                                "infEvento": inf, "nProt": nprot})
        return inf

    def envelope(self, ctx, interno, roteiro):
        p = roteiro.get("prefixo") or ctx.prefixo
        s = ctx.servico
        ns = s.namespace(ctx.versao)
        conteudo = escape(interno) if roteiro.get("escapado") else interno
        cab = ""
        if ctx.versao != "4.00":
            cab = '<%s:Header><nfeCabecMsg xmlns="%s"><cUF>%s</cUF><versaoDados>%s</versaoDados>' \
                  '</nfeCabecMsg></%s:Header>' % (p, ns, ctx.cuf_resposta, ctx.versao, p)
        return ('<?xml version="1.0" encoding="utf-8"?><%s:Envelope xmlns:%s=%s xmlns:xsi=%s xmlns:xsd=%s>'
                '%s<%s:Body><%s xmlns="%s">%s</%s></%s:Body></%s:Envelope>') % (
            p, p, quoteattr(C.NS_SOAP12), quoteattr(XSI), quoteattr(XSD), cab, p,
            s.resultado(ctx.versao, ctx.zipado), ns, conteudo, s.resultado(ctx.versao, ctx.zipado), p, p)

    @staticmethod
    def falha_soap(status, texto, prefixo="soap"):
        p = prefixo
        return status, ('<?xml version="1.0" encoding="utf-8"?><%s:Envelope xmlns:%s="%s"><%s:Body><%s:Fault>'
                        '<%s:Code><%s:Value>%s:Receiver</%s:Value></%s:Code><%s:Reason>'
                        '<%s:Text xml:lang="pt-BR">%s</%s:Text></%s:Reason></%s:Fault></%s:Body></%s:Envelope>') % (
            p, p, C.NS_SOAP12, p, p, p, p, p, p, p, p, p, escape(texto), p, p, p, p, p)

    def aplicar_roteiro_transporte(self, ctx, roteiro, resposta):
        status, texto = resposta
        if roteiro.get("vazio"):
            return 200, ""
        if "corpo" in roteiro:
            return int(roteiro.get("http", 200)), roteiro["corpo"]
        if int(roteiro.get("http", 200)) != 200:
            return self.falha_soap(int(roteiro["http"]), roteiro.get("xMotivo", "Falha simulada do serviço"))
        return status, texto


class HandlerSefaz(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(n) if n else b""
        status, resposta = self.server.sefaz.atender(self.command, self.path, self.headers, corpo,
                                                     dados_certificado(self.connection))
        try:
            self.send_response(status)
            self.send_header("Content-Type", "application/soap+xml; charset=utf-8")
            self.send_header("Content-Length", str(len(resposta)))
            self.end_headers()
            self.wfile.write(resposta)
        except OSError:
            pass

    do_GET = do_POST
    do_PUT = do_POST


class ServidorSefaz(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread; a refused one
        # goes to the journal too.
        try:
            request = self.contexto.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            self.sefaz.registrar({"hora": datetime.datetime.now().isoformat(timespec="milliseconds"),
                                  "tls_recusado": str(e), "verificacoes": [
                                      {"nome": "certificado_cliente", "ok": False, "detalhe": str(e)}]})
            return
        super().finish_request(request, client_address)


class HandlerControle(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def responder(self, status, dados):
        corpo = json.dumps(dados, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)

    def do_GET(self):
        s = self.server.sefaz
        if self.path == "/pronto":
            self.responder(200, "ok")
        elif self.path == "/diario":
            self.responder(200, s.copia_diario())
        elif self.path == "/diario.txt":
            corpo = "".join(l + "\n" for l in em_linhas({e["n"]: e for e in s.copia_diario()})).encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(corpo)))
            self.end_headers()
            self.wfile.write(corpo)
        elif self.path == "/estado":
            with s.trava:
                self.responder(200, copy.deepcopy(s.estado.dados))
        else:
            self.responder(404, "?")

    def do_POST(self):
        s = self.server.sefaz
        n = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(n) if n else b""
        try:
            if self.path == "/roteiro":
                s.roteirizar(json.loads(corpo.decode("utf-8")))
            elif self.path == "/relogio":
                s.acertar_relogio(json.loads(corpo.decode("utf-8")))
            elif self.path == "/reiniciar":
                s.reiniciar()
            else:
                return self.responder(404, "?")
        except (ValueError, KeyError, TypeError) as e:
            return self.responder(400, str(e))
        self.responder(200, "ok")


def contexto_tls(certs):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(os.path.join(certs, "server.crt"), os.path.join(certs, "server.key"))
    ctx.load_verify_locations(os.path.join(certs, "ca.crt"))
    ctx.verify_mode = ssl.CERT_REQUIRED
    return ctx


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--certs", required=True)
    ap.add_argument("--schemas", default=SCHEMAS_PADRAO)
    ap.add_argument("--ini")
    ap.add_argument("--estado")
    ap.add_argument("--porta", type=int, default=0)
    ap.add_argument("--porta-controle", type=int, default=0)
    ap.add_argument("--conferir-respostas", action="store_true")
    args = ap.parse_args(argv)
    for pacote in C.PACOTE_SCHEMAS.values():
        if not os.path.isdir(os.path.join(args.schemas, pacote)):
            sys.exit("sefaz_simulada: schemas not found in " + args.schemas)

    sefaz = Sefaz(args)
    servidor = ServidorSefaz(("127.0.0.1", args.porta), HandlerSefaz)
    servidor.contexto = contexto_tls(args.certs)
    servidor.sefaz = sefaz
    controle = http.server.ThreadingHTTPServer(("127.0.0.1", args.porta_controle), HandlerControle)
    controle.daemon_threads = True
    controle.sefaz = sefaz
    sefaz.base = "https://127.0.0.1:%d" % servidor.server_address[1]
    if args.ini:
        sefaz.escrever_ini(args.ini)
    threading.Thread(target=controle.serve_forever, daemon=True).start()
    print("PRONTO %d %d" % (servidor.server_address[1], controle.server_address[1]), flush=True)
    try:
        servidor.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

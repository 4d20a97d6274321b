"""Tests of the simulated tax authority, driven as a client would: HTTPS with
the test certificates, SOAP envelopes written here, NFC-e signed by xmlsec1.

The certificates come from PDV_TEST_CERTS (the test fixture's folder) or are
made by the test-certificate script into a temporary folder.
"""

import base64
import configparser
import gzip
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.normpath(os.path.join(AQUI, "..", ".."))
SCRIPT_CERTS = os.path.join(RAIZ, "tests", "support", "make_test_certs.sh")
NS = "http://www.portalfiscal.inf.br/nfe"
WSDL = NS + "/wsdl/"
SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
CNPJ = "12345678000195"

_certs = None


def certs():
    global _certs
    if _certs is None:
        _certs = os.environ.get("PDV_TEST_CERTS", "")
        if not _certs or not os.path.exists(os.path.join(_certs, "company-expired.crt")):
            _certs = os.path.join(tempfile.mkdtemp(prefix="sefaz-certs-"), "certs")
            subprocess.run(["bash", SCRIPT_CERTS, _certs], check=True)
    return _certs


def chave(numero=1, cnf=12345678, tpemis=1, cuf=35, mod=65):
    base = "%02d%s%s%02d%03d%09d%d%08d" % (cuf, "2401", CNPJ, mod, 1, numero, tpemis, cnf)
    soma = sum(int(d) * (2 + i % 8) for i, d in enumerate(reversed(base)))
    dv = 11 - soma % 11
    return base + str(0 if dv >= 10 else dv)


# The moment of issue of the fixtures, and the simulator's clock in the tests.
EMISSAO = "2024-01-15T10:00:00-03:00"
RECEBIMENTO_UTC = "2024-01-15T13:00:00"


def nfce(numero=1, cnf=12345678, tpamb="2", cuf=35, mod=65, dhemi=EMISSAO, tpemis=1):
    ch = chave(numero, cnf, tpemis=tpemis, cuf=cuf, mod=mod)
    campos = lambda pares: "".join("<%s>%s</%s>" % (k, v, k) for k, v in pares)  # noqa: E731
    ide = campos([("cUF", cuf), ("cNF", ch[35:43]), ("natOp", "VENDA"), ("mod", mod), ("serie", "1"),
                  ("nNF", numero), ("dhEmi", dhemi), ("tpNF", "1"), ("idDest", "1"),
                  ("cMunFG", "3550308"), ("tpImp", "4"), ("tpEmis", tpemis), ("cDV", ch[43]), ("tpAmb", tpamb),
                  ("finNFe", "1"), ("indFinal", "1"), ("indPres", "1"), ("procEmi", "0"), ("verProc", "TESTE")])
    ender = campos([("xLgr", "RUA DAS FLORES"), ("nro", "1"), ("xBairro", "CENTRO"), ("cMun", "3550308"),
                    ("xMun", "SAO PAULO"), ("UF", "SP"), ("CEP", "01001000"), ("cPais", "1058"),
                    ("xPais", "BRASIL")])
    prod = campos([("cProd", "1"), ("cEAN", "SEM GTIN"), ("xProd", "PRODUTO"), ("NCM", "22021000"),
                   ("CFOP", "5102"), ("uCom", "UN"), ("qCom", "1.0000"), ("vUnCom", "10.00"), ("vProd", "10.00"),
                   ("cEANTrib", "SEM GTIN"), ("uTrib", "UN"), ("qTrib", "1.0000"), ("vUnTrib", "10.00"),
                   ("indTot", "1")])
    zeros = lambda nomes: campos([(n, "0.00") for n in nomes])  # noqa: E731
    tot = (zeros(["vBC", "vICMS", "vICMSDeson", "vFCP", "vBCST", "vST", "vFCPST", "vFCPSTRet"]) +
           "<vProd>10.00</vProd>" +
           zeros(["vFrete", "vSeg", "vDesc", "vII", "vIPI", "vIPIDevol", "vPIS", "vCOFINS", "vOutro"]) +
           "<vNF>10.00</vNF>")
    return ('<NFe xmlns="%s"><infNFe versao="4.00" Id="NFe%s"><ide>%s</ide>'
            '<emit><CNPJ>%s</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit>%s</enderEmit>'
            '<IE>111111111111</IE><CRT>1</CRT></emit>'
            '<det nItem="1"><prod>%s</prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN>'
            '</ICMSSN102></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST>'
            '</COFINSNT></COFINS></imposto></det><total><ICMSTot>%s</ICMSTot></total>'
            '<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag>'
            '</pag></infNFe>'
            '<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>'
            '<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>'
            '<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>'
            '<Reference URI="#NFe%s"><Transforms>'
            '<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>'
            '<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>'
            '<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue/></Reference>'
            '</SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature></NFe>') % (
        NS, ch, ide, CNPJ, ender, prod, tot, ch)


def assinar(xml):
    with tempfile.TemporaryDirectory() as d:
        entrada, saida = os.path.join(d, "a.xml"), os.path.join(d, "b.xml")
        with open(entrada, "w", encoding="utf-8") as f:
            f.write(xml)
        c = certs()
        subprocess.run(["xmlsec1", "--sign", "--privkey-pem",
                        os.path.join(c, "company.key") + "," + os.path.join(c, "company.crt"),
                        "--id-attr:Id", "infNFe", "--output", saida, entrada], check=True, capture_output=True)
        with open(saida, encoding="utf-8") as f:
            texto = f.read()
    # the signed element alone, as the program sends it: no declaration
    return re.sub(r"^<\?xml[^>]*\?>\s*", "", texto).strip()


def digest(nfe):
    return "".join(re.search(r"<DigestValue>(.*?)</DigestValue>", nfe, re.S).group(1).split())


def envi_nfe(nfes, sinc=True, lote="1", versao="4.00"):
    return '<enviNFe xmlns="%s" versao="%s"><idLote>%s</idLote><indSinc>%d</indSinc>%s</enviNFe>' % (
        NS, versao, lote, 1 if sinc else 0, "".join(nfes))


def cons_stat(tpamb="2", cuf=35, versao="4.00"):
    return ('<consStatServ xmlns="%s" versao="%s"><tpAmb>%s</tpAmb><cUF>%d</cUF><xServ>STATUS</xServ>'
            '</consStatServ>') % (NS, versao, tpamb, cuf)


def cons_reci(nrec, tpamb="2"):
    return '<consReciNFe xmlns="%s" versao="4.00"><tpAmb>%s</tpAmb><nRec>%s</nRec></consReciNFe>' % (
        NS, tpamb, nrec)


def envelope(ns, dados, corpo="nfeDadosMsg", cabecalho=None):
    cab = ""
    if cabecalho:
        cab = '<soap12:Header><nfeCabecMsg xmlns="%s">%s</nfeCabecMsg></soap12:Header>' % (ns, cabecalho)
    return ('<?xml version="1.0" encoding="UTF-8"?><soap12:Envelope xmlns:xsi="http://www.w3.org/2001/'
            'XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soap12="%s">%s'
            '<soap12:Body><%s xmlns="%s">%s</%s></soap12:Body></soap12:Envelope>') % (
        SOAP12, cab, corpo, ns, dados, corpo)


class Simulador:
    def __init__(self, estado=None):
        self.pasta = tempfile.mkdtemp(prefix="sefaz-sim-")
        self.ini = os.path.join(self.pasta, "VIVaNFeServicos.ini")
        args = [sys.executable, os.path.join(AQUI, "sefaz_simulada.py"), "--certs", certs(),
                "--ini", self.ini, "--conferir-respostas"]
        if estado:
            args += ["--estado", estado]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        linha = self.proc.stdout.readline().split()
        assert linha and linha[0] == "PRONTO", linha
        self.porta, self.controle = int(linha[1]), int(linha[2])

    def parar(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()
        shutil.rmtree(self.pasta, ignore_errors=True)

    def _controle(self, metodo, caminho, dados=None):
        c = http.client.HTTPConnection("127.0.0.1", self.controle, timeout=10)
        c.request(metodo, caminho, body=json.dumps(dados).encode() if dados is not None else None)
        r = c.getresponse()
        corpo = json.loads(r.read().decode("utf-8"))
        c.close()
        return corpo

    def diario(self):
        return self._controle("GET", "/diario")

    def roteiro(self, servico, *respostas):
        self._controle("POST", "/roteiro", {"servico": servico, "respostas": list(respostas)})

    def reiniciar(self):
        self._controle("POST", "/reiniciar", {})

    def relogio(self, utc=None):
        self._controle("POST", "/relogio", {"utc": utc} if utc else {})

    def contexto(self, cliente="company"):
        ctx = ssl.create_default_context(cafile=os.path.join(certs(), "ca.crt"))
        if cliente:
            ctx.load_cert_chain(os.path.join(certs(), cliente + ".crt"), os.path.join(certs(), cliente + ".key"))
        return ctx

    def postar(self, caminho, corpo, acao=None, tipo="application/soap+xml; charset=utf-8", cliente="company",
               timeout=30, metodo="POST"):
        c = http.client.HTTPSConnection("127.0.0.1", self.porta, context=self.contexto(cliente), timeout=timeout)
        cab = {"Content-Type": tipo}
        if acao is not None:
            cab["SOAPAction"] = '"%s"' % acao
        try:
            c.request(metodo, caminho, body=corpo.encode("utf-8") if isinstance(corpo, str) else corpo, headers=cab)
            r = c.getresponse()
            return r.status, r.read().decode("utf-8")
        finally:
            c.close()

    def chamar(self, servico, dados, secao="NFCe_SP_H", versao="4.00", zip_=False, **kw):
        ns4 = {"NfeStatusServico": "NFeStatusServico4", "NfeAutorizacao": "NFeAutorizacao4",
               "NfeRetAutorizacao": "NFeRetAutorizacao4"}[servico]
        ns = WSDL + (ns4 if versao == "4.00" else servico + ("2" if servico == "NfeStatusServico" else ""))
        op = {"NfeStatusServico": "/nfeStatusServicoNF", "NfeAutorizacao": "/nfeAutorizacaoLote",
              "NfeRetAutorizacao": "/nfeRetAutorizacaoLote"}[servico]
        acao = ns + op if versao == "4.00" else ns
        corpo = "nfeDadosMsg"
        if zip_:
            acao += "ZIP" if versao == "4.00" else "LoteZip"
            corpo = "nfeDadosMsgZip"
            dados = base64.b64encode(gzip.compress(dados.encode("utf-8"))).decode()
        cab = kw.pop("cabecalho", None)
        return self.postar("/ws/%s/%s_%s" % (secao, servico, versao), envelope(ns, dados, corpo, cab),
                           acao=kw.pop("acao", acao), **kw)


def campo(texto, nome):
    m = re.search(r"<(?:\w+:)?%s[^>]*>(.*?)</(?:\w+:)?%s>" % (nome, nome), texto, re.S)
    return m.group(1) if m else None


class SefazTeste(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = Simulador()

    @classmethod
    def tearDownClass(cls):
        cls.sim.parar()

    def setUp(self):
        self.sim.reiniciar()
        self.sim.relogio(RECEBIMENTO_UTC)

    def ultima(self):
        return self.sim.diario()[-1]

    def assert_verificacoes_ok(self, entrada, *nomes):
        feitas = {v["nome"]: v for v in entrada["verificacoes"]}
        for n in nomes:
            self.assertIn(n, feitas, entrada["verificacoes"])
        self.assertTrue(all(v["ok"] for v in entrada["verificacoes"]), entrada["verificacoes"])
        self.assertEqual(entrada["resposta"].get("schema"), "ok", entrada["resposta"])

    def recusa(self, entrada):
        falhas = [v["nome"] for v in entrada["verificacoes"] if not v["ok"]]
        return falhas[0] if falhas else None


class Status(SefazTeste):
    def test_40_sem_cabecalho_com_certificado_do_cliente(self):
        status, texto = self.sim.chamar("NfeStatusServico", cons_stat())
        self.assertEqual(status, 200)
        self.assertEqual(campo(texto, "cStat"), "107")
        self.assertIn('<nfeResultMsg xmlns="%sNFeStatusServico4">' % WSDL, texto)
        self.assertIn('<retConsStatServ xmlns="%s" versao="4.00">' % NS, texto)
        self.assertRegex(campo(texto, "dhRecbto"), r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-03:00$")
        e = self.ultima()
        self.assert_verificacoes_ok(e, "metodo", "tipo_conteudo", "envelope", "corpo", "acao", "cabecalho",
                                    "schema", "ambiente")
        self.assertEqual(e["acao"], WSDL + "NFeStatusServico4/nfeStatusServicoNF")
        self.assertEqual(e["corpo"], {"elemento": "nfeDadosMsg", "xmlns": WSDL + "NFeStatusServico4"})
        self.assertEqual(e["mensagem"], "consStatServ_v4.00")
        self.assertEqual(e["certificado"]["cnpj"], CNPJ)
        self.assertEqual(e["secao"], "NFCe_SP_H")
        c = http.client.HTTPConnection("127.0.0.1", self.sim.controle, timeout=10)
        c.request("GET", "/diario.txt")
        linhas = c.getresponse().read().decode("utf-8").splitlines()
        c.close()
        self.assertIn("%d.certificado.cnpj=%s" % (e["n"], CNPJ), linhas)
        self.assertIn("%d.verificacoes.0.ok=true" % e["n"], linhas)

    def test_310_cabecalho_e_bahia(self):
        cab = "<cUF>35</cUF><versaoDados>3.10</versaoDados>"
        status, texto = self.sim.chamar("NfeStatusServico", cons_stat(versao="3.10"), versao="3.10", cabecalho=cab)
        self.assertEqual(campo(texto, "cStat"), "107", texto)
        self.assertIn("<nfeStatusServicoNF2Result", texto)
        self.assert_verificacoes_ok(self.ultima(), "cabecalho")
        # Bahia's NF-e of 3.10 answers on its own namespace and action
        ns = WSDL + "NfeStatusServico"
        corpo = envelope(ns, cons_stat(cuf=29, versao="3.10"), cabecalho="<cUF>29</cUF><versaoDados>3.10</versaoDados>")
        status, texto = self.sim.postar("/ws/NFe_BA_H/NfeStatusServico_3.10", corpo, acao=ns + "/NfeStatusServicoNF")
        self.assertEqual(campo(texto, "cStat"), "107", texto)
        self.assertIn("<NfeStatusServicoNFResult", texto)
        self.assert_verificacoes_ok(self.ultima(), "acao")

    def test_roteiro_paralisado_e_tempo_medio(self):
        self.sim.roteiro("NfeStatusServico", {"cStat": 108, "xObs": "Manutenção programada", "tMed": 3},
                         {"cStat": 109, "xMotivo": "Fora do ar & sem previsão"})
        _, texto = self.sim.chamar("NfeStatusServico", cons_stat())
        self.assertEqual((campo(texto, "cStat"), campo(texto, "xObs"), campo(texto, "tMed")),
                         ("108", "Manutenção programada", "3"))
        self.assertEqual(self.ultima()["resposta"]["schema"], "ok")
        _, texto = self.sim.chamar("NfeStatusServico", cons_stat())
        self.assertEqual(campo(texto, "xMotivo"), "Fora do ar &amp; sem previsão")
        _, texto = self.sim.chamar("NfeStatusServico", cons_stat())
        self.assertEqual(campo(texto, "cStat"), "107")

    def test_roteiro_de_transporte(self):
        self.sim.roteiro("NfeStatusServico", {"http": 500}, {"vazio": True}, {"prefixo": "env"},
                         {"escapado": True})
        status, texto = self.sim.chamar("NfeStatusServico", cons_stat())
        self.assertEqual(status, 500)
        self.assertIn("<soap:Fault>", texto)
        self.assertEqual(self.sim.chamar("NfeStatusServico", cons_stat()), (200, ""))
        _, texto = self.sim.chamar("NfeStatusServico", cons_stat())
        self.assertIn("<env:Envelope xmlns:env=", texto)
        self.assertIn("<env:Body><nfeResultMsg", texto)
        _, texto = self.sim.chamar("NfeStatusServico", cons_stat())
        self.assertIn("<nfeResultMsg xmlns=\"%sNFeStatusServico4\">&lt;retConsStatServ" % WSDL, texto)

    def test_atraso_alem_do_tempo_do_cliente(self):
        self.sim.roteiro("NfeStatusServico", {"atraso": 2})
        inicio = time.monotonic()
        with self.assertRaises((socket.timeout, TimeoutError)):
            self.sim.chamar("NfeStatusServico", cons_stat(), timeout=0.5)
        self.assertLess(time.monotonic() - inicio, 1.5)


class Verificacoes(SefazTeste):
    """Each check fails on its own fault, with the authority's answer, and
    the journal names it."""

    def test_recusas(self):
        ns = WSDL + "NFeStatusServico4"
        acao = ns + "/nfeStatusServicoNF"
        bom = envelope(ns, cons_stat())
        caminho = "/ws/NFCe_SP_H/NfeStatusServico_4.00"
        casos = [
            ("metodo", dict(corpo=bom, acao=acao, metodo="PUT"), 405, None),
            ("tipo_conteudo", dict(corpo=bom, acao=acao, tipo="text/xml; charset=utf-8"), 415, None),
            ("tipo_conteudo", dict(corpo=bom, acao=acao, tipo="application/soap+xml; charset=iso-8859-1"),
             415, None),
            ("acao", dict(corpo=bom, acao=ns), 500, None),
            ("envelope", dict(corpo=bom.replace("<soap12:Body>", '<soap12:Body><?xml version="1.0"?>'),
                              acao=acao), 500, None),
            ("envelope", dict(corpo=bom.replace("</soap12:Envelope>", ""), acao=acao), 500, None),
            ("envelope", dict(corpo=bom.replace(SOAP12, "http://schemas.xmlsoap.org/soap/envelope/"), acao=acao),
             500, None),
            ("corpo", dict(corpo=envelope(WSDL + "NFeAutorizacao4", cons_stat()), acao=acao), 500, None),
            ("corpo", dict(corpo=envelope(ns, cons_stat(), corpo="nfeDadosMsgZip"), acao=acao + "ZIP"), 500, None),
            ("cabecalho", dict(corpo=envelope(ns, cons_stat(), cabecalho="<cUF>35</cUF>"), acao=acao), 200, "242"),
            ("schema", dict(corpo=envelope(ns, cons_stat().replace("STATUS", "STATUX")), acao=acao), 200, "215"),
            ("schema", dict(corpo=envelope(ns, cons_stat(versao="3.10")), acao=acao), 200, "215"),
            ("ambiente", dict(corpo=envelope(ns, cons_stat(tpamb="1")), acao=acao), 200, "252"),
        ]
        for nome, kw, http_esperado, cstat in casos:
            with self.subTest(nome=nome, kw=str(kw)[:160]):
                corpo = kw.pop("corpo")
                status, texto = self.sim.postar(caminho, corpo, **kw)
                self.assertEqual(status, http_esperado, texto)
                self.assertEqual(campo(texto, "cStat"), cstat, texto)
                e = self.ultima()
                self.assertEqual(self.recusa(e), nome, e["verificacoes"])
                if cstat:
                    self.assertEqual(e["resposta"]["schema"], "ok")

    def test_310_sem_cabecalho_recusado(self):
        _, texto = self.sim.chamar("NfeStatusServico", cons_stat(versao="3.10"), versao="3.10")
        self.assertEqual(campo(texto, "cStat"), "242")
        _, texto = self.sim.chamar("NfeStatusServico", cons_stat(versao="3.10"), versao="3.10",
                                   cabecalho="<cUF>29</cUF><versaoDados>3.10</versaoDados>")
        self.assertEqual(campo(texto, "cStat"), "242", "cUF of another state")

    def test_certificado_do_cliente_exigido_e_valido(self):
        for cliente in (None, "company-expired"):
            with self.subTest(cliente=cliente):
                with self.assertRaises((ssl.SSLError, ConnectionError, OSError)):
                    self.sim.chamar("NfeStatusServico", cons_stat(), cliente=cliente)
                e = self.ultima()
                self.assertIn("tls_recusado", e)
                self.assertFalse(e["verificacoes"][0]["ok"])

    def test_caminho_desconhecido(self):
        status, _ = self.sim.postar("/ws/NFCe_SP_H/NfeInexistente_4.00", "<x/>")
        self.assertEqual(status, 404)
        self.assertEqual(self.recusa(self.ultima()), "caminho")


class Autorizacao(SefazTeste):
    def test_sincrona_autoriza_e_lembra(self):
        nfe = assinar(nfce(1))
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([nfe]))
        self.assertEqual(campo(texto, "cStat"), "104", texto)
        prot = campo(texto, "protNFe")
        self.assertEqual(campo(prot, "cStat"), "100")
        self.assertRegex(campo(prot, "nProt"), r"^\d{15}$")
        self.assertEqual(campo(prot, "chNFe"), chave(1))
        self.assertEqual(campo(prot, "digVal"), digest(nfe))
        e = self.ultima()
        self.assert_verificacoes_ok(e, "schema", "assinatura", "ambiente")
        self.assertEqual(e["mensagem"], "enviNFe_v4.00")
        # the same key again, then the same number under another key
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([nfe]))
        self.assertEqual((campo(texto, "cStat"), campo(campo(texto, "protNFe"), "cStat")), ("104", "204"))
        self.assertIsNone(campo(campo(texto, "protNFe"), "nProt"))
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([assinar(nfce(1, cnf=87654321))]))
        prot = campo(texto, "protNFe")
        self.assertEqual(campo(prot, "cStat"), "539")
        self.assertIn(chave(1), campo(prot, "xMotivo"))
        self.assertEqual(self.ultima()["resposta"]["schema"], "ok")

    def test_assinatura_schema_e_ambiente(self):
        nfe = assinar(nfce(2))
        adulterada = nfe.replace("<xProd>PRODUTO</xProd>", "<xProd>PRODUTX</xProd>")
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([adulterada]))
        self.assertEqual(campo(texto, "cStat"), "297")
        self.assertEqual(self.recusa(self.ultima()), "assinatura")
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([nfe]).replace("<idLote>1", "<idLote>x"))
        self.assertEqual(campo(texto, "cStat"), "225")
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([assinar(nfce(3, tpamb="1"))]))
        self.assertEqual(campo(texto, "cStat"), "252")
        self.assertEqual(self.ultima()["resposta"]["schema"], "ok")

    def test_hora_de_emissao_contra_o_recebimento(self):
        casos = [  # dhEmi, mod, tpEmis: cStat
            ("2024-01-15T10:04:00-03:00", 65, 1, "100"),  # within five minutes: accepted
            ("2024-01-15T10:10:00-03:00", 65, 1, "703"),
            ("2024-01-15T14:10:00+01:00", 55, 1, "703"),  # the instant counts, not the wall time
            ("2024-01-15T09:56:00-03:00", 65, 1, "100"),
            ("2024-01-15T09:50:00-03:00", 65, 1, "704"),
            ("2024-01-15T08:50:00-04:00", 65, 1, "704"),
            ("2024-01-15T09:50:00-03:00", 65, 9, "100"),  # offline contingency is sent late
            ("2024-01-15T09:50:00-03:00", 55, 1, "100"),
            ("2024-01-15T11:00:00-02:00", 65, 1, "100"),
        ]
        for i, (dhemi, mod, tpemis, cstat) in enumerate(casos):
            with self.subTest(dhemi=dhemi, mod=mod, tpemis=tpemis):
                nfe = assinar(nfce(40 + i, mod=mod, dhemi=dhemi, tpemis=tpemis))
                _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([nfe]))
                prot = campo(texto, "protNFe")
                self.assertEqual(campo(prot, "cStat"), cstat, texto)
                if cstat != "100":
                    self.assertIsNone(campo(prot, "nProt"))
                    self.assertTrue(campo(prot, "xMotivo").startswith("Rejeição: "), prot)
        # the clock runs on from the instant set, and the answer tells it
        self.assertEqual(campo(texto, "dhRecbto")[:16], "2024-01-15T10:00")
        self.sim.relogio()
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([assinar(nfce(60))]))
        self.assertEqual(campo(campo(texto, "protNFe"), "cStat"), "704")

    def test_roteiro_de_protocolos(self):
        casos = [(110, "110", True), (301, "301", True), (302, "302", True), (539, "539", False),
                 ({"cStat": 100, "xMotivo": "Autorizado A &amp; B"}, "100", True)]
        for i, (previsto, cstat, com_prot) in enumerate(casos):
            with self.subTest(previsto=previsto):
                self.sim.roteiro("NfeAutorizacao", {"protocolos": [previsto]})
                _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([assinar(nfce(10 + i))]))
                prot = campo(texto, "protNFe")
                self.assertEqual(campo(prot, "cStat"), cstat)
                self.assertEqual(campo(prot, "nProt") is not None, com_prot)
                self.assertEqual(self.ultima()["resposta"]["schema"], "ok")
        self.assertIn("A &amp;amp; B", texto)

    def test_resposta_de_outra_chave_nada_guarda(self):
        outra = "35" + "9" * 42
        nfe = assinar(nfce(15))
        self.sim.roteiro("NfeAutorizacao", {"outraChave": outra})
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([nfe]))
        prot = campo(texto, "protNFe")
        self.assertEqual((campo(prot, "chNFe"), campo(prot, "cStat")), (outra, "100"))
        self.assertRegex(campo(prot, "nProt"), r"^\d{15}$")
        self.assertEqual(self.ultima()["resposta"]["schema"], "ok")
        # nothing was kept: the document itself is authorised next
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([nfe]))
        self.assertEqual(campo(campo(texto, "protNFe"), "chNFe"), chave(15))
        self.assertEqual(campo(campo(texto, "protNFe"), "cStat"), "100")

    def test_assincrona_recibo_e_consulta(self):
        nfes = [assinar(nfce(20)), assinar(nfce(21))]
        self.sim.roteiro("NfeRetAutorizacao", {"cStat": 105}, {"cStat": 105})
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe(nfes, sinc=False))
        self.assertEqual(campo(texto, "cStat"), "103", texto)
        nrec = campo(texto, "nRec")
        self.assertRegex(nrec, r"^\d{15}$")
        for esperado in ("105", "105", "104"):
            _, texto = self.sim.chamar("NfeRetAutorizacao", cons_reci(nrec))
            self.assertEqual(campo(texto, "cStat"), esperado)
            self.assert_verificacoes_ok(self.ultima(), "schema")
        prots = re.findall(r"<protNFe.*?</protNFe>", texto, re.S)
        self.assertEqual([campo(p, "chNFe") for p in prots], [chave(20), chave(21)])
        self.assertEqual([campo(p, "digVal") for p in prots], [digest(n) for n in nfes])
        _, texto = self.sim.chamar("NfeRetAutorizacao", cons_reci("351000000000999"))
        self.assertEqual(campo(texto, "cStat"), "106")

    def test_roteiro_103_numa_sincrona_e_protocolos_na_consulta(self):
        self.sim.roteiro("NfeAutorizacao", {"cStat": 103})
        self.sim.roteiro("NfeRetAutorizacao", {"protocolos": [100, 539]})
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([assinar(nfce(30))]))
        nrec = campo(texto, "nRec")
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([assinar(nfce(31))], sinc=False))
        _, texto = self.sim.chamar("NfeRetAutorizacao", cons_reci(nrec))
        self.assertEqual([campo(p, "cStat") for p in re.findall(r"<protNFe.*?</protNFe>", texto, re.S)], ["100"])

    def test_zipado(self):
        nfe = assinar(nfce(40))
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([nfe]), zip_=True)
        self.assertEqual(campo(campo(texto, "protNFe"), "cStat"), "100", texto)
        e = self.ultima()
        self.assert_verificacoes_ok(e, "gzip", "assinatura")
        self.assertTrue(e["acao"].endswith("/nfeAutorizacaoLoteZIP"))
        self.assertEqual(e["corpo"]["elemento"], "nfeDadosMsgZip")
        ns = WSDL + "NFeAutorizacao4"
        status, texto = self.sim.postar("/ws/NFCe_SP_H/NfeAutorizacao_4.00",
                                        envelope(ns, "bm8gZ3ppcA==", corpo="nfeDadosMsgZip"),
                                        acao=ns + "/nfeAutorizacaoLoteZIP")
        self.assertEqual(campo(texto, "cStat"), "225")
        self.assertEqual(self.recusa(self.ultima()), "gzip")

    def test_lote_sincrono_com_duas_notas(self):
        _, texto = self.sim.chamar("NfeAutorizacao", envi_nfe([assinar(nfce(50)), assinar(nfce(51))]))
        self.assertEqual(campo(texto, "cStat"), "452")

    def test_integrador_encaminha_pelo_metodo(self):
        nfe = assinar(nfce(60))
        ns = WSDL + "NFeAutorizacao4"
        status, texto = self.sim.postar("/integrador/HNfeAutorizacaoLote12", envelope(ns, envi_nfe([nfe])))
        self.assertEqual(campo(campo(texto, "protNFe"), "cStat"), "100", texto)
        e = self.ultima()
        self.assert_verificacoes_ok(e, "corpo", "acao", "schema", "assinatura", "ambiente")
        self.assertEqual((e["caminho"], e["integrador"], e["secao"]),
                         ("/integrador/HNfeAutorizacaoLote12", "HNfeAutorizacaoLote12", "NFCe_SP_H"))
        # production method, homologation document
        _, texto = self.sim.postar("/integrador/NfeAutorizacaoLote12", envelope(ns, envi_nfe([nfe])))
        self.assertEqual(campo(texto, "cStat"), "252")
        # an action is not what the forwarder sends
        self.sim.postar("/integrador/HNfeStatusServico2Soap12", envelope(WSDL + "NFeStatusServico4", cons_stat()),
                        tipo='application/soap+xml; charset=utf-8; action="x"')
        self.assertEqual(self.recusa(self.ultima()), "acao")


class ArquivoEEstado(unittest.TestCase):
    def test_arquivo_de_enderecos(self):
        sim = Simulador()
        try:
            ini = configparser.ConfigParser(interpolation=None)
            ini.optionxform = str
            ini.read(sim.ini, encoding="utf-8")
            base = "https://127.0.0.1:%d" % sim.porta
            self.assertEqual(ini["NFCe_SP_H"]["NfeStatusServico_4.00"],
                             base + "/ws/NFCe_SP_H/NfeStatusServico_4.00")
            self.assertEqual(ini["NFe_SP_P"]["NfeAutorizacao_3.10"], base + "/ws/NFe_SP_P/NfeAutorizacao_3.10")
            for secao in ("NFe_SVC-AN_H", "NFe_SVC-RS_H", "NFe_SVRS_H"):
                self.assertIn("NfeRetAutorizacao_4.00", ini[secao])
            self.assertIn("NFe_AN_H", ini)
            self.assertEqual(ini["NFCe_AC_H"]["Usar"], "NFCe_SVRS_H")
            self.assertEqual(ini["NFCe_CE_H"]["URL-QRCode"], base + "/nfce/qrcode")
            self.assertIn("URL-ConsultaNFCe_2.00", ini["NFCe_AC_H"])
            # every address answers on its own path
            _, texto = sim.chamar("NfeStatusServico", cons_stat(cuf=43), secao="NFCe_SVRS_H")
            self.assertEqual(campo(texto, "cStat"), "107")
        finally:
            sim.parar()

    def test_estado_persistente(self):
        pasta = tempfile.mkdtemp(prefix="sefaz-estado-")
        estado = os.path.join(pasta, "estado.json")
        nfe = assinar(nfce(70))
        try:
            for esperado in ("100", "204"):
                sim = Simulador(estado)
                try:
                    sim.relogio(RECEBIMENTO_UTC)
                    _, texto = sim.chamar("NfeAutorizacao", envi_nfe([nfe]))
                    self.assertEqual(campo(campo(texto, "protNFe"), "cStat"), esperado)
                finally:
                    sim.parar()
        finally:
            shutil.rmtree(pasta)


if __name__ == "__main__":
    unittest.main()

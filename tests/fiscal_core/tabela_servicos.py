#!/usr/bin/env python3
"""Checks the built-in endpoint table against the published endpoint lists,
written apart from the program. Arguments: the table's INI file and the
folder of the published lists (wsnfe_<version>_mod<model>.xml and
uri_consulta_nfce.json). Exits 1 listing every difference."""
import json
import re
import sys
import xml.etree.ElementTree as ET

# The sections: name, environment (None: both, same keys), "Usar" target
# (an "_*" suffix means the same environment), keys as service names with
# their versions ("-" marks the key without version).
SECOES = [
    ("NFe_AC", None, "NFe_SVRS_*", ""),
    ("NFe_AL", None, "NFe_SVRS_*", ""),
    ("NFe_AP", None, "NFe_SVRS_*", ""),
    ("NFe_AM", None, "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/3.10/4.00; NfeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10/4.00"),
    ("NFe_BA", "P", "", "NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/4.00; RecepcaoEvento 1.00/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_BA", "H", "", "NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/4.00; RecepcaoEvento 1.00/4.00; NfeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10/4.00"),
    ("NFe_CE", None, "NFe_SVRS_*", ""),
    ("NFe_DF", None, "NFe_SVRS_*", ""),
    ("NFe_ES", None, "NFe_SVRS_*", "NfeConsultaCadastro 2.00"),
    ("NFe_GO", None, "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/3.10/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_MA", "P", "NFe_SVAN_P", "NfeConsultaCadastro 2.00"),
    ("NFe_MA", "H", "NFe_SVAN_H", "NfeConsultaCadastro 2.0"),
    ("NFe_MG", "P", "", "NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/4.00; NfeConsultaProtocolo 2.00/4.00; NfeStatusServico 2.00/4.00; NfeConsultaCadastro 2.00/4.00; RecepcaoEvento 1.00/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_MG", "H", "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10; NfeConsultaProtocolo 2.00/3.10; NfeStatusServico 2.00/3.10; NfeConsultaCadastro 2.00/3.10/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00; NFeConsultaProtocolo 4.00; NFeInutilizacao 4.00; NFeStatusServico 4.00"),
    ("NFe_MS", "P", "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeConsultaCadastro 2.00/4.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_MS", "H", "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeConsultaCadastro 2.00/4.00; NfeInutilizacao 2.00/3.10; NfeConsultaProtocolo 2.00/3.10; NfeStatusServico 2.00/3.10; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00; NFeConsultaProtocolo 4.00; NFeStatusServico 4.00; NFeInutilizacao 4.00"),
    ("NFe_MT", "P", "", "NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/4.00; RecepcaoEvento 1.00/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_MT", "H", "", "NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/4.00; NfeConsultaProtocolo 2.00/4.00; NfeStatusServico 2.00/4.00; RecepcaoEvento 1.00/4.00; NfeConsultaCadastro 2.00/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_PA", None, "NFe_SVRS_*", ""),
    ("NFe_PB", None, "NFe_SVRS_*", ""),
    ("NFe_PE", "P", "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/3.10/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_PE", "H", "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeConsultaCadastro 4.00; NFeAutorizacao 4.00"),
    ("NFe_PI", None, "NFe_SVRS_*", ""),
    ("NFe_PR", "P", "", "RecepcaoEvento 1.00/4.00; NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; NfeConsultaCadastro 2.00/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_PR", "H", "", "RecepcaoEvento 1.00/4.00; NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; NfeConsultaCadastro 2.00/4.00; NfeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10/4.00"),
    ("NFe_RJ", None, "NFe_SVRS_*", ""),
    ("NFe_RN", None, "NFe_SVRS_*", ""),
    ("NFe_RO", None, "NFe_SVRS_*", ""),
    ("NFe_RS", None, "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; RecepcaoEvento 1.00/4.00; NfeConsultaCadastro 2.00/4.00; NFeAutorizacao 4.00"),
    ("NFe_RR", None, "NFe_SVRS_*", ""),
    ("NFe_SC", None, "NFe_SVRS_*", ""),
    ("NFe_SE", None, "NFe_SVRS_*", ""),
    ("NFe_SP", "P", "", "NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/4.00; RecepcaoEvento 1.00/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_SP", "H", "", "NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/4.00; RecepcaoEvento 1.00/4.00; NFeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10/4.00"),
    ("NFe_TO", None, "NFe_SVRS_*", ""),
    ("NFe_SVAN", None, "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeDownloadNF 1.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_SVRS", None, "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; RecepcaoEvento 1.00/4.00; NfeConsultaCadastro 2.00/4.00; NFeAutorizacao 4.00"),
    ("NFe_SVC-AN", None, "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NFeAutorizacao 4.00"),
    ("NFe_SVC-RS", "P", "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; RecepcaoEvento 1.00/4.00; NFeAutorizacao 4.00; NfeConsultaCadastro 4.00"),
    ("NFe_SVC-RS", "H", "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; RecepcaoEvento 1.00/4.00; NFeAutorizacao 4.00"),
    ("NFe_AN", None, "", "RecepcaoEvento 1.00/4.00; NFeDistribuicaoDFe 1.01; NfeConsultaDest 1.01; NfeDownloadNF 1.00"),
    ("NFCe_AC", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_AL", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_AP", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_AM", None, "", "NfeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeRecepcao 3.10; RecepcaoEvento 1.00/4.00; NfeStatusServico 3.10/4.00; NfeRetRecepcao 3.10; NfeInutilizacao 3.10/4.00; AdministrarCSCNFCe 1.00; URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_BA", None, "NFCe_SVRS_*", "URL-QRCode 1.00/2.00/-; URL-ConsultaNFCe 1.00/2.00/-"),
    ("NFCe_CE", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_DF", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_ES", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_GO", None, "", "RecepcaoEvento 1.00/4.00; NfeRecepcao 2.00; NfeRetRecepcao 2.00; NfeInutilizacao 2.00/3.10/4.00; NfeConsultaProtocolo 2.00/3.10/4.00; NfeStatusServico 2.00/3.10/4.00; NfeConsultaCadastro 2.00/3.10/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; AdministrarCSCNFCe 1.00; NFeAutorizacao 4.00; URL-QRCode -; URL-ConsultaNFCe 1.00/2.00/-"),
    ("NFCe_MA", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_MG", None, "", "NFeAutorizacao 4.00; NFeRetAutorizacao 4.00; NfeInutilizacao 4.00; NfeConsultaProtocolo 4.00; NfeStatusServico 4.00; RecepcaoEvento 4.00; URL-QRCode 2.00; URL-ConsultaNFCe 2.00"),
    ("NFCe_MS", "P", "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; RecepcaoEvento 1.00/4.00; NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; NfeConsultaCadastro 3.10/4.00; NFeAutorizacao 4.00; URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_MS", "H", "", "NfeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10/4.00; RecepcaoEvento 1.00/4.00; NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; NfeConsultaCadastro 3.10/4.00; URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_MT", None, "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeInutilizacao 3.10/4.00; RecepcaoEvento 1.00/4.00; NfeStatusServico 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NFeAutorizacao 4.00; URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_PA", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_PB", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_PE", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_PI", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_PR", None, "", "NfeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeInutilizacao 3.10/4.00; NfeStatusServico 3.10/4.00; RecepcaoEvento 1.00/4.00; NfeConsultaCadastro 4.00; URL-QRCode 1.00/2.00/-; URL-ConsultaNFCe 1.00/2.00/-"),
    ("NFCe_RJ", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_RN", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_RO", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_RS", None, "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeInutilizacao 3.10/4.00; NfeStatusServico 3.10/4.00; RecepcaoEvento 1.00/4.00; NFeAutorizacao 4.00; URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_RR", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_SC", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_SE", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_SP", "P", "", "NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; NfeConsultaCadastro 3.10; RecepcaoEvento 1.00/4.00; NfeAutorizacao 3.10/4.00; NFeRetAutorizacao 3.10; EventoEPEC 1.00; NfeRetAutorizacao 4.00; URL-QRCode 1.00/2.00/-; URL-ConsultaNFCe 1.00/-"),
    ("NFCe_SP", "H", "", "NfeInutilizacao 3.10; NfeConsultaProtocolo 3.10; NfeStatusServico 3.10/4.00; NfeConsultaCadastro 3.10; RecepcaoEvento 1.00/4.00; NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; EventoEPEC 1.00; NFeAutorizacao 4.00; NFeInutilizacao 4.00; NFeConsultaProtocolo 4.00; URL-QRCode 1.00/2.00/-; URL-ConsultaNFCe 1.00/-"),
    ("NFCe_TO", None, "NFCe_SVRS_*", "URL-QRCode -; URL-ConsultaNFCe 2.00/-"),
    ("NFCe_SVAN", None, "", ""),
    ("NFCe_SVRS", None, "", "NfeAutorizacao 3.10; NFeRetAutorizacao 3.10/4.00; NfeInutilizacao 3.10/4.00; NfeConsultaProtocolo 3.10/4.00; NfeStatusServico 3.10/4.00; RecepcaoEvento 1.00/4.00; NFeAutorizacao 4.00"),
]

SERVICOS_V4 = "NFeAutorizacao 4.00; NFeRetAutorizacao 4.00; NfeInutilizacao 4.00; NFeConsultaProtocolo 4.00; NFeStatusServico 4.00; RecepcaoEvento 4.00; CadConsultaCadastro 4.00"

# Namespaces and SOAP actions of the 4.00 services, written out in full.
NS = "http://www.portalfiscal.inf.br/nfe/wsdl/"
ESPERADO_V4 = {
    "WSDL_V4": {
        "NFeAutorizacao_4.00": NS + "NFeAutorizacao4",
        "NFeRetAutorizacao_4.00": NS + "NFeRetAutorizacao4",
        "NfeInutilizacao_4.00": NS + "NFeInutilizacao4",
        "NFeConsultaProtocolo_4.00": NS + "NFeConsultaProtocolo4",
        "NFeStatusServico_4.00": NS + "NFeStatusServico4",
        "RecepcaoEvento_4.00": NS + "NFeRecepcaoEvento4",
        "CadConsultaCadastro_4.00": NS + "CadConsultaCadastro4",
    },
    "SOAP_V4": {
        "NFeAutorizacao_4.00": "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote",
        "NFeRetAutorizacao_4.00": NS + "NFeRetAutorizacao4/nfeRetAutorizacaoLote",
        "NfeInutilizacao_4.00": NS + "NFeInutilizacao4/nfeInutilizacaoNF",
        "NFeConsultaProtocolo_4.00": NS + "NFeConsultaProtocolo4/nfeConsultaNF",
        "NFeStatusServico_4.00": NS + "NFeStatusServico4/nfeStatusServicoNF",
        "RecepcaoEvento_4.00": NS + "NFeRecepcaoEvento4/nfeRecepcaoEvento",
        "CadConsultaCadastro_4.00": NS + "CadConsultaCadastro4/consultaCadastro",
    },
    "WSDL_V4_SP": {
        "NFeAutorizacao_4.00": NS + "NfeAutorizacao4",
        "NFeRetAutorizacao_4.00": NS + "NfeRetAutorizacao4",
        "NfeInutilizacao_4.00": NS + "NfeInutilizacao4",
        "NFeConsultaProtocolo_4.00": NS + "NfeConsulta4",
        "NFeStatusServico_4.00": NS + "NfeStatusServico4",
        "RecepcaoEvento_4.00": NS + "RecepcaoEvento4",
        "CadConsultaCadastro_4.00": NS + "CadConsultaCadastro4",
    },
    "SOAP_V4_SP": {
        "NFeAutorizacao_4.00": NS + "NfeAutorizacao4/nfeAutorizacaoLote",
        "NFeRetAutorizacao_4.00": NS + "NfeRetAutorizacao4/nfeRetAutorizacaoLote",
        "NfeInutilizacao_4.00": NS + "NfeInutilizacao4/nfeInutilizacaoNF",
        "NFeConsultaProtocolo_4.00": NS + "NfeConsulta4/nfeConsultaNF",
        "NFeStatusServico_4.00": NS + "NfeStatusServico4/nfeStatusServicoNF",
        "RecepcaoEvento_4.00": NS + "RecepcaoEvento4/nfeRecepcaoEventoNF",
        "CadConsultaCadastro_4.00": NS + "CadConsultaCadastro4/consultaCadastro",
    },
}

COMENTARIO_NFE = ";;;;;;;;;;;;;; ENDERECOS DA NFe ;;;;;;;;;;;;;;;;"
COMENTARIO_NFCE = ";;;;;;;;;;;;;; ENDERECOS DA NFCe ;;;;;;;;;;;;;;;;"

erros = []


def erro(texto):
    erros.append(texto)


def chaves_de(texto):
    r = []
    for item in filter(None, (i.strip() for i in texto.split(";"))):
        servico, versoes = item.split(" ", 1)
        for v in versoes.split("/"):
            r.append(servico if v == "-" else servico + "_" + v)
    return r


def ler_ini(caminho):
    """Sections in order, each a list of (key, value); and the comments."""
    secoes, comentarios, atual = [], [], None
    with open(caminho, encoding="utf-8") as f:
        for n, linha in enumerate(f.read().split("\n"), 1):
            linha = linha.rstrip("\r")
            if linha.startswith(";"):
                comentarios.append((linha, len(secoes)))
            elif linha.startswith("["):
                atual = (linha[1:linha.index("]")], [])
                secoes.append(atual)
            elif linha.strip():
                if atual is None or "=" not in linha:
                    erro(f"linha {n} fora de seção ou sem '=': {linha!r}")
                    continue
                k, v = linha.split("=", 1)
                atual[1].append((k, v))
    return secoes, comentarios


def listas_publicadas(pasta):
    """(model, version) -> {(authoriser, 'P'|'H'): [(element, version, address)]}."""
    r = {}
    for modelo in ("55", "65"):
        for versao in ("3.10", "4.00"):
            raiz = ET.parse(f"{pasta}/wsnfe_{versao}_mod{modelo}.xml").getroot()
            tabela = {}
            for uf in raiz.iter("UF"):
                sigla = uf.findtext("sigla").strip()
                for amb, letra in (("producao", "P"), ("homologacao", "H")):
                    no = uf.find(amb)
                    if no is not None:
                        tabela[(sigla, letra)] = [(e.tag, e.get("version", ""), (e.text or "").strip()) for e in no]
            r[(modelo, versao)] = tabela
    return r


def centesimos(texto):
    return round(float(texto) * 100)


def publicado(listas, consulta, secao, chave, chaves):
    m = re.fullmatch(r"(NFe|NFCe)_(.+)_([PH])", secao)
    modelo = "55" if m.group(1) == "NFe" else "65"
    autorizador = {"SVC-AN": "SVCAN", "SVC-RS": "SVCRS"}.get(m.group(2), m.group(2))
    amb = m.group(3)
    servico, _, versao = chave.partition("_")
    if servico == "URL-ConsultaNFCe":
        return consulta["1" if amb == "P" else "2"].get(autorizador, "").strip()

    def elemento(lista, nome, filtro=lambda v: True):
        achados = [e for e in listas[(modelo, lista)].get((autorizador, amb), [])
                   if e[0].lower() == nome.lower() and filtro(e[1])]
        if len(achados) > 1:
            erro(f"{secao}/{chave}: {len(achados)} elementos {nome} na lista {lista}")
        return achados[0][2] if achados else ""

    if servico == "URL-QRCode":
        if versao == "1.00":
            return elemento("3.10", "NfeConsultaQR", lambda v: v == "100")
        return elemento("4.00", "NfeConsultaQR", lambda v: v == "200")
    nome = {"AdministrarCSCNFCe": "CscNFCe", "EventoEPEC": "RecepcaoEPEC"}.get(servico, servico)
    if versao == "4.00":
        return elemento("4.00", nome)
    if versao == "3.10":
        return elemento("3.10", nome)
    # A key of another version that is the highest of its service is what a
    # 4.00 request reaches: the current list names its address.
    acima = [k for k in chaves if k.lower().startswith(servico.lower() + "_")
             and centesimos(versao) < centesimos(k.partition("_")[2]) <= 400]
    if not acima and any(e[0].lower() == nome.lower()
                         for e in listas[(modelo, "4.00")].get((autorizador, amb), [])):
        return elemento("4.00", nome)
    return elemento("3.10", nome, lambda v: re.fullmatch(r"\d+(\.\d+)?", v) and centesimos(v) == centesimos(versao))


def main(ini, pasta):
    secoes, comentarios = ler_ini(ini)
    listas = listas_publicadas(pasta)
    with open(f"{pasta}/uri_consulta_nfce.json", encoding="utf-8") as f:
        consulta = json.load(f)

    esperadas = []
    for nome, amb, usar, chaves in SECOES:
        for a in ([amb] if amb else ["P", "H"]):
            esperadas.append((f"{nome}_{a}", usar.replace("*", a), chaves_de(chaves)))
    for nome in ("WSDL_V4", "SOAP_V4", "WSDL_V4_SP", "SOAP_V4_SP"):
        esperadas.append((nome, "", chaves_de(SERVICOS_V4)))

    if len(secoes) != 126:
        erro(f"{len(secoes)} seções em vez de 126")
    nomes = [s[0] for s in secoes]
    if len(set(n.lower() for n in nomes)) != len(nomes):
        erro("seções repetidas")
    if sorted(nomes) != sorted(e[0] for e in esperadas):
        erro(f"seções diferentes: sobram {sorted(set(nomes) - {e[0] for e in esperadas})}, "
             f"faltam {sorted({e[0] for e in esperadas} - set(nomes))}")

    textos = [c[0] for c in comentarios]
    if textos != [COMENTARIO_NFE, COMENTARIO_NFCE]:
        erro(f"comentários: {textos}")
    else:
        primeira_nfce = next(i for i, n in enumerate(nomes) if n.startswith("NFCe_"))
        if comentarios[0][1] != 0 or comentarios[1][1] != primeira_nfce or \
                any(n.startswith("NFe_") for n in nomes[primeira_nfce:]):
            erro("os comentários não abrem as seções de NF-e e de NFC-e")

    tabela = dict(secoes)
    valores = 0
    for nome, usar, chaves in esperadas:
        pares = tabela.get(nome)
        if pares is None:
            continue
        lidas = [k for k, _ in pares]
        if len(set(k.lower() for k in lidas)) != len(lidas):
            erro(f"{nome}: chave repetida")
        dados = dict(pares)
        alvo = dados.pop("Usar", "")
        if alvo != usar:
            erro(f"{nome}: Usar={alvo!r}, esperado {usar!r}")
        if sorted(dados) != sorted(chaves):
            erro(f"{nome}: chaves {sorted(dados)} em vez de {sorted(chaves)}")
        for chave, valor in dados.items():
            valores += 1
            if nome in ESPERADO_V4:
                certo = ESPERADO_V4[nome].get(chave)
            elif chave in chaves:
                certo = publicado(listas, consulta, nome, chave, list(dados))
            else:
                continue
            if valor != certo:
                erro(f"{nome}/{chave}: {valor!r}, publicado {certo!r}")
    if erros:
        print("\n".join(erros))
        return 1
    print(f"{len(secoes)} seções, {valores} valores conferidos")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

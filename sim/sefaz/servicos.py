"""The tax authority's side of the NF-e service contract, as the simulator
knows it: service names of the endpoint file, namespaces, SOAP actions,
result elements, message pairs and the answer texts it gives.

This is the simulator's own copy; it shares nothing with the program.
"""

NS_NFE = "http://www.portalfiscal.inf.br/nfe"
URL_WSDL = NS_NFE + "/wsdl/"
NS_SOAP12 = "http://www.w3.org/2003/05/soap-envelope"

# Schema package of each layout version in the reference folder.
PACOTE_SCHEMAS = {"4.00": "PL_009_V4", "3.10": "PL_008i2"}


class Servico:
    """One service of the endpoint file at one layout version."""

    def __init__(self, nome, pedido, resposta, ns4, op4, ns3, acao3, resultado3,
                 resultado3_zip=None, metodo_integrador=None, lote=False, versao_msg=None, schema=None,
                 assinado=None, corpo=None, chave_versao=None):
        self.nome = nome                  # key stem in the endpoint file
        self.pedido = pedido              # request root element
        self.resposta = resposta          # answer root element
        self.ns4, self.op4 = ns4, op4     # 4.00: namespace suffix, operation
        self.ns3, self.acao3 = ns3, acao3  # 3.10: namespace suffix, action suffix ("" = the namespace)
        self.resultado3 = resultado3      # 3.10: result element of the answer
        self.resultado3_zip = resultado3_zip
        self.metodo_integrador = metodo_integrador
        self.lote = lote                  # a batch of signed documents (schema code 225)
        self.versao_msg = versao_msg      # the message's own version, when not the layout's
        self.schema = schema or pedido    # stem of the request's schema file
        self.assinado = assinado          # element signed in the request ("infInut", "infEvento")
        self.corpo = corpo                # 4.00 body element wrapping an nfeDadosMsg, when not nfeDadosMsg
        self.chave_versao = chave_versao  # the endpoint file's only key version, when it is the message's

    def versao_da_mensagem(self, versao):
        return self.versao_msg or versao

    def namespace(self, versao):
        return URL_WSDL + (self.ns4 if versao == "4.00" else self.ns3)

    def acao(self, versao, zipado=False):
        ns = self.namespace(versao)
        if versao == "4.00":
            return ns + self.op4 + ("ZIP" if zipado else "")
        return ns + self.acao3 + ("LoteZip" if zipado else "")

    def resultado(self, versao, zipado=False):
        if versao == "4.00":
            return "nfeResultMsg"
        return self.resultado3_zip if zipado and self.resultado3_zip else self.resultado3


SERVICOS = {
    s.nome: s
    for s in (
        Servico("NfeStatusServico", "consStatServ", "retConsStatServ",
                "NFeStatusServico4", "/nfeStatusServicoNF",
                "NfeStatusServico2", "", "nfeStatusServicoNF2Result",
                metodo_integrador="NfeStatusServico2Soap12"),
        Servico("NfeAutorizacao", "enviNFe", "retEnviNFe",
                "NFeAutorizacao4", "/nfeAutorizacaoLote",
                "NfeAutorizacao", "", "nfeAutorizacaoLoteResult",
                resultado3_zip="nfeAutorizacaoLoteZipResult",
                metodo_integrador="NfeAutorizacaoLote12", lote=True),
        Servico("NfeRetAutorizacao", "consReciNFe", "retConsReciNFe",
                "NFeRetAutorizacao4", "/nfeRetAutorizacaoLote",
                "NfeRetAutorizacao", "", "nfeRetAutorizacaoLoteResult",
                metodo_integrador="NfeRetAutorizacaoLote12"),
        Servico("NfeConsultaProtocolo", "consSitNFe", "retConsSitNFe",
                "NFeConsultaProtocolo4", "/nfeConsultaNF",
                "NfeConsulta2", "", "nfeConsultaNF2Result",
                metodo_integrador="NfeConsulta2Soap12"),
        Servico("NfeInutilizacao", "inutNFe", "retInutNFe",
                "NFeInutilizacao4", "/nfeInutilizacaoNF",
                "NfeInutilizacao2", "", "nfeInutilizacaoNF2Result",
                metodo_integrador="NfeInutilizacao2Soap12", assinado="infInut"),
        Servico("NfeConsultaCadastro", "ConsCad", "retConsCad",
                "CadConsultaCadastro4", "/consultaCadastro",
                "CadConsultaCadastro2", "", "consultaCadastro2Result",
                metodo_integrador="CadConsultaCadastro2Soap12", versao_msg="2.00", schema="consCad"),
        Servico("RecepcaoEvento", "envEvento", "retEnvEvento",
                "NFeRecepcaoEvento4", "/nfeRecepcaoEvento",
                "RecepcaoEvento", "", "nfeRecepcaoEventoResult",
                metodo_integrador="RecepcaoEvento", versao_msg="1.00", assinado="infEvento"),
        Servico("NFeDistribuicaoDFe", "distDFeInt", "retDistDFeInt",
                "NFeDistribuicaoDFe", "/nfeDistDFeInteresse",
                "NFeDistribuicaoDFe", "/nfeDistDFeInteresse", "nfeDistDFeInteresseResult",
                versao_msg="1.01", corpo="nfeDistDFeInteresse", chave_versao="1.01"),
        Servico("NfeDownloadNF", "downloadNFe", "retDownloadNFe",
                "NfeDownloadNF", "/nfeDownloadNF",
                "NfeDownloadNF", "/nfeDownloadNF", "nfeDownloadNFResult", versao_msg="1.00", chave_versao="1.00"),
        Servico("AdministrarCSCNFCe", "admCscNFCe", "retAdmCscNFCe",
                "CscNFCe", "/admCscNFCe",
                "CscNFCe", "/admCscNFCe", "cscNFCeResult", versao_msg="1.00", chave_versao="1.00"),
    )
}

# The services of the national environment ("AN" sections), and those only it has.
SERVICOS_AN = ("RecepcaoEvento", "NFeDistribuicaoDFe", "NfeDownloadNF")
SO_AN = ("NFeDistribuicaoDFe", "NfeDownloadNF")

# Bahia kept its own status service for the NF-e of layout 3.10.
STATUS_BA_310 = Servico("NfeStatusServico", "consStatServ", "retConsStatServ",
                        "NFeStatusServico4", "/nfeStatusServicoNF",
                        "NfeStatusServico", "/NfeStatusServicoNF", "NfeStatusServicoNFResult")


def servico_da_secao(nome, modelo, uf, versao):
    if nome == "NfeStatusServico" and modelo == "NFe" and uf == "BA" and versao == "3.10":
        return STATUS_BA_310
    if uf == "AN":
        return SERVICOS.get(nome) if nome in SERVICOS_AN else None
    if nome in SO_AN:
        return None
    return SERVICOS.get(nome)


def servico_do_metodo(metodo):
    """The service and environment of an Integrador method name ("H" prefix:
    homologation)."""
    homologacao = metodo.startswith("H")
    nome = metodo[1:] if homologacao else metodo
    for s in SERVICOS.values():
        if s.metodo_integrador == nome:
            return s, ("2" if homologacao else "1")
    return None, None


# IBGE codes of the states the endpoint file names, and their UTC offsets.
UF_CODIGO = {"AC": 12, "AM": 13, "BA": 29, "CE": 23, "MG": 31, "MT": 51, "PR": 41,
             "RS": 43, "SC": 42, "SP": 35, "SVRS": 43, "SVC-AN": 91, "SVC-RS": 43, "AN": 91}
FUSO_UF = {"AC": -5, "AM": -4}

# Sections the endpoint file gets: model, state part, the versions served.
UFS_DIRETAS = ("SP", "BA", "RS", "CE", "PR", "MT")
UFS_REDIRECIONADAS = {"AC": "SVRS"}  # "Usar" to the shared authority

MOTIVOS = {
    100: "Autorizado o uso da NF-e",
    101: "Cancelamento de NF-e homologado",
    102: "Inutilização de número homologado",
    111: "Consulta cadastro com uma ocorrência",
    112: "Consulta cadastro com mais de uma ocorrência",
    128: "Lote de Evento Processado",
    135: "Evento registrado e vinculado a NF-e",
    136: "Evento registrado, mas não vinculado a NF-e",
    155: "Cancelamento homologado fora de prazo",
    217: "Rejeição: NF-e não consta na base de dados da SEFAZ",
    563: "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização",
    573: "Rejeição: Duplicidade de Evento",
    137: "Nenhum documento localizado",
    139: "Pedido de Download processado",
    140: "Download disponibilizado",
    150: "Consulta CSC realizada com sucesso",
    151: "Solicitação de novo CSC realizada com sucesso",
    152: "Revogação de CSC realizada com sucesso",
    153: "CSC não localizado",
    632: "Rejeição: Solicitação fora de prazo, a NF-e não está mais disponível para download",
    138: "Documento localizado",
    103: "Lote recebido com sucesso",
    104: "Lote processado",
    105: "Lote em processamento",
    106: "Lote não localizado",
    107: "Serviço em Operação",
    108: "Serviço Paralisado Momentaneamente (curto prazo)",
    109: "Serviço Paralisado sem Previsão",
    110: "Uso Denegado",
    150: "Autorizado o uso da NF-e, autorização fora de prazo",
    204: "Rejeição: Duplicidade de NF-e",
    215: "Rejeição: Falha no schema XML",
    225: "Rejeição: Falha no Schema XML do lote de NFe",
    242: "Rejeição: Cabeçalho - Falha no Schema XML",
    252: "Rejeição: Ambiente informado diverge do Ambiente de recebimento",
    297: "Rejeição: Assinatura difere do calculado",
    301: "Uso Denegado: Irregularidade fiscal do emitente",
    302: "Uso Denegado: Irregularidade fiscal do destinatário",
    303: "Uso Denegado: Destinatário não habilitado a operar na UF",
    452: "Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)",
    539: "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso",
    703: "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
    704: "Rejeição: NFC-e com Data-Hora de emissão atrasada",
}

# Protocols that authorise the use of the document (they carry nProt and
# occupy the number).
AUTORIZADOS = (100, 110, 150, 301, 302, 303)

# Event answers that register the event.
EVENTO_REGISTRADO = (135, 136, 155)
TP_CANCELAMENTO = "110111"
# The event schemas by type (an event of another type gets the generic one).
SCHEMA_EVENTO = {"110111": "envEventoCancNFe", "110110": "envCCe"}
XEVENTO = {"110111": "Cancelamento registrado", "110110": "Carta de Correção registrada"}

/*
 * Builds, signs and reads the request that voids a range of document numbers. DefinirURL must come
 * before DefinirDadosMsg, which puts the service version found there into the message, and before
 * DefinirServicoEAction, which completes the service names the lookup left empty. DefinirDadosMsg
 * leaves the signed message in FPDadosMsg and its ID in ID; the saving methods name their files by
 * that ID, and TratarResposta joins the same message with the answer into the proof.
 */
#include "nfe_services/nfe_inutilizacao.h"

#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "nfe_services/pcn_inut_nfe.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/arquivos.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr int kInutilizado = 102;
constexpr int kInutilizadoAntes = 563;

}  // namespace

TNFeInutilizacao::TNFeInutilizacao(TVIVaNFe& AOwner) : TNFeWebService(AOwner) {
    FCabecalho.tpAmb = TpcnTipoAmbiente::taHomologacao;
    TNFeInutilizacao::Clear();
}

// The base is cleared first, so the status, layout and file names set here are the ones that
// stand. DefinirURL looks up the service by this layout.
void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    FPArqEnv = "ped-inu";
    FPArqResp = "inu";
    LimparCabecalho(FCabecalho);
    FRecebimento = {};
    FXML_ProcInutNFe.clear();
}

void TNFeInutilizacao::SetJustificativa(const std::string& AValue) {
    // The length is checked after trimming: 10 letters padded with 10 spaces count as 10 and go to
    // LevantarErro.
    const std::string texto = Trim(AValue);
    if (texto.empty())
        LevantarErro("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    else if (TamanhoTexto(texto) < 15)
        LevantarErro(
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
            "caracteres");
    FJustificativa = texto;
}

void TNFeInutilizacao::DefinirURL() {
    const auto& c = *ConfiguracoesNFe();
    // Emptied before the model is checked, so an unknown Modelo throws without leaving the address
    // or service of an earlier call behind.
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    bool ok = false;
    const TpcnModeloDF modelo = TextoParaModeloDF(ok, std::to_string(Modelo));
    if (!ok) throw EVIVaNFeException("Modelo Inválido: " + std::to_string(Modelo));
    double versao = VersaoDFParaNumero(c.Geral().VersaoDF());
    NFeOwner().TVIVaDFe::LerServicoDeParams(ModeloDFParaNome(modelo), c.WebServices().UF(),
                                            c.WebServices().Ambiente, LayOutParaServico(FPLayout), versao,
                                            FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComPonto(versao);
}

void TNFeInutilizacao::DefinirServicoEAction() {
    const auto& c = *ConfiguracoesNFe();
    // From 4.00 on, a service or action given by the lookup stands, and only an empty one is
    // built. The action is built from the service, so the service has to be settled first.
    if (c.Geral().VersaoDF() >= TpcnVersaoDF::ve400) {
        if (FPServico.empty()) FPServico = UrlWsdl() + std::string(sefaz::kInutilizacao.ns4);
        if (FPSoapAction.empty()) FPSoapAction = FPServico + std::string(sefaz::kInutilizacao.operacao);
    } else if (c.WebServices().UFCodigo() == 29 && Modelo == 55 &&
               c.Geral().VersaoDF() == TpcnVersaoDF::ve310 &&
               c.Geral().FormaEmissao == TpcnTipoEmissao::teNormal) {
        // A service from the lookup is kept here, but the action is always rebuilt from it.
        if (FPServico.empty()) FPServico = UrlWsdl() + "NfeInutilizacao";
        FPSoapAction = FPServico + "/NfeInutilizacao";
    } else {
        // In the remaining cases both names are overwritten, whatever the lookup gave, and the
        // action equals the service with no operation added.
        FPServico = UrlWsdl() + "NfeInutilizacao2";
        FPSoapAction = FPServico;
    }
}

void TNFeInutilizacao::DefinirDadosMsg() {
    const auto& c = *ConfiguracoesNFe();
    TinutNFe inut;
    CopiarOpcoesGerador(inut.Gerador.Opcoes);
    inut.tpAmb = c.WebServices().Ambiente;
    inut.cUF = c.WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = FPVersaoServico;
    inut.GerarXML();
    AssinarDadosMsg(inut.Gerador.ArquivoFormatoXML, "inutNFe", "infInut",
                    "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
    // The envelope takes the message without the signer's declaration.
    FPDadosMsg = XMLSemDeclaracao(FPDadosMsg);
    // Taken once the XML is generated; until then PrefixoArquivo works with the ID of an earlier
    // request, or with none.
    ID = inut.ID;
}

void TNFeInutilizacao::PrepararIntegrador() { PrepararIntegradorVersaoDF("NfeInutilizacao2Soap12"); }

// Only the digits go into file names: an ID "ID3519" gives "3519".
std::string TNFeInutilizacao::PrefixoArquivo() { return Trim(ExtrairDigitos(ID)); }

std::string TNFeInutilizacao::PastaInutilizacao() {
    auto& arquivos = ConfiguracoesNFe()->Arquivos();
    return arquivos.SepararPorCNPJ ? arquivos.GetPathInu(CNPJ) : arquivos.GetPathInu();
}

// The base does its own saving first; this adds a copy named like "3519-ped-inu.xml" in the
// voiding folder, only when the general Salvar option is on.
void TNFeInutilizacao::GravarEnvio() {
    TNFeWebService::GravarEnvio();
    if (FPArqEnv.empty() || !ConfiguracoesNFe()->Geral().Salvar) return;
    DFeOwner().Gravar(PrefixoArquivo() + "-" + FPArqEnv + ".xml", FPDadosMsg, PastaInutilizacao());
}

void TNFeInutilizacao::GravarResposta() {
    TNFeWebService::GravarResposta();
    if (FPArqResp.empty() || !ConfiguracoesNFe()->Geral().Salvar) return;
    DFeOwner().Gravar(PrefixoArquivo() + "-" + FPArqResp + ".xml", FPRetWS, PastaInutilizacao());
}

bool TNFeInutilizacao::TratarResposta() {
    // The result tag differs between service versions, so the first filled one of the three is
    // taken.
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS,
                                    {"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
    ExigirResposta();

    TRetInutNFe ret;
    ret.Leitor.Arquivo = TextoDaResposta(FPRetWS);
    ret.LerXml();
    FCabecalho = ret;
    FRecebimento = ret;
    Protocolo = ret.nProt;
    FPMsg = FCabecalho.xMotivo;

    // Both codes produce the proof, but only 102 makes the method return true; a caller that gets
    // false on 563 can still read XML_ProcInutNFe.
    if (FCabecalho.cStat == kInutilizado || FCabecalho.cStat == kInutilizadoAntes) {
        // An XML document takes one declaration, at its start, so the answer loses its own here;
        // FPDadosMsg lost its own in DefinirDadosMsg.
        FXML_ProcInutNFe = std::string(kDeclaracaoXMLUTF8) + "<ProcInutNFe versao=\"" +
                           EscaparXML(FPVersaoServico) + "\" xmlns=\"" + kNamespaceNFe + "\">" + FPDadosMsg +
                           XMLSemDeclaracao(TextoDaResposta(FPRetWS)) + "</ProcInutNFe>";
        const std::string nome = PrefixoArquivo() + "-procInutNFe.xml";
        // Set even when the file is not saved, as saving hangs on the separate Arquivos().Salvar
        // option.
        NomeArquivo = IncluirBarra(PastaInutilizacao()) + nome;
        if (ConfiguracoesNFe()->Arquivos().Salvar)
            DFeOwner().Gravar(nome, FXML_ProcInutNFe, PastaInutilizacao());
    }
    return FCabecalho.cStat == kInutilizado;
}

std::string TNFeInutilizacao::MontarMsgLog() {
    return "Versão Layout: " + FCabecalho.versao +
           " \r\nAmbiente: " + TipoAmbienteParaTexto(FCabecalho.tpAmb) +
           " \r\nVersão Aplicativo: " + FCabecalho.verAplic +
           " \r\nStatus Código: " + std::to_string(FCabecalho.cStat) +
           " \r\nStatus Descrição: " + FCabecalho.xMotivo + " \r\nUF: " + SiglaUFPorCodigo(FCabecalho.cUF) +
           " \r\nRecebimento: " + DataHoraLog(FRecebimento.dhRecbto) + " \r\n";
}

}  // namespace pdv

/*
 * Asks for the full XML of a list of access keys and saves each document the reply marks as
 * available. The keys and the CNPJ come from a TDownloadNFe owned by the caller, copied into a
 * fresh request each time. Success is judged on the status of the whole reply, while saving is
 * decided document by document.
 */
#include "nfe_services/nfe_download_nfe.h"

#include "fiscal_core/texto_xml.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Compared with the status of the whole answer.
constexpr int kDownloadProcessado = 139;
// Compared with the status of each document inside the answer.
constexpr int kDownloadDisponivel = 140;

}  // namespace

// FDownload refers to the caller's object, which must outlive this one; changes made to it before
// the message is built go into the request.
TNFeDownloadNFe::TNFeDownloadNFe(TVIVaNFe& AOwner, TDownloadNFe& ADownload)
    : TNFeWebService(AOwner), FDownload(ADownload) {
    TNFeDownloadNFe::Clear();
}

void TNFeDownloadNFe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stDownloadNFe;
    FPLayout = TLayOut::LayNFeDownloadNFe;
    FPArqEnv = "ped-down-nfe";
    FPArqResp = "down-nfe";
    FretDownloadNFe = std::make_unique<TRetDownloadNFe>();
}

void TNFeDownloadNFe::DefinirServicoEAction() {
    FPServico = UrlWsdl() + std::string(sefaz::kDownloadNF.ns4);
    FPSoapAction = FPServico + std::string(sefaz::kDownloadNF.operacao);
}

void TNFeDownloadNFe::DefinirDadosMsg() {
    TDownloadNFe pedido;
    pedido.tpAmb = ConfiguracoesNFe()->WebServices().Ambiente;
    pedido.Versao = FPVersaoServico;
    pedido.CNPJ = FDownload.CNPJ;
    for (const auto& c : FDownload.Chaves) pedido.Chaves.Add().chNFe = c.chNFe;
    CopiarOpcoesGerador(pedido.Gerador.Opcoes);
    pedido.GerarXML();
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

// Needs a key already checked for 44 digits, since substr raises when the text is shorter than 6.
// In an access key the first 6 digits are the state (2) and the year and month (4), so the 14 from
// position 6 are the issuer's CNPJ. No name is given for the folder.
std::string TNFeDownloadNFe::PastaDownload(const TRetNFeCollectionItem& item) {
    auto& arquivos = ConfiguracoesNFe()->Arquivos();
    return arquivos.GetPathDownload("", item.chNFe.substr(6, 14),
                                    arquivos.EmissaoPathNFe ? item.dhEmi : Agora());
}

// An item that is unavailable or has a malformed key is passed over without stopping the others.
// The result can therefore be true with no file written, and the caller must look at each item's
// status.
bool TNFeDownloadNFe::TratarResposta() {
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS, {"nfeDownloadNFResult", "nfeResultMsg"});
    ExigirResposta();

    // One read serves the files and the fields (an escaped answer is decoded
    // once, as a whole; any other is read as received).
    FretDownloadNFe = std::make_unique<TRetDownloadNFe>();
    FretDownloadNFe->Leitor.Arquivo = TextoDaResposta(FPRetWS);
    FretDownloadNFe->LerXml();
    for (const auto& item : FretDownloadNFe->retNFe) {
        // A key from the answer names a file only as 44 digits.
        if (item.cStat != kDownloadDisponivel || item.chNFe.size() != 44 ||
            ExtrairDigitos(item.chNFe) != item.chNFe)
            continue;
        if (ConfiguracoesNFe()->Arquivos().Salvar)
            DFeOwner().Gravar(item.chNFe + "-nfe.xml", item.procNFe, PastaDownload(item));
    }
    FPMsg = FretDownloadNFe->xMotivo;
    return FretDownloadNFe->cStat == kDownloadProcessado;
}

std::string TNFeDownloadNFe::MontarMsgLog() {
    const TRetDownloadNFe& r = *FretDownloadNFe;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
           " \r\nStatus Descrição: " + r.xMotivo + " \r\nRecebimento: " + DataHoraLog(r.dhResp) + " \r\n";
}

// The exception's own text is not used; the user gets a fixed message.
std::string TNFeDownloadNFe::MontarMsgErro(const std::exception&) {
    return "WebService Download de NF-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace pdv

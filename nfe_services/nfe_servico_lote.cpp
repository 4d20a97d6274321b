/*
 * Chooses the version, endpoint and SOAP names of a batch or receipt request, and puts an answered
 * protocol into its document. PrepararServico has to come first, because FVersaoDF steers both the
 * endpoint lookup and the service names. DefinirURLLote comes next: it sets FPLayout and empties
 * or fills the names that DefinirServicoEAcaoLote then completes. On the answer side, a derived
 * service finds the document by key, checks the digest, copies the protocol and then builds and
 * saves the processed XML.
 */
#include "nfe_services/nfe_servico_lote.h"

#include <filesystem>

#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/texto.h"

namespace pdv {

TNFeServicoLote::TNFeServicoLote(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {
    FCabecalho.tpAmb = TpcnTipoAmbiente::taHomologacao;
}

void TNFeServicoLote::PrepararServico() {
    if (FNotasFiscais.Count() == 0) {
        FVersaoDF = ConfiguracoesNFe()->Geral().VersaoDF();
    } else {
        bool ok = false;
        FVersaoDF = NumeroParaVersaoDF(ok, FNotasFiscais[0].NFe().infNFe.ObterVersao());
    }
    TNFeWebService::PrepararServico();
    // The base step has saved the header element and may have cleared it by the configured
    // version; the document's version decides here instead. With 4.00 configured and a 3.10
    // document, the base clears it and this line brings it back from FOldHeaderElement.
    FPHeaderElement = FVersaoDF < TpcnVersaoDF::ve400 ? FOldHeaderElement : "";
}

void TNFeServicoLote::DefinirURLLote(bool Recibo) {
    const auto& c = *ConfiguracoesNFe();
    TpcnModeloDF modelo = c.Geral().ModeloDF();
    int cUF = c.WebServices().UFCodigo();
    if (FNotasFiscais.Count() > 0) {
        const TNFe& nfe = FNotasFiscais[0].NFe();
        bool ok = false;
        modelo = TextoParaModeloDF(ok, std::to_string(nfe.Ide.modelo));
        cUF = nfe.Ide.cUF;
        // Stops the request before an endpoint is looked up, so a document made for one
        // environment is not sent to the other.
        if (nfe.Ide.tpAmb != c.WebServices().Ambiente)
            throw EVIVaNFeException(
                "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                "(Configuracoes.WebServices.Ambiente)");
    }
    FCabecalho.tpAmb = c.WebServices().Ambiente;
    const bool autorizacao = NFeOwner().EhAutorizacao(FVersaoDF, modelo, cUF);
    if (Recibo)
        FPLayout = autorizacao ? TLayOut::LayNfeRetAutorizacao : TLayOut::LayNfeRetRecepcao;
    else
        FPLayout = autorizacao ? TLayOut::LayNfeAutorizacao : TLayOut::LayNfeRecepcao;

    const std::string uf = SecaoDaUF(cUF);
    // Emptied so that nothing of an earlier request remains. DefinirServicoEAcaoLote relies on it:
    // it fills the 4.00 names only when they are empty, and it appends a suffix to the action.
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    // Goes into the lookup as the document's version and is read again afterwards for
    // FPVersaoServico.
    double versao = VersaoDFParaNumero(FVersaoDF);
    NFeOwner().TVIVaDFe::LerServicoDeParams(ModeloDFParaNome(modelo), uf, FCabecalho.tpAmb,
                                            LayOutParaServico(FPLayout), versao, FPURL, FPServico,
                                            FPSoapAction);
    FPVersaoServico = VersaoComPonto(versao);
}

// Example: a zipped batch in version 3.10 with the authorisation layout gets the service
// "NfeAutorizacao", the same text plus "LoteZip" as its action, and the body element
// nfeDadosMsgZip. In 4.00 the action's suffix is "ZIP".
void TNFeServicoLote::DefinirServicoEAcaoLote(bool Recibo, bool Zipado) {
    const sefaz::TServicoSefaz& s4 = Recibo ? sefaz::kRetAutorizacao : sefaz::kAutorizacao;
    switch (FPLayout) {
        case TLayOut::LayNfeRecepcao:
            FPServico = UrlWsdl() + "NfeRecepcao2";
            FPSoapAction = FPServico;
            break;
        case TLayOut::LayNfeRetRecepcao:
            FPServico = UrlWsdl() + "NfeRetRecepcao2";
            FPSoapAction = FPServico;
            break;
        default:
            if (FVersaoDF < TpcnVersaoDF::ve400) {
                FPServico = UrlWsdl() + (Recibo ? "NfeRetAutorizacao" : "NfeAutorizacao");
                FPSoapAction = FPServico;
            } else {
                // Names found by the lookup win; the constants only fill gaps. The service comes
                // first because the action is built on it.
                if (FPServico.empty()) FPServico = UrlWsdl() + std::string(s4.ns4);
                if (FPSoapAction.empty()) FPSoapAction = FPServico + std::string(s4.operacao);
            }
            break;
    }
    // A receipt query is never zipped and leaves FPBodyElement as it was.
    if (Recibo) return;
    if (Zipado) {
        FPSoapAction += FVersaoDF < TpcnVersaoDF::ve400 ? "LoteZip" : "ZIP";
        FPBodyElement = "nfeDadosMsgZip";
    } else {
        FPBodyElement = "nfeDadosMsg";
    }
}

// Compares digits only, so a prefix or separators in the answer's key do not matter. The pointer
// refers into FNotasFiscais, which keeps the document; callers must handle null.
NotaFiscal* TNFeServicoLote::NotaDaChave(const std::string& chNFe) const {
    const std::string chave = ExtrairDigitos(chNFe);
    for (int i = 0; i < FNotasFiscais.Count(); ++i)
        if (FNotasFiscais[i].NumID() == chave) return &FNotasFiscais[i];
    return nullptr;
}

std::string TNFeServicoLote::ErroProtocoloDeOutraNFe(const std::string& chNFe) {
    // Digits only, at most a key's length: the text came from outside.
    const std::string chave = ExtrairDigitos(chNFe).substr(0, 44);
    return "A resposta da SEFAZ não traz o protocolo de nenhuma das NF-e enviadas (protocolo recebido para a "
           "chave " +
           (chave.empty() ? std::string("não informada") : chave) + ").";
}

void TNFeServicoLote::ConferirDigest(NotaFiscal& Nota, const std::string& digVal) const {
    // An empty digVal is not compared, so a protocol without a digest does not raise.
    if (ConfiguracoesNFe()->Geral().ValidarDigest && !digVal.empty() &&
        Nota.NFe().signature.DigestValue != digVal)
        throw EVIVaNFeException("DigestValue do documento " + Nota.NumID() + " não confere.");
}

void TNFeServicoLote::CopiarProtocolo(NotaFiscal& Nota, const TProtocolo& P) {
    // Each listed field is overwritten, also with an empty value, so nothing of an earlier
    // protocol mixes with the new one.
    TProcNFe& proc = Nota.NFe().procNFe;
    proc.tpAmb = P.tpAmb;
    proc.verAplic = P.verAplic;
    proc.chNFe = P.chNFe;
    proc.dhRecbto = P.dhRecbto;
    proc.dhRecbtoOffsetMinutos = P.dhRecbtoOffsetMinutos;
    proc.nProt = P.nProt;
    proc.digVal = P.digVal;
    proc.cStat = P.cStat;
    proc.xMotivo = P.xMotivo;
}

void TNFeServicoLote::GerarProcessoESalvar(NotaFiscal& Nota, const std::string& XMLprotNFe) {
    TProcNFe proc;
    // The signed XML becomes an inner element of the new document, and XML allows a declaration
    // only at the very start.
    proc.XML_NFe = XMLSemDeclaracao(Nota.XMLAssinado());
    proc.XML_prot = XMLprotNFe;
    proc.Versao = FPVersaoServico;
    CopiarOpcoesGerador(proc.Gerador.Opcoes);
    proc.GerarXML();
    // Has to precede the save, which writes XMLOriginal to an existing file.
    Nota.SetXMLOriginal(proc.Gerador.ArquivoFormatoXML);
    SalvarAutorizada(Nota);
}

void TNFeServicoLote::SalvarAutorizada(NotaFiscal& Nota) {
    const auto& arquivos = ConfiguracoesNFe()->Arquivos();
    if (!arquivos.Salvar || (arquivos.SalvarApenasNFeProcessadas && !Nota.Processada())) return;
    std::string gravado;
    std::error_code ec;
    // The error_code form makes a failed check count as "no such file" instead of throwing.
    if (!Nota.NomeArq().empty() && std::filesystem::exists(Nota.NomeArq(), ec)) {
        DFeOwner().Gravar(Nota.NomeArq(), Nota.XMLOriginal());
        gravado = Nota.NomeArq();
    }
    // If the existing file already has the calculated name, one write is enough. If it lies
    // elsewhere, both files end up written; if there was none, gravado is empty and only the
    // calculated one is written.
    if (gravado != Nota.CalcularNomeArquivoCompleto()) Nota.GravarXML();
}

std::string TNFeServicoLote::PrefixoDoNumero(const std::string& Numero) {
    // A number from the authority goes into a file name only as digits.
    const std::string digitos = ExtrairDigitos(Trim(Numero));
    return digitos.empty() ? TNFeWebService::PrefixoArquivo() : digitos;
}

}  // namespace pdv

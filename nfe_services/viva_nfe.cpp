/*
 * Ties the NF-e component together: it builds the parts it owns, keeps a two-way link with the
 * DANFE printer, and turns the settings into schema names, service addresses and versions. Lookups
 * go from a layout to its service name, then to the base class together with the document model,
 * state, environment and version read from Configuracoes(). The printer link and the status are
 * the state changed here after construction. The remaining methods sort XML text and answer codes
 * by fixed lists and touch no state.
 */
#include "nfe_services/viva_nfe.h"

#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_cce_nfe.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "nfe_services/viva_nfe_danfe_class.h"
#include "nfe_services/web_services.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

TVIVaNFe::TVIVaNFe(TVIVaComponent* AOwner) : TVIVaDFe(AOwner) {
    FNotasFiscais = std::make_unique<TNotasFiscais>(this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>(this);
    FEventoNFe = std::make_unique<TEventoNFe>();
    FDownloadNFe = std::make_unique<TDownload>(this);
    FWebServices = std::make_unique<TWebServices>(*this);
}

// Defaulted here, where the included headers give the full types that the unique_ptr members must
// delete.
TVIVaNFe::~TVIVaNFe() = default;

std::unique_ptr<TConfiguracoes> TVIVaNFe::CriarConfiguracoes() {
    return std::make_unique<TConfiguracoesNFe>(this);
}

std::string TVIVaNFe::GetNomeModeloDFe() { return ModeloDFParaNome(Configuracoes().Geral().ModeloDF()); }

std::string TVIVaNFe::GetNameSpaceURI() { return kNamespaceNFe; }

// --- DANFE link ---------------------------------------------------------

void TVIVaNFe::DefinirDANFE(TVIVaNFeDANFEClass* AValue) {
    // Setting the same printer again does nothing, which also stops the mutual calls between the
    // two partners.
    if (AValue == FDANFE) return;
    TVIVaNFeDANFEClass* antigo = FDANFE;
    if (antigo) antigo->RemoveFreeNotification(this);
    // Stored before the partners are told, so their calls back find the
    // link already in place and end there.
    FDANFE = AValue;
    // The same object under a second pointer, the one TratarNotificacao compares with the
    // departing component; both must change together.
    FDANFEComponente = AValue;
    // The old printer is released only if it still points here; one already linked to another
    // component keeps that link.
    if (antigo && antigo->VIVaNFe() == this) antigo->DefinirVIVaNFe(nullptr);
    if (AValue) {
        // Asks to be told when the printer goes away, so that TratarNotificacao can drop the
        // pointer before it dangles.
        AValue->FreeNotification(this);
        AValue->DefinirVIVaNFe(this);
    }
}

void TVIVaNFe::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaDFe::TratarNotificacao(AComponent, Operation);
    // Only the linked printer: another one going away leaves the link alone.
    if (Operation == opRemove && FDANFEComponente && AComponent == FDANFEComponente) {
        // Only the pointers are cleared; the printer is being removed, so nothing is called on it.
        FDANFE = nullptr;
        FDANFEComponente = nullptr;
    }
}

// --- status and e-mail --------------------------------------------------

void TVIVaNFe::SetStatus(TStatusVIVaNFe stNewStatus) {
    // Repeating the current status fires no event; otherwise the new value is stored first, so a
    // handler sees it.
    if (stNewStatus == FStatus) return;
    FStatus = stNewStatus;
    if (OnStatusChange) OnStatusChange(*this);
}

void TVIVaNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                           const std::vector<std::string>* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const std::vector<std::string>* sReplyTo) {
    SetStatus(TStatusVIVaNFe::stNFeEmail);
    try {
        TVIVaDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo);
    } catch (...) {
        // Both ways out end in stIdle, not in the status held before the call, and the caller
        // still gets the exception.
        SetStatus(TStatusVIVaNFe::stIdle);
        throw;
    }
    SetStatus(TStatusVIVaNFe::stIdle);
}

// --- schemas ------------------------------------------------------------

TSchemaNFe TVIVaNFe::IdentificaSchema(const std::string& AXML) {
    // In this order: a document that also carries events is a document.
    if (AXML.find("<infNFe") != std::string::npos) return TSchemaNFe::schNfe;
    // The markers have no closing bracket, so tags carrying attributes match too.
    if (AXML.find("<infCanc") != std::string::npos) return TSchemaNFe::schcancNFe;
    if (AXML.find("<infInut") != std::string::npos) return TSchemaNFe::schInutNFe;
    // Text with none of the markers, empty text included, counts as a document.
    if (AXML.find("<infEvento") == std::string::npos) return TSchemaNFe::schNfe;

    const std::string evento = Trim(TextoEntreMarcas(AXML, "<tpEvento>", "</tpEvento>"));
    if (evento == "110111") return TSchemaNFe::schEnvEventoCancNFe;
    if (evento == "210200" || evento == "210210" || evento == "210220" || evento == "210240")
        return TSchemaNFe::schEnvConfRecebto;
    if (evento == "110140") return TSchemaNFe::schEnvEPEC;
    // Any other event code ends here: 210240 was caught above, but 110110 would give schEnvCCe.
    return TSchemaNFe::schEnvCCe;
}

// An unknown service name gives an empty string, which GerarNomeArqSchema takes as "no schema".
std::string TVIVaNFe::SchemaDoServico(const std::string& NomeServico) {
    bool ok = false;
    const TLayOut layout = ServicoParaLayOut(ok, NomeServico);
    return ok ? SchemaParaTexto(LayOutParaSchema(layout)) : std::string();
}

std::string TVIVaNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
    const std::string schema = SchemaDoServico(LayOutParaServico(ALayOut));
    if (schema.empty()) return {};
    std::string arquivo;
    // The name comes back through arquivo, which stays empty unless this call fills it.
    EscolherArquivoSchema(schema, VersaoServico, arquivo);
    return arquivo;
}

// --- endpoints ----------------------------------------------------------

std::string TVIVaNFe::LerVersaoDeParams(TLayOut LayOutServico) {
    auto& c = Configuracoes();
    const double versao = TVIVaDFe::LerVersaoDeParams(
        GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente, LayOutParaServico(LayOutServico),
        VersaoDFParaNumero(c.Geral().VersaoDF()));
    // A version of zero or less is passed on as 0; the number otherwise goes through whole
    // hundredths, 4.00 as 400.
    return CentesimosParaVersao(versao > 0 ? VersaoParaCentesimos(versao) : 0);
}

void TVIVaNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL,
                                  std::string& Servico, std::string& SoapAction) {
    auto& c = Configuracoes();
    std::string uf;
    // In SVC emission the contingency name replaces the state in the lookup: with teSVCRS,
    // "SVC-RS" is searched whatever UF() holds.
    switch (c.Geral().FormaEmissao) {
        case TpcnTipoEmissao::teSVCAN:
            uf = "SVC-AN";
            break;
        case TpcnTipoEmissao::teSVCRS:
            uf = "SVC-RS";
            break;
        default:
            uf = c.WebServices().UF();
            break;
    }
    Versao = VersaoDFParaNumero(c.Geral().VersaoDF());
    // Emptied first so that values from an earlier call cannot pass for this lookup's result.
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TVIVaDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente,
                                 LayOutParaServico(LayOutServico), Versao, URL, Servico, SoapAction);
}

// --- answers ------------------------------------------------------------

bool TVIVaNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) const {
    // The state code matters only for NFC-e in 3.10: there 13 gives false and 35 gives true, while
    // 4.00 accepts every model and state.
    switch (AVersao) {
        case TpcnVersaoDF::ve310:
            return AModelo != TpcnModeloDF::moNFCe || AUFCodigo != 13;
        case TpcnVersaoDF::ve400:
            return true;
        default:
            return false;
    }
}

bool TVIVaNFe::CstatConfirmada(int AValue) {
    // A closed list: any other code, such as kDuplicidade (204), is not confirmed.
    switch (AValue) {
        case 100:
        case 110:
        case 150:
        case 301:
        case 302:
        case 303:
            return true;
        default:
            return false;
    }
}

bool TVIVaNFe::CstatProcessado(int AValue) { return CstatConfirmada(AValue); }

// Shares no code with CstatConfirmada, so one answer is never both confirmed and cancelled.
bool TVIVaNFe::CstatCancelada(int AValue) { return AValue == 101 || AValue == 151 || AValue == 155; }

}  // namespace pdv

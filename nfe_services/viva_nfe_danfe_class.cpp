/*
 * Keeps a receipt printer paired with one NF-e component and turns document data into the texts
 * and the folder a concrete printer uses. Linking runs both ways: the setter here stores its own
 * side first and returns at once on an equal value, which ends the exchange of calls. The PDF
 * folder is worked out on each call from the component's current documents and file settings, so
 * it can change between calls. The text functions only read the option fields, and the two-line
 * forms build on the single-value formatters.
 */
#include "nfe_services/viva_nfe_danfe_class.h"

#include "fiscal_core/viva_dfe_util.h"
#include "fiscal_core/viva_validador.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/viva_nfe.h"
#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// A fixed number of decimals with thousands grouping (",0.00"); 0 decimals
// is "0", without grouping.
std::string MascaraDecimais(int casas) {
    return casas <= 0 ? std::string("0") : ",0." + std::string(static_cast<std::size_t>(casas), '0');
}

// Adds one part of a reference: the label once per kind, the parts of a
// kind joined by ", ".
void AdicionarReferencia(std::string& texto, const std::string& rotulo, const std::string& valor) {
    // Two NF-e entries A and B and then a CT-e C build "NFe Ref.:(A)", then "NFe Ref.:(A), (B)",
    // then "NFe Ref.:(A), (B), CTe Ref.:(C)".
    if (texto.empty())
        texto = rotulo;
    else if (texto.find(rotulo) != std::string::npos)
        texto += ", ";
    else
        texto += ", " + rotulo;
    texto += "(" + valor + ")";
}

// Characters 21 and 22 of an access key hold the document model, after the state (2), year and
// month (4) and CNPJ (14). Text there that is no number counts as 0 and takes the NFe label.
std::string RotuloChaveReferenciada(const std::string& chave) {
    switch (TextoParaInteiro(CopiarTexto(chave, 21, 2)).value_or(0)) {
        case 59:
            return "CFe-SAT Ref.:";
        case 65:
            return "NFCe Ref.:";
        default:
            return "NFe Ref.:";
    }
}

}  // namespace

TVIVaNFeDANFEClass::TVIVaNFeDANFEClass(TVIVaComponent* AOwner) : TVIVaComponent(AOwner) {}

TVIVaNFeDANFEClass::~TVIVaNFeDANFEClass() = default;

// --- link ---------------------------------------------------------------

void TVIVaNFeDANFEClass::DefinirVIVaNFe(TVIVaComponent* AValue) {
    if (AValue == FVIVaNFeComponente) return;
    TVIVaNFe* novo = nullptr;
    if (AValue) {
        // Checked before anything is changed, so a wrong type raises with the old link still
        // whole. A null AValue skips the check and just unlinks.
        novo = dynamic_cast<TVIVaNFe*>(AValue);
        if (!novo) throw EVIVaNFeException("VIVaDANFE.NFE deve ser do tipo TVIVaNFe");
    }
    TVIVaNFe* antigo = FVIVaNFe;
    if (antigo) antigo->RemoveFreeNotification(this);
    // Stored before the partners are told, so their calls back find the
    // link already in place and end there.
    FVIVaNFe = novo;
    FVIVaNFeComponente = AValue;
    // The old partner is told only while it still points here; if it has already moved to another
    // printer, that link must stay.
    if (antigo && antigo->DANFE() == this) antigo->DefinirDANFE(nullptr);
    if (novo) {
        // Asks for the removal notice TratarNotificacao waits for; without it both pointers would
        // outlive the component.
        novo->FreeNotification(this);
        novo->DefinirDANFE(this);
    }
}

void TVIVaNFeDANFEClass::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaComponent::TratarNotificacao(AComponent, Operation);
    // Both pointers are cleared together, since PathPDF tests only FVIVaNFe and the setter
    // compares only FVIVaNFeComponente.
    if (Operation == opRemove && FVIVaNFeComponente && AComponent == FVIVaNFeComponente) {
        FVIVaNFe = nullptr;
        FVIVaNFeComponente = nullptr;
    }
}

// --- PDF folder ---------------------------------------------------------

void TVIVaNFeDANFEClass::DefinirPathPDF(const std::string& AValue) {
    // Trimmed first: blanks ended with "/" would read as the root folder.
    const std::string pasta = Trim(AValue);
    // Blank is stored without a slash, so that PathPDF can still tell it from a folder and use its
    // default.
    FPathPDF = pasta.empty() ? pasta : IncluirBarra(pasta);
}

std::string TVIVaNFeDANFEClass::PathPDF() const {
    std::string pasta = Trim(FPathPDF);
    if (pasta.empty()) pasta = PathApp() + "pdf";
    // The PDF files beside the documents: the sub-folders of the component's
    // first document.
    if (UsarSeparadorPathPDF && FVIVaNFe && FVIVaNFe->NotasFiscais().Count() > 0) {
        // Only the first document decides the date, model and CNPJ, so a mixed batch shares one
        // folder.
        const TNFe& nfe = FVIVaNFe->NotasFiscais().Items(0).NFe();
        TArquivosConfNFe& arquivos = FVIVaNFe->Configuracoes().Arquivos();
        // With EmissaoPathNFe off the current time is used, so the same document printed on
        // another day can get another path.
        const TDateTime data = arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : Agora();
        std::string literal;
        if (arquivos.AdicionarLiteral) {
            // Model 0 falls back on the name of the configured model; a model other than 0, 55 and
            // 65 leaves the literal empty.
            if (nfe.Ide.modelo == 0)
                literal = FVIVaNFe->GetNomeModeloDFe();
            else if (nfe.Ide.modelo == 55)
                literal = "NFe";
            else if (nfe.Ide.modelo == 65)
                literal = "NFCe";
        }
        pasta = arquivos.GetPath(pasta, literal, nfe.Emit.CNPJCPF, data, literal);
    }
    return IncluirBarra(pasta);
}

// --- print operations ---------------------------------------------------

void TVIVaNFeDANFEClass::NaoImplementado(const char* Rotulo) const {
    throw EVIVaNFeException(std::string(Rotulo) + " não implementado em: " + className());
}

void TVIVaNFeDANFEClass::ImprimirDANFE(const TNFe*) { NaoImplementado("Imprimir"); }
void TVIVaNFeDANFEClass::ImprimirDANFECancelado(const TNFe*) { NaoImplementado("ImprimirCancelado"); }
void TVIVaNFeDANFEClass::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirResumido"); }
void TVIVaNFeDANFEClass::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TVIVaNFeDANFEClass::ImprimirDANFEResumidoPDF(const TNFe*) {
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TVIVaNFeDANFEClass::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TVIVaNFeDANFEClass::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TVIVaNFeDANFEClass::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TVIVaNFeDANFEClass::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }

// --- texts --------------------------------------------------------------

std::string TVIVaNFeDANFEClass::FormatQuantidade(const Currency& dValor, bool dForcarDecimais) const {
    // A negative value has no positive fraction either: it prints plain too.
    const bool fracaoPositiva = dValor.Raw() % 10000 > 0;
    // Raw counts ten-thousandths, so the remainder is the fraction: 1.5 is 15000 and leaves 5000,
    // 3 is 30000 and leaves 0, -1.5 leaves -5000. Unless decimals are forced, the last two take
    // this short mask, whatever CasasDecimais says.
    if (!fracaoPositiva && !dForcarDecimais) return FormatarNumero("0.####", dValor);
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return FormatarNumero(CasasDecimais._Mask_qCom, dValor);
    return FormatarNumero(MascaraDecimais(CasasDecimais._qCom()), dValor);
}

std::string TVIVaNFeDANFEClass::FormatValorUnitario(const TDecimal10& dValor) const {
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return FormatarNumero(CasasDecimais._Mask_vUnCom, dValor);
    // Unlike an unforced quantity, a whole price keeps its decimals: 3 prints as "3,00" by
    // default.
    return FormatarNumero(MascaraDecimais(CasasDecimais._vUnCom()), dValor);
}

std::string TVIVaNFeDANFEClass::ManterCodigo(const std::string& scEAN, const std::string& scProd) const {
    const std::string ean = Trim(scEAN);
    // Upper-cased for the test, so "sem gtin" in any case also falls through to the product code.
    if (UsaCodigoEanImpressao && !ean.empty() && MaiusculasPt(ean) != "SEM GTIN") return ean;
    return Trim(scProd);
}

std::string TVIVaNFeDANFEClass::ManterNomeImpresso(const std::string& sXNome,
                                                   const std::string& sXFant) const {
    return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

std::string TVIVaNFeDANFEClass::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const {
    std::string r = Trim(sUCom);
    const std::string trib = Trim(sUTrib);
    if (!trib.empty()) r += "\n" + trib;
    return r;
}

std::string TVIVaNFeDANFEClass::ManterQuantidades(const Currency& dQCom, const Currency& dQTrib) const {
    // Decimals are forced so that both lines follow one format: 2 and 12 give "2,00" over "12,00"
    // by default. A taxable quantity of zero or less adds no second line.
    std::string r = FormatQuantidade(dQCom, true);
    if (dQTrib > Currency()) r += "\n" + FormatQuantidade(dQTrib, true);
    return r;
}

std::string TVIVaNFeDANFEClass::ManterValoresUnitarios(const TDecimal10& dVCom,
                                                       const TDecimal10& dVTrib) const {
    std::string r = FormatValorUnitario(dVCom);
    if (dVTrib > TDecimal10()) r += "\n" + FormatValorUnitario(dVTrib);
    return r;
}

std::string TVIVaNFeDANFEClass::ManterDocreferenciados(const TNFe& aNFE, bool bImprimirDadosDocReferenciados,
                                                       const std::string& sQuebraLinha) const {
    if (!bImprimirDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0) return {};
    std::string texto;
    for (const auto& ref : aNFE.Ide.NFref) {
        // The tests are independent, not alternatives: an entry with more than one kind filled
        // adds each of them.
        if (!ref.refNFe.empty())
            AdicionarReferencia(texto, RotuloChaveReferenciada(ref.refNFe), AgruparChaveAcesso(ref.refNFe));
        if (!ref.refCTe.empty()) AdicionarReferencia(texto, "CTe Ref.:", AgruparChaveAcesso(ref.refCTe));
        if (ref.RefECF.modelo != TpcnECFModRef::ECFModRefVazio)
            AdicionarReferencia(texto, "ECF Ref.:",
                                "modelo: " + ECFModRefParaTexto(ref.RefECF.modelo) +
                                    " ECF: " + ref.RefECF.nECF + " COO: " + ref.RefECF.nCOO);
        // The CNPJ marks this reference as filled; RefNFP below is marked by a number above 0
        // instead.
        if (!ref.RefNF.CNPJ.empty())
            AdicionarReferencia(texto, "NF Ref.:",
                                "série: " + std::to_string(ref.RefNF.serie) +
                                    " número: " + std::to_string(ref.RefNF.nNF) +
                                    " emit: " + FormatarCNPJouCPFTexto(ref.RefNF.CNPJ) +
                                    " modelo: " + std::to_string(ref.RefNF.modelo));
        if (ref.RefNFP.nNF > 0)
            AdicionarReferencia(
                texto, "NFP Ref.:",
                "série: " + std::to_string(ref.RefNFP.serie) + " número: " + std::to_string(ref.RefNFP.nNF) +
                    " modelo: " + ref.RefNFP.modelo + " emit: " + FormatarCNPJouCPFTexto(ref.RefNFP.CNPJCPF) +
                    " IE: " + ref.RefNFP.IE + " UF: " + SiglaUFPorCodigo(ref.RefNFP.cUF));
    }
    // The break is added once after the last reference, and stands alone when entries exist but
    // none is filled.
    return texto + sQuebraLinha;
}

}  // namespace pdv

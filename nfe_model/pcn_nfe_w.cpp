/*
 * Writes a TNFe as the XML text of an NF-e or NFC-e through the writer Gerador. GerarXml first
 * builds the access key, then emits the groups in layout order up to the end of infNFe, and
 * GerarAposInfNFe adds the QR supplement, signature and protocol. FAposInfNFe keeps the writer's
 * state and the text length at that border, so GerarXmlAposInfNFe can redo the tail alone. The
 * document is changed along the way: the key fields and the signature's reference are stored back
 * into it.
 */
#include "nfe_model/pcn_nfe_w.h"

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/texto_xml.h"
#include "fiscal_core/viva_dfe_util.h"
#include "nfe_model/layout_txt.h"
#include "nfe_model/pcn_nfe_w_linhas.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

using namespace nfew;

constexpr const char* kIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";

// An emission type without a text counts as 0, because std::stoi raises on an empty string.
int CodigoTipoEmissao(TpcnTipoEmissao tpEmis) {
    const std::string codigo = TipoEmissaoParaTexto(tpEmis);
    return codigo.empty() ? 0 : std::stoi(codigo);
}

}  // namespace

TNFeW::TNFeW(TNFe& nfe) : NFe(nfe) { Gerador.IgnorarTagNivel = kIgnorarTagNivel; }

std::string TNFeW::ObterNomeArquivo() const { return ExtrairDigitos(NFe.infNFe.ID) + "-nfe.xml"; }

bool TNFeW::GerarXml() {
    Gerador.ListaDeAlertas.clear();
    // Hundredths let layouts compare as integers: 4.00 becomes 400. This has to be set before the
    // groups are written, since they choose fields and formats by it.
    FVersao = VersaoParaCentesimos(NFe.infNFe.ObterVersao());
    Usar_tcDe4 = FVersao >= 310;
    Versao = TextoEntreMarcas(NFe.infNFe.VersaoStr(), "\"", "\"");

    // May raise: nothing of the previous generation has been touched yet.
    GerarChave();
    FAposInfNFe.reset();

    // A fresh writer with the caller's options: the tag path of a previous
    // generation (groups opened with attributes never leave it) starts empty.
    TGerador novo;
    // Only these options, the prefix and the two ignore lists survive; anything else set on
    // Gerador is replaced by a new writer's defaults.
    novo.Opcoes = Gerador.Opcoes;
    novo.Opcoes.NivelIdentacao = 0;
    novo.Prefixo = Gerador.Prefixo;
    novo.IgnorarTagNivel = Gerador.IgnorarTagNivel;
    novo.IgnorarTagIdentacao = Gerador.IgnorarTagIdentacao;
    Gerador = std::move(novo);
    // Set after the move, which would otherwise overwrite the layout with the fresh writer's empty
    // one.
    if (Opcoes.GerarTXTSimultaneamente) Gerador.LayoutArquivoTXT = DividirLinhas(LayoutTXTDaVersao(Versao));

    // Taken once and passed on to the tail, so the nfeProc opening and closing tags always pair
    // up.
    const bool autorizada = Autorizada();
    // The wrapper does not indent what it holds: infNFe must come out as it
    // was signed, also in an indented authorised document.
    if (autorizada)
        Gerador.wGrupo("nfeProc " + NFe.infNFe.VersaoStr() + " xmlns=\"" + kNamespaceNFe + "\"", "", false);
    Gerador.wGrupo(std::string("NFe xmlns=\"") + kNamespaceNFe + "\"");
    Gerador.wGrupo("infNFe " + NFe.infNFe.VersaoStr() + " Id=\"" + NFe.infNFe.ID + "\"", "A01");

    GerarIde();
    GerarEmit();
    if (!Trim(NFe.Avulsa.CNPJ).empty()) GerarAvulsa();
    // An NFC-e for an unidentified consumer carries no recipient.
    if (NFe.Ide.modelo != 65 || !NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() ||
        NFe.Dest.EnderDest.UF == "EX")
        GerarDest();
    if (!Trim(NFe.Retirada.xLgr).empty()) GerarRetirada();
    if (!Trim(NFe.Entrega.xLgr).empty()) GerarEntrega();
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // Layouts from 3.00 up to 4.00 carry payment only outside model 55; from 4.00 every model
    // does. A model 55 document at 3.10 therefore has none.
    if ((Desde(300) && NFe.Ide.modelo != 55) || Desde(400)) GerarPag();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();

    Gerador.wGrupo("/infNFe");
    // The TXT is rewritten as a whole at the end, so with it nothing is kept.
    if (Gerador.LayoutArquivoTXT.empty()) {
        // The text is moved out while the writer is copied, so the snapshot holds only its length
        // and not a second copy of the document.
        std::string texto = std::move(Gerador.ArquivoFormatoXML);
        FAposInfNFe = TAposInfNFe{Gerador, texto.size(), autorizada};
        Gerador.ArquivoFormatoXML = std::move(texto);
    }
    GerarAposInfNFe(autorizada);
    return Gerador.ListaDeAlertas.empty();
}

// Needs the text up to the end of infNFe to be as GerarXml left it, since only its length is
// compared. The wrapper decision also comes from the snapshot: a document that has gained its
// protocol since then needs a full GerarXml, because the nfeProc tag opens before infNFe.
bool TNFeW::GerarXmlAposInfNFe() {
    if (!FAposInfNFe || Gerador.ArquivoFormatoXML.size() < FAposInfNFe->tamanho) return GerarXml();
    std::string texto = std::move(Gerador.ArquivoFormatoXML);
    texto.resize(FAposInfNFe->tamanho);
    // Brings back the open tag path and the alerts as they stood after infNFe, so alerts of the
    // previous tail don't pile up.
    Gerador = FAposInfNFe->gerador;
    Gerador.ArquivoFormatoXML = std::move(texto);
    GerarAposInfNFe(FAposInfNFe->autorizada);
    return Gerador.ListaDeAlertas.empty();
}

void TNFeW::GerarAposInfNFe(bool autorizada) {
    if (!NFe.infNFeSupl.qrCode.empty()) GerarInfNFeSupl();
    GerarAssinatura();
    Gerador.wGrupo("/NFe");
    if (autorizada) {
        GerarProtNFe();
        Gerador.wGrupo("/nfeProc", "", false);
    }
    Gerador.gtAjustarRegistros(NFe.infNFe.ID);
}

// Must run before infNFe is opened, as the Id attribute is written from its result. A filled
// Avulsa CNPJ takes the issuer's place in the key. The check digit and numeric code are read back
// from the finished key, so ide agrees with it.
void TNFeW::GerarChave() {
    const std::string emitente = Trim(NFe.Avulsa.CNPJ).empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
    const std::string chave =
        MontarChaveAcesso(NFe.Ide.cUF, NFe.Ide.dEmi, emitente, NFe.Ide.serie, NFe.Ide.nNF,
                          CodigoTipoEmissao(NFe.Ide.tpEmis), NFe.Ide.cNF, NFe.Ide.modelo);
    NFe.infNFe.ID = "NFe" + chave;
    NFe.Ide.cDV = DigitoDaChave(NFe.infNFe.ID);
    // The all-zero code is kept as -2: stored as 0 it would be drawn anew at
    // the next generation, and the signed key would no longer match.
    const int codigo = CodigoNumericoDaChave(NFe.infNFe.ID);
    NFe.Ide.cNF = codigo == 0 ? -2 : codigo;
}

void TNFeW::GerarInfNFeSupl() {
    Gerador.wGrupo("infNFeSupl", "ZX01");
    // The CDATA section keeps the QR text as it is; a "]]>" inside it would end
    // the section, so the section is split there (the value parses back the same).
    const std::string& qrCode = NFe.infNFeSupl.qrCode;
    const std::string descQr = "Texto com o QR-Code impresso no DANFE NFC-e.";
    // The measured text includes the 12 characters of the plain CDATA markers, so the limit of 600
    // leaves 588 for the QR text itself.
    CampoTextoPronto("ZX02", "qrCode", 100, 600, 1, SecaoCDATA(qrCode), "<![CDATA[" + qrCode + "]]>", descQr);
    if (qrCode.find("]]>") != std::string::npos) Gerador.wAlerta("ZX02", "qrCode", descQr, kInvalido);
    if (Desde(400))
        CampoTextoPronto("ZX03", "urlChave", 21, 85, 1, EscaparXML(NFe.infNFeSupl.urlChave),
                         NFe.infNFeSupl.urlChave,
                         "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e");
    Gerador.wGrupo("/infNFeSupl");
}

void TNFeW::GerarAssinatura() {
    TSignature& assinatura = NFe.signature;
    if (!GerarTagAssinaturaNoModo(Opcoes.GerarTagAssinatura, assinatura)) return;
    // Digits and prefix together give "#NFe" plus the key, which matches the Id attribute of
    // infNFe.
    assinatura.URI = ExtrairDigitos(NFe.infNFe.ID);
    assinatura.PrefixoReferencia = "#NFe";
    assinatura.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    // Its alerts stay in its own list.
    assinatura.GerarXML();
    Gerador.wTexto(assinatura.Gerador.ArquivoFormatoXML);
}

// Built as one string instead of through wCampo, so the protocol gets no length checks or alerts;
// values are escaped here.
void TNFeW::GerarProtNFe() {
    const TProcNFe& p = NFe.procNFe;
    auto elemento = [](const char* tag, const std::string& valor) {
        return std::string("<") + tag + ">" + EscaparXML(valor) + "</" + tag + ">";
    };
    const std::string dhRecbto =
        Desde(310) ? DataHoraComFuso(p.dhRecbto, p.dhRecbtoOffsetMinutos) : FormatarDataHoraXML(p.dhRecbto);
    Gerador.wTexto("<protNFe " + NFe.infNFe.VersaoStr() + "><infProt>" +
                   elemento("tpAmb", TipoAmbienteParaTexto(p.tpAmb)) + elemento("verAplic", p.verAplic) +
                   elemento("chNFe", p.chNFe) + elemento("dhRecbto", dhRecbto) + elemento("nProt", p.nProt) +
                   elemento("digVal", p.digVal) + elemento("cStat", std::to_string(p.cStat)) +
                   elemento("xMotivo", p.xMotivo) + "</infProt></protNFe>");
}

void TNFeW::CampoPct(const std::string& ID, const std::string& TAG, const Currency& valor, int ocorrencias,
                     const std::string& Descricao) {
    Gerador.wCampo(Usar_tcDe4 ? TpcnTipoCampo::tcDe4 : TpcnTipoCampo::tcDe2, ID, TAG, 1, Usar_tcDe4 ? 7 : 5,
                   ocorrencias, valor, Descricao);
}

std::string TNFeW::DataHoraComFuso(TDateTime dataHora, std::optional<int> offsetMinutos) const {
    // An empty date yields empty text rather than a formatted zero date.
    if (DateOf(dataHora).Vazio()) return {};
    return DataHoraComFusoDaUF(dataHora, offsetMinutos, UFCodigoParaSigla(NFe.Ide.cUF));
}

void TNFeW::AlertaOcorrencias(int quantidade, int maximo, const std::string& ID, const std::string& TAG,
                              const std::string& Descricao) {
    if (quantidade > maximo)
        Gerador.wAlerta(
            ID, TAG, Descricao,
            "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(maximo));
}

// Writes one text but checks the length of another. Escaping makes a value longer, "&" turning
// into "&amp;", and limits apply to the unescaped form. The first call writes escrito, which must
// arrive already escaped; the second only validates medido.
void TNFeW::CampoTextoPronto(const std::string& ID, const std::string& TAG, int min, int max, int ocorrencias,
                             const std::string& escrito, const std::string& medido,
                             const std::string& Descricao) {
    const std::size_t antes = Gerador.ListaDeAlertas.size();
    Gerador.wCampo(TpcnTipoCampo::tcStr, ID, TAG, min, max, ocorrencias, escrito, Descricao, false);
    // Cuts the list back to its earlier size: alerts about escrito go, those of previous fields
    // stay.
    Gerador.ListaDeAlertas.resize(antes);
    const bool somenteValidar = Gerador.Opcoes.SomenteValidar;
    Gerador.Opcoes.SomenteValidar = true;
    Gerador.wCampo(TpcnTipoCampo::tcStr, ID, TAG, min, max, ocorrencias, medido, Descricao, false);
    Gerador.Opcoes.SomenteValidar = somenteValidar;
}

}  // namespace pdv

/*
 * Turns the sale model in CFe into CF-e XML, written group by group through one shared Gerador.
 * GerarXml is the entry point: it stores the flag and the data version that the group methods
 * depend on, installs a fresh Gerador, then walks the model from infCFe down to the additional
 * information and adds the signature. Completo() separates the two outputs, the sale data sent by
 * the application and the full coupon with the fields the device supplies. Problems in the content
 * are gathered as alerts while the writing goes on, so text is produced even when GerarXml returns
 * false. PIS and COFINS share their routines, driven by constant tables.
 */
#include "sat/pcn_cfe_w.h"

#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/textos_campos.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv::pcnCFeW {

namespace {

using enum TpcnTipoCampo;

constexpr const char* kInvalido = "Conteúdo inválido";
// Ends in a blank because the limit is appended by the caller, giving for example "... Máximo
// 500".
constexpr const char* kMaximoOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

// Strictly greater than zero: a zero or negative amount counts as not informed, which is how the
// optional groups below decide whether they appear.
bool Positivo(const Currency& v) { return v > Currency(); }

// The layout's version attribute: two decimals and ".".
std::string TextoVersao(double versao) { return CentesimosParaVersao(VersaoParaCentesimos(versao)); }

// The numeric CST code of PIS or COFINS ("01" gives 1).
int NumeroCST(const std::string& codigo) { return codigo.empty() ? 0 : std::stoi(codigo); }

// What tells the PIS and COFINS groups apart: identifiers, tags, labels
// and the few sizes that differ between them.
struct TContribuicao {
    // First letter of the layout identifiers; the id lambda in GerarContribuicao adds the two
    // digits.
    char letra;            // 'Q' for PIS, 'S' for COFINS
    const char* grupo;     // "PIS"
    const char* aliquota;  // "pPIS"
    const char* valor;     // "vPIS"
    const char* descAliquota;
    const char* descValor;
    // Smallest size of the amount in the Aliq sub-group. The Qtde and Outr sub-groups pass a fixed
    // 3 instead, the same for both contributions.
    int minValorAliq;  // vPIS/vCOFINS in the rate sub-group
    // Used in the Qtde sub-group; the Outr sub-group passes a fixed 5.
    int minQtdeQtde;   // qBCProd in the quantity sub-group
    // Alert text for an Outr group that carries both the rate pair and the quantity pair.
    const char* conflito;
};

// The initialisers are positional, so they must keep the member order of TContribuicao. The two
// adjacent integers are minValorAliq and then minQtdeQtde; swapping them would still compile.
constexpr TContribuicao kPIS{'Q',
                             "PIS",
                             "pPIS",
                             "vPIS",
                             "Alíquota do PIS (em percentual)",
                             "Valor do PIS",
                             1,
                             1,
                             "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                             "<qBCProd> e <vAliqProd>"};
// Differs from kPIS in the two minimum sizes as well as in names: 3 for vCOFINS in the rate
// sub-group and 5 for qBCProd in the quantity sub-group.
constexpr TContribuicao kCOFINS{'S',
                                "COFINS",
                                "pCOFINS",
                                "vCOFINS",
                                "Alíquota da COFINS (em percentual)",
                                "Valor do COFINS",
                                3,
                                5,
                                "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                                "<qBCProd> e <vAliqProd>"};

// Filled by position in GerarDetImpostoPIS and GerarDetImpostoCOFINS. The five amounts have the
// same type, so reordering them here without changing those calls would compile and put values
// under the wrong tags.
struct TValoresContribuicao {
    std::string CST;
    Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

// PIS or COFINS, the sub-group chosen by the situation code.
void GerarContribuicao(TGerador& g, bool completo, const TContribuicao& c, const TValoresContribuicao& v) {
    // Keeps two digits after the letter: for PIS, id(7) gives "Q07" and id(10) gives "Q10".
    auto id = [&](int n) { return std::string(1, c.letra) + (n < 10 ? "0" : "") + std::to_string(n); };
    const std::string grupo = c.grupo;
    // The lambdas from here to vAliqProd each write one field, so that the branches below list
    // just the tags of their sub-group in layout order. The order of the calls is the order in the
    // XML.
    auto cst = [&] { g.wCampo(tcStr, id(7), "CST", 2, 2, 1, v.CST, "Código da situação tributária "); };
    auto vBC = [&] { g.wCampo(tcDe2, id(8), "vBC", 3, 15, 1, v.vBC, "Valor da BC do ICMS"); };
    auto aliquota = [&] { g.wCampo(tcDe4, id(9), c.aliquota, 5, 5, 1, v.aliquota, c.descAliquota); };
    // The calculated amount belongs to the full coupon; for sale data this call writes nothing,
    // and the branches need no test of their own. The minimum size is a parameter because it
    // depends on the sub-group.
    auto valor = [&](int min) {
        if (completo) g.wCampo(tcDe2, id(10), c.valor, min, 15, 1, v.valor, c.descValor);
    };
    auto qBCProd = [&](int min) { g.wCampo(tcDe4, id(11), "qBCProd", min, 16, 1, v.qBCProd, "BC da CIDE"); };
    auto vAliqProd = [&] {
        g.wCampo(tcDe4, id(12), "vAliqProd", 5, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
    };

    g.wGrupo(grupo, id(1));
    // The number picks the sub-group while the original text goes into <CST>, so "01" keeps its
    // leading zero. An empty code gives 0 and matches no branch: the outer group is then written
    // with nothing inside. Codes 10 to 48 end the same way.
    const int n = NumeroCST(v.CST);
    // Codes taxed by percentage: base and rate, then the amount.
    if (n == 1 || n == 2 || n == 5) {
        g.wGrupo(grupo + "Aliq", id(2));
        cst();
        vBC();
        aliquota();
        valor(c.minValorAliq);
        g.wGrupo("/" + grupo + "Aliq");
    } else if (n == 3) {
        g.wGrupo(grupo + "Qtde", id(3));
        cst();
        qBCProd(c.minQtdeQtde);
        vAliqProd();
        valor(3);
        g.wGrupo("/" + grupo + "Qtde");
    } else if (n == 4 || (n >= 6 && n <= 9)) {
        // Codes 04 and 06 to 09 carry the situation code alone, with no base, rate or amount.
        g.wGrupo(grupo + "NT", id(4));
        cst();
        g.wGrupo("/" + grupo + "NT");
    } else if (n == 49) {
        g.wGrupo(grupo + "SN", id(5));
        cst();
        g.wGrupo("/" + grupo + "SN");
    } else if (n >= 50) {
        // The sum serves as a test that either value is present, not as an amount. A quantity of
        // 10 with a rate of 0 gives 10, so the quantity form is chosen; with both at zero the rate
        // form is used, even if its own values are zero too.
        const bool porQuantidade = Positivo(v.vAliqProd + v.qBCProd);
        // When both pairs are filled the alert is recorded and the quantity pair still wins: vBC
        // and the percentage are left out of the XML.
        if (porQuantidade && Positivo(v.vBC + v.aliquota))
            g.wAlerta(id(6), grupo + "Outr", "Grupo " + grupo + " outras operações", c.conflito);
        // The sub-group holds one pair or the other, never both, followed by the amount.
        g.wGrupo(grupo + "Outr", id(6));
        cst();
        if (porQuantidade) {
            qBCProd(5);
            vAliqProd();
        } else {
            vBC();
            aliquota();
        }
        valor(3);
        g.wGrupo("/" + grupo + "Outr");
    }
    g.wGrupo("/" + grupo);
}

// PISST or COFINSST: by rate or by quantity, then the amount.
struct TContribuicaoST {
    // The identifiers start with this letter and a fixed "0", so the id lambda of
    // GerarContribuicaoST suits numbers 1 to 9; it is used up to 6, as in "R06".
    char letra;  // 'R' or 'T'
    const char* grupo;
    const char* aliquota;
    const char* valor;
    const char* descAliquota;
    const char* descValor;
    // One minimum serves both fields, unlike TContribuicao, where the quantity has its own.
    int minQuantidade;  // qBCProd and vAliqProd
    int minValor;
    // Occurrence argument handed to wCampo for the amount; it is 1 for PISST and 0 for COFINSST.
    int ocorrenciasValor;
};

// Positional, like kPIS: the closing 5, 3, 1 are minQuantidade, minValor and ocorrenciasValor.
constexpr TContribuicaoST kPISST{
    'R', "PISST", "pPIS", "vPIS", "Alíquota do PIS (em percentual)", "Valor do PIS", 5, 3, 1};
constexpr TContribuicaoST kCOFINSST{
    'T', "COFINSST", "pCOFINS", "vCOFINS", "Alíquota da COFINS (em percentual)", "Valor do COFINS", 4, 1, 0};

// Unlike GerarContribuicao, there is no situation code to consult: the amounts alone decide
// whether the group exists and which form it takes. The five Currency parameters are easy to swap
// at the call, as the compiler cannot tell them apart.
void GerarContribuicaoST(TGerador& g, bool completo, const TContribuicaoST& c, const Currency& vBC,
                         const Currency& aliquota, const Currency& qBCProd, const Currency& vAliqProd,
                         const Currency& valor) {
    // With none of the five values above zero the whole group is omitted. One positive value is
    // enough to open it, the amount included; an amount alone leads to the rate form below.
    if (!Positivo(vBC) && !Positivo(aliquota) && !Positivo(qBCProd) && !Positivo(vAliqProd) &&
        !Positivo(valor))
        return;
    auto id = [&](int n) { return std::string(1, c.letra) + "0" + std::to_string(n); };
    g.wGrupo(c.grupo, id(1));
    // Same rule as in the Outr sub-group: any quantity or rate in reais selects the quantity form,
    // otherwise base and percentage are written. Here no alert is raised when both pairs are
    // filled.
    if (!Positivo(vAliqProd + qBCProd)) {
        g.wCampo(tcDe2, id(2), "vBC", 3, 15, 0, vBC, "Valor da BC do ICMS");
        g.wCampo(tcDe4, id(3), c.aliquota, 5, 5, 0, aliquota, c.descAliquota);
    } else {
        g.wCampo(tcDe4, id(4), "qBCProd", c.minQuantidade, 16, 0, qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, id(5), "vAliqProd", c.minQuantidade, 15, 0, vAliqProd,
                 "Valor da alíquota (em reais)");
    }
    if (completo) g.wCampo(tcDe2, id(6), c.valor, c.minValor, 15, c.ocorrenciasValor, valor, c.descValor);
    g.wGrupo(std::string("/") + c.grupo);
}

}  // namespace

// Sets the list once on the first Gerador; GerarXml copies it to the generator of each run, so it
// needs no setting again.
TCFeW::TCFeW(pcnCFe::TCFe& cfe) : CFe(cfe) { Gerador.IgnorarTagNivel = kIgnorarTagNivelCFe; }

// Keeps just the digits of the ID, dropping a textual prefix: an ID of "CFe123" gives
// "123-cfe.xml". An empty ID leaves "-cfe.xml".
std::string TCFeW::ObterNomeArquivo() const { return ExtrairDigitos(CFe.infCFe.ID) + "-cfe.xml"; }

// Can be called repeatedly on the same object. The result tells whether the run recorded no
// alerts; on false the XML is still in Gerador, with the reasons in ListaDeAlertas.
bool TCFeW::GerarXml(bool ApenasTagsAplicacao) {
    FApenasTagsAplicacao = ApenasTagsAplicacao;
    // Kept as whole hundredths, so that 0.08 becomes 8 and the layout tests (>= 8) compare
    // integers instead of binary fractions. It must be set before GerarInfCFe, because
    // GerarDetProd and GerarInfAdic read it.
    FVersaoDadosEnt = VersaoParaCentesimos(CFe.infCFe.versaoDadosEnt);

    // A fresh writer with the caller's options: the tag path of a previous
    // run (groups opened with attributes never leave it) starts empty.
    TGerador novo;
    novo.Opcoes = Gerador.Opcoes;
    // The copied options may carry the indentation level reached earlier; the new document has to
    // begin at the margin.
    novo.Opcoes.NivelIdentacao = 0;
    novo.IgnorarTagNivel = Gerador.IgnorarTagNivel;
    novo.IgnorarTagIdentacao = Gerador.IgnorarTagIdentacao;
    // Replaces the previous text and alerts, so a caller who needs the results of an earlier run
    // has to take them before calling again.
    Gerador = std::move(novo);

    Gerador.wGrupo("CFe");
    GerarInfCFe();
    // The signature is a sibling of infCFe, placed after it and before the root closes. It
    // receives the ID, the same value written in the Id attribute.
    GerarAssinaturaCFe(Gerador, Opcoes.GerarTagAssinatura, CFe.signature, CFe.infCFe.ID);
    Gerador.wGrupo("/CFe");
    return Gerador.ListaDeAlertas.empty();
}

// Writes the groups in the sequence of the layout, so the order of the calls must stay. Most
// groups are written unconditionally; delivery and additional information depend on their content.
void TCFeW::GerarInfCFe() {
    const pcnCFe::TInfCFe& inf = CFe.infCFe;
    // The attributes are assembled into the opening text, while the closing call passes the bare
    // name "/infCFe".
    std::string abertura = "infCFe";
    if (Completo()) abertura += " versao=\"" + TextoVersao(inf.versao) + "\"";
    // The data version is the one attribute that sale data carries too; versao, versaoSB and Id go
    // into the full coupon.
    abertura += " versaoDadosEnt=\"" + TextoVersao(inf.versaoDadosEnt) + "\"";
    // The ID is escaped here because it is placed by hand inside a quoted attribute, where a quote
    // or "&" would break the tag.
    if (Completo())
        abertura +=
            " versaoSB=\"" + InteiroComZeros(inf.versaoSB, 6) + "\" Id=\"" + EscaparXML(inf.ID) + "\"";
    Gerador.wGrupo(abertura, "A01");

    GerarIde();
    GerarEmit();
    GerarDest();
    const pcnCFe::TEntrega& e = CFe.Entrega;
    // One filled field is enough to open the group. Blanks count as content here, whereas infCpl
    // below is trimmed before its test.
    if (!e.xLgr.empty() || !e.nro.empty() || !e.xCpl.empty() || !e.xBairro.empty() || !e.xMun.empty() ||
        !e.UF.empty())
        GerarEntrega();
    GerarDet();
    GerarTotal();
    GerarPgto();
    if (!Trim(CFe.InfAdic.infCpl).empty() || CFe.InfAdic.obsFisco.Count() > 0) GerarInfAdic();

    Gerador.wGrupo("/infCFe");
}

// For sale data the group shrinks to the CNPJ, signAC and numeroCaixa; the numbering, the date and
// time, the environment and the QR code signature belong to the full coupon.
void TCFeW::GerarIde() {
    const pcnCFe::Tide& ide = CFe.ide;
    Gerador.wGrupo("ide", "B01");
    if (Completo()) {
        // Shared by the field and its alert, so both messages show the same label.
        const std::string descUF = "Código do UF (Unidade da Federação)";
        Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, descUF);
        // The size test of wCampo cannot tell whether two digits are a real state code, so that is
        // checked apart. The field stays in the XML even when the alert is raised.
        if (!UFCodigoValido(ide.cUF)) Gerador.wAlerta("B02", "cUF", descUF, kInvalido);
        Gerador.wCampo(tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Número da Nota Fiscal Eletrônica");
        Gerador.wCampo(tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
        Gerador.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Série do Documento Fiscal");
        Gerador.wCampo(tcInt, "B06", "nCFe", 6, 6, 0, ide.nCFe, "Número do Cupom Fiscal Eletronico");
        Gerador.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 0, ide.dEmi(), "Data de emissão");
        Gerador.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
        Gerador.wCampo(tcInt, "B09", "cDV", 1, 1, 0, ide.cDV, "Digito Verificador");
        Gerador.wCampo(tcStr, "B10", "tpAmb", 1, 1, 0, TipoAmbienteParaTexto(ide.tpAmb),
                       "Identificação do Ambiente");
    }
    Gerador.wCampoCNPJCPF("B11", "B11", ide.CNPJ, true, true);
    Gerador.wCampo(tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do Aplicativo Comercial");
    if (Completo())
        Gerador.wCampo(tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE,
                       "Assinatura Digital para uso em QRCODE");
    Gerador.wCampo(tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa,
                   "Número do Caixa ao qual o SAT está conectado");
    Gerador.wGrupo("/ide");
}

// Sale data identifies the issuer by CNPJ and registrations; the names, address and tax regime are
// added in the full coupon.
void TCFeW::GerarEmit() {
    const pcnCFe::TEmit& emit = CFe.Emit;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02", emit.CNPJ, true, true);
    if (Completo()) {
        Gerador.wCampo(tcStr, "C03", "xNome", 1, 60, 0, emit.xNome, "Razão Social ou Nome");
        Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
        GerarEnderEmitCFe(Gerador, emit.EnderEmit, Opcoes.AjustarTagNro, 0);
    }
    // The size checks see a registration shorter than 12 characters padded
    // with blanks to 12; the field's cleaning trims them off the XML.
    std::string ie = ExtrairDigitos(emit.IE);
    // Nine digits, for example, receive three blanks. A registration of 12 or more digits passes
    // unchanged.
    if (TamanhoTexto(ie) < 12) ie = CompletarADireita(ie, 12);
    Gerador.wCampo(tcStrOrig, "C12", "IE", 2, 14, 1, ie, "Inscrição Estadual");
    // Governs two fields: without a municipal registration the special ISSQN regime is left out as
    // well, even if the model has one.
    const bool temIM = !Trim(emit.IM).empty();
    if (temIM) Gerador.wCampo(tcStr, "C13", "IM", 1, 15, 1, emit.IM, "Inscrição Municipal");
    if (Completo())
        Gerador.wCampo(tcInt, "C14", "cRegTrib", 1, 1, 1, RegTribParaTexto(emit.cRegTrib),
                       "Código de Regime Tributário");
    if (temIM && emit.cRegTribISSQN != TpcnRegTribISSQN::RTISSNenhum)
        Gerador.wCampo(tcInt, "C15", "cRegTribISSQN", 1, 1, 1, RegTribISSQNParaTexto(emit.cRegTribISSQN),
                       "Regime Especial de Tributação do ISSQN");
    Gerador.wCampo(tcStr, "C16", "indRatISSQN", 1, 1, 1, IndRatISSQNParaTexto(emit.indRatISSQN),
                   "Indicador de rateio do Desconto sobre subtotal entre itens sujeitos à tributação pelo "
                   "ISSQN.");
    Gerador.wGrupo("/emit");
}

// The group is written even for an unidentified buyer, without the content test that delivery gets
// in GerarInfCFe.
void TCFeW::GerarDest() {
    Gerador.wGrupo("dest", "E01");
    Gerador.wCampoCNPJCPF("E02", "E03", CFe.Dest.CNPJCPF, false, true);
    Gerador.wCampo(tcStr, "E04", "xNome", 1, 60, 0, CFe.Dest.xNome, "Razão Social ou Nome");
    Gerador.wGrupo("/dest");
}

// Called by GerarInfCFe after it finds at least one field filled. The fields still missing are
// passed on empty.
void TCFeW::GerarEntrega() {
    const pcnCFe::TEntrega& e = CFe.Entrega;
    Gerador.wGrupo("entrega", "G01");
    Gerador.wCampo(tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
    Gerador.wCampo(tcStr, "G03", "nro", 1, 60, 1, CompletarCodigoNumerico(Opcoes.AjustarTagNro, e.nro),
                   "Número");
    Gerador.wCampo(tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento (Endereço)");
    Gerador.wCampo(tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
    Gerador.wCampo(tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Nome do Município");
    Gerador.wCampo(tcStr, "G07", "UF", 2, 2, 1, e.UF, "Sigla da UF");
    // An empty state also reaches this test, since the group may have been opened by another field
    // such as the street.
    if (!UFSiglaValida(e.UF)) Gerador.wAlerta("G07", "UF", "Sigla da UF", kInvalido);
    Gerador.wGrupo("/entrega");
}

// The loop takes the items by non-const reference because GerarDetProd stores the calculation rule
// in each product.
void TCFeW::GerarDet() {
    for (pcnCFe::TDetCollectionItem& item : CFe.Det) {
        // The number comes from the item as stored, not from its position in the loop, so it has
        // to be assigned before the XML is generated.
        Gerador.wGrupo("det nItem=\"" + std::to_string(item.nItem) + "\"", "H01");
        GerarDetProd(item);
        GerarDetImposto(item);
        Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd,
                       "Informações adicionais do Produto");
        Gerador.wGrupo("/det");
    }
    // Checked once, after the loop: with 501 items all of them are written and a single alert is
    // added.
    if (CFe.Det.Count() > 500)
        Gerador.wAlerta("H02", "nItem", "Numero do item", std::string(kMaximoOcorrencias) + "500");
}

void TCFeW::GerarDetProd(pcnCFe::TDetCollectionItem& item) {
    pcnCFe::TProd& p = item.Prod;
    // Overwrites whatever rule the model held and leaves it changed after the run: fuel is
    // truncated, other products are rounded. It has to come before the indRegra field below, which
    // writes this value.
    p.indRegra = p.EhCombustivel ? TpcnindRegra::irTruncamento : TpcnindRegra::irArredondamento;

    Gerador.wGrupo("prod", "I01");
    Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
    Gerador.wCampo(tcStr, "I03", "cEAN", 8, 14, 0, p.cEAN, "Código de Barra do Item");
    Gerador.wCampo(tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do Produto ou Serviço");
    Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, 0, p.NCM, "Código NCM");
    // From data version 0.08 (8 hundredths) on; with an earlier version the CEST is left out even
    // if the product has one.
    if (FVersaoDadosEnt >= 8)
        Gerador.wCampo(tcStr, "I05w", "CEST", 2, 7, 0, p.CEST,
                       "Código Identificador da Substitução Tributária");
    Gerador.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, ExtrairDigitos(p.CFOP), "CFOP");
    Gerador.wCampo(tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
    Gerador.wCampo(tcDe4, "I08", "qCom", 5, 15, 1, p.qCom, "Quantidade Comercial");
    // Fuel prices have three decimals, as in 5.799, while other products use two. The same flag
    // sets the rule above, so precision and rounding change together.
    Gerador.wCampo(p.EhCombustivel ? tcDe3 : tcDe2, "I09", "vUnCom", 3, 15, 1, p.vUnCom,
                   "Valor Unitário de Comercialização");
    // The gross total is worked out by the device, as are vItem and the shares of the subtotal
    // discount and surcharge further down; sale data gives quantity, unit price, discount and
    // other expenses instead.
    if (Completo())
        Gerador.wCampo(tcDe2, "I10", "vProd", 3, 15, 1, p.vProd,
                       "Valor Total Bruto dos Produtos ou Serviços");
    Gerador.wCampo(tcStr, "I11", "indRegra", 1, 1, 1, IndRegraParaTexto(p.indRegra));
    Gerador.wCampo(tcDe2, "I12", "vDesc", 3, 15, 0, p.vDesc, "Valor do desconto");
    Gerador.wCampo(tcDe2, "I13", "vOutro", 3, 15, 0, p.vOutro, "Outras Despesas Acessórias");
    if (Completo()) {
        Gerador.wCampo(tcDe2, "I14", "vItem", 3, 15, 1, p.vItem, "Valor líquido do Item");
        Gerador.wCampo(tcDe2, "I15", "vRatDesc", 3, 15, 0, p.vRatDesc, "Rateio do desconto sobre subtotal");
        Gerador.wCampo(tcDe2, "I16", "vRatAcr", 3, 15, 0, p.vRatAcr, "Rateio do acréscimo sobre subtotal");
    }
    for (const pcnCFe::TobsFiscoDetCollectionItem& obs : p.obsFiscoDet) {
        // The field name travels as an attribute in hand-built text and so is escaped here; its
        // content goes through wCampo as an ordinary field.
        Gerador.wGrupo("obsFiscoDet xCampoDet=\"" + EscaparXML(obs.xCampoDet) + "\"", "I18");
        Gerador.wCampo(tcStr, "I19", "xTextoDet", 1, 60, 1, obs.xTextoDet, "Conteúdo do Campo");
        Gerador.wGrupo("/obsFiscoDet");
    }
    Gerador.wGrupo("/prod");
}

// An item is taxed by ICMS or by ISSQN, never both, while PIS and COFINS apply in either case. The
// two ST groups are called unconditionally and omit themselves when they have no amounts.
void TCFeW::GerarDetImposto(const pcnCFe::TDetCollectionItem& item) {
    const pcnCFe::TImposto& imp = item.Imposto;
    Gerador.wGrupo("imposto", "M01");
    Gerador.wCampo(tcDe2, "M02", "vItem12741", 3, 15, 0, imp.vItem12741,
                   "Valor aproximado dos tributos do Produto ou serviço – Lei 12741/12");
    // The nature of the ISSQN operation marks a service: 0 means goods and leads to ICMS, 1 or
    // more leads to ISSQN.
    if (imp.ISSQN.cNatOp <= 0)
        GerarDetImpostoICMS(imp.ICMS);
    else
        GerarDetImpostoISSQN(imp.ISSQN);
    GerarDetImpostoPIS(imp.PIS);
    GerarDetImpostoPISST(imp.PISST);
    GerarDetImpostoCOFINS(imp.COFINS);
    GerarDetImpostoCOFINSST(imp.COFINSST);
    Gerador.wGrupo("/imposto");
}

// The issuer's regime decides which code is used: CST under the normal regime, CSOSN under any
// other. The lambdas hold the fields that several sub-groups share. A code outside the listed
// cases leaves the ICMS group empty and raises no alert.
void TCFeW::GerarDetImpostoICMS(const pcnCFe::TICMS& icms) {
    using enum TpcnCSTIcms;
    using enum TpcnCSOSNIcms;
    auto orig = [&] {
        Gerador.wCampo(tcStr, "N06", "Orig", 1, 1, 1, OrigemMercadoriaParaTexto(icms.orig),
                       "Origem da mercadoria");
    };
    auto cst = [&] {
        Gerador.wCampo(tcStr, "N07", "CST", 2, 2, 1, CSTIcmsParaTexto(icms.CST),
                       "Código da situação tributária ");
    };
    auto csosn = [&] {
        Gerador.wCampo(tcStr, "N10", "CSOSN", 3, 3, 1, CSOSNIcmsParaTexto(icms.CSOSN),
                       "Código de Situação da Operação – Simples Nacional");
    };
    // The rate is the application's; the amount the device's.
    auto aliquotaValor = [&] {
        Gerador.wCampo(tcDe2, "N08", "pICMS", 3, 5, 1, icms.pICMS, "Alíquota do imposto");
        if (Completo()) Gerador.wCampo(tcDe2, "N09", "vICMS", 3, 15, 1, icms.vICMS, "Valor do ICMS");
    };

    Gerador.wGrupo("ICMS", "N01");
    if (CFe.Emit.cRegTrib == TpcnRegTrib::RTRegimeNormal) {
        switch (icms.CST) {
            // The sub-group tag names a shape, not the code: CST 20 and 90 also go into ICMS00,
            // with their own code in the CST field, because they too need rate and amount.
            case cst00:
            case cst20:
            case cst90:
                Gerador.wGrupo("ICMS00", "N02");
                orig();
                cst();
                aliquotaValor();
                Gerador.wGrupo("/ICMS00");
                break;
            // Codes without ICMS charged on this sale: origin and code, no rate or amount.
            case cst40:
            case cst41:
            case cst50:
            case cst60:
                Gerador.wGrupo("ICMS40", "N03");
                orig();
                cst();
                Gerador.wGrupo("/ICMS40");
                break;
            default:
                break;
        }
    } else {
        switch (icms.CSOSN) {
            // The CSOSN counterpart of ICMS40: four codes share the tag ICMSSN102 and are told
            // apart by the CSOSN field.
            case csosn102:
            case csosn300:
            case csosn400:
            case csosn500:
                Gerador.wGrupo("ICMSSN102", "N04");
                orig();
                csosn();
                Gerador.wGrupo("/ICMSSN102");
                break;
            // The one CSOSN case that carries a rate, and in the full coupon an amount.
            case csosn900:
                Gerador.wGrupo("ICMSSN900", "N05");
                orig();
                csosn();
                aliquotaValor();
                Gerador.wGrupo("/ICMSSN900");
                break;
            default:
                break;
        }
    }
    Gerador.wGrupo("/ICMS");
}

void TCFeW::GerarDetImpostoPIS(const pcnCFe::TPIS& pis) {
    // The situation is passed as text because GerarContribuicao writes it as it stands and also
    // derives from it the number that picks the sub-group. The values follow the member order of
    // TValoresContribuicao.
    GerarContribuicao(Gerador, Completo(), kPIS,
                      {CstPisParaTexto(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd});
}

void TCFeW::GerarDetImpostoPISST(const pcnCFe::TPISST& st) {
    // The arguments follow the parameter order: base, percentage, quantity, rate in reais, amount.
    // The amount comes last although the model may list it elsewhere.
    GerarContribuicaoST(Gerador, Completo(), kPISST, st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS);
}

void TCFeW::GerarDetImpostoCOFINS(const pcnCFe::TCOFINS& cofins) {
    GerarContribuicao(Gerador, Completo(), kCOFINS,
                      {CstCofinsParaTexto(cofins.CST), cofins.vBC, cofins.pCOFINS, cofins.vCOFINS,
                       cofins.qBCProd, cofins.vAliqProd});
}

void TCFeW::GerarDetImpostoCOFINSST(const pcnCFe::TCOFINSST& st) {
    GerarContribuicaoST(Gerador, Completo(), kCOFINSST, st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd,
                        st.vCOFINS);
}

// Reached when cNatOp is above 0, so after the early return below the item has neither an ICMS nor
// an ISSQN group.
void TCFeW::GerarDetImpostoISSQN(const pcnCFe::TISSQN& iss) {
    // A service item without any ISSQN amount carries no tax group of its own.
    if (!Positivo(iss.vDeducISSQN) && !Positivo(iss.vBC) && !Positivo(iss.vAliq) && !Positivo(iss.vISSQN))
        return;
    Gerador.wGrupo("ISSQN", "U01");
    Gerador.wCampo(tcDe2, "U02", "vDeducISSQN", 3, 15, 1, iss.vDeducISSQN, "Valor das deduções para ISSQN");
    // The base and the tax amount belong to the full coupon; the application informs the
    // deductions and the rate.
    if (Completo())
        Gerador.wCampo(tcDe2, "U03", "vBC", 3, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
    Gerador.wCampo(tcDe2, "U04", "vAliq", 5, 5, 1, iss.vAliq, "Alíquota");
    if (Completo())
        Gerador.wCampo(tcDe2, "U05", "vISSQN", 3, 15, 1, iss.vISSQN,
                       "Valor do Imposto sobre Serviço de Qualquer Natureza");
    const std::string descMun = "Código do Município FG";
    Gerador.wCampo(tcInt, "U06", "cMunFG", 7, 7, 0, iss.cMunFG, descMun);
    // Seven digits alone do not make a municipality code, so the value itself is checked as well.
    if (!CodigoMunicipioValido(iss.cMunFG)) Gerador.wAlerta("U06", "cMunFG", descMun, kInvalido);
    const std::string descLista = "Lista Prestação de Serviços";
    Gerador.wCampo(tcStr, "U07", "cListServ", 5, 5, 0, iss.cListServ, descLista);
    // Optional, and skipped for an empty code, so a missing service item does not raise this
    // alert.
    if (Opcoes.ValidarListaServicos && !iss.cListServ.empty()) {
        // "14.01" is the list's item 1401.
        const std::string digitos = ExtrairDigitos(iss.cListServ);
        // Nine digits always fit an int, whereas ten may not and would make std::stoi throw. No
        // digits at all, or too many, become 0, which then goes through the same list test.
        const int codigo = !digitos.empty() && digitos.size() <= 9 ? std::stoi(digitos) : 0;
        if (!ItemListaServicoValido(codigo)) Gerador.wAlerta("U07", "cListServ", descLista, kInvalido);
    }
    Gerador.wCampo(tcStr, "U08", "cServTribMun", 20, 20, 0, iss.cServTribMun,
                   "Codigo de tributação pelo ISSQN do municipio");
    Gerador.wCampo(tcInt, "U09", "cNatOp", 2, 2, 1, iss.cNatOp, "Natureza da Operação de ISSQN");
    Gerador.wCampo(tcStr, "U10", "indIncFisc", 1, 1, 1, IndIncentivoParaTexto(iss.indIncFisc),
                   "Indicador de Incentivo Fiscal do ISSQN");
    Gerador.wGrupo("/ISSQN");
}

// Sale data holds the subtotal discount or surcharge and the approximate taxes; the sums over the
// items and the coupon total are written in the full coupon.
void TCFeW::GerarTotal() {
    const pcnCFe::TTotal& t = CFe.Total;
    Gerador.wGrupo("total", "W01");
    if (Completo()) {
        const pcnCFe::TICMSTot& i = t.ICMSTot;
        // The group appears when at least one total is positive, and then carries its eight
        // fields, zeros included.
        if (Positivo(i.vICMS) || Positivo(i.vProd) || Positivo(i.vDesc) || Positivo(i.vPIS) ||
            Positivo(i.vCOFINS) || Positivo(i.vPISST) || Positivo(i.vCOFINSST) || Positivo(i.vOutro)) {
            Gerador.wGrupo("ICMSTot", "W02");
            Gerador.wCampo(tcDe2, "W03", "vICMS", 3, 15, 1, i.vICMS, "Valor do ICMS");
            Gerador.wCampo(tcDe2, "W04", "vProd", 3, 15, 1, i.vProd,
                           "Valor Total Bruto dos Produtos ou Serviços");
            Gerador.wCampo(tcDe2, "W05", "vDesc", 3, 15, 1, i.vDesc, "Valor do desconto");
            Gerador.wCampo(tcDe2, "W06", "vPIS", 3, 15, 1, i.vPIS, "Valor do PIS");
            Gerador.wCampo(tcDe2, "W07", "vCOFINS", 3, 15, 1, i.vCOFINS, "Valor do COFINS");
            Gerador.wCampo(tcDe2, "W08", "vPISST", 3, 15, 1, i.vPISST, "Valor do PIS ST");
            Gerador.wCampo(tcDe2, "W09", "vCOFINSST", 3, 15, 1, i.vCOFINSST, "Valor do COFINS ST");
            Gerador.wCampo(tcDe2, "W10", "vOutro", 3, 15, 1, i.vOutro, "Outras Despesas Acessórias");
            Gerador.wGrupo("/ICMSTot");
        }
        // Sits between the two groups of totals and outside both, so it is written even when
        // neither of them is.
        Gerador.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, t.vCFe, "Valor Total do CF-e");
        const pcnCFe::TISSQNtot& s = t.ISSQNtot;
        // The service totals follow the same rule as ICMSTot: a sale of goods alone, with these at
        // zero, has no ISSQNtot.
        if (Positivo(s.vBC) || Positivo(s.vISS) || Positivo(s.vPIS) || Positivo(s.vCOFINS) ||
            Positivo(s.vPISST) || Positivo(s.vCOFINSST)) {
            Gerador.wGrupo("ISSQNtot", "W12");
            Gerador.wCampo(tcDe2, "W13", "vBC", 3, 15, 1, s.vBC, "Valor da BC do ICMS");
            Gerador.wCampo(tcDe2, "W14", "vISS", 3, 15, 1, s.vISS, "Valor do Imposto sobre Serviço");
            Gerador.wCampo(tcDe2, "W15", "vPIS", 3, 15, 1, s.vPIS, "Valor do PIS");
            Gerador.wCampo(tcDe2, "W16", "vCOFINS", 3, 15, 1, s.vCOFINS, "Valor do COFINS");
            Gerador.wCampo(tcDe2, "W17", "vPISST", 3, 15, 1, s.vPISST, "Valor do PIS ST");
            Gerador.wCampo(tcDe2, "W18", "vCOFINSST", 3, 15, 1, s.vCOFINSST, "Valor do COFINS ST");
            Gerador.wGrupo("/ISSQNtot");
        }
    }
    const pcnCFe::TDescAcrEntr& d = t.DescAcrEntr;
    // Written for both outputs, since the discount or surcharge on the subtotal is an input of the
    // sale.
    if (Positivo(d.vDescSubtot) || Positivo(d.vAcresSubtot)) {
        Gerador.wGrupo("DescAcrEntr", "W19");
        Gerador.wCampo(tcDe2, "W20", "vDescSubtot", 3, 15, 0, d.vDescSubtot,
                       "Valor de Desconto sobre Subtotal");
        Gerador.wCampo(tcDe2, "W21", "vAcresSubtot", 3, 15, 0, d.vAcresSubtot,
                       "Valor de Acréscimo sobre Subtotal");
        Gerador.wGrupo("/DescAcrEntr");
    }
    Gerador.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, 1, t.vCFeLei12741,
                   "Valor aproximado dos tributos do CFe-SAT – Lei 12741/12.");
    Gerador.wGrupo("/total");
}

void TCFeW::GerarPgto() {
    Gerador.wGrupo("pgto", "WA01");
    // The alert does not cut the list: with 11 payments the loop below still writes all 11.
    if (CFe.Pagto.Count() > 10)
        Gerador.wAlerta("WA02", "MP", "Grupo de informações sobre Pagamento do CFe",
                        std::string(kMaximoOcorrencias) + "10");
    for (const pcnCFe::TMPCollectionItem& mp : CFe.Pagto) {
        Gerador.wGrupo("MP", "WA02");
        Gerador.wCampo(tcStr, "WA03", "cMP", 2, 2, 0, CodigoMPParaTexto(mp.cMP),
                       "Código do Meio de Pagamento");
        Gerador.wCampo(tcDe2, "WA04", "vMP", 3, 15, 1, mp.vMP, "Valor do Meio de Pagamento");
        Gerador.wCampo(tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC,
                       "Credenciadora de cartão de débito ou crédito");
        Gerador.wGrupo("/MP");
    }
    // The change is left out of the sale data; in the full coupon it follows the last payment,
    // outside the MP groups.
    if (Completo()) Gerador.wCampo(tcDe2, "WA06", "vTroco", 3, 15, 1, CFe.Pagto.vTroco, "Valor do troco");
    Gerador.wGrupo("/pgto");
}

// Called when there is text other than blanks or at least one observation, so either part may be
// absent here.
void TCFeW::GerarInfAdic() {
    Gerador.wGrupo("infAdic", "Z01");
    // The buyer's text keeps its repeated blanks.
    const bool retirarEspacos = Gerador.Opcoes.RetirarEspacos;
    // Switched off around this one field and put back afterwards. GerarXml copies the options into
    // the next generator, so a value left at false would affect later runs too, not just the rest
    // of this document.
    Gerador.Opcoes.RetirarEspacos = false;
    Gerador.wCampo(tcStr, "Z02", "infCpl", 1, 5000, 0, CFe.InfAdic.infCpl,
                   "Informações complementares de interesse do contribuinte");
    Gerador.Opcoes.RetirarEspacos = retirarEspacos;
    // The observations belong to the full coupon; the flag tells the routine whether the data
    // version is 0.08 or later.
    if (Completo()) GerarObsFiscoCFe(Gerador, FVersaoDadosEnt >= 8, CFe.InfAdic.obsFisco);
    Gerador.wGrupo("/infAdic");
}

}  // namespace pdv::pcnCFeW

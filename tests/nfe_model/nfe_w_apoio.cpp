/*
 * Builds sample documents for the writer and reader tests and turns written XML into short strings
 * that can be compared. PreencherNFCe fills the base document, PreencherNFe calls it and
 * overwrites part of it, and PreencherNFe990Itens calls PreencherNFe and replaces its items; all
 * items come from AdicionarItem. Compacto and Esqueleto parse the text into a tree of TNo and
 * render it by recursion, while Elemento and Contar search the raw text. FusoPCN changes the
 * shared time-zone setting while it lives, so it has to exist before the XML is written.
 */
#include "nfe_w_apoio.h"

#include <stdexcept>

#include "fiscal_core/viva_validador.h"
#include "platform/texto.h"

namespace pdv::test {

namespace {

Currency C(const char* texto) { return Currency::FromString(texto); }

// One node of the written XML as the writer produces it (no comments,
// processing instructions or mixed content; CDATA taken as text).
struct TNo {
    std::string nome;
    // Everything after the first blank of the start tag, quotes included; it is neither split nor
    // decoded.
    std::string atributos;
    // Raw text: entities stay encoded, and a CDATA section keeps its opening and closing markers.
    std::string texto;
    // Cleared by the first child element, so an empty element counts as a leaf with no text.
    bool folha = true;
    std::vector<TNo> filhos;
};

// Recursive-descent reader with one shared position: each call of No leaves p_ just behind the
// element it read. It keeps a reference to the text, so the string must outlive the reader.
class TLeitorXml {
  public:
    explicit TLeitorXml(const std::string& xml) : s_(xml) {}

    // Reads siblings until the text ends or a closing tag comes up. A closing tag at this level
    // ends the list without an error.
    std::vector<TNo> Nos() {
        std::vector<TNo> r;
        Brancos();
        while (p_ < s_.size() && !Inicia("</")) {
            r.push_back(No());
            Brancos();
        }
        return r;
    }

  private:
    const std::string& s_;
    std::size_t p_ = 0;

    // At the end of the text compare sees an empty piece and gives false, so callers may ask
    // before checking p_ against the size.
    bool Inicia(const char* t) const { return s_.compare(p_, std::char_traits<char>::length(t), t) == 0; }
    void Brancos() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
    }
    [[noreturn]] void Erro() const { throw std::runtime_error("XML inesperado em " + std::to_string(p_)); }

    TNo No() {
        if (s_[p_] != '<') Erro();
        // The tag ends at the first '>', so an attribute value must not hold a raw one.
        std::size_t fim = s_.find('>', p_);
        if (fim == std::string::npos) Erro();
        std::string tag = s_.substr(p_ + 1, fim - p_ - 1);
        p_ = fim + 1;
        // For "vol/" the slash is removed before the name is cut out, giving "vol", and the node
        // returns without looking for a closing tag.
        const bool vazio = !tag.empty() && tag.back() == '/';
        if (vazio) tag.pop_back();
        TNo no;
        std::size_t b = tag.find(' ');
        no.nome = tag.substr(0, b);
        if (b != std::string::npos) no.atributos = tag.substr(b + 1);
        if (vazio) return no;
        // CDATA sections and closing tags also begin with '<', so both are tested before the
        // branch that takes '<' as a child element.
        while (true) {
            if (Inicia("<![CDATA[")) {
                std::size_t f = s_.find("]]>", p_);
                if (f == std::string::npos) Erro();
                no.texto += s_.substr(p_, f + 3 - p_);
                p_ = f + 3;
            } else if (Inicia("</")) {
                std::size_t f = s_.find('>', p_);
                if (s_.compare(p_ + 2, f - p_ - 2, no.nome) != 0) Erro();
                p_ = f + 1;
                return no;
            } else if (p_ < s_.size() && s_[p_] == '<') {
                no.folha = false;
                no.filhos.push_back(No());
            } else if (p_ < s_.size()) {
                std::size_t f = s_.find('<', p_);
                std::string t = s_.substr(p_, f - p_);
                // After the first child, text is dropped; this discards the line breaks and
                // indentation between children.
                if (no.folha) no.texto += t;
                p_ = f;
            } else {
                Erro();
            }
        }
    }
};

std::string Nome(const TNo& no) {
    return no.atributos.empty() ? no.nome : no.nome + "[" + no.atributos + "]";
}

// Appends to r, so the recursion builds one string. An ide holding cUF 35 and an empty x gives
// "ide(cUF=35 x=)"; a group's own text is not printed.
void Compactar(const TNo& no, std::string& r) {
    r += Nome(no);
    if (no.folha) {
        r += "=" + no.texto;
        return;
    }
    r += "(";
    for (std::size_t i = 0; i < no.filhos.size(); ++i) {
        if (i) r += " ";
        Compactar(no.filhos[i], r);
    }
    r += ")";
}

// nivel counts the levels still allowed, this one included. With 2, NFe prints its children, which
// arrive with 1 and print only their names.
void Esquematizar(const TNo& no, int nivel, std::string& r) {
    r += no.nome;
    if (no.folha || nivel <= 1) return;
    r += "(";
    for (std::size_t i = 0; i < no.filhos.size(); ++i) {
        if (i) r += " ";
        Esquematizar(no.filhos[i], nivel - 1, r);
    }
    r += ")";
}

}  // namespace

FusoPCN::FusoPCN() {
    // The old setting must be saved before the new one is assigned, or the destructor would put
    // the table mode back.
    salvo_.Assign(TimeZoneConfPadrao());
    TTimeZoneConf c;
    c.DefinirModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    TimeZoneConfPadrao().Assign(c);
}

FusoPCN::~FusoPCN() { TimeZoneConfPadrao().Assign(salvo_); }

// The number follows the last item's nItem, not the count: after an item numbered 5 comes 6.
// Quantity 2 at 1.5 gives the 3.00 of vProd, so these three change together.
TDetCollectionItem& AdicionarItem(TNFe& nfe) {
    const int n = nfe.Det.Empty() ? 1 : nfe.Det[nfe.Det.Count() - 1].Prod.nItem + 1;
    TDetCollectionItem& det = nfe.Det.Add();
    TProd& p = det.Prod;
    p.nItem = n;
    p.cProd = std::to_string(1000 + n);
    p.cEAN = "SEM GTIN";
    p.xProd = "REFRIGERANTE LATA 350ML";
    p.NCM = "22021000";
    p.DefinirCFOP("5102");
    p.uCom = "UN";
    p.qCom = Currency(2);
    p.vUnCom = TDecimal10::FromString("1.5");
    p.vProd = C("3.00");
    p.cEANTrib = "SEM GTIN";
    p.uTrib = "UN";
    p.qTrib = Currency(2);
    p.vUnTrib = TDecimal10::FromString("1.5");
    p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    // CST and CSOSN are both filled, so the same item serves an emitter under either regime.
    det.Imposto.ICMS.CST = TpcnCSTIcms::cst00;
    det.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    det.Imposto.PIS.CST = TpcnCstPis::pis99;
    det.Imposto.COFINS.CST = TpcnCstCofins::cof99;
    return det;
}

void PreencherNFe990Itens(TNFe& nfe) {
    PreencherNFe(nfe);
    // Without this the first new item would be number 2 and the last 991. The totals and the
    // payment keep the 3.00 of the single item that is removed here.
    nfe.Det.Clear();
    for (int i = 0; i < 990; ++i) {
        TImposto& im = AdicionarItem(nfe).Imposto;
        im.ICMS.vBC = Currency(100);
        im.ICMS.pICMS = Currency(18);
        im.ICMS.vICMS = Currency(18);
        im.IPI.CST = TpcnCstIpi::ipi50;
        im.IPI.vBC = Currency(100);
        im.IPI.pIPI = Currency(10);
        im.IPI.vIPI = Currency(10);
        // Positional, in the order of the members: 1.65% of 100 gives 1.65, and the last two
        // members stay empty.
        im.PIS = {TpcnCstPis::pis01, Currency(100), C("1.65"), C("1.65"), {}, {}};
        im.COFINS.CST = TpcnCstCofins::cof01;
        im.COFINS.vBC = Currency(100);
        im.COFINS.pCOFINS = C("7.6");
        im.COFINS.vCOFINS = C("7.6");
    }
}

TDateTime EmissaoDosDocumentos() { return EncodeDateTime(2026, 12, 21, 10, 30, 15); }

// Appends an item and a payment, so a second call on the same document would leave two of each.
void PreencherNFCe(TNFe& nfe) {
    nfe.infNFe.Versao = 4.0;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 30517;
    ide.natOp = "VENDA AO CONSUMIDOR";
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 123;
    ide.dEmi = EmissaoDosDocumentos();
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "PDV 1.0";

    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = "11222333000181";
    emit.xNome = "MERCADO EXEMPLO LTDA";
    emit.xFant = "MERCADO EXEMPLO";
    emit.EnderEmit = {"RUA DAS FLORES", "100", "",       "CENTRO",    3550308, "SAO PAULO", "SP",
                      1001000,          1058,  "BRASIL", "1133334444"};
    emit.IE = "110042490114";
    emit.CRT = TpcnCRT::crtSimplesNacional;

    AdicionarItem(nfe);
    // The totals are not summed from the items: 3.00 here, in vNF and in vPag repeats the vProd of
    // AdicionarItem and must follow it.
    nfe.Total.ICMSTot.vProd = C("3.00");
    nfe.Total.ICMSTot.vNF = C("3.00");
    nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
    TpagCollectionItem& pag = nfe.pag.Add();
    pag.tPag = TpcnFormaPagamento::fpDinheiro;
    pag.vPag = C("3.00");
}

void PreencherNFe(TNFe& nfe) {
    PreencherNFCe(nfe);
    nfe.Ide.modelo = 55;
    nfe.Ide.natOp = "VENDA DE MERCADORIA";
    nfe.Ide.tpImp = TpcnTipoImpressao::tiRetrato;
    nfe.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
    nfe.Ide.indFinal = TpcnConsumidorFinal::cfNao;
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    nfe.Emit.CRT = TpcnCRT::crtRegimeNormal;
    TDest& d = nfe.Dest;
    d.CNPJCPF = "12345678000195";
    d.xNome = "DISTRIBUIDORA CLIENTE SA";
    d.EnderDest = {"AV RIO BRANCO", "156", "SALA 1", "CENTRO",    3304557, "RIO DE JANEIRO", "RJ",
                   20040003,        1058,  "BRASIL", "2122223333"};
    d.indIEDest = TpcnindIEDest::inNaoContribuinte;
    // Index 0 is the item PreencherNFCe has just added, which holds only when the document came in
    // empty; the same goes for pag[0] below.
    nfe.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cst41;
    nfe.pag[0].tPag = TpcnFormaPagamento::fpBoletoBancario;
    nfe.Transp.modFrete = TpcnModalidadeFrete::mfContaDestinatario;
}

namespace {

// The position of the next start tag `tag` (not a longer name) from `de`.
std::size_t Abertura(const std::string& xml, const std::string& tag, std::size_t de) {
    // A search for "det" also hits "<detPag"; the character after the name tells them apart, and
    // the search goes on one place further.
    for (std::size_t p = xml.find("<" + tag, de); p != std::string::npos; p = xml.find("<" + tag, p + 1)) {
        char c = p + 1 + tag.size() < xml.size() ? xml[p + 1 + tag.size()] : '\0';
        if (c == '>' || c == ' ' || c == '/') return p;
    }
    return std::string::npos;
}

// Needs a '>' somewhere after abertura; the character before it decides.
bool AutoFechado(const std::string& xml, std::size_t abertura) {
    return xml[xml.find('>', abertura) - 1] == '/';
}

}  // namespace

// n must be at least 1 and counts start tags in text order, nested ones included. An element that
// is never closed gives "" like an absent one.
std::string Elemento(const std::string& xml, const std::string& tag, int n) {
    std::size_t p = std::string::npos;
    for (int k = 0; k < n; ++k) {
        p = Abertura(xml, tag, p == std::string::npos ? 0 : p + 1);
        if (p == std::string::npos) return {};
    }
    std::size_t q = xml.find('>', p) + 1;
    if (AutoFechado(xml, p)) return xml.substr(p, q - p);
    const std::string fecho = "</" + tag + ">";
    // Counts open elements of the same name, so an inner one does not end the outer: for an a
    // inside an a, nivel goes 1, 2, 1, 0 and the whole outer element is returned.
    for (int nivel = 1; nivel > 0;) {
        // When no further start tag exists, a is npos, which is larger than any f, so the closing
        // branch is taken.
        std::size_t a = Abertura(xml, tag, q), f = xml.find(fecho, q);
        if (f == std::string::npos) return {};
        if (a < f) {
            if (!AutoFechado(xml, a)) ++nivel;
            q = a + 1;
        } else {
            --nivel;
            q = f + fecho.size();
        }
    }
    return xml.substr(p, q - p);
}

int Contar(const std::string& xml, const std::string& tag) {
    int n = 0;
    // Nested and self-closed elements count too.
    for (std::size_t p = Abertura(xml, tag, 0); p != std::string::npos; p = Abertura(xml, tag, p + 1)) ++n;
    return n;
}

// The digit is computed over the digits given and appended to them, so 43 digits become the 44 of
// a full key.
std::string ChaveValida(const std::string& digitos43) { return digitos43 + CalcularDigitoMod11(digitos43); }

std::string Compacto(const std::string& xml) {
    TLeitorXml l(xml);
    std::string r;
    for (const TNo& no : l.Nos()) {
        if (!r.empty()) r += " ";
        Compactar(no, r);
    }
    return r;
}

std::string Esqueleto(const std::string& xml, int profundidade) {
    TLeitorXml l(xml);
    std::string r;
    for (const TNo& no : l.Nos()) {
        if (!r.empty()) r += " ";
        Esquematizar(no, profundidade, r);
    }
    return r;
}

std::string Alertas(const TNFeW& w) { return JuntarTexto(w.Gerador.ListaDeAlertas, " | "); }

}  // namespace pdv::test

// The sections of one item: the product, its lists (NVE codes, batches,
// import declarations with their additions, export details, medicines,
// weapons) and special groups (returned tax, vehicle, fuel), then the taxes
// (nfe_ini_itens_impostos.cpp). One table per section; the conditions, the
// numbered lists and the alternative section names stand around them.
#include "nfe_services/nfe_ini_itens.h"

#include <string>
#include <utility>

#include "nfe_services/nfe_ini_impostos.h"
#include "nfe_services/nfe_ini_tabela.h"

namespace pdv::nfeini {

namespace {

using D = TDetCollectionItem;

// A field of the item's product or taxes, seen from the item.
template <class V>
TCampo<D, V> P(V TProd::*campo) {
    // The member pointer is captured by value, so the accessors outlive this call and can sit in
    // the static tables. The setter takes its value by copy and moves it into the product.
    return TCampo<D, V>([campo](const D& d) { return d.Prod.*campo; },
                        [campo](D& d, V v) { d.Prod.*campo = std::move(v); });
}
// Does for the item's taxes what P does for its product. The product section needs it for
// vTotTrib, which is stored among the taxes but stands in the "Produto" section.
template <class V>
TCampo<D, V> I(V TImposto::*campo) {
    return TCampo<D, V>([campo](const D& d) { return d.Imposto.*campo; },
                        [campo](D& d, V v) { d.Imposto.*campo = std::move(v); });
}

// The record is the whole item, not its product, because the section mixes three places: the
// product's fields, infAdProd, pDevol and vIPIDevol of the item itself, and vTotTrib of the taxes.
// Keep uCom, qCom and vUnCom above uTrib, qTrib and vUnTrib: the defaults are taken from the item
// while it is being filled. With "Quantidade=2,5" and no "qTrib", the default text is "2,5" and
// qTrib becomes 2.5 as well.
const TTabela<D>& TabelaProduto() {
    static const TTabela<D> t = {
        Int("nItem", P(&TProd::nItem)).SoEscrita(),
        Texto("infAdProd", &D::infAdProd),
        Texto("cProd", P(&TProd::cProd), {"Codigo", "cProd"}),
        Texto("cEAN", P(&TProd::cEAN), {"EAN", "cEAN"}).NaoVazio(),
        Texto("xProd", P(&TProd::xProd), {"Descricao", "xProd"}),
        Texto("NCM", P(&TProd::NCM)),
        Texto("CEST", P(&TProd::CEST)),
        Codigo("indEscala", P(&TProd::indEscala), IndEscalaParaTexto, TextoParaIndEscala),
        Texto("CNPJFab", P(&TProd::CNPJFab)),
        Texto("cBenef", P(&TProd::cBenef)),
        Texto("EXTIPI", P(&TProd::EXTIPI)),
        Texto("CFOP", TCampo<D, std::string>([](const D& d) { return d.Prod.CFOP; },
                                             [](D& d, std::string v) { d.Prod.DefinirCFOP(v); })),
        Texto("uCom", P(&TProd::uCom), {"Unidade", "uCom"}),
        Dec("qCom", P(&TProd::qCom), {"Quantidade", "qCom"}),
        Dbl("vUnCom", P(&TProd::vUnCom), {"ValorUnitario", "vUnCom"}),
        Dec("vProd", P(&TProd::vProd), {"ValorTotal", "vProd"}),
        Texto("cEANTrib", P(&TProd::cEANTrib)).NaoVazio(),
        // The taxable unit, quantity and price default to the commercial ones
        // just read, also for a text that is no number.
        Texto("uTrib", P(&TProd::uTrib)).PadraoDe([](const D& d) { return d.Prod.uCom; }),
        Dec("qTrib", P(&TProd::qTrib)).PadraoDe([](const D& d) { return EscreverDec(d.Prod.qCom); }),
        Dbl("vUnTrib", P(&TProd::vUnTrib)).PadraoDe([](const D& d) { return EscreverDbl(d.Prod.vUnCom); }),
        Dec("vFrete", P(&TProd::vFrete)),
        Dec("vSeg", P(&TProd::vSeg)),
        Dec("vDesc", P(&TProd::vDesc), {"ValorDesconto", "vDesc"}),
        Dec("vOutro", P(&TProd::vOutro)),
        Codigo("IndTot", P(&TProd::IndTot), IndicadorTotalParaTexto, TextoParaIndicadorTotal, {"indTot"},
               "1"),
        Texto("xPed", P(&TProd::xPed)),
        Texto("nItemPed", P(&TProd::nItemPed)),
        Texto("nFCI", P(&TProd::nFCI)),
        Texto("nRECOPI", P(&TProd::nRECOPI)),
        Dec("pDevol", &D::pDevol),
        Dec("vIPIDevol", &D::vIPIDevol),
        Dec("vTotTrib", I(&TImposto::vTotTrib)),
    };
    return t;
}

// Serves the writer alone; the reader takes the code straight from the key, since the section
// holds nothing else.
const TTabela<TNVECollectionItem>& TabelaNVE() {
    static const TTabela<TNVECollectionItem> t = {Texto("NVE", &TNVECollectionItem::NVE)};
    return t;
}

// Both dates take the date-and-time form here, while the medicine table uses the plain date for
// the same two keys.
const TTabela<TrastroCollectionItem>& TabelaRastro() {
    using G = TrastroCollectionItem;
    static const TTabela<G> t = {
        Texto("nLote", &G::nLote),  Dec("qLote", &G::qLote),     DataHora("dFab", &G::dFab),
        DataHora("dVal", &G::dVal), Texto("cAgreg", &G::cAgreg),
    };
    return t;
}

// The two codes stand before the fields whose conditions look at them, and the conditions read the
// declaration itself. Where two keys are given, the first one is the long Portuguese name and the
// second the short tag.
const TTabela<TDICollectionItem>& TabelaDI() {
    using G = TDICollectionItem;
    static const TTabela<G> t = {
        Texto("nDi", &G::nDi, {"NumeroDI", "nDi"}),
        Data("dDi", &G::dDi, {"DataRegistroDI", "dDi"}),
        Texto("xLocDesemb", &G::xLocDesemb, {"LocalDesembaraco", "xLocDesemb"}),
        Texto("UFDesemb", &G::UFDesemb, {"UFDesembaraco", "UFDesemb"}),
        Data("dDesemb", &G::dDesemb, {"DataDesembaraco", "dDesemb"}),
        Texto("cExportador", &G::cExportador, {"CodigoExportador", "cExportador"}),
        Codigo("tpViaTransp", &G::tpViaTransp, TipoViaTranspParaTexto, TextoParaTipoViaTransp),
        Dec("vAFRMM", &G::vAFRMM).Se([](const G& g) {
            // The AFRMM is a charge on sea freight, so the amount goes with that transport route
            // and no other.
            return g.tpViaTransp == TpcnTipoViaTransp::tvMaritima;
        }),
        Codigo("tpIntermedio", &G::tpIntermedio, TipoIntermedioParaTexto, TextoParaTipoIntermedio),
        Texto("CNPJ", &G::CNPJ).Se([](const G& g) {
            // An import on the company's own account has no third party, so neither the CNPJ nor
            // the state of one applies.
            return g.tpIntermedio != TpcnTipoIntermedio::tiContaPropria;
        }),
        Texto("UFTerceiro", &G::UFTerceiro).Se([](const G& g) {
            return g.tpIntermedio != TpcnTipoIntermedio::tiContaPropria;
        }),
    };
    return t;
}

// nAdicao is read strictly: a text that is no integer raises EConvertError instead of falling back
// on a default. An empty one doesn't get that far, since the reader's loop ends on it first.
const TTabela<TAdiCollectionItem>& TabelaAdi() {
    using G = TAdiCollectionItem;
    static const TTabela<G> t = {
        IntEstrito("nAdicao", &G::nAdicao, {"NumeroAdicao", "nAdicao"}),
        // The reader presets the addition's number as its default.
        Int("nSeqAdi", &G::nSeqAdi).PadraoDe([](const G& g) { return std::to_string(g.nSeqAdi); }),
        Texto("cFabricante", &G::cFabricante, {"CodigoFabricante", "cFabricante"}),
        Dec("vDescDI", &G::vDescDI, {"DescontoADI", "vDescDI"}),
        Texto("nDraw", &G::nDraw),
    };
    return t;
}

const TTabela<TdetExportCollectionItem>& TabelaDetExport() {
    using G = TdetExportCollectionItem;
    static const TTabela<G> t = {
        Texto("nDraw", &G::nDraw),
        Texto("nRe", &G::nRE, {"nRE"}),
        Texto("chNFe", &G::chNFe),
        Dec("qExport", &G::qExport),
    };
    return t;
}

// These are the same two item fields that the product table carries, so both sections feed one
// pair of values and the one read last decides.
const TTabela<D>& TabelaImpostoDevol() {
    static const TTabela<D> t = {Dec("pDevol", &D::pDevol), Dec("vIPIDevol", &D::vIPIDevol)};
    return t;
}

// The numeric fields and tpOP fall back on "0", but condVeic falls back on "1". Whether the group
// is read at all hangs on the "Chassi" key.
const TTabela<TveicProd>& TabelaVeiculo() {
    using G = TveicProd;
    static const TTabela<G> t = {
        Codigo("tpOP", &G::tpOP, TipoOperacaoParaTexto, TextoParaTipoOperacao, {"tpOP"}, "0"),
        Texto("Chassi", &G::chassi),
        Texto("cCor", &G::cCor),
        Texto("xCor", &G::xCor),
        Texto("pot", &G::pot),
        Texto("Cilin", &G::Cilin, {"CM3", "Cilin"}),
        Texto("pesoL", &G::pesoL),
        Texto("pesoB", &G::pesoB),
        Texto("nSerie", &G::nSerie),
        Texto("tpComb", &G::tpComb),
        Texto("nMotor", &G::nMotor),
        Texto("CMT", &G::CMT, {"CMKG", "CMT"}),
        Texto("dist", &G::dist),
        Int("anoMod", &G::anoMod, {"anoMod"}, "0"),
        Int("anoFab", &G::anoFab, {"anoFab"}, "0"),
        Texto("tpPint", &G::tpPint),
        Int("tpVeic", &G::tpVeic, {"tpVeic"}, "0"),
        Int("espVeic", &G::espVeic, {"espVeic"}, "0"),
        Texto("VIN", &G::VIN),
        Codigo("condVeic", &G::condVeic, CondicaoVeiculoParaTexto, TextoParaCondicaoVeiculo, {"condVeic"},
               "1"),
        Texto("cMod", &G::cMod),
        Texto("cCorDENATRAN", &G::cCorDENATRAN),
        Int("lota", &G::lota, {"lota"}, "0"),
        Int("tpRest", &G::tpRest, {"tpRest"}, "0"),
    };
    return t;
}

const TTabela<TmedCollectionItem>& TabelaMedicamento() {
    using G = TmedCollectionItem;
    static const TTabela<G> t = {
        Texto("cProdANVISA", &G::cProdANVISA),
        // Read, never written.
        Texto("", &G::nLote, {"nLote"}),
        Dec("qLote", &G::qLote),
        Data("dFab", &G::dFab),
        Data("dVal", &G::dVal),
        Dec("vPMC", &G::vPMC),
    };
    return t;
}

const TTabela<TarmaCollectionItem>& TabelaArma() {
    using G = TarmaCollectionItem;
    static const TTabela<G> t = {
        Codigo("tpArma", &G::tpArma, TipoArmaParaTexto, TextoParaTipoArma, {"tpArma"}, "0"),
        Texto("nSerie", &G::nSerie),
        Texto("nCano", &G::nCano),
        Texto("descr", &G::descr),
    };
    return t;
}

// Holds just the flat fields of the fuel group. The nested groups (CIDE, encerrante, ICMS and its
// two interstate forms) have tables of their own because each is a section of its own.
const TTabela<TComb>& TabelaCombustivel() {
    using G = TComb;
    static const TTabela<G> t = {
        Int("cProdANP", &G::cProdANP, {"cProdANP"}, "0"),
        Dec("pMixGN", &G::pMixGN),
        Texto("descANP", &G::descANP),
        Dec("pGLP", &G::pGLP),
        Dec("pGNn", &G::pGNn),
        Dec("pGNi", &G::pGNi),
        Dec("vPart", &G::vPart),
        Texto("CODIF", &G::CODIF),
        Dec("qTemp", &G::qTemp),
        Texto("UFCons", &G::UFcons),
    };
    return t;
}

const TTabela<TCIDE>& TabelaCIDE() {
    static const TTabela<TCIDE> t = {
        Dec("qBCprod", &TCIDE::qBCProd),
        Dec("vAliqProd", &TCIDE::vAliqProd),
        Dec("vCIDE", &TCIDE::vCIDE),
    };
    return t;
}

const TTabela<Tencerrante>& TabelaEncerrante() {
    using G = Tencerrante;
    static const TTabela<G> t = {
        Int("nBico", &G::nBico, {"nBico"}, "0"),
        Int("nBomba", &G::nBomba, {"nBomba"}, "0"),
        Int("nTanque", &G::nTanque, {"nTanque"}, "0"),
        Dec("vEncIni", &G::vEncIni),
        Dec("vEncFin", &G::vEncFin),
    };
    return t;
}

const TTabela<TICMSComb>& TabelaICMSComb() {
    using G = TICMSComb;
    static const TTabela<G> t = {
        Dec("vBCICMS", &G::vBCICMS),
        Dec("vICMS", &G::vICMS),
        Dec("vBCICMSST", &G::vBCICMSST),
        Dec("vICMSST", &G::vICMSST),
    };
    return t;
}

const TTabela<TICMSInter>& TabelaICMSInter() {
    static const TTabela<TICMSInter> t = {
        Dec("vBCICMSSTDest", &TICMSInter::vBCICMSSTDest),
        Dec("vICMSSTDest", &TICMSInter::vICMSSTDest),
    };
    return t;
}

const TTabela<TICMSCons>& TabelaICMSCons() {
    static const TTabela<TICMSCons> t = {
        Dec("vBCICMSSTCons", &TICMSCons::vBCICMSSTCons),
        Dec("vICMSSTCons", &TICMSCons::vICMSSTCons),
        Texto("UFCons", &TICMSCons::UFcons),
    };
    return t;
}

// The end test of most lists: the key absent, "FIM" or empty.
bool Vazia(TCustomIniFile& ini, const std::string& secao, std::initializer_list<const char*> chaves) {
    // The first key present decides, even when its value is empty: "NumeroAdicao=" followed by
    // "nAdicao=2" counts as empty and ends the list. A key holding "FIM" is passed over in favour
    // of the next.
    return LerPrimeira(ini, secao, chaves).empty();
}

// The lists that look for a value read their key as it stands: the first
// key present gives it ("FIM" is a value here); an empty one ends the list.
std::string Valor(TCustomIniFile& ini, const std::string& secao, std::initializer_list<const char*> chaves) {
    // The test is for the line, not for its content, so "nLote=FIM" gives a batch named "FIM" and
    // the list goes on, where Vazia would end it.
    for (const char* chave : chaves)
        if (ini.ValueExists(secao, chave)) return ini.ReadString(secao, chave, "");
    // With no key present the result is the same as for an empty value, so the callers need a
    // single test to end their list.
    return {};
}

// The caller has checked that there is an ANP code. CIDE, encerrante and ICMSComb are then written
// even when their values are zero.
void EscreverCombustivel(TCustomIniFile& ini, const TComb& comb, long long n) {
    Escrever(ini, Secao("Combustivel", {n}), TabelaCombustivel(), comb);
    Escrever(ini, Secao("CIDE", {n}), TabelaCIDE(), comb.CIDE);
    Escrever(ini, Secao("encerrante", {n}), TabelaEncerrante(), comb.encerrante);
    Escrever(ini, Secao("ICMSComb", {n}), TabelaICMSComb(), comb.ICMS);
    // A zero or negative base leaves the section out, and the reader, not finding its base key,
    // leaves the group as it was. The same holds for ICMSCons below.
    if (comb.ICMSInter.vBCICMSSTDest > Currency())
        Escrever(ini, Secao("ICMSInter", {n}), TabelaICMSInter(), comb.ICMSInter);
    if (comb.ICMSCons.vBCICMSSTCons > Currency())
        Escrever(ini, Secao("ICMSCons", {n}), TabelaICMSCons(), comb.ICMSCons);
}

void LerCombustivel(TCustomIniFile& ini, TComb& comb, long long n) {
    const std::string s = SecaoExistente(ini, Secao("Combustivel", {n}), Secao("comb", {n}));
    // Without the ANP code the nested sections are not looked at either, so a "CIDE" section on
    // its own has no effect.
    if (!Presente(ini, s, "cProdANP")) return;
    Ler(ini, s, TabelaCombustivel(), comb);
    // These three have no presence test, matching the writer, which gives them with every fuel
    // group.
    Ler(ini, Secao("CIDE", {n}), TabelaCIDE(), comb.CIDE);
    Ler(ini, Secao("encerrante", {n}), TabelaEncerrante(), comb.encerrante);
    Ler(ini, Secao("ICMSComb", {n}), TabelaICMSComb(), comb.ICMS);
    const std::string inter = Secao("ICMSInter", {n});
    if (Presente(ini, inter, "vBCICMSSTDest")) Ler(ini, inter, TabelaICMSInter(), comb.ICMSInter);
    const std::string cons = Secao("ICMSCons", {n});
    if (Presente(ini, cons, "vBCICMSSTCons")) Ler(ini, cons, TabelaICMSCons(), comb.ICMSCons);
}

void EscreverDeclaracoes(TCustomIniFile& ini, const TDICollection& declaracoes, long long n) {
    // The list is cut at the first declaration without a number, because the reader ends there
    // too. With numbers "A", "" and "C" only the first is written, under "DI" with the item's
    // number and 001.
    for (int i = 0; i < declaracoes.Count() && !declaracoes[i].nDi.empty(); ++i) {
        const TDICollectionItem& di = declaracoes[i];
        Escrever(ini, Secao("DI", {n, i + 1}), TabelaDI(), di);
        // Additions are numbered afresh within each declaration, so "LADI001002003" is the third
        // addition of the second declaration of item 1.
        for (int a = 0; a < di.adi.Count(); ++a)
            Escrever(ini, Secao("LADI", {n, i + 1, a + 1}), TabelaAdi(), di.adi[a]);
    }
}

// Appends one declaration for each numbered section until a number is missing or empty, each with
// its own additions. A gap in the numbering ends the list, whatever sections follow it.
void LerDeclaracoes(TCustomIniFile& ini, TDICollection& declaracoes, long long n) {
    for (long long i = 1; i <= kUltimoNumero; ++i) {
        const std::string s = Secao("DI", {n, i});
        std::string nDi = Valor(ini, s, {"NumeroDI", "nDi"});
        if (nDi.empty()) break;
        // The reference stays in use through the inner loop. That loop appends to di.adi and not
        // to this collection, so it must not add declarations here.
        TDICollectionItem& di = declaracoes.Add();
        Ler(ini, s, TabelaDI(), di);
        // Set after the table has run, so that the field ends up with the very text the end test
        // accepted, "FIM" included.
        di.nDi = std::move(nDi);
        for (long long a = 1; a <= kUltimoNumero; ++a) {
            // The choice is made for each addition separately, so one declaration may mix "LADI"
            // and "adi" sections.
            const std::string sa = SecaoExistente(ini, Secao("LADI", {n, i, a}), Secao("adi", {n, i, a}));
            if (Vazia(ini, sa, {"NumeroAdicao", "nAdicao"})) break;
            TAdiCollectionItem& adi = di.adi.Add();
            // Must come before Ler, which uses this value as the default for "nSeqAdi". The third
            // addition without that key is numbered 3; a key that is given replaces it. The loop's
            // limit of 999 keeps the cast within range.
            adi.nSeqAdi = static_cast<int>(a);
            Ler(ini, sa, TabelaAdi(), adi);
        }
    }
}

}  // namespace

// The argument numbers the sections, while the "nItem" key is written from the item's own field,
// so the caller has to keep the two equal. What is optional is decided by the same field the
// reader later tests: the batch number, the chassis, the ANP code.
void EscreverItemIni(TCustomIniFile& ini, const TDetCollectionItem& item, int numeroItem) {
    const long long n = numeroItem;
    const TProd& prod = item.Prod;
    Escrever(ini, Secao("Produto", {n}), TabelaProduto(), item);
    // NVE codes and batches stop at the first empty entry, since the reader takes an empty value
    // as the end of the list. Entries after it are not written.
    for (int i = 0; i < prod.NVE.Count() && !prod.NVE[i].NVE.empty(); ++i)
        Escrever(ini, Secao("NVE", {n, i + 1}), TabelaNVE(), prod.NVE[i]);
    for (int i = 0; i < prod.rastro.Count() && !prod.rastro[i].nLote.empty(); ++i)
        Escrever(ini, Secao("Rastro", {n, i + 1}), TabelaRastro(), prod.rastro[i]);
    EscreverDeclaracoes(ini, prod.DI, n);
    // A detail without a drawback number has no section; the ones after it
    // close up, so that a reader counting 001, 002, ... finds them all.
    long long exportado = 0;
    // The counter moves only when a section is written: drawback numbers "A", "" and "C" in item 1
    // give "detExport001001" and "detExport001002".
    for (const TdetExportCollectionItem& ex : prod.detExport)
        if (!ex.nDraw.empty()) Escrever(ini, Secao("detExport", {n, ++exportado}), TabelaDetExport(), ex);
    // The percentage decides on its own; the amount isn't looked at. Both values are also in the
    // product section, whatever the percentage.
    if (item.pDevol > Currency()) Escrever(ini, Secao("impostoDevol", {n}), TabelaImpostoDevol(), item);
    if (!prod.veicProd.chassi.empty()) Escrever(ini, Secao("Veiculo", {n}), TabelaVeiculo(), prod.veicProd);
    for (int i = 0; i < prod.med.Count(); ++i)
        Escrever(ini, Secao("Medicamento", {n, i + 1}), TabelaMedicamento(), prod.med[i]);
    for (int i = 0; i < prod.arma.Count(); ++i)
        Escrever(ini, Secao("Arma", {n, i + 1}), TabelaArma(), prod.arma[i]);
    if (prod.comb.cProdANP > 0) EscreverCombustivel(ini, prod.comb, n);
    EscreverImpostosIni(ini, item.Imposto, numeroItem);
}

bool LerItemIni(TCustomIniFile& ini, TDetCollection& det, int numeroItem) {
    // A number above 999 would be cut to its first three digits: item 1000 would look for
    // "Produto100" and read item 100 again, so a caller looping until false might not reach the
    // end.
    if (numeroItem < 1 || numeroItem > kUltimoNumero) return false;
    const long long n = numeroItem;
    const std::string s = SecaoExistente(ini, Secao("Produto", {n}), Secao("det", {n}));
    // An empty code is still an item; only the absence of both keys ends the list.
    if (!Presente(ini, s, "Codigo") && !Presente(ini, s, "cProd")) return false;
    // Appended only after the presence test, so a false result leaves `det` untouched. From here
    // on, an exception leaves the partly filled item in the collection.
    TDetCollectionItem& item = det.Add();
    TProd& prod = item.Prod;
    // The number comes from the argument. The table marks "nItem" as written only, so a different
    // number in the text has no effect.
    prod.nItem = numeroItem;
    Ler(ini, s, TabelaProduto(), item);

    for (long long i = 1; i <= kUltimoNumero; ++i) {
        std::string nve = Valor(ini, Secao("NVE", {n, i}), {"NVE"});
        if (nve.empty()) break;
        prod.NVE.Add().NVE = std::move(nve);
    }
    for (long long i = 1; i <= kUltimoNumero; ++i) {
        const std::string sr = Secao("rastro", {n, i});
        // The batch number is read with Valor and kept aside. It ends the list when empty and is
        // stored again after the table, so the field holds the text that was tested.
        std::string lote = Valor(ini, sr, {"nLote"});
        if (lote.empty()) break;
        TrastroCollectionItem& r = prod.rastro.Add();
        Ler(ini, sr, TabelaRastro(), r);
        r.nLote = std::move(lote);
    }
    LerDeclaracoes(ini, prod.DI, n);
    for (long long i = 1; i <= kUltimoNumero; ++i) {
        const std::string se = Secao("detExport", {n, i});
        // Either number keeps the list going: a section with just "nDraw" is still read. The list
        // ends at the first section where both are absent, empty or "FIM".
        if (Vazia(ini, se, {"nRE"}) && Vazia(ini, se, {"nDraw"})) break;
        Ler(ini, se, TabelaDetExport(), prod.detExport.Add());
    }
    // The returned tax of its own section replaces the product section's.
    const std::string sd = Secao("impostoDevol", {n});
    if (Presente(ini, sd, "pDevol")) Ler(ini, sd, TabelaImpostoDevol(), item);
    const std::string sv = SecaoExistente(ini, Secao("Veiculo", {n}), Secao("veicProd", {n}));
    // This is a presence test, not a test for a value: "Chassi=" with nothing after it still has
    // the vehicle read, whereas an empty key ends the lists around it.
    if (Presente(ini, sv, "Chassi")) Ler(ini, sv, TabelaVeiculo(), prod.veicProd);
    for (long long i = 1; i <= kUltimoNumero; ++i) {
        // As with the additions, each number picks between the long and the short section name by
        // itself.
        const std::string sm = SecaoExistente(ini, Secao("Medicamento", {n, i}), Secao("med", {n, i}));
        if (Vazia(ini, sm, {"cProdANVISA"})) break;
        Ler(ini, sm, TabelaMedicamento(), prod.med.Add());
    }
    for (long long i = 1; i <= kUltimoNumero; ++i) {
        const std::string sa = Secao("Arma", {n, i});
        if (Vazia(ini, sa, {"nSerie"})) break;
        Ler(ini, sa, TabelaArma(), prod.arma.Add());
    }
    LerCombustivel(ini, prod.comb, n);
    // Runs last, so the product and its lists are already filled if a tax section raises
    // EConvertError.
    LerImpostosIni(ini, item.Imposto, numeroItem);
    return true;
}

}  // namespace pdv::nfeini

/*
 * Checks the in-memory model of an NFe document: what a new one holds, how its version reads, how
 * copies behave, and how its lists keep, replace and refuse entries. The copy and list tests
 * mostly start from PreencherNFeCompleta, which fills a whole document, and their expected counts
 * and texts depend on what it writes. Each test builds its own documents, so the tests share no
 * model objects and can run in any order. The one state that reaches beyond a test is the process
 * locale, which the version fixture changes and then puts back. The closing tests cover fuel
 * descriptions and exact decimal values, where the stored digits matter more than the approximate
 * amount.
 */
#include "nfe_model/pcn_nfe.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nfe_fixture.h"

namespace pdv {
namespace {

using test::PreencherNFeCompleta;

TEST(NFeModelo, DefaultsOfANewDocumentItemAndPayment) {
    auto nfe = std::make_unique<TNFe>();
    // The raw field stays 0 when nothing was set; ObterVersao and VersaoStr put 2.00 in its place
    // when read, without writing it back.
    EXPECT_EQ(nfe->infNFe.Versao, 0);
    EXPECT_EQ(nfe->infNFe.ObterVersao(), 2.0);
    EXPECT_EQ(nfe->infNFe.VersaoStr(), "versao=\"2.00\"");
    EXPECT_EQ(nfe->Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe->Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe->Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe->Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe->Emit.CRT, TpcnCRT::crtRegimeNormal);
    EXPECT_EQ(nfe->Ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(nfe->Ide.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(nfe->Ide.tpImp, TpcnTipoImpressao::tiSemGeracao);
    EXPECT_EQ(nfe->Ide.tpEmis, TpcnTipoEmissao::teNormal);
    EXPECT_EQ(nfe->Ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(nfe->Ide.finNFe, TpcnFinalidadeNFe::fnNormal);
    EXPECT_EQ(nfe->Ide.procEmi, TpcnProcessoEmissao::peAplicativoContribuinte);
    EXPECT_EQ(nfe->Ide.cNF, 0);
    EXPECT_TRUE(nfe->Ide.dEmi.Vazio());
    EXPECT_EQ(nfe->Transp.modFrete, TpcnModalidadeFrete::mfContaEmitente);
    EXPECT_EQ(nfe->pag.Count(), 0);
    EXPECT_EQ(nfe->pag.vTroco, Currency(0));
    // The counts are summed because none can be negative, so a total of 0 proves that each of
    // these lists starts empty.
    EXPECT_EQ(nfe->Transp.Vol.Count() + nfe->Transp.Reboque.Count() + nfe->Cobr.Dup.Count() +
                  nfe->InfAdic.obsCont.Count() + nfe->InfAdic.obsFisco.Count() + nfe->Det.Count() +
                  nfe->autXML.Count() + nfe->Ide.NFref.Count(),
              0);
    EXPECT_TRUE(nfe->procNFe.nProt.empty());
    EXPECT_FALSE(nfe->procNFe.dhRecbtoOffsetMinutos.has_value());

    // Add returns a reference to the entry inside the list, so the checks below read the defaults
    // of the stored item itself.
    const TDetCollectionItem& det = nfe->Det.Add();
    EXPECT_EQ(det.Prod.indEscala, TpcnIndEscala::ieNenhum);
    EXPECT_EQ(det.Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(det.Prod.nItem, 0);
    EXPECT_EQ(det.Prod.vUnCom, TDecimal10(0));
    EXPECT_EQ(det.Imposto.ICMS.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(det.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosnVazio);
    EXPECT_EQ(det.Imposto.ICMS.motDesICMS, TpcnMotivoDesoneracaoICMS::mdiTaxi);
    EXPECT_EQ(det.Imposto.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(det.Imposto.COFINS.CST, TpcnCstCofins::cof01);
    EXPECT_EQ(det.Imposto.ISSQN.cSitTrib, TpcnISSQNcSitTrib::ISSQNcSitTribVazio);
    EXPECT_EQ(det.Prod.veicProd.tpOP, TpcnTipoOperacao::toVendaConcessionaria);
    EXPECT_EQ(det.Prod.NVE.Count() + det.Prod.DI.Count() + det.Prod.detExport.Count() +
                  det.Prod.rastro.Count() + det.Prod.med.Count() + det.Prod.arma.Count(),
              0);

    // A payment entry starts with ipNenhum, whose text is empty, while the document-level
    // Ide.indPag checked above starts with ipVista. The two fields share an enum but not a
    // default.
    const TpagCollectionItem& pag = nfe->pag.Add();
    EXPECT_EQ(pag.indPag, TpcnIndicadorPagamento::ipNenhum);
    EXPECT_EQ(IndicadorPagamentoParaTexto(pag.indPag), "");
    EXPECT_EQ(pag.tPag, TpcnFormaPagamento::fpDinheiro);
    EXPECT_EQ(pag.tpIntegra, TtpIntegra::tiNaoInformado);
    EXPECT_EQ(pag.tBand, TpcnBandeiraCartao::bcVisa);
    EXPECT_EQ(pag.vPag, Currency(0));
    // vTroco belongs to the payment list and not to an entry, and adding a payment leaves it at
    // zero.
    EXPECT_EQ(nfe->pag.vTroco, Currency(0));
}

// The version table holds under a locale whose decimal separator is a comma.
class NFeVersao : public ::testing::TestWithParam<const char*> {
  protected:
    // setlocale returns null when the machine lacks the locale. The fatal assertion then skips the
    // test body and prints the locale name, so pt_BR.UTF-8 has to be installed for the suite to
    // pass.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam(); }
    // The locale is process-wide, so it goes back to "C", the one a C++ program starts with;
    // otherwise later tests would format numbers with the comma.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(NFeVersao, ObterVersaoAndVersaoStr) {
    // Zero and negative versions both read as 2.0, while positive ones come back unchanged. The
    // text has two decimals and a point: 3.1 gives "3.10" and 10.5 gives "10.50", under the comma
    // locale too.
    struct {
        double versao;
        double obtida;
        const char* texto;
    } casos[] = {
        {0, 2.0, "versao=\"2.00\""},      {-1, 2.0, "versao=\"2.00\""},  {3.1, 3.1, "versao=\"3.10\""},
        {4, 4.0, "versao=\"4.00\""},      {4.0, 4.0, "versao=\"4.00\""}, {3.0, 3.0, "versao=\"3.00\""},
        {10.5, 10.5, "versao=\"10.50\""},
    };
    for (const auto& c : casos) {
        TInfNFe inf;
        inf.Versao = c.versao;
        EXPECT_EQ(inf.ObterVersao(), c.obtida) << c.versao;
        EXPECT_EQ(inf.VersaoStr(), c.texto) << c.versao;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NFeVersao, ::testing::Values("C", "pt_BR.UTF-8"));

TEST(NFeModelo, AssignCopiesDeepAndIndependently) {
    auto origem = std::make_unique<TNFe>();
    PreencherNFeCompleta(*origem);
    // A second, separately filled document serves as the snapshot of what origem should still look
    // like after its copies are changed.
    auto referencia = std::make_unique<TNFe>();
    PreencherNFeCompleta(*referencia);
    // Fatal on purpose: if two fills differed, the later comparisons with referencia would say
    // nothing about copying.
    ASSERT_EQ(*origem, *referencia);

    // Assign onto a document that already holds entries: they are replaced.
    auto copia = std::make_unique<TNFe>();
    // Five old entries against the source's two: appending would leave seven and overwriting in
    // place without trimming would leave five, so the count of 2 below shows a real replacement.
    for (int i = 0; i < 5; ++i) copia->Det.Add().Prod.cProd = "VELHO";
    copia->pag.Add();
    // Writer text is set on the source and an alert on the target, so that the checks after the
    // assignment can tell whether writer state travels with the data.
    origem->procNFe.Gerador.ArquivoFormatoXML = "<nfeProc/>";
    origem->signature.Gerador.ArquivoFormatoXML = "<Signature/>";
    copia->procNFe.Gerador.ListaDeAlertas.push_back("alerta da copia");
    *copia = *origem;
    // This holds although the writers on the two sides now differ, so equality covers the document
    // data and leaves these writer contents out.
    EXPECT_EQ(*copia, *origem);
    EXPECT_EQ(copia->Det.Count(), 2);
    EXPECT_EQ(copia->pag.Count(), 3);
    // The change amount sits on the list itself, so copying only the entries would lose it.
    EXPECT_EQ(copia->pag.vTroco, Currency::FromString("1.50"));
    EXPECT_EQ(copia->Transp.Vol.GetItem(1).Lacres.GetItem(1).nLacre, "LACRE1B");
    EXPECT_EQ(copia->procNFe.nProt, "135260000012345");
    // An optional compared with a plain number is equal only when it holds a value, so this checks
    // presence and value together; -180 minutes is three hours behind UTC.
    EXPECT_EQ(copia->procNFe.dhRecbtoOffsetMinutos, -180);
    // The protocol and the signature keep writers of their own.
    EXPECT_NE(&copia->procNFe.Gerador, &origem->procNFe.Gerador);
    EXPECT_EQ(copia->procNFe.Gerador.ArquivoFormatoXML, "");
    // The alert added before the assignment is still there: the target's writer is neither
    // replaced nor cleared.
    EXPECT_EQ(copia->procNFe.Gerador.ListaDeAlertas, std::vector<std::string>{"alerta da copia"});
    EXPECT_EQ(copia->signature.SignatureValue, "YXNzaW5hdHVyYQ==");
    EXPECT_EQ(copia->signature.Gerador.ArquivoFormatoXML, "");
    // Copy construction follows the same rule as assignment: the protocol data is copied and the
    // new object starts with an empty writer.
    TProcNFe construido(origem->procNFe);
    EXPECT_EQ(construido.nProt, origem->procNFe.nProt);
    EXPECT_EQ(construido.Gerador.ArquivoFormatoXML, "");
    EXPECT_NE(&copia->Det.GetItem(0), &origem->Det.GetItem(0));

    // Changing any one entry of a copy leaves the source as it was, and the
    // comparison sees the change.
    const std::vector<std::pair<const char*, std::function<void(TNFe&)>>> mudancas = {
        {"infNFe", [](TNFe& n) { n.infNFe.ID = "X"; }},
        {"NFref", [](TNFe& n) { n.Ide.NFref.GetItem(1).RefNF.nNF = 9; }},
        {"NFref ECF", [](TNFe& n) { n.Ide.NFref.GetItem(0).RefECF.nCOO = "9"; }},
        {"EnderEmit", [](TNFe& n) { n.Emit.EnderEmit.xMun = "X"; }},
        {"EnderDest", [](TNFe& n) { n.Dest.EnderDest.CEP = 1; }},
        {"Avulsa", [](TNFe& n) { n.Avulsa.vDAR = Currency(1); }},
        {"Retirada", [](TNFe& n) { n.Retirada.UF = "RJ"; }},
        {"Entrega", [](TNFe& n) { n.Entrega.cMun = 1; }},
        {"autXML", [](TNFe& n) { n.autXML.GetItem(1).CNPJCPF = "X"; }},
        {"NVE", [](TNFe& n) { n.Det.GetItem(1).Prod.NVE.GetItem(1).NVE = "X"; }},
        {"DI", [](TNFe& n) { n.Det.GetItem(0).Prod.DI.GetItem(1).nDi = "X"; }},
        {"adi", [](TNFe& n) { n.Det.GetItem(1).Prod.DI.GetItem(1).adi.GetItem(1).nSeqAdi = 9; }},
        {"detExport", [](TNFe& n) { n.Det.GetItem(0).Prod.detExport.GetItem(1).nRE = "X"; }},
        {"rastro", [](TNFe& n) { n.Det.GetItem(0).Prod.rastro.GetItem(0).qLote = Currency(1); }},
        {"med", [](TNFe& n) { n.Det.GetItem(0).Prod.med.GetItem(1).cProdANVISA = "X"; }},
        {"arma", [](TNFe& n) { n.Det.GetItem(0).Prod.arma.GetItem(1).descr = "X"; }},
        {"veicProd", [](TNFe& n) { n.Det.GetItem(0).Prod.veicProd.tpComb = "02"; }},
        {"comb", [](TNFe& n) { n.Det.GetItem(0).Prod.comb.pGNi = Currency(1); }},
        {"encerrante", [](TNFe& n) { n.Det.GetItem(0).Prod.comb.encerrante.nBico = 9; }},
        {"vUnCom", [](TNFe& n) { n.Det.GetItem(1).Prod.vUnCom = TDecimal10(1); }},
        {"ICMS", [](TNFe& n) { n.Det.GetItem(1).Imposto.ICMS.vICMSEfet = Currency(1); }},
        {"COFINS vBCProd", [](TNFe& n) { n.Det.GetItem(1).Imposto.COFINS.vBCProd = Currency(1); }},
        {"ISSQN indISSRet",
         [](TNFe& n) { n.Det.GetItem(1).Imposto.ISSQN.indISSRet = TpcnindISSRet::iirSim; }},
        {"ICMSUFDest", [](TNFe& n) { n.Det.GetItem(1).Imposto.ICMSUFDest.vICMSUFRemet = Currency(1); }},
        {"det", [](TNFe& n) { n.Det.GetItem(1).infAdProd = "X"; }},
        {"ICMSTot", [](TNFe& n) { n.Total.ICMSTot.vNF = Currency(1); }},
        {"retTrib", [](TNFe& n) { n.Total.retTrib.vRetPrev = Currency(1); }},
        {"Vol", [](TNFe& n) { n.Transp.Vol.GetItem(1).pesoB = Currency(1); }},
        {"Lacres", [](TNFe& n) { n.Transp.Vol.GetItem(1).Lacres.GetItem(1).nLacre = "X"; }},
        {"Reboque", [](TNFe& n) { n.Transp.Reboque.GetItem(1).placa = "X"; }},
        {"Fat", [](TNFe& n) { n.Cobr.Fat.vLiq = Currency(1); }},
        {"Dup", [](TNFe& n) { n.Cobr.Dup.GetItem(1).vDup = Currency(1); }},
        {"pag", [](TNFe& n) { n.pag.GetItem(2).cAut = "X"; }},
        {"vTroco", [](TNFe& n) { n.pag.vTroco = Currency(2); }},
        {"obsCont", [](TNFe& n) { n.InfAdic.obsCont.GetItem(1).xTexto = "X"; }},
        {"obsFisco", [](TNFe& n) { n.InfAdic.obsFisco.GetItem(1).xCampo = "X"; }},
        {"procRef", [](TNFe& n) { n.InfAdic.procRef.GetItem(1).indProc = TpcnIndicadorProcesso::ipOutros; }},
        {"exporta", [](TNFe& n) { n.exporta.xLocDespacho = "X"; }},
        {"compra", [](TNFe& n) { n.compra.xCont = "X"; }},
        {"fordia", [](TNFe& n) { n.cana.fordia.GetItem(1).qtde = Currency(1); }},
        {"deduc", [](TNFe& n) { n.cana.deduc.GetItem(1).xDed = "X"; }},
        {"qTotGer", [](TNFe& n) { n.cana.qTotGer = TDecimal10(1); }},
        {"infNFeSupl", [](TNFe& n) { n.infNFeSupl.qrCode = "X"; }},
        {"signature", [](TNFe& n) { n.signature.DigestValue = "X"; }},
        {"procNFe", [](TNFe& n) { n.procNFe.nProt = "X"; }},
        {"dhRecbto offset", [](TNFe& n) { n.procNFe.dhRecbtoOffsetMinutos.reset(); }},
        {"Det list", [](TNFe& n) { n.Det.Add(); }},
        {"pag list", [](TNFe& n) { n.pag.Clear(); }},
    };
    // Each case starts from a fresh copy, so changes don't pile up. The first check fails if
    // equality overlooks the field, the second if the copy shares storage with the source: with
    // shared seals, the "Lacres" case would alter origem and make it differ from referencia. A new
    // case must write a value other than the one the fixture fills in, and index an entry that the
    // fixture creates.
    for (const auto& [nome, mudar] : mudancas) {
        auto outra = std::make_unique<TNFe>();
        *outra = *origem;
        mudar(*outra);
        EXPECT_NE(*outra, *origem) << nome;
        EXPECT_EQ(*origem, *referencia) << nome;
    }
}

TEST(NFeModelo, CopyTurnsAnUnsetVersionInto200) {
    auto origem = std::make_unique<TNFe>();
    PreencherNFeCompleta(*origem);
    // Cleared after the fill, since the fixture's own version would hide the substitution.
    origem->infNFe.Versao = 0;
    auto copia = std::make_unique<TNFe>();
    *copia = *origem;
    EXPECT_EQ(copia->infNFe.Versao, 2.0);
    EXPECT_EQ(copia->infNFe.ID, origem->infNFe.ID);
    // The copy constructor resolves 0 to 2.0 just as assignment does.
    TInfNFe construida(origem->infNFe);
    EXPECT_EQ(construida.Versao, 2.0);
    // A move is not a copy: it keeps the value exactly.
    TInfNFe movida(std::move(construida));
    EXPECT_EQ(movida.Versao, 2.0);
    // Only a zero can tell a move from a copy here: a copy would give 2.0, while the moved value
    // must still be 0.
    TInfNFe zero;
    TInfNFe deZero(std::move(zero));
    EXPECT_EQ(deZero.Versao, 0);
}

TEST(NFeModelo, WritingACollectionCopiesIntoTheOwnedOne) {
    auto origem = std::make_unique<TNFe>();
    PreencherNFeCompleta(*origem);
    auto nfe = std::make_unique<TNFe>();
    // The address is taken before the assignment to show that the document keeps its own list
    // object and only the contents change, so pointers to the list stay usable.
    TDetCollection* lista = &nfe->Det;
    nfe->Det = origem->Det;
    EXPECT_EQ(&nfe->Det, lista);
    ASSERT_EQ(nfe->Det.Count(), 2);
    EXPECT_EQ(nfe->Det, origem->Det);
    EXPECT_NE(&nfe->Det.GetItem(0), &origem->Det.GetItem(0));
    // The change is made three lists deep, where a copy that stopped at the outer items would
    // still share the entry with the source.
    nfe->Det.GetItem(0).Prod.DI.GetItem(0).adi.GetItem(0).nDraw = "X";
    EXPECT_EQ(origem->Det.GetItem(0).Prod.DI.GetItem(0).adi.GetItem(0).nDraw, "20260000");

    TpagCollection* pag = &nfe->pag;
    nfe->pag = origem->pag;
    EXPECT_EQ(&nfe->pag, pag);
    EXPECT_EQ(nfe->pag.vTroco, Currency::FromString("1.5"));
    EXPECT_EQ(nfe->pag.Count(), 3);

    // SetItem copies the given item into the slot, which keeps its address.
    TDetCollectionItem* slot = &nfe->Det.GetItem(1);
    // Overwrites the second item with a copy of the first; a pointer taken earlier to that slot
    // now sees "PROD1".
    nfe->Det.SetItem(1, origem->Det.GetItem(0));
    EXPECT_EQ(&nfe->Det.GetItem(1), slot);
    EXPECT_EQ(nfe->Det.GetItem(1).Prod.cProd, "PROD1");
}

// Callers may hold a reference from Add while adding more entries. Storing items by value in one
// growing block would break this, because growth would move them and leave the references
// dangling.
TEST(NFeModelo, ItemsKeepTheirAddressesAsCollectionsGrow) {
    auto nfe = std::make_unique<TNFe>();
    TDetCollectionItem& det = nfe->Det.Add();
    TpagCollectionItem& pag = nfe->pag.Add();
    TAdiCollection& adis = det.Prod.DI.Add().adi;
    TAdiCollectionItem& adi = adis.Add();
    for (int i = 0; i < 1000; ++i) {
        // With i + 2 the item at index k carries number k + 1, so the last one, at index 1000,
        // carries 1001. The first item was added before the loop and keeps its default 0.
        nfe->Det.Add().Prod.nItem = i + 2;
        nfe->pag.Add();
        adis.Add();
    }
    EXPECT_EQ(&det, &nfe->Det.GetItem(0));
    EXPECT_EQ(&pag, &nfe->pag.GetItem(0));
    EXPECT_EQ(&adi, &nfe->Det.GetItem(0).Prod.DI.GetItem(0).adi.GetItem(0));
    // Writing through the old references and reading back by index proves that they still name the
    // stored items, not just equal addresses.
    det.Prod.vUnCom = TDecimal10::FromString("1.5");
    pag.vPag = Currency(7);
    adi.nAdicao = 3;
    EXPECT_EQ(nfe->Det.GetItem(0).Prod.vUnCom, TDecimal10::FromString("1.5"));
    EXPECT_EQ(nfe->pag.GetItem(0).vPag, Currency(7));
    EXPECT_EQ(nfe->Det.GetItem(0).Prod.DI.GetItem(0).adi.GetItem(0).nAdicao, 3);
    EXPECT_EQ(nfe->Det.GetItem(1000).Prod.nItem, 1001);
}

// Valid indexes run from 0 to Count() - 1. Count() itself and -1 both raise, for reading and
// writing alike, and in nested lists too.
TEST(NFeModelo, IndexAtCountRaisesListError) {
    auto nfe = std::make_unique<TNFe>();
    PreencherNFeCompleta(*nfe);
    EXPECT_THROW(nfe->Det.GetItem(nfe->Det.Count()), EListError);
    EXPECT_THROW(nfe->Det.SetItem(nfe->Det.Count(), TDetCollectionItem{}), EListError);
    EXPECT_THROW(nfe->pag.GetItem(3), EListError);
    EXPECT_THROW(nfe->pag.SetItem(3, TpagCollectionItem{}), EListError);
    EXPECT_THROW(nfe->Ide.NFref.GetItem(2), EListError);
    EXPECT_THROW(nfe->Det.GetItem(0).Prod.DI.GetItem(0).adi.GetItem(-1), EListError);
    EXPECT_THROW(nfe->Transp.Vol.GetItem(0).Lacres.SetItem(2, TLacresCollectionItem{}), EListError);
    // SetItem at the end must not append: after the refused write the list still has its three
    // payments.
    EXPECT_EQ(nfe->pag.Count(), 3);
}

TEST(NFeModelo, CombDescricao) {
    // Digits naming a known code become the two-digit code plus its name, so "1" gives "01 -
    // ALCOOL". All else comes back exactly as given: unknown codes such as "19" and "0", text that
    // isn't purely digits such as "2 ", and a number too large for 64 bits, which must not throw.
    struct {
        const char* tpComb;
        const char* descricao;
    } casos[] = {
        {"02", "02 - GASOLINA"},
        {"1", "01 - ALCOOL"},
        {"18", "18 - GASOLINA/ELETRICO"},
        {"11", "11 - VIDE/CAMPO/OBSERVACAO"},
        {"19", "19"},
        {"X1", "X1"},
        {"0", "0"},
        {"", ""},
        {"2 ", "2 "},
        {"-2", "-2"},
        {"99999999999999999999", "99999999999999999999"},
    };
    for (const auto& c : casos) {
        TveicProd v;
        v.tpComb = c.tpComb;
        EXPECT_EQ(v.CombDescricao(), c.descricao) << c.tpComb;
    }
}

TEST(NFeModelo, ExactDecimalsKeepTheirDigits) {
    TProd prod;
    // These 21 significant digits are more than a double or a 64-bit integer can hold, so the
    // exact round trip rules out both as the storage.
    prod.vUnCom = TDecimal10::FromString("12345678901.1234567891");
    EXPECT_EQ(prod.vUnCom.ToString(), "12345678901.1234567891");
    prod.vUnTrib = TDecimal10::FromString("0.0000000001");
    EXPECT_EQ(prod.vUnTrib.ToString(), "0.0000000001");
    // The text is stored untouched, with its leading space and its point.
    prod.DefinirCFOP(" 5.102");
    EXPECT_EQ(prod.CFOP, " 5.102");

    TCana cana;
    cana.qTotMes = TDecimal10::FromString("99999999999.9999999999");
    EXPECT_EQ(cana.qTotMes.ToString(), "99999999999.9999999999");
    // More than four decimals: NBR 5891 (an exact half goes to the even digit).
    struct {
        // The inputs are texts because 1.23455 has no exact binary form, so a double would never
        // be a true half. 1.23455 lies midway and goes to the even 1.2346, 1.23445 goes down to
        // 1.2344, and 1.234451 is past the half and goes up to 1.2345. The sign doesn't alter the
        // rule.
        const char* texto;
        const char* guardado;
    } diarios[] = {
        {"1.23455", "1.2346"}, {"1.23445", "1.2344"}, {"1.234451", "1.2345"}, {"-1.23455", "-1.2346"}};
    for (const auto& d : diarios) {
        TForDiaCollectionItem& dia = cana.fordia.Add();
        dia.qtde = Currency::FromString(d.texto);
        EXPECT_EQ(dia.qtde.ToString(), d.guardado) << d.texto;
    }
    // Past eleven digits with ten decimals a Currency cannot hold the value: it raises, never wraps.
    EXPECT_THROW(Currency(TDecimal10::FromString("99999999999999999.5")), EOverflowError);
    // Converting from TDecimal10 rounds the same way as parsing text: the exact half .12345 goes
    // to the even .1234.
    EXPECT_EQ(Currency(TDecimal10::FromString("12345678901.12345")).ToString(), "12345678901.1234");
}

}  // namespace
}  // namespace pdv

/*
 * Tests the base class of the document printers, from its two-way link with the NF-e component to
 * the texts it prepares for the page. The link is one pointer on each side, and setting, replacing
 * or destroying either side must update both, which ConferirPares checks from both ends. The text
 * tests set options on a fresh printer, call one formatting method and compare the exact string.
 * The last tests cover the PDF folder and the print operations, which in this base class raise an
 * error naming the object's class.
 */
#include "nfe_services/viva_nfe_danfe_class.h"

#include <gtest/gtest.h>

#include <memory>

#include "nfe_model/pcn_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "tests/nfe_services/nfe_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// --- the link with the component ------------------------------------------

// Both sides of every pair name each other, and nobody else names them.
void ConferirPares(const std::vector<TVIVaNFe*>& componentes,
                   const std::vector<TVIVaNFeDANFEClass*>& impressoras) {
    // Follows each link there and back, which must end at the starting object. Objects without a
    // link are skipped, so a test that expects no link has to check for null itself.
    for (TVIVaNFe* c : componentes)
        if (c->DANFE()) {
            EXPECT_EQ(c->DANFE()->VIVaNFe(), c);
        }
    for (TVIVaNFeDANFEClass* p : impressoras)
        if (p->VIVaNFe()) {
            EXPECT_EQ(p->VIVaNFe()->DANFE(), p);
        }
}

TEST(LigacaoDANFE, EitherSideLinksBoth) {
    TVIVaNFe a;
    TVIVaNFeDANFEClass p, q;
    // Called on the printer alone, this must also set the pointer in the component.
    p.DefinirVIVaNFe(&a);
    EXPECT_EQ(a.DANFE(), &p);
    EXPECT_EQ(p.VIVaNFe(), &a);

    // The component takes another printer: the first one is left alone.
    a.DefinirDANFE(&q);
    EXPECT_EQ(a.DANFE(), &q);
    // Three pointers change in this one call: the component's, the new printer's and that of the
    // printer it replaces, which would otherwise still name a component that no longer knows it.
    EXPECT_EQ(q.VIVaNFe(), &a);
    EXPECT_EQ(p.VIVaNFe(), nullptr);
    ConferirPares({&a}, {&p, &q});

    a.DefinirDANFE(nullptr);
    EXPECT_EQ(a.DANFE(), nullptr);
    EXPECT_EQ(q.VIVaNFe(), nullptr);
    q.DefinirVIVaNFe(&a);
    // Unlinking from the printer's side must clear the component too, as the component's own call
    // did above.
    q.DefinirVIVaNFe(nullptr);
    EXPECT_EQ(a.DANFE(), nullptr);
}

TEST(LigacaoDANFE, DestroyingEitherSideClearsTheOther) {
    {
        // The component lives longer than the printer, so its pointer can still be read after the
        // printer is gone. It must be null by then, or it would point to freed memory.
        TVIVaNFe a;
        auto p = std::make_unique<TVIVaNFeDANFEClass>();
        p->DefinirVIVaNFe(&a);
        p.reset();
        EXPECT_EQ(a.DANFE(), nullptr);
    }
    {
        TVIVaNFeDANFEClass p;
        // The same check with the roles swapped: here the printer outlives its component.
        auto a = std::make_unique<TVIVaNFe>();
        a->DefinirDANFE(&p);
        a.reset();
        EXPECT_EQ(p.VIVaNFe(), nullptr);
    }
}

TEST(LigacaoDANFE, RelinkedPrinterThenItsNewComponentDestroyed) {
    TVIVaNFe a;
    TVIVaNFeDANFEClass p, q;
    // Held by pointer so that it can be destroyed while both printers and the other component
    // still exist.
    auto b = std::make_unique<TVIVaNFe>();
    b->DefinirDANFE(&q);
    p.DefinirVIVaNFe(&a);
    // The hardest case: p is linked to a and b is linked to q. Joining p and b has to release both
    // former partners, so four objects change in one call.
    p.DefinirVIVaNFe(b.get());
    EXPECT_EQ(a.DANFE(), nullptr);
    EXPECT_EQ(b->DANFE(), &p);
    EXPECT_EQ(p.VIVaNFe(), b.get());
    EXPECT_EQ(q.VIVaNFe(), nullptr);
    ConferirPares({&a, b.get()}, {&p, &q});

    // Destroying b clears its current partner p. The former links were already undone, so nothing
    // may reach a or q from here.
    b.reset();
    EXPECT_EQ(p.VIVaNFe(), nullptr);
    EXPECT_EQ(a.DANFE(), nullptr);
}

// A printer that goes away may clear a component's pointer only if that pointer names it. One
// printer here was never linked and the other belonged to b, so the link between a and p must
// survive both.
TEST(LigacaoDANFE, AnotherPrinterGoingAwayLeavesTheLink) {
    TVIVaNFe a, b;
    TVIVaNFeDANFEClass p;
    a.DefinirDANFE(&p);
    { TVIVaNFeDANFEClass solta; }
    {
        TVIVaNFeDANFEClass deB;
        deB.DefinirVIVaNFe(&b);
    }
    EXPECT_EQ(a.DANFE(), &p);
    EXPECT_EQ(p.VIVaNFe(), &a);
    EXPECT_EQ(b.DANFE(), nullptr);
}

TEST(LigacaoDANFE, OnlyAnNFeComponentLinks) {
    TVIVaNFe a;
    // A component of the general type, accepted by the parameter but not an NF-e component, so the
    // mistake can only be caught when the call runs.
    TVIVaDFe outro;
    TVIVaNFeDANFEClass p;
    p.DefinirVIVaNFe(&a);
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { p.DefinirVIVaNFe(&outro); }),
              "VIVaDANFE.NFE deve ser do tipo TVIVaNFe");
    // The type is checked before anything changes, so the failed call leaves the old link whole on
    // both sides.
    EXPECT_EQ(p.VIVaNFe(), &a);
    EXPECT_EQ(a.DANFE(), &p);
}

TEST(LigacaoDANFE, OwnedPrinterGoesWithItsComponent) {
    auto a = std::make_unique<TVIVaNFe>();
    // Created with new because the component given as owner deletes it. A printer on the stack
    // would be destroyed twice.
    auto* p = new TVIVaNFeDANFEClass(a.get());
    a->DefinirDANFE(p);
    a.reset();  // frees p too; neither side may touch the other afterwards
}

// --- options and texts ---------------------------------------------------

TEST(DANFE, DefaultsOfANewPrinter) {
    // The object is const, so each getter used here must be callable on a const printer.
    const TVIVaNFeDANFEClass p;
    EXPECT_EQ(p.VIVaNFe(), nullptr);
    EXPECT_EQ(p.className(), "TVIVaNFeDANFEClass");
    EXPECT_EQ(p.NumCopias, 1);
    EXPECT_EQ(p.LarguraBobina, 302);
    EXPECT_DOUBLE_EQ(p.MargemInferior, 0.8);
    EXPECT_DOUBLE_EQ(p.MargemSuperior, 0.8);
    EXPECT_DOUBLE_EQ(p.MargemEsquerda, 0.6);
    EXPECT_DOUBLE_EQ(p.MargemDireita, 0.51);
    EXPECT_EQ(p.TamanhoFonte_DemaisCampos, 8);
    EXPECT_EQ(p.TipoDANFE, TpcnTipoImpressao::tiSemGeracao);
    EXPECT_EQ(p.PosCanhoto, TPosRecibo::prCabecalho);
    EXPECT_EQ(p.CasasDecimais.Formato, TDetFormato::tdetInteger);
    EXPECT_EQ(p.CasasDecimais._qCom(), 2);
    EXPECT_EQ(p.CasasDecimais._vUnCom(), 2);
    EXPECT_EQ(p.CasasDecimais._Mask_qCom, ",0.00");
    EXPECT_EQ(p.CasasDecimais._Mask_vUnCom, ",0.00");
    EXPECT_EQ(p.vTroco + p.vTribFed + p.vTribEst + p.vTribMun, Currency());
    // The joined text is empty only if every one of the strings is empty, so a single comparison
    // covers them all.
    EXPECT_EQ(p.ArquivoPDF() + p.Sistema + p.Site + p.Logo + p.Impressora + p.ProtocoloNFe, "");

    // Options that start switched on. The next list has those that start off, and a changed
    // default means moving the option from one list to the other.
    const bool ligados[] = {
        p.MostrarPreview,       p.MostrarStatus, p.ImprimirTotalLiquido, p.ImprimirDetalhamentoEspecifico,
        p.ImprimirItens,        p.ViaConsumidor, p.ImprimirTributos,     p.ImprimeEmUmaLinha,
        p.ImprimeDescAcrescItem};
    for (bool b : ligados) EXPECT_TRUE(b);
    const bool desligados[] = {p.UsarSeparadorPathPDF,  p.AgruparNumCopias,      p.ImprimeNomeFantasia,
                               p.ImprimirDescPorc,      p.ExibirResumoCanhoto,   p.FormularioContinuo,
                               p.ExpandirLogoMarca,     p.NFeCancelada,          p.LogoemCima,
                               p.TributosSeparadamente, p.UsaCodigoEanImpressao, p.QRCodeLateral,
                               p.ImprimeLogoLateral};
    for (bool b : desligados) EXPECT_FALSE(b);
    const int zeros[] = {p.ProdutosPorPagina, p.TamanhoLogoHeight,    p.TamanhoLogoWidth, p.RecuoEndereco,
                         p.RecuoEmpresa,      p.TamanhoFonteEndereco, p.RecuoLogo};
    for (int z : zeros) EXPECT_EQ(z, 0);
}

TEST(DANFE, DecimalsOutsideTheirRangeStoreTwo) {
    struct {
        // Quantities accept 0 to 4 decimals and unit prices 0 to 10. A value outside is not cut to
        // the nearest limit but becomes 2: 5 gives 2 for the quantity and stays 5 for the price,
        // while 11 gives 2 for both.
        int valor, qCom, vUnCom;
    } casos[] = {{0, 0, 0}, {4, 4, 4}, {5, 2, 5}, {10, 2, 10}, {11, 2, 2}, {-1, 2, 2}};
    for (const auto& k : casos) {
        TCasasDecimais c;
        c.Set_qCom(k.valor);
        c.Set_vUnCom(k.valor);
        EXPECT_EQ(c._qCom(), k.qCom) << k.valor;
        EXPECT_EQ(c._vUnCom(), k.vUnCom) << k.valor;
    }
}

TEST(DANFE, QuantitiesAndUnitPrices) {
    const auto C = [](const char* s) { return Currency::FromString(s); };
    // With tdetInteger, a whole quantity prints plain unless forced: 3 gives "3" or "3,00". A
    // positive fraction gets the configured decimals even when not forced. Halves round away from
    // zero, so 2.125 gives 2,13 and -2.5 gives -3. With zero decimals there is no thousands
    // separator. With tdetMascara the mask decides alone, and a mask without a comma leaves the
    // thousands ungrouped.
    struct {
        Currency valor;
        bool forcar;
        TDetFormato formato;
        int casas;
        const char* mascara;
        const char* esperado;
    } quantidades[] = {
        {C("3"), false, TDetFormato::tdetInteger, 2, "", "3"},
        {C("3"), true, TDetFormato::tdetInteger, 2, "", "3,00"},
        {C("1234.5"), false, TDetFormato::tdetInteger, 2, "", "1.234,50"},
        {C("1234"), true, TDetFormato::tdetInteger, 0, "", "1234"},
        {C("1234567.891"), true, TDetFormato::tdetInteger, 3, "", "1.234.567,891"},
        {C("2.125"), true, TDetFormato::tdetInteger, 2, "", "2,13"},
        {C("2.5"), true, TDetFormato::tdetInteger, 0, "", "3"},
        {C("1234.5"), true, TDetFormato::tdetMascara, 2, ",0.000", "1.234,500"},
        {C("1234.5"), false, TDetFormato::tdetMascara, 2, "0.0 'kg'", "1234,5 kg"},
        // A negative value has no positive fraction: plain, unless forced.
        {C("-1.5"), false, TDetFormato::tdetInteger, 2, "", "-1,5"},
        {C("-3"), false, TDetFormato::tdetInteger, 2, "", "-3"},
        {C("-1.5"), true, TDetFormato::tdetInteger, 2, "", "-1,50"},
        {C("-2.5"), true, TDetFormato::tdetInteger, 0, "", "-3"},
        {C("1234567"), false, TDetFormato::tdetInteger, 2, "", "1234567"},
    };
    for (const auto& k : quantidades) {
        // A new printer for each row, so that no format or mask is left over from the row before.
        TVIVaNFeDANFEClass p;
        p.CasasDecimais.Formato = k.formato;
        p.CasasDecimais.Set_qCom(k.casas);
        p.CasasDecimais._Mask_qCom = k.mascara;
        EXPECT_EQ(p.FormatQuantidade(k.valor, k.forcar), k.esperado) << k.valor.ToString();
    }

    // Ten decimal places, the full width of the type, so that rounding to fewer places can be told
    // from a full print.
    const TDecimal10 preco = TDecimal10::FromString("1234.5678901234");
    // A price has no forced or plain form; its decimals come from the setting or the mask. The
    // value ends in .5678901234, so two places give ,57, three in the mask give ,568 and none
    // rounds up to 1235.
    struct {
        TDetFormato formato;
        int casas;
        const char* mascara;
        const char* esperado;
    } precos[] = {
        {TDetFormato::tdetInteger, 2, "", "1.234,57"},
        {TDetFormato::tdetInteger, 10, "", "1.234,5678901234"},
        {TDetFormato::tdetInteger, 0, "", "1235"},
        {TDetFormato::tdetMascara, 2, "#,##0.000", "1.234,568"},
    };
    for (const auto& k : precos) {
        TVIVaNFeDANFEClass p;
        p.CasasDecimais.Formato = k.formato;
        p.CasasDecimais.Set_vUnCom(k.casas);
        p.CasasDecimais._Mask_vUnCom = k.mascara;
        EXPECT_EQ(p.FormatValorUnitario(preco), k.esperado) << k.casas << " " << k.mascara;
    }

    TVIVaNFeDANFEClass p;
    // The commercial quantity is forced to its decimals, so 3 prints as 3,00. The second quantity
    // gets a line of its own only when it is greater than zero; both 0 and -1 leave it out.
    EXPECT_EQ(p.ManterQuantidades(C("3"), C("0")), "3,00");
    EXPECT_EQ(p.ManterQuantidades(C("3"), C("36")), "3,00\n36,00");
    EXPECT_EQ(p.ManterQuantidades(C("3"), C("-1")), "3,00");
    EXPECT_EQ(p.ManterValoresUnitarios(preco, TDecimal10()), "1.234,57");
    EXPECT_EQ(p.ManterValoresUnitarios(preco, TDecimal10::FromString("0.5")), "1.234,57\n0,50");
}

TEST(DANFE, CodesNamesAndUnits) {
    // The bar code is used when the option is on and it holds a real code. Blank text and SEM
    // GTIN, in capitals or not, fall back to the product code. Either result comes out trimmed.
    struct {
        bool usaEan;
        const char* ean;
        const char* prod;
        const char* esperado;
    } codigos[] = {
        {true, " 7891234567895 ", " P1 ", "7891234567895"},
        {true, " sem gtin ", " P1 ", "P1"},
        {true, "SEM GTIN", "P1", "P1"},
        {true, "  ", "P1", "P1"},
        {false, "7891234567895", " P1", "P1"},
    };
    for (const auto& k : codigos) {
        TVIVaNFeDANFEClass p;
        p.UsaCodigoEanImpressao = k.usaEan;
        EXPECT_EQ(p.ManterCodigo(k.ean, k.prod), k.esperado) << k.ean;
    }

    TVIVaNFeDANFEClass p;
    EXPECT_EQ(p.ManterNomeImpresso("Razão Ltda", "Fantasia"), "Razão Ltda");
    p.ImprimeNomeFantasia = true;
    EXPECT_EQ(p.ManterNomeImpresso("Razão Ltda", "Fantasia"), "Fantasia");
    // An empty trade name falls back to the legal name, so the option does not leave the issuer's
    // name blank.
    EXPECT_EQ(p.ManterNomeImpresso("Razão Ltda", ""), "Razão Ltda");
    // The second unit is dropped if it is blank after trimming; otherwise it goes on its own line,
    // like the second quantity.
    EXPECT_EQ(p.ManterUnidades(" UN ", " "), "UN");
    EXPECT_EQ(p.ManterUnidades(" CX ", " UN "), "CX\nUN");
}

TEST(DANFE, ReferencedDocuments) {
    // The label of a referenced key comes from its model, digits 21 and 22: 55 gives NFe, 65 gives
    // NFCe and 59 gives CFe-SAT. The four keys differ there or in their numbers.
    const std::string nfe1 = "35190212345678000195550010000001231000001234";
    const std::string nfe2 = "35190212345678000195550010000001241000001240";
    const std::string nfce = "35190212345678000195650010000000011000000017";
    const std::string cfe = "35190212345678000195590000000000011000000017";
    // Groups of four digits, one blank between them.
    const auto g = [](const std::string& chave) {
        std::string r;
        // The first group gets no blank in front. A key of 44 digits becomes 11 groups.
        for (size_t i = 0; i < chave.size(); i += 4) r += (i ? " " : "") + chave.substr(i, 4);
        return r;
    };

    using Ref = std::function<void(TNFrefCollectionItem&)>;
    const Ref chave1 = [&](TNFrefCollectionItem& r) { r.refNFe = nfe1; };
    const Ref chave2 = [&](TNFrefCollectionItem& r) { r.refNFe = nfe2; };
    // The issuer is stored as bare digits and must come out punctuated: 14 digits as
    // 12.345.678/0001-95. The producer below has 11 digits, printed as 123.456.789-09, and state
    // code 35, printed as SP.
    const Ref papel = [](TNFrefCollectionItem& r) {
        r.RefNF.CNPJ = "12345678000195";
        r.RefNF.serie = 1;
        r.RefNF.nNF = 123;
        r.RefNF.modelo = 1;
    };
    const Ref produtor = [](TNFrefCollectionItem& r) {
        r.RefNFP.cUF = 35;
        r.RefNFP.CNPJCPF = "12345678909";
        r.RefNFP.IE = "110042490114";
        r.RefNFP.modelo = "04";
        r.RefNFP.serie = 2;
        r.RefNFP.nNF = 45;
    };
    const Ref ecf = [](TNFrefCollectionItem& r) {
        r.RefECF.modelo = TpcnECFModRef::ECFModRef2D;
        r.RefECF.nECF = "001";
        r.RefECF.nCOO = "123456";
    };
    // References keep the order of the document. The label appears when the kind changes, so two
    // NF-e keys in a row share one. Items are joined with a comma, and the separator closes the
    // text once, but an empty list gives an empty text without it.
    struct {
        const char* nome;
        std::vector<Ref> refs;
        std::string esperado;
    } casos[] = {
        {"none", {}, ""},
        {"two NF-e keys", {chave1, chave2}, "NFe Ref.:(" + g(nfe1) + "), (" + g(nfe2) + ")|"},
        {"NF-e and a paper invoice",
         {chave1, papel},
         "NFe Ref.:(" + g(nfe1) + "), NF Ref.:(série: 1 número: 123 emit: 12.345.678/0001-95 modelo: 1)|"},
        {"NFC-e and CF-e keys",
         {[&](auto& r) { r.refNFe = nfce; }, [&](auto& r) { r.refNFe = cfe; }},
         "NFCe Ref.:(" + g(nfce) + "), CFe-SAT Ref.:(" + g(cfe) + ")|"},
        {"CT-e", {[&](auto& r) { r.refCTe = nfe1; }}, "CTe Ref.:(" + g(nfe1) + ")|"},
        {"fiscal-printer coupon", {ecf}, "ECF Ref.:(modelo: 2D ECF: 001 COO: 123456)|"},
        {"producer invoice and a second key",
         {produtor, chave1},
         "NFP Ref.:(série: 2 número: 45 modelo: 04 emit: 123.456.789-09 IE: 110042490114 UF: SP), NFe "
         "Ref.:(" +
             g(nfe1) + ")|"},
        {"one reference of every kind",
         {[&](auto& r) {
             // One item with three references filled in gives three entries, the key first, then
             // the CT-e, then the coupon.
             chave1(r);
             r.refCTe = nfe2;
             ecf(r);
         }},
         "NFe Ref.:(" + g(nfe1) + "), CTe Ref.:(" + g(nfe2) +
             "), ECF Ref.:(modelo: 2D ECF: 001 COO: 123456)|"},
    };
    const TVIVaNFeDANFEClass p;
    for (const auto& k : casos) {
        TNFe nfe;
        for (const auto& r : k.refs) r(nfe.Ide.NFref.Add());
        EXPECT_EQ(p.ManterDocreferenciados(nfe, true, "|"), k.esperado) << k.nome;
        // With the flag off the text is empty for every case, whatever the document refers to.
        EXPECT_EQ(p.ManterDocreferenciados(nfe, false, "|"), "") << k.nome;
    }
}

// Takes its set-up from NFeTeste, which supplies the App() folder used in the expected paths.
class PastaPDF : public NFeTeste {};

TEST_F(PastaPDF, StoredValueOrTheProgramFolder) {
    // Blanks around the path are ignored and the result ends in exactly one slash. A path of
    // blanks alone counts as not set and gives the pdf folder under the program's.
    struct {
        const char* valor;
        std::string esperado;
    } casos[] = {
        {"", App() + "pdf/"},       {"   ", App() + "pdf/"},       {"/srv/pdf", "/srv/pdf/"},
        {"/srv/pdf/", "/srv/pdf/"}, {"  /srv/pdf  ", "/srv/pdf/"},
    };
    for (const auto& k : casos) {
        TVIVaNFeDANFEClass p;
        p.DefinirPathPDF(k.valor);
        EXPECT_EQ(p.PathPDF(), k.esperado) << '"' << k.valor << '"';
        // The option alone changes nothing: without a component, and then with a component that
        // has no document loaded, the path stays the same.
        p.UsarSeparadorPathPDF = true;
        EXPECT_EQ(p.PathPDF(), k.esperado) << "no component";
        // Declared after the printer, so it is destroyed first at the end of each round, while the
        // printer it is linked to still exists.
        TVIVaNFe nfe;
        p.DefinirVIVaNFe(&nfe);
        EXPECT_EQ(p.PathPDF(), k.esperado) << "no document";
    }
}

// Overrides the class name and none of the print operations, so its errors still come from the
// base class but must carry the derived name.
class ImpressoraTeste : public TVIVaNFeDANFEClass {
  public:
    std::string className() const override { return "TImpressoraTeste"; }
};

TEST(DANFE, PrintOperationsRaiseWithTheirClass) {
    using Op = void (TVIVaNFeDANFEClass::*)(const TNFe*);
    struct {
        Op op;
        // The name in the message is not always that of the method: ImprimirDANFE reports
        // Imprimir, and the cancelled and summary forms also leave DANFE out.
        const char* rotulo;
    } casos[] = {
        {&TVIVaNFeDANFEClass::ImprimirDANFE, "Imprimir"},
        {&TVIVaNFeDANFEClass::ImprimirDANFECancelado, "ImprimirCancelado"},
        {&TVIVaNFeDANFEClass::ImprimirDANFEResumido, "ImprimirResumido"},
        {&TVIVaNFeDANFEClass::ImprimirDANFEPDF, "ImprimirDANFEPDF"},
        {&TVIVaNFeDANFEClass::ImprimirDANFEResumidoPDF, "ImprimirDANFEResumidoPDF"},
        {&TVIVaNFeDANFEClass::ImprimirEVENTO, "ImprimirEVENTO"},
        {&TVIVaNFeDANFEClass::ImprimirEVENTOPDF, "ImprimirEVENTOPDF"},
        {&TVIVaNFeDANFEClass::ImprimirINUTILIZACAO, "ImprimirINUTILIZACAO"},
        {&TVIVaNFeDANFEClass::ImprimirINUTILIZACAOPDF, "ImprimirINUTILIZACAOPDF"},
    };
    TVIVaNFeDANFEClass base;
    ImpressoraTeste derivada;
    const TNFe nfe;
    for (const auto& k : casos) {
        // Called once with null and once with a document, because the error must come in both
        // cases, before the argument matters.
        EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { (base.*k.op)(nullptr); }),
                  std::string(k.rotulo) + " não implementado em: TVIVaNFeDANFEClass");
        EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { (derivada.*k.op)(&nfe); }),
                  std::string(k.rotulo) + " não implementado em: TImpressoraTeste");
    }
}

}  // namespace
}  // namespace pdv

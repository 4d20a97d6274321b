// The INI form of a sale: key names and their fallbacks, defaults, lists of
// items, payments and observations, and what a value that cannot be stored
// does to the model.
#include <gtest/gtest.h>

#include <functional>

#include "cfe_fixture.h"
#include "platform/arquivos.h"
#include "platform/versao.h"
#include "sat/pcn_cfe.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using pcnCFe::TCFe;

// Item sections are tried from 001 upwards, and the first number that names no product ends the
// list. With 001 and 003 present, 002 is missing, so C is never reached and A stands alone. The
// code FIM ends the list too, under either key name, and adds no item.
TEST(CFeIni, ItemListsAndTheirEnd) {
    struct TCaso {
        const char* nome;
        const char* ini;
        std::vector<std::string> codigos;
    };
    const TCaso casos[] = {
        {"001 e 003", "[Produto001]\nCodigo=A\n[Produto003]\nCodigo=C\n", {"A"}},
        {"FIM", "[Produto001]\nCodigo=FIM\n[Produto002]\nCodigo=B\n", {}},
        {"cProd", "[Produto001]\ncProd=A\n[produto002]\nCODIGO=B\ncProd=X\n", {"A", "B"}},
        {"Codigo vazio", "[Produto001]\nCodigo=\ncProd=X\n", {""}},
        {"cProd FIM", "[Produto001]\ncProd=FIM\n", {}},
        {"sem produtos", "[Identificacao]\nnCFe=1\n", {}},
    };
    // Codigo is looked up before cProd. A Codigo that is present but empty still wins: that case
    // gives one item with an empty code, not X. Section and key names match in any case, as
    // [produto002] and CODIGO show.
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe cfe;
        // A text without products also returns true, so the result alone does not tell a caller
        // that a sale was found.
        EXPECT_TRUE(cfe.LoadFromIni(c.ini));
        // This has to stop the case on a mismatch, because the loop below indexes codigos by the
        // count of Det.
        ASSERT_EQ(cfe.Det.Count(), static_cast<int>(c.codigos.size()));
        for (int i = 0; i < cfe.Det.Count(); ++i) {
            EXPECT_EQ(cfe.Det[i].Prod.cProd, c.codigos[i]);
            // Items are numbered from 1 in reading order.
            EXPECT_EQ(cfe.Det[i].nItem, i + 1);
        }
    }
}

TEST(CFeIni, ItemFieldsTaxesAndObservations) {
    // The text mixes Portuguese key names with layout tag names, and decimal commas with points
    // (ValorTotal=4.01). An OBSFISCODET name joins two three-digit numbers, the item and then the
    // observation, so 001002 is the second observation of item 1. Tax sections carry the number of
    // their item.
    const std::string ini = R"([infCFe]
versao=0,08
[Produto001]
Codigo=10
EAN=7891234567895
Descricao=Pão francês
NCM=19059090
CEST=1700100
CFOP=5102
Unidade=KG
Combustivel=1
Quantidade=1,5
ValorUnitario=2,675
ValorTotal=4.01
indRegra=T
ValorDesconto=0,01
vOutro=abc
vItem=4
vTotTrib=0,5
infAdProd=Fresco
[OBSFISCODET001001]
xCampoDet=Campo1
xTextoDet=Texto1
[OBSFISCODET001002]
xCampoDet=Campo2
[OBSFISCODET001003]
xCampoDet=
[OBSFISCODET001004]
xCampoDet=Campo4
[ICMS001]
CSOSN=900
Origem=2
Aliquota=7
Valor=0,28
[PIS001]
CST=99
ValorBase=4
Aliquota=0,0165
vPIS=0,07
[PISST001]
Quantidade=1
AliquotaValor=0,5
ValorPISST=0,5
[COFINS001]
Aliquota=1
[COFINSST001]
vBC=4
pCOFINS=3
vCOFINS=0,12
[Produto002]
Codigo=20
Combustivel=2
[ISSQN002]
Aliquota=5
MunicipioFatoGerador=3550308
cNatOp=1
CodigoServico=14.01
[PISST002]
ValorBase=
ValorPISST=2
[COFINSST002]
ValorCOFINSST=1
)";
    TCFe cfe;
    ASSERT_TRUE(cfe.LoadFromIni(ini));
    // The version is compared in whole hundredths, so 0,08 becomes 8 and no fraction has to match
    // exactly.
    EXPECT_EQ(VersaoParaCentesimos(cfe.infCFe.versaoDadosEnt), 8);
    ASSERT_EQ(cfe.Det.Count(), 2);
    const pcnCFe::TDetCollectionItem& a = cfe.Det[0];
    EXPECT_EQ(a.infAdProd, "Fresco");
    EXPECT_EQ(a.Prod.cEAN, "7891234567895");
    EXPECT_EQ(a.Prod.xProd, "Pão francês");
    EXPECT_EQ(a.Prod.CEST, "1700100");
    EXPECT_EQ(a.Prod.uCom, "KG");
    EXPECT_TRUE(a.Prod.EhCombustivel);
    EXPECT_EQ(a.Prod.qCom, Currency::FromString("1.5"));
    // The unit price has its own decimal type, apart from the Currency of the amounts, and 2,675
    // keeps its third decimal.
    EXPECT_EQ(a.Prod.vUnCom, TDecimal10::FromString("2.675"));
    EXPECT_EQ(a.Prod.vProd, Currency::FromString("4.01"));
    EXPECT_EQ(a.Prod.indRegra, TpcnindRegra::irTruncamento);
    EXPECT_EQ(a.Prod.vDesc, Currency::FromString("0.01"));
    // vOutro=abc is unreadable and counts as zero; the load still succeeds. An amount that is
    // readable but too large is treated differently, see ValueTooLargeClearsTheModel.
    EXPECT_EQ(a.Prod.vOutro, Currency());
    EXPECT_EQ(a.Prod.vItem, Currency(4));
    // vTotTrib stands in the product section of the text but is stored with the taxes of the item.
    EXPECT_EQ(a.Imposto.vItem12741, Currency::FromString("0.5"));
    // Four observations are in the text, but the empty xCampoDet of the third ends the list, so
    // Campo4 is not read.
    ASSERT_EQ(a.Prod.obsFiscoDet.Count(), 2);
    EXPECT_EQ(a.Prod.obsFiscoDet[1].xCampoDet, "Campo2");
    // The second observation has no xTextoDet. The field name is enough to keep it, with an empty
    // text.
    EXPECT_EQ(a.Prod.obsFiscoDet[1].xTextoDet, "");
    EXPECT_EQ(a.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn900);
    // The section gives a CSOSN and no CST, so CST stays at its first value.
    EXPECT_EQ(a.Imposto.ICMS.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(a.Imposto.ICMS.orig, TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(a.Imposto.ICMS.pICMS, Currency(7));
    EXPECT_EQ(a.Imposto.ICMS.vICMS, Currency::FromString("0.28"));
    EXPECT_EQ(a.Imposto.PIS.CST, TpcnCstPis::pis99);
    EXPECT_EQ(a.Imposto.PIS.vBC, Currency(4));
    EXPECT_EQ(a.Imposto.PIS.pPIS, Currency::FromString("0.0165"));
    EXPECT_EQ(a.Imposto.PIS.vPIS, Currency::FromString("0.07"));
    // PISST001 has a quantity and no base, which is enough for the section to be read.
    EXPECT_EQ(a.Imposto.PISST.qBCProd, Currency(1));
    EXPECT_EQ(a.Imposto.PISST.vAliqProd, Currency::FromString("0.5"));
    EXPECT_EQ(a.Imposto.PISST.vPIS, Currency::FromString("0.5"));
    // COFINS without CST is not read; COFINSST found through vBC.
    EXPECT_EQ(a.Imposto.COFINS.pCOFINS, Currency());
    EXPECT_EQ(a.Imposto.COFINSST.vBC, Currency(4));
    EXPECT_EQ(a.Imposto.COFINSST.pCOFINS, Currency(3));
    EXPECT_EQ(a.Imposto.COFINSST.vCOFINS, Currency::FromString("0.12"));

    const pcnCFe::TDetCollectionItem& b = cfe.Det[1];
    // Combustivel=2 is a number but does not count as yes; the first item has 1 and does.
    EXPECT_FALSE(b.Prod.EhCombustivel);
    // With no indRegra the rule is rounding. The first item asked for truncation with T.
    EXPECT_EQ(b.Prod.indRegra, TpcnindRegra::irArredondamento);
    EXPECT_EQ(b.Imposto.ISSQN.vAliq, Currency(5));
    EXPECT_EQ(b.Imposto.ISSQN.cMunFG, 3550308);
    EXPECT_EQ(b.Imposto.ISSQN.cNatOp, 1);
    EXPECT_EQ(b.Imposto.ISSQN.cListServ, "14.01");
    // An absent indicator is no code: the first value, not Clear's iiNao.
    EXPECT_EQ(b.Imposto.ISSQN.indIncFisc, TpcnindIncentivo::iiSim);
    // An empty ValorBase still makes the ST section present; without a base
    // or a quantity the section is not read.
    EXPECT_EQ(b.Imposto.PISST.vPIS, Currency(2));
    // COFINSST002 gives a value of 1 but neither a base nor a quantity, so the 1 is dropped and
    // the amount stays zero.
    EXPECT_EQ(b.Imposto.COFINSST.vCOFINS, Currency());
}

TEST(CFeIni, HeaderKeysFallBackAndKeepWhatTheTextLacks) {
    TCFe cfe;
    // The model starts with values that differ from what the text holds or lacks, so the checks
    // can tell a kept value from a read one.
    cfe.ide.nserieSAT = 900004019;
    cfe.ide.numeroCaixa = 3;
    cfe.ide.tpAmb = TpcnTipoAmbiente::taProducao;
    cfe.ide.SetdEmi(EncodeDate(2001, 2, 3));
    cfe.ide.SethEmi(EncodeTime(4, 5, 6));
    cfe.infCFe.versaoDadosEnt = 0.07;
    cfe.Emit.xFant = "Fantasia";
    cfe.Emit.cRegTrib = TpcnRegTrib::RTRegimeNormal;
    cfe.Emit.EnderEmit.CEP = 1001000;
    cfe.Dest.CNPJCPF = "123";
    const std::string ini = R"([infCFe]
versao=abc
[Identificacao]
Codigo=
cNF=77
mod=59
nNF=123
dEmi=20/08/2015 10:00:00
hEmi=25:00:00
CNPJ=16161616000184
signAC=
[Emitente]
CNPJCPF=11222333000181
Razao=Mercado
xNome=outro
UF=SP
Numero=7
cRegTribISSQN=3
indRatISSQN=N
[Destinatario]
NomeRazao=Maria
[Entrega]
xLgr=
UF=SP
)";
    ASSERT_TRUE(cfe.LoadFromIni(ini));
    // versao=abc cannot be read, and the 0.07 held before stays.
    EXPECT_EQ(VersaoParaCentesimos(cfe.infCFe.versaoDadosEnt), 7);
    // There is no cUF key, so the state code comes from the emitter's UF: SP gives 35.
    EXPECT_EQ(cfe.ide.cUF, 35);
    // Codigo is present but empty, and here the reader goes on to cNF. This is the opposite of the
    // item code, where an empty Codigo wins.
    EXPECT_EQ(cfe.ide.cNF, 77);
    EXPECT_EQ(cfe.ide.modelo, 59);
    EXPECT_EQ(cfe.ide.nCFe, 123);
    EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
    EXPECT_EQ(cfe.ide.numeroCaixa, 3);
    EXPECT_EQ(cfe.ide.tpAmb, TpcnTipoAmbiente::taProducao);
    // The date part from the date-time, the unreadable time keeps the held one.
    EXPECT_EQ(cfe.ide.DataHoraEmissao(), EncodeDateTime(2015, 8, 20, 4, 5, 6));
    EXPECT_EQ(cfe.ide.CNPJ, test::kCNPJSoftwareHouse);
    EXPECT_EQ(cfe.ide.signAC, "");
    EXPECT_EQ(cfe.Emit.CNPJ, test::kCNPJEmitente);
    // Razao and xNome are both given, and Razao comes first.
    EXPECT_EQ(cfe.Emit.xNome, "Mercado");
    EXPECT_EQ(cfe.Emit.xFant, "Fantasia");
    EXPECT_EQ(cfe.Emit.EnderEmit.nro, "7");
    EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 1001000);
    // The key is absent, so the normal regime set above stays and does not fall back to the
    // Simples Nacional that Clear sets.
    EXPECT_EQ(cfe.Emit.cRegTrib, TpcnRegTrib::RTRegimeNormal);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, TpcnRegTribISSQN::RTISSSociedadeProfissionais);
    EXPECT_EQ(cfe.Emit.indRatISSQN, TpcnindRatISSQN::irNao);
    // The consumer is always written; the delivery only with a street.
    EXPECT_EQ(cfe.Dest.CNPJCPF, "");
    EXPECT_EQ(cfe.Dest.xNome, "Maria");
    EXPECT_EQ(cfe.Entrega, pcnCFe::TEntrega());

    struct {
        const char* ini;
        int cUF;
    } estados[] = {
        {"[Emitente]\nUF=RJ\n", 33},
        {"[Identificacao]\ncUF=41\n[Emitente]\nUF=RJ\n", 41},
        {"[Identificacao]\ncUF=x\n[Emitente]\nUF=RJ\n", 33},
        {"[Emitente]\nUF=XX\n", 0},
        {"[Emitente]\nCNPJ=1\n", 50},
    };
    // Each model starts with 50 to show where the code comes from. A readable cUF beats the UF (41
    // over RJ's 33), an unreadable one gives way to it, an unknown UF stores 0, and with neither
    // key the 50 stays.
    for (const auto& e : estados) {
        SCOPED_TRACE(e.ini);
        TCFe outro;
        outro.ide.cUF = 50;
        ASSERT_TRUE(outro.LoadFromIni(e.ini));
        EXPECT_EQ(outro.ide.cUF, e.cUF);
    }
}

TEST(CFeIni, TotalsPaymentsAndAdditionalInformation) {
    const std::string ini = R"([Total]
ValorICMS=1
vProd=10
ValorNota=9,5
vTotTrib=0,9
vTroco=0,5
ValorISSQN=0,25
vDescSubtot=0,5
[ISSQNtot]
vBC=5
vISS=9
[DescAcrEntr]
vAcresSubtot=1
vDescSubtot=7
[pag001]
vMP=1
[Pagto001]
cMP=03
vPag=6
cAdmC=4
[pag002]
cMP=04
vMP=4
[Pagto002]
cMP=05
[pag003]
cMP=
[DadosAdicionais]
infCpl=Obrigado
[ObsFisco001]
xCampo=c1
Texto=t1
[ObsFisco002]
Campo=c2
[ObsFisco003]
Campo=
[ObsFisco004]
Campo=c4
)";
    TCFe cfe;
    ASSERT_TRUE(cfe.LoadFromIni(ini));
    EXPECT_EQ(cfe.Total.ICMSTot.vICMS, Currency(1));
    EXPECT_EQ(cfe.Total.ICMSTot.vProd, Currency(10));
    EXPECT_EQ(cfe.Total.vCFe, Currency::FromString("9.5"));
    EXPECT_EQ(cfe.Total.vCFeLei12741, Currency::FromString("0.9"));
    // vTroco is a key of [Total] but belongs to the payments in the model.
    EXPECT_EQ(cfe.Pagto.vTroco, Currency::FromString("0.5"));
    EXPECT_EQ(cfe.Total.ISSQNtot.vBC, Currency(5));
    // The value in [Total] goes before the one in [ISSQNtot], so 0,25 is stored and 9 ignored. The
    // base appears in [ISSQNtot] alone and is taken from there.
    EXPECT_EQ(cfe.Total.ISSQNtot.vISS, Currency::FromString("0.25"));
    EXPECT_EQ(cfe.Total.DescAcrEntr.vAcresSubtot, Currency(1));
    // The same order holds for the discount: 0,5 from [Total] beats 7 from [DescAcrEntr].
    EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, Currency::FromString("0.5"));

    // The empty cMP of pag003 ends the payments after two.
    ASSERT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto[0].cMP, TpcnCodigoMP::mpCartaodeCredito);
    // pag001 has no cMP, so the whole payment is read from Pagto001. Its vPag of 6 is taken, and
    // the vMP of 1 left in pag001 plays no part.
    EXPECT_EQ(cfe.Pagto[0].vMP, Currency(6));
    EXPECT_EQ(cfe.Pagto[0].cAdmC, 4);
    // The second number is looked up under pag first again.
    EXPECT_EQ(cfe.Pagto[1].cMP, TpcnCodigoMP::mpCartaodeDebito);
    EXPECT_EQ(cfe.Pagto[1].vMP, Currency(4));

    EXPECT_EQ(cfe.InfAdic.infCpl, "Obrigado");
    // As with the items' observations, the empty name in 003 ends the list and c4 is not read.
    ASSERT_EQ(cfe.InfAdic.obsFisco.Count(), 2);
    EXPECT_EQ(cfe.InfAdic.obsFisco[0].xCampo, "c1");
    EXPECT_EQ(cfe.InfAdic.obsFisco[0].xTexto, "t1");
    EXPECT_EQ(cfe.InfAdic.obsFisco[1].xCampo, "c2");

    // A second run appends again.
    ASSERT_TRUE(cfe.LoadFromIni(ini + "[Produto001]\nCodigo=1\n"));
    ASSERT_TRUE(cfe.LoadFromIni(ini + "[Produto001]\nCodigo=1\n"));
    EXPECT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Pagto.Count(), 6);
    EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 6);
}

// An amount that cannot be stored gives false, not an exception. The model is filled first so that
// the clearing shows: neither the earlier sale nor the half-read item may remain.
TEST(CFeIni, ValueTooLargeClearsTheModel) {
    TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    EXPECT_FALSE(cfe.LoadFromIni("[Produto001]\nCodigo=1\nValorTotal=1000000000000000\n"));
    EXPECT_EQ(cfe.Det.Count(), 0);
    EXPECT_EQ(cfe.Emit, pcnCFe::TEmit());
    // The fixture's serial number is 123, so the 0 shows that the terminal's data is lost as well.
    // A caller has to set it again after a failed load.
    EXPECT_EQ(cfe.ide.nserieSAT, 0);
}

TEST(CFeIni, FileNameOrText) {
    test::TempDir pasta;
    const std::string arquivo = pasta.str() + "/venda.ini";
    // The argument is a path here, and the file's CRLF line ends must not become part of the code.
    GravarArquivo(arquivo, "[Produto001]\r\nCodigo=Arquivo\r\n");
    TCFe cfe;
    ASSERT_TRUE(cfe.LoadFromIni(arquivo));
    ASSERT_EQ(cfe.Det.Count(), 1);
    EXPECT_EQ(cfe.Det[0].Prod.cProd, "Arquivo");

    // A path that names no file is taken as INI text: nothing in it.
    TCFe outro;
    EXPECT_TRUE(outro.LoadFromIni(pasta.str() + "/nenhum.ini"));
    EXPECT_EQ(outro.Det.Count(), 0);
}

}  // namespace
}  // namespace pdv

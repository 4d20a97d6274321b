// The CF-e writer: the sale data and the whole document against hand-written
// documents, the unit price's rounding, the tax sub-groups and the alerts.
#include "sat/pcn_cfe_w.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cfe_fixture.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"

namespace pdv {
namespace {

using pcnCFe::TCFe;
using pcnCFeW::TCFeW;

// ConferirXml is also given the output of GerarXML as it stands, so tests that take the bare text
// from the writer put this in front of it first.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The writer's text (no declaration) and its alerts in a short form.
struct TEscrito {
    // A copy taken after GerarXml, so it outlives the writer, which is local to Escrever.
    std::string xml;
    std::vector<std::string> alertas;
    // What GerarXml returned. The alert tests expect it to be true exactly when alertas is empty.
    bool ok = false;
};

// Runs a fresh writer over cfe, so alerts from an earlier run cannot mix in. The model is taken by
// non-const reference because the writer changes it: it sets indRegra on the items.
TEscrito Escrever(TCFe& cfe, bool apenasAplicacao) {
    TCFeW w(cfe);
    // Set before GerarXml so that alerts come out as, for example, "B02/cUF: Conteúdo inválido",
    // the form the tables below compare against.
    w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
    TEscrito r;
    r.ok = w.GerarXml(apenasAplicacao);
    r.xml = w.Gerador.ArquivoFormatoXML;
    r.alertas = w.Gerador.ListaDeAlertas;
    return r;
}

// The text between the first <tag> and its </tag>, tags included.
std::string Trecho(const std::string& xml, const std::string& tag) {
    // The closing ">" is part of the search, so "ICMS" does not match "<ICMS00>" and "PIS" does
    // not match "<PISAliq>". A tag written with attributes is not found either.
    const std::size_t i = xml.find("<" + tag + ">");
    // When the opening tag is missing, i is npos and this search also ends in npos, so the next
    // line returns an empty string. Tests use that to expect a group's absence.
    const std::size_t f = xml.find("</" + tag + ">", i);
    if (i == std::string::npos || f == std::string::npos) return {};
    // The 3 covers "</" and ">". For "<a>b</a>", i is 0 and f is 4, so the length is 4 + 1 + 3 =
    // 8, the whole text.
    return xml.substr(i, f + tag.size() + 3 - i);
}

TEST(CFeWVendaSimples, SaleDataMatchesTheHandWrittenDocument) {
    TCFe cfe;
    test::PreencherVendaSimples(cfe);
    const std::string xml = cfe.GerarXML(true);
    EXPECT_EQ(xml, test::LerGabarito("venda_simples.xml"));
    // GerarXML must also leave the text it returned in the model, byte for byte.
    EXPECT_EQ(cfe.XMLOriginal(), xml);
    test::ConferirXml(xml, "");

    // GerarXML hands back only the text, so the sale is written again through TCFeW to see that it
    // raises no alerts. If it does, they are printed with the failure.
    TEscrito e = Escrever(cfe, true);
    EXPECT_TRUE(e.ok) << JuntarTexto(e.alertas, "\n");
}

// Each row changes one thing in the simple sale, and the expected document is the stored one with
// a single replacement. A change that also disturbs another part of the document therefore fails.
// Rows with an empty "de" expect the document to stay exactly as it was.
TEST(CFeWVendaSimples, ConsumerDiscountAndMunicipalRegistrationVariants) {
    const std::string base = test::LerGabarito("venda_simples.xml");
    struct {
        const char* nome;
        void (*alterar)(TCFe&);
        const char* de;
        const char* para;
    } casos[] = {
        {"CPF", [](TCFe& c) { c.Dest.CNPJCPF = "111.444.777-35"; }, "<dest></dest>",
         "<dest><CPF>11144477735</CPF></dest>"},
        {"CNPJ", [](TCFe& c) { c.Dest.CNPJCPF = test::kCNPJConsumidor; }, "<dest></dest>",
         "<dest><CNPJ>99888777000100</CNPJ></dest>"},
        {"nome", [](TCFe& c) { c.Dest.xNome = "Maria"; }, "<dest></dest>",
         "<dest><xNome>Maria</xNome></dest>"},
        {"desconto no subtotal",
         [](TCFe& c) { c.Total.DescAcrEntr.vDescSubtot = Currency::FromString("0.5"); }, "<total>",
         "<total><DescAcrEntr><vDescSubtot>0.50</vDescSubtot></DescAcrEntr>"},
        {"acréscimo no subtotal", [](TCFe& c) { c.Total.DescAcrEntr.vAcresSubtot = Currency(1); }, "<total>",
         "<total><DescAcrEntr><vAcresSubtot>1.00</vAcresSubtot></DescAcrEntr>"},
        {"IM com regime",
         [](TCFe& c) {
             // cRegTribISSQN is written only next to an IM. This row has both; "regime sem IM"
             // sets the regime alone and expects no change at all.
             c.Emit.IM = "12345";
             c.Emit.cRegTribISSQN = TpcnRegTribISSQN::RTISSEstimativa;
         },
         "</IE>", "</IE><IM>12345</IM><cRegTribISSQN>2</cRegTribISSQN>"},
        {"IM sem regime", [](TCFe& c) { c.Emit.IM = "12345"; }, "</IE>", "</IE><IM>12345</IM>"},
        {"regime sem IM", [](TCFe& c) { c.Emit.cRegTribISSQN = TpcnRegTribISSQN::RTISSMEI; }, "", ""},
        {"IM em branco",
         [](TCFe& c) {
             // An IM made only of blanks counts as absent, and it takes the regime with it.
             c.Emit.IM = "   ";
             c.Emit.cRegTribISSQN = TpcnRegTribISSQN::RTISSMEI;
         },
         "", ""},
        {"entrega", [](TCFe& c) { c.Entrega.UF = "SP"; }, "</dest>",
         "</dest><entrega><xLgr/><nro/><xBairro/><xMun/><UF>SP</UF></entrega>"},
        {"observação do item",
         [](TCFe& c) {
             // The blanks around the attribute's value must survive and the quote must be escaped,
             // so a trim applied to this attribute would break the row.
             auto& o = c.Det[0].Prod.obsFiscoDet.Add();
             o.xCampoDet = " a\"b ";
             o.xTextoDet = "x";
         },
         "</indRegra>",
         "</indRegra><obsFiscoDet xCampoDet=\" a&quot;b \"><xTextoDet>x</xTextoDet></obsFiscoDet>"},
        {"infCpl", [](TCFe& c) { c.InfAdic.infCpl = "a  b"; }, "</pgto>",
         "</pgto><infAdic><infCpl>a  b</infCpl></infAdic>"},
        {"observação do fisco só", [](TCFe& c) { c.InfAdic.obsFisco.Add().xCampo = "x"; }, "</pgto>",
         "</pgto><infAdic></infAdic>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe cfe;
        test::PreencherVendaSimples(cfe);
        // Runs after the fixture has filled the model; the other way round, the fixture could
        // overwrite the change.
        c.alterar(cfe);
        std::string esperado = base;
        if (*c.de) {
            // Without this check a text missing from the stored document would make replace throw
            // on npos. Being an ASSERT, it ends the whole test, so later rows do not run.
            ASSERT_NE(esperado.find(c.de), std::string::npos);
            // Only the first occurrence is replaced, so "de" has to be a text whose first match is
            // the intended place.
            esperado.replace(esperado.find(c.de), std::string(c.de).size(), c.para);
        }
        const std::string xml = cfe.GerarXML(true);
        EXPECT_EQ(xml, esperado);
        test::ConferirXml(xml, "");
    }
}

TEST(CFeWCompleto, WholeDocumentMatchesTheHandWrittenDocument) {
    TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    const std::string xml = cfe.GerarXML(false);
    EXPECT_EQ(xml, test::LerGabarito("cfe_completo.xml"));
    test::ConferirXml(xml, "");
    // The writer set the fuel item's rule into the model.
    EXPECT_EQ(cfe.Det[1].Prod.indRegra, TpcnindRegra::irTruncamento);

    // This is the second writing of the same model, so it also shows that what the first one set
    // into it raises no alert.
    TEscrito e = Escrever(cfe, false);
    EXPECT_TRUE(e.ok) << JuntarTexto(e.alertas, "\n");
    // This writer has generated nothing: the name comes from the model's key alone, without any
    // prefix before it.
    TCFeW w(cfe);
    EXPECT_EQ(w.ObterNomeArquivo(), std::string(test::kChaveCFe) + "-cfe.xml");
}

// Joining the indented lines without their leading blanks must give the stored one-line document,
// so indentation may add nothing but line breaks and leading blanks.
TEST(CFeWCompleto, IndentedDocumentIsTheSameDocument) {
    TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    cfe.IdentarXML = true;
    const std::string xml = cfe.GerarXML(false);
    // Guards the comparison below, which unindented output would also pass, since a single line
    // joins to itself. It also fixes CRLF and three blanks for the first level.
    EXPECT_NE(xml.find("\r\n   <infCFe"), std::string::npos);
    std::string junto;
    // Only the left side is trimmed, so a stray blank at the end of a line would still show up as
    // a difference.
    for (const std::string& linha : DividirLinhas(xml)) junto += TrimEsquerda(linha);
    EXPECT_EQ(junto, test::LerGabarito("cfe_completo.xml"));
}

TEST(CFeWValores, UnitPriceRoundsOnItsExactDigits) {
    struct {
        const char* preco;
        bool combustivel;
        const char* escrito;
    } casos[] = {
        {"2.675", false, "2.68"},           {"1.005", false, "1.01"},  {"0.125", false, "0.13"},
        {"2.6749999999", false, "2.67"},    {"4.1995", true, "4.200"}, {"4.19949", true, "4.199"},
        {"1234567.8", false, "1234567.80"}, {"0.0001", false, "0.00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.preco);
        TCFe cfe;
        test::PreencherVendaSimples(cfe);
        // Built from text, so the decimal digits arrive exactly; a double literal would already
        // have lost the half that some rows depend on.
        cfe.Det[0].Prod.vUnCom = TDecimal10::FromString(c.preco);
        // This flag decides both the number of decimals, three instead of two, and the rule
        // written into indRegra.
        cfe.Det[0].Prod.EhCombustivel = c.combustivel;
        EXPECT_EQ(Trecho(Escrever(cfe, true).xml, "vUnCom"),
                  std::string("<vUnCom>") + c.escrito + "</vUnCom>");
        // Read after Escrever, because the writer sets it. Fuel gets irTruncamento even in the row
        // where its unit price is rounded up to 4.200.
        EXPECT_EQ(cfe.Det[0].Prod.indRegra,
                  c.combustivel ? TpcnindRegra::irTruncamento : TpcnindRegra::irArredondamento);
    }
}

TEST(CFeWValores, NumbersKeepTheirPaddingAndRequiredZeros) {
    TCFe cfe;
    test::PreencherVendaSimples(cfe);
    // Zero is still written, padded to three digits, instead of being dropped as an empty value.
    cfe.ide.numeroCaixa = 0;
    // Quantities carry four decimals, so 0.001 gains a trailing zero and becomes 0.0010.
    cfe.Det[0].Prod.qCom = Currency::FromString("0.001");
    const std::string xml = Escrever(cfe, true).xml;
    EXPECT_NE(xml.find("<numeroCaixa>000</numeroCaixa>"), std::string::npos);
    EXPECT_NE(xml.find("<qCom>0.0010</qCom>"), std::string::npos);
}

// Each row sets one item's tax fields and compares a single group of the output. The situation
// code picks the sub-group, and a code with no sub-group, such as CST 10 or CSOSN 101, leaves an
// empty ICMS element. The amounts vICMS, vPIS and vCOFINS appear only in the complete document,
// not in the sale data.
TEST(CFeWImpostos, SubGroupsFollowTheRegimeAndTheSituationCodes) {
    using enum TpcnCSTIcms;
    using enum TpcnCSOSNIcms;
    struct TCaso {
        const char* nome;
        // A std::function, not a plain function pointer as in the earlier table, because many rows
        // capture the helper lambdas below.
        std::function<void(TCFe&, pcnCFe::TImposto&)> alterar;
        // True writes the whole document, false only the sale data. It is the opposite of
        // Escrever's parameter.
        bool completo;
        const char* grupo;     // the group compared
        const char* esperado;  // "" when the group is absent
    };
    // Switches the issuer to the normal regime, under which CST is used and the CSOSN left by the
    // fixture is ignored.
    auto normal = [](TCFe& c, TpcnCSTIcms cst) {
        c.Emit.cRegTrib = TpcnRegTrib::RTRegimeNormal;
        c.Det[0].Imposto.ICMS.CST = cst;
        c.Det[0].Imposto.ICMS.pICMS = Currency(18);
        c.Det[0].Imposto.ICMS.vICMS = Currency::FromString("0.96");
    };
    // Leaves cRegTrib as the fixture filled it; these rows rely on that regime making the writer
    // read CSOSN instead of CST.
    auto simples = [](TCFe& c, TpcnCSOSNIcms csosn) {
        c.Det[0].Imposto.ICMS.CSOSN = csosn;
        c.Det[0].Imposto.ICMS.pICMS = Currency(7);
        c.Det[0].Imposto.ICMS.vICMS = Currency::FromString("0.37");
    };
    const std::vector<TCaso> casos = {
        {"SN 101", [&](TCFe& c, auto&) { simples(c, csosn101); }, true, "ICMS", "<ICMS></ICMS>"},
        {"SN vazio", [&](TCFe& c, auto&) { simples(c, csosnVazio); }, true, "ICMS", "<ICMS></ICMS>"},
        {"SN 500", [&](TCFe& c, auto&) { simples(c, csosn500); }, false, "ICMS",
         "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS>"},
        {"SN 900 completo", [&](TCFe& c, auto&) { simples(c, csosn900); }, true, "ICMS",
         "<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>7.00</pICMS><vICMS>0.37</vICMS></ICMSSN900>"
         "</ICMS>"},
        {"SN 900 dados", [&](TCFe& c, auto&) { simples(c, csosn900); }, false, "ICMS",
         "<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>7.00</pICMS></ICMSSN900></ICMS>"},
        {"normal 20 completo", [&](TCFe& c, auto&) { normal(c, cst20); }, true, "ICMS",
         "<ICMS><ICMS00><Orig>0</Orig><CST>20</CST><pICMS>18.00</pICMS><vICMS>0.96</vICMS></ICMS00></ICMS>"},
        {"normal 90 dados", [&](TCFe& c, auto&) { normal(c, cst90); }, false, "ICMS",
         "<ICMS><ICMS00><Orig>0</Orig><CST>90</CST><pICMS>18.00</pICMS></ICMS00></ICMS>"},
        {"normal 41", [&](TCFe& c, auto&) { normal(c, cst41); }, true, "ICMS",
         "<ICMS><ICMS40><Orig>0</Orig><CST>41</CST></ICMS40></ICMS>"},
        {"normal 10", [&](TCFe& c, auto&) { normal(c, cst10); }, true, "ICMS", "<ICMS></ICMS>"},
        {"normal ignora CSOSN", [&](TCFe& c, auto&) { normal(c, cst51); }, true, "ICMS", "<ICMS></ICMS>"},
        {"origem",
         [&](TCFe&, pcnCFe::TImposto& i) {
             // Only the origin changes, so the expected CSOSN 102 is the one the fixture put
             // there.
             i.ICMS.orig = TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior40;
         },
         false, "ICMS", "<ICMS><ICMSSN102><Orig>3</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        {"PIS 01 completo",
         [](TCFe&, pcnCFe::TImposto& i) {
             // vPIS is not set, yet the complete document must carry it as 0.00: inside this
             // sub-group a zero amount is required, not optional.
             i.PIS.CST = TpcnCstPis::pis01;
             i.PIS.vBC = Currency(10);
             i.PIS.pPIS = Currency::FromString("0.0165");
         },
         true, "PIS",
         "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"},
        {"PIS 05 dados", [](TCFe&, pcnCFe::TImposto& i) { i.PIS.CST = TpcnCstPis::pis05; }, false, "PIS",
         "<PIS><PISAliq><CST>05</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS></PISAliq></PIS>"},
        {"PIS 03",
         [](TCFe&, pcnCFe::TImposto& i) {
             // Code 03 is taxed by quantity, so qBCProd and vAliqProd replace the base and the
             // percentage. Here 2 × 0.12 = 0.24 matches vPIS, but only because the row sets it so.
             i.PIS.CST = TpcnCstPis::pis03;
             i.PIS.qBCProd = Currency(2);
             i.PIS.vAliqProd = Currency::FromString("0.12");
             i.PIS.vPIS = Currency::FromString("0.24");
         },
         true, "PIS",
         "<PIS><PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1200</vAliqProd><vPIS>0.24</vPIS>"
         "</PISQtde></PIS>"},
        {"PIS 07", [](TCFe&, pcnCFe::TImposto& i) { i.PIS.CST = TpcnCstPis::pis07; }, true, "PIS",
         "<PIS><PISNT><CST>07</CST></PISNT></PIS>"},
        {"PIS 99 valor",
         [](TCFe&, pcnCFe::TImposto& i) {
             // Code 99 accepts either pair of fields. With only vBC and pPIS filled, the pair by
             // value is written.
             i.PIS.CST = TpcnCstPis::pis99;
             i.PIS.vBC = Currency(10);
             i.PIS.pPIS = Currency::FromString("0.65");
         },
         false, "PIS", "<PIS><PISOutr><CST>99</CST><vBC>10.00</vBC><pPIS>0.6500</pPIS></PISOutr></PIS>"},
        {"PIS 99 quantidade",
         [](TCFe&, pcnCFe::TImposto& i) {
             // The writer copies amounts and does not calculate them: 10 × 0.5 would be 5, but
             // vPIS was left unset and is written as 0.00.
             i.PIS.CST = TpcnCstPis::pis99;
             i.PIS.qBCProd = Currency(10);
             i.PIS.vAliqProd = Currency::FromString("0.5");
         },
         true, "PIS",
         "<PIS><PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.00</vPIS>"
         "</PISOutr></PIS>"},
        {"PIS 99 bases em conflito",
         [](TCFe&, pcnCFe::TImposto& i) {
             // With both pairs filled, the pair by quantity wins and the vBC of 3 is left out. The
             // alert that goes with this is checked in ConflictingBasesRecordAnAlert.
             i.PIS.CST = TpcnCstPis::pis99;
             i.PIS.vBC = Currency(3);
             i.PIS.qBCProd = Currency(10);
             i.PIS.vAliqProd = Currency::FromString("0.5");
         },
         false, "PIS",
         "<PIS><PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISOutr></"
         "PIS>"},
        {"COFINS 03",
         [](TCFe&, pcnCFe::TImposto& i) {
             i.COFINS.CST = TpcnCstCofins::cof03;
             i.COFINS.qBCProd = Currency(2);
             i.COFINS.vAliqProd = Currency::FromString("0.3");
         },
         false, "COFINS",
         "<COFINS><COFINSQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.3000</vAliqProd></"
         "COFINSQtde>"
         "</COFINS>"},
        {"COFINS 99 conflito",
         [](TCFe&, pcnCFe::TImposto& i) {
             // One field from each pair is enough for a conflict. The quantity pair is written
             // whole, so the unset qBCProd appears as 0.0000.
             i.COFINS.CST = TpcnCstCofins::cof99;
             i.COFINS.pCOFINS = Currency(3);
             i.COFINS.vAliqProd = Currency(1);
         },
         true, "COFINS",
         "<COFINS><COFINSOutr><CST>99</CST><qBCProd>0.0000</qBCProd><vAliqProd>1.0000</"
         "vAliqProd><vCOFINS>0.00"
         "</vCOFINS></COFINSOutr></COFINS>"},
        {"sem PISST", [](TCFe&, pcnCFe::TImposto&) {}, true, "PISST", ""},
        {"PISST só valor", [](TCFe&, pcnCFe::TImposto& i) { i.PISST.vPIS = Currency(1); }, true, "PISST",
         "<PISST><vPIS>1.00</vPIS></PISST>"},
        {"PISST dados por quantidade",
         [](TCFe&, pcnCFe::TImposto& i) {
             // The ST group picks its pair from the fields that are filled, as it has no situation
             // code, and it leaves out vPIS in the sale data. With nothing filled the group is
             // absent altogether.
             i.PISST.qBCProd = Currency(1);
             i.PISST.vAliqProd = Currency(1);
         },
         false, "PISST", "<PISST><qBCProd>1.0000</qBCProd><vAliqProd>1.0000</vAliqProd></PISST>"},
        {"COFINSST por valor", [](TCFe&, pcnCFe::TImposto& i) { i.COFINSST.vBC = Currency(8); }, true,
         "COFINSST", "<COFINSST><vBC>8.00</vBC></COFINSST>"},
        {"serviço sem valores",
         [](TCFe&, pcnCFe::TImposto& i) {
             // A filled cNatOp turns the item into a service, so ICMS disappears. A municipality
             // without any amounts is not enough for an ISSQN group, so only the other taxes
             // remain.
             i.ISSQN.cNatOp = 1;
             i.ISSQN.cMunFG = 3550308;
         },
         true, "imposto",
         "<imposto><vItem12741>1.23</vItem12741><PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN>"
         "<CST>49</CST></COFINSSN></COFINS></imposto>"},
        {"serviço dados",
         [](TCFe&, pcnCFe::TImposto& i) {
             // Shows the padding of this group: vAliq 2.5 becomes 002.50 and cNatOp 2 becomes 02.
             // vDeducISSQN is written even at zero, while the vBC of 10 is left out of the sale
             // data.
             i.ISSQN.cNatOp = 2;
             i.ISSQN.vAliq = Currency::FromString("2.5");
             i.ISSQN.vBC = Currency(10);
             i.ISSQN.cMunFG = 3550308;
             i.ISSQN.cListServ = "14.01";
             i.ISSQN.cServTribMun = "12345678901234567890";
             i.ISSQN.indIncFisc = TpcnindIncentivo::iiSim;
         },
         false, "ISSQN",
         "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>002.50</vAliq><cMunFG>3550308</cMunFG><cListServ>14.01"
         "</cListServ><cServTribMun>12345678901234567890</cServTribMun><cNatOp>02</cNatOp><indIncFisc>1"
         "</indIncFisc></ISSQN>"},
        {"serviço não tem ICMS", [](TCFe&, pcnCFe::TImposto& i) { i.ISSQN.cNatOp = 1; }, true, "ICMS", ""},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe cfe;
        test::PreencherVendaSimples(cfe);
        // Both arguments refer to the same document: the second is a shortcut to the first item's
        // taxes, the first lets a row change the issuer's regime.
        c.alterar(cfe, cfe.Det[0].Imposto);
        TEscrito e = Escrever(cfe, !c.completo);
        std::string esperado = c.esperado;
        EXPECT_EQ(Trecho(e.xml, c.grupo), esperado) << e.xml;
        // Run for every row, so a sub-group that matches its expected text must also sit in a
        // document that passes as a whole.
        test::ConferirXml(kDeclaracao + e.xml, "");
    }
}

TEST(CFeWImpostos, ConflictingBasesRecordAnAlert) {
    TCFe cfe;
    test::PreencherVendaSimples(cfe);
    pcnCFe::TImposto& i = cfe.Det[0].Imposto;
    i.PIS.CST = TpcnCstPis::pis99;
    // PIS conflicts through its two rates and COFINS, below, through its two bases, so the check
    // is seen to cover different fields of each pair.
    i.PIS.pPIS = Currency(1);
    i.PIS.vAliqProd = Currency(1);
    i.COFINS.CST = TpcnCstCofins::cof99;
    i.COFINS.vBC = Currency(1);
    i.COFINS.qBCProd = Currency(1);
    TEscrito e = Escrever(cfe, true);
    EXPECT_FALSE(e.ok);
    // The comparison covers order too: PIS is written before COFINS, so its alert comes first.
    EXPECT_EQ(e.alertas,
              (std::vector<std::string>{
                  "Q06/PISOutr: As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                  "<qBCProd> e <vAliqProd>",
                  "S06/COFINSOutr: As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com "
                  "as TAG <qBCProd> e <vAliqProd>"}));
}

// Bad content never stops the writer: each row lists the exact alerts expected and a piece of text
// that must still be in the output. Some values are normalised before they are checked: the CFOP
// 51A2 loses its letter and is reported as the short 512, and a 13-digit document gets a leading
// zero and is judged as a CNPJ.
TEST(CFeWAlertas, ContentProblemsBecomeAlertsAndTheDocumentIsStillWritten) {
    struct TCaso {
        const char* nome;
        std::function<void(TCFe&)> alterar;
        bool completo;
        // The complete list in the order raised; an empty list means that the content must pass
        // without any alert.
        std::vector<std::string> alertas;
        const char* contem;  // a text the document must hold ("" for none)
    };
    // Numbering starts at 0, so with n = 11 the last entry is campo10. The version matters because
    // it changes the alert's ID: Z03 for 0.07 and ZA01 for 0.08.
    auto obs = [](TCFe& c, int n, double versao) {
        c.infCFe.versaoDadosEnt = versao;
        for (int i = 0; i < n; ++i) {
            auto& o = c.InfAdic.obsFisco.Add();
            o.xCampo = "campo" + std::to_string(i);
            o.xTexto = "texto";
        }
    };
    const std::string maximo = "Número de ocorrências maior que o máximo permitido - Máximo ";
    const std::vector<TCaso> casos = {
        {"501 itens",
         [](TCFe& c) {
             // Starts at 2 because the fixture already holds item 1; the 500 additions make 501,
             // one over the limit.
             for (int i = 2; i <= 501; ++i) {
                 auto& item = c.Det.Add();
                 // Det[0] is read only after Add has grown the list. The copy brings item 1's
                 // number along, so nItem has to be set afterwards.
                 item = c.Det[0];
                 item.nItem = i;
             }
         },
         false,
         {"H02/nItem: " + maximo + "500"},
         "<det nItem=\"501\">"},
        {"11 pagamentos",
         [](TCFe& c) {
             // These ten come on top of what the fixture already holds, which takes the list past
             // the limit of 10. A single alert is expected, and the last payment is still written.
             for (int i = 0; i < 10; ++i) c.Pagto.Add().vMP = Currency(1);
         },
         true,
         {"WA02/MP: " + maximo + "10"},
         "<MP><cMP>01</cMP><vMP>1.00</vMP></MP><vTroco>"},
        {"11 observações 0.07",
         [&](TCFe& c) { obs(c, 11, 0.07); },
         true,
         {"Z03/obsFisco: " + maximo + "10"},
         "<obsFisco xCampo=\"campo10\"><xTexto>texto</xTexto></obsFisco></infAdic>"},
        {"11 observações 0.08",
         [&](TCFe& c) { obs(c, 11, 0.08); },
         true,
         {"ZA01/obsFisco: " + maximo + "10"},
         "<obsFisco xCampo=\"campo10\">"},
        {"observações fora dos dados", [&](TCFe& c) { obs(c, 11, 0.07); }, false, {}, "<infAdic></infAdic>"},
        {"xCampo longo",
         [](TCFe& c) {
             auto& o = c.InfAdic.obsFisco.Add();
             // At 21 characters this is too long, but the writer reports it and writes it uncut.
             o.xCampo = "123456789012345678901";
             o.xTexto = "t";
         },
         true,
         {"Z04/xCampo: Tamanho maior que o máximo permitido"},
         "xCampo=\"123456789012345678901\""},
        {"xCampo vazio e sem texto",
         [](TCFe& c) { c.InfAdic.obsFisco.Add().xCampo = "  "; },
         true,
         {"Z04/xCampo: Nenhum valor informado", "Z05/xTexto: Nenhum valor informado"},
         "<obsFisco xCampo=\"\"><xTexto/></obsFisco>"},
        {"CEST em 0.07", [](TCFe& c) { c.Det[0].Prod.CEST = "1234567"; }, true, {}, ""},
        {"CEST em 0.08",
         [](TCFe& c) {
             // CEST is written from version 0.08 of the sale data; under 0.07 the same value is
             // dropped silently, without an alert.
             c.infCFe.versaoDadosEnt = 0.08;
             c.Det[0].Prod.CEST = "1234567";
         },
         false,
         {},
         "<NCM>22021000</NCM><CEST>1234567</CEST><CFOP>"},
        {"cUF inválido",
         [](TCFe& c) { c.ide.cUF = 34; },
         true,
         {"B02/cUF: Conteúdo inválido"},
         "<cUF>34</cUF>"},
        {"cUF fora dos dados", [](TCFe& c) { c.ide.cUF = 34; }, false, {}, ""},
        {"UF inválida",
         [](TCFe& c) { c.Entrega.UF = "XX"; },
         false,
         {"G02/xLgr: Nenhum valor informado", "G03/nro: Nenhum valor informado",
          "G05/xBairro: Nenhum valor informado", "G06/xMun: Nenhum valor informado",
          "G07/UF: Conteúdo inválido"},
         "<UF>XX</UF>"},
        {"CNPJ do emitente",
         [](TCFe& c) { c.Emit.CNPJ = "11222333000182"; },
         false,
         {"C02/CNPJ: Conteúdo inválido"},
         "<CNPJ>11222333000182</CNPJ>"},
        {"CPF do consumidor",
         [](TCFe& c) { c.Dest.CNPJCPF = "11144477736"; },
         false,
         {"E03/CPF: Conteúdo inválido"},
         "<CPF>11144477736</CPF>"},
        {"documento de 13 dígitos",
         [](TCFe& c) { c.Dest.CNPJCPF = "1122233300018"; },
         false,
         {"E02/CNPJ: Conteúdo inválido"},
         "<CNPJ>01122233300018</CNPJ>"},
        {"EAN curto",
         [](TCFe& c) { c.Det[0].Prod.cEAN = "1234567"; },
         false,
         {"I03/cEAN: Tamanho menor que o mínimo permitido [1234567]"},
         "<cEAN>1234567</cEAN>"},
        {"EAN de um caractere", [](TCFe& c) { c.Det[0].Prod.cEAN = "1"; }, false, {}, "<cEAN>1</cEAN>"},
        {"descrição longa",
         [](TCFe& c) { c.Det[0].Prod.xProd = std::string(121, 'x'); },
         false,
         {"I04/xProd: Tamanho maior que o máximo permitido [" + std::string(121, 'x') + "]"},
         ""},
        {"CFOP com letras",
         [](TCFe& c) { c.Det[0].Prod.CFOP = "51A2"; },
         false,
         {"I06/CFOP: Tamanho menor que o mínimo permitido [512]"},
         "<CFOP>512</CFOP>"},
        {"IE curta nas medidas com brancos", [](TCFe& c) { c.Emit.IE = "12"; }, false, {}, "<IE>12</IE>"},
        {"IE longa",
         [](TCFe& c) { c.Emit.IE = "123456789012345"; },
         false,
         {"C12/IE: Tamanho maior que o máximo permitido [123456789012345]"},
         ""},
        {"lista de serviços",
         [](TCFe& c) {
             auto& iss = c.Det[0].Imposto.ISSQN;
             iss.cNatOp = 1;
             iss.vAliq = Currency(2);
             // Only the municipality is reported. The service code 99.99 passes because
             // ValidarListaServicos is not turned on here; ServiceListCheckIsAnOption turns it on.
             iss.cMunFG = 1234567;
             iss.cListServ = "99.99";
         },
         false,
         {"U06/cMunFG: Conteúdo inválido"},
         "<cListServ>99.99</cListServ>"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe cfe;
        // The fixture follows the kind of document: a complete one needs the fields that
        // PreencherCFeCompleto supplies, or rows would collect alerts of their own.
        if (c.completo)
            test::PreencherCFeCompleto(cfe);
        else
            test::PreencherVendaSimples(cfe);
        c.alterar(cfe);
        TEscrito e = Escrever(cfe, !c.completo);
        EXPECT_EQ(e.alertas, c.alertas);
        // Ties the return value to the list: a single alert is enough to make GerarXml return
        // false.
        EXPECT_EQ(e.ok, c.alertas.empty());
        if (*c.contem) {
            EXPECT_NE(e.xml.find(c.contem), std::string::npos) << e.xml;
        }
        // The field "contem" can only demand that a text is present, so this row's absence check
        // is tied to its name. Renaming the row would silently drop the check.
        if (std::string(c.nome) == "CEST em 0.07") {
            EXPECT_EQ(e.xml.find("CEST"), std::string::npos);
        }
        // The document must pass this check even in rows with alerts.
        test::ConferirXml(kDeclaracao + e.xml, "");
    }
}

TEST(CFeWAlertas, ServiceListCheckIsAnOption) {
    TCFe cfe;
    test::PreencherVendaSimples(cfe);
    auto& iss = cfe.Det[0].Imposto.ISSQN;
    iss.cNatOp = 1;
    iss.vAliq = Currency(2);
    // A valid municipality, so the service code is the only thing left that can raise an alert.
    iss.cMunFG = 3550308;
    for (const auto& [codigo, valido] : {std::pair{"14.01", true}, std::pair{"99.99", false}}) {
        SCOPED_TRACE(codigo);
        iss.cListServ = codigo;
        // A new writer for each code starts with an empty list. Escrever cannot be used here
        // because it gives no access to Opcoes, which must be set before GerarXml.
        TCFeW w(cfe);
        w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
        w.Opcoes.ValidarListaServicos = true;
        w.GerarXml(true);
        EXPECT_EQ(w.Gerador.ListaDeAlertas,
                  valido ? std::vector<std::string>{}
                         : std::vector<std::string>{"U07/cListServ: Conteúdo inválido"});
    }
}

// The modes differ in how they treat the signature values held by the model: one writes the block
// only when they are present, one only when they are missing, and taSempre and taNunca ignore
// them.
TEST(CFeWAssinatura, BlockFollowsTheModeAndTheValuesHeld) {
    struct {
        TpcnTagAssinatura modo;
        bool valores;
        bool escrito;
    } casos[] = {
        {TpcnTagAssinatura::taSomenteSeAssinada, true, true},
        {TpcnTagAssinatura::taSomenteSeAssinada, false, false},
        {TpcnTagAssinatura::taSomenteParaNaoAssinada, false, true},
        {TpcnTagAssinatura::taSomenteParaNaoAssinada, true, false},
        {TpcnTagAssinatura::taSempre, false, true},
        {TpcnTagAssinatura::taNunca, true, false},
    };
    for (const auto& c : casos) {
        // Gives each pair of mode and flag its own number: half of it, rounded down, is the mode
        // and the remainder is "valores".
        SCOPED_TRACE(static_cast<int>(c.modo) * 2 + c.valores);
        TCFe cfe;
        test::PreencherCFeCompleto(cfe);
        if (c.valores) {
            cfe.signature.DigestValue = "ZGln";
            cfe.signature.SignatureValue = "c2ln";
            cfe.signature.X509Certificate = "Y2Vy";
        }
        TCFeW w(cfe);
        w.Opcoes.GerarTagAssinatura = c.modo;
        w.GerarXml(false);
        const std::string& xml = w.Gerador.ArquivoFormatoXML;
        const std::size_t fimInf = xml.find("</infCFe>");
        // The search takes in the namespace, so a Signature element without it counts as not
        // written.
        const std::size_t assinatura = xml.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
        EXPECT_EQ(assinatura != std::string::npos, c.escrito);
        if (c.escrito) {
            // 9 is the length of "</infCFe>", so the block must follow the signed element with
            // nothing in between.
            EXPECT_EQ(assinatura, fimInf + 9);
            EXPECT_NE(xml.find(std::string("URI=\"#NFe") + test::kChaveCFe + "\""), std::string::npos);
            // Together with the position check, this makes the signature the last child of the
            // root.
            EXPECT_TRUE(xml.ends_with("</Signature></CFe>"));
        }
    }
}

}  // namespace
}  // namespace pdv

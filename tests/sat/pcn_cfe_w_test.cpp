// The CF-e writer: the sale data and the whole document against hand-written
// documents, the unit price's rounding, the tax sub-groups and the alerts.
#include "sat/pcn_cfe_w.h"

#include <gtest/gtest.h>

#include "cfe_fixture.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"

namespace pdv {
namespace {

using pcnCFe::TCFe;
using pcnCFeW::TCFeW;

const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The writer's text (no declaration) and its alerts in a short form.
struct TEscrito {
    std::string xml;
    std::vector<std::string> alertas;
    bool ok = false;
};

TEscrito Escrever(TCFe& cfe, bool apenasAplicacao) {
    TCFeW w(cfe);
    w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
    TEscrito r;
    r.ok = w.GerarXml(apenasAplicacao);
    r.xml = w.Gerador.ArquivoFormatoXML;
    r.alertas = w.Gerador.ListaDeAlertas;
    return r;
}

// The text between the first <tag> and its </tag>, tags included.
std::string Trecho(const std::string& xml, const std::string& tag) {
    const std::size_t i = xml.find("<" + tag + ">");
    const std::size_t f = xml.find("</" + tag + ">", i);
    if (i == std::string::npos || f == std::string::npos) return {};
    return xml.substr(i, f + tag.size() + 3 - i);
}

TEST(CFeWVendaSimples, SaleDataMatchesTheHandWrittenDocument) {
    TCFe cfe;
    test::PreencherVendaSimples(cfe);
    const std::string xml = cfe.GerarXML(true);
    EXPECT_EQ(xml, test::LerGabarito("venda_simples.xml"));
    EXPECT_EQ(cfe.XMLOriginal(), xml);
    test::ConferirXml(xml, "");

    TEscrito e = Escrever(cfe, true);
    EXPECT_TRUE(e.ok) << JuntarTexto(e.alertas, "\n");
}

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
             c.Emit.IM = "12345";
             c.Emit.cRegTribISSQN = TpcnRegTribISSQN::RTISSEstimativa;
         },
         "</IE>", "</IE><IM>12345</IM><cRegTribISSQN>2</cRegTribISSQN>"},
        {"IM sem regime", [](TCFe& c) { c.Emit.IM = "12345"; }, "</IE>", "</IE><IM>12345</IM>"},
        {"regime sem IM", [](TCFe& c) { c.Emit.cRegTribISSQN = TpcnRegTribISSQN::RTISSMEI; }, "", ""},
        {"IM em branco",
         [](TCFe& c) {
             c.Emit.IM = "   ";
             c.Emit.cRegTribISSQN = TpcnRegTribISSQN::RTISSMEI;
         },
         "", ""},
        {"entrega", [](TCFe& c) { c.Entrega.UF = "SP"; }, "</dest>",
         "</dest><entrega><xLgr/><nro/><xBairro/><xMun/><UF>SP</UF></entrega>"},
        {"observação do item",
         [](TCFe& c) {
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
        c.alterar(cfe);
        std::string esperado = base;
        if (*c.de) {
            ASSERT_NE(esperado.find(c.de), std::string::npos);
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

    TEscrito e = Escrever(cfe, false);
    EXPECT_TRUE(e.ok) << JuntarTexto(e.alertas, "\n");
    TCFeW w(cfe);
    EXPECT_EQ(w.ObterNomeArquivo(), std::string(test::kChaveCFe) + "-cfe.xml");
}

TEST(CFeWCompleto, IndentedDocumentIsTheSameDocument) {
    TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    cfe.IdentarXML = true;
    const std::string xml = cfe.GerarXML(false);
    EXPECT_NE(xml.find("\r\n   <infCFe"), std::string::npos);
    std::string junto;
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
        cfe.Det[0].Prod.vUnCom = TDecimal10::FromString(c.preco);
        cfe.Det[0].Prod.EhCombustivel = c.combustivel;
        EXPECT_EQ(Trecho(Escrever(cfe, true).xml, "vUnCom"),
                  std::string("<vUnCom>") + c.escrito + "</vUnCom>");
        EXPECT_EQ(cfe.Det[0].Prod.indRegra,
                  c.combustivel ? TpcnindRegra::irTruncamento : TpcnindRegra::irArredondamento);
    }
}

TEST(CFeWValores, NumbersKeepTheirPaddingAndRequiredZeros) {
    TCFe cfe;
    test::PreencherVendaSimples(cfe);
    cfe.ide.numeroCaixa = 0;
    cfe.Det[0].Prod.qCom = Currency::FromString("0.001");
    const std::string xml = Escrever(cfe, true).xml;
    EXPECT_NE(xml.find("<numeroCaixa>000</numeroCaixa>"), std::string::npos);
    EXPECT_NE(xml.find("<qCom>0.0010</qCom>"), std::string::npos);
}

}  // namespace
}  // namespace pdv

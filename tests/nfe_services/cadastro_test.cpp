// The cadastre answer reader on hand-written answers that the national
// schema accepts: the establishments with their addresses, the numbers sent
// without their leading zeros, a rejection without any establishment, and
// reads that fail without raising.
#include <gtest/gtest.h>

#include <string>

#include "nfe_services/pcn_cons_cad.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_documentos.h"

namespace pdv {
namespace {

const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// An answer of layout 2.00: `consultado` is the identifier element echoed in
// infCons, `estabelecimentos` the infCad groups.
std::string Resposta(int cStat, const std::string& xMotivo, const std::string& consultado,
                     const std::string& estabelecimentos,
                     const std::string& dhCons = "2024-05-14T10:20:30-03:00") {
    return "<retConsCad " + kNs + " versao=\"2.00\"><infCons><verAplic>SP-CAD_V2</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><UF>SP</UF>" + consultado +
           "<dhCons>" + dhCons + "</dhCons><cUF>35</cUF>" + estabelecimentos + "</infCons></retConsCad>";
}

// A company's head office, with a CNPJ sent without its leading zero.
const std::string kMatriz =
    "<infCad><IE>110042490114</IE><CNPJ>1222333000181</CNPJ><UF>SP</UF><cSit>1</cSit>"
    "<indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe><xNome>Mercado Bom Pre\xC3\xA7o &amp; Cia "
    "Ltda</xNome>"
    "<xFant>Bom Pre\xC3\xA7o</xFant><xRegApur>NORMAL - REGIME PERI\xC3\x93"
    "DICO DE APURA\xC3\x87\xC3\x83O</xRegApur>"
    "<CNAE>4711302</CNAE><dIniAtiv>2010-03-01</dIniAtiv><dUltSit>2015-07-20</dUltSit>"
    "<IEUnica>110042490114</IEUnica><ender><xLgr>Rua das Flores</xLgr><nro>100</nro><xCpl>Loja 2</xCpl>"
    "<xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>S\xC3\xA3o "
    "Paulo</xMun><CEP>1001000</CEP></ender></infCad>";
// A producer registered under a CPF sent without its leading zero, closed down.
const std::string kProdutor =
    "<infCad><IE>110042490122</IE><CPF>1444777350</CPF><UF>SP</UF><cSit>0</cSit>"
    "<indCredNFe>0</indCredNFe><indCredCTe>0</indCredCTe><xNome>Jo\xC3\xA3o da Silva</xNome>"
    "<dIniAtiv>2001-01-02</dIniAtiv><dBaixa>2020-12-31</dBaixa><IEAtual>110042490130</IEAtual>"
    "<ender><xLgr>Estrada Municipal</xLgr><nro>S/N</nro><cMun>3509502</cMun><xMun>Campinas</xMun>"
    "<CEP>13010000</CEP></ender></infCad>";

TEST(RespostaCadastro, TwoEstablishmentsWithTheirAddresses) {
    const std::string xml = Resposta(111, "Consulta cadastro com uma ocorr\xC3\xAAncia",
                                     "<IE>110042490114</IE>", kMatriz + kProdutor);
    test::ConferirSchema(xml, "retConsCad_v2.00.xsd");

    TRetConsCad r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, "2.00");
    EXPECT_EQ(r.verAplic, "SP-CAD_V2");
    EXPECT_EQ(r.cStat, 111);
    EXPECT_EQ(r.xMotivo, "Consulta cadastro com uma ocorrência");
    EXPECT_EQ(r.UF, "SP");
    EXPECT_EQ(r.IE, "110042490114");
    // Queried by IE: the answer's own numbers are the first establishments' ones, padded.
    EXPECT_EQ(r.CNPJ, "01222333000181");
    EXPECT_EQ(r.CPF, "01444777350");
    EXPECT_EQ(r.dhCons, EncodeDateTime(2024, 5, 14, 10, 20, 30));
    EXPECT_EQ(r.dhConsOffsetMinutos, -180);
    EXPECT_EQ(r.cUF, 35);

    ASSERT_EQ(r.InfCad.Count(), 2);
    const TInfCadCollectionItem& m = r.InfCad[0];
    EXPECT_EQ(m.IE, "110042490114");
    EXPECT_EQ(m.CNPJ, "01222333000181");
    EXPECT_EQ(m.CPF, "");
    EXPECT_EQ(m.UF, "SP");
    EXPECT_EQ(m.cSit, 1);
    EXPECT_EQ(m.indCredNFe, 1);
    EXPECT_EQ(m.indCredCTe, 4);
    EXPECT_EQ(m.xNome, "Mercado Bom Preço & Cia Ltda");
    EXPECT_EQ(m.xFant, "Bom Preço");
    EXPECT_EQ(m.xRegApur, "NORMAL - REGIME PERIÓDICO DE APURAÇÃO");
    EXPECT_EQ(m.CNAE, 4711302);
    EXPECT_EQ(m.dIniAtiv, EncodeDate(2010, 3, 1));
    EXPECT_EQ(m.dUltSit, EncodeDate(2015, 7, 20));
    EXPECT_TRUE(m.dBaixa.Vazio());
    EXPECT_EQ(m.IEUnica, "110042490114");
    EXPECT_EQ(m.IEAtual, "");
    EXPECT_EQ(m.xLgr, "Rua das Flores");
    EXPECT_EQ(m.nro, "100");
    EXPECT_EQ(m.xCpl, "Loja 2");
    EXPECT_EQ(m.xBairro, "Centro");
    EXPECT_EQ(m.cMun, 3550308);
    EXPECT_EQ(m.xMun, "São Paulo");
    EXPECT_EQ(m.CEP, 1001000);

    const TInfCadCollectionItem& p = r.InfCad[1];
    EXPECT_EQ(p.CNPJ, "");
    EXPECT_EQ(p.CPF, "01444777350");
    EXPECT_EQ(p.cSit, 0);
    EXPECT_EQ(p.xNome, "João da Silva");
    EXPECT_EQ(p.xFant, "");  // not taken from the establishment before it
    EXPECT_EQ(p.dBaixa, EncodeDate(2020, 12, 31));
    EXPECT_EQ(p.IEAtual, "110042490130");
    EXPECT_EQ(p.nro, "S/N");
    EXPECT_EQ(p.xCpl, "");
    EXPECT_EQ(p.CEP, 13010000);
}

TEST(RespostaCadastro, QueriedNumbersPaddedOrKept) {
    struct Caso {
        std::string consultado, CNPJ, CPF;
    };
    for (const Caso& c : {Caso{"<CNPJ>222333000181</CNPJ>", "00222333000181", ""},
                          Caso{"<CNPJ>11222333000181</CNPJ>", "11222333000181", ""},
                          Caso{"<CPF>444777350</CPF>", "", "00444777350"},
                          Caso{"<CPF>11144477735</CPF>", "", "11144477735"}}) {
        SCOPED_TRACE(c.consultado);
        const std::string xml =
            Resposta(259, "Rejei\xC3\xA7\xC3\xA3o: CNPJ da consulta n\xC3\xA3o cadastrado", c.consultado, "");
        test::ConferirSchema(xml, "retConsCad_v2.00.xsd");
        TRetConsCad r;
        r.Leitor.Arquivo = xml;
        ASSERT_TRUE(r.LerXML());
        EXPECT_EQ(r.CNPJ, c.CNPJ);
        EXPECT_EQ(r.CPF, c.CPF);
        EXPECT_EQ(r.cStat, 259);
        // A rejection still leaves one, empty, establishment.
        ASSERT_EQ(r.InfCad.Count(), 1);
        EXPECT_EQ(r.InfCad[0].IE, "");
        EXPECT_EQ(r.InfCad[0].xNome, "");
        EXPECT_EQ(r.InfCad[0].cMun, 0);
    }
}

TEST(RespostaCadastro, FailedReads) {
    // No infCons: only the version, taken before any group, is read.
    TRetConsCad pagina;
    pagina.Leitor.Arquivo = "<html><body versao=\"9\"><cStat>999</cStat>Service Unavailable</body></html>";
    EXPECT_FALSE(pagina.LerXML());
    EXPECT_EQ(pagina.cStat, 0);
    EXPECT_TRUE(pagina.InfCad.Empty());

    // A consultation time cut short ends the read; what came before it stays.
    TRetConsCad curto;
    curto.Leitor.Arquivo = Resposta(111, "Consulta cadastro com uma ocorr\xC3\xAAncia",
                                    "<IE>110042490114</IE>", kMatriz, "2024-05-14T10:20:3");
    EXPECT_FALSE(curto.LerXML());
    EXPECT_EQ(curto.cStat, 111);
    EXPECT_EQ(curto.IE, "110042490114");
    EXPECT_EQ(curto.cUF, 0);
    EXPECT_TRUE(curto.InfCad.Empty());

    // An impossible date of an establishment: the items before it stay.
    TRetConsCad data;
    data.Leitor.Arquivo =
        Resposta(111, "Consulta cadastro com uma ocorr\xC3\xAAncia", "<IE>110042490114</IE>",
                 kMatriz + SubstituirTexto(kProdutor, "2020-12-31", "2020-02-30"));
    EXPECT_FALSE(data.LerXML());
    ASSERT_EQ(data.InfCad.Count(), 2);
    EXPECT_EQ(data.InfCad[0].CEP, 1001000);
    EXPECT_EQ(data.InfCad[1].xNome, "João da Silva");
    EXPECT_EQ(data.InfCad[1].IEAtual, "");
}

}  // namespace
}  // namespace pdv

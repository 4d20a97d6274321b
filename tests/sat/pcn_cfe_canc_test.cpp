// The cancellation CF-e: the data sent to the device by layout version, the
// whole document, an authorised cancellation read back, the observations and
// the text the model caches.
#include "sat/pcn_cfe_canc.h"

#include <gtest/gtest.h>

#include "cfe_fixture.h"
#include "platform/texto.h"
#include "platform/versao.h"
#include "sat/pcn_cfe_canc_w.h"
#include "tests/fiscal_core/ferramentas_xml.h"

namespace pdv {
namespace {

using pcnCFeCanc::TCFeCanc;

// Kept without the "CFe" prefix, which is added where the model or the signature URI needs it. It
// is a std::string so that "CFe" + kChaveCanc compiles.
const std::string kChaveCanc = "35150811222333000181590000124560001234567892";

// What the SAT component takes from the sale.
void PreencherDados(TCFeCanc& c, double versao) {
    // Clear leaves infCFe's emission date and time as they were, so both are set again below.
    c.Clear();
    c.infCFe.versao = versao;
    // chCanc keeps its "CFe" prefix in the model even after reading, whereas infCFe.ID is read
    // back without it.
    c.infCFe.chCanc = std::string("CFe") + test::kChaveCFe;
    c.infCFe.SetdEmi(EncodeDate(2015, 8, 20));
    c.infCFe.SethEmi(EncodeTime(14, 5, 9));
    c.ide.CNPJ = test::kCNPJSoftwareHouse;
    c.ide.signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    c.ide.numeroCaixa = 1;
    c.Dest.CNPJCPF = test::kCPFConsumidor;
}

// Adds to the application's data what a finished document has: key, numbering, emitter, total and
// one observation. It also replaces the signAC set by PreencherDados.
void PreencherCompleto(TCFeCanc& c) {
    PreencherDados(c, 0.07);
    c.infCFe.ID = "CFe" + kChaveCanc;
    c.ide.cUF = 35;
    c.ide.cNF = 42;
    c.ide.modelo = 59;
    c.ide.nserieSAT = 900004019;
    c.ide.nCFe = 124;
    // This is the cancellation's own moment, 14:10:10; the sale's 14:05:09 stays in infCFe. The
    // different times reveal a mix-up of the two.
    c.ide.SetdEmi(EncodeDate(2015, 8, 20));
    c.ide.SethEmi(EncodeTime(14, 10, 10));
    c.ide.cDV = 2;
    c.ide.signAC = std::string(344, 'S');
    c.ide.assinaturaQRCODE = std::string(441, 'Q');
    c.Emit.CNPJ = test::kCNPJEmitente;
    c.Emit.xNome = "Padaria Pão & Açúcar";
    c.Emit.xFant = "Pão Quente";
    c.Emit.EnderEmit.xLgr = "Rua São João";
    c.Emit.EnderEmit.nro = "7";
    c.Emit.EnderEmit.xBairro = "Centro";
    c.Emit.EnderEmit.xMun = "São Paulo";
    c.Emit.EnderEmit.CEP = 1001000;
    c.Emit.IE = "111.111.111.111";
    c.Total.vCFe = Currency::FromString("9.99");
    auto& o = c.InfAdic.obsFisco.Add();
    o.xCampo = "xCampo1";
    o.xTexto = "xTexto1";
}

// Runs the writer directly instead of canc.GerarXML, because the alert list belongs to the writer.
// The format is set before generating, so an alert reads like "Z04/xCampo: message". The generated
// text is handed out when xml is not null.
std::vector<std::string> Alertas(TCFeCanc& c, bool apenasAplicacao, std::string* xml = nullptr) {
    pcnCFeCancW::TCFeCancW w(c);
    w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
    w.GerarXml(apenasAplicacao);
    if (xml) *xml = w.Gerador.ArquivoFormatoXML;
    return w.Gerador.ListaDeAlertas;
}

TEST(CFeCanc, ApplicationDataByLayoutVersion) {
    const std::string v007 = test::LerGabarito("canc_dados_007.xml");
    struct {
        double versao;
        bool consumidor;
        std::string esperado;
    } casos[] = {
        {0.07, true, v007},
        {0.08, true, v007},
        {0.06, true, SubstituirTexto(v007, "<dest></dest>", "<dest><CPF>11144477735</CPF></dest>")},
        {0.06, false, v007},
        // A fresh model's version is 0, below 0.07.
        {0, true, SubstituirTexto(v007, "<dest></dest>", "<dest><CPF>11144477735</CPF></dest>")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        TCFeCanc canc;
        PreencherDados(canc, c.versao);
        // PreencherDados always sets a CPF, so the case without a consumer removes it afterwards.
        if (!c.consumidor) canc.Dest.CNPJCPF = "";
        const std::string xml = canc.GerarXML(true);
        EXPECT_EQ(xml, c.esperado);
        // Generating also stores the text in the model, where XMLOriginal() returns it.
        EXPECT_EQ(canc.XMLOriginal(), xml);
        test::ConferirXml(xml, "");
    }
    // Observations give an empty infAdic in the data.
    TCFeCanc canc;
    PreencherDados(canc, 0.07);
    // The observation's content is left out of the application's data; its presence alone makes
    // the group appear.
    canc.InfAdic.obsFisco.Add().xCampo = "x";
    EXPECT_EQ(canc.GerarXML(true), SubstituirTexto(v007, "</total>", "</total><infAdic></infAdic>"));
}

// Compares the full document with the hand-written one, then generates it again through the writer
// to see the alerts, the file name and the indented form.
TEST(CFeCanc, WholeDocumentMatchesTheHandWrittenDocument) {
    TCFeCanc canc;
    PreencherCompleto(canc);
    const std::string xml = canc.GerarXML(false);
    EXPECT_EQ(xml, test::LerGabarito("canc_completo.xml"));
    test::ConferirXml(xml, "");
    // The emission date and time never fit the sizes of the layout's table.
    std::string texto;
    const auto alertas = Alertas(canc, false, &texto);
    // The same message is expected under two tags because the model holds two emission dates,
    // infCFe's and ide's. Alerts do not stop the generation, and the text below is still the same.
    EXPECT_NE(std::find(alertas.begin(), alertas.end(),
                        "A07/dEmi: Tamanho menor que o mínimo permitido [20/08/2015]"),
              alertas.end());
    EXPECT_NE(std::find(alertas.begin(), alertas.end(),
                        "B07/dEmi: Tamanho menor que o mínimo permitido [20/08/2015]"),
              alertas.end());
    EXPECT_EQ(texto, xml);

    pcnCFeCancW::TCFeCancW w(canc);
    // The file name drops the prefix of the ID: "CFe3515..." gives "3515...-can-cfe.xml".
    EXPECT_EQ(w.ObterNomeArquivo(), kChaveCanc + "-can-cfe.xml");

    canc.IdentarXML = true;
    const std::string indentado = canc.GerarXML(false);
    // Indentation uses CR LF line ends and three blanks per level, also after the XML declaration.
    EXPECT_TRUE(
        indentado.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFeCanc>\r\n   <infCFe"));
}

// Eleven observations exceed the limit of 10, and one name of 21 characters exceeds its own limit.
// Both must be reported under the tags of the layout in use.
TEST(CFeCanc, ObservationsAndTheirAlerts) {
    for (double versao : {0.07, 0.08}) {
        SCOPED_TRACE(versao);
        TCFeCanc canc;
        PreencherCompleto(canc);
        // Set after PreencherCompleto, which puts 0.07 in the model.
        canc.infCFe.versao = versao;
        canc.InfAdic.obsFisco.Clear();
        for (int i = 0; i < 11; ++i) {
            auto& o = canc.InfAdic.obsFisco.Add();
            o.xCampo = "c" + std::to_string(i);
            o.xTexto = "t";
        }
        canc.InfAdic.obsFisco[3].xCampo = std::string(21, 'x');
        std::string xml;
        const auto alertas = Alertas(canc, false, &xml);
        // The threshold lies between 0.07 and 0.08, which avoids comparing doubles for equality.
        const bool novo = versao > 0.075;
        const std::string grupo = novo ? "ZA01" : "Z03", campo = novo ? "ZA02" : "Z04";
        EXPECT_NE(
            std::find(alertas.begin(), alertas.end(),
                      grupo + "/obsFisco: Número de ocorrências maior que o máximo permitido - Máximo 10"),
            alertas.end());
        EXPECT_NE(std::find(alertas.begin(), alertas.end(),
                            campo + "/xCampo: Tamanho maior que o máximo permitido"),
                  alertas.end());
        // The eleventh observation, c10, is written all the same: the limit raises an alert and
        // does not cut the list.
        EXPECT_NE(xml.find("<obsFisco xCampo=\"c10\"><xTexto>t</xTexto></obsFisco></infAdic>"),
                  std::string::npos);
    }
}

// Reads into a model that is already filled, so a field the reader failed to replace would show
// its old value.
TEST(CFeCanc, AuthorisedCancellationReadsBack) {
    const std::string bytes = test::LerDados("canc_autorizado.xml");
    TCFeCanc canc;
    PreencherCompleto(canc);
    canc.SetXMLString(bytes);

    EXPECT_EQ(canc.XMLOriginal(), bytes);
    EXPECT_EQ(canc.infCFe.ID, kChaveCanc);
    // Compared as whole hundredths, 0.08 becoming 8, so the rounding of the double plays no part.
    EXPECT_EQ(VersaoParaCentesimos(canc.infCFe.versao), 8);
    EXPECT_EQ(canc.infCFe.chCanc, std::string("CFe") + test::kChaveCFe);
    EXPECT_EQ(canc.infCFe.DataHoraEmissao(), EncodeDateTime(2015, 8, 20, 14, 5, 9));
    EXPECT_EQ(canc.ide.cUF, 35);
    EXPECT_EQ(canc.ide.cNF, 42);
    EXPECT_EQ(canc.ide.modelo, 59);
    EXPECT_EQ(canc.ide.nserieSAT, 900004019);
    EXPECT_EQ(canc.ide.nCFe, 124);
    // The file's cancellation is dated the day after the sale, so this value cannot have come from
    // infCFe or from the earlier model.
    EXPECT_EQ(canc.ide.DataHoraEmissao(), EncodeDateTime(2015, 8, 21, 9, 10, 11));
    EXPECT_EQ(canc.ide.cDV, 2);
    EXPECT_EQ(canc.ide.CNPJ, test::kCNPJSoftwareHouse);
    EXPECT_EQ(canc.ide.signAC, "SGR-SAT");
    EXPECT_EQ(canc.ide.assinaturaQRCODE, "QRCANC");
    EXPECT_EQ(canc.ide.numeroCaixa, 2);
    EXPECT_EQ(canc.Emit.CNPJ, test::kCNPJEmitente);
    EXPECT_EQ(canc.Emit.xNome, "Padaria Pão & Açúcar");
    EXPECT_EQ(canc.Emit.xFant, "Pão Quente");
    EXPECT_EQ(canc.Emit.IE, "111111111111");
    EXPECT_EQ(canc.Emit.IM, "12345");
    EXPECT_EQ(canc.Emit.EnderEmit.xLgr, "Rua São João");
    EXPECT_EQ(canc.Emit.EnderEmit.xCpl, "Térreo");
    EXPECT_EQ(canc.Emit.EnderEmit.CEP, 1001000);
    // One field serves both kinds of document: the CNPJ read here replaces the CPF that
    // PreencherDados had set.
    EXPECT_EQ(canc.Dest.CNPJCPF, test::kCNPJConsumidor);
    EXPECT_EQ(canc.Total.vCFe, Currency::FromString("9.99"));
    // The previous model's observation is gone; one without xTexto is empty.
    ASSERT_EQ(canc.InfAdic.obsFisco.Count(), 2);
    EXPECT_EQ(canc.InfAdic.obsFisco[0].xTexto, "xTexto1");
    EXPECT_EQ(canc.InfAdic.obsFisco[1].xCampo, "xCampo2");
    EXPECT_EQ(canc.InfAdic.obsFisco[1].xTexto, "");
    EXPECT_EQ(canc.signature.URI, "#CFe" + kChaveCanc);
    EXPECT_EQ(canc.signature.DigestValue, "Y2FuYw==");
    EXPECT_EQ(canc.signature.SignatureValue, "YXNzaW5hdHVyYQ==");
    EXPECT_EQ(canc.signature.X509Certificate, "Y2VydA==");

    pcnCFeCancW::TCFeCancW w(canc);
    EXPECT_EQ(w.ObterNomeArquivo(), kChaveCanc + "-can-cfe.xml");

    // The device's bytes stay the document after edits; Clear regenerates.
    canc.Emit.xNome = "outro";
    EXPECT_EQ(canc.AsXMLString(), bytes);
    canc.Clear();
    const std::string novo = canc.AsXMLString();
    // The version and keys are back to empty values, while the sale's date 20150820 survives
    // Clear. The double blanks between the attributes belong to the written form.
    EXPECT_TRUE(
        novo.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe versao=\"0.00\"  "
                         "Id=\"\"  chCanc=\"\"><dEmi>20150820</dEmi>"))
        << novo;
    test::ConferirXml(novo, "");
}

// Accents are removed while writing and not from the model, so switching RetirarAcentos off brings
// them back without a new read. The ampersand is escaped either way.
TEST(CFeCanc, AccentsReadBackAndAreRemovedWhenWritten) {
    TCFeCanc canc;
    canc.SetXMLString(test::LerDados("canc_autorizado.xml"));
    EXPECT_NE(canc.GerarXML(false).find("<xNome>Padaria Pao &amp; Acucar</xNome>"), std::string::npos);
    canc.RetirarAcentos = false;
    EXPECT_NE(canc.GerarXML(false).find("<xNome>Padaria Pão &amp; Açúcar</xNome>"), std::string::npos);
    EXPECT_NE(canc.XMLOriginal().find("<xCpl>Térreo</xCpl>"), std::string::npos);
}

// Missing groups are accepted and an empty version reads as 0, but a malformed time makes the read
// fail.
TEST(CFeCanc, DocumentWithoutGroupsAndBadDates) {
    TCFeCanc canc;
    canc.SetXMLString("<CFeCanc><infCFe versao=\"\" Id=\"CFe1\"></infCFe></CFeCanc>");
    EXPECT_EQ(canc.infCFe.versao, 0);
    EXPECT_EQ(canc.infCFe.ID, "1");
    EXPECT_EQ(canc.InfAdic.obsFisco.Count(), 0);

    const std::string bom = test::LerDados("canc_autorizado.xml");
    canc.SetXMLString(bom);
    // The document is good except for a letter in the time, so the exception can be put down to
    // that conversion.
    EXPECT_THROW(canc.SetXMLString(SubstituirTexto(bom, "<hEmi>140509</hEmi>", "<hEmi>1405x9</hEmi>")),
                 EConvertError);
    // A failed read must leave the last good text in place.
    EXPECT_EQ(canc.XMLOriginal(), bom);
}

// Clear and ClearSessao reset different parts; the two halves of this test fix which fields each
// one keeps.
TEST(CFeCanc, ClearKeepsTheEmissionDateTimeOfInfCFe) {
    TCFeCanc canc;
    PreencherCompleto(canc);
    // Generating fills the stored text first, so that the empty XMLOriginal() below proves Clear
    // removed it.
    canc.GerarXML(true);
    canc.Clear();
    EXPECT_EQ(canc.infCFe.DataHoraEmissao(), EncodeDateTime(2015, 8, 20, 14, 5, 9));
    EXPECT_EQ(canc.infCFe.chCanc, "");
    EXPECT_EQ(canc.infCFe.versao, 0);
    EXPECT_EQ(canc.ide, pcnCFeCanc::Tide());
    EXPECT_EQ(canc.Emit, pcnCFeCanc::TEmit());
    EXPECT_EQ(canc.Dest.CNPJCPF, "");
    EXPECT_EQ(canc.Total.vCFe, Currency());
    EXPECT_EQ(canc.XMLOriginal(), "");

    PreencherCompleto(canc);
    // ClearSessao keeps what the next cancellation can reuse, such as the till number, the CNPJs
    // and the key to cancel, and drops the document number and the observations.
    canc.ClearSessao();
    EXPECT_EQ(canc.ide.numeroCaixa, 1);
    EXPECT_EQ(canc.ide.CNPJ, test::kCNPJSoftwareHouse);
    EXPECT_EQ(canc.ide.nCFe, 0);
    EXPECT_EQ(canc.Emit.CNPJ, test::kCNPJEmitente);
    EXPECT_EQ(canc.infCFe.chCanc, std::string("CFe") + test::kChaveCFe);
    EXPECT_EQ(canc.InfAdic.obsFisco.Count(), 0);
}

}  // namespace
}  // namespace pdv

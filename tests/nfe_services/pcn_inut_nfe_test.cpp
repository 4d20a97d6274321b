// The voiding request: its identifier, its fields' alerts, the signed text
// against the national schema and xmlsec1, and a stored voiding read back and
// written again; the voiding answer.
#include "nfe_services/pcn_inut_nfe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal_core/texto_xml.h"
#include "mensagens_apoio.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_model/nfe_w_apoio.h"

namespace pdv {
namespace {

const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
const std::string kCNPJ = "11222333000181";
// Made of ID, state 35, year 24, the 14-digit CNPJ, model 65, series 001 and the two numbers
// padded to nine digits, 000000010 and 000000012: 43 characters in all.
const std::string kId = "ID35241122233300018165001000000010000000012";
const std::string kJust = "Numeracao pulada por falha no sistema";

// The voiding of numbers 10 to 12 of series 1 of an NFC-e in São Paulo.
void Preencher(TinutNFe& inut) {
    // Fixes the form of the alerts, which the identifier table compares word for word.
    inut.Gerador.Opcoes.FormatoAlerta = test::kFormatoAlertaTeste;
    inut.tpAmb = TpcnTipoAmbiente::taHomologacao;
    inut.cUF = 35;
    // Given with four digits; GerarXML cuts it to two.
    inut.ano = 2024;
    inut.CNPJ = kCNPJ;
    inut.modelo = 65;
    inut.serie = 1;
    inut.nNFIni = 10;
    inut.nNFFin = 12;
    inut.xJust = kJust;
    inut.Versao = "4.00";
}

// The request as written, not yet signed; the tests that need a signature add it themselves.
std::string Requisicao() {
    TinutNFe inut;
    Preencher(inut);
    EXPECT_TRUE(inut.GerarXML());
    return inut.Gerador.ArquivoFormatoXML;
}

// The date is a parameter so that a test can damage it. The reason text mixes character references
// with a plain accented letter, and both must read back as ordinary text.
std::string Resposta(const std::string& dhRecbto = "2024-06-10T14:05:06-03:00") {
    return "<retInutNFe " + kNs +
           " versao=\"4.00\"><infInut "
           "Id=\"ID135240000000123\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
           "<cStat>102</cStat><xMotivo>Inutiliza&#xE7;&#xE3;o de número homologado</xMotivo><cUF>35</cUF>"
           "<ano>24</ano><CNPJ>" +
           kCNPJ + "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin><dhRecbto>" +
           dhRecbto + "</dhRecbto><nProt>135240000000123</nProt></infInut></retInutNFe>";
}

// The stored voiding: the signed request followed by its answer.
std::string Armazenado(const std::string& assinada) {
    // An XML declaration may stand only at the start of a document, so it is taken off before the
    // request goes inside another element.
    return "<ProcInutNFe " + kNs + " versao=\"4.00\">" + XMLSemDeclaracao(assinada) + Resposta() +
           "</ProcInutNFe>";
}

TEST(InutNFe, IdentifierTable) {
    // Holds what changes from the filled request and what must come out: the identifier, the year
    // as written and the exact list of alerts. An empty list also means that GerarXML must return
    // true.
    struct Caso {
        const char* nome;
        int cUF, ano;
        std::string CNPJ;
        int nNFIni, nNFFin;
        std::string id;
        std::string anoEscrito;
        std::vector<std::string> alertas;
    };
    const std::string curto = "11222333000";  // 11 digits
    // The identifier is built even from bad values. Eleven CNPJ digits make it shorter and raise
    // an alert for the ID itself besides two for the CNPJ. The number 1234567890 has ten digits,
    // so the identifier takes the first nine, 123456789, while nNFFin is written whole with a size
    // alert.
    const std::vector<Caso> casos = {
        {"four-digit year", 35, 2024, kCNPJ, 10, 12, kId, "24", {}},
        {"two-digit year", 35, 24, kCNPJ, 10, 12, kId, "24", {}},
        {"CNPJ with punctuation", 35, 2024, "11.222.333/0001-81", 10, 12, kId, "24", {}},
        {"year 2000", 35, 2000, kCNPJ, 10, 12, "ID35001122233300018165001000000010000000012", "00", {}},
        {"11-digit CNPJ",
         35,
         24,
         curto,
         10,
         12,
         "ID3524" + curto + "65001000000010000000012",
         "24",
         {"DP04/ID: ID de inutilização inválido",
          "DP09/CNPJ: Tamanho menor que o mínimo permitido [" + curto + "]", "DP09/CNPJ: Conteúdo inválido"}},
        {"final number below the initial",
         35,
         24,
         kCNPJ,
         12,
         10,
         "ID35241122233300018165001000000012000000010",
         "24",
         {"DP13/nNFFin: O numero final não pode ser menor que o inicial"}},
        {"unknown state code",
         99,
         24,
         kCNPJ,
         10,
         12,
         "ID99241122233300018165001000000010000000012",
         "24",
         {"DP07/cUF: Conteúdo inválido"}},
        {"number too long keeps its first digits",
         35,
         24,
         kCNPJ,
         10,
         1234567890,
         "ID35241122233300018165001000000010123456789",
         "24",
         {"DP13/nNFFin: Tamanho maior que o máximo permitido [1234567890]"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TinutNFe inut;
        Preencher(inut);
        inut.cUF = c.cUF;
        inut.ano = c.ano;
        inut.CNPJ = c.CNPJ;
        inut.nNFIni = c.nNFIni;
        inut.nNFFin = c.nNFFin;
        // A false result does not empty the text, so the checks below hold for the failing rows
        // too.
        EXPECT_EQ(inut.GerarXML(), c.alertas.empty());
        EXPECT_EQ(inut.ID, c.id);
        EXPECT_EQ(inut.Gerador.ListaDeAlertas, c.alertas);
        const std::string& xml = inut.Gerador.ArquivoFormatoXML;
        EXPECT_NE(xml.find("<infInut Id=\"" + c.id + "\">"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<ano>" + c.anoEscrito + "</ano>"), std::string::npos) << xml;
        // GerarXML changes the field itself: 2024 becomes 24 and 2000 becomes 0, written as 00.
        // Generating again from the shortened year gives the same identifier, as the two-digit row
        // shows.
        EXPECT_EQ(inut.ano, std::stoi(c.anoEscrito));
        // Both numbers are written whatever their order.
        EXPECT_NE(xml.find("<nNFIni>" + std::to_string(c.nNFIni) + "</nNFIni>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<nNFFin>" + std::to_string(c.nNFFin) + "</nNFFin>"), std::string::npos) << xml;
    }
}

// The full text fixes the order of the fields. xServ has no field in the request; the writer puts
// it in.
TEST(InutNFe, RequestTextSignedValidAndVerified) {
    const std::string xml = Requisicao();
    EXPECT_EQ(xml, "<inutNFe " + kNs + " versao=\"4.00\"><infInut Id=\"" + kId +
                       "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano><CNPJ>" +
                       kCNPJ +
                       "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin><xJust>" +
                       kJust + "</xJust></infInut></inutNFe>");
    // Names the document and the element inside it that is signed. The checks after it use the
    // signed text.
    const std::string assinada = test::AssinarComNucleo(xml, "inutNFe", "infInut");
    test::ConferirSchema(assinada, "inutNFe_v4.00.xsd");
    test::ConferirAssinaturaDe(assinada, "infInut");
}

// Shows four changes in one text: double spaces become one, the line break becomes a semicolon,
// accents are dropped and the XML special characters are escaped.
TEST(InutNFe, JustificationPreparedForXml) {
    TinutNFe inut;
    Preencher(inut);
    inut.xJust = "Falha  na  impressão\r\n<teste> & \"aspas\"";
    inut.GerarXML();
    EXPECT_NE(inut.Gerador.ArquivoFormatoXML.find(
                  "<xJust>Falha na impressao;&lt;teste&gt; &amp; &quot;aspas&quot;</xJust>"),
              std::string::npos)
        << inut.Gerador.ArquivoFormatoXML;
}

// Goes the full way round: write, sign, store with the answer, read and write again. The signature
// can only verify at the end if the reader kept every signed value and the writer repeats them
// exactly.
TEST(InutNFe, StoredVoidingReadBackAndWrittenAgainStillVerifies) {
    const std::string armazenado = Armazenado(test::AssinarComNucleo(Requisicao(), "inutNFe", "infInut"));
    test::ConferirSchema(armazenado, "procInutNFe_v4.00.xsd");

    TinutNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(armazenado));
    EXPECT_EQ(lido.ID, kId);
    EXPECT_EQ(lido.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(lido.cUF, 35);
    // The stored text has only two digits, so the century does not come back.
    EXPECT_EQ(lido.ano, 24);
    EXPECT_EQ(lido.CNPJ, kCNPJ);
    EXPECT_EQ(lido.modelo, 65);
    EXPECT_EQ(lido.serie, 1);
    EXPECT_EQ(lido.nNFIni, 10);
    EXPECT_EQ(lido.nNFFin, 12);
    EXPECT_EQ(lido.xJust, kJust);
    EXPECT_EQ(lido.Versao, "");  // infInut carries no versao of its own
    // Kept without the "#" that the written Reference has.
    EXPECT_EQ(lido.signature.URI, kId);
    EXPECT_FALSE(lido.signature.DigestValue.empty());
    EXPECT_FALSE(lido.signature.SignatureValue.empty());
    EXPECT_FALSE(lido.signature.X509Certificate.empty());

    const TRetInutNFe& ret = lido.RetInutNFe;
    // The request's identifier, not the answer's own Id, which is built on the protocol number.
    EXPECT_EQ(ret.Id, kId);
    EXPECT_EQ(ret.cStat, 102);
    EXPECT_EQ(ret.xMotivo, "Inutilização de número homologado");
    EXPECT_EQ(ret.nProt, "135240000000123");
    EXPECT_EQ(ret.xJust, kJust);  // the request's
    EXPECT_EQ(ret.dhRecbto, EncodeDateTime(2024, 6, 10, 14, 5, 6));
    EXPECT_EQ(ret.dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(ret.versao, "");  // not copied

    // Written again with the values read, not signed again.
    lido.Versao = "4.00";
    // Versao had to be set first, because reading leaves it empty. The alert is looked up only
    // when the check fails, so an empty list does no harm here.
    ASSERT_TRUE(lido.GerarXML()) << lido.Gerador.ListaDeAlertas[0];
    const std::string reescrita = lido.Gerador.ArquivoFormatoXML;
    EXPECT_NE(reescrita.find("<Reference URI=\"#" + kId + "\">"), std::string::npos) << reescrita;
    test::ConferirSchema(reescrita, "inutNFe_v4.00.xsd");
    test::ConferirAssinaturaDe(reescrita, "infInut");
}

// False means that there was no answer to read, not that nothing was read: the request's fields
// and signature are filled.
TEST(InutNFe, StoredRequestWithoutAnswerFillsTheFieldsButReadsFalse) {
    TinutNFe lido;
    EXPECT_FALSE(lido.LerXMLFromString(test::AssinarComNucleo(Requisicao(), "inutNFe", "infInut")));
    EXPECT_EQ(lido.ID, kId);
    EXPECT_EQ(lido.nNFFin, 12);
    EXPECT_EQ(lido.signature.URI, kId);
    EXPECT_EQ(lido.RetInutNFe.Id, kId);
    EXPECT_EQ(lido.RetInutNFe.nProt, "");
}

TEST(InutNFe, StoredAnswerAloneGivesTheIdentifierOfNothing) {
    // Without a request, the answer's environment is taken; its infInut Id is no request identifier.
    TinutNFe lido;
    // An answer is enough for a true result, even without a request.
    EXPECT_TRUE(lido.LerXMLFromString(Resposta()));
    EXPECT_EQ(lido.RetInutNFe.nProt, "135240000000123");
    EXPECT_EQ(lido.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(lido.RetInutNFe.Id, "");
}

// Unlike bad content, which gives false, a file that cannot be opened raises. The same object can
// still read a good file afterwards.
TEST(InutNFe, FileThatCannotBeReadRaises) {
    TinutNFe lido;
    EXPECT_ANY_THROW(lido.LerXML("/nao/existe/inut.xml"));
    test::TempDir dir;
    const std::string arquivo = test::GravarXml(
        dir, "inu.xml", Armazenado(test::AssinarComNucleo(Requisicao(), "inutNFe", "infInut")));
    EXPECT_TRUE(lido.LerXML(arquivo));
    EXPECT_EQ(lido.RetInutNFe.nProt, "135240000000123");
}

TEST(RetInutNFe, AnswerReadAndFailures) {
    const std::string resposta = Resposta();
    test::ConferirSchema(resposta, "retInutNFe_v4.00.xsd");
    TRetInutNFe ret;
    ret.Leitor.Arquivo = resposta;
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.versao, "4.00");
    // Empty because the identifier and the justification belong to the request, and only TinutNFe
    // passes them on.
    EXPECT_EQ(ret.Id, "");
    EXPECT_EQ(ret.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ret.verAplic, "SP_NFE_PL009_V4");
    EXPECT_EQ(ret.cStat, 102);
    EXPECT_EQ(ret.cUF, 35);
    EXPECT_EQ(ret.ano, 24);
    EXPECT_EQ(ret.CNPJ, kCNPJ);
    EXPECT_EQ(ret.Modelo, 65);
    EXPECT_EQ(ret.Serie, 1);
    EXPECT_EQ(ret.nNFIni, 10);
    EXPECT_EQ(ret.nNFFin, 12);
    EXPECT_EQ(ret.nProt, "135240000000123");
    EXPECT_EQ(ret.xJust, "");

    // A date-time cut short ends the read; what came before it stays.
    TRetInutNFe curto;
    // The seconds have one digit instead of two. dhRecbto stands after nNFFin and before nProt, so
    // the first is kept and the second is never reached.
    curto.Leitor.Arquivo = Resposta("2024-06-10T14:05:0");
    EXPECT_FALSE(curto.LerXml());
    EXPECT_EQ(curto.nNFFin, 12);
    EXPECT_EQ(curto.nProt, "");

    // An answer given as its infInut alone.
    TRetInutNFe soInfInut;
    soInfInut.Leitor.Arquivo = test::Elemento(resposta, "infInut");
    ASSERT_TRUE(soInfInut.LerXml());
    EXPECT_EQ(soInfInut.nProt, "135240000000123");
    // The version is an attribute of retInutNFe, which is not part of this text.
    EXPECT_EQ(soInfInut.versao, "");

    TRetInutNFe pagina;
    // An error page in place of an answer must give false and leave the status at 0.
    pagina.Leitor.Arquivo = "<html><body>Service Unavailable</body></html>";
    EXPECT_FALSE(pagina.LerXml());
    EXPECT_EQ(pagina.cStat, 0);
}

}  // namespace
}  // namespace pdv

// The protocol cut from an answer, end to end: a signed NFC-e and the
// protNFe that the receipt reader and the situation reader (a synchronous
// batch answer renamed) cut from the answer as received make an authorised
// document that the national schema accepts and whose signature still holds.
#include <gtest/gtest.h>

#include <string>

#include "fiscal_core/texto_xml.h"
#include "mensagens_apoio.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_services/pcn_cons_reci_nfe.h"
#include "nfe_services/pcn_cons_sit_nfe.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_model/nfe_w_apoio.h"

namespace pdv {
namespace {

const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// What a test needs from the signed note: the key and digest go into the protocol, and the XML
// goes into the final document.
struct TNotaAssinada {
    std::string chave;
    std::string xml;
    std::string digVal;
};

// Writes the sample NFC-e twice and signs the second text. The order matters: the first GerarXml
// fills infNFe.ID, the QR code is made from it, and the second run writes the QR code out. Signing
// comes last because any later change to infNFe would break the digest.
TNotaAssinada AssinarNFCe() {
    test::FusoPCN fuso;
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    // Declared after the clock it refers to, so it is destroyed before that clock.
    TRelogioInstalado instalado{relogio};
    TNFe nfe;
    test::MontarNFCeCompleta(nfe);
    TNFeW w(nfe);
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taNunca;
    // EXPECT and not ASSERT, as GoogleTest's ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    EXPECT_TRUE(w.GerarXml()) << test::Alertas(w);
    // The QR code needs the key the first writing computed.
    test::PreencherQrCode(nfe);
    EXPECT_TRUE(w.GerarXml()) << test::Alertas(w);
    TNotaAssinada n;
    n.chave = ExtrairDigitos(nfe.infNFe.ID);
    n.xml = test::AssinarComNucleo(w.Gerador.ArquivoFormatoXML, "NFe", "infNFe");
    // The digest is copied from the signed text itself, so the protocol refers to exactly this
    // note.
    n.digVal = TextoEntreMarcas(n.xml, "<DigestValue>", "</DigestValue>");
    return n;
}

// The protocol as the authority writes it, its reason with an escaped "&".
std::string Protocolo(const std::string& chave, const std::string& digVal) {
    // protNFe declares no namespace of its own and takes the one of the answer around it. The
    // tests compare the cut text with this string byte for byte.
    return "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000012345\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
           chave +
           "</chNFe>"
           "<dhRecbto>2026-12-21T10:30:20-03:00</dhRecbto><nProt>135260000012345</nProt><digVal>" +
           digVal +
           "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e &amp; conferido</xMotivo>"
           "</infProt></protNFe>";
}

// Joins note and protocol and checks the result. A failed ASSERT here leaves only this helper and
// not the calling test, so the calls stand last in their tests.
void ConferirNfeProc(const TNotaAssinada& nota, const std::string& XMLprotNFe) {
    TProcNFe proc;
    proc.XML_NFe = nota.xml;
    proc.XML_prot = XMLprotNFe;
    proc.Versao = "4.00";
    ASSERT_TRUE(proc.GerarXML());
    const std::string nfeProc = proc.Gerador.ArquivoFormatoXML;
    // The "&" must still be escaped exactly once: a protocol rebuilt from the decoded reason could
    // hold a bare "&", and one escaped again would hold "&amp;amp;".
    EXPECT_NE(nfeProc.find("<xMotivo>Autorizado o uso da NF-e &amp; conferido</xMotivo>"), std::string::npos);
    test::ConferirSchema(nfeProc, "procNFe_v4.00.xsd");
    test::ConferirAssinatura(nfeProc);
}

TEST(ProtocoloAutorizado, FromTheReceiptAnswerIntoTheAuthorisedDocument) {
    const TNotaAssinada nota = AssinarNFCe();
    test::ConferirAssinatura(nota.xml);
    const std::string prot = Protocolo(nota.chave, nota.digVal);
    // A line break and indentation between the protocols, as some authorities send.
    const std::string resposta =
        "<retConsReciNFe " + kNs +
        " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
        "<nRec>351000000012345</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
        "<cUF>35</cUF><dhRecbto>2026-12-21T10:30:21-03:00</dhRecbto>\r\n  " +
        prot + "\r\n</retConsReciNFe>";
    test::ConferirSchema(resposta, "retConsReciNFe_v4.00.xsd");

    TRetConsReciNFe r;
    r.Leitor.Arquivo = resposta;
    ASSERT_TRUE(r.LerXML());
    ASSERT_EQ(r.ProtNFe.Count(), 1);
    EXPECT_EQ(r.ProtNFe[0].chNFe, nota.chave);
    EXPECT_EQ(r.ProtNFe[0].xMotivo, "Autorizado o uso da NF-e & conferido");
    // The reader's xMotivo is decoded, but the cut text must stay as received, without the line
    // breaks and spaces around it.
    EXPECT_EQ(r.ProtNFe[0].XMLprotNFe, prot);
    ConferirNfeProc(nota, r.ProtNFe[0].XMLprotNFe);
}

TEST(ProtocoloAutorizado, FromTheSynchronousAnswerIntoTheAuthorisedDocument) {
    const TNotaAssinada nota = AssinarNFCe();
    const std::string prot = Protocolo(nota.chave, nota.digVal);
    const std::string resposta = "<retEnviNFe " + kNs +
                                 " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                                 "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                                 "<dhRecbto>2026-12-21T10:30:21-03:00</dhRecbto>" +
                                 prot + "</retEnviNFe>";
    // The schema check has to come before the renaming, because the schema describes retEnviNFe.
    test::ConferirSchema(resposta, "retEnviNFe_v4.00.xsd");

    TRetConsSitNFe r;
    // The situation reader expects its own root name. The replacement changes the opening and the
    // closing tag alike, and the protocol does not contain the name, so it stays untouched.
    r.Leitor.Arquivo = SubstituirTexto(resposta, "retEnviNFe", "retConsSitNFe");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.protNFe.chNFe, nota.chave);
    // The batch around it is stamped 10:30:21 and the protocol 10:30:20, so this proves that the
    // time comes from the protocol.
    EXPECT_EQ(r.protNFe.dhRecbto, EncodeDateTime(2026, 12, 21, 10, 30, 20));
    EXPECT_EQ(r.protNFe.dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(r.XMLprotNFe, prot);
    ConferirNfeProc(nota, r.XMLprotNFe);
}

}  // namespace
}  // namespace pdv

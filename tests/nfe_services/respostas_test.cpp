// The answer readers of the status, authorisation, receipt and situation
// services, on hand-written answers that the national schemas accept: the
// fields, the protocols cut byte for byte, the statuses that carry them, and
// reads that fail without raising.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fiscal_core/texto_xml.h"
#include "nfe_services/pcn_cons_reci_nfe.h"
#include "nfe_services/pcn_cons_sit_nfe.h"
#include "nfe_services/pcn_cons_stat_serv.h"
#include "nfe_services/pcn_ret_env_nfe.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_services/eventos_apoio.h"

namespace pdv {
namespace {

// Declared on the root of each answer and again on a signed event, while the protocol and the
// cancellation inside an answer inherit it. A protocol's text therefore has no namespace of its
// own and can be compared as it stands with what a reader cut out.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// Three keys of one issuer, model and series. They differ in the document number, 10, 11 and 12,
// and in the digits after it, so a protocol filed under the wrong document shows up as a wrong
// key.
const std::string kChave1 = "35240511222333000181650010000000101000000108";
const std::string kChave2 = "35240511222333000181650010000000111000000111";
const std::string kChave3 = "35240511222333000181650010000000121000000115";
// EnvironmentCodes looks for <tpAmb>2</tpAmb> by its exact text. Spelled differently here, that
// test would replace nothing and read the same answer for every case.
const std::string kCabecalho = "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>";

// The texts go in unescaped, so a caller that wants an ampersand passes &amp; itself. An empty
// nProt leaves an empty <nProt></nProt>, which the caller must cut out before the answer can pass
// the schema. Within infProt the key comes before dhRecbto, and nProt and cStat after it; the
// malformed-date test depends on that order.
std::string Protocolo(const std::string& chave, const std::string& nProt, int cStat,
                      const std::string& xMotivo, const std::string& dhRecbto = "2024-05-14T10:20:31-03:00") {
    return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt +
           "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
           "<chNFe>" +
           chave + "</chNFe><dhRecbto>" + dhRecbto + "</dhRecbto><nProt>" + nProt +
           "</nProt><digVal>R7j1Ixr6b+nF8kJ0iXcaQ1m0Vw8=</digVal><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

// The accented letters are written as UTF-8 bytes. A \x escape swallows every hex digit after it,
// so a letter from a to f right behind one would need the literal split; here an o follows. The
// two times have different offsets, -03:00 and -02:00, so that a mix-up between them is visible.
std::string Status(const std::string& dhRecbto = "2024-05-14T10:20:30-03:00") {
    return "<retConsStatServ " + kNs + " versao=\"4.00\">" + kCabecalho +
           "<cStat>107</cStat><xMotivo>Servi\xC3\xA7o em Opera\xC3\xA7\xC3\xA3o</xMotivo><cUF>35</cUF>"
           "<dhRecbto>" +
           dhRecbto +
           "</dhRecbto><tMed>1</tMed><dhRetorno>2024-05-14T11:00:00-02:00</dhRetorno>"
           "<xObs>Manuten\xC3\xA7\xC3\xA3o &amp; testes</xObs></retConsStatServ>";
}

// The status and the protocols are independent arguments, which lets a test pair a status with
// content that the service would not send with it, such as 105 with a protocol. The xMotivo text
// stays the same whatever the status.
std::string Recibo(int cStat, const std::string& protocolos) {
    return "<retConsReciNFe " + kNs + " versao=\"4.00\">" + kCabecalho +
           "<nRec>351000000012345</nRec><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
           "<dhRecbto>2024-05-14T10:20:40-03:00</dhRecbto><cMsg>200</cMsg><xMsg>Mensagem da SEFAZ</xMsg>" +
           protocolos + "</retConsReciNFe>";
}

// What comes in depois lands after the answer's own chNFe, where the schema expects the protocol,
// then the cancellation, then the events. Callers must join the parts in that order when they
// check the schema.
std::string Situacao(int cStat, const std::string& xMotivo, const std::string& depois) {
    return "<retConsSitNFe " + kNs + " versao=\"4.00\">" + kCabecalho + "<cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>35</cUF><dhRecbto>2024-05-20T08:00:00-03:00</dhRecbto>"
           "<chNFe>" +
           kChave1 + "</chNFe>" + depois + "</retConsSitNFe>";
}

// Its status 101, protocol 135240000000999 and time of 15 May all differ from those of the
// authorisation protocol. A field taken from the wrong block of the same answer then fails a
// comparison.
std::string Cancelamento() {
    return "<retCancNFe versao=\"2.00\"><infCanc Id=\"ID135240000000999\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL_006</verAplic><cStat>101</cStat><xMotivo>Cancelamento de NF-e "
           "homologado</xMotivo>"
           "<cUF>35</cUF><chNFe>" +
           kChave1 +
           "</chNFe><dhRecbto>2024-05-15T09:30:00-03:00</dhRecbto>"
           "<nProt>135240000000999</nProt></infCanc></retCancNFe>";
}

// An authorised event of kChave1 as the situation answer carries it: the
// signed event and the authority's record of it.
std::string ProcEvento(const std::string& tpEvento, int nSeqEvento, const std::string& detalhe,
                       const std::string& xEvento, const std::string& nProt) {
    // The same number is used in two forms: padded to two digits in the Id and unpadded in
    // nSeqEvento. Event 110110 with sequence 1 gets ID, 110110, the 44 digits of the key and 01,
    // which makes 54 characters.
    const std::string seq = std::to_string(nSeqEvento);
    // The event is signed on its own, before it is wrapped, so it needs its own namespace
    // declaration. Changing any of its text after this call would no longer match the signature.
    const std::string evento =
        test::AssinarEvento("<evento " + kNs + " versao=\"1.00\"><infEvento Id=\"ID" + tpEvento + kChave1 +
                            (nSeqEvento < 10 ? "0" : "") + seq +
                            "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" +
                            kChave1 + "</chNFe><dhEvento>2024-05-15T09:29:00-03:00</dhEvento><tpEvento>" +
                            tpEvento + "</tpEvento><nSeqEvento>" + seq +
                            "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" + detalhe +
                            "</detEvento></infEvento></evento>");
    // An XML declaration may stand only at the start of a document, so it is taken off before the
    // event goes inside procEventoNFe. The authority's record that follows has its own protocol
    // number, which also forms its Id, and status 135.
    return "<procEventoNFe versao=\"1.00\">" + XMLSemDeclaracao(evento) +
           "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + nProt +
           "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
           "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
           kChave1 + "</chNFe><tpEvento>" + tpEvento + "</tpEvento><xEvento>" + xEvento +
           "</xEvento><nSeqEvento>" + seq +
           "</nSeqEvento><dhRegEvento>2024-05-15T09:30:00-03:00</dhRegEvento><nProt>" + nProt +
           "</nProt></infEvento></retEvento></procEventoNFe>";
}

// Only the sequence number and the protocol vary between letters, so those two values are what
// tells one letter from another in the tests.
std::string CartaCorrecao(int nSeqEvento, const std::string& nProt) {
    return ProcEvento(
        "110110", nSeqEvento,
        "<descEvento>Carta de Correcao</descEvento><xCorrecao>Endereco do destinatario corrigido"
        "</xCorrecao><xCondUso>A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do "
        "Convenio S/N, de 15 de dezembro de 1970</xCondUso>",
        "Carta de Correcao registrada", nProt);
}

TEST(RespostaStatus, FieldsAndOffsets) {
    const std::string xml = Status();
    // Checking the sample against the schema first keeps the expectations below tied to an answer
    // that the service could really send.
    test::ConferirSchema(xml, "retConsStatServ_v4.00.xsd");
    TRetConsStatServ r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.verAplic, "SP_NFE_PL009_V4");
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.xMotivo, "Serviço em Operação");
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.dhRecbto, EncodeDateTime(2024, 5, 14, 10, 20, 30));
    // The date keeps the local clock time as written, 10:20:30, and is not moved to another zone.
    // The offset is stored apart in minutes: -03:00 gives -3 * 60 = -180.
    EXPECT_EQ(r.dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(r.tMed, 1);
    EXPECT_EQ(r.dhRetorno, EncodeDateTime(2024, 5, 14, 11, 0, 0));
    // The return time has its own offset, -02:00 or -120. A reader that reused the offset of
    // dhRecbto would give -180 here.
    EXPECT_EQ(r.dhRetornoOffsetMinutos, -120);
    // The entity &amp; is decoded when the field is read, so the value holds a plain ampersand.
    EXPECT_EQ(r.xObs, "Manutenção & testes");
}

// Only code 2 gives homologation. An unexpected code, an empty element and a missing one all end
// as production.
TEST(RespostaStatus, EnvironmentCodes) {
    struct Caso {
        std::string tpAmb;
        TpcnTipoAmbiente esperado;
    };
    for (const Caso& c :
         {Caso{"<tpAmb>2</tpAmb>", TpcnTipoAmbiente::taHomologacao},
          Caso{"<tpAmb>1</tpAmb>", TpcnTipoAmbiente::taProducao},
          Caso{"<tpAmb>3</tpAmb>", TpcnTipoAmbiente::taProducao},
          Caso{"<tpAmb></tpAmb>", TpcnTipoAmbiente::taProducao}, Caso{"", TpcnTipoAmbiente::taProducao}}) {
        SCOPED_TRACE(c.tpAmb);
        TRetConsStatServ r;
        // Starting from homologation proves that the reader assigns the field even when the
        // element is empty or absent. Left untouched, it would still hold this value and the
        // production cases would fail.
        r.tpAmb = TpcnTipoAmbiente::taHomologacao;
        r.Leitor.Arquivo = SubstituirTexto(Status(), "<tpAmb>2</tpAmb>", c.tpAmb);
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.tpAmb, c.esperado);
    }
}

TEST(RespostaRecepcao, AsynchronousReceipt) {
    const std::string xml = "<retEnviNFe " + kNs + " versao=\"4.00\">" + kCabecalho +
                            "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF>"
                            "<dhRecbto>2024-05-14T10:20:30-03:00</dhRecbto>"
                            "<infRec><nRec>351000000012345</nRec><tMed>2</tMed></infRec></retEnviNFe>";
    test::ConferirSchema(xml, "retEnviNFe_v4.00.xsd");
    TretEnvNFe r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.cStat, 103);
    EXPECT_EQ(r.xMotivo, "Lote recebido com sucesso");
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.infRec.nRec, "351000000012345");
    // In the XML the time stands beside infRec, not inside it, yet the reader stores it in infRec
    // together with the receipt number and the average time.
    EXPECT_EQ(r.infRec.dhRecbto, EncodeDateTime(2024, 5, 14, 10, 20, 30));
    EXPECT_EQ(r.infRec.dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(r.infRec.tMed, 2);
}

TEST(RespostaRecibo, ProcessedBatchGivesEachProtocolInOrder) {
    const std::string p1 = Protocolo(kChave1, "135240000000101", 100, "Autorizado o uso da NF-e");
    // This protocol has an escaped ampersand and a +00:00 offset, so it tests decoding, raw
    // copying and a zero offset at once.
    const std::string p2 =
        Protocolo(kChave2, "135240000000102", 100, "Autorizado &amp; conferido", "2024-05-14T10:20:32+00:00");
    const std::string p3 = Protocolo(kChave3, "", 539, "Rejei\xC3\xA7\xC3\xA3o: Duplicidade de NF-e");
    // A refused document has no protocol number. The element is optional in the schema but may not
    // be empty, so it is removed altogether instead of being left blank.
    const std::string xml = Recibo(104, p1 + p2 + SubstituirTexto(p3, "<nProt></nProt>", ""));
    test::ConferirSchema(xml, "retConsReciNFe_v4.00.xsd");

    TRetConsReciNFe r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.nRec, "351000000012345");
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.cMsg, 200);
    EXPECT_EQ(r.xMsg, "Mensagem da SEFAZ");
    // The indexing below needs three items, so a wrong count stops the test here instead of
    // reaching past the end of the list.
    ASSERT_EQ(r.ProtNFe.Count(), 3);
    EXPECT_EQ(r.ProtNFe[0].chNFe, kChave1);
    EXPECT_EQ(r.ProtNFe[0].nProt, "135240000000101");
    EXPECT_EQ(r.ProtNFe[0].digVal, "R7j1Ixr6b+nF8kJ0iXcaQ1m0Vw8=");
    EXPECT_EQ(r.ProtNFe[0].cStat, 100);
    EXPECT_EQ(r.ProtNFe[0].tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.ProtNFe[0].dhRecbto, EncodeDateTime(2024, 5, 14, 10, 20, 31));
    EXPECT_EQ(r.ProtNFe[0].dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(r.ProtNFe[1].chNFe, kChave2);
    // The field is decoded, while the stored text of the same protocol, compared further down,
    // keeps &amp;. The two must not be derived from each other.
    EXPECT_EQ(r.ProtNFe[1].xMotivo, "Autorizado & conferido");
    EXPECT_EQ(r.ProtNFe[1].dhRecbtoOffsetMinutos, 0);
    EXPECT_EQ(r.ProtNFe[2].chNFe, kChave3);
    EXPECT_EQ(r.ProtNFe[2].nProt, "");
    EXPECT_EQ(r.ProtNFe[2].cStat, 539);
    // Each protocol exactly as received, its escaped text included.
    EXPECT_EQ(r.ProtNFe[0].XMLprotNFe, p1);
    EXPECT_EQ(r.ProtNFe[1].XMLprotNFe, p2);
    EXPECT_EQ(r.ProtNFe[2].XMLprotNFe, SubstituirTexto(p3, "<nProt></nProt>", ""));

    // A second read of the same object appends.
    ASSERT_TRUE(r.LerXML());
    // LerXML does not empty ProtNFe, so the three protocols are read again and 3 + 3 = 6. Code
    // that reuses one object for several receipts has to account for the earlier items. The events
    // of TRetConsSitNFe behave differently and are replaced.
    EXPECT_EQ(r.ProtNFe.Count(), 6);
}

TEST(RespostaRecibo, OnlyAProcessedBatchCarriesProtocols) {
    TRetConsReciNFe emProcessamento;
    // The protocol is complete and well formed, so only status 105 can be the reason for leaving
    // it out. The read itself still succeeds.
    emProcessamento.Leitor.Arquivo = Recibo(105, Protocolo(kChave1, "135240000000101", 100, "Autorizado"));
    ASSERT_TRUE(emProcessamento.LerXML());
    EXPECT_EQ(emProcessamento.cStat, 105);
    EXPECT_TRUE(emProcessamento.ProtNFe.Empty());

    // A protocol without infProt keeps its text and the defaults.
    TRetConsReciNFe semInfProt;
    // The item is added for the protNFe element itself, not for what it contains, so an empty
    // protocol still counts as one.
    semInfProt.Leitor.Arquivo = Recibo(104, "<protNFe versao=\"4.00\"></protNFe>");
    ASSERT_TRUE(semInfProt.LerXML());
    ASSERT_EQ(semInfProt.ProtNFe.Count(), 1);
    EXPECT_EQ(semInfProt.ProtNFe[0].XMLprotNFe, "<protNFe versao=\"4.00\"></protNFe>");
    EXPECT_EQ(semInfProt.ProtNFe[0].cStat, 0);
    EXPECT_EQ(semInfProt.ProtNFe[0].chNFe, "");
}

TEST(RespostaSituacao, AuthorisedVoidedAndUnknownDocuments) {
    const std::string prot = Protocolo(kChave1, "135240000000101", 100, "Autorizado o uso da NF-e");

    const std::string autorizada = Situacao(100, "Autorizado o uso da NF-e", prot);
    test::ConferirSchema(autorizada, "retConsSitNFe_v4.00.xsd");
    TRetConsSitNFe a;
    a.Leitor.Arquivo = autorizada;
    // A leftover value from an earlier read. The answer has no cancellation, so the 0 expected at
    // the end shows that reading clears the old one.
    a.retCancNFe.cStat = 7;
    ASSERT_TRUE(a.LerXml());
    EXPECT_EQ(a.versao, "4.00");
    EXPECT_EQ(a.cStat, 100);
    EXPECT_EQ(a.chNfe, kChave1);
    // The time of the consultation, 20 May at 08:00. The protocol has its own, 14 May at 10:20:31,
    // and the two must stay separate.
    EXPECT_EQ(a.dhRecbto, EncodeDateTime(2024, 5, 20, 8, 0, 0));
    EXPECT_EQ(a.dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(a.XMLprotNFe, prot);
    EXPECT_EQ(a.protNFe.chNFe, kChave1);
    EXPECT_EQ(a.protNFe.nProt, "135240000000101");
    EXPECT_EQ(a.protNFe.cStat, 100);
    EXPECT_EQ(a.protNFe.dhRecbto, EncodeDateTime(2024, 5, 14, 10, 20, 31));
    EXPECT_EQ(a.protNFe.dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(a.protNFe.digVal, "R7j1Ixr6b+nF8kJ0iXcaQ1m0Vw8=");
    EXPECT_EQ(a.retCancNFe.cStat, 0);

    const std::string cancelada = Situacao(101, "Cancelamento de NF-e homologado", prot + Cancelamento());
    test::ConferirSchema(cancelada, "retConsSitNFe_v4.00.xsd");
    TRetConsSitNFe c;
    c.Leitor.Arquivo = cancelada;
    ASSERT_TRUE(c.LerXml());
    EXPECT_EQ(c.protNFe.nProt, "135240000000101");
    // The protocol still says 100, since it records the original authorisation. That the document
    // was cancelled shows in the status of the answer and in retCancNFe, so protNFe.cStat alone
    // does not tell it.
    EXPECT_EQ(c.protNFe.cStat, 100);
    EXPECT_EQ(c.retCancNFe.cStat, 101);
    EXPECT_EQ(c.retCancNFe.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.retCancNFe.verAplic, "SP_NFE_PL_006");
    EXPECT_EQ(c.retCancNFe.xMotivo, "Cancelamento de NF-e homologado");
    EXPECT_EQ(c.retCancNFe.cUF, 35);
    EXPECT_EQ(c.retCancNFe.chNFE, kChave1);
    EXPECT_EQ(c.retCancNFe.dhRecbto, EncodeDateTime(2024, 5, 15, 9, 30, 0));
    EXPECT_EQ(c.retCancNFe.dhRecbtoOffsetMinutos, -180);
    EXPECT_EQ(c.retCancNFe.nProt, "135240000000999");
    EXPECT_EQ(c.retCancNFe.versao, "");  // not read here

    const std::string desconhecida =
        Situacao(217, "Rejei\xC3\xA7\xC3\xA3o: NF-e n\xC3\xA3o consta na base de dados da SEFAZ", "");
    test::ConferirSchema(desconhecida, "retConsSitNFe_v4.00.xsd");
    TRetConsSitNFe d;
    // Both protNFe fields are filled in before the read because status 217 brings no protocol, and
    // the reader then leaves the whole of protNFe as it was. The cancellation is treated the
    // opposite way and goes back to 0.
    d.protNFe.nProt = "anterior";
    d.protNFe.PathNFe = "nota.xml";
    d.retCancNFe.cStat = 7;
    d.Leitor.Arquivo = desconhecida;
    ASSERT_TRUE(d.LerXml());
    EXPECT_EQ(d.cStat, 217);
    EXPECT_EQ(d.protNFe.nProt, "anterior");
    EXPECT_EQ(d.protNFe.PathNFe, "nota.xml");
    EXPECT_EQ(d.XMLprotNFe, "");
    EXPECT_EQ(d.retCancNFe.cStat, 0);

    // A protocol present with a status that carries none is not taken.
    TRetConsSitNFe ignorado;
    ignorado.Leitor.Arquivo = Situacao(217, "x", prot);
    ASSERT_TRUE(ignorado.LerXml());
    EXPECT_EQ(ignorado.protNFe.nProt, "");
}

TEST(RespostaSituacao, VoidedDocumentWithItsEvents) {
    const std::string prot = Protocolo(kChave1, "135240000000101", 100, "Autorizado o uso da NF-e");
    const std::string cce = CartaCorrecao(1, "135240000001001");
    // The cancellation event has protocol 135240000001002, while the older retCancNFe block in the
    // same answer has 135240000000999. Different numbers show which of the two sources each field
    // came from.
    const std::string cancelamento =
        ProcEvento("110111", 1,
                   "<descEvento>Cancelamento</descEvento><nProt>135240000000101</nProt>"
                   "<xJust>Venda cancelada a pedido do cliente</xJust>",
                   "Cancelamento registrado", "135240000001002");
    const std::string cancelada =
        Situacao(101, "Cancelamento de NF-e homologado", prot + Cancelamento() + cce + cancelamento);
    test::ConferirSchema(cancelada, "retConsSitNFe_v4.00.xsd");

    TRetConsSitNFe r;
    r.Leitor.Arquivo = cancelada;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.protNFe.nProt, "135240000000101");
    EXPECT_EQ(r.retCancNFe.nProt, "135240000000999");
    ASSERT_EQ(r.procEventoNFe.Count(), 2);

    const TRetEventoNFe& e1 = r.procEventoNFe[0].RetEventoNFe;
    // The event is cut out with its signature and compared whole. Any reformatting, even of
    // blanks, would break this comparison.
    EXPECT_EQ(e1.XML, cce);
    // The nested object holds the event text in its own Leitor, separate from the reader of the
    // whole answer.
    EXPECT_EQ(e1.Leitor.Arquivo, cce);
    // Type 110110 maps to teCCe and 110111, in the second event, to teCancelamento. The details
    // differ too: xCorrecao for the first, xJust for the second.
    EXPECT_EQ(e1.InfEvento.tpEvento, TpcnTpEvento::teCCe);
    EXPECT_EQ(e1.InfEvento.chNFe, kChave1);
    EXPECT_EQ(e1.InfEvento.detEvento.xCorrecao, "Endereco do destinatario corrigido");
    ASSERT_EQ(e1.retEvento.Count(), 1);
    EXPECT_EQ(e1.retEvento[0].RetInfEvento.nProt, "135240000001001");
    EXPECT_EQ(e1.retEvento[0].RetInfEvento.cStat, 135);

    const TRetEventoNFe& e2 = r.procEventoNFe[1].RetEventoNFe;
    EXPECT_EQ(e2.XML, cancelamento);
    EXPECT_EQ(e2.InfEvento.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(e2.InfEvento.detEvento.xJust, "Venda cancelada a pedido do cliente");
    ASSERT_EQ(e2.retEvento.Count(), 1);
    EXPECT_EQ(e2.retEvento[0].RetInfEvento.nProt, "135240000001002");
    EXPECT_EQ(e2.retEvento[0].RetInfEvento.dhRegEvento, EncodeDateTime(2024, 5, 15, 9, 30, 0));

    // A second answer read by the same object: only its own events remain.
    const std::string depois =
        Situacao(100, "Autorizado o uso da NF-e", prot + CartaCorrecao(2, "135240000001003"));
    test::ConferirSchema(depois, "retConsSitNFe_v4.00.xsd");
    r.Leitor.Arquivo = depois;
    // This read replaces the list that e1 and e2 refer into, so nothing below may use them. Two
    // events become one, not three.
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.procEventoNFe.Count(), 1);
    EXPECT_EQ(r.procEventoNFe[0].RetEventoNFe.InfEvento.nSeqEvento, 2);
    EXPECT_EQ(r.procEventoNFe[0].RetEventoNFe.retEvento[0].RetInfEvento.nProt, "135240000001003");

    // And one without events empties the list.
    r.Leitor.Arquivo =
        Situacao(217, "Rejei\xC3\xA7\xC3\xA3o: NF-e n\xC3\xA3o consta na base de dados da SEFAZ", "");
    ASSERT_TRUE(r.LerXml());
    // The status is 217 here, so the list is emptied even by an answer that refuses the query.
    EXPECT_TRUE(r.procEventoNFe.Empty());
}

// A batch authorised at once returns its protocol inside retEnviNFe. With the root renamed, the
// situation reader can take it, which requires that reader to accept 104 as a status with a
// protocol.
TEST(RespostaSituacao, SynchronousAuthorisationRenamedYieldsItsProtocol) {
    const std::string prot = Protocolo(kChave1, "135240000000101", 100, "Autorizado o uso da NF-e");
    const std::string sincrona = "<retEnviNFe " + kNs + " versao=\"4.00\">" + kCabecalho +
                                 "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                                 "<dhRecbto>2024-05-14T10:20:30-03:00</dhRecbto>" +
                                 prot + "</retEnviNFe>";
    // The schema check comes before the renaming because the text is valid only under its own root
    // name.
    test::ConferirSchema(sincrona, "retEnviNFe_v4.00.xsd");
    TRetConsSitNFe r;
    // SubstituirTexto replaces each occurrence, so the opening and the closing tag change together
    // and the result stays well formed.
    r.Leitor.Arquivo = SubstituirTexto(sincrona, "retEnviNFe", "retConsSitNFe");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.chNfe, kChave1);  // the protocol's, the first in the answer
    EXPECT_EQ(r.XMLprotNFe, prot);
    EXPECT_EQ(r.protNFe.nProt, "135240000000101");
    EXPECT_EQ(r.protNFe.cStat, 100);
    EXPECT_EQ(r.protNFe.xMotivo, "Autorizado o uso da NF-e");
}

TEST(RespostaCancelamento, CancellationDataOnItsOwn) {
    TRetCancNFe c;
    c.Leitor.Arquivo = Cancelamento();
    ASSERT_TRUE(c.LerXml());
    EXPECT_EQ(c.versao, "");  // infCanc carries no versao of its own
    EXPECT_EQ(c.cStat, 101);
    EXPECT_EQ(c.chNFE, kChave1);
    EXPECT_EQ(c.dhRecbto, EncodeDateTime(2024, 5, 15, 9, 30, 0));
    EXPECT_EQ(c.nProt, "135240000000999");

    // Refused: the key, time and protocol are not taken.
    TRetCancNFe recusada;
    // Only the status changes; the key, the time and the protocol are still in the text. Their
    // absence from the object therefore comes from the status 218 and not from missing elements.
    recusada.Leitor.Arquivo = SubstituirTexto(Cancelamento(), "<cStat>101</cStat>", "<cStat>218</cStat>");
    ASSERT_TRUE(recusada.LerXml());
    EXPECT_EQ(recusada.cStat, 218);
    EXPECT_EQ(recusada.chNFE, "");
    EXPECT_EQ(recusada.nProt, "");
    EXPECT_TRUE(recusada.dhRecbto.Vazio());
}

TEST(Respostas, AnErrorPageReadsFalseAndChangesNothing) {
    // The page has a cStat of its own so that a reader that searched for the tag without first
    // finding its root element would pick up 999.
    const std::string pagina =
        "<html><head><title>503</title></head><body><cStat>999</cStat>Service Unavailable</body></html>";
    TRetConsStatServ s;
    TretEnvNFe e;
    TRetConsReciNFe rc;
    TRetConsSitNFe si;
    TRetCancNFe ca;
    // All five objects expose the same TLeitor type, so one loop gives them the same page.
    for (TLeitor* l : {&s.Leitor, &e.Leitor, &rc.Leitor, &si.Leitor, &ca.Leitor}) l->Arquivo = pagina;
    EXPECT_FALSE(s.LerXml());
    EXPECT_FALSE(e.LerXml());
    EXPECT_FALSE(rc.LerXML());
    EXPECT_FALSE(si.LerXml());
    EXPECT_FALSE(ca.LerXml());
    EXPECT_EQ(s.cStat, 0);
    EXPECT_EQ(e.cStat, 0);
    EXPECT_EQ(rc.cStat, 0);
    EXPECT_EQ(si.cStat, 0);
    EXPECT_EQ(ca.cStat, 0);
    EXPECT_EQ(si.retCancNFe.cStat, 0);
}

// Digits past the 32 bits of a status read as no status: cut to 32 bits,
// 4294967397 would be 101 and the document taken as voided.
TEST(Respostas, AStatusPastThirtyTwoBitsIsNoStatus) {
    const std::string grande = "<cStat>4294967397</cStat>";
    TRetConsSitNFe si;
    // The status occurs twice, in the answer and in the cancellation inside it, and both are
    // replaced. Otherwise the inner 101 would still fill retCancNFe.
    si.Leitor.Arquivo = SubstituirTexto(Situacao(101, "Cancelamento de NF-e homologado", Cancelamento()),
                                        "<cStat>101</cStat>", grande);
    // An oversized status does not fail the read. It becomes 0, and with 0 the cancellation's
    // protocol number is not taken either.
    ASSERT_TRUE(si.LerXml());
    EXPECT_EQ(si.cStat, 0);
    EXPECT_EQ(si.retCancNFe.cStat, 0);
    EXPECT_EQ(si.retCancNFe.nProt, "");

    TRetConsStatServ s;
    s.Leitor.Arquivo = SubstituirTexto(Status(), "<cStat>107</cStat>", grande);
    ASSERT_TRUE(s.LerXml());
    EXPECT_EQ(s.cStat, 0);
}

// Fields are filled as they are read, so a bad date leaves the object half filled. A caller has to
// look at the returned value, because cStat alone may already look right.
TEST(Respostas, AMalformedDateTimeEndsTheReadAndKeepsWhatCameBefore) {
    struct Caso {
        const char* nome;
        std::string dhRecbto;
    };
    // One case has a single digit for the seconds, one gives February a 30th day, although even
    // the leap year 2024 stops at 29, and one has the letter O in place of a zero.
    for (const Caso& c :
         {Caso{"cut short", "2024-05-14T10:20:3"}, Caso{"impossible date", "2024-02-30T10:20:30"},
          Caso{"letters", "2024-05-14T1O:20:30-03:00"}}) {
        SCOPED_TRACE(c.nome);
        TRetConsStatServ s;
        s.Leitor.Arquivo = Status(c.dhRecbto);
        EXPECT_FALSE(s.LerXml());
        EXPECT_EQ(s.cStat, 107);
        EXPECT_EQ(s.xMotivo, "Serviço em Operação");
        EXPECT_EQ(s.cUF, 35);
        // The average time and the remark are read after dhRecbto, so they keep their defaults
        // although the text has values for both.
        EXPECT_EQ(s.tMed, 0);
        EXPECT_EQ(s.xObs, "");
    }

    // In a protocol: the items before it stay, the broken one keeps what it read.
    TRetConsReciNFe r;
    // The second of the three protocols has a time without seconds, between two good ones, to show
    // where the reading stops.
    r.Leitor.Arquivo =
        Recibo(104, Protocolo(kChave1, "135240000000101", 100, "Autorizado") +
                        Protocolo(kChave2, "135240000000102", 100, "Autorizado", "2024-05-14T10:20") +
                        Protocolo(kChave3, "135240000000103", 100, "Autorizado"));
    EXPECT_FALSE(r.LerXML());
    // The item is added before its fields are read, so the broken protocol counts, while the third
    // is not reached: 2 and not 1 or 3.
    ASSERT_EQ(r.ProtNFe.Count(), 2);
    EXPECT_EQ(r.ProtNFe[0].nProt, "135240000000101");
    // The key comes before the bad time and is kept; the protocol number comes after it and stays
    // empty.
    EXPECT_EQ(r.ProtNFe[1].chNFe, kChave2);
    EXPECT_EQ(r.ProtNFe[1].nProt, "");
}

}  // namespace
}  // namespace pdv

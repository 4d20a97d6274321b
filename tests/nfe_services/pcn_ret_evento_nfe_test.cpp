/*
 * Checks how TRetEventoNFe reads the answers about fiscal document events: the answer to a batch,
 * the authorised-event document and a lone retEvento. Small builders put the XML together, a test
 * stores it in Leitor.Arquivo, calls LerXml and compares the filled fields and the retEvento
 * records. The two larger messages are first held against their schema, so a failure there points
 * to the sample and not to the reader. The last tests cover a date that cannot be read, repeated
 * pending keys, and input that carries no answer.
 */
#include "nfe_services/pcn_ret_evento_nfe.h"

#include <gtest/gtest.h>

#include "platform/texto.h"
#include "tests/nfe_services/eventos_apoio.h"
#include "tests/nfe_services/nfe_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// The 44-digit key shared by the builders and the expectations. An event Id is built around it:
// "ID", the event type 110111, this key and the sequence 01, 54 characters in all.
const std::string kChave = "35261212345678000195550010000001231000001234";
const std::string kNS = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// Builds one infEvento. An empty id leaves the Id attribute out altogether instead of writing it
// empty; extra goes between chNFe and dhRegEvento, and depois after dhRegEvento, because the
// schema fixes the order of the elements. The reason text is the same for any cStat, so it tells
// nothing about the outcome.
std::string InfRetorno(const std::string& id, int cStat, const std::string& extra, const std::string& dhReg,
                       const std::string& depois = "") {
    return "<infEvento" + (id.empty() ? std::string() : " Id=\"" + id + "\"") +
           "><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
           kChave + "</chNFe>" + extra + "<dhRegEvento>" + dhReg + "</dhRegEvento>" + depois + "</infEvento>";
}

// An answer to two events: a cancellation registered, a correction letter refused.
std::string RetEnvEvento() {
    // The two events differ on purpose: the second has no Id, names its recipient by CPF instead
    // of CNPJ, and is stamped at -02:00 instead of -03:00. A value leaking from the first record
    // into the second would therefore show.
    return "<retEnvEvento " + kNS +
           " versao=\"1.00\"><idLote>2612211414</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</"
           "verAplic>"
           "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
           "<retEvento versao=\"1.00\">" +
           InfRetorno("ID135260000012345", 135,
                      "<tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
                      "<nSeqEvento>1</nSeqEvento><CNPJDest>98765432000198</CNPJDest>"
                      "<emailDest>cliente@example.com</emailDest>",
                      "2026-12-21T14:15:16-03:00") +
           "</retEvento><retEvento versao=\"1.00\">" +
           InfRetorno("", 573,
                      "<tpEvento>110110</tpEvento><nSeqEvento>2</nSeqEvento><CPFDest>12345678909</CPFDest>",
                      "2026-12-21T15:16:17-02:00") +
           "</retEvento></retEnvEvento>";
}

// A cancellation event of kChave, signed through the core signer.
std::string EventoCancelamentoAssinado() {
    return AssinarEvento(
        "<evento " + kNS + " versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
        "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" + kChave +
        "</chNFe><dhEvento>2026-12-21T14:10:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
        "<descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
        "<xJust>Venda cancelada a pedido do cliente</xJust></detEvento></infEvento></evento>");
}

// The authorised-event document: the signed event and the answer to it.
std::string ProcEventoCancelamento() {
    std::string evento = EventoCancelamentoAssinado();
    // An XML declaration may stand only at the very start of a document, so one left by the signer
    // has to go before the event is nested. Without a declaration the text is used as it is. What
    // is cut or trimmed lies outside the signed infEvento.
    const std::size_t decl = evento.find("?>");
    if (decl != std::string::npos) evento = Trim(evento.substr(decl + 2));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe " + kNS + " versao=\"1.00\">" + evento +
           "<retEvento versao=\"1.00\">" +
           InfRetorno("ID135260000012345", 135,
                      "<tpEvento>110111</tpEvento><xEvento>Cancelamento "
                      "registrado</xEvento><nSeqEvento>1</nSeqEvento>",
                      "2026-12-21T14:15:16-03:00", "<nProt>135260000012345</nProt>") +
           "</retEvento></procEventoNFe>";
}

class RetornoEvento : public NFeTeste {};

TEST_F(RetornoEvento, AnswerWithTwoEventsGivesTwoRecordsInOrder) {
    const std::string xml = RetEnvEvento();
    ConferirSchemaEvento(xml, "retEnvEvento_v1.00.xsd");

    TRetEventoNFe r;
    r.Leitor.Arquivo = xml;
    // ASSERT stops the test here and at the count below, since indexing the records would make no
    // sense after a failed read.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.idLote, 2612211414LL);
    EXPECT_EQ(r.versao, "1.00");
    EXPECT_EQ(r.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.verAplic, "SP_EVENTOS_PL_100");
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.cStat, 128);
    EXPECT_EQ(r.xMotivo, "Lote de Evento Processado");
    ASSERT_EQ(r.retEvento.Count(), 2);

    const TRetInfEvento& a = r.retEvento[0].RetInfEvento;
    EXPECT_EQ(a.Id, "ID135260000012345");
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.chNFe, kChave);
    EXPECT_EQ(a.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(a.xEvento, "Cancelamento registrado");
    EXPECT_EQ(a.nSeqEvento, 1);
    EXPECT_EQ(a.CNPJDest, "98765432000198");
    EXPECT_EQ(a.emailDest, "cliente@example.com");
    // The date keeps the clock time as written, and the offset is held apart in minutes: -03:00
    // becomes -180 and the second event's -02:00 becomes -120.
    EXPECT_EQ(a.dhRegEvento, EncodeDateTime(2026, 12, 21, 14, 15, 16));
    EXPECT_EQ(a.dhRegEventoOffsetMinutos, -180);
    // The record also keeps its own slice of the answer, from the opening infEvento tag with its
    // attribute to the closing tag.
    EXPECT_TRUE(IniciaCom(a.XML, "<infEvento Id=\"ID135260000012345\">")) << a.XML;
    EXPECT_TRUE(TerminaCom(a.XML, "</infEvento>")) << a.XML;

    const TRetInfEvento& b = r.retEvento[1].RetInfEvento;
    EXPECT_EQ(b.Id, "");
    EXPECT_EQ(b.cStat, 573);
    EXPECT_EQ(b.tpEvento, TpcnTpEvento::teCCe);
    EXPECT_EQ(b.nSeqEvento, 2);
    // The CPF from CPFDest lands in the same field as a CNPJ would; the length of the value tells
    // them apart.
    EXPECT_EQ(b.CNPJDest, "12345678909");
    EXPECT_EQ(b.dhRegEventoOffsetMinutos, -120);
    EXPECT_EQ(b.nProt, "");

    // A second read of the same answer does not add to the records.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.retEvento.Count(), 2);
}

TEST_F(RetornoEvento, AuthorisedEventFillsTheEventItsSignatureAndOneRecord) {
    const std::string xml = ProcEventoCancelamento();
    ConferirSchemaEvento(xml, "procEventoCancNFe_v1.00.xsd");
    ConferirAssinaturaEvento(xml);

    TRetEventoNFe r;
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    const TInfEvento& e = r.InfEvento;
    EXPECT_EQ(e.id, "ID110111" + kChave + "01");
    EXPECT_EQ(e.cOrgao(), 35);
    EXPECT_EQ(e.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(e.CNPJ, "12345678000195");
    EXPECT_EQ(e.chNFe, kChave);
    EXPECT_EQ(e.dhEvento, EncodeDateTime(2026, 12, 21, 14, 10, 0));
    EXPECT_EQ(e.dhEventoOffsetMinutos, -180);
    EXPECT_EQ(e.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(e.nSeqEvento, 1);
    // The XML says "1.00", but the reader gives the version back as a number in text, without the
    // trailing zeros.
    EXPECT_EQ(e.versaoEvento, "1");
    EXPECT_EQ(e.detEvento.nProt, "135260000000001");
    EXPECT_EQ(e.detEvento.xJust, "Venda cancelada a pedido do cliente");
    // The cancellation has no xCondUso element, yet the accessor still returns the standard text
    // of the correction letter.
    EXPECT_EQ(e.detEvento.xCondUso(), kCondicaoUsoCCe);

    // The URI is kept without its leading "#", which PrefixoReferencia holds, so the two together
    // give back the reference as signed.
    EXPECT_EQ(r.signature.URI, "ID110111" + kChave + "01");
    EXPECT_FALSE(r.signature.DigestValue.empty());
    EXPECT_FALSE(r.signature.SignatureValue.empty());
    EXPECT_FALSE(r.signature.X509Certificate.empty());
    EXPECT_EQ(r.signature.PrefixoReferencia, "#");

    ASSERT_EQ(r.retEvento.Count(), 1);
    const TRetInfEvento& a = r.retEvento[0].RetInfEvento;
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.nProt, "135260000012345");
    EXPECT_EQ(a.dhRegEvento, EncodeDateTime(2026, 12, 21, 14, 15, 16));
    EXPECT_EQ(a.dhRegEventoOffsetMinutos, -180);
}

TEST_F(RetornoEvento, BrokenDateMidwayGivesFalseAndKeepsWhatWasRead) {
    std::string xml = RetEnvEvento();
    // This time occurs only in the second event, as the first is stamped 14:15:16. The replacement
    // has the same 19 characters with the last digit turned into "x", so the offset after it stays
    // intact.
    const std::size_t p = xml.find("2026-12-21T15:16:17");
    ASSERT_NE(p, std::string::npos);
    xml.replace(p, 19, "2026-12-21T15:16:1x");

    TRetEventoNFe r;
    r.Leitor.Arquivo = xml;
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.idLote, 2612211414LL);
    // At least one, not exactly one: whether the half-read second event leaves a record is left
    // open, while the first must be complete.
    ASSERT_GE(r.retEvento.Count(), 1);
    EXPECT_EQ(r.retEvento[0].RetInfEvento.cStat, 135);
    EXPECT_EQ(r.retEvento[0].RetInfEvento.dhRegEvento, EncodeDateTime(2026, 12, 21, 14, 15, 16));
}

TEST_F(RetornoEvento, PendingKeysAndTextsWithoutAnAnswer) {
    TRetEventoNFe r;
    // Here retEvento is the root, with no batch around it, and chNFePend repeats. The time ends in
    // "Z", which must read as offset 0.
    r.Leitor.Arquivo = "<retEvento versao=\"1.00\">" +
                       InfRetorno("", 135,
                                  "<tpEvento>110140</tpEvento><chNFePend>" + kChave +
                                      "</chNFePend><chNFePend>35261212345678000195550010000001241000001240"
                                      "</chNFePend>",
                                  "2026-12-21T14:15:16Z") +
                       "</retEvento>";
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.retEvento.Count(), 1);
    const TRetInfEvento& a = r.retEvento[0].RetInfEvento;
    ASSERT_EQ(a.chNFePend.Count(), 2);
    EXPECT_EQ(a.chNFePend[0].ChavePend, kChave);
    EXPECT_EQ(a.chNFePend[1].ChavePend, "35261212345678000195550010000001241000001240");
    EXPECT_EQ(a.dhRegEventoOffsetMinutos, 0);
    EXPECT_EQ(a.tpEvento, TpcnTpEvento::teEPECNFe);

    // The result tells whether a known message was found, not whether it held answers: an event
    // alone reads as true and still leaves no record.
    struct {
        const char* nome;
        std::string xml;
        bool esperado;
    } casos[] = {
        {"empty", "", false},
        {"another message", "<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>", false},
        {"an event alone",
         "<evento versao=\"1.00\"><infEvento Id=\"ID1\"><cOrgao>91</cOrgao></infEvento></evento>", true},
    };
    for (const auto& k : casos) {
        // A fresh reader per case, so that no record or field carries over from the case before.
        TRetEventoNFe s;
        s.Leitor.Arquivo = k.xml;
        EXPECT_EQ(s.LerXml(), k.esperado) << k.nome;
        EXPECT_EQ(s.retEvento.Count(), 0) << k.nome;
    }
}

}  // namespace
}  // namespace pdv

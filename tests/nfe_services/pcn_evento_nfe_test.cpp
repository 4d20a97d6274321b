/*
 * Checks how a batch of NF-e events becomes XML, and how stored XML or INI text becomes a batch
 * again. The writing tests fill a TEventoNFe through NovoEvento and call GerarXML, which sets the
 * event's id and leaves the text in Gerador.ArquivoFormatoXML and its complaints in
 * Gerador.ListaDeAlertas. Signing works on that finished text, so it comes after any edit and
 * before the schema and signature checks. The reading tests take a signed event back in and write
 * it again without signing, which only verifies if the signed content survived. The last part
 * holds TCCeNFe, a separate correction-letter writer, against the batch writer.
 */
#include "nfe_services/pcn_evento_nfe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "fiscal_core/chave_acesso.h"
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/pcn_cce_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "tests/nfe_services/eventos_apoio.h"
#include "tests/nfe_services/nfe_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;
using enum TpcnTpEvento;

// Expected on envEvento and again on the evento inside it, so both the expected text and the
// stored sample reuse it.
const std::string kNS = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// A key of SP, December 2026, the company's CNPJ, model `modelo`, with its
// check digit.
std::string Chave(const std::string& modelo, const std::string& numero = "000000123") {
    // The parts add up to 43 digits: 6 for state, year and month, 14 for the CNPJ, 2 for the
    // model, 3 for the series, 9 for the number, 1 for the emission type and 8 for the code. The
    // check digit makes 44, so `modelo` must have two digits and `numero` nine, zeros included.
    const std::string base =
        "352612" + std::string("12345678000195") + modelo + "001" + numero + "1" + "00000123";
    // The digit comes back through the second argument.
    int dv = 0;
    CalcularDigitoDaChave(base, dv);
    return base + std::to_string(dv);
}

// The text between <tag> and </tag>, first occurrence; "<none>" when absent.
std::string Campo(const std::string& xml, const std::string& tag) {
    // The search includes the closing bracket, so an element written with attributes, such as
    // infEvento with its Id, counts as absent here.
    const std::size_t i = xml.find("<" + tag + ">");
    if (i == std::string::npos) return "<none>";
    // The 2 covers the angle brackets: for cOrgao the text starts 6 + 2 = 8 characters after the
    // opening bracket.
    const std::size_t c = i + tag.size() + 2;
    return xml.substr(c, xml.find("</" + tag + ">", c) - c);
}

// The event of the batch the tests start from: SP, homologation, the
// company as author, 21/12/2026 14:10.
TInfEvento& NovoEvento(TEventoNFe& lote, TpcnTpEvento tipo, const std::string& chave) {
    // The event lives in the batch, so what a test changes through the returned reference is what
    // GerarXML later writes. The authority is left unset on purpose of the defaults: it then comes
    // from the first two digits of the key, 35 for these keys.
    TInfEvento& e = lote.Evento.Add().InfEvento;
    e.tpAmb = TpcnTipoAmbiente::taHomologacao;
    // Punctuated here, while the tests expect the bare 14 digits in the XML.
    e.CNPJ = "12.345.678/0001-95";
    e.chNFe = chave;
    // A local time without an offset. The writer adds the offset of the state, -03:00 for SP and
    // -04:00 when the authority is AM.
    e.dhEvento = EncodeDateTime(2026, 12, 21, 14, 10, 0);
    e.tpEvento = tipo;
    e.nSeqEvento = 1;
    return e;
}

// One row of the writing table. The frame around the detail is the same for every row, so a row
// holds only what varies: the type, the key, how the detail is filled, its expected text and the
// schema that judges it.
struct TLinhaEscrita {
    const char* nome;
    TpcnTpEvento tipo;
    std::string chave;
    // A std::function, because some rows capture local values such as the key or the
    // justification.
    std::function<void(TDetEvento&)> preencher;
    std::string detalhe;  // the detEvento content expected after descEvento
    const char* schema;
};

class EscritaEvento : public NFeTeste {
  protected:
    // GoogleTest builds a new fixture object for each test, so this lasts exactly as long as one
    // test does.
    FusoDosEstados fuso_;
};

// Compares the complete text of a one-event batch, so a field out of order, an extra field or a
// changed number format fails the row. The same text is then signed and put through the schema and
// signature checks. A new detail branch needs a row with its own expected detail.
TEST_F(EscritaEvento, EachDetailBranchWritesItsFieldsSignsAndValidates) {
    // Two models on the same data: 55 is the NF-e and 65 the NFC-e. The two EPEC rows depend on
    // the difference, because the model in the key decides the layout of the detail.
    const std::string k55 = Chave("55"), k65 = Chave("65");
    const std::string justificativa = "Venda cancelada a pedido do cliente";
    const TLinhaEscrita linhas[] = {
        {"correction letter", teCCe, k55,
         [](TDetEvento& d) {
             d.xCorrecao = "Endereco do destinatario corrigido";
             // The condition of use goes through a setter, not a plain field, and the expected
             // detail carries the standard kCondicaoUsoCCe text.
             d.SetxCondUso("");
         },
         "<xCorrecao>Endereco do destinatario corrigido</xCorrecao><xCondUso>" +
             std::string(kCondicaoUsoCCe) + "</xCondUso>",
         "envCCe_v1.00.xsd"},
        {"cancellation", teCancelamento, k65,
         [&](TDetEvento& d) {
             d.nProt = "135260000000001";
             d.xJust = justificativa;
         },
         "<nProt>135260000000001</nProt><xJust>" + justificativa + "</xJust>", "envEventoCancNFe_v1.00.xsd"},
        {"operation not performed", teManifDestOperNaoRealizada, k55,
         [](TDetEvento& d) { d.xJust = "Mercadoria nao recebida pelo destinatario"; },
         "<xJust>Mercadoria nao recebida pelo destinatario</xJust>", "envEvento_v1.00.xsd"},
        {"confirmation", teManifDestConfirmacao, k55, [](TDetEvento&) {}, "", "envEvento_v1.00.xsd"},
        {"EPEC of an NF-e", teEPECNFe, k55,
         [](TDetEvento& d) {
             // For model 55 the three totals are expected inside dest, after the recipient's IE.
             // The model 65 row below has them laid out differently.
             d.cOrgaoAutor = 35;
             d.tpAutor = TpcnTipoAutor::taEmpresaEmitente;
             d.verAplic = "PDV 1.0";
             // Gets the state's offset on writing, just as the event's own date does.
             d.dhEmi = EncodeDateTime(2026, 12, 21, 14, 0, 0);
             d.tpNF = TpcnTipoNFe::tnSaida;
             d.IE = "110042490114";
             d.dest.UF = "RJ";
             // The digit count picks the element: these 14 digits become a CNPJ, while the 11 of
             // the next row become a CPF. Punctuation is dropped in both.
             d.dest.CNPJCPF = "98.765.432/0001-98";
             d.dest.IE = "12345678";
             // Amounts are written with two decimals, so 1234.5 becomes 1234.50.
             d.vNF = Currency::FromString("1234.5");
             d.vICMS = Currency::FromString("222.21");
             // A zero is still written, as 0.00, in the model 55 layout.
             d.vST = Currency::FromString("0");
         },
         "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>PDV 1.0</verAplic>"
         "<dhEmi>2026-12-21T14:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>110042490114</IE><dest><UF>RJ</UF>"
         "<CNPJ>98765432000198</CNPJ><IE>12345678</IE><vNF>1234.50</vNF><vICMS>222.21</vICMS><vST>0.00</"
         "vST></dest>",
         "envEvento_v1.00.xsd"},
        {"EPEC of an NFC-e", teEPECNFe, k65,
         [](TDetEvento& d) {
             // tpAutor is not set in this row, yet the expected text has 1: the issuing company is
             // the default author type.
             d.cOrgaoAutor = 35;
             d.verAplic = "PDV 1.0";
             d.dhEmi = EncodeDateTime(2026, 12, 21, 14, 0, 0);
             d.tpNF = TpcnTipoNFe::tnSaida;
             d.IE = "110042490114";
             d.dest.UF = "SP";
             d.dest.CNPJCPF = "123.456.789-09";
             d.vNF = Currency::FromString("10");
             d.vICMS = Currency::FromString("1.8");
             // Set to 5 so that the row proves it is left out: for model 65 the detail has vNF and
             // vICMS after dest, and neither vST nor the recipient's IE.
             d.vST = Currency::FromString("5");
         },
         "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>PDV 1.0</verAplic>"
         "<dhEmi>2026-12-21T14:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>110042490114</IE><dest><UF>SP</UF>"
         "<CPF>12345678909</CPF></dest><vNF>10.00</vNF><vICMS>1.80</vICMS>",
         "envEvento_v1.00.xsd"},
        {"extension request", tePedProrrog1, k55,
         [](TDetEvento& d) {
             d.nProt = "135260000000001";
             // Each item becomes an itemPedido element with its number as an attribute and its
             // quantity as a child.
             auto& a = d.itemPedido.Add();
             a.numItem = 1;
             a.qtdeItem = Currency::FromString("2");
             auto& b = d.itemPedido.Add();
             // Number 3 after number 1 shows that the item's own number is written, not its
             // position in the list.
             b.numItem = 3;
             b.qtdeItem = Currency::FromString("0.5");
         },
         "<nProt>135260000000001</nProt><itemPedido numItem=\"1\"><qtdeItem>2.00</qtdeItem></itemPedido>"
         "<itemPedido numItem=\"3\"><qtdeItem>0.50</qtdeItem></itemPedido>",
         "envEvento_v1.00.xsd"},
        {"cancellation of an extension request", teCanPedProrrog1, k55,
         [&](TDetEvento& d) {
             // Has the shape of an event identifier: ID, the six-digit type, the 44-digit key and
             // the two-digit sequence. It names the request being cancelled, while nProt is a
             // separate value.
             d.idPedidoCancelado = "ID111500" + k55 + "01";
             d.nProt = "135260000000002";
         },
         "<idPedidoCancelado>ID111500" + k55 + "01</idPedidoCancelado><nProt>135260000000002</nProt>",
         "envEvento_v1.00.xsd"},
    };
    for (const auto& k : linhas) {
        SCOPED_TRACE(k.nome);
        TEventoNFe lote;
        lote.Versao = "1.00";
        lote.idLote = 2612211414;
        TInfEvento& e = NovoEvento(lote, k.tipo, k.chave);
        // Runs once type and key are in place and before GerarXML, which reads the detail.
        k.preencher(e.detEvento);
        // True means that no alert was raised; the alerts are printed if the row fails.
        EXPECT_TRUE(lote.GerarXML()) << JuntarTexto(lote.Gerador.ListaDeAlertas, "\n");
        const std::string xml = lote.Gerador.ArquivoFormatoXML;
        // ID, 6 digits of type, 44 of key and 2 of sequence make 54 characters, so sequence 1 must
        // be padded to 01.
        const std::string id = "ID" + e.TipoEvento() + k.chave + "01";
        // The id is filled in by GerarXML; nothing in the test sets it.
        EXPECT_EQ(e.id, id);
        // The type code and the description are taken from the event itself, so a wrong code would
        // not show here. The InfEvento tests pin those values as literals.
        EXPECT_EQ(xml, "<envEvento " + kNS + " versao=\"1.00\"><idLote>2612211414</idLote><evento " + kNS +
                           " versao=\"1.00\"><infEvento Id=\"" + id +
                           "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" +
                           k.chave + "</chNFe><dhEvento>2026-12-21T14:10:00-03:00</dhEvento><tpEvento>" +
                           e.TipoEvento() +
                           "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento "
                           "versao=\"1.00\"><descEvento>" +
                           e.DescEvento() + "</descEvento>" + k.detalhe +
                           "</detEvento></infEvento></evento></envEvento>");

        // The schema check gets the signed text, not the bare one. The signature covers the
        // infEvento, so the text must not be edited after this point.
        const std::string assinado = AssinarEvento(xml);
        ConferirSchemaEvento(assinado, k.schema);
        ConferirAssinaturaEvento(assinado);
    }
}

// The name follows the type passed in, not the type of the event in the batch, which stays an EPEC
// throughout. Letters, cancellations and recipient statements are named after the batch number;
// EPEC and extension requests after the event's key.
TEST_F(EscritaEvento, FileNamesByType) {
    TEventoNFe lote;
    lote.idLote = 2612211414;
    // Only the name is built from this key, so a single letter is enough to recognise it in the
    // result.
    NovoEvento(lote, teEPECNFe, "K");
    struct {
        TpcnTpEvento tipo;
        const char* nome;
    } casos[] = {
        {teCCe, "2612211414-cce.xml"},
        {teCancelamento, "2612211414-can-eve.xml"},
        {teManifDestCiencia, "2612211414-man-des.xml"},
        {teManifDestOperNaoRealizada, "2612211414-man-des.xml"},
        {teEPECNFe, "K-ped-epec.xml"},
        {tePedProrrog2, "K-ped-prorr.xml"},
        {teCanPedProrrog1, "K-can-prorr.xml"},
    };
    for (const auto& k : casos) EXPECT_EQ(lote.ObterNomeArquivo(k.tipo), k.nome);
    // A type without a file name raises an exception instead of returning an empty name.
    EXPECT_EQ(MensagemDe<EventoException>([&] { lote.ObterNomeArquivo(teEncerramento); }),
              "Obter nome do arquivo de Evento não Implementado!");
}

// Starts each case from the same valid cancellation and changes one thing. The text is inspected
// even when alerts are expected, because GerarXML reports a problem through its result and still
// leaves the XML behind.
TEST_F(EscritaEvento, IdentifierAuthorAndOffset) {
    const std::string k = Chave("65");
    // The prefixed key shows how differently its parts are treated. The id uses the bare key and
    // chNFe is written as given, with an HP12 alert. The authority becomes 0, because the first
    // two characters are letters and give no state. The short key "3526" still yields 35, and its
    // id is simply built from four digits.
    struct {
        const char* nome;
        std::function<void(TInfEvento&)> ajustar;
        // `autor` is a whole element, CNPJ for 14 digits and CPF for 11. It is empty when neither
        // is written, as for 13 digits. A wrong check digit does not stop the element from being
        // written; it adds an HP10 alert.
        std::string id, cOrgao, autor, dhEvento;
        // Compared in order and with repeats: the short key is expected to raise HP07 once and
        // HP12 twice.
        std::vector<std::string> alertas;  // the IDs of the alerts
    } casos[] = {
        {"sequence 1",
         [](TInfEvento&) {},
         "ID110111" + k + "01",
         "35",
         "<CNPJ>12345678000195</CNPJ>",
         "2026-12-21T14:10:00-03:00",
         {}},
        {"sequence 12",
         [](TInfEvento& e) { e.nSeqEvento = 12; },
         "ID110111" + k + "12",
         "35",
         "<CNPJ>12345678000195</CNPJ>",
         "2026-12-21T14:10:00-03:00",
         {}},
        {"key with its prefix",
         [&](TInfEvento& e) { e.chNFe = "NFe" + k; },
         "ID110111" + k + "01",
         "0",
         "<CNPJ>12345678000195</CNPJ>",
         "2026-12-21T14:10:00-03:00",
         {"HP12"}},
        {"13-digit CNPJ",
         [](TInfEvento& e) { e.CNPJ = "1234567800019"; },
         "ID110111" + k + "01",
         "35",
         "",
         "2026-12-21T14:10:00-03:00",
         {}},
        {"CPF author",
         [](TInfEvento& e) { e.CNPJ = "123.456.789-09"; },
         "ID110111" + k + "01",
         "35",
         "<CPF>12345678909</CPF>",
         "2026-12-21T14:10:00-03:00",
         {}},
        {"invalid CNPJ",
         [](TInfEvento& e) { e.CNPJ = "12345678000100"; },
         "ID110111" + k + "01",
         "35",
         "<CNPJ>12345678000100</CNPJ>",
         "2026-12-21T14:10:00-03:00",
         {"HP10"}},
        {"national authority",
         [](TInfEvento& e) { e.SetcOrgao(91); },
         "ID110111" + k + "01",
         "91",
         "<CNPJ>12345678000195</CNPJ>",
         "2026-12-21T14:10:00-03:00",
         {}},
        {"authority of AM",
         [](TInfEvento& e) { e.SetcOrgao(13); },
         "ID110111" + k + "01",
         "13",
         "<CNPJ>12345678000195</CNPJ>",
         "2026-12-21T14:10:00-04:00",
         {}},
        {"short key",
         [](TInfEvento& e) { e.chNFe = "3526"; },
         "ID1101113526"
         "01",
         "35",
         "<CNPJ>12345678000195</CNPJ>",
         "2026-12-21T14:10:00-03:00",
         {"HP07", "HP12", "HP12"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TEventoNFe lote;
        lote.Versao = "1.00";
        TInfEvento& e = NovoEvento(lote, teCancelamento, k);
        e.detEvento.nProt = "135260000000001";
        e.detEvento.xJust = "Venda cancelada a pedido do cliente";
        // Comes after the common fields, so that the case's change wins.
        c.ajustar(e);
        // The result is true exactly when the case expects no alert.
        EXPECT_EQ(lote.GerarXML(), c.alertas.empty());
        const std::string xml = lote.Gerador.ArquivoFormatoXML;
        EXPECT_NE(xml.find("<infEvento Id=\"" + c.id + "\">"), std::string::npos) << xml;
        EXPECT_EQ(Campo(xml, "cOrgao"), c.cOrgao);
        EXPECT_EQ(Campo(xml, "chNFe"), e.chNFe);
        // "</tpAmb>" is 8 characters long, so `de` is where the author begins. What stands between
        // there and chNFe is the author element, or nothing.
        const std::size_t de = xml.find("</tpAmb>") + 8;
        EXPECT_EQ(xml.substr(de, xml.find("<chNFe>") - de), c.autor);
        EXPECT_EQ(Campo(xml, "dhEvento"), c.dhEvento);
        std::vector<std::string> ids;
        for (const auto& a : lote.Gerador.ListaDeAlertas) {
            // Cuts the ID out of the alert: it starts 4 characters after the match, past " ID:",
            // and ends before the next slash. " ID:HP12/" gives HP12, since 8 - 0 - 4 = 4
            // characters are taken.
            const std::size_t p = a.find(" ID:");
            ids.push_back(a.substr(p + 4, a.find('/', p) - p - 4));
        }
        EXPECT_EQ(ids, c.alertas) << JuntarTexto(lote.Gerador.ListaDeAlertas, "\n");
    }

    // A short correction text gives the size alert and false.
    TEventoNFe lote;
    lote.Versao = "1.00";
    // The other fields are valid and the condition of use is filled in, so the ten-character
    // correction is the only cause of an alert.
    TDetEvento& curto = NovoEvento(lote, teCCe, k).detEvento;
    curto.xCorrecao = "Curto 1234";
    curto.SetxCondUso("");
    EXPECT_FALSE(lote.GerarXML());
    // Must stop the test on failure, as the next check reads the first alert.
    ASSERT_EQ(lote.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_NE(lote.Gerador.ListaDeAlertas[0].find("Tamanho menor que o mínimo permitido"), std::string::npos)
        << lote.Gerador.ListaDeAlertas[0];
}

// --- reading ----------------------------------------------------------------

class LeituraEvento : public NFeTeste {
  protected:
    FusoDosEstados fuso_;
    // A signed cancellation written by the batch and the authority's answer
    // to it, as the event client stores it; `fuso`: the offset its author
    // wrote after dhEvento.
    std::string ProcEvento(const std::string& fuso = "-03:00") {
        TEventoNFe lote;
        lote.Versao = "1.00";
        lote.idLote = 2612211414;
        TInfEvento& e = NovoEvento(lote, teCancelamento, chave_);
        e.detEvento.nProt = "135260000000001";
        e.detEvento.xJust = "Venda cancelada a pedido do cliente";
        lote.GerarXML();
        std::string escrito = lote.Gerador.ArquivoFormatoXML;
        // Replaces the six characters of the offset in dhEvento. The closing tag in the search
        // keeps the match to that field. This has to happen before signing, or the digest would
        // belong to the old offset.
        escrito.replace(escrito.find("-03:00</dhEvento>"), 6, fuso);
        std::string assinado = AssinarEvento(escrito);
        // Takes the evento element with its signature out of the batch. The space in "<evento "
        // and the full closing tag keep envEvento from matching, and 9 is the length of
        // "</evento>".
        const std::size_t i = assinado.find("<evento "), f = assinado.find("</evento>") + 9;
        // The answer uses -02:00 while the event normally has -03:00, so a reader that mixed up
        // the two offsets would be noticed. Its infEvento also has an Id of its own, different
        // from the event's.
        return "<procEventoNFe " + kNS + " versao=\"1.00\">" + assinado.substr(i, f - i) +
               "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000012345\"><tpAmb>2</tpAmb>"
               "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
               "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
               chave_ +
               "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
               "<nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-21T15:10:05-02:00</dhRegEvento>"
               "<nProt>135260000012345</nProt></infEvento></retEvento></procEventoNFe>";
    }
    // Shared by the event, the answer and the expectations of the tests, so that they agree on one
    // key.
    const std::string chave_ = Chave("65");
};

TEST_F(LeituraEvento, StoredAuthorisedEventIsReadAndWrittenAgainWithItsSignature) {
    const std::string proc = ProcEvento();
    ConferirSchemaEvento(proc, "procEventoCancNFe_v1.00.xsd");
    const std::string arquivo = App() + "evento-procEventoNFe.xml";
    // Binary mode keeps line ends as they are. The temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(arquivo, std::ios::binary) << proc;

    TEventoNFe lote;
    ASSERT_TRUE(lote.LerXML(arquivo));
    ASSERT_EQ(lote.Evento.Count(), 1);
    const TInfEventoCollectionItem& item = lote.Evento[0];
    EXPECT_EQ(item.InfEvento.id, "ID110111" + chave_ + "01");
    EXPECT_EQ(item.InfEvento.cOrgao(), 35);
    EXPECT_EQ(item.InfEvento.CNPJ, "12345678000195");
    EXPECT_EQ(item.InfEvento.dhEvento, EncodeDateTime(2026, 12, 21, 14, 10, 0));
    // Minutes from UTC: -03:00 is -180. The date itself keeps the local time that was written.
    EXPECT_EQ(item.InfEvento.dhEventoOffsetMinutos, -180);
    EXPECT_EQ(item.InfEvento.tpEvento, teCancelamento);
    // The verEvento of 1.00 comes back as "1" from XML, whereas the INI reader gives "1.00".
    EXPECT_EQ(item.InfEvento.versaoEvento, "1");
    EXPECT_EQ(item.InfEvento.detEvento.xJust, "Venda cancelada a pedido do cliente");
    // Held without the leading "#", which the writer puts back in the Reference.
    EXPECT_EQ(item.signature.URI, "ID110111" + chave_ + "01");
    EXPECT_EQ(item.RetInfEvento.nProt, "135260000012345");
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.dhRegEvento, EncodeDateTime(2026, 12, 21, 15, 10, 5));
    EXPECT_EQ(item.RetInfEvento.dhRegEventoOffsetMinutos, -120);
    // The kept XML is that of the answer's infEvento, not of the event's, which stands earlier in
    // the document.
    EXPECT_TRUE(IniciaCom(item.RetInfEvento.XML, "<infEvento Id=\"ID135260000012345\">"));

    // Written again with the signature values read: the Reference is "#ID…".
    lote.Versao = "1.00";
    // A different batch number is harmless to the signature: idLote lies outside the signed
    // infEvento.
    lote.idLote = 2612211415;
    ASSERT_TRUE(lote.GerarXML()) << JuntarTexto(lote.Gerador.ListaDeAlertas, "\n");
    const std::string xml = lote.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find("<Reference URI=\"#ID110111" + chave_ + "01\">"), std::string::npos) << xml;
    ConferirSchemaEvento(xml, "envEventoCancNFe_v1.00.xsd");
    // Nothing was signed again, so this passes only if the rewritten infEvento has the same signed
    // content as the one read.
    ConferirAssinaturaEvento(xml);
}

// The key is of SP, whose own offset would be -03:00. Once an event has been read, the offset its
// author wrote must win; otherwise the signed content would change and the signature would fail.
TEST_F(LeituraEvento, AnEventDatedInAnotherZoneIsWrittenBackWithItsOffsetAndSignature) {
    // "-00:00" has zero minutes, the same as "+00:00", so a plain number would lose the sign.
    // kOffsetMenosZero marks it so that it is written back unchanged.
    for (const auto& [fuso, minutos] :
         {std::pair{"-02:00", -120}, std::pair{"+01:00", 60}, std::pair{"-00:00", kOffsetMenosZero}}) {
        SCOPED_TRACE(fuso);
        TEventoNFe lote;
        ASSERT_TRUE(lote.LerXMLFromString(ProcEvento(fuso)));
        const TInfEvento& e = lote.Evento[0].InfEvento;
        // The local time is the same in all three rows; only the offset differs.
        EXPECT_EQ(e.dhEvento, EncodeDateTime(2026, 12, 21, 14, 10, 0));
        EXPECT_EQ(e.dhEventoOffsetMinutos, minutos);
        lote.Versao = "1.00";
        ASSERT_TRUE(lote.GerarXML()) << JuntarTexto(lote.Gerador.ListaDeAlertas, "\n");
        const std::string xml = lote.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(Campo(xml, "dhEvento"), std::string("2026-12-21T14:10:00") + fuso);
        ConferirAssinaturaEvento(xml);
    }
}

// A caller must go by the result, not by the number of events: both failed reads leave an event
// behind, the first empty and the second partly filled.
TEST_F(LeituraEvento, AFailedReadStillAppendsAnEvent) {
    TEventoNFe lote;
    EXPECT_FALSE(lote.LerXMLFromString("<outro/>"));
    std::string proc = ProcEvento();
    // Spoils the minutes of the answer's registration time, 19 characters for 19. The event's own
    // date is 14:10:00, so it is not touched.
    proc.replace(proc.find("2026-12-21T15:10:05"), 19, "2026-12-21T15:1x:05");
    EXPECT_FALSE(lote.LerXMLFromString(proc));
    ASSERT_EQ(lote.Evento.Count(), 2);
    EXPECT_EQ(lote.Evento[0].InfEvento.chNFe, "");
    // The event was read before the broken answer, and the answer up to it.
    EXPECT_EQ(lote.Evento[1].InfEvento.chNFe, chave_);
    EXPECT_EQ(lote.Evento[1].RetInfEvento.cStat, 135);
    // The read stopped at this field, so it keeps its initial value, while cStat, which stands
    // before it, was already taken.
    EXPECT_EQ(lote.Evento[1].RetInfEvento.dhRegEvento, TDateTime());
}

TEST_F(LeituraEvento, EventsFromIni) {
    const std::string k = Chave("55");
    // Section 002 is skipped on purpose: numbering that breaks off ends the list, so EVENTO003
    // must not be read.
    const std::string eventos =
        "[EVENTO]\nidLote=2612211414\n"
        "[EVENTO001]\ncOrgao=35\nCNPJ=12345678000195\nchNFe=" +
        k +
        "\ndhEvento=21/12/2026 14:10:00\ntpEvento=110111\nnSeqEvento=2\nnProt=135260000000001\n"
        "xJust=Venda cancelada a pedido do cliente\n"
        "[EVENTO003]\nchNFe=" +
        k + "\ntpEvento=110111\n";
    // Covers the looser forms the reader takes: the batch number under CCE, dates without seconds
    // or without a time, a decimal comma and a decimal point, and one DEST section without a
    // number for both events.
    const std::string epec =
        "[CCE]\nidLote=77\n"
        "[EVENTO001]\nchNFe=" +
        k +
        "\ntpEvento=110140\ndhEvento=21/12/2026 14:10\ncOrgaoAutor=35\nverAplic=PDV\ndhEmi=21/12/2026\n"
        "tpNF=0\nIE=110042490114\nvNF=1234,56789\nvICMS=22.5\n"
        "[EVENTO002]\nchNFe=" +
        k +
        "\ntpEvento=110140\nvNF=1\n"
        "[DEST]\nDestUF=RJ\nDestCNPJCPF=98765432000198\nDestIE=12345678\n";
    const std::string arquivo = App() + "eventos.ini";
    std::ofstream(arquivo) << eventos;

    struct {
        const char* nome;
        std::string ini;
        // Passed as the second argument of LerFromIni; true makes the events correction letters.
        bool cce;
        // Returns void, as the ASSERT macros need. A failed ASSERT leaves only this function, not
        // the whole table.
        std::function<void(const TEventoNFe&)> conferir;
    } casos[] = {
        {"sections 1 and 3: only the first", eventos, false,
         [&](const TEventoNFe& l) {
             // The number is above 2147483647, so it needs a 64-bit field.
             EXPECT_EQ(l.idLote, 2612211414LL);
             // Also proves that the event put in before the read has been removed.
             ASSERT_EQ(l.Evento.Count(), 1);
             const TInfEvento& e = l.Evento[0].InfEvento;
             EXPECT_EQ(e.cOrgao(), 35);
             EXPECT_EQ(e.CNPJ, "12345678000195");
             EXPECT_EQ(e.chNFe, k);
             EXPECT_EQ(e.dhEvento, EncodeDateTime(2026, 12, 21, 14, 10, 0));
             EXPECT_EQ(e.tpEvento, teCancelamento);
             EXPECT_EQ(e.nSeqEvento, 2);
             EXPECT_EQ(e.versaoEvento, "1.00");
             EXPECT_EQ(e.detEvento.nProt, "135260000000001");
             EXPECT_EQ(e.detEvento.xJust, "Venda cancelada a pedido do cliente");
             EXPECT_EQ(e.detEvento.xCondUso(), kCondicaoUsoCCe);
         }},
        {"the same from its file name", arquivo, false,
         [&](const TEventoNFe& l) {
             ASSERT_EQ(l.Evento.Count(), 1);
             EXPECT_EQ(l.Evento[0].InfEvento.chNFe, k);
         }},
        {"correction letters whatever tpEvento says", eventos, true,
         [&](const TEventoNFe& l) {
             ASSERT_EQ(l.Evento.Count(), 1);
             // The text says 110111, a cancellation, but the flag decides.
             EXPECT_EQ(l.Evento[0].InfEvento.tpEvento, teCCe);
         }},
        {"EPEC with the shared DEST", epec, false,
         [&](const TEventoNFe& l) {
             EXPECT_EQ(l.idLote, 77);
             ASSERT_EQ(l.Evento.Count(), 2);
             const TDetEvento& d = l.Evento[0].InfEvento.detEvento;
             // No sequence is given in the text, so it is 1.
             EXPECT_EQ(l.Evento[0].InfEvento.nSeqEvento, 1);
             EXPECT_EQ(l.Evento[0].InfEvento.dhEvento, EncodeDateTime(2026, 12, 21, 14, 10, 0));
             EXPECT_EQ(d.cOrgaoAutor, 35);
             EXPECT_EQ(d.tpAutor, TpcnTipoAutor::taEmpresaEmitente);
             EXPECT_EQ(d.verAplic, "PDV");
             // A date without a time is read as midnight.
             EXPECT_EQ(d.dhEmi, EncodeDate(2026, 12, 21));
             EXPECT_EQ(d.tpNF, TpcnTipoNFe::tnEntrada);
             EXPECT_EQ(d.IE, "110042490114");
             // Currency keeps four decimals, so 1234,56789 is rounded to 1234.5679.
             EXPECT_EQ(d.vNF, Currency::FromString("1234.5679"));
             EXPECT_EQ(d.vICMS, Currency::FromString("22.5"));
             EXPECT_EQ(d.vST, Currency());
             EXPECT_EQ(d.xCondUso(), "");
             const TDetEvento& d2 = l.Evento[1].InfEvento.detEvento;
             EXPECT_EQ(d2.verAplic, "1.0");
             // Without tpNF the EPEC counts as outgoing; the first event has 0 and is incoming.
             EXPECT_EQ(d2.tpNF, TpcnTipoNFe::tnSaida);
             // Both events get the recipient from the single DEST section.
             for (const TDetEvento* x : {&d, &d2}) {
                 EXPECT_EQ(x->dest.UF, "RJ");
                 EXPECT_EQ(x->dest.CNPJCPF, "98765432000198");
                 EXPECT_EQ(x->dest.IE, "12345678");
             }
         }},
        {"a name that is no file is INI text", App() + "nenhum.ini", false,
         [&](const TEventoNFe& l) {
             // The path itself is parsed as INI text, has no sections and so gives an empty batch,
             // still with a true result.
             EXPECT_EQ(l.idLote, 0);
             EXPECT_EQ(l.Evento.Count(), 0);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TEventoNFe lote;
        // An old event, to show that reading replaces the contents of the batch instead of adding
        // to them.
        NovoEvento(lote, teCCe, "antigo");
        EXPECT_TRUE(lote.LerFromIni(c.ini, c.cce));
        c.conferir(lote);
    }

    TEventoNFe lote;
    // INI dates are day/month/year. An ISO date raises an error rather than being ignored.
    EXPECT_THROW(lote.LerFromIni("[EVENTO001]\nchNFe=" + k + "\ndhEvento=2026-12-21T14:10:00\n"),
                 EConvertError);
}

// --- the stand-alone correction letter ---------------------------------------

using CartaCorrecaoAvulsa = EscritaEvento;

// Gives the same letter to both writers and lists only the tags in which they may differ. The
// batch writer derives values from the type, the key and the batch; the stand-alone writer takes
// them from the event's own fields.
TEST_F(CartaCorrecaoAvulsa, DiffersFromTheBatchWriterExactlyWhereItShould) {
    const std::string k = Chave("55");
    // The defaults describe a normal letter, so a row names only the field it changes: {.cOrgao =
    // 0} keeps code, version and description.
    struct TEntrada {
        int cOrgao = 35;
        int tpEvento = 110110;
        std::string versaoEvento = "1.00";
        std::string descEvento = "Carta de Correcao";
    };
    struct {
        const char* nome;
        TEntrada entrada;
        // tag: what the batch writes, what the stand-alone writer writes
        std::vector<std::tuple<std::string, std::string, std::string>> campos;
    } casos[] = {
        {"the same letter", {}, {{"cOrgao", "35", "35"}, {"tpEvento", "110110", "110110"}}},
        {"authority 0: the key's state against 0 and the DF offset",
         {.cOrgao = 0},
         {{"cOrgao", "35", "0"}, {"dhEvento", "2026-12-21T14:10:00-03:00", "2026-12-21T14:10:00-03:00"}}},
        {"authority of AM",
         {.cOrgao = 13},
         {{"dhEvento", "2026-12-21T14:10:00-04:00", "2026-12-21T14:10:00-04:00"}}},
        {"another event code in the stand-alone letter",
         {.tpEvento = 110111},
         {{"tpEvento", "110110", "110111"}}},
        {"the event's own version", {.versaoEvento = "2.00"}, {{"verEvento", "1.00", "2.00"}}},
        {"a description of its own",
         {.descEvento = "CCe de teste"},
         {{"descEvento", "Carta de Correcao", "CCe de teste"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TEventoNFe lote;
        lote.Versao = "1.00";
        TInfEvento& e = NovoEvento(lote, teCCe, k);
        e.SetcOrgao(c.entrada.cOrgao);
        e.versaoEvento = c.entrada.versaoEvento;
        e.detEvento.descEvento = c.entrada.descEvento;
        e.detEvento.xCorrecao = "Endereco do destinatario corrigido";
        e.detEvento.SetxCondUso("");
        // The batch writer signs when a URI is there; the stand-alone never.
        lote.Evento[0].signature.URI = "x";
        lote.GerarXML();
        const std::string geral = lote.Gerador.ArquivoFormatoXML;

        // Its event type is a separate class with the same name. Authority, event code and
        // description are plain fields here, so nothing is derived unless the writer does it.
        TCCeNFe cce;
        cce.Versao = "1.00";
        pcnCCeNFe::TInfEvento& a = cce.Evento.Add().InfEvento;
        a.cOrgao = c.entrada.cOrgao;
        a.tpAmb = e.tpAmb;
        a.CNPJ = e.CNPJ;
        a.chNFe = e.chNFe;
        a.dhEvento = e.dhEvento;
        a.tpEvento = c.entrada.tpEvento;
        a.nSeqEvento = e.nSeqEvento;
        a.versaoEvento = c.entrada.versaoEvento;
        a.detEvento.descEvento = c.entrada.descEvento;
        a.detEvento.xCorrecao = e.detEvento.xCorrecao;
        a.detEvento.SetxCondUso("");
        EXPECT_TRUE(cce.GerarXML()) << JuntarTexto(cce.Gerador.ListaDeAlertas, "\n");
        const std::string avulsa = cce.Gerador.ArquivoFormatoXML;

        // The id has 110110 even in the row where tpEvento is 110111: the stand-alone writer uses
        // a fixed code for the id and the field's value only for the tpEvento tag.
        EXPECT_EQ(a.id, "ID110110" + k + "01");
        EXPECT_EQ(e.id, "ID110110" + k + "01");
        EXPECT_NE(geral.find("<Signature"), std::string::npos);
        EXPECT_EQ(avulsa.find("<Signature"), std::string::npos);
        for (const auto& [tag, doLote, daAvulsa] : c.campos) {
            EXPECT_EQ(Campo(geral, tag), doLote) << tag;
            EXPECT_EQ(Campo(avulsa, tag), daAvulsa) << tag;
        }
        // Everything else of the frame is the same.
        for (const char* tag : {"tpAmb", "CNPJ", "chNFe", "nSeqEvento", "xCorrecao", "xCondUso", "idLote"})
            EXPECT_EQ(Campo(geral, tag), Campo(avulsa, tag)) << tag;
        // No batch number was set, so the name begins with 0.
        EXPECT_EQ(cce.ObterNomeArquivo(), "0-cce.xml");
    }
}

// The first letter has a four-digit key and neither a description nor a condition of use. The
// second is complete, and shows that the alerts come from those gaps and not from the writer's
// normal output.
TEST_F(CartaCorrecaoAvulsa, AlertsOfItsOwn) {
    TCCeNFe cce;
    cce.Versao = "1.00";
    cce.idLote = 2612211414;
    pcnCCeNFe::TInfEvento& a = cce.Evento.Add().InfEvento;
    a.chNFe = "3526";
    a.tpEvento = 110110;
    a.nSeqEvento = 3;
    a.detEvento.xCorrecao = "Endereco do destinatario corrigido";
    EXPECT_FALSE(cce.GerarXML());
    // The id is still built from what is there: the code, the short key and the sequence padded to
    // 03.
    EXPECT_EQ(a.id,
              "ID1101103526"
              "03");
    // Joined into one text, so the checks do not depend on the order of the alerts.
    const std::string alertas = JuntarTexto(cce.Gerador.ListaDeAlertas, "\n");
    EXPECT_NE(alertas.find("ID de carta de correção inválido"), std::string::npos) << alertas;
    EXPECT_NE(alertas.find("descEvento"), std::string::npos) << alertas;
    EXPECT_NE(alertas.find("xCondUso"), std::string::npos) << alertas;
    EXPECT_EQ(cce.ObterNomeArquivo(), "2612211414-cce.xml");

    // A whole letter passes the correction-letter schema (once signed, as
    // the batch would send it).
    TCCeNFe boa;
    boa.Versao = "1.00";
    pcnCCeNFe::TInfEvento& b = boa.Evento.Add().InfEvento;
    b.cOrgao = 35;
    b.tpAmb = TpcnTipoAmbiente::taHomologacao;
    b.CNPJ = "12345678000195";
    b.chNFe = Chave("55");
    b.dhEvento = EncodeDateTime(2026, 12, 21, 14, 10, 0);
    b.tpEvento = 110110;
    b.nSeqEvento = 3;
    b.versaoEvento = "1.00";
    b.detEvento.descEvento = "Carta de Correcao";
    b.detEvento.xCorrecao = "Endereco do destinatario corrigido";
    b.detEvento.SetxCondUso("");
    ASSERT_TRUE(boa.GerarXML()) << JuntarTexto(boa.Gerador.ListaDeAlertas, "\n");
    // Sequence 3 becomes 03, as in the batch writer.
    EXPECT_EQ(b.id, "ID110110" + b.chNFe + "03");
    ConferirSchemaEvento(AssinarEvento(boa.Gerador.ArquivoFormatoXML), "envCCe_v1.00.xsd");
}

// The batch and the letters belong to the component and start empty. Versao is empty as well, so
// it has to be set before anything is written.
TEST(ComponenteEventos, TheComponentOwnsItsBatchAndLetters) {
    TVIVaNFe nfe;
    EXPECT_EQ(nfe.EventoNFe().Evento.Count(), 0);
    EXPECT_EQ(nfe.EventoNFe().Versao, "");
    EXPECT_EQ(nfe.CartaCorrecao().Owner(), &nfe);
    EXPECT_EQ(nfe.CartaCorrecao().CCe.Evento.Count(), 0);
}

}  // namespace
}  // namespace pdv

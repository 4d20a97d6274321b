// The component's whole tasks against the simulated tax authority, with a
// recording receipt printer: the batch send and its print loop, the
// situation query, the cancellation, the event batch, voiding,
// distribution and CSC, the retired services and the event printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_cce_nfe.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "nfe_services/viva_nfe_danfe_class.h"
#include "nfe_services/web_services.h"
#include "platform/arquivos.h"
#include "platform/envio_http.h"
#include "platform/texto.h"
#include "platform/viva_mail.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/nfe_services/nfe_sefaz_teste.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/sefaz_simulada.h"
#include "tests/support/servidor_teste.h"
#include "tests/support/smtp_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;
using enum TpcnTpEvento;

// Records what it is asked to print.
class ImpressoraGravadora : public TVIVaNFeDANFEClass {
  public:
    // className() returns this, so a test can pass the same recorder off as another printer class
    // just by changing the text.
    std::string nome = "TImpressoraGravadora";
    std::vector<std::string> impressos;
    std::string className() const override { return nome; }
    void ImprimirDANFE(const TNFe* NFE) override {
        // A null document is recorded as the bare prefix, so a call made without one shows up in
        // the list instead of crashing.
        impressos.push_back("DANFE " + (NFE ? NFE->infNFe.ID : ""));
    }
    void ImprimirEVENTO(const TNFe*) override {
        // The key comes from the linked component's first event, not from the argument, so the
        // printer must be linked and Evento must not be empty.
        impressos.push_back("EVENTO " + VIVaNFe()->EventoNFe().Evento[0].InfEvento.chNFe);
    }
    void ImprimirINUTILIZACAO(const TNFe*) override { impressos.push_back("INUTILIZACAO"); }
    // A PDF of its own, where the component expects it.
    void ImprimirEVENTOPDF(const TNFe*) override {
        // The digits of the event id name the file. EnviarEmailEventoAttachesThePrintersPDF
        // expects the attachment under the same name, so the two must change together.
        const std::string id = ExtrairDigitos(VIVaNFe()->EventoNFe().Evento[0].InfEvento.id);
        fs::create_directories(PathPDF());
        // The stream is a temporary, closed at the end of this statement, so the PDF is complete
        // on disk before the component reads it.
        std::ofstream(PathPDF() + id + "-procEventoNFe.pdf", std::ios::binary) << "%PDF-1.4 evento " << id;
    }
};

// Common ground of the tests: nfe_ and the simulated authority sefaz_ come from the base fixture,
// and the helpers here add documents and events straight to nfe_. Roteiro() scripts the
// authority's next answers for one service, and Diario() lists the requests it received.
class Operacoes : public NFeComSefaz {
  protected:
    // The printers are locals of the test bodies and are gone by now. This runs before the base
    // fixture destroys nfe_, so the component isn't torn down with a link to a dead printer.
    ~Operacoes() override { nfe_.DefinirDANFE(nullptr); }

    // Adds the document to nfe_'s list and sets its number. A test that sends several gives each
    // its own number, so that they stay distinct documents.
    NotaFiscal& NFCe(int numero) {
        NotaFiscal& n = NovaNFCe(nfe_);
        n.NFe().Ide.nNF = numero;
        return n;
    }
    // Appends one event, filling only what its type needs. The sequence number is left alone:
    // callers that care about it set it on the returned reference.
    TInfEvento& Evento(TpcnTpEvento tipo, const std::string& chave) {
        TInfEvento& e = nfe_.EventoNFe().Evento.Add().InfEvento;
        e.tpEvento = tipo;
        e.chNFe = chave;
        e.CNPJ = kCNPJCertificado;
        e.dhEvento = EncodeDateTime(2026, 3, 9, 14, 35, 0);
        // A cancellation carries a justification and a correction letter its text; the protocol is
        // left out because the component is expected to find it.
        if (tipo == teCancelamento) e.detEvento.xJust = "Venda cancelada pelo cliente no caixa";
        if (tipo == teCCe) {
            e.detEvento.xCorrecao = "Complemento do endereco do cliente";
            e.detEvento.SetxCondUso("");
        }
        return e;
    }
    TWebServices& WS() { return nfe_.WebServices(); }
};

TEST_F(Operacoes, EnviarTakesFiftyDocumentsAndNotFiftyOne) {
    for (int i = 0; i < 51; ++i) NFCe(300 + i);
    // The limit is checked before any work: the first document still has no digest, so nothing was
    // signed, and the diary is empty, so nothing was sent.
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.Enviar("1", false, false); }),
              "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    EXPECT_TRUE(nfe_.NotasFiscais()[0].NFe().signature.DigestValue.empty());
    EXPECT_TRUE(Diario().empty());

    nfe_.NotasFiscais().Clear();
    // Exactly 50 is still accepted. Looking at index 49 afterwards shows that the answer reached
    // the last document and not just the first.
    for (int i = 0; i < 50; ++i) NFCe(300 + i);
    EXPECT_TRUE(nfe_.Enviar("2", false, false));
    // With the last argument false, the result is read through the Retorno service, so the batch
    // status is found there.
    EXPECT_EQ(WS().Retorno().cStat(), 100);
    EXPECT_TRUE(nfe_.NotasFiscais()[49].Confirmada());

    nfe_.NotasFiscais().Clear();
    // This call uses the overload with a numeric batch id; the check for an empty list applies
    // there too.
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.Enviar(3, false, true); }),
              "ERRO: Nenhuma NF-e adicionada ao Lote");
}

TEST_F(Operacoes, EnviarPrintsTheConfirmedDocumentsInOrder) {
    ImpressoraGravadora impressora;
    // The same batch is sent twice, and only the class name the printer reports differs. The
    // component picks its print loop by that name.
    for (const char* nome : {"TImpressoraGravadora", "TVIVaNFeDANFERaveCB"}) {
        SCOPED_TRACE(nome);
        impressora.nome = nome;
        impressora.impressos.clear();
        nfe_.DefinirDANFE(&impressora);
        nfe_.NotasFiscais().Clear();
        // The second character tells the names apart: 'I' in TImpressoraGravadora, 'V' in the
        // other. The rounds use numbers 400 to 403 and 410 to 413, so the second doesn't send the
        // first one's documents again.
        for (int i = 0; i < 4; ++i) NFCe(nome[1] == 'I' ? 400 + i : 410 + i);
        // One status per document, in batch order: the third is refused with 539. Enviar still
        // returns true, and only the refused document is left out of the printing.
        sefaz_->Roteiro("NfeRetAutorizacao", {R"({"protocolos": [100, 100, 539, 100]})"});
        EXPECT_TRUE(nfe_.Enviar("5", true, false));
        const auto& n = nfe_.NotasFiscais();
        // Index 2 is skipped because it is the refused one; the order of the rest must be that of
        // the list.
        const std::vector<std::string> todos = {"DANFE " + n[0].NFe().infNFe.ID,
                                                "DANFE " + n[1].NFe().infNFe.ID,
                                                "DANFE " + n[3].NFe().infNFe.ID};
        // An ordinary printer gets one call per confirmed document. Under the Rave class name just
        // one call is made, with the first document.
        if (nome[1] == 'I')
            EXPECT_EQ(impressora.impressos, todos);
        else
            EXPECT_EQ(impressora.impressos, std::vector<std::string>{todos[0]});
    }
    // no printer linked: nothing printed, no error
    nfe_.DefinirDANFE(nullptr);
    // Sends with printing asked for but no printer linked, using a number not used above.
    nfe_.NotasFiscais().Clear();
    NFCe(420);
    EXPECT_TRUE(nfe_.Enviar("6", true, true));
}

// Follows one sale from signing to cancellation. Assinar comes before Validar so that the document
// checked against the schema already has its signature.
TEST_F(Operacoes, ThePOSRoadEndsAuthorisedAndCancels) {
    NotaFiscal& n = NFCe(430);
    n.Assinar();
    n.Validar();
    // The writer tests' document breaks two of the authority's rules (a fixed
    // clock, a contributor recipient); the POS shows them and goes on.
    n.ValidarRegrasdeNegocios();
    EXPECT_TRUE(nfe_.Enviar("20260309143000", false, true));
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    ConferirSchema(n.XMLOriginal(), "procNFe_v4.00.xsd");
    std::string saida;
    // The NFe is cut out of its procNFe wrapper and the two marks are put back, so the signature
    // is verified on the document alone, with the attributes of its opening tag kept.
    const std::string nfe = "<NFe" + TextoEntreMarcas(n.XMLOriginal(), "<NFe", "</NFe>") + "</NFe>";
    // xmlsec1 has to be told that Id on infNFe is an identifier, or it can't resolve the
    // signature's reference. Exit status 0 means verified; the tool's output is shown on failure.
    EXPECT_EQ(RodarSobreXml(
                  nfe, "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() + "' --id-attr:Id infNFe",
                  "", &saida),
              0)
        << saida;

    // Later entries are indexed from this count, so the check doesn't depend on how many requests
    // the sending took.
    const size_t antes = Diario().size();
    EXPECT_TRUE(nfe_.Cancelamento("Venda cancelada pelo cliente no caixa", 7));
    const auto d = Diario();
    // A cancellation makes two requests in a fixed order: the situation query first, then the
    // event.
    ASSERT_EQ(d.size(), antes + 2);
    EXPECT_EQ(d[antes]["servico"], "NfeConsultaProtocolo");
    EXPECT_EQ(d[antes + 1]["servico"], "RecepcaoEvento");
    EXPECT_TRUE(d[antes + 1].TudoOk()) << ::testing::PrintToString(d[antes + 1].Verificacoes());
    const TInfEventoCollectionItem& e = nfe_.EventoNFe().Evento[0];
    // Cancelamento was given just a justification and a batch id. The issuer's CNPJ, the state
    // code and the protocol checked here were filled in by the component from the loaded document.
    EXPECT_EQ(e.RetInfEvento.cStat, 135);
    EXPECT_EQ(e.InfEvento.CNPJ, kCNPJCertificado);
    EXPECT_EQ(e.InfEvento.cOrgao(), 35);
    EXPECT_EQ(e.InfEvento.detEvento.nProt, n.NFe().procNFe.nProt);
}

// An authorised document loaded again is sent with the signature in its
// NFe, and comes back wrapped with the new protocol.
TEST_F(Operacoes, EnviarTakesALoadedAuthorisedDocument) {
    // The other tests work with model 65, as the voiding request shows, so the model is switched
    // before the document is created.
    nfe_.Configuracoes().Geral().DefinirModeloDF(TpcnModeloDF::moNFe);
    NotaFiscal& origem = NovaNFe(nfe_);
    origem.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    origem.Assinar();
    // The protocol goes in after signing and before GerarXML, so the text in proc carries both. It
    // is copied out before Clear drops the original document.
    Autorizar(origem.NFe());
    const std::string proc = origem.GerarXML();
    nfe_.NotasFiscais().Clear();

    ASSERT_TRUE(nfe_.NotasFiscais().LoadFromString(proc));
    ASSERT_TRUE(nfe_.Enviar("1", false, true));
    EXPECT_TRUE(Diario().back().TudoOk()) << ::testing::PrintToString(Diario().back().Verificacoes());
    const NotaFiscal& n = nfe_.NotasFiscais()[0];
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    // This is the protocol the document had before it was sent; finding another proves that the
    // new answer replaced it.
    EXPECT_NE(n.NFe().procNFe.nProt, "135260000012345");
    ConferirSchema(n.XMLOriginal(), "procNFe_v4.00.xsd");
    ConferirAssinatura(n.XMLOriginal());
}

TEST_F(Operacoes, CancelamentoKeepsTheTransportsMessage) {
    NFCe(440);
    ASSERT_TRUE(nfe_.Enviar("1", false, true));
    // Only the event service is made to fail. The situation query before it is answered normally,
    // so the error raised must come from the second request.
    sefaz_->Roteiro("RecepcaoEvento", {R"({"http": 500, "xMotivo": "Falha simulada do transporte"})"});
    const std::string erro = MensagemErro<DOREvEZaRererevoz>(
        [&] { nfe_.Cancelamento("Venda cancelada pelo cliente no caixa", 8); });
    EXPECT_NE(Trim(erro), "");
    // The HTTP status has to survive into the message, so the user sees the transport's failure
    // and not a blank or general text.
    EXPECT_NE(erro.find("500"), std::string::npos) << erro;
    EXPECT_EQ(Diario().back()["servico"], "RecepcaoEvento");

    // an answered but refused batch gives the authority's reason
    sefaz_->Roteiro("RecepcaoEvento", {R"({"cStat": 491, "xMotivo": "Rejeição: lote recusado"})"});
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>(
                  [&] { nfe_.Cancelamento("Venda cancelada pelo cliente no caixa", 9); }),
              "Rejeição: lote recusado");

    // Without a document there is no key to cancel, so the call is refused with its own message.
    nfe_.NotasFiscais().Clear();
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>(
                  [&] { nfe_.Cancelamento("Venda cancelada pelo cliente no caixa", 9); }),
              "ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
}

TEST_F(Operacoes, EnviarEventoCompletesFromTheLoadedDocuments) {
    NotaFiscal& n = NFCe(450);
    ASSERT_TRUE(nfe_.Enviar("1", false, true));
    const std::string chave = n.NumID();

    // sequence 0 goes as 1, the batch id whole, the protocol from the document
    TInfEvento& e = Evento(teCancelamento, chave);
    // Both fields are left for the component to complete: sequence 0 becomes 1, and the empty CNPJ
    // becomes the issuer's.
    e.nSeqEvento = 0;
    e.CNPJ.clear();
    // 2612211414 is above 2147483647, the largest signed 32-bit value. Held in such an integer it
    // would turn into -1682755882, so the request text is searched for the exact digits.
    EXPECT_TRUE(nfe_.EnviarEvento(2612211414));
    const TEntradaDiario enviado = Diario().back();
    EXPECT_NE(enviado["pedido"].find("<idLote>2612211414</idLote>"), std::string::npos);
    EXPECT_NE(enviado["pedido"].find("<nSeqEvento>1</nSeqEvento>"), std::string::npos);
    EXPECT_EQ(e.detEvento.nProt, n.NFe().procNFe.nProt);
    EXPECT_EQ(e.CNPJ, kCNPJCertificado);
    EXPECT_EQ(nfe_.EventoNFe().Evento[0].RetInfEvento.cStat, 135);

    // the protocol from a situation query when the document has none
    nfe_.EventoNFe().Evento.Clear();
    // With the protocol gone from the document, the component has to ask the authority for it.
    n.NFe().procNFe.nProt.clear();
    TInfEvento& c = Evento(teCCe, chave);
    c.nSeqEvento = 1;
    // The cancellation is second on purpose: the protocol must reach the event that needs it, not
    // simply the first in the batch.
    Evento(teCancelamento, chave).nSeqEvento = 2;
    const size_t antes = Diario().size();
    EXPECT_TRUE(nfe_.EnviarEvento(11));
    // One query serves the batch, and it goes out before the events do.
    ASSERT_EQ(Diario().size(), antes + 2);
    EXPECT_EQ(Diario()[antes]["servico"], "NfeConsultaProtocolo");
    EXPECT_EQ(nfe_.EventoNFe().Evento[1].InfEvento.detEvento.nProt, WS().Consulta().Protocolo());

    // an unknown key
    nfe_.EventoNFe().Evento.Clear();
    // The key is given with dots, while the message shows its 44 digits alone: it is stripped
    // before it is looked up among the loaded documents.
    Evento(teCCe, "3526.0398.7654.3200.0198.5500.1000.0012.3410.0001.2349");
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.EnviarEvento(12); }),
              "Não existe NFe com a chave [35260398765432000198550010000012341000012349] carregada");

    // a batch not processed raises, its answer kept
    nfe_.EventoNFe().Evento.Clear();
    Evento(teCCe, chave).nSeqEvento = 3;
    sefaz_->Roteiro("RecepcaoEvento", {R"({"cStat": 491, "xMotivo": "Rejeição: lote recusado"})"});
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.EnviarEvento(13); }), "Rejeição: lote recusado");
    // Though EnviarEvento raised, the parsed answer stays in EnvEvento, so a caller that catches
    // the error can still read the status and the batch id it sent.
    const TRetEventoNFe& r = WS().EnvEvento().EventoRetorno();
    EXPECT_EQ(r.idLote, 13);
    EXPECT_EQ(r.cStat, 491);
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.xMotivo, "Rejeição: lote recusado");

    // with no document loaded the events go as filled
    nfe_.NotasFiscais().Clear();
    nfe_.EventoNFe().Evento.Clear();
    // With an empty document list the key isn't checked against anything, and the CNPJ given here
    // is sent unchanged.
    Evento(teCCe, "35260398765432000198550010000012341000012349").CNPJ = "98765432000198";
    EXPECT_TRUE(nfe_.EnviarEvento(14));
    EXPECT_NE(Diario().back()["pedido"].find("<CNPJ>98765432000198</CNPJ>"), std::string::npos);

    nfe_.EventoNFe().Evento.Clear();
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.EnviarEvento(15); }),
              "ERRO: Nenhum Evento adicionado ao Lote");
    // 21 is one above the limit of 20.
    for (int i = 0; i < 21; ++i) Evento(teCCe, "35260398765432000198550010000012341000012349");
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.EnviarEvento(16); }),
              "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
}

TEST_F(Operacoes, CorrectionLettersVoidingDistributionAndCsc) {
    // Correction letters have an event type of their own. EnviarCartaCorrecao turns them into
    // entries of EventoNFe, which is where the result is read below.
    pcnCCeNFe::TInfEvento& carta = nfe_.CartaCorrecao().CCe.Evento.Add().InfEvento;
    carta.chNFe = "35260398765432000198550010000012341000012349";
    carta.CNPJ = kCNPJCertificado;
    carta.nSeqEvento = 1;
    carta.dhEvento = EncodeDateTime(2026, 3, 9, 14, 35, 0);
    carta.detEvento.xCorrecao = "Complemento do endereco do cliente";
    EXPECT_TRUE(nfe_.EnviarCartaCorrecao(21));
    EXPECT_EQ(nfe_.EventoNFe().Evento[0].InfEvento.tpEvento, teCCe);
    EXPECT_EQ(nfe_.EventoNFe().Evento[0].RetInfEvento.cStat, 135);

    EXPECT_TRUE(nfe_.Inutilizar(kCNPJCertificado, "Numeracao pulada por falha do sistema", 26, 1, 30, 31));
    // No model is passed to Inutilizar, so the 65 in the request is supplied by the component.
    EXPECT_NE(Diario().back()["pedido"].find("<mod>65</mod>"), std::string::npos);

    // A distribution query that is answered but refused raises with the authority's reason. The
    // script covers one answer, so the next call succeeds.
    sefaz_->Roteiro("NFeDistribuicaoDFe", {R"({"cStat": 656, "xMotivo": "Rejeição: Consumo Indevido"})"});
    EXPECT_EQ(
        MensagemErro<DOREvEZaRererevoz>([&] { nfe_.DistribuicaoDFePorUltNSU(35, kCNPJCertificado, "0"); }),
        "Rejeição: Consumo Indevido");
    EXPECT_TRUE(nfe_.DistribuicaoDFePorNSU(35, kCNPJCertificado, "12"));
    // The number 12 goes out padded with zeros to 15 digits.
    EXPECT_NE(Diario().back()["pedido"].find("<NSU>000000000000012</NSU>"), std::string::npos);

    sefaz_->Roteiro("AdministrarCSCNFCe", {R"({"cStat": 460, "xMotivo": "Rejeição: CSC"})"});
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>(
                  [&] { nfe_.AdministrarCSC("12345678", TpcnIndOperacao::ioConsultaCSC, 0, ""); }),
              "Rejeição: CSC");

    // The retired services do nothing but raise. Their text is split by a lone carriage return,
    // which callers comparing the message must match.
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.Download(); }),
              "Após 02/05/2017 o Web Service DownloadNFe foi desativado pela SEFAZ.\rFavor utilizar o método "
              "DistribuicaoDFe.");
    EXPECT_EQ(
        MensagemErro<DOREvEZaRererevoz>([&] {
            nfe_.ConsultaNFeDest(kCNPJCertificado, TpcnIndicadorNFe::inTodas, TpcnIndicadorEmissor::ieTodos,
                                 "");
        }),
        "Após 02/05/2017 o Web Service ConsultaNFeDest foi desativado pela SEFAZ.\rFavor utilizar o método "
        "DistribuicaoDFe.");
}

TEST_F(Operacoes, ConsultarAndThePrintOperations) {
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { nfe_.Consultar(); }),
              "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    NotaFiscal& n = NFCe(460);
    ASSERT_TRUE(nfe_.Enviar("1", false, true));
    // Without a key, Consultar asks about the loaded documents.
    EXPECT_TRUE(nfe_.Consultar());
    EXPECT_EQ(WS().Consulta().cStat(), 100);
    // Copied now because querying by key empties the document list, after which n must not be
    // used.
    const std::string chave = n.NumID();
    sefaz_->Roteiro("NfeConsultaProtocolo", {R"({"http": 500})"});
    EXPECT_ANY_THROW(nfe_.Consultar(chave));
    // The list is empty even though the request failed, so a query by key discards the loaded
    // documents whether or not it gets an answer.
    EXPECT_EQ(nfe_.NotasFiscais().Count(), 0);

    // No printer is linked yet, and each of the four operations must say so rather than call
    // through a null pointer.
    for (auto op : {&TVIVaNFe::ImprimirEvento, &TVIVaNFe::ImprimirEventoPDF, &TVIVaNFe::ImprimirInutilizacao,
                    &TVIVaNFe::ImprimirInutilizacaoPDF})
        EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { (nfe_.*op)(); }), "Componente DANFE não associado.");

    // a stored event loaded back reaches the printer
    nfe_.EventoNFe().Evento.Clear();
    Evento(teCCe, chave);
    ASSERT_TRUE(nfe_.EnviarEvento(31));
    // The stored text is taken and the list cleared, so the event printed below can only have come
    // from reading that text back.
    const std::string proc = nfe_.EventoNFe().Evento[0].RetInfEvento.XML;
    nfe_.EventoNFe().Evento.Clear();
    ASSERT_TRUE(nfe_.EventoNFe().LerXMLFromString(proc));
    ImpressoraGravadora impressora;
    nfe_.DefinirDANFE(&impressora);
    nfe_.ImprimirEvento();
    nfe_.ImprimirInutilizacao();
    EXPECT_EQ(impressora.impressos, (std::vector<std::string>{"EVENTO " + chave, "INUTILIZACAO"}));
}

TEST_F(Operacoes, EnviarEmailEventoAttachesThePrintersPDF) {
    Evento(teCCe, "35260398765432000198550010000012341000012349").nSeqEvento = 1;
    ASSERT_TRUE(nfe_.EnviarEvento(41));
    // The id is read after sending and reduced to digits, the same way the recording printer names
    // its file.
    const std::string id = ExtrairDigitos(nfe_.EventoNFe().Evento[0].InfEvento.id);
    ImpressoraGravadora impressora;
    impressora.DefinirPathPDF(App() + "pdf");
    nfe_.DefinirDANFE(&impressora);
    TServidorSMTPTeste sink;
    TVIVaMail mail;
    mail.Host = "127.0.0.1";
    // The port is the one the local server reports, so the test doesn't rely on a fixed port being
    // free.
    mail.Port = std::to_string(sink.Porta());
    mail.From = "loja@exemplo.com.br";
    nfe_.SetMAIL(&mail);
    const std::vector<std::string> mensagem = {"Segue a carta de correção."};
    nfe_.EnviarEmailEvento("cliente@exemplo.com", "Carta de correção", &mensagem);
    const auto partes = sink.Mensagem().Partes();
    // Two parts: the message text first, then the PDF. The content check shows that the attachment
    // is the very file the linked printer wrote.
    ASSERT_EQ(partes.size(), 2u);
    EXPECT_EQ(partes[1].nome, id + "-procEventoNFe.pdf");
    EXPECT_EQ(partes[1].conteudo, "%PDF-1.4 evento " + id);
    // mail is a local, and the fixture's destructor unlinks only the printer, so this link has to
    // be dropped here.
    nfe_.SetMAIL(nullptr);
}

}  // namespace
}  // namespace pdv

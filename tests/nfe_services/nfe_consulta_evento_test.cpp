// The situation, voiding, cadastre and event clients against the simulated
// tax authority: a POS-like NFC-e authorised, cancelled and queried; voided
// ranges; the cadastre's Mato Grosso form; event batches matched by key.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_cce_nfe.h"
#include "nfe_services/pcn_dist_dfe_int.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "nfe_services/web_services.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/envio_http.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_services/eventos_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/nfe_services/nfe_sefaz_teste.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/sefaz_simulada.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;
using enum TpcnTpEvento;

std::string Verificacoes(const TEntradaDiario& e) {
    // Used as the message of failed checks, and also searched for "assinatura=true", so the
    // name=value form of the printed checks matters.
    return ::testing::PrintToString(e.Verificacoes()) + " " + e["recusa.detalhe"];
}

bool TemArquivo(const std::vector<std::string>& arquivos, const std::string& fim) {
    // Compares only the end of the path. Callers that mean a whole file name start it with "/",
    // because "-nfe.xml" alone would also match a name ending in "-down-nfe.xml".
    return std::any_of(arquivos.begin(), arquivos.end(),
                       [&](const std::string& a) { return TerminaCom(a, fim); });
}

// Prepares signed or authorised documents and event batches on the shared component nfe_, and
// leaves the sending to its web service clients. The helpers return references into the lists of
// nfe_, so a reference must not be used after its list is cleared.
class ServicosSefaz : public NFeComSefaz {
  protected:
    NotaFiscal& NFCeAssinada(int numero) {
        NotaFiscal& n = NovaNFCe(nfe_);
        // The number has to be set before signing, as it is part of the signed content and of the
        // access key. Tests pass different numbers so that their documents get different keys.
        n.NFe().Ide.nNF = numero;
        n.Assinar();
        n.Validar();
        return n;
    }
    // An NFC-e authorised by the simulator, loaded again as signed only.
    NotaFiscal& NFCeAutorizadaRecarregada(int numero, std::string* nProt = nullptr) {
        NotaFiscal& n = NFCeAssinada(numero);
        // Taken before sending, because the authorisation adds its protocol to the document held
        // in memory.
        const std::string assinado = n.XMLAssinado();
        EXPECT_TRUE(WS().Envia("1", true));
        if (nProt) *nProt = n.NFe().procNFe.nProt;
        // Clearing drops every document loaded so far, so references obtained earlier are gone.
        // The protocol number was copied out just before for the same reason. The reloaded
        // document has no protocol and its procNFe.cStat is 0, which leaves the situation query
        // something to fill in.
        nfe_.NotasFiscais().Clear();
        nfe_.NotasFiscais().LoadFromString(assinado);
        return nfe_.NotasFiscais()[0];
    }
    TInfEvento& NovoEvento(TpcnTpEvento tipo, const std::string& chave) {
        // Adds to the batch and never empties it, so a test that sends a second batch clears
        // Evento first. The event id is left alone here; tests read it after sending.
        TInfEvento& e = nfe_.EventoNFe().Evento.Add().InfEvento;
        e.tpEvento = tipo;
        e.chNFe = chave;
        e.CNPJ = kCNPJCertificado;
        e.tpAmb = TpcnTipoAmbiente::taHomologacao;
        e.dhEvento = EncodeDateTime(2026, 3, 9, 14, 35, 0);
        e.nSeqEvento = 1;
        return e;
    }
    TInfEvento& Cancelamento(const std::string& chave, const std::string& nProt) {
        TInfEvento& e = NovoEvento(teCancelamento, chave);
        // The number of the authorisation being cancelled, which the callers get from
        // NFCeAutorizadaRecarregada.
        e.detEvento.nProt = nProt;
        e.detEvento.xJust = "Venda cancelada pelo cliente no caixa";
        return e;
    }
    TInfEvento& CartaCorrecao(const std::string& chave, const std::string& texto) {
        TInfEvento& e = NovoEvento(teCCe, chave);
        e.detEvento.xCorrecao = texto;
        e.detEvento.SetxCondUso("");
        return e;
    }
    bool EnviarEventos(std::int64_t lote = 1) {
        // The batch number appears in the request as idLote and at the start of the saved file
        // names. It is 64 bits wide because the tests use values such as 2612211414, above the
        // 32-bit limit of 2147483647.
        WS().EnvEvento().SetidLote(lote);
        return WS().EnvEvento().Executar();
    }
    TWebServices& WS() { return nfe_.WebServices(); }
};

// --- situation ---------------------------------------------------------------

TEST_F(ServicosSefaz, SituationOfAnAuthorisedDocumentRebuildsAndSavesIt) {
    std::string nProt;
    NotaFiscal& n = NFCeAutorizadaRecarregada(201, &nProt);
    // Makes sure the document starts without a protocol, or the checks below could pass on what
    // the authorisation had left.
    ASSERT_EQ(n.NFe().procNFe.cStat, 0);
    const std::string chave = n.NumID();
    TNFeConsulta& c = WS().Consulta();
    c.SetNFeChave(chave);
    EXPECT_TRUE(c.Executar()) << c.Msg();

    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    EXPECT_EQ(e["mensagem"], "consSitNFe_v4.00");
    EXPECT_EQ(c.cStat(), 100);
    EXPECT_EQ(c.Protocolo(), nProt);
    // An offset of -180 minutes is the -03:00 of the answer's time stamp, kept apart from the
    // local date and time.
    EXPECT_EQ(c.DhRecbtoOffsetMinutos(), std::optional<int>(-180));
    // The client finds the document in the component's list by its key and writes the protocol
    // into it, so n sees the result without being loaded again.
    const TProcNFe& p = n.NFe().procNFe;
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.nProt, nProt);
    EXPECT_EQ(p.chNFe, chave);
    EXPECT_EQ(p.dhRecbtoOffsetMinutos, std::optional<int>(-180));
    // The text is no longer the bare signed NFC-e: the signed document and the protocol received
    // have been joined into one that fits the authorised document's schema.
    ConferirSchema(n.XMLOriginal(), "procNFe_v4.00.xsd");
    // This text is built when the answer brings events, and here there are none.
    EXPECT_TRUE(c.RetNFeDFe().empty());
    EXPECT_TRUE(TemArquivo(ArquivosEm(App() + "docs/"), "/" + chave + "-nfe.xml"));
}

TEST_F(ServicosSefaz, UnknownKeyAnswers217AndWritesNothing) {
    // Signed but never sent, so the simulator does not know its key.
    NotaFiscal& n = NFCeAssinada(202);
    // Signing and validating may already have written files, so the listing taken here is
    // subtracted from the later one.
    const auto antes = ArquivosEm(App() + "docs/");
    TNFeConsulta& c = WS().Consulta();
    c.SetNFeChave(n.NumID());
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.cStat(), 217);
    // The refused status still reaches the document, but no protocol number does, so cStat alone
    // does not mean that a protocol exists.
    EXPECT_EQ(n.NFe().procNFe.cStat, 217);
    EXPECT_TRUE(n.NFe().procNFe.nProt.empty());
    // only the request and the answer, no document
    std::vector<std::string> novos;
    for (const auto& a : ArquivosEm(App() + "docs/"))
        if (std::find(antes.begin(), antes.end(), a) == antes.end())
            novos.push_back(fs::path(a).filename().string());
    // Sorted so that the comparison does not depend on the order in which the folder is listed.
    std::sort(novos.begin(), novos.end());
    EXPECT_EQ(novos, (std::vector<std::string>{n.NumID() + "-ped-sit.xml", n.NumID() + "-sit.xml"}));
}

TEST_F(ServicosSefaz, DigestComparedRegardlessOfCase) {
    NotaFiscal& n = NFCeAutorizadaRecarregada(203);
    const std::string digest = n.NFe().signature.DigestValue;
    // The scripted answer carries the document's own digest in capitals, so the two texts differ
    // in nothing but case and the query must accept them.
    sefaz_->Roteiro("NfeConsultaProtocolo", {R"({"digVal": ")" + MaiusculasAscii(digest) + R"("})"});
    WS().Consulta().SetNFeChave(n.NumID());
    EXPECT_TRUE(WS().Consulta().Executar());
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);

    // A digest of other content has to stop the query with an error that names the document, since
    // the answer would belong to a different text under the same key.
    sefaz_->Roteiro("NfeConsultaProtocolo", {R"({"digVal": "b3V0cm8gZGlnZXN0"})"});
    EXPECT_NE(MensagemErro<DOREvEZaRererevoz>([&] {
                  WS().Consulta().Executar();
              }).find("DigestValue do documento " + n.NumID() + " não confere."),
              std::string::npos);
}

TEST_F(ServicosSefaz, KeySetter) {
    NotaFiscal& n = NFCeAssinada(204);
    const std::string chave = n.NumID();
    std::string formatada;
    // Cuts the 44 digits into eleven groups of four with a space between them. At i = 40 the sum i
    // + 4 is no longer below 44, so no space follows the last group.
    for (size_t i = 0; i < chave.size(); i += 4)
        formatada += chave.substr(i, 4) + (i + 4 < chave.size() ? " " : "");
    std::string digitoErrado = chave;
    // Changes the check digit, to '1' if it was '0' and to '0' otherwise, so the key is always
    // wrong while its length stays right.
    digitoErrado.back() = digitoErrado.back() == '0' ? '1' : '0';
    // What the helper returns when nothing is thrown. Using it as the expected value lets accepted
    // and refused keys share one table.
    const std::string kSemErro = MensagemErro<EVIVaNFeException>([] {});
    struct Caso {
        std::string valor, chave, erro;
    } casos[] = {
        {chave, chave, kSemErro},
        {formatada, chave, kSemErro},
        {digitoErrado, chave, "Chave \"" + digitoErrado + "\" inválida."},
        {"abc", chave, "Chave \"abc\" inválida."},
        {chave.substr(0, 43), chave, "Chave \"" + chave.substr(0, 43) + "\" inválida."},
    };
    TNFeConsulta& c = WS().Consulta();
    // Starts from a good key, so the refused values can be seen to leave the earlier one in place.
    c.SetNFeChave(chave);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor);
        EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { c.SetNFeChave(caso.valor); }), caso.erro);
        EXPECT_EQ(c.NFeChave(), caso.chave);
    }
}

// --- events --------------------------------------------------------------------

TEST_F(ServicosSefaz, CancellationOfTheAuthorisedNFCeAndItsSituation) {
    std::string nProt;
    NotaFiscal& n = NFCeAutorizadaRecarregada(210, &nProt);
    const std::string chave = n.NumID();
    Cancelamento(chave, nProt);
    EXPECT_TRUE(EnviarEventos(2612211414)) << WS().EnvEvento().Msg();

    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    EXPECT_EQ(e["secao"], "NFCe_SP_H");
    EXPECT_EQ(e["mensagem"], "envEvento_v1.00");
    EXPECT_NE(Verificacoes(e).find("assinatura=true"), std::string::npos);
    EXPECT_NE(e["pedido"].find("<idLote>2612211414</idLote>"), std::string::npos);
    // The search starts at position 5 to pass over the declaration that opens the request. A later
    // match would be the declaration of a signed event left inside the batch, which is not allowed
    // in the middle of an XML document.
    EXPECT_EQ(e["pedido"].find("<?xml", 5), std::string::npos);
    // The journal numbers its checks, so the loop runs until an index has no name. The flag stays
    // false if the cancellation schema was never applied, which a plain TudoOk would not reveal.
    bool schemaCancelamento = false;
    for (int i = 0; e.Tem("verificacoes." + std::to_string(i) + ".nome"); ++i)
        if (e["verificacoes." + std::to_string(i) + ".detalhe"] == "envEventoCancNFe_v1.00.xsd")
            schemaCancelamento = e["verificacoes." + std::to_string(i) + ".ok"] == "true";
    EXPECT_TRUE(schemaCancelamento) << Verificacoes(e);

    const TNFeEnvEvento& env = WS().EnvEvento();
    // The batch and its events have separate results: 128 says that the batch was processed, and
    // 135 below says that this event was registered.
    EXPECT_EQ(env.cStat(), 128);
    EXPECT_EQ(nfe_.EventoNFe().idLote, 2612211414);
    const TRetInfEvento& r = nfe_.EventoNFe().Evento[0].RetInfEvento;
    EXPECT_EQ(r.cStat, 135);
    EXPECT_EQ(r.nProt.size(), 15u);
    EXPECT_EQ(r.dhRegEventoOffsetMinutos, std::optional<int>(-180));
    // The proof joins the event as sent with its answer, and the signature inside must still
    // verify after the joining.
    ConferirSchema(r.XML, "procEventoCancNFe_v1.00.xsd");
    ConferirAssinaturaEvento(r.XML);
    ASSERT_FALSE(r.NomeArquivo.empty());
    // The file name is made of the digits of the event id followed by the suffix, without the
    // letters that open the id.
    EXPECT_TRUE(TerminaCom(r.NomeArquivo,
                           ExtrairDigitos(nfe_.EventoNFe().Evento[0].InfEvento.id) + "-procEventoNFe.xml"));
    // Compared byte for byte, so a changed encoding or line end in the saved file would fail.
    EXPECT_EQ(LerArquivoBinario(r.NomeArquivo), r.XML);
    EXPECT_EQ(env.EventoRetorno().retEvento[0].RetInfEvento.XML, r.XML);
    // the request and answer files of the batch go to the event folder
    EXPECT_TRUE(TemArquivo(ArquivosEm(App() + "docs/"), "/2612211414-ped-eve.xml") ||
                !nfe_.Configuracoes().Geral().Salvar);

    // the situation now answers 101 with the event; the document keeps its XML
    const TProcNFe antes = n.NFe().procNFe;
    const std::string xmlAntes = n.XMLOriginal();
    TNFeConsulta& c = WS().Consulta();
    c.SetNFeChave(chave);
    EXPECT_TRUE(c.Executar()) << c.Msg();
    EXPECT_EQ(c.cStat(), 101);
    // For a cancelled document the client reports the number, date and reason of the cancellation
    // event, not those of the authorisation.
    EXPECT_EQ(c.Protocolo(), r.nProt);
    EXPECT_EQ(c.DhRecbto(), r.dhRegEvento);
    EXPECT_EQ(c.Msg(), r.xMotivo);
    ASSERT_EQ(c.procEventoNFe().Count(), 1);
    // In the document itself only cStat moves to 101. The protocol number and date of the
    // authorisation stay as they were.
    TProcNFe esperado = antes;
    esperado.cStat = 101;
    EXPECT_EQ(n.NFe().procNFe, esperado);
    EXPECT_EQ(n.XMLOriginal(), xmlAntes);
    EXPECT_TRUE(c.RetNFeDFe().empty() == false);
    ConferirXml(c.RetNFeDFe(), "");
}

TEST_F(ServicosSefaz, SituationWithEventsWritesTheDocumentWithItsEvents) {
    nfe_.Configuracoes().Geral().AtualizarXMLCancelado = true;
    std::string nProt;
    NotaFiscal& n = NFCeAutorizadaRecarregada(211, &nProt);
    const std::string chave = n.NumID();
    Cancelamento(chave, nProt);
    ASSERT_TRUE(EnviarEventos(7));
    // the situation of a document authorised again: its protocol and the event
    sefaz_->Roteiro("NfeConsultaProtocolo", {R"({"cStat": 100})"});
    TNFeConsulta& c = WS().Consulta();
    c.SetNFeChave(chave);
    EXPECT_TRUE(c.Executar()) << c.Msg();
    ASSERT_FALSE(c.RetNFeDFe().empty());
    ConferirXml(c.RetNFeDFe(), "");
    // The joined file holds the document and its protocol as the two children of procNFe, and the
    // events in a group of their own beside it.
    EXPECT_EQ(XPathTexto(c.RetNFeDFe(), "count(/NFeDFe/procNFe/*)"), "2");
    EXPECT_EQ(XPathTexto(c.RetNFeDFe(), "count(/NFeDFe/procEventoNFe/*[local-name()='procEventoNFe'])"), "1");
    const auto arquivos = ArquivosEm(App() + "docs/");
    EXPECT_TRUE(TemArquivo(arquivos, "/" + chave + "-NFeDFe.xml")) << ::testing::PrintToString(arquivos);
}

TEST_F(ServicosSefaz, TwoEventsAnsweredInReverseOrderDuplicateAndEscapedText) {
    NotaFiscal& a = NFCeAssinada(220);
    NotaFiscal& b = NFCeAssinada(221);
    // The characters & and < have to be escaped in the request and come back unchanged when the
    // proof is parsed, which is checked further down.
    CartaCorrecao(a.NumID(), "Troca do endereco: Rua A & B <fundos>");
    CartaCorrecao(b.NumID(), "Complemento do endereco do cliente");
    // The answers come back in the opposite order, so a client that paired them with the events by
    // position would give each event the other's result.
    sefaz_->Roteiro("RecepcaoEvento", {R"({"inverter": true})"});
    EXPECT_TRUE(EnviarEventos(3));
    EXPECT_TRUE(Diario().back().TudoOk()) << Verificacoes(Diario().back());
    const auto& ev = nfe_.EventoNFe().Evento;
    ASSERT_EQ(ev.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TRetInfEvento& r = ev[i].RetInfEvento;
        EXPECT_EQ(r.cStat, 135);
        ConferirXml(r.XML, "");
        ConferirAssinaturaEvento(r.XML);
        // The answer stored inside each proof has to carry the key of the event it was attached
        // to.
        EXPECT_EQ(
            XPathTexto(r.XML,
                       "//*[local-name()='retEvento']/*[local-name()='infEvento']/*[local-name()='chNFe']"),
            ev[i].InfEvento.chNFe);
        EXPECT_EQ(XPathTexto(r.XML, "//*[local-name()='retEvento']/*/*[local-name()='nProt']"), r.nProt);
    }
    // Equal numbers would mean that one answer had been given to both events.
    EXPECT_NE(ev[0].RetInfEvento.nProt, ev[1].RetInfEvento.nProt);
    EXPECT_EQ(XPathTexto(ev[0].RetInfEvento.XML, "//*[local-name()='xCorrecao']"),
              "Troca do endereco: Rua A & B <fundos>");

    // the same correction letter again: 573, no proof, no file
    nfe_.EventoNFe().Evento.Clear();
    CartaCorrecao(b.NumID(), "Complemento do endereco do cliente");
    const size_t antes = ArquivosEm(App() + "docs/").size();
    // Executar returns true although the one event in the batch is refused with 573, so callers
    // have to look at RetInfEvento of each event.
    EXPECT_TRUE(EnviarEventos(4));
    const TRetInfEvento& r = nfe_.EventoNFe().Evento[0].RetInfEvento;
    EXPECT_EQ(r.cStat, 573);
    EXPECT_TRUE(r.XML.empty());
    EXPECT_TRUE(r.NomeArquivo.empty());
    const auto depois = ArquivosEm(App() + "docs/");
    // The first batch already left proofs in the folder, so finding one means nothing by itself.
    // The check fails if a proof is there and more than two files were added, two being the room
    // for a request and its answer.
    EXPECT_FALSE(TemArquivo(depois, "-procEventoNFe.xml") && depois.size() > antes + 2);
}

TEST_F(ServicosSefaz, EventRouting) {
    NotaFiscal& n = NFCeAssinada(230);
    // a recipient manifestation of an NF-e goes to the national environment
    nfe_.Configuracoes().Geral().DefinirModeloDF(TpcnModeloDF::moNFe);
    NotaFiscal& nfe55 = NovaNFe(nfe_);
    nfe55.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nfe55.Assinar();
    // Section NFe_AN_H is expected although the company is in SP, so the event type and not the
    // state decides where this one goes.
    NovoEvento(teManifDestCiencia, nfe55.NumID());
    EXPECT_TRUE(EnviarEventos(5)) << WS().EnvEvento().Msg();
    EXPECT_EQ(Diario().back()["secao"], "NFe_AN_H");
    EXPECT_TRUE(Diario().back().TudoOk()) << Verificacoes(Diario().back());

    // an NFC-e EPEC of a company in SP asks for the EPEC service of its state
    nfe_.Configuracoes().Geral().DefinirModeloDF(TpcnModeloDF::moNFCe);
    nfe_.EventoNFe().Evento.Clear();
    NovoEvento(teEPECNFe, n.NumID());
    // Counted before the attempt, so the last check can show that the error came up before
    // anything was sent.
    const size_t enviados = Diario().size();
    EXPECT_NE(MensagemErro<DOREvEZaRererevoz>([&] { EnviarEventos(6); }).find("\"EventoEPEC\""),
              std::string::npos);
    // The layout was already chosen when the address lookup failed, which shows that the EPEC
    // service was looked for and not the usual event service.
    EXPECT_EQ(WS().EnvEvento().Layout(), TLayOut::LayNFCeEPEC);
    EXPECT_EQ(Diario().size(), enviados);
}

// --- voiding -------------------------------------------------------------------

TEST_F(ServicosSefaz, VoidingARangeAndVoidingItAgain) {
    nfe_.Configuracoes().Geral().Salvar = true;
    nfe_.Configuracoes().Arquivos().PathInu = App() + "inu/";
    // The figures are the year 26, model 65, series 1 and the numbers 10 to 12.
    EXPECT_TRUE(WS().Inutiliza(kCNPJCertificado, "Numeracao pulada por falha do sistema", 26, 65, 1, 10, 12));
    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    EXPECT_EQ(e["mensagem"], "inutNFe_v4.00");
    EXPECT_NE(Verificacoes(e).find("assinatura=true"), std::string::npos);
    // A reference to the client that Inutiliza uses, so the values read after the second call are
    // those of the second answer.
    TNFeInutilizacao& inu = WS().Inutilizacao();
    EXPECT_EQ(inu.cStat(), 102);
    EXPECT_EQ(inu.Protocolo.size(), 15u);
    EXPECT_EQ(inu.dhRecbtoOffsetMinutos(), std::optional<int>(-180));
    ConferirSchema(inu.XML_ProcInutNFe(), "procInutNFe_v4.00.xsd");
    const std::string prefixo = ExtrairDigitos(inu.ID);
    EXPECT_TRUE(TerminaCom(inu.NomeArquivo, "/" + prefixo + "-procInutNFe.xml"));
    EXPECT_EQ(LerArquivoBinario(inu.NomeArquivo), inu.XML_ProcInutNFe());
    // request and answer in the save folder and in the voiding folder
    const auto arquivos = ArquivosEm(App());
    EXPECT_TRUE(IniciaCom(inu.NomeArquivo, App() + "inu/")) << inu.NomeArquivo;
    // Two copies of the request are expected, one below the save folder and one below PathInu.
    EXPECT_EQ(
        std::count_if(arquivos.begin(), arquivos.end(),
                      [&](const std::string& a) { return TerminaCom(a, "/" + prefixo + "-ped-inu.xml"); }),
        2)
        << ::testing::PrintToString(arquivos);

    // A refused voiding leaves Inutiliza as an exception that carries the reason given by the
    // authority, so the status has to be read from the client afterwards.
    const std::string erro = MensagemErro<DOREvEZaRererevoz>([&] {
        WS().Inutiliza(kCNPJCertificado, "Numeracao pulada por falha do sistema", 26, 65, 1, 10, 12);
    });
    EXPECT_EQ(inu.cStat(), 563);
    EXPECT_NE(erro.find(inu.xMotivo()), std::string::npos);
    ConferirSchema(inu.XML_ProcInutNFe(), "procInutNFe_v4.00.xsd");
    // After the refusal the text in memory and the file on disk must still be the same valid
    // proof, so neither may be changed without the other.
    EXPECT_EQ(LerArquivoBinario(inu.NomeArquivo), inu.XML_ProcInutNFe());
}

TEST_F(ServicosSefaz, VoidingChecksBeforeSending) {
    const std::string quatorze = "  Quatorze letra  ";  // 14 characters once trimmed
    ASSERT_EQ(Trim(quatorze).size(), 14u);
    EXPECT_EQ(
        MensagemErro<DOREvEZaRererevoz>([&] { WS().Inutilizacao().SetJustificativa(quatorze); }),
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
        "caracteres");
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { WS().Inutilizacao().SetJustificativa("   "); }),
              "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    // Exactly 15 characters once trimmed, the smallest length accepted. The expected value is what
    // the helper gives for code that throws nothing.
    EXPECT_EQ(
        MensagemErro<DOREvEZaRererevoz>([&] { WS().Inutilizacao().SetJustificativa(" Quinze letras.. "); }),
        MensagemErro<DOREvEZaRererevoz>([] {}));
    EXPECT_EQ(WS().Inutilizacao().Justificativa(), "Quinze letras..");

    // The punctuation is removed before the check, as the message shows, and the number fails on
    // its last two digits, 00 where 95 would be right.
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] {
                  WS().Inutiliza("12.345.678/0001-00", "Numeracao pulada por falha", 26, 65, 1, 1, 1);
              }),
              "CNPJ: 12345678000100, inválido.");
    EXPECT_EQ(MensagemErro<EVIVaNFeException>(
                  [&] { WS().Inutiliza(kCNPJCertificado, "Numeracao pulada por falha", 26, 59, 1, 1, 1); }),
              "Modelo Inválido: 59");
    // An empty journal proves that each of the refusals above came before any request.
    EXPECT_TRUE(Diario().empty());
}

// --- cadastre ------------------------------------------------------------------

TEST_F(ServicosSefaz, CadastreOfMatoGrossoTakesTheWrapperAndPutsTheBodyBack) {
    TNFeConsultaCadastro& cad = WS().ConsultaCadastro();
    cad.UF = "mt";
    // The query takes one kind of identification at a time: setting the CNPJ clears the IE set
    // just before, while setting an empty CPF leaves the CNPJ alone. The order of these calls
    // therefore matters.
    cad.SetIE("131234567");
    cad.SetCNPJ("12345678000195");
    EXPECT_TRUE(cad.IE().empty());
    cad.SetCPF("");
    EXPECT_EQ(cad.CNPJ(), "12345678000195");
    EXPECT_TRUE(cad.Executar()) << cad.Msg();
    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    // The state asked about picks the service, not the state of the company, and "mt" in small
    // letters is accepted.
    EXPECT_EQ(e["secao"], "NFCe_MT_H");
    EXPECT_EQ(e["corpo.elemento"], "consultaCadastro");
    EXPECT_EQ(e["corpo.interno"], "nfeDadosMsg");
    EXPECT_EQ(e["mensagem"], "ConsCad_v2.00");
    EXPECT_EQ(cad.cStat(), 111);
    EXPECT_EQ(cad.RetConsCad().InfCad.Count(), 1);
    // The extra element around the body belongs to this one call. If it stayed on the client, the
    // next query, to SP, would be sent inside it too.
    EXPECT_EQ(cad.BodyElement(), "nfeDadosMsg");

    // another state, several establishments
    cad.UF = "SP";
    sefaz_->Roteiro("NfeConsultaCadastro", {R"({"cadastros": 2})"});
    EXPECT_TRUE(cad.Executar());
    // The status 112 stands for several establishments, where the single one above gave 111.
    EXPECT_EQ(cad.cStat(), 112);
    EXPECT_EQ(Diario().back()["corpo.elemento"], "nfeDadosMsg");
    EXPECT_EQ(cad.RetConsCad().InfCad.Count(), 2);
}

// --- raw send --------------------------------------------------------------------

TEST_F(ServicosSefaz, RawSendReadsAnyPrefixAndTakesTheVersionFromTheRoot) {
    nfe_.Configuracoes().Geral().DefinirVersaoDF(TpcnVersaoDF::ve310);
    TNFeEnvioWebService& ws = WS().EnvioWebService();
    ws.URLEnvio = sefaz_->Url("/ws/NFCe_SP_H/NfeStatusServico_3.10");
    ws.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";
    ws.XMLEnvio =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><consStatServ "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
        "versao=\"3.10\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    // Makes the answer use another prefix for its envelope, so the client must find the body by
    // its name and not by a fixed prefix.
    sefaz_->Roteiro("NfeStatusServico", {R"({"prefixo": "env"})"});
    EXPECT_TRUE(ws.Executar()) << ws.Msg();
    EXPECT_EQ(ws.Versao(), "3.10");
    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    // The XML handed in has no versaoDados element, so the client adds it to the header itself.
    EXPECT_NE(e["pedido"].find("<versaoDados>3.10</versaoDados>"), std::string::npos) << e["pedido"];
    // The client returns what is inside the body of the answer, starting at the result element,
    // with the envelope already taken off.
    EXPECT_TRUE(IniciaCom(ws.RetWS(), "<nfeStatusServicoNF2Result")) << ws.RetWS();
    EXPECT_NE(ws.RetWS().find("<cStat>107</cStat>"), std::string::npos);
    EXPECT_EQ(ws.Status(), TStatusVIVaNFe::stEnvioWebService);
}

// --- distribution ----------------------------------------------------------------

std::string JsonTexto(const std::string& s) {
    // Escapes only quotes and backslashes. A line break or another control character would make
    // the JSON invalid, so the XML passed in must not contain any.
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

// Digits 7 to 20 of an access key are the issuer's CNPJ, here 98765432000198, the same one that
// the summaries below declare.
const char* const kChaveTerceiro = "35260398765432000198550010000012341000012349";

std::string ResNFe(const std::string& chave) {
    // The key is inserted as it comes, which lets a test build a summary with a malformed one. The
    // name holds an escaped ampersand, so readers have to turn it back into "Fornecedor & Filhos".
    return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave +
           "</chNFe><CNPJ>98765432000198</CNPJ><xNome>Fornecedor &amp; Filhos</xNome><IE>110042490114</IE>"
           "<dhEmi>2026-03-02T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>150.25</vNF>"
           "<digVal>bm9uZQ==</digVal><dhRecbto>2026-03-02T10:00:05-03:00</dhRecbto>"
           "<nProt>135260000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

std::string ResEvento(const std::string& chave) {
    // The event type 110111, the key and the sequence number 1 are the parts from which the
    // distribution client makes the file name.
    return "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
           "<CNPJ>98765432000198</CNPJ><chNFe>" +
           chave +
           "</chNFe><dhEvento>2026-03-03T09:00:00-03:00</dhEvento>"
           "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento>"
           "<dhRecbto>2026-03-03T09:00:02-03:00</dhRecbto><nProt>135260000000002</nProt></resEvento>";
}

std::string Documento(const std::string& schema, const std::string& xml) {
    return "{\"schema\": " + JsonTexto(schema) + ", \"xml\": " + JsonTexto(xml) + "}";
}

TEST(DistDFeIntEscrita, QueryGroupsAndNSUs) {
    // NSU wins over the key, and the key over ultNSU, so exactly one query group is written.
    // Numbers are trimmed and padded to 15 digits: "15" becomes 000000000000015, and 2147483648
    // shows that they are not cut to 32 bits. A cUFAutor of 0 is left out, and 11 digits are
    // written as CPF instead of CNPJ.
    struct Caso {
        const char* nome;
        std::string NSU, chNFe, ultNSU;
        int cUFAutor;
        std::string CNPJCPF, esperado;
        bool semAlerta;
    } casos[] = {
        {"ultimo vazio", "", "", "", 35, "12345678000195",
         "<cUFAutor>35</cUFAutor><CNPJ>12345678000195</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></"
         "distNSU>",
         true},
        {"NSU primeiro", "15", kChaveTerceiro, "99", 0, "12345678000195",
         "<CNPJ>12345678000195</CNPJ><consNSU><NSU>000000000000015</NSU></consNSU>", true},
        {"chave", "", kChaveTerceiro, "99", 0, "12345678909",
         "<CPF>12345678909</CPF><consChNFe><chNFe>" + std::string(kChaveTerceiro) + "</chNFe></consChNFe>",
         true},
        {"acima de 32 bits", "", "", " 2147483648 ", 0, "12345678000195",
         "<CNPJ>12345678000195</CNPJ><distNSU><ultNSU>000002147483648</ultNSU></distNSU>", true},
        {"quinze digitos", "", "", "999999999999999", 0, "12345678000195",
         "<CNPJ>12345678000195</CNPJ><distNSU><ultNSU>999999999999999</ultNSU></distNSU>", true},
        {"nao numero", "", "", "12a", 0, "12345678000195",
         "<CNPJ>12345678000195</CNPJ><distNSU><ultNSU>12a</ultNSU></distNSU>", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TDistDFeInt d;
        d.Versao = "1.01";
        d.tpAmb = TpcnTipoAmbiente::taHomologacao;
        d.NSU = c.NSU;
        d.chNFe = c.chNFe;
        d.ultNSU = c.ultNSU;
        d.cUFAutor = c.cUFAutor;
        d.CNPJCPF = c.CNPJCPF;
        // The result tells whether there were alerts, not whether there is XML: for "12a" the text
        // is still written, value unchanged.
        EXPECT_EQ(d.GerarXML(), c.semAlerta);
        EXPECT_EQ(d.Gerador.ArquivoFormatoXML,
                  "<nfeDadosMsg><distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                  "<tpAmb>2</tpAmb>" +
                      c.esperado + "</distDFeInt></nfeDadosMsg>");
        // The schema describes distDFeInt, so the nfeDadosMsg element around it is taken off
        // before validating.
        if (c.semAlerta)
            ConferirSchema(LerConteudoTag(d.Gerador.ArquivoFormatoXML, "nfeDadosMsg"),
                           "distDFeInt_v1.01.xsd");
        else
            EXPECT_NE(d.Gerador.ListaDeAlertas.front().find("Conteúdo inválido"), std::string::npos);
    }
}

TEST(RetDistDFeIntLeitura, UndecodableContentRaisesAndKeepsTheEarlierItems) {
    TRetDistDFeInt r;
    r.Leitor.Arquivo =
        "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
        "<cStat>138</cStat><xMotivo>Documento localizado</xMotivo><ultNSU>000000000000002</ultNSU>"
        "<maxNSU>000000000000009</maxNSU><loteDistDFeInt><docZip NSU=\"000000000000001\" "
        "schema=\"resNFe_v1.01.xsd\">" +
        Base64Encode(Comprimir(ResNFe(kChaveTerceiro), TFormatoCompressao::Gzip)) +
        "</docZip><docZip NSU=\"000000000000002\" schema=\"resNFe_v1.01.xsd\">" +
        Base64Encode("isto não é gzip") + "</docZip></loteDistDFeInt></retDistDFeInt>";
    // The second content is valid Base64 but not compressed data, so decoding works and
    // decompression fails.
    EXPECT_THROW(r.LerXml(), std::runtime_error);
    // The broken item was already added when its content failed, so the list counts two. Code that
    // catches the error has to expect a last item that is not filled in.
    ASSERT_EQ(r.docZip.Count(), 2);
    EXPECT_EQ(r.docZip[0].resNFe.chNFe, kChaveTerceiro);
    EXPECT_EQ(r.docZip[0].resNFe.vNF, Currency::FromDouble(150.25));
    EXPECT_EQ(r.docZip[0].resNFe.xNome, "Fornecedor & Filhos");
    EXPECT_EQ(r.docZip[0].schema, TSchemaNFe::schresNFe);
    EXPECT_EQ(r.ultNSU, "000000000000002");
    EXPECT_EQ(r.maxNSU, "000000000000009");

    // a document that inflates past the cap is a failed read, refused quickly
    TRetDistDFeInt b;
    // One byte more than the limit, all zeros, which compresses to a small text and so fits easily
    // in an answer.
    b.Leitor.Arquivo =
        "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">" +
        Base64Encode(Comprimir(std::string(kLimiteDescompressao + 1, '\0'), TFormatoCompressao::Gzip)) +
        "</docZip></retDistDFeInt>";
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(b.LerXml(), std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));

    // fifty documents each below the cap of one pass the cap of the answer
    // after the second
    TRetDistDFeInt c;
    // Two documents of 63 MiB make 126, still below the 128 MiB allowed for the whole answer. The
    // third would make 189, so reading stops there, with three items in the list and the other 47
    // never opened.
    const std::string zeros =
        Base64Encode(Comprimir(std::string(63u * 1024 * 1024, '\0'), TFormatoCompressao::Gzip));
    c.Leitor.Arquivo = "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat>";
    for (int i = 1; i <= 50; ++i)
        c.Leitor.Arquivo +=
            "<docZip NSU=\"" + std::to_string(i) + "\" schema=\"resNFe_v1.01.xsd\">" + zeros + "</docZip>";
    c.Leitor.Arquivo += "</retDistDFeInt>";
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { c.LerXml(); }),
              "Os documentos da resposta excedem, descomprimidos, o limite de 128 MiB");
    EXPECT_EQ(c.docZip.Count(), 3);

    TRetDistDFeInt vazio;
    vazio.Leitor.Arquivo = "<retDistDFeInt versao=\"1.01\"><cStat>137</cStat></retDistDFeInt>";
    // An answer without documents is a good read that gives an empty list, while another root
    // element gives false and raises nothing.
    EXPECT_TRUE(vazio.LerXml());
    EXPECT_EQ(vazio.docZip.Count(), 0);
    TRetDistDFeInt semRaiz;
    semRaiz.Leitor.Arquivo = "<outro/>";
    EXPECT_FALSE(semRaiz.LerXml());
}

TEST_F(ServicosSefaz, DistributionNamesFoldersAndSavesEachKind) {
    // The summaries are written by hand here, so they are checked against the schemas before the
    // simulator hands them out.
    ConferirSchema(ResNFe(kChaveTerceiro), "resNFe_v1.01.xsd");
    ConferirSchema(ResEvento(kChaveTerceiro), "resEvento_v1.01.xsd");
    // a complete document and a complete event of this company's own
    std::string nProt;
    NotaFiscal& n = NFCeAutorizadaRecarregada(240, &nProt);
    // The reloaded document is signed but has no protocol. The situation query adds it, which
    // gives the complete text that is distributed below.
    WS().Consulta().SetNFeChave(n.NumID());
    ASSERT_TRUE(WS().Consulta().Executar());
    const std::string nfeProc = n.XMLOriginal();
    Cancelamento(n.NumID(), nProt);
    ASSERT_TRUE(EnviarEventos(9));
    const std::string procEvento = nfe_.EventoNFe().Evento[0].RetInfEvento.XML;
    const std::string idEvento = ExtrairDigitos(nfe_.EventoNFe().Evento[0].InfEvento.id);
    // Removes what the preparation saved, so the listing taken later shows files of the
    // distribution alone.
    fs::remove_all(App() + "docs/");

    auto& arquivos = nfe_.Configuracoes().Arquivos();
    arquivos.SalvarEvento = false;
    // Five documents: two summaries of another issuer, the complete NFC-e and event prepared
    // above, and a summary whose key holds path separators. The last one must be read but give
    // neither a name nor a file.
    sefaz_->Roteiro(
        "NFeDistribuicaoDFe",
        {"{\"ultNSU\": \"000000000000005\", \"maxNSU\": \"000000000000005\", \"documentos\": [" +
         Documento("resNFe_v1.01.xsd", ResNFe(kChaveTerceiro)) + ", " +
         Documento("resEvento_v1.01.xsd", ResEvento(kChaveTerceiro)) + ", " +
         Documento("procNFe_v4.00.xsd", XMLSemDeclaracao(nfeProc)) + ", " +
         Documento("procEventoNFe_v1.00.xsd", XMLSemDeclaracao(procEvento)) + ", " +
         Documento("resNFe_v1.01.xsd", ResNFe("3526../../../../etc/passwd00000000000000000")) + "]}"});
    TDistribuicaoDFe& d = WS().DistribuicaoDFe();
    d.CNPJCPF = kCNPJCertificado;
    d.cUFAutor = 35;
    d.ultNSU = "2147483648";
    EXPECT_TRUE(d.Executar()) << d.Msg();

    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    EXPECT_EQ(e["secao"], "NFCe_AN_H");
    EXPECT_EQ(e["corpo.elemento"], "nfeDistDFeInteresse");
    EXPECT_EQ(e["mensagem"], "distDFeInt_v1.01");
    EXPECT_NE(e["pedido"].find("<ultNSU>000002147483648</ultNSU>"), std::string::npos);
    EXPECT_EQ(e["resposta.schema"], "ok");

    const TRetDistDFeInt& r = d.retDistDFeInt();
    EXPECT_EQ(r.cStat, 138);
    ASSERT_EQ(r.docZip.Count(), 5);
    // For a complete document the client also fills in the summary fields, so callers can read
    // resNFe whichever of the two forms arrived.
    EXPECT_EQ(r.docZip[2].resNFe.chNFe, n.NumID());
    EXPECT_EQ(r.docZip[2].resNFe.cSitNFe, TSituacaoDFe::snAutorizado);
    EXPECT_EQ(r.docZip[3].procEvento.RetInfEvento.cStat, 135);
    // The name is the event type, the key and the sequence number in two digits, followed by the
    // suffix.
    const std::string resEventoNome = "110111" + std::string(kChaveTerceiro) + "01-resEventoNFe.xml";
    // Names without folders, in the order of the answer. The events are listed even though
    // SalvarEvento is off and no file was written for them, and the fifth document is missing, so
    // four names stand for five items.
    EXPECT_EQ(d.ListaArqs(),
              (std::vector<std::string>{std::string(kChaveTerceiro) + "-resNFe.xml", resEventoNome,
                                        n.NumID() + "-nfe.xml", idEvento + "-procEventoNFe.xml"}));
    const auto salvos = ArquivosEm(App() + "docs/");
    // The folder is asked for with the name and CNPJ of the issuer found in the summary, the same
    // values the client has to use when saving.
    const std::string pastaResumo =
        IncluirBarra(arquivos.GetPathDownload("Fornecedor & Filhos", "98765432000198"));
    EXPECT_NE(std::find(salvos.begin(), salvos.end(), pastaResumo + kChaveTerceiro + "-resNFe.xml"),
              salvos.end())
        << ::testing::PrintToString(salvos);
    EXPECT_TRUE(TemArquivo(salvos, "/" + n.NumID() + "-nfe.xml"));
    EXPECT_FALSE(TemArquivo(salvos, "-resEventoNFe.xml"));
    EXPECT_FALSE(TemArquivo(salvos, "-procEventoNFe.xml"));
    for (const auto& a : salvos) EXPECT_EQ(a.find("passwd"), std::string::npos) << a;
    ConferirSchema(LerArquivoBinario(pastaResumo + kChaveTerceiro + "-resNFe.xml"), "resNFe_v1.01.xsd");

    // with SalvarEvento the events are saved too, in their event folders
    arquivos.SalvarEvento = true;
    sefaz_->Roteiro(
        "NFeDistribuicaoDFe",
        {"{\"documentos\": [" + Documento("resEvento_v1.01.xsd", ResEvento(kChaveTerceiro)) + "]}"});
    EXPECT_TRUE(d.Executar());
    // The list holds only the names of the latest query; those of the first one are gone.
    EXPECT_EQ(d.ListaArqs(), std::vector<std::string>{resEventoNome});
    // Events go to the folder of their type and of the issuer's CNPJ, not to the download folder
    // used for the documents.
    const std::string pastaEvento =
        IncluirBarra(arquivos.GetPathEvento(TpcnTpEvento::teCancelamento, "98765432000198"));
    ConferirSchema(LerArquivoBinario(pastaEvento + resEventoNome), "resEvento_v1.01.xsd");
}

// --- CSC ---------------------------------------------------------------------------

TEST_F(ServicosSefaz, CscQueryNewAndRevocationLeaveNoCodeInFilesOrLog) {
    auto& c = nfe_.Configuracoes();
    // Both kinds of saving are switched on, so the missing files cannot be explained by saving
    // being off.
    c.Geral().Salvar = true;
    c.WebServices().Salvar = true;
    TAdministrarCSCNFCe& csc = WS().AdministrarCSCNFCe();
    csc.RaizCNPJ = "12345678";
    csc.indOP = TpcnIndOperacao::ioNovoCSC;
    EXPECT_TRUE(csc.Executar()) << csc.Msg();
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 151);
    ASSERT_EQ(csc.retAdmCSCNFCe().dadosCsc.Count(), 1);
    // Copied out, because the next call puts another answer into the same object.
    const std::string codigo = csc.retAdmCSCNFCe().dadosCsc[0].codigoCsc;
    const int id = csc.retAdmCSCNFCe().dadosCsc[0].idCsc;
    ASSERT_EQ(codigo.size(), 16u);

    csc.indOP = TpcnIndOperacao::ioConsultaCSC;
    EXPECT_TRUE(csc.Executar());
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 150);
    EXPECT_EQ(csc.retAdmCSCNFCe().dadosCsc[0].codigoCsc, codigo);

    csc.indOP = TpcnIndOperacao::ioRevogaCSC;
    // Revoking needs the identifier and the code together, both taken from the answer to the first
    // call.
    csc.idCsc = id;
    csc.codigoCsc = codigo;
    EXPECT_TRUE(csc.Executar());
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 152);
    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    // The identifier is sent with six digits, so five zeros in front fit as long as it has a
    // single digit.
    EXPECT_NE(e["pedido"].find("<idCsc>00000" + std::to_string(id) + "</idCsc>"), std::string::npos);

    // the request and answer files of another service are there, none of this one
    ASSERT_TRUE(WS().StatusServico().Executar());
    bool algumArquivo = false;
    for (const auto& a : ArquivosEm(App())) {
        // Without this flag an empty folder would pass the loop, and the test would prove nothing.
        algumArquivo = true;
        EXPECT_EQ(LerArquivoBinario(a).find(codigo), std::string::npos) << a;
        EXPECT_EQ(a.find("csc"), std::string::npos) << a;
    }
    EXPECT_TRUE(algumArquivo);
}

// --- download ------------------------------------------------------------------------

TEST_F(ServicosSefaz, DownloadSavesOnlyTheDocumentsFound) {
    std::string nProt;
    NotaFiscal& n = NFCeAutorizadaRecarregada(250, &nProt);
    WS().Consulta().SetNFeChave(n.NumID());
    ASSERT_TRUE(WS().Consulta().Executar());
    const std::string nfeProc = XMLSemDeclaracao(n.XMLOriginal());
    fs::remove_all(App() + "docs/");
    // Changing the model moves the request to the NF-e section of the national environment,
    // although the document prepared above is an NFC-e.
    nfe_.Configuracoes().Geral().DefinirModeloDF(TpcnModeloDF::moNFe);
    TDownloadNFe& pedido = nfe_.DownloadNFe().Download;
    pedido.CNPJ = kCNPJCertificado;
    pedido.Chaves.Add().chNFe = n.NumID();
    // The scripted answer contains the first key only, so this one shows how a document that is
    // not found comes back.
    pedido.Chaves.Add().chNFe = kChaveTerceiro;
    sefaz_->Roteiro("NfeDownloadNF", {"{\"documentos\": [{\"chNFe\": \"" + n.NumID() +
                                      "\", \"xml\": " + JsonTexto(nfeProc) + "}]}"});
    TNFeDownloadNFe& d = WS().DownloadNFe();
    EXPECT_TRUE(d.Executar()) << d.Msg();
    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << Verificacoes(e);
    EXPECT_EQ(e["secao"], "NFe_AN_H");
    EXPECT_EQ(e["mensagem"], "downloadNFe_v1.00");
    const TRetDownloadNFe& r = d.retDownloadNFe();
    // The request as a whole gets 139, while each key has a status of its own: 140 with the
    // document, 632 without it.
    EXPECT_EQ(r.cStat, 139);
    ASSERT_EQ(r.retNFe.Count(), 2);
    EXPECT_EQ(r.retNFe[0].cStat, 140);
    EXPECT_EQ(r.retNFe[0].procNFe, nfeProc);
    EXPECT_EQ(r.retNFe[1].cStat, 632);
    const auto salvos = ArquivosEm(App() + "docs/");
    std::vector<std::string> nfes;
    // A name ending in "-down-nfe.xml" also ends in "-nfe.xml", so those files are left out before
    // counting the saved documents.
    for (const auto& a : salvos)
        if (TerminaCom(a, "-nfe.xml") && !TerminaCom(a, "-down-nfe.xml"))
            nfes.push_back(fs::path(a).filename().string());
    EXPECT_EQ(nfes, std::vector<std::string>{n.NumID() + "-nfe.xml"}) << ::testing::PrintToString(salvos);
    const std::string pasta =
        IncluirBarra(nfe_.Configuracoes().Arquivos().GetPathDownload("", kCNPJCertificado));
    ConferirSchema(LerArquivoBinario(pasta + n.NumID() + "-nfe.xml"), "procNFe_v4.00.xsd");
}

// The tools' own compressed output, in Base64.
std::string Comprimido(const std::string& comando, const std::string& entrada) {
    TempDir dir;
    std::ofstream(dir.str() + "/doc.xml", std::ios::binary) << entrada;
    int status = -1;
    const std::string saida = RunCommand("cd '" + dir.str() + "' && " + comando + " 2>/dev/null", &status);
    // The error output is thrown away, so a missing tool would otherwise show up as an empty
    // result and a confusing failure later on.
    EXPECT_EQ(status, 0) << comando;
    return Base64Encode(saida);
}

TEST(RetDownloadNFeLeitura, TheThreeDocumentForms) {
    const std::string nfe =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" +
        std::string(kChaveTerceiro) +
        "\"><ide><dhEmi>2026-03-02T10:00:00-03:00</dhEmi></ide>"
        "</infNFe></NFe>";
    const std::string prot = "<protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt></protNFe>";
    const std::string proc =
        "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nfe + prot + "</nfeProc>";
    const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // This form has the zlib header, while the next one, with -15, is bare deflate data. The
    // reader is not told which one it gets.
    const std::string zlib =
        "python3 -c \"import sys,zlib; sys.stdout.buffer.write(zlib.compress(open('doc.xml','rb').read()))\"";
    const std::string raw =
        "python3 -c \"import sys,zlib; c=zlib.compressobj(9, zlib.DEFLATED, -15); "
        "sys.stdout.buffer.write(c.compress(open('doc.xml','rb').read())+c.flush())\"";
    const auto retNFe = [&](const std::string& corpo) {
        return "<retNFe><chNFe>" + std::string(kChaveTerceiro) +
               "</chNFe><cStat>140</cStat><xMotivo>ok</xMotivo>" + corpo + "</retNFe>";
    };
    TRetDownloadNFe r;
    // The same document in four ways: gzip, a zip archive, plain XML, and a group with the
    // document and its protocol compressed apart. The plain one closes with a tag in capitals, so
    // its end has to be found regardless of case. The fifth item carries a status and no document.
    r.Leitor.Arquivo =
        "<retDownloadNFe versao=\"1.00\"><cStat>139</cStat><xMotivo>Pedido</xMotivo>" +
        retNFe("<procNFeZip>" + Comprimido("gzip -c doc.xml", declaracao + proc) + "</procNFeZip>") +
        retNFe("<procNFeZip>" + Comprimido("zip -q - doc.xml", proc) + "</procNFeZip>") +
        retNFe("<procNFe versao=\"4.00\">" + declaracao + proc + "</PROCNFE>") +
        retNFe("<procNFeGrupoZip><NFeZip>" + Comprimido(zlib, nfe) + "</NFeZip><protNFeZip>" +
               Comprimido(raw, declaracao + prot) + "</protNFeZip></procNFeGrupoZip>") +
        "<retNFe><chNFe>" + std::string(kChaveTerceiro) + "</chNFe><cStat>632</cStat></retNFe>" +
        "</retDownloadNFe>";
    EXPECT_TRUE(r.LerXml());
    ASSERT_EQ(r.retNFe.Count(), 5);
    // The opened text is kept as it was, declaration included, while procNFe below has no
    // declaration.
    EXPECT_EQ(r.retNFe[0].NFeZip, declaracao + proc);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The four forms must end in the same text. For the group this means that the reader joins
        // the two parts and puts the nfeProc element around them.
        EXPECT_EQ(r.retNFe[i].procNFe, proc);
        EXPECT_EQ(r.retNFe[i].dhEmi, EncodeDateTime(2026, 3, 2, 10, 0, 0));
    }
    EXPECT_EQ(r.retNFe[3].ProtNFeZip, declaracao + prot);
    EXPECT_TRUE(r.retNFe[4].procNFe.empty());

    TRetDownloadNFe semData;
    semData.Leitor.Arquivo =
        "<retDownloadNFe versao=\"1.00\">" + retNFe("<procNFe><NFe/></procNFe>") + "</retDownloadNFe>";
    // The document has no issue date, so the read reports failure, yet its item stays in the list.
    EXPECT_FALSE(semData.LerXml());
    EXPECT_EQ(semData.retNFe.Count(), 1);
}

// --- writers --------------------------------------------------------------------------

TEST(MensagensNacionais, WritersWriteTheLayoutsTexts) {
    const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    TConsNFeDest dest;
    dest.Versao = "1.01";
    dest.tpAmb = TpcnTipoAmbiente::taHomologacao;
    // The writer drops the punctuation. Values not set here come out as zeros in the indEmi and
    // ultNSU elements.
    dest.CNPJ = "12.345.678/0001-95";
    dest.indNFe = TpcnIndicadorNFe::inSemManifestacaoSemCiencia;
    EXPECT_TRUE(dest.GerarXML());
    EXPECT_EQ(dest.Gerador.ArquivoFormatoXML,
              "<consNFeDest " + ns +
                  " versao=\"1.01\"><tpAmb>2</tpAmb><xServ>CONSULTAR NFE DEST</xServ>"
                  "<CNPJ>12345678000195</CNPJ><indNFe>2</indNFe><indEmi>0</indEmi><ultNSU>0</ultNSU></"
                  "consNFeDest>");
    // Here the number is written as given, with no padding to 15 digits as in the distribution
    // query.
    dest.ultNSU = "0042";
    dest.GerarXML();
    EXPECT_NE(dest.Gerador.ArquivoFormatoXML.find("<ultNSU>0042</ultNSU>"), std::string::npos);

    TDownloadNFe down;
    down.Versao = "1.00";
    down.CNPJ = kCNPJCertificado;
    // With no keys the result is false, but the text is still produced, so callers must check the
    // result before sending it.
    EXPECT_FALSE(down.GerarXML());
    EXPECT_EQ(down.Gerador.ArquivoFormatoXML,
              "<downloadNFe " + ns +
                  " versao=\"1.00\"><tpAmb>1</tpAmb>"
                  "<xServ>DOWNLOAD NFE</xServ><CNPJ>12345678000195</CNPJ></downloadNFe>");
    for (int i = 0; i < 11; ++i) down.Chaves.Add().chNFe = kChaveTerceiro;
    // Emptied so that the first alert read below belongs to the second call and not to the first.
    down.Gerador.ListaDeAlertas.clear();
    EXPECT_FALSE(down.GerarXML());
    size_t chaves = 0;
    // Moving p one past each match keeps find from returning the same one forever. The eleven keys
    // are written although the limit is ten; the excess shows up as an alert.
    for (size_t p = 0; (p = down.Gerador.ArquivoFormatoXML.find("<chNFe>", p)) != std::string::npos; ++p)
        ++chaves;
    EXPECT_EQ(chaves, 11u);
    EXPECT_NE(down.Gerador.ListaDeAlertas.front().find("Máximo 10"), std::string::npos);

    TAdmCSCNFCe csc;
    csc.Versao = "1.00";
    csc.raizCNPJ = "12345678";
    EXPECT_TRUE(csc.GerarXML());
    EXPECT_EQ(csc.Gerador.ArquivoFormatoXML, "<admCscNFCe " + ns +
                                                 " versao=\"1.00\"><tpAmb>1</tpAmb><indOp>1</indOp>"
                                                 "<raizCNPJ>12345678</raizCNPJ></admCscNFCe>");
    // Only a revocation writes the dadosCsc group; the text above, for a query, goes without it.
    csc.indOP = TpcnIndOperacao::ioRevogaCSC;
    csc.idCsc = 2;
    csc.codigoCsc = "0123456789ABCDEF";
    EXPECT_TRUE(csc.GerarXML());
    EXPECT_NE(
        csc.Gerador.ArquivoFormatoXML.find("<raizCNPJ>12345678</raizCNPJ><dadosCsc><idCsc>000002</idCsc>"
                                           "<codigoCsc>0123456789ABCDEF</codigoCsc></dadosCsc>"),
        std::string::npos);

    TRetAdmCSCNFCe semCodigos;
    semCodigos.Leitor.Arquivo = "<retAdmCscNFCe versao=\"1.00\"><cStat>150</cStat></retAdmCscNFCe>";
    EXPECT_TRUE(semCodigos.LerXml());
    // One item exists even when the answer has no codes, so the count does not tell whether any
    // came; an idCsc of 0 does.
    ASSERT_EQ(semCodigos.dadosCsc.Count(), 1);
    EXPECT_EQ(semCodigos.dadosCsc[0].idCsc, 0);

    TRetConsNFeDest semRet;
    semRet.Leitor.Arquivo =
        "<retConsNFeDest versao=\"1.01\"><cStat>137</cStat><indCont>0</indCont>"
        "</retConsNFeDest>";
    EXPECT_TRUE(semRet.LerXml());
    // The list of documents behaves in the same way: an answer with none still gives one empty
    // item.
    EXPECT_EQ(semRet.ret.Count(), 1);
    TRetConsNFeDest comCCe;
    comCCe.Leitor.Arquivo =
        "<retConsNFeDest versao=\"1.01\"><cStat>138</cStat><ret><resCCe NSU=\"7\"><chNFe>" +
        std::string(kChaveTerceiro) +
        "</chNFe><dhEvento>2026-03-02T10:00:00-03:00</dhEvento>"
        "<tpEvento>110110</tpEvento><nSeqEvento>2</nSeqEvento></resCCe></ret></retConsNFeDest>";
    EXPECT_TRUE(comCCe.LerXml());
    ASSERT_EQ(comCCe.ret.Count(), 1);
    EXPECT_EQ(comCCe.ret[0].resCCe.NSU, "7");
    EXPECT_EQ(comCCe.ret[0].resCCe.tpEvento, TpcnTpEvento::teCCe);
    EXPECT_EQ(comCCe.ret[0].resCCe.nSeqEvento, 2);
    // An item holds room for each kind of answer, and only the one received is filled, so an empty
    // key in resNFe tells that this was not a document summary.
    EXPECT_TRUE(comCCe.ret[0].resNFe.chNFe.empty());
}

}  // namespace
}  // namespace pdv

// The authorisation clients against the simulated tax authority: a POS-like
// NFC-e signed, validated, sent and applied; duplicates, denials and
// rejections; the asynchronous receipt loop; the zipped form, the size rule
// and the checks made before anything is sent.
#include "nfe_services/nfe_recepcao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "fiscal_core/dfe_integrador.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/viva_nfe.h"
#include "nfe_services/web_services.h"
#include "platform/arquivos.h"
#include "platform/envio_http.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_services/integrador_encaminhador.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/nfe_services/nfe_sefaz_teste.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/sefaz_simulada.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// An Integrador that must never be reached.
class TIntegradorRecusado : public TDFeIntegrador {
  public:
    void Clear() override {}
    std::vector<std::string>& Parametros() override { return parametros_; }
    std::string Enviar(bool) override {
        // Counted before the throw, so a call still shows in envios even if the code under test
        // swallows the exception.
        ++envios;
        throw std::runtime_error("Integrador chamado");
    }
    const std::vector<std::string>& Respostas() const override { return respostas_; }
    int envios = 0;

  private:
    std::vector<std::string> parametros_, respostas_;
};

class Autorizacao : public NFeComSefaz {
  protected:
    Autorizacao() {
        // Records each wait, in milliseconds, that the component asks of the installed clock, so a
        // test can compare the exact sequence of pauses.
        relogio_.AoDormir([this](int64_t ms) { esperas_.push_back(ms); });
    }

    // A signed and validated NFC-e of that number (and numeric code).
    NotaFiscal& NFCeAssinada(int numero, int cNF = 0) {
        // Number and code are set before Assinar(), because both are part of the access key and
        // the signature covers them. Validation comes last, since the schema expects the signature
        // to be present. A cNF of 0 keeps the fixture's numeric code.
        NotaFiscal& n = NovaNFCe(nfe_);
        n.NFe().Ide.nNF = numero;
        if (cNF) n.NFe().Ide.cNF = cNF;
        n.Assinar();
        n.Validar();
        return n;
    }
    TWebServices& WS() { return nfe_.WebServices(); }

    std::vector<int64_t> esperas_;
};

TEST_F(Autorizacao, SynchronousRoundTripAppliesTheProtocol) {
    NotaFiscal& n = NFCeAssinada(101);
    const std::string chave = n.NumID();
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(WS().Envia("20260309143000", true));

    const auto d = Diario();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].TudoOk()) << ::testing::PrintToString(d[0].Verificacoes());
    EXPECT_EQ(d[0]["mensagem"], "enviNFe_v4.00");
    // Looks for the signature check by name as well, so the test shows that this check ran and
    // passed.
    EXPECT_NE(::testing::PrintToString(d[0].Verificacoes()).find("assinatura=true"), std::string::npos);

    EXPECT_EQ(WS().Enviar().cStat(), 100);
    const TProcNFe& p = n.NFe().procNFe;
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.chNFe, chave);
    EXPECT_EQ(p.nProt.size(), 15u);
    EXPECT_EQ(p.digVal, n.NFe().signature.DigestValue);
    EXPECT_FALSE(p.dhRecbto.Vazio());
    // -180 minutes is UTC-3, the same offset AcertarRelogio uses when it sets the authority's
    // clock.
    EXPECT_EQ(p.dhRecbtoOffsetMinutos, std::optional<int>(-180));
    EXPECT_EQ(p.tpAmb, TpcnTipoAmbiente::taHomologacao);

    const std::string proc = n.XMLOriginal();
    EXPECT_NE(proc.find("<nfeProc"), std::string::npos);
    ConferirSchema(proc, "procNFe_v4.00.xsd");
    // The signature is checked on the NFe cut out of its nfeProc wrapper. The opening mark has no
    // ">" so that the element's attributes stay in the text, and both marks are put back because
    // the cut leaves them out. "<NFe" can't match "<nfeProc", as the case differs.
    ConferirAssinatura("<NFe" + TextoEntreMarcas(proc, "<NFe", "</NFe>") + "</NFe>");

    const auto arquivos = ArquivosEm(App() + "docs/");
    // The file is searched for by its ending over the whole tree, so a wrong folder fails in the
    // comparison below and not as a missing file.
    const auto salvo = std::find_if(arquivos.begin(), arquivos.end(), [&](const std::string& a) {
        return TerminaCom(a, "/" + chave + "-nfe.xml");
    });
    ASSERT_NE(salvo, arquivos.end()) << ::testing::PrintToString(arquivos);
    EXPECT_EQ(
        fs::path(*salvo).parent_path().string() + "/",
        IncluirBarra(nfe_.Configuracoes().Arquivos().GetPathNFe(n.NFe().Ide.dEmi, kCNPJCertificado, 65)));
}

TEST_F(Autorizacao, DuplicateAndRejectionLeaveTheDocumentAlone) {
    NotaFiscal& n = NFCeAssinada(102);
    ASSERT_TRUE(WS().Envia("1", true));
    // A copy, not a reference: the later comparisons need the protocol as the first send left it,
    // and it must outlive the Clear() below.
    const TProcNFe autorizada = n.NFe().procNFe;
    const std::string proc = n.XMLOriginal();

    // the same document again: 204, readable after the exception
    const std::string erro = MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("2", true); });
    EXPECT_NE(erro.find("Duplicidade de NF-e"), std::string::npos) << erro;
    EXPECT_EQ(WS().Enviar().cStat(), 204);
    EXPECT_EQ(n.NFe().procNFe.nProt, autorizada.nProt);
    EXPECT_EQ(n.XMLOriginal(), proc);

    // the same number under another key: 539 with its reason
    nfe_.NotasFiscais().Clear();
    // The numeric code is part of the access key, so 7654321 gives number 102 a different key. The
    // authority then sees a conflict (539) where the same key gave a plain duplicate (204).
    NotaFiscal& outra = NFCeAssinada(102, 7654321);
    ASSERT_NE(outra.NumID(), autorizada.chNFe);
    const std::string erro539 = MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("3", true); });
    EXPECT_EQ(WS().Enviar().cStat(), 539);
    EXPECT_NE(erro539.find(WS().Enviar().xMotivo()), std::string::npos) << erro539;
    EXPECT_NE(WS().Enviar().xMotivo().find("diferença na Chave de Acesso"), std::string::npos);
    // A synchronous rejection leaves no trace in the document: no protocol number and a cStat
    // still at 0. The reason is read from Enviar() instead.
    EXPECT_TRUE(outra.NFe().procNFe.nProt.empty());
    EXPECT_EQ(outra.NFe().procNFe.cStat, 0);
}

TEST_F(Autorizacao, DeniedUseIsAppliedRebuiltAndSaved) {
    // With saving limited to processed documents, the file found at the end shows that a denied
    // one counts as processed.
    nfe_.Configuracoes().Arquivos().SalvarApenasNFeProcessadas = true;
    sefaz_->Roteiro("NfeAutorizacao",
                    {R"({"protocolos": [{"cStat": 110, "xMotivo": "Uso Denegado & fim"}]})"});
    NotaFiscal& n = NFCeAssinada(103);
    EXPECT_TRUE(WS().Envia("1", true));
    EXPECT_EQ(n.NFe().procNFe.cStat, 110);
    // an escaped "&" in the protocol stays escaped in the stored document
    ConferirSchema(n.XMLOriginal(), "procNFe_v4.00.xsd");
    EXPECT_NE(n.XMLOriginal().find("Uso Denegado &amp; fim"), std::string::npos);
    const auto arquivos = ArquivosEm(App() + "docs/");
    EXPECT_TRUE(std::any_of(arquivos.begin(), arquivos.end(),
                            [&](const std::string& a) { return TerminaCom(a, n.NumID() + "-nfe.xml"); }));
}

TEST_F(Autorizacao, DigestDifferingOnlyInCaseRaises) {
    NotaFiscal& n = NFCeAssinada(104);
    std::string digest = n.NFe().signature.DigestValue;
    std::string outro = digest;
    // Flipping bit 0x20 swaps the case of an ASCII letter, so "A" (0x41) becomes "a" (0x61).
    // Digits and the base64 signs stay as they are. The ASSERT_NE below guards against a digest
    // without letters, which would come out unchanged.
    for (char& c : outro)
        if (std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(c ^ 0x20);
    ASSERT_NE(outro, digest);
    // Base64 holds no quotes or backslashes, so the digest can go into the JSON text without
    // escaping.
    sefaz_->Roteiro("NfeAutorizacao", {R"({"protocolos": [{"digVal": ")" + outro + R"("}]})"});
    // Raised while the answer is read: the call reports it after a line break.
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("1", true); }),
              "\r\nDigestValue do documento " + n.NumID() + " não confere.");
}

TEST_F(Autorizacao, AsynchronousReceiptLoop) {
    auto& ws = nfe_.Configuracoes().WebServices();
    ws.AguardarConsultaRet = 2500;
    ws.SetIntervaloTentativas(500);
    // Each scripted answer serves one query. Once the two 105 answers (still processing) are used
    // up, the simulator gives its normal one, which authorises the document.
    sefaz_->Roteiro("NfeRetAutorizacao", {R"({"cStat": 105})", R"({"cStat": 105})"});
    NotaFiscal& n = NFCeAssinada(105);
    EXPECT_TRUE(WS().Envia("1", false));
    // The two clients keep separate results: Enviar() holds the 103 for the batch received,
    // Retorno() the final 100.
    EXPECT_EQ(WS().Enviar().cStat(), 103);
    EXPECT_EQ(WS().Retorno().cStat(), 100);
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    // The first wait is AguardarConsultaRet, then comes one for each 105 answer. The interval was
    // set to 500 but the waits are 1000, so a shorter interval is raised to one second.
    EXPECT_EQ(esperas_, (std::vector<int64_t>{2500, 1000, 1000}));
    const auto d = Diario();
    // One batch and three receipt queries: two answered 105, and the last with the protocol.
    ASSERT_EQ(d.size(), 4u);
    for (const auto& e : d) EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    EXPECT_EQ(d[1]["mensagem"], "consReciNFe_v4.00");
}

TEST_F(Autorizacao, AsynchronousExhaustedAndPartlyConfirmed) {
    auto& ws = nfe_.Configuracoes().WebServices();
    ws.SetTentativas(2);
    // Two attempts mean three queries, so three 105 answers are needed. With only two, the third
    // query would get the normal answer and the batch would be authorised.
    sefaz_->Roteiro("NfeRetAutorizacao", {R"({"cStat": 105})", R"({"cStat": 105})", R"({"cStat": 105})"});
    NFCeAssinada(106);
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("1", false); }), "Lote em processamento");
    EXPECT_EQ(Diario().size(), 4u);  // the batch and Tentativas + 1 queries

    nfe_.NotasFiscais().Clear();
    NotaFiscal& a = NFCeAssinada(107);
    NotaFiscal& b = NFCeAssinada(108);
    // The protocols follow the order of the documents in the batch: 100 goes to number 107 and 539
    // to number 108.
    sefaz_->Roteiro("NfeRetAutorizacao",
                    {R"({"protocolos": [100, {"cStat": 539, "xMotivo": "Rejeitada"}]})"});
    // One confirmed document is enough for the call to return true. The others are listed in Msg()
    // as number->cStat-reason, so the result alone doesn't mean that the whole batch was accepted.
    EXPECT_TRUE(WS().Envia("2", false));
    EXPECT_EQ(a.NFe().procNFe.cStat, 100);
    // Here the rejected document takes the 539 into its own protocol, unlike the synchronous
    // rejection tested above, which leaves cStat at 0.
    EXPECT_EQ(b.NFe().procNFe.cStat, 539);
    EXPECT_EQ(WS().Retorno().Msg(), "Nota(s) não confirmadas:\r\n108->539-Rejeitada\r\n");
    EXPECT_EQ(WS().Retorno().ChaveNFe(), a.NumID());

    // The receipt answered with another document's protocol.
    nfe_.NotasFiscais().Clear();
    NotaFiscal& c = NFCeAssinada(109);
    // A 44-digit key with the same model 65 and number 109 as the document but another issuer, so
    // matching by number alone would wrongly accept it.
    const std::string outra = "35260399999999999999650010000001091000001090";
    sefaz_->Roteiro("NfeRetAutorizacao", {R"({"outraChave": ")" + outra + R"("})"});
    EXPECT_EQ(
        MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("3", false); }),
        "A resposta da SEFAZ não traz o protocolo de nenhuma das NF-e enviadas (protocolo recebido para a "
        "chave " +
            outra + ").");
    EXPECT_EQ(c.NFe().procNFe.cStat, 0);
    EXPECT_TRUE(c.NFe().procNFe.nProt.empty());
    EXPECT_NE(WS().Retorno().ChaveNFe(), outra);
}

TEST_F(Autorizacao, ReceiptNumberWithLettersReachesNoFileName) {
    nfe_.Configuracoes().Geral().Salvar = true;
    sefaz_->Roteiro("NfeAutorizacao", {R"({"cStat": 103, "nRec": "35ab/../1234"})"});
    NFCeAssinada(109);
    // No particular message is required: the test is about the file names left behind, whatever
    // the exception says.
    EXPECT_ANY_THROW(WS().Envia("1", false));
    for (const auto& a : ArquivosEm(nfe_.Configuracoes().Arquivos().PathSalvar())) {
        // Only the last part of the path is examined, since the folders above it may contain these
        // letters by chance.
        const std::string nome = fs::path(a).filename().string();
        EXPECT_EQ(nome.find("ab"), std::string::npos) << a;
        EXPECT_EQ(nome.find(".."), std::string::npos) << a;
    }
}

TEST_F(Autorizacao, ZippedBatchAndTheSizeRule) {
    // The limit is 500 * 1024 = 512000 bytes, and that size still passes. One byte more fails, yet
    // the message says 500, because 512001 / 1024 is cut to a whole number.
    EXPECT_EQ(TNFeRecepcao::ErroDeTamanho(512000), "");
    EXPECT_EQ(TNFeRecepcao::ErroDeTamanho(512001),
              "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");

    NotaFiscal& n = NFCeAssinada(110);
    EXPECT_TRUE(WS().Envia("1", true, true));
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    const TEntradaDiario e = Diario().back();
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    EXPECT_TRUE(TerminaCom(e["acao"], "/nfeAutorizacaoLoteZIP")) << e["acao"];
    EXPECT_EQ(e["corpo.elemento"], "nfeDadosMsgZip");
    // Only the wrapping changes: the journal names the same enviNFe message as for a batch that
    // isn't zipped.
    EXPECT_EQ(e["mensagem"], "enviNFe_v4.00");
}

TEST_F(Autorizacao, NothingIsSentForAnOversizedBatchOrAnotherEnvironment) {
    NotaFiscal& n = NFCeAssinada(111);
    // Replaced after signing and validation, as this text would not pass the schema. It has 5 +
    // 600000 + 6 = 600011 bytes, above the 512000 allowed.
    n.SetXMLAssinado("<NFe>" + std::string(600000, 'x') + "</NFe>");
    EXPECT_NE(MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("1", true); }).find("superior a 500 Kbytes"),
              std::string::npos);
    nfe_.NotasFiscais().Clear();
    NotaFiscal& m = NFCeAssinada(112);
    // Changed only now, so that signing and validation above don't meet the production value. It
    // contradicts the homologation set by ConfigurarComponente.
    m.NFe().Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("2", true); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
              "(Configuracoes.WebServices.Ambiente)");
    // Covers both attempts, since the journal was last cleared when the fixture was built.
    EXPECT_TRUE(Diario().empty());
}

TEST_F(Autorizacao, ExpiredCertificateStopsBeforeSending) {
    // Expiry is judged against the machine's real time here, not the fixture's fixed date of 9
    // March 2026.
    relogio_.Definir(DataHoraLocal(std::time(nullptr)));
    NFCeAssinada(113);
    auto& c = nfe_.Configuracoes().Certificados();
    // Swapped in after the document was signed with the valid certificate, so the failure can only
    // come from Envia.
    c.SetDadosPFX(Pfx("company-expired"));
    const TCertOpenSSL expirado = LerComOpenSSL(Cert("company-expired.crt"));
    const std::string erro = MensagemErro<DOREvEZaRererevoz>([&] { WS().Envia("1", true); });
    // The expected day is read from the certificate by OpenSSL, independently of the component,
    // and turned into local time, because near midnight the UTC day may be another one.
    EXPECT_EQ(erro, "\r\nData de Validade do Certificado já expirou: " +
                        FormatDateTime("dd/mm/yyyy", DataHoraLocal(expirado.not_after)));
    EXPECT_TRUE(Diario().empty());
}

TEST_F(Autorizacao, AnNFCeGoesThroughTheIntegrador) {
    TIntegradorEncaminhador integrador(sefaz_->Url(""));
    nfe_.SetIntegrador(&integrador);
    NotaFiscal& n = NFCeAssinada(130);
    EXPECT_TRUE(WS().Envia("1", true)) << WS().Enviar().Msg();
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    EXPECT_EQ(integrador.componente, "NFCE");
    EXPECT_EQ(integrador.metodo, "HNfeAutorizacaoLote12");
    EXPECT_EQ(integrador.Enviado("versaoDados"), "4.00");
    // Despite its name, this parameter carries the 44-digit access key and not the document
    // number.
    EXPECT_EQ(integrador.Enviado("NumeroNFCe"), n.NumID());
    EXPECT_EQ(integrador.Enviado("ValorNFCe"), n.NFe().Total.ICMSTot.vNF.ToString(2));
    // In this format "mm" is the month and "nn" the minutes.
    EXPECT_EQ(integrador.Enviado("DataHoraNFCeGerado"), FormatDateTime("yyyymmddhhnnss", n.NFe().Ide.dEmi));
    const TEntradaDiario e = Diario().back();
    EXPECT_EQ(e["caminho"], "/integrador/HNfeAutorizacaoLote12");
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    // The component belongs to the fixture and outlives this local object, so the link is cut
    // before the object goes.
    nfe_.SetIntegrador(nullptr);
}

TEST_F(Autorizacao, AnNFeNeverGoesThroughTheIntegrador) {
    nfe_.Configuracoes().Geral().DefinirModeloDF(TpcnModeloDF::moNFe);
    TIntegradorRecusado integrador;
    nfe_.SetIntegrador(&integrador);
    NotaFiscal& n = NovaNFe(nfe_);
    // Must equal the configured environment, or the tpAmb check would stop the batch before it is
    // sent.
    n.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    n.Assinar();
    n.Validar();
    EXPECT_TRUE(WS().Envia("1", true)) << WS().Enviar().Msg();
    EXPECT_EQ(Diario().back()["secao"].rfind("NFe_", 0), 0u);
    EXPECT_EQ(integrador.envios, 0);
    // The Integrador is bypassed for an NF-e but must stay linked. The HTTP 500 below repeats the
    // check for a call that ends in an exception.
    EXPECT_EQ(nfe_.Integrador(), &integrador);

    sefaz_->Roteiro("NfeAutorizacao", {R"({"http": 500})"});
    EXPECT_ANY_THROW(WS().Envia("2", true));
    EXPECT_EQ(integrador.envios, 0);
    EXPECT_EQ(nfe_.Integrador(), &integrador);
    nfe_.SetIntegrador(nullptr);
}

}  // namespace
}  // namespace pdv

namespace pdv {
namespace {

// The demo's authority keeps what it authorised in its state file: after a
// restart the same document is a duplicate.
TEST_F(Autorizacao, PersistentStateAnswersDuplicateAfterARestart) {
    TSefazSimulada::TOpcoes o;
    o.estado = app_.path() / "estado.json";
    NotaFiscal& n = NFCeAssinada(120);
    // Each pass builds a new simulator and a new component, so the state file is all that the
    // authority carries over. The first pass must authorise (100), and the second must find the
    // duplicate (204).
    for (int esperado : {100, 204}) {
        SCOPED_TRACE(esperado);
        TSefazSimulada sefaz(o);
        // A new simulator has its own clock, which must be set to the documents' emission time as
        // the fixture does for the shared one.
        AcertarRelogio(sefaz);
        TVIVaNFe nfe;
        ConfigurarComponente(nfe, App());
        nfe.Configuracoes().Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        nfe.Configuracoes().Arquivos().SetIniServicos(sefaz.ArquivoServicos().string());
        // Loads the same signed text in both passes, so the key and the digest are identical. The
        // fixture's own component only signs the document and never sends it.
        nfe.NotasFiscais().LoadFromString(n.XMLAssinado());
        if (esperado == 100)
            EXPECT_TRUE(nfe.WebServices().Envia("1", true));
        else
            EXPECT_ANY_THROW(nfe.WebServices().Envia("1", true));
        EXPECT_EQ(nfe.WebServices().Enviar().cStat(), esperado);
    }
}

// Figures for the report: one NFC-e round trip (sign, validate, send
// synchronously, apply the protocol and save) against the simulator, which
// itself runs xmllint and xmlsec1 on every batch. Run with
// --gtest_also_run_disabled_tests.
TEST_F(Autorizacao, DISABLED_BenchmarkNFCeRoundTrip) {
    TSefazSimulada::TOpcoes o;
    o.conferirRespostas = false;
    TSefazSimulada sefaz(o);
    AcertarRelogio(sefaz);
    // Points the fixture's component at this local simulator instead of the one shared by the
    // suite.
    nfe_.Configuracoes().Arquivos().SetIniServicos(sefaz.ArquivoServicos().string());
    std::vector<double> ms;
    for (int i = 0; i < 30; ++i) {
        // Cleared before the timer starts, so that each batch holds one document and the clearing
        // isn't measured. The number 500 + i is new in each run, which avoids a 204.
        nfe_.NotasFiscais().Clear();
        const auto t0 = std::chrono::steady_clock::now();
        NFCeAssinada(500 + i);
        ASSERT_TRUE(WS().Envia(std::to_string(i + 1), true));
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Sorting puts the minimum first and the maximum last. With 30 runs the median is taken at
    // index 15, the upper of the two middle values.
    std::sort(ms.begin(), ms.end());
    std::printf("NFC-e round trip over %zu runs: median %.1f ms, min %.1f ms, max %.1f ms\n", ms.size(),
                ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace
}  // namespace pdv

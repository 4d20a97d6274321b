// The program's transports against the simulated tax authority: the form in
// which each one posts (content type, SOAP action, client certificate) passes
// the authority's checks, and a queued failure reaches the caller.
#include "tests/support/sefaz_simulada.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/envio_http.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// Used twice: as the namespace of nfeDadosMsg in the body and as the stem of the SOAP action given
// to Enviar, so a change here moves both together.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

// tpAmb is the one part that varies. "2" passes the authority's checks; "1" fails the "ambiente"
// check and brings back cStat 252.
std::string EnvelopeStatus(const std::string& tpAmb = "2") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" +
           kNs + "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
           tpAmb +
           "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body>"
           "</soap12:Envelope>";
}

class SefazSimuladaTransportes : public ::testing::Test {
  protected:
    void SetUp() override {
        IsolarDoProxyDoAmbiente();
        fs::copy_file(Cert("ca.crt"), stores_.path() / "raizes.pem");
        DefinirArquivoRaizesExtras((stores_.path() / "raizes.pem").string());
    }
    // The setting is made through a free function, so it would outlast the fixture and keep a path
    // into stores_, which is destroyed right after TearDown.
    void TearDown() override { DefinirArquivoRaizesExtras(""); }

    // Gives the same test certificate to a new facade in one of two ways. httpOpenSSL takes the
    // PFX bytes directly; for the other libraries the certificate is first written to the current
    // user's "My" store and then selected by the serial number that Gravar returns.
    std::unique_ptr<TDFeSSL> Facade(TSSLHttpLib http) {
        auto ssl = std::make_unique<TDFeSSL>();
        if (http == TSSLHttpLib::httpOpenSSL) {
            ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
            ssl->SetDadosPFX(Pfx());
        } else {
            TPFXImportado imp = ImportarDadosPFX(Pfx(), Senha());
            ssl->SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
            ssl->SetNumeroSerie(TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(), *imp.cert));
        }
        ssl->SetSSLHttpLib(http);
        ssl->SetSenha(Senha());
        return ssl;
    }

    StoresTemporarios stores_;
};

TEST_F(SefazSimuladaTransportes, EveryTransportPassesTheChecks) {
    TSefazSimulada sefaz;
    const std::string url = sefaz.Url("/ws/NFCe_SP_H/NfeStatusServico_4.00");
    for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
        auto ssl = Facade(lib);
        SCOPED_TRACE(ssl->SSLHttpClass().NomeClasse());
        std::string envelope = EnvelopeStatus();
        const std::string resposta = ssl->Enviar(envelope, url, kNs + "/nfeStatusServicoNF");
        EXPECT_NE(resposta.find("<cStat>107</cStat>"), std::string::npos) << resposta;
        // One authority serves the three transports in turn, so the last log entry belongs to the
        // post just made.
        const TEntradaDiario e = sefaz.Diario().back();
        EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
        EXPECT_EQ(e["certificado.cnpj"], "12345678000195");
        EXPECT_EQ(e["mensagem"], "consStatServ_v4.00");
        EXPECT_EQ(e["resposta.schema"], "ok");
    }
}

// Failures reach the caller in two forms. A failed "ambiente" check comes back as an ordinary
// answer with cStat 252 and raises nothing; an HTTP 500 raises an exception and leaves the code in
// HTTPResultCode.
TEST_F(SefazSimuladaTransportes, FailedCheckAndQueuedFaultReachTheCaller) {
    TSefazSimulada sefaz;
    const std::string url = sefaz.Url("/ws/NFCe_SP_H/NfeStatusServico_4.00");
    auto ssl = Facade(TSSLHttpLib::httpWinHttp);
    std::string envelope = EnvelopeStatus("1");
    EXPECT_NE(ssl->Enviar(envelope, url, kNs + "/nfeStatusServicoNF").find("<cStat>252</cStat>"),
              std::string::npos);
    EXPECT_EQ(sefaz.Diario().back().Falha(), "ambiente");

    // The queued step makes a correct envelope fail, so the 500 comes from the script and not from
    // a check.
    sefaz.Roteiro("NfeStatusServico", {R"({"http": 500})"});
    envelope = EnvelopeStatus();
    EXPECT_NE(MensagemErro<DOREvEZaRererevoz>([&] {
                  ssl->Enviar(envelope, url, kNs + "/nfeStatusServicoNF");
              }).find("Erro HTTP: 500"),
              std::string::npos);
    EXPECT_EQ(ssl->HTTPResultCode(), 500);
    // The envelope is valid again and nothing new is queued: the action ending in "/outra" is what
    // brings this 500, and the log entry names the "acao" check as its cause.
    envelope = EnvelopeStatus();
    EXPECT_NE(MensagemErro<DOREvEZaRererevoz>([&] {
                  ssl->Enviar(envelope, url, kNs + "/outra");
              }).find("Erro HTTP: 500"),
              std::string::npos);
    EXPECT_EQ(sefaz.Diario().back().Falha(), "acao");
    sefaz.Reiniciar();
    EXPECT_TRUE(sefaz.Diario().empty());
}

}  // namespace
}  // namespace pdv

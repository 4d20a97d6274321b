/*
 * Sends SOAP envelopes through the TDFeSSL facade to a local test server and checks what each HTTP
 * transport puts on the wire, what it returns and what it raises when a send fails. A test builds
 * a facade with FacadeStore or FacadePFX, calls Enviar with an envelope, a URL and an action, and
 * then compares the outcome with the requests that the server recorded. The fixture keeps a proxy
 * from the environment out of the way and adds the test CA to the extra roots, which has to happen
 * before the first send. The two benchmarks at the end are disabled by name and run on request.
 */
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fiscal_core/dfe_http_indy.h"
#include "fiscal_core/dfe_http_open_ssl.h"
#include "fiscal_core/dfe_http_win_http.h"
#include "fiscal_core/dfe_send_thread.h"
#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/envio_http.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/dispositivos_teste.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;
using Clock = std::chrono::steady_clock;

// The name holds accented letters, so a transport that re-encoded the body would fail the
// byte-for-byte comparison with what the server received.
const std::string kEnvelope =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg>"
    "<xNome>Padaria Pão de Açúcar</xNome></nfeDadosMsg></soap12:Body></soap12:Envelope>";
const std::string kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// Fixes the exception type expected of a failed send, so the tests compare just its text. A test
// that needs the code inside the exception has to catch it itself.
std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

class TransportesDFe : public ::testing::Test {
  protected:
    void SetUp() override {
        IsolarDoProxyDoAmbiente();
        fs::copy_file(Cert("ca.crt"), stores_.path() / "raizes.pem");
        DefinirArquivoRaizesExtras((stores_.path() / "raizes.pem").string());
    }
    // The extra roots are set by a free function and would outlive the fixture, so they are
    // withdrawn before the folder that holds the file goes.
    void TearDown() override { DefinirArquivoRaizesExtras(""); }

    // The company certificate in the current user's folder store, chosen by
    // its serial, as the program configures it.
    std::unique_ptr<TDFeSSL> FacadeStore(TSSLHttpLib http) {
        // The PFX is opened first because storing it takes the parsed certificate besides the raw
        // bytes. The serial number that comes back is all the facade gets to find the entry again;
        // the password is still needed to open the key.
        TPFXImportado imp = ImportarDadosPFX(Pfx(), Senha());
        const std::string serie =
            TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(), *imp.cert);
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl->SetSSLHttpLib(http);
        ssl->SetNumeroSerie(serie);
        ssl->SetSenha(Senha());
        // Fixes the version, so the server must report TLSv1.2 for sends through this facade.
        ssl->SetSSLType(TSSLType::LT_TLSv1_2);
        return ssl;
    }
    // Hands the PFX bytes to the facade directly, so no store takes part. The SSL type is left at
    // its default, which a test may change before a send.
    std::unique_ptr<TDFeSSL> FacadePFX(TSSLHttpLib http, const std::string& arquivo = "company.p12") {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl->SetSSLHttpLib(http);
        ssl->SetDadosPFX(ReadFile(Cert(arquivo)));
        ssl->SetSenha(Senha());
        return ssl;
    }

    StoresTemporarios stores_;
};

// httpWinHttp and httpWinINet share one transport class and differ in the request object inside
// it, which is why the test looks into that object after the table.
TEST_F(TransportesDFe, FactoryAndRequestObjects) {
    TDFeSSL ssl;
    const std::pair<TSSLHttpLib, std::string> casos[] = {{TSSLHttpLib::httpWinHttp, "TDFeHttpWinHttp"},
                                                         {TSSLHttpLib::httpWinINet, "TDFeHttpWinHttp"},
                                                         {TSSLHttpLib::httpOpenSSL, "TDFeHttpOpenSSL"},
                                                         {TSSLHttpLib::httpIndy, "TDFeHttpIndy"},
                                                         {TSSLHttpLib::httpNone, "TDFeSSLHttpClass"}};
    for (const auto& [lib, nome] : casos) {
        ssl.SetSSLHttpLib(lib);
        EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), nome);
        // A new instance has to be of the same class as the one that the facade holds.
        EXPECT_EQ(ssl.SSLHttpClass().NovaInstancia(&ssl)->NomeClasse(), nome);
    }
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    // The downcast is valid because the table above has shown that this choice yields a
    // TDFeHttpWinHttp; the same holds for the one below.
    EXPECT_STREQ(static_cast<TDFeHttpWinHttp&>(ssl.SSLHttpClass()).WinHTTPReqResp().NomeClasse(),
                 "TVIVaWinINetReqResp");
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    EXPECT_STREQ(static_cast<TDFeHttpWinHttp&>(ssl.SSLHttpClass()).WinHTTPReqResp().NomeClasse(),
                 "TVIVaWinHTTPReqResp");
}

// 200, 201 and 202 are answers; anything else raises without the body,
// with both codes still readable.
TEST_F(TransportesDFe, OnlyTwoHundredsAreAnswers) {
    TServidorTeste srv;
    for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpOpenSSL}) {
        // Each transport gets the certificate in the form that goes with its crypt library: the
        // folder store for cryWinCrypt, PFX bytes for cryOpenSSL.
        auto ssl = lib == TSSLHttpLib::httpWinHttp ? FacadeStore(lib) : FacadePFX(lib);
        // 203 lies just past the accepted codes, so a transport that took the whole 2xx range as
        // success would fail here.
        for (int status : {200, 201, 202, 203, 500}) {
            SCOPED_TRACE(std::string(ssl->SSLHttpClass().NomeClasse()) + " " + std::to_string(status));
            const std::string corpo = "<retorno status=\"" + std::to_string(status) + "\"/>";
            srv.Responder(status, corpo);
            // Enviar gets a new copy on each turn, so a change it made to the text could not reach
            // the next send.
            std::string xml = kEnvelope;
            if (status <= 202) {
                EXPECT_EQ(ssl->Enviar(xml, srv.Url(), kAcao), corpo);
            } else {
                // The exchange itself worked, so the internal code is 0 and the status stands in
                // the second line: a 500 gives "Erro Interno: 0", then "Erro HTTP: 500", then the
                // URL.
                EXPECT_EQ(Erro([&] { ssl->Enviar(xml, srv.Url(), kAcao); }),
                          "Erro Interno: 0\r\nErro HTTP: " + std::to_string(status) +
                              "\r\nURL: " + srv.Url() + "\r\n");
            }
            EXPECT_EQ(ssl->HTTPResultCode(), status);
            EXPECT_EQ(ssl->InternalErrorCode(), 0);
        }
    }
}

// Every transport's error carries the HTTP layer's code, whatever its text
// prints as the internal code: none for an answer with an error status
// (which the Indy transport returns as an answer).
TEST_F(TransportesDFe, ErrorsCarryTheLayersCode) {
    TServidorTeste srv;
    srv.Responder(500, "<falha/>");
    // Nothing listens on this port, so the connection is refused and no HTTP status ever arrives.
    const std::string fechada = "https://127.0.0.1:" + std::to_string(PortaTCPFechada()) + "/ws";
    for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
        auto ssl = lib == TSSLHttpLib::httpOpenSSL ? FacadePFX(lib) : FacadeStore(lib);
        for (const auto& [url, codigo] :
             {std::pair{fechada, ERRO_HTTP_SEM_CONEXAO}, std::pair{srv.Url(), 0}}) {
            if (lib == TSSLHttpLib::httpIndy && codigo == 0) continue;
            SCOPED_TRACE(std::string(ssl->SSLHttpClass().NomeClasse()) + " " + url);
            std::string xml = kEnvelope;
            try {
                ssl->Enviar(xml, url, kAcao);
                // Without this line, a send that succeeded would leave the try block quietly and
                // the case would pass.
                ADD_FAILURE() << "the send should fail";
            } catch (const DOREvEZaRererevoz& e) {
                EXPECT_EQ(e.CodigoTransporte(), codigo) << e.what();
            }
        }
    }
}

TEST_F(TransportesDFe, WinHttpSendsTheStoreCertificate) {
    TServidorTeste srv;
    auto ssl = FacadeStore(TSSLHttpLib::httpWinHttp);
    std::string xml = kEnvelope;
    EXPECT_EQ(ssl->Enviar(xml, srv.Url(), kAcao), "<ok/>");
    const auto pedidos = srv.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    const TPedidoGravado& p = pedidos[0];
    EXPECT_EQ(p.cliente, "C=BR, O=ICP-Brasil, OU=Certificado PJ A1, CN=EMPRESA TESTE LTDA:12345678000195");
    EXPECT_EQ(p.tls, "TLSv1.2");
    EXPECT_EQ(p.corpo, kEnvelope);
    // This transport puts the port in the Host header; the OpenSSL one sends the address alone.
    EXPECT_EQ(p.Cabecalho("Host"), "127.0.0.1:" + std::to_string(srv.Porta()));
    // The facade's default content type carries the action, the charset once.
    EXPECT_EQ(p.Cabecalho("Content-Type"), "application/soap+xml; charset=utf-8; action=\"" + kAcao + "\"");
    EXPECT_EQ(p.Cabecalho("SOAPAction"), "\"" + kAcao + "\"");
    EXPECT_EQ(p.Cabecalho("User-Agent"), "WinHTTP VIVa/1.0");

    // A wrong password cannot open the key; the store entry loads without it.
    ssl->SetSenha("errada");
    // The failure lies below HTTP, so 12186 appears both as the internal code and in the closing
    // text, while the HTTP code is 0.
    const std::string msg = Erro([&] { ssl->Enviar(xml, srv.Url(), kAcao); });
    EXPECT_EQ(msg, "Erro Interno: 12186\r\nErro HTTP: 0\r\nURL: " + srv.Url() +
                       "\r\nFalha no Envio da Requisição.\r\nErro: 12186 - Falha ao obter a Chave Privada do "
                       "Certificado para comunicação segura");
    // Still the single request of the first send: the key fails before anything is posted.
    EXPECT_EQ(srv.Pedidos().size(), 1u);
}

TEST_F(TransportesDFe, OpenSSLSendsThePfxInBothForms) {
    TServidorTeste srv;
    // Each file is sent twice, first with the default SSL type and then with TLS 1.2, so the four
    // recorded requests alternate in that order and indexes 0 and 1 stand for the two kinds.
    for (const char* arquivo : {"company.p12", "company-legacy.p12"}) {
        auto ssl = FacadePFX(TSSLHttpLib::httpOpenSSL, arquivo);
        std::string xml = kEnvelope;
        EXPECT_EQ(ssl->Enviar(xml, srv.Url(), kAcao, "application/soap+xml"), "<ok/>") << arquivo;
        ssl->SetSSLType(TSSLType::LT_TLSv1_2);
        EXPECT_EQ(ssl->Enviar(xml, srv.Url(), ""), "<ok/>") << arquivo;
    }
    const auto pedidos = srv.Pedidos();
    ASSERT_EQ(pedidos.size(), 4u);
    for (const auto& p : pedidos) {
        EXPECT_EQ(p.cliente,
                  "C=BR, O=ICP-Brasil, OU=Certificado PJ A1, CN=EMPRESA TESTE LTDA:12345678000195");
        EXPECT_EQ(p.corpo, kEnvelope);
        // Counted besides being read, since a header sent twice could still read correctly.
        EXPECT_EQ(p.Quantos("Host"), 1);
        EXPECT_EQ(p.Cabecalho("Host"), "127.0.0.1");
        EXPECT_EQ(p.Cabecalho("User-Agent"), "Synapse OpenSSL VIVa/1.0");
        EXPECT_EQ(p.Quantos("Accept-Charset"), 0);
        EXPECT_EQ(p.Quantos("Expect"), 0);
    }
    // No version was fixed for the first send, so client and server settled on TLS 1.3.
    EXPECT_EQ(pedidos[0].tls, "TLSv1.3");
    EXPECT_EQ(pedidos[0].Cabecalho("Content-Type"), "application/soap+xml");
    EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"), "\"" + kAcao + "\"");
    EXPECT_EQ(pedidos[1].tls, "TLSv1.2");
    // The second send named no content type, so the default appears. Its action was empty, which
    // drops both the action parameter here and the SOAPAction header.
    EXPECT_EQ(pedidos[1].Cabecalho("Content-Type"), "application/soap+xml; charset=utf-8");
    EXPECT_EQ(pedidos[1].Quantos("SOAPAction"), 0);
}

TEST_F(TransportesDFe, OpenSSLFailures) {
    TServidorTeste srv;
    auto ssl = FacadePFX(TSSLHttpLib::httpOpenSSL);
    std::string xml = kEnvelope;
    // A version the library does not speak is refused before any connection.
    for (TSSLType tipo : {TSSLType::LT_SSHv2, TSSLType::LT_TLSv1_1, TSSLType::LT_SSLv3}) {
        ssl->SetSSLType(tipo);
        // The expected text starts with the version that the loaded OpenSSL reports at run time,
        // so it follows the library in use.
        EXPECT_EQ(Erro([&] { ssl->Enviar(xml, srv.Url(), kAcao); }),
                  std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " +
                      std::string(NomeElemento(tipo)));
    }
    // Connections are counted here and not requests, because a failed handshake would leave no
    // request but would still count as a connection.
    EXPECT_EQ(srv.Conexoes(), 0);
    // With the last refused type still set, the next send would stop before it reached the
    // network.
    ssl->SetSSLType(TSSLType::LT_all);

    // The internal code is the socket's errno; the cause is the library's text.
    const std::string url = "https://127.0.0.1:1/ws";
    const std::string msg = Erro([&] { ssl->Enviar(xml, url, kAcao); });
    EXPECT_EQ(ssl->InternalErrorCode(), ECONNREFUSED);
    // rfind with position 0 can match just at the start, which makes this a prefix test; the
    // library's own wording follows the prefix.
    EXPECT_EQ(
        msg.rfind(
            "Erro Interno: " + std::to_string(ECONNREFUSED) + "\r\nErro HTTP: 0\r\nURL: " + url + "\r\n", 0),
        0u)
        << msg;
    // Leaving out the first letter accepts both "Connect" and "connect".
    EXPECT_NE(msg.find("onnect"), std::string::npos) << msg;
}

TEST_F(TransportesDFe, WithoutUseCertificateHttpNoCertificateIsLoadedOrSent) {
    TServidorTeste::TOpcoes o;
    // In this mode the server asks for a client certificate but also answers a client that sends
    // none.
    o.cliente = "pedido";
    TServidorTeste srv(o);
    for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
        auto ssl = lib == TSSLHttpLib::httpOpenSSL ? FacadePFX(lib) : FacadeStore(lib);
        ssl->SetUseCertificateHTTP(false);
        std::string xml = kEnvelope;
        EXPECT_EQ(ssl->Enviar(xml, srv.Url(), kAcao), "<ok/>");
        EXPECT_FALSE(ssl->CertificadoLido());
        // The same facade now sends with the certificate, so nothing from the first send, such as
        // an open connection without one, may be carried over.
        ssl->SetUseCertificateHTTP(true);
        EXPECT_EQ(ssl->Enviar(xml, srv.Url(), kAcao), "<ok/>");
    }
    const auto pedidos = srv.Pedidos();
    ASSERT_EQ(pedidos.size(), 6u);
    // Three transports with two sends each give six requests. The even indexes 0, 2 and 4 are the
    // sends without a certificate, the odd ones those with it.
    for (size_t i = 0; i < pedidos.size(); ++i) EXPECT_EQ(pedidos[i].cliente.empty(), i % 2 == 0) << i;
}

TEST_F(TransportesDFe, IndyBareContentTypeStatusAndProxy) {
    TServidorTeste srv;
    TServidorTeste::TOpcoes o;
    o.modo = "proxy";
    TServidorTeste proxy(o);
    auto ssl = FacadeStore(TSSLHttpLib::httpIndy);
    // A proxy without a port is the host alone.
    ssl->SetProxyHost("127.0.0.1:" + std::to_string(proxy.Porta()));
    srv.Responder(500, "<soap:Fault/>");
    std::string xml = kEnvelope;
    // This transport hands back the body of a 500 as a normal result, so a SOAP fault reaches the
    // caller, who must look at HTTPResultCode() to tell it from a success.
    EXPECT_EQ(ssl->Enviar(xml, srv.Url(), kAcao, "application/soap+xml"), "<soap:Fault/>");
    EXPECT_EQ(ssl->HTTPResultCode(), 500);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
    const auto pedidos = srv.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Cabecalho("Content-Type"), "application/soap+xml");
    EXPECT_EQ(pedidos[0].Cabecalho("Accept-Charset"), "utf-8");
    EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"), "\"" + kAcao + "\"");
    EXPECT_NE(pedidos[0].cliente, "");
    ASSERT_EQ(proxy.Pedidos().size(), 1u);
    // The proxy recorded a host and port without a path, the form of a CONNECT tunnel. TLS then
    // runs from end to end through it, which is why the server still saw the client certificate.
    EXPECT_EQ(proxy.Pedidos()[0].caminho, "127.0.0.1:" + std::to_string(srv.Porta()));

    // Here an empty body marks the failure, not the status: 200 with nothing raises, while the 500
    // with a fault did not.
    srv.Responder(200, "");
    EXPECT_EQ(Erro([&] { ssl->Enviar(xml, srv.Url(), kAcao); }),
              "Erro Interno: 0\r\nErro HTTP: 200\r\nURL: " + srv.Url() +
                  "\r\nErro: Requisição não enviada.\r\nErro: 0");
}

// The send thread's transport took its settings when it was made: the
// facade may go while its post still runs.
TEST_F(TransportesDFe, ThreadTimeOutAbortsTheSend) {
    TServidorTeste srv;
    // The answer is held back far beyond the 1500 ms limit set below, so the send can end just by
    // the timeout.
    srv.Responder(200, "<tarde/>", 8);
    for (TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
        SCOPED_TRACE(static_cast<int>(lib));
        auto ssl = lib == TSSLHttpLib::httpOpenSSL ? FacadePFX(lib) : FacadeStore(lib);
        ssl->SetTimeOutPorThread(true);
        ssl->SetTimeOut(1500);
        std::string xml = kEnvelope;
        const auto t0 = Clock::now();
        EXPECT_EQ(Erro([&] { ssl->Enviar(xml, srv.Url(), kAcao); }),
                  "Timeout - Não foi possível obter a resposta do servidor");
        // Shows that the send ended by waiting and did not fail at once; the bound sits below 1500
        // to leave slack for the timer.
        EXPECT_GE(MilissegundosDesde(t0), 1000);
        ssl.reset();
        // The aborted post lets go of the send lock long before the server answers.
        bool livre = false;
        // Polls for about two seconds at most, 100 turns of 20 ms. With the 1500 ms already
        // waited, that comes to some 3500 ms and stays under the 4000 checked below.
        for (int i = 0; i < 100 && !livre; ++i) {
            livre = TravaEnvioDFe().try_lock();
            if (!livre) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Has to end the test when the lock was not obtained, because the next line may release
        // only a lock that this thread holds.
        ASSERT_TRUE(livre);
        // A successful try_lock left the lock taken here; kept, it would block the send of the
        // next transport.
        TravaEnvioDFe().unlock();
        EXPECT_LT(MilissegundosDesde(t0), 4000);
    }
}

// The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for, so the
// timing does not slow down or upset a normal run.
TEST_F(TransportesDFe, DISABLED_BenchmarkRoundTripWithMutualTls) {
    TServidorTeste srv;
    // The envelope is cut before the end tag of xNome, padded to 10240 bytes and closed again with
    // the rest, so the padding stays inside the element and the XML remains well formed.
    std::string envelope = kEnvelope.substr(0, kEnvelope.find("</xNome>"));
    while (envelope.size() < 10 * 1024) envelope += "x";
    envelope += kEnvelope.substr(kEnvelope.find("</xNome>"));
    srv.Responder(200, envelope);
    auto ssl = FacadeStore(TSSLHttpLib::httpWinHttp);
    std::vector<int64_t> us;
    for (int i = 0; i < 50; ++i) {
        // Copied before the clock starts, so the copy is not part of the measured time.
        std::string xml = envelope;
        const auto t0 = Clock::now();
        ASSERT_EQ(ssl->Enviar(xml, srv.Url(), kAcao).size(), envelope.size());
        us.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
    }
    // Sorting puts the extremes at the ends and the median at index 25 of 0 to 49, the upper of
    // the two middle values. Dividing microseconds by 1000.0 gives milliseconds.
    std::sort(us.begin(), us.end());
    std::printf("round trip of a %zu-byte envelope, mutual TLS: median %.2f ms, min %.2f ms, max %.2f ms\n",
                envelope.size(), us[us.size() / 2] / 1000.0, us.front() / 1000.0, us.back() / 1000.0);
}

// A 300 MB answer: refused with a short message, the process's peak memory
// below the cap plus 64 MiB over what it held before.
TEST_F(TransportesDFe, DISABLED_BenchmarkHugeAnswerIsRefusedInBoundedMemory) {
    TServidorTeste srv;
    srv.ResponderGrande("<x>", 300u * 1024 * 1024);
    auto ssl = FacadeStore(TSSLHttpLib::httpWinHttp);
    // On Linux ru_maxrss is the peak of the whole process in KiB and does not fall again, so the
    // first reading has to be taken after the set-up and right before the send.
    const auto picoKiB = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<int64_t>(u.ru_maxrss);
    };
    const int64_t antes = picoKiB();
    std::string xml = kEnvelope;
    const auto t0 = Clock::now();
    const std::string msg = Erro([&] { ssl->Enviar(xml, srv.Url(), kAcao); });
    const int64_t depois = picoKiB();
    std::printf(
        "300 MB answer: refused in %lld ms, message of %zu bytes, peak RSS %lld KiB before, %lld KiB after\n",
        static_cast<long long>(MilissegundosDesde(t0)), msg.size(), static_cast<long long>(antes),
        static_cast<long long>(depois));
    // A short message shows that the body of the answer was not copied into the error text.
    EXPECT_LT(msg.size(), 400u) << msg;
    // The difference is in KiB and is multiplied by 1024 to compare bytes with bytes; the
    // allowance above the cap is 67108864 bytes.
    EXPECT_LT((depois - antes) * 1024, static_cast<int64_t>(kTamanhoMaximoResposta) + 64 * 1024 * 1024);
}

}  // namespace
}  // namespace pdv

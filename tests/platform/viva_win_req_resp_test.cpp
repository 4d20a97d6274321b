/*
 * Posts SOAP envelopes with the WinHTTP-style and WinINet-style request classes to local test
 * servers, and checks both what the server recorded and the error texts and numbers the caller
 * gets. The fixture removes the environment's proxy and sets the test CA as an extra root;
 * Configurar then fills a request with the URL, the company certificate and default headers, which
 * a test may override before Execute. Failures come back as text through Falha, while
 * HTTPResultCode and InternalErrorCode tell a server's answer from a transport error. Request and
 * connection counts on the server show how far a failed post got.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/arquivos.h"
#include "platform/envio_http.h"
#include "platform/viva_win_http_req_resp.h"
#include "platform/viva_win_inet_req_resp.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;
using Clock = std::chrono::steady_clock;

// Holds accented letters and an entity, so a change of charset or escaping on the way would show
// in the body comparison. Content-Length is checked against its size in bytes, not in letters.
const std::string kEnvelope =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg>"
    "<xNome>Açougue São João — Ñandú &amp; Cia</xNome></nfeDadosMsg></soap12:Body></soap12:Envelope>";

// Gives the message of the EVIVaWinReqResp that f throws, or "(nenhum erro)" when it throws none,
// which the certificate test uses as the expected text of its good case.
std::string Falha(const std::function<void()>& f) { return MensagemErro<EVIVaWinReqResp>(f); }

// The company certificate as a store handle whose key is open.
PCertContext ContextoEmpresa(const std::string& arquivo = "company.p12") {
    TConteudoPKCS12 c;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_EQ(LerPKCS12(ReadFile(Cert(arquivo)), Senha(), c), TLeituraPKCS12::Ok);
    // A file without a key yields a context with a null key source, which
    // ClientKeysThatCannotBeUsed relies on. The test of c.chave is evaluated before the branch
    // that moves it.
    return std::make_shared<TCertContext>(std::move(c.certificado), std::move(c.outros),
                                          c.chave ? FonteChaveDecifrada(std::move(c.chave)) : nullptr);
}

// Every test trusts the test CA through the extra-roots file, as an
// installation trusts the ICP-Brasil chain.
class PedidosHttp : public ::testing::Test {
  protected:
    void SetUp() override {
        // A request without a ProxyHost follows the environment's proxy, so one set on the machine
        // would divert the posts of these tests.
        IsolarDoProxyDoAmbiente();
        // The CA is copied because ServerCertificateIsAlwaysVerified overwrites this file; the
        // shared ca.crt stays as it is.
        raizes_ = dir_.path() / "raizes.pem";
        fs::copy_file(Cert("ca.crt"), raizes_);
        DefinirArquivoRaizesExtras(raizes_.string());
    }
    void TearDown() override { DefinirArquivoRaizesExtras(""); }

    // Has to run before a test's own settings, since it overwrites the URL, certificate, media
    // type and SOAPAction.
    void Configurar(TVIVaWinReqResp& r, const std::string& url) {
        r.Url = url;
        r.CertContext = ContextoEmpresa();
        r.MimeType = "application/soap+xml; charset=utf-8";
        r.SOAPAction = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote";
    }

    // GoogleTest builds a new fixture object for each test, so the directory, and a raizes.pem
    // that was overwritten in it, is not shared between tests.
    TempDir dir_;
    fs::path raizes_;
};

TEST_F(PedidosHttp, HeadersAndBodyArriveAsGiven) {
    TServidorTeste srv;
    // A media type that names its charset keeps it, one without it gets Charsets.
    struct Caso {
        std::string soap_action, tipo_midia, content_type;
        TSSLType tipo;
        // The version the server must have recorded: LT_all lets the two sides settle on TLS 1.3,
        // while LT_TLSv1_2 holds the connection at 1.2 although the server can do more.
        const char* tls;
    } casos[] = {
        {"urn:acao", "application/soap+xml; charset=utf-8; action=\"urn:acao\"",
         "application/soap+xml; charset=utf-8; action=\"urn:acao\"", TSSLType::LT_all, "TLSv1.3"},
        {"", "application/soap+xml", "application/soap+xml; charset=utf-8", TSSLType::LT_TLSv1_2, "TLSv1.2"}};
    for (const auto& c : casos) {
        TVIVaWinHTTPReqResp r;
        Configurar(r, srv.Url("/ws/NFeAutorizacao4.asmx?wsdl"));
        r.SOAPAction = c.soap_action;
        r.MimeType = c.tipo_midia;
        r.SSLType = c.tipo;
        std::string resp;
        r.Execute(kEnvelope, resp);
        EXPECT_EQ(resp, "<ok/>");
        EXPECT_EQ(r.HTTPResultCode(), 200);
        EXPECT_EQ(r.InternalErrorCode(), 0);
    }
    const auto pedidos = srv.Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    // The posts ran one after the other, so request i belongs to casos[i].
    for (size_t i = 0; i < 2; ++i) {
        const TPedidoGravado& p = pedidos[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.metodo, "POST");
        EXPECT_EQ(p.caminho, "/ws/NFeAutorizacao4.asmx?wsdl");
        EXPECT_EQ(p.versao_http, "HTTP/1.1");
        EXPECT_EQ(p.tls, casos[i].tls);
        EXPECT_EQ(p.corpo, kEnvelope);
        EXPECT_EQ(p.Quantos("Host"), 1);
        EXPECT_EQ(p.Cabecalho("Host"), "127.0.0.1:" + std::to_string(srv.Porta()));
        EXPECT_EQ(p.Cabecalho("Content-Type"), casos[i].content_type);
        EXPECT_EQ(p.Cabecalho("Accept-Charset"), "utf-8");
        EXPECT_EQ(p.Cabecalho("User-Agent"), "WinHTTP VIVa/1.0");
        EXPECT_EQ(p.Cabecalho("Content-Length"), std::to_string(kEnvelope.size()));
        EXPECT_EQ(p.Quantos("Expect"), 0);
        EXPECT_EQ(p.Quantos("Accept"), 0);
        // An empty SOAPAction leaves the header out instead of sending it empty. A value that is
        // given arrives in quotes, as checked after the loop.
        EXPECT_EQ(p.Quantos("SOAPAction"), casos[i].soap_action.empty() ? 0 : 1);
        // The company's name in the recorded client certificate proves that the server was shown
        // the one from CertContext.
        EXPECT_NE(p.cliente.find("CN=EMPRESA TESTE LTDA:12345678000195"), std::string::npos) << p.cliente;
    }
    EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"), "\"urn:acao\"");
}

TEST_F(PedidosHttp, ThroughTheProxyOnTheDefaultPort) {
    TServidorTeste srv;
    TServidorTeste::TOpcoes o;
    o.modo = "proxy";
    o.usuario = "loja";
    // The '@' and ':' are separators in a proxy URL, so the password arrives whole only if it is
    // not pasted into one unescaped.
    o.senha = "s3nh@:proxy";
    // The proxy leads port 443 to the test server's real port. That allows a URL without a port,
    // which is what makes the Host header plain "localhost" below.
    o.mapa = {{443, srv.Porta()}};
    TServidorTeste proxy(o);
    const std::string porta = std::to_string(proxy.Porta());

    // ProxyPort "0" names the proxy by its host alone, here with the port in it.
    const std::pair<std::string, std::string> enderecos[] = {{"127.0.0.1", porta},
                                                             {"127.0.0.1:" + porta, "0"}};
    for (const auto& [host, port] : enderecos) {
        TVIVaWinHTTPReqResp r;
        Configurar(r, "https://localhost/ws");
        r.ProxyHost = host;
        r.ProxyPort = port;
        r.ProxyUser = "loja";
        r.ProxyPass = "s3nh@:proxy";
        std::string resp;
        r.Execute(kEnvelope, resp);
        EXPECT_EQ(resp, "<ok/>") << host;
    }
    // Without a ProxyHost, the environment's proxy; nothing is written back.
    setenv("https_proxy", ("http://127.0.0.1:" + porta).c_str(), 1);
    {
        TVIVaWinHTTPReqResp r;
        Configurar(r, "https://localhost/ws");
        r.ProxyUser = "loja";
        r.ProxyPass = "s3nh@:proxy";
        std::string resp;
        r.Execute(kEnvelope, resp);
        EXPECT_EQ(resp, "<ok/>");
        // The proxy was taken from the environment for the send alone; the caller's field keeps
        // its value.
        EXPECT_EQ(r.ProxyHost, "");
    }
    unsetenv("https_proxy");
    for (const auto& p : srv.Pedidos()) {
        EXPECT_EQ(p.Cabecalho("Host"), "localhost");
        // The proxy's credentials belong to the CONNECT and must not travel on through the tunnel
        // to the server.
        EXPECT_EQ(p.Quantos("Proxy-Authorization"), 0);
        EXPECT_EQ(p.Quantos("Authorization"), 0);
        EXPECT_EQ(p.corpo, kEnvelope);
    }
    // Two posts from the address pairs and one through the environment's proxy.
    EXPECT_EQ(srv.Pedidos().size(), 3u);
    // Counts the CONNECTs that carry the login instead of requiring it on each one, so a first
    // attempt without it, answered by a 407, would not fail the test.
    int autenticados = 0;
    for (const auto& p : proxy.Pedidos()) {
        EXPECT_EQ(p.metodo, "CONNECT");
        EXPECT_EQ(p.caminho, "localhost:443");
        if (p.Cabecalho("Proxy-Authorization") == "Basic bG9qYTpzM25oQDpwcm94eQ==") ++autenticados;
    }
    EXPECT_EQ(autenticados, 3);

    // A wrong password ends at the proxy, with its refusal in the text.
    TVIVaWinHTTPReqResp r;
    Configurar(r, "https://localhost/ws");
    r.ProxyHost = "127.0.0.1";
    r.ProxyPort = porta;
    r.ProxyUser = "loja";
    r.ProxyPass = "errada";
    std::string resp;
    const std::string msg = Falha([&] { r.Execute(kEnvelope, resp); });
    EXPECT_EQ(msg.rfind("Falha no Envio da Requisição.\r\nErro: 12004 - ", 0), 0u) << msg;
    EXPECT_NE(msg.find("407"), std::string::npos) << msg;
    // This status comes from the proxy's answer to CONNECT, as the server's request count is still
    // 3.
    EXPECT_EQ(r.HTTPResultCode(), 407);
    EXPECT_EQ(srv.Pedidos().size(), 3u);
}

TEST_F(PedidosHttp, ServerCertificateIsAlwaysVerified) {
    // Issued by the test CA for the right address and host name, so that its expiry is the one
    // thing wrong with it.
    RunCertScript({"leaf", "--out", (dir_.path() / "vencido").string(), "--ca", Cert("ca").string(),
                   "--server", "IP:127.0.0.1,DNS:localhost", "--expired"});
    // An untrusted issuer has its own number, 12045. A wrong host name and an expired certificate
    // share 12175.
    const std::string falha_ca =
        "Falha no Envio da Requisição.\r\nErro: 12045 - Certificado raiz não é confiável pelo provedor de "
        "confiança";
    const std::string falha_certificado =
        "Falha no Envio da Requisição.\r\nErro: 12175 - Um ou mais erros foram encontrados no certificado "
        "Secure "
        "Sockets Layer (SSL) enviado pelo servidor";
    struct Caso {
        fs::path certificado, chave;
        // When false, the roots path names a file that does not exist, so the server's good
        // certificate fails as one from an unknown CA.
        bool raizes_extras;
        std::string esperado;
    } casos[] = {
        {Cert("server-ca-desconhecida.crt"), Cert("server-ca-desconhecida.key"), true, falha_ca},
        {Cert("server-outro-host.crt"), Cert("server-outro-host.key"), true, falha_certificado},
        {dir_.path() / "vencido.crt", dir_.path() / "vencido.key", true, falha_certificado},
        {Cert("server.crt"), Cert("server.key"), false, falha_ca},
        {Cert("server.crt"), Cert("server.key"), true, "(nenhum erro)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.certificado.filename().string() + (c.raizes_extras ? "" : " sem raízes extras"));
        TServidorTeste::TOpcoes o;
        o.certificado = c.certificado;
        o.chave = c.chave;
        TServidorTeste srv(o);
        DefinirArquivoRaizesExtras(c.raizes_extras ? raizes_.string()
                                                   : (dir_.path() / "nenhum.pem").string());
        TVIVaWinHTTPReqResp r;
        Configurar(r, srv.Url());
        std::string resp;
        EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }), c.esperado);
        // A rejected certificate ends the handshake, so the envelope, which may hold customer
        // data, was not sent.
        EXPECT_EQ(srv.Pedidos().size(), c.esperado == "(nenhum erro)" ? 1u : 0u);
    }

    // An extra-roots file without certificates is an error, not "no roots".
    GravarArquivo(raizes_.string(), "isto não é um certificado\n");
    DefinirArquivoRaizesExtras(raizes_.string());
    TServidorTeste srv;
    TVIVaWinHTTPReqResp r;
    Configurar(r, srv.Url());
    std::string resp;
    EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }),
              "Falha no Envio da Requisição.\r\nErro: 12004 - O arquivo de raízes extras não contém "
              "certificados: " +
                  raizes_.string());
    // The roots file is read before connecting, so the bad file stops the post without a
    // connection.
    EXPECT_EQ(srv.Conexoes(), 0);
}

TEST_F(PedidosHttp, OnlyTls12AndNewerAreSpoken) {
    TServidorTeste::TOpcoes o;
    o.cliente = "nenhum";
    o.tls = "1.1";
    // OpenSSL 3 offers TLS 1.1 only at security level 0, which is why both this server and the
    // command below lower it.
    o.cifras = "DEFAULT:@SECLEVEL=0";
    TServidorTeste antigo(o);
    // The server does speak TLS 1.1, so the refusal below is our client's.
    int status = 0;
    // The echo gives s_client an input that ends, so the command returns instead of waiting for
    // more. The version line is looked for in its output, with stderr merged in.
    const std::string s =
        RunCommand("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(antigo.Porta()) +
                       " -tls1_1 -cipher DEFAULT:@SECLEVEL=0 2>&1",
                   &status);
    EXPECT_NE(s.find("Protocol  : TLSv1.1"), std::string::npos) << s;
    for (TSSLType tipo : {TSSLType::LT_all, TSSLType::LT_TLSv1_2}) {
        TVIVaWinHTTPReqResp r;
        Configurar(r, antigo.Url());
        r.SSLType = tipo;
        std::string resp;
        EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }),
                  "Falha no Envio da Requisição.\r\nErro: 12157 - Erro relacionado ao Canal Seguro");
        // The number is available apart from the text, so a caller need not parse the message.
        EXPECT_EQ(r.InternalErrorCode(), 12157);
    }

    // The old protocols are refused before any connection.
    TServidorTeste srv;
    for (TSSLType tipo : {TSSLType::LT_SSLv2, TSSLType::LT_SSLv3, TSSLType::LT_TLSv1, TSSLType::LT_TLSv1_1,
                          TSSLType::LT_SSHv2}) {
        TVIVaWinHTTPReqResp r;
        Configurar(r, srv.Url());
        r.SSLType = tipo;
        std::string resp;
        // The library's version is asked for at run time, so the expected text holds whichever
        // curl is installed.
        EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }),
                  "Falha ajustando WINHTTP_OPTION_SECURE_PROTOCOLS. Erro:" + VersaoBibliotecaHttp() +
                      ", não suporta " + std::string(NomeElemento(tipo)));
    }
    EXPECT_EQ(srv.Conexoes(), 0);
}

TEST_F(PedidosHttp, AnErrorStatusReturnsItsBody) {
    TServidorTeste srv;
    const std::string falha = "<soap:Fault><soap:Reason>Falha</soap:Reason></soap:Fault>";
    srv.Responder(500, falha);
    TVIVaWinHTTPReqResp r;
    Configurar(r, srv.Url());
    std::string resp;
    // Does not throw on a 500: the fault's XML lands in resp and the caller has to look at
    // HTTPResultCode. InternalErrorCode stays 0 because the transport itself worked.
    r.Execute(kEnvelope, resp);
    EXPECT_EQ(resp, falha);
    EXPECT_EQ(r.HTTPResultCode(), 500);
    EXPECT_EQ(r.InternalErrorCode(), 0);
}

// The numbers the NFC-e issue looks for to go into offline contingency.
TEST_F(PedidosHttp, FailuresCarryTheirNumbers) {
    TServidorTeste::TOpcoes o;
    o.modo = "mudo";
    TServidorTeste mudo(o);
    o.modo = "lixo";
    TServidorTeste lixo(o);
    TServidorTeste lento;
    lento.Responder(200, "<tarde/>", 5);
    // Never silent for long, so only a deadline over the whole post ends it.
    TServidorTeste gotejando;
    gotejando.Gotejar(std::string(40, 'x'), 0.2);
    int porta_fechada = 0;
    {
        TServidorTeste::TOpcoes x;
        x.modo = "mudo";
        TServidorTeste efemero(x);
        // Borrows a port from a server that is gone at the end of this block, so connections to it
        // are refused when the cases run.
        porta_fechada = efemero.Porta();
    }
    struct Caso {
        std::string url;
        int codigo;
        std::string esperado;
        // The lower bound proves that a time-out really waited for TimeOut, the upper one that it
        // did not wait for the slow server. With 700 ms set, the time-out cases must end between
        // 700 and 2500 ms.
        int64_t min_ms, max_ms;
    } casos[] = {
        {"https://127.0.0.1:" + std::to_string(porta_fechada) + "/ws", 12029,
         "Falha no Envio da Requisição.\r\nErro: 12029 - Conexão com o Servidor falhou", 0, 2000},
        {mudo.Url(), 12002, "Falha no Envio da Requisição.\r\nErro: 12002 - TimeOut de Requisição", 700,
         2500},
        {lixo.Url(), 12157, "Falha no Envio da Requisição.\r\nErro: 12157 - Erro relacionado ao Canal Seguro",
         0, 2000},
        {lento.Url(), 12002, "Falha Recebendo Dados. Erro:Erro: 12002 - TimeOut de Requisição", 700, 2500},
        {gotejando.Url(), 12002, "Falha Lendo dados. Erro:Erro: 12002 - TimeOut de Requisição", 700, 2500},
        {"https://servidor.invalid/ws", 12007,
         "Falha no Envio da Requisição.\r\nErro: 12007 - O nome do servidor não pode ser resolvido", 0,
         10000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        TVIVaWinHTTPReqResp r;
        Configurar(r, c.url);
        r.TimeOut = 700;
        std::string resp;
        const auto t0 = Clock::now();
        EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }), c.esperado);
        const int64_t ms = MilissegundosDesde(t0);
        // curl's timer fires on whole milliseconds of its own clock: allow it
        // to end a few ms before ours says the time-out has passed.
        EXPECT_GE(ms, c.min_ms - 5);
        EXPECT_LE(ms, c.max_ms);
        EXPECT_EQ(r.InternalErrorCode(), c.codigo);
        // The dripping server had already sent its status line when the deadline passed, so its
        // 200 remains beside the error 12002. The other cases failed before a status came.
        EXPECT_EQ(r.HTTPResultCode(), c.url == gotejando.Url() ? 200 : 0);
    }
}

// An answer past the cap ends the post with a short message and no body,
// however long the server would go on (a benchmark measures the memory).
TEST_F(PedidosHttp, AnswerPastTheCapIsRefused) {
    TServidorTeste srv;
    // One byte more than allowed; the end of the test sends exactly the maximum and expects all of
    // it, which fixes the limit as inclusive.
    srv.ResponderGrande("<x>", kTamanhoMaximoResposta + 1);
    for (const bool inet : {false, true}) {
        std::unique_ptr<TVIVaWinReqResp> r;
        if (inet)
            r = std::make_unique<TVIVaWinINetReqResp>();
        else
            r = std::make_unique<TVIVaWinHTTPReqResp>();
        Configurar(*r, srv.Url());
        // Filled beforehand so that the check for an empty resp proves it was cleared, with
        // neither the old text nor part of the new answer left in it.
        std::string resp = "antes";
        const std::string erro = Falha([&] { r->Execute(kEnvelope, resp); });
        // Both classes give the same cause and number; they differ in the prefix. WinINet reports
        // a failed send where WinHTTP names the reading step.
        EXPECT_EQ(erro, std::string(inet ? "Erro: Requisição não enviada.\r\n" : "Falha Lendo dados. Erro:") +
                            "Erro: 12004 - A resposta do servidor excede o tamanho máximo de 16 MiB");
        EXPECT_TRUE(resp.empty());
        EXPECT_EQ(r->InternalErrorCode(), 12004);
    }
    // The cap itself still passes.
    srv.ResponderGrande("<x>", kTamanhoMaximoResposta);
    TVIVaWinHTTPReqResp r;
    Configurar(r, srv.Url());
    std::string resp;
    r.Execute(kEnvelope, resp);
    EXPECT_EQ(resp.size(), kTamanhoMaximoResposta);
}

TEST_F(PedidosHttp, AbortFromAnotherThreadEndsTheSendPromptly) {
    TServidorTeste srv;
    srv.Responder(200, "<tarde/>", 10);
    TVIVaWinHTTPReqResp r;
    Configurar(r, srv.Url());
    std::thread abortador([&] {
        // Long enough for Execute to be waiting on the delayed answer when Abort comes, so the
        // abort hits a post in progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        r.Abort();
    });
    std::string resp;
    const auto t0 = Clock::now();
    EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }), "Conexão foi abortada");
    // Joined before r is used again, so Abort cannot overlap the second send.
    abortador.join();
    // 400 ms until the abort leaves ample margin, yet the limit is far below the server's delay,
    // so waiting for the answer would fail.
    EXPECT_LT(MilissegundosDesde(t0), 2000);
    EXPECT_EQ(r.InternalErrorCode(), 12017);

    // The abort was for that send only.
    srv.Responder(200, "<depois/>");
    r.Execute(kEnvelope, resp);
    EXPECT_EQ(resp, "<depois/>");
}

TEST_F(PedidosHttp, WinINetTakesAnEmptyAnswerAsAFailedSend) {
    TServidorTeste srv;
    TVIVaWinINetReqResp r;
    Configurar(r, srv.Url());
    // The WinHTTP class refuses this value before connecting. Here it is accepted without effect,
    // and the server records TLS 1.3.
    r.SSLType = TSSLType::LT_TLSv1;  // WinINet has no TLS setting: 1.2 or newer
    std::string resp;
    r.Execute(kEnvelope, resp);
    EXPECT_EQ(resp, "<ok/>");
    srv.Responder(200, "");
    // The number is 0 because nothing failed in transport: the server answered 200, but without a
    // body.
    EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }), "Erro: Requisição não enviada.\r\nErro: 0");
    EXPECT_EQ(r.HTTPResultCode(), 200);

    r.Url = "https://127.0.0.1:1/ws";
    EXPECT_EQ(Falha([&] { r.Execute(kEnvelope, resp); }),
              "Erro: Requisição não enviada.\r\nErro: 12029 - Conexão com o Servidor falhou");

    const auto pedidos = srv.Pedidos();
    // The first answer and the empty one. The post to port 1 was refused and did not come to this
    // server.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].Cabecalho("User-Agent"), "WinINet VIVa/1.0");
    EXPECT_EQ(pedidos[0].tls, "TLSv1.3");
    EXPECT_EQ(pedidos[0].Quantos("Host"), 1);
    EXPECT_NE(pedidos[0].cliente, "");
}

TEST_F(PedidosHttp, ClientKeysThatCannotBeUsed) {
    TServidorTeste::TOpcoes o;
    o.cliente = "pedido";
    TServidorTeste srv(o);
    // The handle of a certificate imported without its key.
    {
        TVIVaWinHTTPReqResp r;
        Configurar(r, srv.Url());
        // Replaces the certificate set by Configurar with one whose context has no key source.
        r.CertContext = ContextoEmpresa("company-nokey.p12");
        std::string resp;
        EXPECT_EQ(
            Falha([&] { r.Execute(kEnvelope, resp); }),
            "Falha no Envio da Requisição.\r\nErro: 12185 - O contexto para o certificado de cliente SSL não "
            "tem uma chave privada associada a ele. O certificado de cliente pode ter sido importado para o "
            "computador sem a chave privada");
    }
    // PFX bytes: wrong password, no key, not a PFX; never a connection.
    struct Caso {
        std::string pfx, senha;
        // 12185 means that the certificate was read but has no key; 12186 covers bytes that could
        // not be opened, through a wrong password or because they are no PFX.
        int codigo;
    } casos[] = {
        {Pfx(), "errada", 12186}, {Pfx("company-nokey"), Senha(), 12185}, {"isto não é PFX", "", 12186}};
    for (const auto& c : casos) {
        TEnvioHttp envio;
        TPedidoHttp p;
        p.Url = srv.Url();
        p.DadosPFX = c.pfx;
        p.SenhaPFX = c.senha;
        // TEnvioHttp returns the number in its result instead of throwing, so this loop checks the
        // layer without the message texts.
        EXPECT_EQ(envio.Executar(p).Erro, c.codigo);
    }
    // Covers the store handle above as well as the three PFX cases: the key is checked before a
    // connection is opened.
    EXPECT_EQ(srv.Conexoes(), 0);
}

TEST(MensagensReqResp, CodesAndTheirTexts) {
    TVIVaWinHTTPReqResp r;
    EXPECT_EQ(r.MontarMensagemErro(12002), "Erro: 12002 - TimeOut de Requisição");
    EXPECT_EQ(r.MontarMensagemErro(12031), "Erro: 12031 - A conexão com o servidor foi redefinida");
    EXPECT_EQ(
        r.MontarMensagemErro(12057),
        "Erro: 12057 - Revogação do Certificado não pode ser verificada porque o servidor de revogação está "
        "offline");
    // A number without a text of its own is given bare, with no dash after it; 0 is treated the
    // same way.
    EXPECT_EQ(r.MontarMensagemErro(99999), "Erro: 99999");
    EXPECT_EQ(r.MontarMensagemErro(0), "Erro: 0");
    TVIVaWinReqResp base;
    std::string resp;
    // The base class can be created but not used to send; its Execute throws and names the class.
    EXPECT_EQ(Falha([&] { base.Execute("x", resp); }),
              "Metodo \"Execute\" não implementado em TVIVaWinReqResp");
    EXPECT_EQ(NomeProxy("proxy.loja", "3128"), "proxy.loja:3128");
    // Port "0" counts as no port, like an empty one, so a host that already carries its port can
    // be passed through unchanged.
    EXPECT_EQ(NomeProxy("proxy.loja", "0"), "proxy.loja");
    EXPECT_EQ(NomeProxy("proxy.loja", ""), "proxy.loja");
    // With no roots file set, the path is derived from PathApp. A test that left its own path
    // behind would make this fail, which the fixture's TearDown prevents.
    EXPECT_EQ(ArquivoRaizesExtras(), PathApp() + "CERTIFICADOS/raizes-extras.pem");
}

}  // namespace
}  // namespace pdv

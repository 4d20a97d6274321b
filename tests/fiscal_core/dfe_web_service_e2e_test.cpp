// One call of the template through the facade and the WinHTTP transport to
// the loopback HTTPS server, configured as the program configures it.
#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal_core/dfe_web_service.h"
#include "fiscal_core/rotinas_certificado.h"
#include "fiscal_core/viva_dfe.h"
#include "platform/arquivos.h"
#include "platform/envio_http.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

const std::string kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// Fills in the template's steps with fixed values for a status query, so that only the URL varies.
// Executar in the base class drives these overrides; the tests do not call them directly.
class TStatusServicoTeste : public TDFeWebService {
  public:
    TStatusServicoTeste(TVIVaDFe& dono, std::string url) : TDFeWebService(dono), url_(std::move(url)) {
        // A base constructor cannot reach an override of the class being built, so the constructor
        // runs Clear itself to give the file names their first values.
        TStatusServicoTeste::Clear();
    }
    void Clear() override {
        TDFeWebService::Clear();
        FPArqEnv = "ped-sta";
        FPArqResp = "sta";
    }

  protected:
    std::string NomeClasse() const override { return "TStatusServicoTeste"; }
    void DefinirURL() override {
        FPURL = url_;
        FPVersaoServico = "4.00";
    }
    void DefinirServicoEAction() override {
        FPServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
        FPSoapAction = kAcao;
    }
    void DefinirDadosMsg() override {
        FPDadosMsg =
            "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    }
    std::string GerarVersaoDadosSoap() override { return "<versaoDados>4.00</versaoDados>"; }
    bool TratarResposta() override {
        // The whole answer is taken as the result and then ExigirResposta runs, which raises when
        // FPRetWS is empty. The copy must therefore come first.
        FPRetWS = FPRetornoWS;
        ExigirResposta();
        return true;
    }

  private:
    std::string url_;
};

class WebServiceFimAFim : public ::testing::Test {
  protected:
    void SetUp() override {
        IsolarDoProxyDoAmbiente();
        DefinirPathApp(app_.str());
        DefinirArquivoRaizesExtras(Cert("ca.crt").string());
        const TPFXImportado imp = ImportarDadosPFX(Pfx(), Senha());
        // The certificate reaches the program through the user's store: Gravar yields the serial
        // number, and the configuration below is given that number instead of the PFX bytes.
        const std::string serie =
            TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(), *imp.cert);
        auto& c = dfe_.Configuracoes();
        c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
        c.WebServices().SetSSLType(TSSLType::LT_TLSv1_2);
        c.WebServices().SetTimeOut(18000);
        c.WebServices().Salvar = true;
        c.Certificados().SetNumeroSerie(serie);
        c.Certificados().SetSenha(Senha());
        c.Arquivos().SetPathSalvar(app_.str() + "/tmp");
    }
    // The extra roots are set through a free function and not on dfe_, so the value would outlast
    // this fixture without the reset.
    void TearDown() override { DefinirArquivoRaizesExtras(""); }

    // Members are destroyed in reverse order: dfe_ goes first, while the stores and the folder it
    // was configured with still exist.
    TempDir app_;
    StoresTemporarios stores_;
    TVIVaDFe dfe_;
};

TEST_F(WebServiceFimAFim, PostsTheEnvelopeThroughTheFacade) {
    TServidorTeste srv;
    const std::string resposta =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><retConsStatServ>"
        "<cStat>107</cStat></retConsStatServ></soap:Body></soap:Envelope>";
    srv.Responder(200, resposta);
    TStatusServicoTeste s(dfe_, srv.Url());
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(s.RetornoWS(), resposta);

    const auto pedidos = srv.Pedidos();
    // An ASSERT, because pedidos[0] below needs exactly this one element to exist.
    ASSERT_EQ(pedidos.size(), 1u);
    const TPedidoGravado& p = pedidos[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.tls, "TLSv1.2");
    // The subject the server saw shows that the client certificate found by serial number was
    // presented in the handshake.
    EXPECT_EQ(p.cliente, "C=BR, O=ICP-Brasil, OU=Certificado PJ A1, CN=EMPRESA TESTE LTDA:12345678000195");
    // Both sides are compared byte for byte, so any re-encoding on the way would show up here.
    EXPECT_EQ(p.corpo, s.EnvelopeSoap());
    // rfind with position 0 can match only at the start, so a result of 0 means that the body
    // begins with this text.
    EXPECT_EQ(p.corpo.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope ", 0), 0u);
    // The facade's default content type carries the action, the charset once.
    EXPECT_EQ(p.Cabecalho("Content-Type"), "application/soap+xml; charset=utf-8; action=\"" + kAcao + "\"");
    EXPECT_EQ(p.Cabecalho("SOAPAction"), "\"" + kAcao + "\"");

    // The saved envelope is what went out.
    bool achou = false;
    // The saved file's name has a varying part before "-ped-sta", so the folder is searched by the
    // fixed ending. achou keeps the test from passing when no file matches.
    for (const auto& e : std::filesystem::directory_iterator(app_.path() / "tmp"))
        if (e.path().filename().string().find("-ped-sta-soap.xml") != std::string::npos) {
            EXPECT_EQ(ReadFile(e.path()), p.corpo);
            achou = true;
        }
    EXPECT_TRUE(achou);
}

TEST_F(WebServiceFimAFim, AnHttpErrorLeavesWithCrLfFirst) {
    TServidorTeste srv;
    srv.Responder(500, "<soap:Fault/>");
    TStatusServicoTeste s(dfe_, srv.Url());
    // No OnTransmitError or log handler is set here, so the 500 answer leaves Executar as an
    // exception.
    const std::string msg = Erro([&] { s.Executar(); });
    EXPECT_EQ(msg.rfind("\r\n", 0), 0u) << msg;
    EXPECT_NE(msg.find("Erro HTTP: 500"), std::string::npos) << msg;
    // The status code can still be read from the facade after the exception has left.
    EXPECT_EQ(dfe_.SSL().HTTPResultCode(), 500);
}

}  // namespace
}  // namespace pdv

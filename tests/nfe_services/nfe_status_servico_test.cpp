// The status client against the simulated tax authority: what it sends for
// each layout and route (read back from the authority's journal), how it
// reads the answers, and what it leaves behind after every kind of ending.
#include "nfe_services/nfe_status_servico.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fiscal_core/dfe_excecao.h"
#include "nfe_services/viva_nfe.h"
#include "nfe_services/web_services.h"
#include "platform/arquivos.h"
#include "platform/envio_http.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "tests/nfe_services/integrador_encaminhador.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/sefaz_simulada.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// One simulator for the suite, its journal and queues cleared per test.
class StatusServico : public ::testing::Test {
  protected:
    // The simulator and the schema folder are built once and shared by the tests. The constructor
    // below resets only the simulator, so tests must leave the schema folder unchanged.
    static void SetUpTestSuite() {
        sefaz_ = new TSefazSimulada();
        schemas_ = new TempDir();
        MontarPastaSchemas(schemas_->path());
    }
    static void TearDownTestSuite() {
        delete sefaz_;
        delete schemas_;
    }

    StatusServico() {
        IsolarDoProxyDoAmbiente();
        DefinirPathApp(app_.str() + "/");
        DefinirArquivoChaveSegredo("");
        // The root certificate must be in place before its path is registered. Each test uses its
        // own copy in its temporary folder.
        fs::copy_file(Cert("ca.crt"), app_.path() / "raizes.pem");
        DefinirArquivoRaizesExtras((app_.path() / "raizes.pem").string());
        sefaz_->Reiniciar();
        Configurar(nfe_, sefaz_->ArquivoServicos());
        // Attached after Configurar, so estados_ records only the changes made by the calls under
        // test.
        nfe_.OnStatusChange = [this](TVIVaDFe&) { estados_.push_back(nfe_.Status()); };
    }
    ~StatusServico() override {
        // Both settings are global to the process. Without this reset, the next test would start
        // with a path into a folder that is removed with this fixture.
        DefinirArquivoRaizesExtras("");
        DefinirArquivoChaveSegredo("");
    }

    // Layout 4.00 NFC-e in SP, homologation, the company certificate, the
    // given endpoint file.
    void Configurar(TVIVaNFe& nfe, const fs::path& ini) {
        auto& c = nfe.Configuracoes();
        c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        c.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        c.Certificados().SetSenha(Senha());
        c.Certificados().SetDadosPFX(Pfx());
        c.Arquivos().SetPathSchemas(schemas_->str());
        c.Arquivos().SetPathSalvar(app_.str() + "/Docs");
        c.Arquivos().SetIniServicos(ini.string());
        c.Geral().DefinirVersaoDF(TpcnVersaoDF::ve400);
        c.Geral().DefinirModeloDF(TpcnModeloDF::moNFCe);
        c.WebServices().SetUF("SP");
        c.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        c.WebServices().SetTimeOut(5000);
        // Set explicitly so that ConferirRestaurado has a known TLS version to look for after each
        // call.
        nfe.SSL().SetSSLType(TSSLType::LT_TLSv1_2);
    }

    TNFeStatusServico& Status() { return nfe_.WebServices().StatusServico(); }
    TEntradaDiario Ultima() const {
        // The journal comes back by value, so the entry is copied out. If nothing was received, an
        // empty entry is returned, because back() on an empty vector is undefined.
        auto d = sefaz_->Diario();
        return d.empty() ? TEntradaDiario{} : d.back();
    }
    // The settings each call must hand back, whatever its end.
    static void ConferirRestaurado(TVIVaNFe& nfe, const char* quando) {
        // Names the kind of ending in the failure message, as several endings share these three
        // checks.
        SCOPED_TRACE(quando);
        EXPECT_EQ(nfe.WebServices().StatusServico().HeaderElement(), "nfeCabecMsg");
        EXPECT_EQ(nfe.SSL().SSLType(), TSSLType::LT_TLSv1_2);
        EXPECT_EQ(nfe.Status(), TStatusVIVaNFe::stIdle);
    }

    static TSefazSimulada* sefaz_;
    static TempDir* schemas_;
    TempDir app_;
    TVIVaNFe nfe_;
    std::vector<TStatusVIVaNFe> estados_;
};

TSefazSimulada* StatusServico::sefaz_ = nullptr;
TempDir* StatusServico::schemas_ = nullptr;

TEST_F(StatusServico, Layout400WithoutHeaderInOperation) {
    EXPECT_TRUE(Status().Executar());
    EXPECT_EQ(Status().cStat(), 107);
    EXPECT_EQ(Status().xMotivo(), "Serviço em Operação");
    // 35 is the IBGE code of São Paulo, the state set in Configurar.
    EXPECT_EQ(Status().cUF(), 35);
    EXPECT_EQ(Status().versao(), "4.00");
    EXPECT_EQ(Status().tpAmb(), TpcnTipoAmbiente::taHomologacao);
    EXPECT_FALSE(Status().dhRecbto().Vazio());

    const TEntradaDiario e = Ultima();
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    EXPECT_EQ(e["secao"], "NFCe_SP_H");
    EXPECT_EQ(e["acao"], kWsdl + "NFeStatusServico4/nfeStatusServicoNF");
    EXPECT_EQ(e["corpo.xmlns"], kWsdl + "NFeStatusServico4");
    EXPECT_EQ(e["mensagem"], "consStatServ_v4.00");
    // The whole envelope is searched, so this fails if the 4.00 request carries a SOAP header of
    // any prefix.
    EXPECT_EQ(e["pedido"].find("Header"), std::string::npos);
    EXPECT_EQ(e["certificado.cnpj"], "12345678000195");
    EXPECT_EQ(e["resposta.schema"], "ok");
    // Comparing the full sequence also shows that each state is announced once and that idle comes
    // last.
    EXPECT_EQ(estados_,
              (std::vector<TStatusVIVaNFe>{TStatusVIVaNFe::stNFeStatusServico, TStatusVIVaNFe::stIdle}));
    ConferirRestaurado(nfe_, "after a success");
}

TEST_F(StatusServico, Layout310HeaderBahiaAndContingency) {
    auto& c = nfe_.Configuracoes();
    c.Geral().DefinirVersaoDF(TpcnVersaoDF::ve310);
    // Unlike 4.00, layout 3.10 sends a header with the state code and the layout version. The
    // header's element name must be back to its default after the call, which the last check of
    // this block confirms.
    EXPECT_TRUE(Status().Executar()) << Status().Msg();
    TEntradaDiario e = Ultima();
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    EXPECT_NE(e["pedido"].find("<cUF>35</cUF><versaoDados>3.10</versaoDados>"), std::string::npos)
        << e["pedido"];
    EXPECT_EQ(e["acao"], kWsdl + "NfeStatusServico2");
    EXPECT_EQ(Status().HeaderElement(), "nfeCabecMsg");

    // Bahia's NF-e of 3.10 in normal emission has its own namespace and action.
    c.Geral().DefinirModeloDF(TpcnModeloDF::moNFe);
    c.WebServices().SetUF("BA");
    EXPECT_TRUE(Status().Executar()) << Status().Msg();
    e = Ultima();
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    EXPECT_EQ(e["acao"], kWsdl + "NfeStatusServico/NfeStatusServicoNF");

    // In SVC-AN contingency the section of the contingency authority
    // answers, whatever the state, with the common 3.10 form.
    c.Geral().FormaEmissao = TpcnTipoEmissao::teSVCAN;
    EXPECT_TRUE(Status().Executar()) << Status().Msg();
    e = Ultima();
    EXPECT_EQ(e["secao"], "NFe_SVC-AN_H");
    // The state is still BA and the model still NF-e, so it is FormaEmissao alone that takes the
    // action from Bahia's own form back to the common one.
    EXPECT_EQ(e["acao"], kWsdl + "NfeStatusServico2");
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
}

TEST_F(StatusServico, StoppedServiceReturnsFalseWithReasonAndObservation) {
    // Two answers are queued and each Executar() takes one: first the stopped service, then the
    // escaped text.
    sefaz_->Roteiro("NfeStatusServico",
                    {R"({"cStat": 108, "xObs": "Manutenção & testes", "tMed": 3})", R"({"escapado": true})"});
    nfe_.Configuracoes().WebServices().AjustaAguardaConsultaRet = true;
    EXPECT_FALSE(Status().Executar());
    EXPECT_EQ(Status().cStat(), 108);
    // Msg() joins the reason and the observation with a line break, and the "&" arrives unescaped.
    // The script gives only the code, so the reason is the simulator's own text for 108.
    EXPECT_EQ(Status().Msg(), "Serviço Paralisado Momentaneamente (curto prazo)\r\nManutenção & testes");
    EXPECT_EQ(Status().TMed(), 3);
    // With the adjustment switched on, the average time of 3 seconds in the answer becomes a wait
    // of 3 * 1000 = 3000 milliseconds before a receipt query.
    EXPECT_EQ(nfe_.Configuracoes().WebServices().AguardarConsultaRet, 3000u);
    // An answer sent as escaped text is decoded before it is read.
    EXPECT_TRUE(Status().Executar()) << Status().Msg();
    EXPECT_EQ(Status().xMotivo(), "Serviço em Operação");
}

TEST_F(StatusServico, FailuresRaiseAndHandBackTheSettings) {
    // Shorter than the fixture's 5000 ms, within which the answer delayed by 3 seconds would still
    // arrive and the time-out case would not fail.
    nfe_.Configuracoes().WebServices().SetTimeOut(1000);
    const std::string prefixo =
        "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";
    struct {
        const char* nome;
        std::string roteiro;
    } casos[] = {{"HTTP 500", R"({"http": 500})"},
                 {"time-out", R"({"atraso": 3})"},
                 {"empty body", R"({"vazio": true})"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz_->Roteiro("NfeStatusServico", {caso.roteiro});
        const std::string erro = MensagemErro<DOREvEZaRererevoz>([&] { Status().Executar(); });
        // rfind with position 0 tests only the start of the text, since what follows the prefix
        // depends on the kind of failure.
        EXPECT_EQ(erro.rfind(prefixo, 0), 0u) << erro;
        ConferirRestaurado(nfe_, caso.nome);
        EXPECT_EQ(estados_.back(), TStatusVIVaNFe::stIdle);
    }
    // A refused connection: the endpoint file points at a closed port.
    const fs::path ini = app_.path() / "fechado.ini";
    {
        // The stream lives in its own block, so the file is closed and fully written before the
        // component reads it. The section must be the one for NFC-e, SP and homologation, or the
        // address would not be found.
        std::ofstream f(ini);
        f << "[NFCe_SP_H]\nNfeStatusServico_4.00=https://127.0.0.1:" << PortaLivre() << "/ws\n";
    }
    // A second component takes the closed port, so the fixture's own one keeps its endpoints.
    TVIVaNFe recusado;
    Configurar(recusado, ini);
    const std::string erro =
        MensagemErro<DOREvEZaRererevoz>([&] { recusado.WebServices().StatusServico().Executar(); });
    EXPECT_EQ(erro.rfind(prefixo, 0), 0u) << erro;
    ConferirRestaurado(recusado, "refused connection");
}

// An NFC-e call goes through the linked Integrador, with its component,
// method and parameters; the authority receives it on the method's path and
// makes every check.
TEST_F(StatusServico, NFCeThroughTheIntegrador) {
    TIntegradorEncaminhador integrador(sefaz_->Url(""));
    nfe_.SetIntegrador(&integrador);
    EXPECT_TRUE(Status().Executar()) << Status().Msg();
    EXPECT_EQ(Status().cStat(), 107);
    EXPECT_EQ(integrador.componente, "NFCE");
    EXPECT_EQ(integrador.metodo, "HNfeStatusServico2Soap12");
    // The parameters repeat what the header of the older layout carries: the layout version and
    // the state code.
    EXPECT_EQ(integrador.Enviado("versaoDados"), "4.00");
    EXPECT_EQ(integrador.Enviado("cUF"), "35");
    const TEntradaDiario e = Ultima();
    EXPECT_EQ(e["caminho"], "/integrador/HNfeStatusServico2Soap12");
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    // Unlinked before the local Integrador is destroyed, because the fixture's component lives
    // longer.
    nfe_.SetIntegrador(nullptr);
}

TEST_F(StatusServico, SharedAuthorityClockCorrection) {
    // This fixture has no fixed clock of its own, so one is installed for this test. The installer
    // is declared second and therefore removed first, while the clock still exists.
    TRelogioTeste relogio(EncodeDateTime(2020, 1, 15, 14, 0, 0));
    TRelogioInstalado instalado(relogio);
    for (const char* host : {"svrs.rs.gov.br", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        sefaz_->Roteiro("NfeStatusServico", {R"({"dhRecbto": "2020-01-15T12:00:00-03:00"})"});
        Status().HostSVRS = host;
        EXPECT_TRUE(Status().Executar()) << Status().Msg();
        // The computer's clock reads 14:00 and the answer says 12:00. When HostSVRS matches the
        // simulator's host, one hour is taken off and 11:00 results; with another host the time
        // stays at 12:00.
        EXPECT_EQ(FormatDateTime("hh:nn", Status().dhRecbto()),
                  std::string(host) == "127.0.0.1" ? "11:00" : "12:00");
    }
    // A computer in UTC: an answer on time is the same instant, not three
    // hours off.
    relogio.DefinirOffset(0);
    relogio.Definir(EncodeDateTime(2020, 1, 15, 17, 0, 0));
    sefaz_->Roteiro("NfeStatusServico", {R"({"dhRecbto": "2020-01-15T14:00:00-03:00"})"});
    EXPECT_TRUE(Status().Executar()) << Status().Msg();
    EXPECT_EQ(FormatDateTime("hh:nn", Status().dhRecbto()), "14:00");
}

}  // namespace
}  // namespace pdv

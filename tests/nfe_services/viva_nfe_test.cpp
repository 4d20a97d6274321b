/*
 * Tests TVIVaNFe, the electronic invoice component, through two fixtures that each hold a fresh
 * component. Componente configures it for one state, layout version and environment, and its tests
 * then check how that configuration picks schema files, service versions and web service
 * addresses. Tests change the configuration through Configuracoes() and call the component again,
 * so the order of setter and query inside a test matters. Status instead hooks the status callback
 * and compares the recorded sequence with the one expected, also when sending an e-mail fails.
 */
#include "nfe_services/viva_nfe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/versao.h"
#include "platform/viva_mail.h"
#include "tests/nfe_services/nfe_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// A component of layout 4.00 in SP, homologation, on the national schemas.
class Componente : public NFeTeste {
  protected:
    // GoogleTest builds a new fixture for each test, so a test may switch model, version or state
    // without undoing it. The schema folder is the exception: it is shared by the tests of this
    // fixture, so they must only read from it.
    Componente() {
        auto& c = nfe_.Configuracoes();
        c.Arquivos().SetPathSchemas(Schemas().str());
        c.Geral().DefinirVersaoDF(TpcnVersaoDF::ve400);
        c.WebServices().SetUF("SP");
        c.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    }

    // Assembled once; a missing reference folder fails each test.
    static const TempDir& Schemas() {
        // Declared before the flag below so that the folder exists when it is filled, and static
        // so that its path stays valid for the whole run.
        static const TempDir pasta;
        // The comma expression turns the call into a true value, which lets a static initialiser
        // run it once. If the call throws, the static stays uninitialised and the next test tries
        // again.
        static const bool montada = (MontarPastaSchemas(pasta.path()), true);
        (void)montada;
        return pasta;
    }

    TVIVaNFe nfe_;
};

// The model name follows the configured model, while the namespace stays the same after the switch
// to moNFCe.
TEST_F(Componente, NamesOfTheModelAndNamespace) {
    EXPECT_EQ(nfe_.GetNomeModeloDFe(), "NFe");
    nfe_.Configuracoes().Geral().DefinirModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_EQ(nfe_.GetNomeModeloDFe(), "NFCe");
    EXPECT_EQ(nfe_.GetNameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
    // The base hands its configuration out as the NF-e one.
    TVIVaDFe& base = nfe_;
    // Addresses are compared, not contents: a base class that returned its own configuration or a
    // copy would let settings made through one reference go unseen through the other.
    EXPECT_EQ(&base.Configuracoes(), &nfe_.Configuracoes());
    EXPECT_NE(dynamic_cast<TGeralConfNFe*>(&base.Configuracoes().Geral()), nullptr);
}

// Identification works on the XML text alone. An event is told apart by its tpEvento, and blanks
// around the code are ignored, as " 110111 " shows. An event with an unknown or absent type falls
// back to schEnvCCe, and a document that is neither invoice, cancellation, voiding nor event falls
// back to schNfe, as consStatServ does.
TEST_F(Componente, IdentificaSchema) {
    const auto evento = [](const std::string& tp) {
        return "<evento><infEvento Id=\"ID1\"><tpEvento>" + tp + "</tpEvento></infEvento></evento>";
    };
    struct {
        std::string xml;
        TSchemaNFe esperado;
    } casos[] = {
        {"<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"></infNFe></NFe>", TSchemaNFe::schNfe},
        {"<cancNFe><infCanc Id=\"ID1\"></infCanc></cancNFe>", TSchemaNFe::schcancNFe},
        {"<inutNFe><infInut Id=\"ID1\"></infInut></inutNFe>", TSchemaNFe::schInutNFe},
        {"<consStatServ versao=\"4.00\"/>", TSchemaNFe::schNfe},
        {evento("110110"), TSchemaNFe::schEnvCCe},
        {evento(" 110111 "), TSchemaNFe::schEnvEventoCancNFe},
        {evento("210200"), TSchemaNFe::schEnvConfRecebto},
        {evento("210210"), TSchemaNFe::schEnvConfRecebto},
        {evento("210220"), TSchemaNFe::schEnvConfRecebto},
        {evento("210240"), TSchemaNFe::schEnvConfRecebto},
        {evento("110140"), TSchemaNFe::schEnvEPEC},
        {evento("999999"), TSchemaNFe::schEnvCCe},
        {"<evento><infEvento Id=\"ID1\"></infEvento></evento>", TSchemaNFe::schEnvCCe},
        // The document test comes first, before the event type is looked at.
        {"<nfeProc><NFe><infNFe Id=\"x\"/></NFe>" + evento("110111") + "</nfeProc>", TSchemaNFe::schNfe},
    };
    for (const auto& k : casos) EXPECT_EQ(nfe_.IdentificaSchema(k.xml), k.esperado) << k.xml;
}

// The answer depends on version, model and state together. Versions 2.00 and 3.00 give false and
// 4.00 gives true for the rows tried. In 3.10 the state matters only for moNFCe: state 13 gives
// false with it but true with moNFe, while state 35 gives true with moNFCe.
TEST_F(Componente, EhAutorizacao) {
    struct {
        TpcnVersaoDF versao;
        TpcnModeloDF modelo;
        int uf;
        bool esperado;
    } casos[] = {
        {TpcnVersaoDF::ve200, TpcnModeloDF::moNFe, 35, false},
        {TpcnVersaoDF::ve200, TpcnModeloDF::moNFCe, 35, false},
        {TpcnVersaoDF::ve300, TpcnModeloDF::moNFe, 35, false},
        {TpcnVersaoDF::ve310, TpcnModeloDF::moNFe, 13, true},
        {TpcnVersaoDF::ve310, TpcnModeloDF::moNFCe, 13, false},
        {TpcnVersaoDF::ve310, TpcnModeloDF::moNFCe, 35, true},
        {TpcnVersaoDF::ve400, TpcnModeloDF::moNFCe, 13, true},
        {TpcnVersaoDF::ve400, TpcnModeloDF::moNFe, 35, true},
    };
    for (const auto& k : casos)
        EXPECT_EQ(nfe_.EhAutorizacao(k.versao, k.modelo, k.uf), k.esperado)
            << NomeElemento(k.versao) << " " << NomeElemento(k.modelo) << " " << k.uf;
}

// Confirmed and cancelled are disjoint sets in this table, and codes such as 103 or 135 belong to
// neither. The neighbours 303 and 304 mark an edge: the first counts as confirmed, the second does
// not.
TEST_F(Componente, StatusCodeSets) {
    struct {
        int cStat;
        bool confirmada, cancelada;
    } casos[] = {
        {100, true, false},  {110, true, false},  {150, true, false},  {301, true, false},
        {302, true, false},  {303, true, false},  {101, false, true},  {151, false, true},
        {155, false, true},  {0, false, false},   {103, false, false}, {104, false, false},
        {135, false, false}, {204, false, false}, {304, false, false},
    };
    for (const auto& k : casos) {
        EXPECT_EQ(TVIVaNFe::CstatConfirmada(k.cStat), k.confirmada) << k.cStat;
        // CstatProcessado is held to the same column as CstatConfirmada, so a code added to one
        // set and not to the other fails here.
        EXPECT_EQ(TVIVaNFe::CstatProcessado(k.cStat), k.confirmada) << k.cStat;
        EXPECT_EQ(TVIVaNFe::CstatCancelada(k.cStat), k.cancelada) << k.cStat;
    }
}

// Goes from a service name to its schema name, then from a layout and version to a file on disk.
// Both lookups report failure with an empty string instead of an exception, so callers have to
// test for it.
TEST_F(Componente, SchemaOfAServiceAndItsFile) {
    EXPECT_EQ(nfe_.SchemaDoServico("NfeStatusServico"), "consStatServ");
    EXPECT_EQ(nfe_.SchemaDoServico("RecepcaoEvento"), "envEvento");
    EXPECT_EQ(nfe_.SchemaDoServico("NfeAutorizacao"), "Nfe");
    EXPECT_EQ(nfe_.SchemaDoServico("ServicoQueNaoExiste"), "");

    // File names are appended directly to this value, so PathSchemas has to come back with its
    // trailing separator.
    const std::string pasta = nfe_.Configuracoes().Arquivos().PathSchemas();
    struct {
        TLayOut layout;
        double versao;
        const char* arquivo;
    } casos[] = {
        {TLayOut::LayNfeStatusServico, 4.00, "consStatServ_v4.00.xsd"},
        {TLayOut::LayNfeStatusServico, 3.10, "consStatServ_v3.10.xsd"},
        {TLayOut::LayNFeEvento, 4.00, "envEvento_v1.00.xsd"},
        {TLayOut::LayNfeAutorizacao, 4.00, "nfe_v4.00.xsd"},
        {TLayOut::LayNfeInutilizacao, 4.00, "inutNFe_v4.00.xsd"},
    };
    // An event asked for at 4.00 resolves to envEvento_v1.00.xsd, so the file version need not
    // equal the requested one. The name comparison ignores case, but the existence check uses the
    // returned path as it is, which on a case-sensitive file system must match the real spelling.
    for (const auto& k : casos) {
        const std::string r = nfe_.GerarNomeArqSchema(k.layout, k.versao);
        EXPECT_TRUE(IgualSemCaixa(r, pasta + k.arquivo)) << r;
        EXPECT_TRUE(fs::exists(r)) << r;
    }
    EXPECT_EQ(nfe_.GerarNomeArqSchema(TLayOut::LayNfeStatusServico, 1.00), "");
}

// The version sent to a service is not simply the configured one: under 4.00 the event layout
// still yields 1.00. Changing the configured version takes effect on the next call, so the result
// must not be remembered across the setter.
TEST_F(Componente, VersionOfAServiceFollowsTheSchemaFolder) {
    EXPECT_EQ(nfe_.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "4.00");
    EXPECT_EQ(nfe_.LerVersaoDeParams(TLayOut::LayNFeEvento), "1.00");
    EXPECT_EQ(nfe_.LerVersaoDeParams(TLayOut::LayNfeAutorizacao), "4.00");
    nfe_.Configuracoes().Geral().DefinirVersaoDF(TpcnVersaoDF::ve310);
    EXPECT_EQ(nfe_.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "3.10");
}

TEST_F(Componente, ContingencyTakesTheSVCSectionWhateverTheState) {
    const std::string tabela = App() + "servicos.ini";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the component reads it. Sections are named by model, state or SVC, and environment,
    // as in NFe_MG_H. The WSDL and SoapAction keys hold the names of further sections where the
    // same service key is looked up.
    std::ofstream(tabela) << "[NFe_MG_H]\n"
                             "NfeStatusServico_4.00=https://mg.test/status\n"
                             "[NFe_SVC-AN_H]\n"
                             "NfeStatusServico_4.00=https://svc-an.test/status\n"
                             "WSDL=WSDL_AN\n"
                             "SoapAction=ACAO_AN\n"
                             "[NFe_SVC-RS_H]\n"
                             "NfeStatusServico_4.00=https://svc-rs.test/status\n"
                             "[WSDL_AN]\n"
                             "NfeStatusServico_4.00=http://an.test/ws\n"
                             "[ACAO_AN]\n"
                             "NfeStatusServico_4.00=http://an.test/ws/acao\n";
    auto& c = nfe_.Configuracoes();
    c.Arquivos().SetIniServicos(tabela);
    c.WebServices().SetUF("MG");

    struct {
        TpcnTipoEmissao forma;
        const char* url;
        const char* servico;
        const char* acao;
    } casos[] = {
        {TpcnTipoEmissao::teSVCAN, "https://svc-an.test/status", "http://an.test/ws",
         "http://an.test/ws/acao"},
        {TpcnTipoEmissao::teSVCRS, "https://svc-rs.test/status", "", ""},
        {TpcnTipoEmissao::teNormal, "https://mg.test/status", "", ""},
        {TpcnTipoEmissao::teOffLine, "https://mg.test/status", "", ""},
    };
    // With the state fixed at MG, only the emission form changes. teSVCAN and teSVCRS replace the
    // state section with their own, while teNormal and teOffLine stay on NFe_MG_H.
    for (const auto& k : casos) {
        SCOPED_TRACE(NomeElemento(k.forma));
        c.Geral().FormaEmissao = k.forma;
        double versao = 0;
        // The placeholders prove that the call overwrites its outputs: the SVC-RS section has no
        // WSDL or SoapAction key, so both strings must end up empty rather than keep "x".
        std::string url = "x", servico = "x", acao = "x";
        nfe_.LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
        EXPECT_EQ(url, k.url);
        EXPECT_EQ(servico, k.servico);
        EXPECT_EQ(acao, k.acao);
        // Compared in hundredths, 4.00 becoming 400, to avoid an exact comparison of
        // floating-point values.
        EXPECT_EQ(VersaoParaCentesimos(versao), 400);
    }

    // Normal emission is needed here because the SVC forms do not look at the state. PR has no
    // section in the table, so the lookup raises an error that names the section it wanted.
    c.Geral().FormaEmissao = TpcnTipoEmissao::teNormal;
    c.WebServices().SetUF("PR");
    double versao = 0;
    std::string url, servico, acao;
    EXPECT_EQ(MensagemDe<DOREvEZaRererevoz>(
                  [&] { nfe_.LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao); }),
              "Sessão \"NFe_PR_H\", não encontrada no arquivo \"VIVaNFeServicos\"");
}

// --- status ---------------------------------------------------------------

class Status : public NFeTeste {
  protected:
    // The handler captures this fixture and records the status read back from the component, which
    // shows that the new value is already in place when the callback runs.
    Status() {
        nfe_.OnStatusChange = [this](TVIVaDFe& Sender) {
            EXPECT_EQ(&Sender, &nfe_);
            vistos_.push_back(nfe_.Status());
        };
    }
    TVIVaNFe nfe_;
    std::vector<TStatusVIVaNFe> vistos_;
};

// Six assignments give three notices. The first stIdle equals the initial status, and the repeated
// stNFeStatusServico and the second stIdle change nothing, so the callback stays silent for them.
TEST_F(Status, OneNoticePerChange) {
    EXPECT_EQ(nfe_.Status(), TStatusVIVaNFe::stIdle);
    for (auto s :
         {TStatusVIVaNFe::stIdle, TStatusVIVaNFe::stNFeStatusServico, TStatusVIVaNFe::stNFeStatusServico,
          TStatusVIVaNFe::stNFeRecepcao, TStatusVIVaNFe::stIdle, TStatusVIVaNFe::stIdle})
        nfe_.SetStatus(s);
    EXPECT_EQ(vistos_, (std::vector<TStatusVIVaNFe>{TStatusVIVaNFe::stNFeStatusServico,
                                                    TStatusVIVaNFe::stNFeRecepcao, TStatusVIVaNFe::stIdle}));
}

// The status moves to stNFeEmail before the missing mail component is noticed, so the error path
// has to bring it back to stIdle and announce both changes.
TEST_F(Status, EmailWithoutAMailComponent) {
    EXPECT_EQ(MensagemDe<DOREvEZaRererevoz>([&] { nfe_.EnviarEmail("cliente@example.com", "NFC-e"); }),
              "Componente VIVaMail não associado");
    EXPECT_EQ(nfe_.Status(), TStatusVIVaNFe::stIdle);
    EXPECT_EQ(vistos_, (std::vector<TStatusVIVaNFe>{TStatusVIVaNFe::stNFeEmail, TStatusVIVaNFe::stIdle}));
}

// Here the failure comes from the sending itself, on a local port picked for the test. Any
// standard exception will do; what counts is that it reaches the caller and that the status still
// returns to stIdle.
TEST_F(Status, EmailThatFailsToSendEndsIdle) {
    TVIVaMail mail;
    mail.Host = "127.0.0.1";
    mail.Port = std::to_string(PortaLivre());
    mail.From = "loja@example.com";
    mail.TimeOut = 2000;
    nfe_.SetMAIL(&mail);
    EXPECT_THROW(nfe_.EnviarEmail("cliente@example.com", "NFC-e"), std::exception);
    EXPECT_EQ(nfe_.Status(), TStatusVIVaNFe::stIdle);
    EXPECT_EQ(vistos_, (std::vector<TStatusVIVaNFe>{TStatusVIVaNFe::stNFeEmail, TStatusVIVaNFe::stIdle}));
}

}  // namespace
}  // namespace pdv

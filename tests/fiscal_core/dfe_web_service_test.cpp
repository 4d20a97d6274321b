/*
 * Exercises the web service template without a network: a concrete service fills in the steps, and
 * the facade's OnTransmit handler, a replaced HTTP class or a scripted integrador supplies the
 * answers. Executar prepares the service, builds the envelope, transmits it, handles the answer
 * and closes, and the tests read the outcome from the service, the recorded steps, the log and the
 * saved files. Errors from the transmission phase start with CR LF, while errors from preparation
 * do not, and many expected messages depend on that difference. The fixture keeps one facade per
 * test, so handlers and settings made for one case stay in force until the next case replaces
 * them.
 */
#include "fiscal_core/dfe_web_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/viva_dfe.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/relogio.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// Returns the message of the exception that f raises, which lets the tests compare whole messages,
// including a leading CR LF, as plain strings.
std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// Kept apart from the envelope because the declaration is added conditionally; Utf8Step checks
// when it is present.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kAtributos =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

// A concrete service whose steps the test sets.
class TServicoTeste : public TDFeWebService {
  public:
    // Runs this class's Clear explicitly, since the base constructor cannot dispatch to it.
    explicit TServicoTeste(TVIVaDFe& dono) : TDFeWebService(dono) { TServicoTeste::Clear(); }

    std::string url = "https://127.0.0.1/ws", servico = "http://ns/Servico", acao = "http://ns/Servico/op";
    std::string dados = "<consStatServ versao=\"4.00\"><xServ>STATUS</xServ></consStatServ>";
    std::string versao = "4.00";
    // Records the overridden steps in the order they run. It is not reset by Clear, so a second
    // Executar on the same object appends to it.
    std::vector<std::string> passos;
    int cabecalhos = 0;

    void Clear() override {
        TDFeWebService::Clear();
        FPArqEnv = "ped-sta";
        FPArqResp = "sta";
    }
    // Empties the header element after construction. Preparing the service does not put the name
    // back, so the change is still there when the envelope is built.
    void SemCabecalho() { FPHeaderElement.clear(); }
    void Tipo(const std::string& t) { FPMimeType = t; }
    // Stores the names instead of writing FPArqEnv and FPArqResp at once, because the Clear that
    // runs during preparation would set them back to "ped-sta" and "sta".
    void Arquivos(const std::string& env, const std::string& resp) {
        arqEnv = env;
        arqResp = resp;
    }
    using TDFeWebService::AssinarDadosMsg;
    using TDFeWebService::ExigirResposta;
    using TDFeWebService::UrlWsdl;
    // Sets the raw answer and the extracted one directly, so that ExigirResposta can be tried
    // without a transmission.
    void DefinirRetornos(const std::string& retorno, const std::string& ret) {
        FPRetornoWS = retorno;
        FPRetWS = ret;
    }

  protected:
    std::string NomeClasse() const override { return "TServicoTeste"; }
    void PrepararServico() override {
        TDFeWebService::PrepararServico();
        // The overrides are applied after the base step, which has already run Clear. In the
        // opposite order they would be lost.
        if (arqEnv) FPArqEnv = *arqEnv;
        if (arqResp) FPArqResp = *arqResp;
    }
    void DefinirURL() override {
        passos.push_back("DefinirURL");
        FPURL = url;
        FPVersaoServico = versao;
    }
    void DefinirServicoEAction() override {
        FPServico = servico;
        FPSoapAction = acao;
    }
    void DefinirDadosMsg() override {
        passos.push_back("DefinirDadosMsg");
        FPDadosMsg = dados;
    }
    std::string MontarCabecalhoSoap() override {
        // Counts the calls and then delegates, so a test can tell a header that was never built
        // from one that was built empty.
        ++cabecalhos;
        return TDFeWebService::MontarCabecalhoSoap();
    }
    std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + versao + "</versaoDados>"; }
    bool TratarResposta() override {
        passos.push_back("TratarResposta");
        // The wrapper makes RetWS differ from RetornoWS, so a mix-up of the two fields is visible:
        // "<resp/>" becomes "<ret><resp/></ret>". An empty answer stays empty and makes this step
        // return false.
        FPRetWS = FPRetornoWS.empty() ? std::string() : "<ret>" + FPRetornoWS + "</ret>";
        return !FPRetWS.empty();
    }
    // Only records that it ran; the tests use it to show that the closing step happens even when
    // the transmission fails.
    void EncerrarServico() override { passos.push_back("EncerrarServico"); }

  private:
    // Unset means that the names from Clear stay. A set but empty string is a different case: it
    // replaces the name with nothing, which turns that file's saving off.
    std::optional<std::string> arqEnv, arqResp;
};

// The facade's transport, scripted: its codes, and an error or an answer.
class TTransporteRoteiro : public TDFeSSLHttpClass {
  public:
    TTransporteRoteiro(TDFeSSL* ssl, int http, int interno, bool falhar)
        : TDFeSSLHttpClass(ssl), http_(http), interno_(interno), falhar_(falhar) {}
    int HTTPResultCode() const override { return http_; }
    int InternalErrorCode() const override { return interno_; }
    std::string Enviar(const std::string& conteudo, const std::string&, const std::string&,
                       const std::string&) override {
        // Stored before the possible exception, so the content is kept on a failed send as well.
        recebido = conteudo;
        if (falhar_) throw DOREvEZaRererevoz("Erro HTTP: 500");
        return "<resposta/>";
    }
    std::string recebido;

  private:
    int http_, interno_;
    bool falhar_;
};

class TIntegradorRoteiro : public TDFeIntegrador {
  public:
    void Clear() override {
        // Empties the parameters but leaves respostas alone. Executar triggers this twice before
        // the answer is read, so clearing the scripted answer here would break every case.
        ++limpezas;
        parametros.clear();
    }
    std::vector<std::string>& Parametros() override { return parametros; }
    std::string Enviar(bool adicionar) override {
        // Copies the parameters at the moment of sending, because a later Clear empties the list.
        enviados = parametros;
        comSessao = adicionar;
        return {};
    }
    const std::vector<std::string>& Respostas() const override { return respostas; }
    std::vector<std::string> parametros, enviados, respostas;
    bool comSessao = false;
    int limpezas = 0;
};

class WebService : public ::testing::Test {
  protected:
    void SetUp() override {
        DefinirPathApp(app_.str());
        dfe_.Configuracoes().Arquivos().SetPathSalvar(app_.str() + "/salvar");
        // tratar_ decides what an error does: false lets it leave as an exception, true marks it
        // as handled so that it becomes a log line and the call continues or returns false.
        dfe_.OnGerarLog = [this](const std::string& l, bool& tratado) {
            log_.push_back(l);
            tratado = tratar_;
        };
    }
    // Answers every post with `resposta` and keeps what was sent.
    void ResponderCom(const std::string& resposta) {
        // The answer is captured by value because the handler outlives this call. The two code
        // references are left untouched, which counts as success and keeps the real transport out.
        dfe_.OnTransmit = [this, resposta](const std::string& dados, const std::string& url,
                                           const std::string& acao, const std::string& tipo, std::string& r,
                                           int&, int&) {
            enviados_.push_back(dados);
            url_ = url;
            acao_ = acao;
            tipo_ = tipo;
            r = resposta;
        };
    }
    TempDir app_;
    TVIVaDFe dfe_;
    std::vector<std::string> log_, enviados_;
    std::string url_, acao_, tipo_;
    bool tratar_ = false;
};

TEST_F(WebService, DefaultsAndTheEnvelope) {
    TServicoTeste s(dfe_);
    EXPECT_EQ(s.SoapVersion(), "soap12");
    EXPECT_EQ(s.SoapEnvelopeAtributtes(), kAtributos);
    EXPECT_EQ(s.HeaderElement(), "nfeCabecMsg");
    EXPECT_EQ(s.BodyElement(), "nfeDadosMsg");
    ResponderCom("<resp/>");
    ASSERT_TRUE(s.Executar());
    // The test sets no state code, so the 35 in cUF is what a fresh facade supplies. The header
    // and the body element both take the service address as their namespace.
    const std::string esperado = "<soap12:Envelope " + kAtributos +
                                 "><soap12:Header><nfeCabecMsg xmlns=\"http://ns/Servico\"><cUF>35</cUF>"
                                 "<versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body>"
                                 "<nfeDadosMsg xmlns=\"http://ns/Servico\">" +
                                 s.dados + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    EXPECT_EQ(s.EnvelopeSoap(), kDecl + esperado);
    ASSERT_EQ(enviados_.size(), 1u);
    EXPECT_EQ(enviados_[0], kDecl + esperado);
    ConferirXml(enviados_[0], "");
    EXPECT_EQ(url_, s.url);
    EXPECT_EQ(acao_, s.acao);
    EXPECT_EQ(s.RetornoWS(), "<resp/>");
    EXPECT_EQ(s.RetWS(), "<ret><resp/></ret>");
    // URL first, data next, then the answer and the close; each step runs once for a call that
    // succeeds.
    EXPECT_EQ(s.passos, (std::vector<std::string>{"DefinirURL", "DefinirDadosMsg", "TratarResposta",
                                                  "EncerrarServico"}));
    EXPECT_EQ(log_.front(), "Inicio TServicoTeste");

    TServicoTeste sem(dfe_);
    sem.SemCabecalho();
    ASSERT_TRUE(sem.Executar());
    // With an empty header element the whole soap12:Header is left out, and MontarCabecalhoSoap is
    // not even called.
    EXPECT_EQ(sem.cabecalhos, 0);
    EXPECT_EQ(sem.EnvelopeSoap(), kDecl + "<soap12:Envelope " + kAtributos +
                                      "><soap12:Body><nfeDadosMsg xmlns=\"http://ns/Servico\">" + sem.dados +
                                      "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    ConferirXml(sem.EnvelopeSoap(), "");
}

TEST_F(WebService, PreparationMessages) {
    struct Caso {
        std::string url, servico, acao, mensagem;
    } casos[] = {
        {"", "s", "a", "URL não definida para: TServicoTeste"},
        {"u", "", "a", "Servico não definido para: TServicoTeste"},
        {"u", "s", "", "SoapAction não definido para: TServicoTeste"},
    };
    // Each case leaves one value empty, and the first empty one found gives the message. The URL
    // is checked before the service and the action.
    for (const auto& k : casos) {
        TServicoTeste s(dfe_);
        s.url = k.url;
        s.servico = k.servico;
        s.acao = k.acao;
        EXPECT_EQ(Erro([&] { s.Executar(); }), k.mensagem);
        // An error while preparing leaves before the guaranteed last step.
        EXPECT_EQ(s.passos, std::vector<std::string>{"DefinirURL"});
    }

    // "*" is no SOAP action.
    TServicoTeste s(dfe_);
    // An empty action is refused, as the third case above shows, but "*" passes that check and is
    // then sent as an empty action.
    s.acao = "*";
    ResponderCom("<r/>");
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(s.SoapAction(), "");
    EXPECT_EQ(acao_, "");
}

TEST_F(WebService, TheBareTemplateReportsEachStep) {
    TDFeWebService base(dfe_);
    // With tratar_ still false the first report raises, so nothing after the missing URL step is
    // reached.
    EXPECT_EQ(Erro([&] { base.Executar(); }), "DefinirURL não implementado para: TDFeWebService");

    // Handled by the log, every report is a line and the call goes on to the
    // facade's transport, which is the base class here.
    tratar_ = true;
    // Drops the lines of the run above; otherwise the exact comparison below would find them in
    // front.
    log_.clear();
    EXPECT_FALSE(base.Executar());
    // The order of the lines is the order of the template's steps. Only the last starts with CR
    // LF, since it comes from the transmission phase.
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "Inicio TDFeWebService",
                        "ERRO: DefinirURL não implementado para: TDFeWebService",
                        "ERRO: URL não definida para: TDFeWebService",
                        "ERRO: DefinirServicoEAction não implementado para: TDFeWebService",
                        "ERRO: Servico não definido para: TDFeWebService",
                        "ERRO: SoapAction não definido para: TDFeWebService",
                        "ERRO: DefinirDadosMsg não implementado para: TDFeWebService",
                        "ERRO: GerarVersaoDadosSoap não implementado para: TDFeWebService",
                        "ERRO: \r\nMétodo \"Enviar\" não implementado em: TDFeSSLHttpClass",
                    }));
}

TEST_F(WebService, AnErrorLeavingTheTransmissionStartsWithCrLf) {
    TServicoTeste s(dfe_);
    // The facade takes ownership of the scripted transport, which answers with code 500 and
    // internal code 7 and raises on each send.
    dfe_.SSL().TrocarSSLHttpClass(std::make_unique<TTransporteRoteiro>(&dfe_.SSL(), 500, 7, true));
    // Values that neither code can have here, so a handler that was never called fails the checks
    // below.
    int http = -1, interno = -1;
    // Leaves both decision flags as they came, so the error is neither retried nor dropped.
    dfe_.OnTransmitError = [&](int h, int i, const std::string&, const std::string&, const std::string&,
                               bool&, bool&) {
        http = h;
        interno = i;
    };
    EXPECT_EQ(Erro([&] { s.Executar(); }), "\r\nErro HTTP: 500");
    // The facade's codes reach the handler although it raised.
    EXPECT_EQ(http, 500);
    EXPECT_EQ(interno, 7);
    EXPECT_EQ(s.passos.back(), "EncerrarServico");

    // The same service runs again, now with errors handled by the log: the message is unchanged,
    // but Executar returns false instead of raising.
    tratar_ = true;
    EXPECT_FALSE(s.Executar());
    EXPECT_EQ(log_.back(), "ERRO: \r\nErro HTTP: 500");
}

// Checks how OnTransmitError steers the attempts: it is asked after each failure, a retry sends
// again, a handled error is dropped, and neither lets the error leave. In the third case both
// flags are set on the first failure; a second attempt follows, so retry is looked at first.
TEST_F(WebService, AttemptLoop) {
    struct Caso {
        const char* nome;
        std::vector<std::pair<bool, bool>> decisoes;  // retry, handled, per failed attempt
        int tentativas;
        std::string erro;  // "" when Executar returns
    } casos[] = {
        {"two retries, then the error",
         {{true, false}, {true, false}, {false, false}},
         3,
         "\r\nErro ao Transmitir"},
        {"handled drops the error", {{false, true}}, 1, ""},
        {"retry wins over handled", {{true, true}, {false, true}}, 2, ""},
        {"no decision", {{false, false}}, 1, "\r\nErro ao Transmitir"},
    };
    for (const auto& k : casos) {
        TServicoTeste s(dfe_);
        int tentativas = 0;
        // The handler captures this iteration's locals by reference. That holds because each
        // iteration installs new handlers before it calls Executar.
        dfe_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                              std::string& resposta, int& http, int& interno) {
            ++tentativas;
            resposta = "<parcial/>";
            http = 503;
            interno = 1;  // any non-zero internal code is a failure
        };
        size_t i = 0;
        std::vector<int> codigos;
        dfe_.OnTransmitError = [&](int http, int interno, const std::string& url, const std::string& dados,
                                   const std::string& acao, bool& retentar, bool& tratado) {
            // Packs both codes into one number: 503 and 1 give 5031, the value expected for every
            // attempt below.
            codigos.push_back(http * 10 + interno);
            EXPECT_EQ(url, s.url);
            EXPECT_EQ(acao, s.acao);
            EXPECT_EQ(dados, s.EnvelopeSoap());
            // at() throws when there are more failures than decisions, so an extra attempt shows
            // as an error instead of a read past the end.
            retentar = k.decisoes.at(i).first;
            tratado = k.decisoes.at(i).second;
            ++i;
        };
        if (k.erro.empty()) {
            // The dropped error leaves the answer the handler gave.
            EXPECT_TRUE(s.Executar()) << k.nome;
            EXPECT_EQ(s.RetornoWS(), "<parcial/>") << k.nome;
        } else {
            EXPECT_EQ(Erro([&] { s.Executar(); }), k.erro) << k.nome;
        }
        EXPECT_EQ(tentativas, k.tentativas) << k.nome;
        // One entry per attempt shows that the error handler ran for each failure, including the
        // last one.
        EXPECT_EQ(codigos, std::vector<int>(static_cast<size_t>(k.tentativas), 5031)) << k.nome;
    }

    // OnTransmit with code 0 replaces the transport altogether.
    TServicoTeste s(dfe_);
    ResponderCom("<ok/>");
    // The last error handler refers to locals of the finished loop, so it is removed before the
    // next call. ResponderCom has already replaced the transmit handler in the same way.
    dfe_.OnTransmitError = nullptr;
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(s.RetornoWS(), "<ok/>");
}

// The XML declaration is put in front for an empty or an XML content type, whatever its letter
// case. Another type such as text/plain, or data that holds a signature, goes out without it.
TEST_F(WebService, Utf8Step) {
    // The tag is in upper case on purpose for the check: signed data must be recognised in this
    // spelling too.
    const std::string assinado = "<a><SIGNATURE xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></a>";
    struct Caso {
        const char* tipo;
        std::string dados;
        bool declarado;
    } casos[] = {
        {"", "<a/>", true},
        {"application/soap+xml; charset=utf-8", "<a/>", true},
        {"APPLICATION/XML", "<a/>", true},
        {"text/plain", "<a/>", false},
        {"", assinado, false},
        {"application/soap+xml", assinado, false},
    };
    for (const auto& k : casos) {
        TServicoTeste s(dfe_);
        s.Tipo(k.tipo);
        s.dados = k.dados;
        // Sent messages pile up in the fixture, so the list is emptied for the size check and
        // index 0 to refer to this case.
        enviados_.clear();
        ResponderCom("<r/>");
        s.Executar();
        ASSERT_EQ(enviados_.size(), 1u);
        // Compares two booleans, whether the message starts with the declaration and whether it
        // should, so one line covers both directions.
        EXPECT_EQ(enviados_[0].rfind(kDecl, 0) == 0, k.declarado) << k.tipo << " " << k.dados;
        EXPECT_EQ(tipo_, k.tipo);
    }
}

// With an integrador set, the envelope goes through it instead of the HTTP transport, and the
// number of fields in its answer decides the outcome. Seven or more: field 6 is the Base64 of the
// response. Three to six: field 2 is an error message. Fewer than three: the answer is invalid. A
// message of 100000 characters is cut to 300 and "..." is added.
TEST_F(WebService, IntegradorRoute) {
    TIntegradorRoteiro integrador;
    dfe_.SetIntegrador(&integrador);
    const std::string resposta = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
    struct Caso {
        std::vector<std::string> campos;
        std::string erro;
    } casos[] = {
        {{"0", "1", "2", "3", "4", "5", Base64Encode(resposta)}, ""},
        {{"0", "1", "2", "3", "4", "5", Base64Encode(resposta), "7"}, ""},
        {{"0", "1", "falha do MF-e", "3", "4", "5"}, "\r\nfalha do MF-e"},
        {{"0", "1", "so tres"}, "\r\nso tres"},
        {{"0", "1", std::string(100000, 'e')}, "\r\n" + std::string(300, 'e') + "..."},
        {{"0", "1"}, "\r\nResposta do Integrador inválida"},
        {{}, "\r\nResposta do Integrador inválida"},
    };
    for (const auto& k : casos) {
        TServicoTeste s(dfe_);
        s.dados = std::string(200, 'x');  // Base64 longer than a MIME line
        s.dados = "<d>" + s.dados + "</d>";
        integrador.respostas = k.campos;
        // The counter runs on across the cases, and building the service clears the integrador
        // too, so the starting value is taken after the constructor.
        const int limpezasAntes = integrador.limpezas;
        if (k.erro.empty()) {
            ASSERT_TRUE(s.Executar());
            EXPECT_EQ(s.RetornoWS(), resposta);
        } else {
            EXPECT_EQ(Erro([&] { s.Executar(); }), k.erro);
        }
        // Clear (in PrepararServico) and PrepararIntegrador each clear it.
        EXPECT_EQ(integrador.limpezas - limpezasAntes, 2);
        EXPECT_TRUE(integrador.comSessao);
        // The envelope must travel as one unbroken Base64 line, since it is the value of a single
        // "dados=" parameter.
        const std::string b64 = Base64Encode(s.EnvelopeSoap());
        EXPECT_EQ(b64.find('\n'), std::string::npos);
        // Uses the copy made at sending time and fixes both the content and the order of the
        // parameters.
        EXPECT_EQ(integrador.enviados,
                  (std::vector<std::string>{"versaoDados=4.00", "cUF=35", "dados=" + b64}));
    }
    TServicoTeste s(dfe_);
    const int antes = integrador.limpezas;
    s.Clear();
    // Clearing a service also clears the facade's integrador, even when no call is made.
    EXPECT_EQ(integrador.limpezas, antes + 1);
}

// The certificate is valid up to and including its expiry instant: the exact moment passes and one
// millisecond later raises. Thirty days later it passes again because VerificarValidade is off.
TEST_F(WebService, CertificateExpiry) {
    dfe_.Configuracoes().Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    dfe_.Configuracoes().Certificados().SetDadosPFX(Pfx());
    dfe_.Configuracoes().Certificados().SetSenha(Senha());
    // The cases are built around the date read from the certificate itself, so a test certificate
    // with another validity needs no change here.
    const TDateTime vencimento = dfe_.SSL().CertDataVenc();
    ASSERT_FALSE(vencimento.Vazio());
    const std::string dia = FormatDateTime("dd/mm/yyyy", vencimento);
    struct Caso {
        TDateTime agora;
        bool verificar;
        std::string erro;
    } casos[] = {
        {IncDay(vencimento, -1), true, ""},
        {vencimento, true, ""},
        {IncMilliSecond(vencimento, 1), true, "\r\nData de Validade do Certificado já expirou: " + dia},
        {IncDay(vencimento, 30), false, ""},
    };
    ResponderCom("<r/>");
    for (const auto& k : casos) {
        // The clock is declared before the object that installs it, so the installation is undone
        // first and never outlives the clock.
        TRelogioTeste relogio(k.agora);
        TRelogioInstalado instalado(relogio);
        dfe_.Configuracoes().Certificados().VerificarValidade = k.verificar;
        TServicoTeste s(dfe_);
        if (k.erro.empty())
            EXPECT_TRUE(s.Executar()) << FormatDateTime("dd/mm/yyyy hh:nn:ss:zzz", k.agora);
        else
            EXPECT_EQ(Erro([&] { s.Executar(); }), k.erro);
    }
}

// No PFX is configured here, so there is no expiry date to compare. Even a clock set to the year
// 2200 must not stop the call.
TEST_F(WebService, NoCertificateSourceSkipsTheExpiryCheck) {
    TRelogioTeste relogio(EncodeDate(2200, 1, 1));
    TRelogioInstalado instalado(relogio);
    dfe_.Configuracoes().Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    TServicoTeste s(dfe_);
    ResponderCom("<r/>");
    EXPECT_TRUE(s.Executar());
}

TEST_F(WebService, SavedFiles) {
    TRelogioTeste relogio(EncodeDateTime(2019, 2, 15, 9, 8, 7));
    TRelogioInstalado instalado(relogio);
    const std::string pasta = app_.str() + "/salvar/";
    // The fixed clock makes the file prefix predictable: 9:08:07 on 15 February 2019 gives
    // "20190215090807-".
    const std::string p = pasta + "20190215090807-";
    struct Caso {
        bool geral, ws;
        std::string env, resp;
        std::vector<std::string> arquivos;
    } casos[] = {
        {false, true, "ped-sta", "sta", {"ped-sta-soap.xml", "sta-soap.xml"}},
        {true, false, "ped-sta", "sta", {"ped-sta.xml", "sta.xml"}},
        {false, false, "ped-sta", "sta", {}},
        {true, true, "", "sta", {"sta.xml", "sta-soap.xml"}},
        {true, true, "ped-sta", "", {"ped-sta.xml", "ped-sta-soap.xml"}},
        {true, true, "ped-sta", "sta", {"ped-sta.xml", "ped-sta-soap.xml", "sta.xml", "sta-soap.xml"}},
    };
    ResponderCom("<resp>ã</resp>");
    for (const auto& k : casos) {
        // The clock stands still, so each case would write to the same names; without this the
        // files of an earlier case would be counted again.
        std::filesystem::remove_all(pasta);
        dfe_.Configuracoes().Geral().Salvar = k.geral;
        dfe_.Configuracoes().WebServices().Salvar = k.ws;
        TServicoTeste s(dfe_);
        s.Arquivos(k.env, k.resp);
        ASSERT_TRUE(s.Executar());
        std::vector<std::string> achados;
        // When nothing is saved the folder may not exist, and iterating over a missing folder
        // would throw.
        if (std::filesystem::exists(pasta))
            for (const auto& e : std::filesystem::directory_iterator(pasta))
                achados.push_back(e.path().filename().string().substr(15));
        // Directory iteration has no defined order, so both lists are sorted before they are
        // compared. Each name has already lost its 15-character prefix, 14 digits and a hyphen.
        std::sort(achados.begin(), achados.end());
        auto esperados = k.arquivos;
        std::sort(esperados.begin(), esperados.end());
        EXPECT_EQ(achados, esperados) << k.geral << k.ws << " " << k.env << "/" << k.resp;
    }
    // These reads rely on the last case, which saves all four files. The answer came without a
    // declaration, yet its files start with one: it is added when saving, while RetornoWS in the
    // other tests stays as received.
    EXPECT_EQ(ReadFile(p + "ped-sta.xml"), kDecl + TServicoTeste(dfe_).dados);
    EXPECT_EQ(ReadFile(p + "ped-sta-soap.xml").rfind(kDecl + "<soap12:Envelope ", 0), 0u);
    EXPECT_EQ(ReadFile(p + "sta.xml"), kDecl + "<ret><resp>ã</resp></ret>");
    EXPECT_EQ(ReadFile(p + "sta-soap.xml"), kDecl + "<resp>ã</resp>");
}

TEST_F(WebService, FailedSaves) {
    // A regular file stands where a folder is needed, so the path below it cannot be created. The
    // temporary stream closes at the end of the statement.
    std::ofstream(app_.str() + "/arquivo") << "x";
    dfe_.Configuracoes().Arquivos().SetPathSalvar(app_.str() + "/arquivo/sub");
    ResponderCom("<r/>");
    TServicoTeste envio(dfe_);
    // The outgoing file is saved before transmission, so this message has no leading CR LF and
    // nothing has been sent. The closing step still runs.
    EXPECT_EQ(Erro([&] { envio.Executar(); }).rfind("Erro ao salvar.\r\n", 0), 0u);
    EXPECT_EQ(envio.passos.back(), "EncerrarServico");
    EXPECT_TRUE(enviados_.empty());

    // The answer's save is part of the transmission phase.
    TServicoTeste resposta(dfe_);
    // The empty first name skips the outgoing save; otherwise that one would fail first and the
    // answer's save would never be reached.
    resposta.Arquivos("", "sta");
    EXPECT_EQ(Erro([&] { resposta.Executar(); }).rfind("\r\nErro ao salvar.\r\n", 0), 0u);
    // The post had already gone out when the save failed, so an error here does not mean that the
    // service received nothing.
    EXPECT_EQ(enviados_.size(), 1u);
}

TEST_F(WebService, HelpersForTheServices) {
    TServicoTeste s(dfe_);
    EXPECT_EQ(s.UrlWsdl(), "/wsdl/");
    s.DefinirRetornos("", "");
    EXPECT_EQ(Erro([&] { s.ExigirResposta(); }), "Erro ao obter resposta do webservice.");
    // A raw answer alone is not enough: with the extracted result empty it still raises, and the
    // raw text is added to the message after CR LF.
    s.DefinirRetornos("<soap:Fault/>", "");
    EXPECT_EQ(Erro([&] { s.ExigirResposta(); }), "Erro ao obter resposta do webservice.\r\n<soap:Fault/>");
    // A long answer is quoted by its first 300 characters.
    std::string longa;
    for (int i = 0; i < 100000; ++i) longa += "ç";
    s.DefinirRetornos(longa, "");
    // Each "ç" takes two bytes in UTF-8, so 300 characters are 600 bytes. A cut at 300 bytes would
    // keep only 150 of them.
    EXPECT_EQ(Erro([&] { s.ExigirResposta(); }),
              "Erro ao obter resposta do webservice.\r\n" + longa.substr(0, 600) + "...");
    s.DefinirRetornos("<x/>", "<y/>");
    EXPECT_NO_THROW(s.ExigirResposta());

    // The base signer refuses: the prefix, CR LF and its message.
    EXPECT_EQ(Erro([&] { s.AssinarDadosMsg("<a Id=\"x\"/>", "a", "a", "Falha ao assinar"); }),
              "Falha ao assinar\r\nTDFeSSLXmlSignClass.Assinar, não implementado");
    // An empty prefix also drops the CR LF, leaving the signer's message alone.
    EXPECT_EQ(Erro([&] { s.AssinarDadosMsg("<a Id=\"x\"/>", "a", "a", ""); }),
              "TDFeSSLXmlSignClass.Assinar, não implementado");
    // The handler receives the XML by reference and changes it. The refusing base signer is then
    // no longer reported, and the changed text ends up in DadosMsg.
    dfe_.SetOnAntesDeAssinar([](std::string& xml, const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&) { xml += "<!--assinado-->"; });
    s.AssinarDadosMsg("<a/>", "a", "a", "Falha");
    EXPECT_EQ(s.DadosMsg(), "<a/><!--assinado-->");

    auto& c = dfe_.Configuracoes();
    c.Geral().SetFormatoAlerta("%MSG%");
    c.Geral().RetirarAcentos = false;
    c.Geral().RetirarEspacos = false;
    c.Geral().IdentarXML = true;
    c.WebServices().QuebradeLinha = ";";
    c.WebServices().TimeZoneConf.DefinirModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf.DefinirTimeZoneStr("-04:00");
    TGeradorOpcoes o;
    // Besides filling the options, this copies the time zone settings into the process-wide
    // default, which the last checks read.
    s.CopiarOpcoesGerador(o);
    EXPECT_EQ(o.FormatoAlerta, "%MSG%");
    EXPECT_FALSE(o.RetirarAcentos);
    EXPECT_FALSE(o.RetirarEspacos);
    EXPECT_TRUE(o.IdentarXML);
    EXPECT_EQ(o.QuebraLinha, ";");
    EXPECT_EQ(TimeZoneConfPadrao().ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
    EXPECT_EQ(TimeZoneConfPadrao().TimeZoneStr(), "-04:00");
    // The default time zone configuration is shared by the whole process, so it goes back to the
    // system mode for the tests that run after this one.
    TimeZoneConfPadrao().DefinirModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
}

}  // namespace
}  // namespace pdv

// The MF-e model: each SAT operation as the command the Integrador receives,
// the handlers it takes over and gives back, and the VFP-e messages in the
// SAT command cycle. The Integrador is played by the test at each sleep of
// the virtual clock.
#include "sat/viva_sat_mfe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/relogio.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"
#include "sat/viva_sat_erro.h"
#include "tests/sat/sat_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using M = TVIVaSATModelo;
using TLista = std::vector<std::pair<std::string, std::string>>;

// The method and the parameters of a command file, values as written.
struct TComandoLido {
    // Filled in by Ler from one command file. Parameters keep the file's order, and values keep
    // their CDATA wrapping, so tests can compare the exact text.
    std::string componente, metodo;
    int sessao = -1;
    TLista parametros;
};

// Returns the text between a and the next b, searching from pos, and moves pos past b so that
// successive calls walk forward. In "<x>7</x>", with "<x>" and "</x>" from 0, a is at 0 and b at
// 4, so the result is "7" and pos becomes 8.
std::string Entre(const std::string& s, const std::string& a, const std::string& b, size_t& pos) {
    const size_t i = s.find(a, pos);
    // When a isn't found, the comma operator first sets pos to npos and then returns an empty
    // text. Callers test pos, because an empty result may also be a real value.
    if (i == std::string::npos) return pos = std::string::npos, "";
    const size_t j = s.find(b, i + a.size());
    pos = j + b.size();
    return s.substr(i + a.size(), j - i - a.size());
}

// Reads with one position that moves only forward, so it relies on the file's order: identifier,
// component, method, then the parameters.
TComandoLido Ler(const std::string& xml) {
    TComandoLido c;
    size_t p = 0;
    c.sessao = std::stoi(Entre(xml, "<Identificador><Valor>", "</Valor>", p));
    c.componente = Entre(xml, "<Componente Nome=\"", "\"", p);
    c.metodo = Entre(xml, "<Metodo Nome=\"", "\"", p);
    while (true) {
        const std::string nome = Entre(xml, "<Parametro><Nome>", "</Nome>", p);
        // The end of the list is recognized by the position, not by an empty name.
        if (p == std::string::npos) break;
        std::string valor;
        // An empty value is written as "<Valor/>", eight characters. Searching for "<Valor>" in
        // that case would run on and take the value of the next parameter.
        if (xml.compare(p, 8, "<Valor/>") != 0) valor = Entre(xml, "<Valor>", "</Valor></Parametro>", p);
        c.parametros.emplace_back(nome, valor);
    }
    return c;
}

class MFeTeste : public ::testing::Test {
  protected:
    // Connects the SAT component to an Integrador that works in a temporary folder and installs
    // the test as the other side of the exchange. Inicializar is left to each test, so that it can
    // change handlers first.
    void SetUp() override {
        fs::create_directories(dir.path() / "in");
        fs::create_directories(dir.path() / "out");
        integ.SetPastaInput((dir.path() / "in").string());
        integ.SetPastaOutput((dir.path() / "out").string());
        integ.ArqLOG = (dir.path() / "integrador.log").string();
        sat.SetIntegrador(&integ);
        sat.SetModelo(M::mfe_Integrador_XML);
        // Reads the member codigo at each call, so a test can change the code halfway, and counts
        // how often it is asked for.
        sat.OnGetcodigoDeAtivacao = [this](std::string& c) {
            c = codigo;
            ++leiturasCodigo;
        };
        // Hands out 1000 first and steps afterwards, so the last number issued is always
        // proximaSessao - 1.
        sat.OnGetNumeroSessao = [this](int& n) { n = proximaSessao++; };
        sat.ArqLOG = (dir.path() / "sat.log").string();
        sat.Config().emit_CNPJ = test::kCnpjContribuinteSAT;
        sat.Config().infCFe_versaoDadosEnt = 0.07;
        // While the model waits for an answer it sleeps on the virtual clock, and each sleep runs
        // Integrador(). The answer is thus written in the same thread, between two looks at the
        // folder, with no real waiting.
        relogio.AoDormir([this](int64_t) { Integrador(); });
    }

    // Takes each command and answers "<session>|<codigo>|...".
    void Integrador() {
        for (const auto& e : fs::directory_iterator(dir.path() / "in")) {
            // A command counts only once its file has the .xml extension; files with other names
            // are left alone.
            if (e.path().extension() != ".xml") continue;
            std::ifstream f(e.path(), std::ios::binary);
            const std::string xml((std::istreambuf_iterator<char>(f)), {});
            f.close();
            // Removing the file keeps the next sleep from answering the same command twice.
            fs::remove(e.path());
            brutos.push_back(xml);
            comandos.push_back(Ler(xml));
            // Runs after the command was recorded and before its answer exists, which is the one
            // moment when a test can act while the SAT is still waiting.
            if (durante) durante();
            const std::string s = std::to_string(comandos.back().sessao);
            // Payment messages get an answer with tags of their own. The others get the SAT's
            // text, fields separated by "|", starting with the session and the return code.
            const std::string corpo = comandos.back().componente == "VFP-e"
                                          ? "<IDPagamento>3</IDPagamento><retorno>ok</retorno>"
                                          : "<retorno>" + s + "|" + codigoResposta + "|Ok|||</retorno>";
            // The answer repeats the session number in its identifier. The stream is a temporary,
            // closed at the end of the statement, so the file is complete before the model looks
            // again.
            std::ofstream(dir.path() / "out" / ("r" + s + ".xml"))
                << "<Integrador><Identificador><Valor>" + s + "</Valor></Identificador><Resposta>" + corpo +
                       "</Resposta></Integrador>";
        }
    }
    // Gives access to operations called on the model itself. The cast is to a reference, so it
    // throws if another model is selected.
    TVIVaSATMFe_integrador_XML& Modelo() { return dynamic_cast<TVIVaSATMFe_integrador_XML&>(sat.SAT()); }

    // Members are destroyed in reverse order: the SAT component goes before the Integrador it
    // uses, and the installed clock goes before the clock it refers to.
    test::TempDir dir;
    TRelogioTeste relogio;
    TRelogioInstalado instalado{relogio};
    TVIVaIntegrador integ;
    TVIVaSAT sat;
    std::string codigo = test::kCodigoAtivacao;
    std::string codigoResposta = "08000";
    int leiturasCodigo = 0;
    int proximaSessao = 1000;
    std::vector<TComandoLido> comandos;
    std::vector<std::string> brutos;
    std::function<void()> durante;
};

// Checks the translation into MF-e commands: some methods are renamed, such as AtivarSAT to
// AtivarMFe, and CNPJs lose their punctuation, so "27.418.596/0001-09" is sent as 27418596000109.
TEST_F(MFeTeste, CadaOperacaoComoOComando) {
    sat.Inicializar();
    EXPECT_EQ(sat.ModeloStr(), "MFe_Integrador_XML");
    const std::string chave = "35260127418596000109590009000040190000012345";
    const std::string rede =
        "<?xml version=\"1.0\"?>\r\n<config>\r\n  <tipoInter>ETHE</tipoInter>\r\n</config>";
    struct Caso {
        std::function<void()> chamar;
        std::string metodo;
        TLista parametros;  // after numeroSessao
        // Expected reads of the activation code. It is zero for ConsultarSAT, which sends none,
        // and for the change with an emergency code, which sends that one instead.
        int leituras;
    };
    const std::string cod = test::kCodigoAtivacao;
    const Caso casos[] = {
        {[&] { sat.AssociarAssinatura("27.418.596/0001-09" + std::string("09134418000166"), "ASS"); },
         "AssociarAssinatura",
         {{"codigoDeAtivacao", cod},
          {"cnpjValue", "2741859600010909134418000166"},
          {"assinaturaCNPJs", "ASS"}},
         1},
        {[&] { sat.AtivarSAT(1, "27.418.596/0001-09", 23); },
         "AtivarMFe",
         {{"subComando", "1"}, {"codigoDeAtivacao", cod}, {"CNPJ", "27418596000109"}, {"cUF", "23"}},
         1},
        {[&] { sat.AtualizarSoftwareSAT(); }, "AtualizarSoftwareMFe", {{"codigoDeAtivacao", cod}}, 1},
        {[&] { sat.BloquearSAT(); }, "BloquearMFe", {{"codigoDeAtivacao", cod}}, 1},
        {[&] {
             // The key is sent without its "CFe" prefix. The cancellation XML loses line breaks
             // and indentation, gains an XML declaration in front and travels inside CDATA.
             sat.CancelarUltimaVenda("CFe" + chave,
                                     "<CFeCanc>\r\n  <infCFe chCanc=\"x\">\r\n  </infCFe>\r\n</CFeCanc>");
         },
         "CancelarUltimaVenda",
         {{"codigoDeAtivacao", cod},
          {"chave", chave},
          {"dadosCancelamento",
           "<![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe "
           "chCanc=\"x\"></infCFe></CFeCanc>]]>"}},
         1},
        {[&] { sat.ComunicarCertificadoICPBRASIL("CERT"); },
         "ComunicarCertificadoICPBRASIL",
         {{"codigoDeAtivacao", cod}, {"certificado", "CERT"}},
         1},
        {[&] { Modelo().ConfigurarInterfaceDeRede(rede); },
         "ConfigurarInterfaceDeRedeMFE",
         {{"codigoDeAtivacao", cod},
          {"dadosConfiguracao",
           "<![CDATA[<?xml version=\"1.0\"?><config><tipoInter>ETHE</tipoInter></config>|||]]>"}},
         1},
        {[&] { Modelo().ConsultarNumeroSessao(77); },
         "ConsultarNumeroSessao",
         {{"codigoDeAtivacao", cod}, {"cNumeroDeSessao", "77"}},
         1},
        {[&] { sat.ConsultarSAT(); }, "ConsultarMFe", {}, 0},
        {[&] { sat.ConsultarStatusOperacional(); },
         "ConsultarStatusOperacional",
         {{"codigoDeAtivacao", cod}},
         1},
        {[&] { sat.DesbloquearSAT(); }, "DesbloquearMFe", {{"codigoDeAtivacao", cod}}, 1},
        {[&] { sat.ExtrairLogs(dir.str() + "/logs.txt"); }, "ExtrairLogs", {{"codigoDeAtivacao", cod}}, 1},
        {[&] { sat.TesteFimAFim("<CFe>\n <a>1</a>\n</CFe>"); },
         "TesteFimAFim",
         {{"codigoDeAtivacao", cod}, {"dadosVenda", "<![CDATA[<CFe><a>1</a></CFe>]]>"}},
         1},
        {[&] { sat.TrocarCodigoDeAtivacao("EMERG", 2, "novo1"); },
         "TrocarCodigoDeAtivacao",
         {{"codigoDeAtivacao", "EMERG"},
          {"opcao", "2"},
          {"novoCodigo", "novo1"},
          {"confNovoCodigo", "novo1"}},
         0},
        {[&] { sat.TrocarCodigoDeAtivacao("", 1, "novo2"); },
         "TrocarCodigoDeAtivacao",
         {{"codigoDeAtivacao", cod}, {"opcao", "1"}, {"novoCodigo", "novo2"}, {"confNovoCodigo", "novo2"}},
         1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.metodo);
        comandos.clear();
        leiturasCodigo = 0;
        c.chamar();
        // ASSERT, because the next lines read the first command. Exactly one also shows that
        // nothing was sent twice.
        ASSERT_EQ(comandos.size(), 1u);
        const TComandoLido& k = comandos[0];
        EXPECT_EQ(k.componente, "MF-e");
        EXPECT_EQ(k.metodo, c.metodo);
        // The model called outside a SAT command: the Integrador's own number.
        const bool direto = c.metodo == "ConfigurarInterfaceDeRedeMFE" || c.metodo == "ConsultarNumeroSessao";
        if (!direto) {
            // A SAT command carries the number just issued by the component's handler, which has
            // already stepped past it.
            EXPECT_EQ(k.sessao, proximaSessao - 1);
            EXPECT_EQ(leiturasCodigo, c.leituras);
        }
        // The expected first parameter is built from the identifier in the file, so the envelope
        // and the parameter must carry the same number.
        TLista esperado{{"numeroSessao", std::to_string(k.sessao)}};
        esperado.insert(esperado.end(), c.parametros.begin(), c.parametros.end());
        EXPECT_EQ(k.parametros, esperado);
    }
}

TEST_F(MFeTeste, VendaEmCDATAByteAByte) {
    sat.Inicializar();
    // The SAT component sends it declared as UTF-8.
    const std::string venda =
        "<CFe>\r\n  <infCFe versaoDadosEnt=\"0.07\">\r\n    <prod>\n      <xProd>Pão de queijo  ç</xProd>\n"
        "    </prod>\r\n  </infCFe>\r\n</CFe>";
    sat.EnviarDadosVenda(venda);
    ASSERT_EQ(comandos.size(), 1u);
    const auto& k = comandos[0];
    EXPECT_EQ(k.metodo, "EnviarDadosVenda");
    // Session, activation code, sale and document number, in that order. The indexes below depend
    // on this count.
    ASSERT_EQ(k.parametros.size(), 4u);
    EXPECT_EQ(k.parametros[0],
              (std::pair<std::string, std::string>{"numeroSessao", std::to_string(k.sessao)}));
    // Line breaks and indentation between tags disappear, and the two spaces before "ç" become
    // one, so compacting also reaches the text inside an element.
    EXPECT_EQ(k.parametros[2].second,
              "<![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe "
              "versaoDadosEnt=\"0.07\"><prod><xProd>Pão de queijo ç</xProd></prod></infCFe></CFe>]]>");
    // The document number repeats the session number.
    EXPECT_EQ(k.parametros[3],
              (std::pair<std::string, std::string>{"nrDocumento", std::to_string(k.sessao)}));
    // Looks at the raw file to confirm that accented letters are written as UTF-8 bytes and not as
    // character entities.
    EXPECT_NE(brutos[0].find("Pão de queijo ç"), std::string::npos);
}

// With no handler there is no code to send, and the parameter is left out altogether instead of
// being sent empty.
TEST_F(MFeTeste, SemCodigoDeAtivacaoNenhumParametro) {
    sat.OnGetcodigoDeAtivacao = nullptr;
    sat.Inicializar();
    sat.BloquearSAT();
    ASSERT_EQ(comandos.size(), 1u);
    EXPECT_EQ(comandos[0].parametros, (TLista{{"numeroSessao", std::to_string(comandos[0].sessao)}}));
}

// Selecting the MF-e model replaces the Integrador's handlers, and selecting another gives them
// back. The second half checks that neither the component nor the model keeps a pointer to an
// Integrador that was destroyed first.
TEST_F(MFeTeste, HandlersDevolvidosEIntegradorDestruidoAntes) {
    int antigos = 0;
    bool logAntigo = false;
    TVIVaIntegrador outro;
    outro.OnGetNumeroSessao = [&](int& n) {
        n = 4321;
        ++antigos;
    };
    outro.OnGravarLog = [&](const std::string&, bool&) { logAntigo = true; };
    TVIVaSAT s;
    s.SetIntegrador(&outro);
    s.SetModelo(M::mfe_Integrador_XML);
    // Outside a SAT command the Integrador's own choice stands.
    EXPECT_EQ(outro.GerarNumeroSessao(), 4321);
    outro.DoLog("linha");
    // While the model is in place, the log goes to its handler and the earlier one isn't called.
    EXPECT_FALSE(logAntigo);
    s.SetModelo(M::satNenhum);
    EXPECT_EQ(outro.GerarNumeroSessao(), 4321);
    outro.DoLog("linha");
    EXPECT_TRUE(logAntigo);
    // One call came while the model held the handlers, passed on to the earlier one, and one after
    // they were given back.
    EXPECT_EQ(antigos, 2);

    // An Integrador destroyed before the model is forgotten.
    auto* efemero = new TVIVaIntegrador();
    s.SetIntegrador(efemero);
    s.SetModelo(M::mfe_Integrador_XML);
    // Deleted while both the component and the model still refer to it.
    delete efemero;
    EXPECT_EQ(s.Integrador(), nullptr);
    auto& modelo = dynamic_cast<TVIVaSATMFe_integrador_XML&>(s.SAT());
    EXPECT_EQ(modelo.Integrador(), nullptr);
    // Initializing works without an Integrador; its absence shows only when a command has to be
    // sent.
    s.Inicializar();
    try {
        s.ConsultarSAT();
        // ADD_FAILURE lets the test go on, unlike FAIL, so the steps below still run.
        ADD_FAILURE();
    } catch (const EVIVaSATErro& e) {
        EXPECT_STREQ(e.what(), "Componente VIVaIntegrador não atribuido a VIVaSAT");
    }
    // The failed command must end its waiting state, or the next one would be refused as busy.
    EXPECT_FALSE(s.AguardandoResposta());
    s.DesInicializar();
    // Removing the model has no handlers to give back here, since their Integrador no longer
    // exists.
    s.SetModelo(M::satNenhum);
}

TEST_F(MFeTeste, MensagensVFPeNoCicloDoSAT) {
    sat.Inicializar();
    TEnviarPagamento p;
    p.ChaveAcessoValidador = "chave";
    // The payment takes its number from the same sequence as SAT commands. It is the first one, so
    // it gets 1000, which is also written into the message's Identificador.
    auto r = Modelo().EnviarPagamento(p);
    ASSERT_EQ(comandos.size(), 1u);
    EXPECT_EQ(comandos[0].componente, "VFP-e");
    EXPECT_EQ(comandos[0].sessao, 1000);
    EXPECT_EQ(p.Identificador, 1000);
    EXPECT_EQ(r->IDPagamento, 3);
    // The component keeps the payment's answer as that of its latest command, just as it does for
    // a SAT operation.
    EXPECT_EQ(sat.RespostaComando(), r->XML());
    EXPECT_FALSE(sat.AguardandoResposta());

    // During a SAT command the SAT is busy.
    std::string erro;
    // The exception is caught inside the hook. If it escaped, it would pass through the clock's
    // sleep and abort the outer command.
    durante = [&] {
        durante = nullptr;
        try {
            TVerificarStatusValidador v;
            Modelo().VerificarStatusValidador(v);
        } catch (const EVIVaSATErro& e) {
            erro = e.what();
        }
    };
    // Runs as session 1001, since the payment used 1000, and that is the number the refusal
    // quotes.
    sat.ConsultarSAT();
    EXPECT_EQ(erro, "SAT ocupado!\r\nAguardando resposta da sessão 1001");

    // Straight through the Integrador, outside a SAT command: a number of its own.
    comandos.clear();
    TRespostaFiscal rf;
    integ.RespostaFiscal(rf);
    ASSERT_EQ(comandos.size(), 1u);
    // 1001 was the last SAT session, so a different number shows that the SAT's sequence isn't
    // used outside its commands.
    EXPECT_NE(comandos[0].sessao, 1001);
    EXPECT_EQ(rf.Identificador, comandos[0].sessao);
}

// Sends secrets of each kind used here, through SAT commands, the model directly and the
// Integrador alone, then searches the logs for their text.
TEST_F(MFeTeste, SegredosForaDosLogs) {
    std::vector<std::string> linhas;
    sat.OnGravarLog = [&](const std::string& l, bool&) { linhas.push_back(l); };
    codigo = "SegredoAtivacao1";
    sat.Inicializar();
    sat.AtivarSAT(1, test::kCnpjContribuinteSAT, 23);
    sat.TrocarCodigoDeAtivacao("", 1, "NovoSegredo22");
    sat.TrocarCodigoDeAtivacao("Emergencia333", 2, "NovoSegredo22");
    Modelo().ConfigurarInterfaceDeRede(
        "<config><tipoInter>WIFI</tipoInter><SSID>loja</SSID><seg>WPA</seg><codigo>SenhaWifi44</codigo>"
        "<proxy>1</proxy><proxy_ip>10.0.0.1</proxy_ip><proxy_user>u</proxy_user>"
        "<proxy_senha>SenhaProxy55</proxy_senha><senha>SenhaPPPoE66</senha></config>");
    TEnviarPagamento p;
    p.ChaveAcessoValidador = "ChaveValidador77";
    Modelo().EnviarPagamento(p);
    TStatusPagamento st;
    st.ChaveAcessoValidador = "ChaveValidador77";
    // Sent without the model, so that the Integrador's own logging is covered as well.
    integ.EnviarStatusPagamento(st);
    // Makes sure that all six commands really went out; a secret that was never sent would be
    // missing from the logs for the wrong reason.
    ASSERT_EQ(comandos.size(), 6u);

    // Joins the lines given to the log handler, the SAT's log file and the Integrador's log file,
    // if it was created.
    std::string tudo;
    for (const auto& l : linhas) tudo += l + "\n";
    tudo += test::ReadFile(sat.ArqLOG);
    if (fs::exists(integ.ArqLOG)) tudo += test::ReadFile(integ.ArqLOG);
    // Proves that the logs did record the commands. With empty logs the searches below would pass
    // without showing anything.
    EXPECT_NE(tudo.find("ConfigurarInterfaceDeRedeMFE"), std::string::npos);
    for (const char* s : {"SegredoAtivacao1", "NovoSegredo22", "Emergencia333", "SenhaWifi44", "SenhaProxy55",
                          "SenhaPPPoE66", "ChaveValidador77"})
        EXPECT_EQ(tudo.find(s), std::string::npos) << s;
    // The files of the exchange are gone.
    EXPECT_TRUE(fs::is_empty(dir.path() / "in"));
}

TEST(CompactarXMLEmCDATA, Regras) {
    // Line breaks go, whether CR LF, CR or LF, and so does the indentation between tags. Two
    // spaces inside text become one: "x  y" gives "x y".
    EXPECT_EQ(CompactarXMLEmCDATA("<a>\r\n  <b>x  y</b>\r<c/>\n</a>"), "<![CDATA[<a><b>x y</b><c/></a>]]>");
    // The optional second argument goes after the XML but inside the CDATA section, as the network
    // configuration command needs.
    EXPECT_EQ(CompactarXMLEmCDATA("<r/>", "|||"), "<![CDATA[<r/>|||]]>");
}

}  // namespace
}  // namespace pdv

// The Integrador file exchange on a virtual clock, the Integrador played by
// the test at each sleep.
#include "sat/viva_integrador.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/relogio.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

std::string Ler(const fs::path& p) { return test::ReadFile(p); }
void Gravar(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::string Resposta(int sessao, const std::string& corpo, const std::string& codigo = "AP") {
    return "<Integrador><Identificador><Valor>" + std::to_string(sessao) +
           "</Valor></Identificador><IntegradorResposta><Codigo>" + codigo +
           "</Codigo><Valor>Mensagem do Integrador</Valor></IntegradorResposta><Resposta>" + corpo +
           "</Resposta></Integrador>";
}

// The fixture turns the polling loop into single-threaded steps: when the code under test sleeps,
// the virtual clock calls AoDormir, which plays the other side before the sleep returns. Member
// order matters: relogio must exist before instalado takes it, and integ, declared later, is
// destroyed before the clock is uninstalled.
class IntegradorTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "in");
        fs::create_directories(dir.path() / "out");
        integ.SetPastaInput((dir.path() / "in").string());
        integ.SetPastaOutput((dir.path() / "out").string());
        // Reads sessao at call time, so a test can change the number between exchanges.
        integ.OnGetNumeroSessao = [this](int& n) { n = sessao; };
        // Collects the log in memory so tests can check both that a text was written and that a
        // secret was not.
        integ.OnGravarLog = [this](const std::string& l, bool& tratado) {
            log += l + "\n";
            tratado = true;
        };
        relogio.AoDormir([this](int64_t ms) { AoDormir(ms); });
    }

    // The Integrador: after `demora` ms it takes every command file and
    // answers with `responder`.
    void AoDormir(int64_t ms) {
        decorrido += ms;
        // A sleep of exactly 500 ms is counted as a retry on an answer that could not be read;
        // other sleeps only move the elapsed time.
        if (ms == 500) ++releituras;
        // Names are recorded before the responder check, so they are seen even when nobody
        // answers. The map drops repeats, which makes its size the number of distinct file names.
        for (const auto& e : fs::directory_iterator(dir.path() / "in")) {
            const std::string nome = e.path().filename().string();
            if (e.path().extension() == ".xml") vistos[nome] = true;
        }
        // Without a responder the command stays in the folder, which is how the timeout test gets
        // its silence. decorrido runs from the start of the fixture and is not reset between
        // exchanges, so demora delays only the first one.
        if (!responder || decorrido < demora) return;
        for (const auto& e : fs::directory_iterator(dir.path() / "in")) {
            if (e.path().extension() != ".xml") continue;
            comandos.push_back(Ler(e.path()));
            nomes.push_back(e.path().filename().string());
            // Removing the file after reading it imitates the Integrador taking the command.
            fs::remove(e.path());
        }
        // The latch gives one answer per exchange. A test that sends again must reset respondido,
        // and must also clear comandos if it counts or indexes the commands of the new exchange.
        if (comandos.empty() || respondido) return;
        respondido = true;
        responder();
    }

    test::TempDir dir;
    TRelogioTeste relogio;
    TRelogioInstalado instalado{relogio};
    TVIVaIntegrador integ;
    int sessao = 4242;
    std::string log;
    int64_t decorrido = 0, demora = 0;
    int releituras = 0;
    bool respondido = false;
    std::function<void()> responder;
    std::vector<std::string> comandos, nomes;
    std::map<std::string, bool> vistos;
    bool achado = false;

    fs::path Saida(const std::string& nome) { return dir.path() / "out" / nome; }
};

// An explicit wait, when not zero, replaces the configured timeout, and the result is raised to at
// least 25 s. So 40 with 30 waits 30, 40 with 5 waits 25, and 10 with no explicit value also waits
// 25.
TEST_F(IntegradorTeste, TempoDeEsperaEReescritaDoComando) {
    struct Caso {
        int timeout, explicito, esperadoS;
    };
    for (const Caso c :
         {Caso{10, 0, 25}, Caso{40, 0, 40}, Caso{40, 30, 30}, Caso{40, 5, 25}, Caso{0, 0, 25}}) {
        integ.SetTimeout(c.timeout);
        vistos.clear();
        const int64_t inicio = relogio.TickMs();
        try {
            // No responder is installed, so the call can end only by running out of time on the
            // virtual clock.
            integ.ComandoIntegrador().EnviaComando(7, "ConsultarMFe-20260115100000", "<x/>", c.explicito);
            ADD_FAILURE() << "sem exceção";
        } catch (const EComandoIntegradorException& e) {
            EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
        }
        const int64_t esperado = int64_t{c.esperadoS} * 1000, gasto = relogio.TickMs() - inicio;
        EXPECT_GE(gasto, esperado) << c.timeout << "/" << c.explicito;
        // Allows 200 ms over the limit, since the deadline is noticed only after a polling sleep
        // returns.
        EXPECT_LE(gasto, esperado + 200) << c.timeout << "/" << c.explicito;
        EXPECT_TRUE(integ.ErroTimeout());
        // The expired command must be deleted, or the Integrador could still pick it up after the
        // caller has given up.
        EXPECT_TRUE(fs::is_empty(dir.path() / "in"));
        // Rewritten about every 5 s under the time appended to the name.
        EXPECT_TRUE(vistos.count("consultarmfe-20260115100000-7.xml"));
        // One distinct name per 5 s is the minimum: 5 names for a 25 s wait, 8 for 40 s.
        EXPECT_GE(static_cast<int>(vistos.size()), c.esperadoS / 5) << c.timeout;
        // The first name has 33 characters, so a length of 40 leaves room for a hyphen and six
        // more characters. The method part is lower-cased although the caller passed
        // "ConsultarMFe".
        for (const auto& [nome, _] : vistos)
            EXPECT_TRUE(nome == "consultarmfe-20260115100000-7.xml" ||
                        (nome.starts_with("consultarmfe-20260115100000-7-") && nome.size() == 40))
                << nome;
    }
    EXPECT_NE(log.find("Apagando arquivo não processado: "), std::string::npos);
    EXPECT_NE(log.find("EComandoIntegradorException: Sem Resposta do Integrador"), std::string::npos);
}

// Follows one command from the parameter list to the file, the parsed answer, the log and the
// cleaned folders.
TEST_F(IntegradorTeste, ComandoEscritoComSessaoEParametros) {
    responder = [this] {
        Gravar(Saida("r.xml"), Resposta(sessao, "<retorno>4242|08000|SAT em operação</retorno>"));
    };
    integ.NomeComponente = "MF-e";
    // Passing true puts an "H" before the name; the later call with false stores the name
    // unchanged and replaces this one.
    integ.SetNomeMetodo("NfeAutorizacaoLote12", true);
    EXPECT_EQ(integ.NomeMetodo, "HNfeAutorizacaoLote12");
    integ.SetNomeMetodo("ConsultarMFe", false);
    // The values cover the different ways of writing them: plain text is escaped and its run of
    // spaces reduced to one, a CDATA section passes through untouched, and an empty value becomes
    // a self-closed Valor.
    integ.Parametros() = {"dados=a & b   c", "xml=<![CDATA[<a> <b>é</b></a>]]>",
                          "vazio=", "codigoDeAtivacao=segredo123"};
    const std::string r = integ.Enviar(true);
    EXPECT_EQ(r, "4242|08000|SAT em operação");
    // The answer is split at "|", and the second field keeps its leading zero because the fields
    // are text.
    EXPECT_EQ(integ.Respostas(), (std::vector<std::string>{"4242", "08000", "SAT em operação"}));
    EXPECT_EQ(integ.NumeroSessao(), 4242);
    ASSERT_EQ(comandos.size(), 1u);
    // The name joins the lower-cased method, a timestamp and the session; only the date is checked
    // at the front, and the session at the end.
    EXPECT_TRUE(nomes[0].starts_with("consultarmfe-20260115")) << nomes[0];
    EXPECT_TRUE(nomes[0].ends_with("-4242.xml")) << nomes[0];
    // numeroSessao comes first although the parameter list does not contain it: Enviar supplies it
    // from the session callback.
    EXPECT_EQ(comandos[0],
              "<Integrador><Identificador><Valor>4242</Valor></Identificador><Componente Nome=\"MF-e\">"
              "<Metodo Nome=\"ConsultarMFe\"><Parametros>"
              "<Parametro><Nome>numeroSessao</Nome><Valor>4242</Valor></Parametro>"
              "<Parametro><Nome>dados</Nome><Valor>a &amp; b c</Valor></Parametro>"
              "<Parametro><Nome>xml</Nome><Valor><![CDATA[<a> <b>é</b></a>]]></Valor></Parametro>"
              "<Parametro><Nome>vazio</Nome><Valor/></Parametro>"
              "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>segredo123</Valor></Parametro>"
              "</Parametros></Metodo></Componente></Integrador>");
    const fs::path copia = dir.path() / "cmd.xml";
    Gravar(copia, comandos[0]);
    int status = 0;
    // An independent parser confirms the command is well formed, which comparing strings alone
    // would not show. xmllint must be installed where the tests run.
    test::RunCommand("xmllint --noout '" + copia.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    // The file carries the real activation code, since the Integrador needs it, but the log must
    // not.
    EXPECT_EQ(log.find("segredo123"), std::string::npos) << log;
    EXPECT_NE(log.find("Sessão: 4242, Resposta: 4242|08000|"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path() / "in"));
    // The answer file is deleted once it has been consumed, so a later exchange cannot read it
    // again.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    // Clear keeps the answer fields.
    integ.Clear();
    EXPECT_EQ(integ.Respostas().size(), 3u);
    EXPECT_EQ(integ.NomeMetodo, "");
    EXPECT_TRUE(integ.Parametros().empty());
}

// Each row runs a full exchange on the same object, so it also shows that nothing from the
// previous answer leaks into the next. An empty resultado selects the branch that expects an
// exception.
TEST_F(IntegradorTeste, ResultadosDaResposta) {
    struct Caso {
        std::string nome, arquivo, corpo, codigo;
        std::string resultado;  // "" : raises `erro`
        std::string erro;
        std::vector<std::string> respostas;
    };
    // The text of retorno is the result and empty fields are kept: "1||" gives three fields. A
    // backslash and quote at the front are dropped, the extension may be upper case, and without
    // retorno the content of Resposta is returned as it stands. A bare Erro raises its text, or a
    // default message when it is empty.
    const Caso casos[] = {
        {"campos",
         "a.xml",
         "<retorno>1|08000|texto</retorno>",
         "AP",
         "1|08000|texto",
         "",
         {"1", "08000", "texto"}},
        {"vazios", "a.xml", "<retorno>1||</retorno>", "AP", "1||", "", {"1", "", ""}},
        {"barra-aspas", "a.xml", "<retorno>\\\"1|2</retorno>", "AP", "1|2", "", {"1", "2"}},
        {"maiusculas", "A.XML", "<retorno>ok</retorno>", "AP", "ok", "", {"ok"}},
        {"so-resposta", "a.xml", "<x>y</x>", "AP", "<x>y</x>", "", {"<x>y</x>"}},
        {"erro", "a.xml", "<Erro>Falha no MF-e</Erro>", "-", "", "Falha no MF-e", {}},
        {"erro-vazio", "a.xml", "<Erro></Erro>", "-", "", "Sem resposta do Integrador", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        respondido = false;
        comandos.clear();
        // "-": a bare Erro, outside any Resposta.
        const std::string texto = c.codigo != "-"
                                      ? Resposta(4242, c.corpo, c.codigo)
                                      : "<Integrador><Identificador><Valor>4242</Valor></Identificador>" +
                                            c.corpo + "</Integrador>";
        // Capturing by reference works because the exchange ends within this iteration; the next
        // one must install its own responder before sending.
        responder = [&] { Gravar(Saida(c.arquivo), texto); };
        integ.Clear();
        integ.NomeMetodo = "ConsultarMFe";
        if (c.resultado.empty()) {
            try {
                integ.Enviar(true);
                ADD_FAILURE() << "sem exceção";
            } catch (const EIntegradorException& e) {
                EXPECT_EQ(e.what(), c.erro);
            }
        } else {
            EXPECT_EQ(integ.Enviar(true), c.resultado);
            EXPECT_EQ(integ.Respostas(), c.respostas);
            EXPECT_EQ(integ.ErroResposta(), "");
        }
        // The raw answer is kept even when Enviar raised, so a caller can still inspect what
        // arrived; the file is deleted in that case too.
        EXPECT_EQ(integ.UltimaResposta(), texto);
        EXPECT_FALSE(fs::exists(Saida(c.arquivo)));
    }
}

// With code "EE" Enviar does not raise: it returns the whole document and leaves the reason in
// ErroResposta. An Erro element wins and keeps its tags, then comes the Integrador's own Valor
// message.
TEST_F(IntegradorTeste, RecusaEEVoltaInteiraComErro) {
    struct Caso {
        std::string corpo, erro;
    };
    const Caso casos[] = {
        {"<retorno>1|2</retorno><Erro>Chave inválida</Erro>", "<Erro>Chave inválida</Erro>"},
        {"<retorno>1|2</retorno>", "Mensagem do Integrador"},
    };
    for (const Caso& c : casos) {
        respondido = false;
        const std::string texto = Resposta(4242, c.corpo, "EE");
        responder = [&] { Gravar(Saida("e.xml"), texto); };
        integ.Clear();
        integ.NomeMetodo = "M";
        // Even though retorno holds "1|2", it is not extracted when the code is "EE".
        EXPECT_EQ(integ.Enviar(true), texto);
        EXPECT_EQ(integ.ErroResposta(), c.erro);
        EXPECT_EQ(integ.ComandoIntegrador().IntegradorResposta().Codigo, "EE");
    }
    // No Integrador text at all: the whole answer is the error.
    const std::string nu =
        "<Integrador><Identificador><Valor>4242</Valor></Identificador><IntegradorResposta>"
        "<Codigo>EE</Codigo></IntegradorResposta></Integrador>";
    respondido = false;
    responder = [&] { Gravar(Saida("e.xml"), nu); };
    integ.NomeMetodo = "M";
    integ.Enviar(false);
    EXPECT_EQ(integ.ErroResposta(), nu);
}

// Puts three files in the output folder that must not end the wait: an answer for session 99, an
// entry that cannot be read, and a file with another extension. The right answer arrives later.
TEST_F(IntegradorTeste, OutrasSessoesEArquivosIlegiveis) {
    responder = [this] {
        Gravar(Saida("outra.xml"), Resposta(99, "<retorno>99|x</retorno>"));
        // A directory with an .xml name matches the search but cannot be read as a file, which
        // forces the retry path.
        fs::create_directory(Saida("x.xml"));
        Gravar(Saida("ignorado.tmp"), Resposta(sessao, "<retorno>tmp</retorno>"));
    };
    // The right answer comes a second later.
    relogio.AoDormir([this](int64_t ms) {
        AoDormir(ms);
        // Waits until the command was taken and more than 1000 ms have passed. achado limits this
        // to one write: without it the file could reappear after being consumed and break the
        // check that it is gone.
        if (respondido && decorrido > 1000 && !fs::exists(Saida("certa.xml")) && comandos.size() == 1 &&
            !achado) {
            Gravar(Saida("certa.xml"), Resposta(sessao, "<retorno>4242|ok</retorno>"));
            achado = true;
        }
    });
    integ.NomeMetodo = "M";
    EXPECT_EQ(integ.Enviar(false), "4242|ok");
    // An answer for another session stays in place, since whoever sent that command may still be
    // waiting for it.
    EXPECT_TRUE(fs::exists(Saida("outra.xml")));
    EXPECT_TRUE(fs::exists(Saida("ignorado.tmp")));
    EXPECT_FALSE(fs::exists(Saida("certa.xml")));
    EXPECT_GE(releituras, 5);
    // The 500 ms retries come in groups of five per attempt at the unreadable entry, so a
    // remainder would mean a group was cut short.
    EXPECT_EQ(releituras % 5, 0);
}

// Covers the checks made outside a normal exchange: the missing method name, the session number
// and the folder settings.
TEST_F(IntegradorTeste, MetodoObrigatorioESessaoSorteada) {
    try {
        integ.Enviar(true);
        ADD_FAILURE();
    } catch (const EIntegradorException& e) {
        EXPECT_STREQ(e.what(), "NomeMetodo não definido");
    }
    EXPECT_NE(log.find("EIntegradorException: NomeMetodo não definido"), std::string::npos);
    // A callback value of zero or below is not accepted as a session; a number from 0 to 999998 is
    // drawn instead and stored, so NumeroSessao returns the same one.
    for (int escolhido : {0, -3}) {
        sessao = escolhido;
        const int n = integ.GerarNumeroSessao();
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 999998);
        EXPECT_EQ(integ.NumeroSessao(), n);
    }
    // Folders: trimmed, with a trailing "/".
    integ.SetPastaInput("  /tmp/a  ");
    EXPECT_EQ(integ.PastaInput(), "/tmp/a/");
    // An empty folder stays empty instead of becoming "/", which would point at the root.
    integ.SetPastaOutput("");
    EXPECT_EQ(integ.PastaOutput(), "");
    // A fresh object is needed here because SetUp has already replaced the default folders of
    // integ.
    TVIVaIntegrador novo;
    EXPECT_TRUE(novo.PastaInput().ends_with("Integrador/Input/"));
    EXPECT_TRUE(novo.PastaOutput().ends_with("Integrador/Output/"));
    EXPECT_EQ(novo.Timeout(), 30);
}

// Sends a typed message, then a session query on the same object, and checks that each is written
// in its own shape.
TEST_F(IntegradorTeste, MensagemVFPeEConsultaDeSessao) {
    responder = [this] {
        Gravar(Saida("p.xml"), Resposta(sessao,
                                        "<IDPagamento>12</IDPagamento><StatusPagamento>ok</StatusPagamento>"
                                        "<retorno>x</retorno>"));
    };
    TEnviarPagamento p;
    p.ChaveAcessoValidador = "chave-secreta-do-validador";
    p.ValorTotalVenda = Currency(25);
    // The call writes the session number into p itself, which is why p can be compared with the
    // command file afterwards.
    auto r = integ.EnviarPagamento(p);
    EXPECT_EQ(p.Identificador, 4242);
    ASSERT_EQ(nomes.size(), 1u);
    // Unlike the names produced by Enviar, this one has no timestamp, only the message and the
    // session.
    EXPECT_EQ(nomes[0], "enviarpagamento-4242.xml");
    EXPECT_EQ(comandos[0], p.GetAsXMLString());
    EXPECT_EQ(r->IDPagamento, 12);
    EXPECT_EQ(r->StatusPagamento, "ok");
    EXPECT_EQ(r->IntegradorResposta.Identificador, 4242);
    EXPECT_NE(log.find("EnviarPagamento( <Integrador>"), std::string::npos);
    EXPECT_EQ(log.find("chave-secreta-do-validador"), std::string::npos) << log;

    // The latch and the command list are reset so the second exchange gets its own answer and its
    // command is at index 0.
    respondido = false;
    comandos.clear();
    responder = [this] { Gravar(Saida("c.xml"), Resposta(sessao, "<retorno>17|08000|guardada</retorno>")); };
    // Two numbers are in play: 4242 identifies this exchange and must match the answer file, while
    // 17 is the session being asked about and travels as the parameter.
    EXPECT_EQ(integ.ConsultarNumeroSessaoIntegrador(17), "17|08000|guardada");
    ASSERT_EQ(comandos.size(), 1u);
    EXPECT_NE(comandos[0].find(
                  "<Componente Nome=\"ConsultaNumeroSessao\"><Metodo Nome=\"numeroSessao\"><Parametros>"
                  "<Parametro><Nome>numeroSessao</Nome><Valor>17</Valor></Parametro></Parametros>"),
              std::string::npos)
        << comandos[0];
}

TEST(MascararComandoIntegrador, SegredosDosParametros) {
    // The configuration value is masked from within: its passwords and code disappear, but
    // tipoInter in the same CDATA must remain readable.
    const std::string xml =
        "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>abc</Valor></Parametro>"
        "<Parametro><Nome>novoCodigo</Nome><Valor>n1</Valor></Parametro>"
        "<Parametro><Nome>confNovoCodigo</Nome><Valor>n1</Valor></Parametro>"
        "<Parametro><Nome>chaveAcessoValidador</Nome><Valor>k</Valor></Parametro>"
        "<Parametro><Nome>dadosConfiguracao</Nome><Valor><![CDATA[<config><tipoInter>WIFI</tipoInter>"
        "<senha>wsenha</senha><codigo>c0d</codigo><proxy_senha>psenha</proxy_senha></config>|||]]></Valor></"
        "Parametro>"
        "<Parametro><Nome>cnpj</Nome><Valor>123</Valor></Parametro>";
    const std::string m = MascararComandoIntegrador(xml);
    // The one-letter secret is searched together with its tags, because a bare "k" could match
    // unrelated text.
    for (const char* s : {"abc", "n1", "<Valor>k<", "wsenha", "c0d", "psenha"})
        EXPECT_EQ(m.find(s), std::string::npos) << s << " " << m;
    EXPECT_NE(m.find("<Valor>123</Valor>"), std::string::npos);
    EXPECT_NE(m.find("<tipoInter>WIFI</tipoInter>"), std::string::npos);

    // Card data, in a status message and in the validator's answer.
    const std::string cartao =
        "<Parametro><Nome>Bin</Nome><Valor>411111</Valor></Parametro>"
        "<Parametro><Nome>DonoCartao</Nome><Valor>FULANO</Valor></Parametro>"
        "<Parametro><Nome>DataExpiracao</Nome><Valor>12/30</Valor></Parametro>"
        "<Parametro><Nome>UltimosQuatroDigitos</Nome><Valor>4321</Valor></Parametro>"
        "<Parametro><Nome>CodigoPagamento</Nome><Valor>NSU9</Valor></Parametro>";
    const std::string resposta =
        "<Resposta><Bin>411111</Bin><DonoCartao>FULANO</DonoCartao>"
        "<DataExpiracao>12/30</DataExpiracao><UltimosQuatroDigitos>4321"
        "</UltimosQuatroDigitos><CodigoPagamento>NSU9</CodigoPagamento></Resposta>";
    // The same card data comes in two shapes, as Nome and Valor pairs in a command and as named
    // elements in an answer, and each has its own masking function. The payment code stays visible
    // in both.
    for (const std::string& t : {MascararComandoIntegrador(cartao), MascararRespostaIntegrador(resposta)}) {
        for (const char* s : {"411111", "FULANO", "12/30", "4321"})
            EXPECT_EQ(t.find(s), std::string::npos) << s << " " << t;
        EXPECT_NE(t.find("NSU9"), std::string::npos) << t;
    }
}

}  // namespace
}  // namespace pdv

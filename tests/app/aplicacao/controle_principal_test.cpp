/*
 * Exercises the main screen's control without a screen: which actions are enabled, what the
 * supervisor's password unlocks, when the off-line notes warning appears, and how the start-up
 * creates its modules. The password and the pending-notes answer come in through callbacks that
 * the tests supply, and messages land in TMensagensRoteiro, whose Vistas list is then compared.
 * The tests call FormCreate on a control before they look at its menus, run its actions or show
 * it.
 */
#include "app/core/aplicacao/controle_principal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/aplicacao/inicializacao.h"
#include "app/core/aplicacao/senha_supervisor.h"
#include "app/core/venda/numeracao_nfce.h"
#include "platform/arquivos.h"
#include "platform/texto.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using test::TMensagensRoteiro;

// A program folder whose config.ini holds `caixa` in section CAIXA.
struct Pasta {
    // Declared before ini so that the folder outlives the object that reads from it.
    test::TempDir dir;
    std::unique_ptr<TConfigIni> ini;
    explicit Pasta(const std::string& caixa = "") {
        DefinirPathApp(dir.str());
        // `caixa` is appended right after the number, so its lines still belong to [CAIXA]. The
        // stream is a temporary and closes here, before the file is read.
        std::ofstream(dir.path() / "config.ini") << "[CAIXA]\nnumero_caixa=1\n" << caixa;
        ini = std::make_unique<TConfigIni>((dir.path() / "config.ini").string());
    }
    std::string Log() const {
        std::string r;
        if (!std::filesystem::exists(dir.path() / "LOG")) return r;
        for (const auto& e : std::filesystem::directory_iterator(dir.path() / "LOG"))
            r += test::ReadFile(e.path());
        return r;
    }
};

// The actions that stay enabled while the others are locked. Habilitadas returns names in the
// order of Acoes() and whole vectors are compared, so the order of this list counts too.
const std::vector<std::string> kLiberadasBloqueado = {"actCaixa",
                                                      "actOperador",
                                                      "actTurno",
                                                      "actIBPT",
                                                      "actNFeConsultaStatus",
                                                      "actNFeConsultaEmitidas",
                                                      "actNFeInutilizar",
                                                      "actSATConsultarStatusOperacional",
                                                      "actSATExtrairLogs",
                                                      "actSATManutencao",
                                                      "actVendaCadastro",
                                                      "actConsultarCaixaMovimento"};

std::vector<std::string> Habilitadas(const TControlePrincipal& c) {
    std::vector<std::string> r;
    for (const auto& a : c.Acoes())
        if (a->Enabled()) r.push_back(a->Nome);
    return r;
}

TEST(Principal, TabelaDeAcoesMenusEBarra) {
    const auto& t = TControlePrincipal::TabelaAcoes();
    // Stops the test if the size differs, as the fixed positions up to 22 below would run past a
    // shorter table.
    ASSERT_EQ(t.size(), 23u);
    EXPECT_STREQ(t[12].Nome, "ctUnidade");
    EXPECT_STREQ(t[12].Caption, "Unidades");
    EXPECT_STREQ(t[6].Caption, "Configuração do Caixa");
    EXPECT_STREQ(t[22].Categoria, "Caixa");
    // Every item of the menus and the toolbar is an action of the table,
    // and every action is in exactly one menu.
    std::map<std::string, int> vezes;
    for (const auto& m : TControlePrincipal::Menus())
        for (const char* i : m.Itens)
            if (std::string(i) != "-") ++vezes[i];
    // Looking up a missing name inserts it with 0, which fails the check. A menu item unknown to
    // the table would make the map larger than 23 and fail the size check after the loop.
    for (const auto& d : t) EXPECT_EQ(vezes[d.Nome], 1) << d.Nome;
    EXPECT_EQ(vezes.size(), 23u);
    std::vector<std::string> titulos;
    for (const auto& m : TControlePrincipal::Menus()) titulos.push_back(m.Titulo ? m.Titulo : "");
    EXPECT_EQ(titulos, (std::vector<std::string>{"Cadastros", "Tabelas", "NF-e", "SAT", "", "Caixa Diário"}));
}

TEST(Principal, MenusPorTipoDeAplicativoEEstadoInicial) {
    Pasta p;
    TMensagensRoteiro m;
    TControlePrincipal sat(*p.ini, m);
    sat.FormCreate(TTipoAplicativo::tpaSAT);
    EXPECT_TRUE(sat.MenuSATVisivel());
    EXPECT_FALSE(sat.MenuNFeVisivel());
    EXPECT_EQ(Habilitadas(sat), kLiberadasBloqueado);

    TControlePrincipal nfce(*p.ini, m);
    nfce.FormCreate(TTipoAplicativo::tpaNFce);
    EXPECT_FALSE(nfce.MenuSATVisivel());
    EXPECT_TRUE(nfce.MenuNFeVisivel());
    EXPECT_TRUE(m.Vistas.empty());
}

TEST(Principal, HabilitarPedeASenhaDoSupervisor) {
    Pasta p("SenhaSupervisor=" + GerarHashSenha("segredo do supervisor"));
    TMensagensRoteiro m;
    TControlePrincipal c(*p.ini, m);
    c.FormCreate(TTipoAplicativo::tpaNFce);
    // Captured by reference below, so changing it between runs changes what the operator answers.
    std::optional<std::string> senha = "errada";
    int pedidos = 0;
    c.PedirSenhaSupervisor = [&] {
        ++pedidos;
        return senha;
    };

    c.HabilitaBotoes.Execute();
    EXPECT_EQ(Habilitadas(c), kLiberadasBloqueado);
    ASSERT_EQ(m.Vistas.size(), 1u);
    EXPECT_EQ(m.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(m.Vistas[0].Texto, "Senha do supervisor inválida!");

    // An empty answer differs from a wrong one: the actions stay locked, but no second error is
    // shown.
    senha.reset();  // the operator gave up
    c.HabilitaBotoes.Execute();
    EXPECT_EQ(Habilitadas(c), kLiberadasBloqueado);
    EXPECT_EQ(m.Vistas.size(), 1u);

    senha = "segredo do supervisor";
    c.HabilitaBotoes.Execute();
    EXPECT_EQ(Habilitadas(c).size(), 23u);
    EXPECT_EQ(pedidos, 3);

    c.DesabilitaBotoes.Execute();  // asks nothing
    EXPECT_EQ(Habilitadas(c), kLiberadasBloqueado);
    EXPECT_EQ(pedidos, 3);
    EXPECT_EQ(c.HabilitaBotoes.Atalho, "Ctrl+Shift+F11");
    EXPECT_EQ(c.DesabilitaBotoes.Atalho, "Ctrl+Shift+F12");
    // The supervisor's password must not reach the log, although a failed and a successful attempt
    // were made.
    EXPECT_EQ(p.Log().find("segredo"), std::string::npos);
}

TEST(Principal, SemHashOuHashInvalidoNadaLibera) {
    // One case has no hash, the other a line with four parts that is refused all the same. Both
    // must end before the question is put, so pedidos stays 0 and the refusal is shown and logged
    // instead.
    for (const std::string linha : {"", "SenhaSupervisor=PBKDF2-SHA256$1000$AAAAAAAAAAAAAAAAAAAAAA==$AAAA"}) {
        Pasta p(linha);
        TMensagensRoteiro m;
        TControlePrincipal c(*p.ini, m);
        c.FormCreate(TTipoAplicativo::tpaNFce);
        int pedidos = 0;
        c.PedirSenhaSupervisor = [&] {
            ++pedidos;
            return std::optional<std::string>("x");
        };
        c.HabilitaBotoes.Execute();
        EXPECT_EQ(pedidos, 0);
        EXPECT_EQ(Habilitadas(c), kLiberadasBloqueado);
        ASSERT_EQ(m.Vistas.size(), 1u);
        EXPECT_EQ(m.Vistas[0].Texto,
                  "Senha do supervisor não configurada, os cadastros continuam bloqueados.");
        EXPECT_NE(p.Log().find("Liberação dos cadastros recusada"), std::string::npos);
    }
}

TEST(Principal, AvisoDeNotasOffLine) {
    Pasta p;
    TMensagensRoteiro m;
    TControlePrincipal c(*p.ini, m);
    c.FormCreate(TTipoAplicativo::tpaNFce);
    bool pendentes = false;
    c.IsExisteNFCePendenteEnvio = [&] { return pendentes; };
    // The pending check is made again at each showing: the same control says nothing at first and
    // warns once pendentes turns true.
    c.FormShow();
    EXPECT_TRUE(m.Vistas.empty());
    pendentes = true;
    c.FormShow();
    ASSERT_EQ(m.Vistas.size(), 1u);
    EXPECT_EQ(m.Vistas[0].Tipo, "Informar");
    EXPECT_EQ(m.Vistas[0].Titulo, "Notas Pendentes");
    EXPECT_EQ(m.Vistas[0].Texto, "Existe notas off-line pendentes de envio, verifique!");
}

// The warning on the program's schema: only this register's series counts.
TEST(Principal, NotasOffLineDaSerieDoCaixa) {
    test::TestDatabase db;
    db.LoadSchema();
    test::ConfigTeste cfg(db, "", "", 1);
    test::TConexaoTeste con(db);
    TNumeracaoNFCe numeracao(con, *cfg.ini);
    // An 'O' row warns only in series 1: such rows in series 2 and 3 give nothing, and neither do
    // 'E', 'A' or 'C' rows in series 1.
    struct Caso {
        const char* vendas;  // rows of TB_NFE (SERIE, NUMERO, SITUACAO)
        bool aviso;
    } casos[] = {
        {"", false},
        {"(1, 1, 'E'), (1, 2, 'A'), (1, 3, 'C')", false},
        {"(2, 1, 'O'), (3, 7, 'O')", false},
        {"(1, 1, 'E'), (1, 2, 'O')", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.vendas);
        db.Exec("delete from TB_NFE");
        // With no rows the statement would end at `values` and fail, so the table is just left
        // empty.
        if (*c.vendas)
            db.Exec(std::string("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values ") + c.vendas);
        TMensagensRoteiro m;
        TControlePrincipal p(*cfg.ini, m);
        // Joins the control to the real query on the test database, where the previous test
        // answered with a plain flag.
        p.IsExisteNFCePendenteEnvio = [&] { return numeracao.IsExisteNFCePendenteEnvio(); };
        p.FormCreate(TTipoAplicativo::tpaNFce);
        p.FormShow();
        ASSERT_EQ(m.Vistas.size(), c.aviso ? 1u : 0u);
        if (c.aviso) {
            EXPECT_EQ(m.Vistas[0].Titulo, "Notas Pendentes");
            EXPECT_EQ(m.Vistas[0].Texto, "Existe notas off-line pendentes de envio, verifique!");
        }
    }
}

TEST(SenhaSupervisor, HashSalgadoVerificado) {
    const std::string h = GerarHashSenha("1234");
    const auto partes = DividirTexto(h, "$");
    // Algorithm, iteration count, salt and derived key, each indexed below; a different split must
    // stop the test here.
    ASSERT_EQ(partes.size(), 4u);
    EXPECT_EQ(partes[0], "PBKDF2-SHA256");
    EXPECT_EQ(partes[1], "200000");
    EXPECT_NE(GerarHashSenha("1234"), h);  // a new salt each time
    EXPECT_TRUE(VerificarHashSenha("1234", h));
    EXPECT_FALSE(VerificarHashSenha("12345", h));
    EXPECT_FALSE(VerificarHashSenha("", h));
    // A hand-altered line is refused, not trusted.
    EXPECT_FALSE(VerificarHashSenha("1234", partes[0] + "$" + partes[1] + "$" + partes[2] + "$" + "AAAA"));
    // The iteration count is part of what is checked: with 199999 in place of 200000, the same
    // salt and key are refused for the right password.
    EXPECT_FALSE(VerificarHashSenha("1234", "PBKDF2-SHA256$199999$" + partes[2] + "$" + partes[3]));
    EXPECT_FALSE(HashSenhaValido("1234"));
    EXPECT_FALSE(HashSenhaValido("PBKDF2-SHA256$x$y$z"));
    // A count as low as 1000 is refused with an exception, so no hash comes back.
    EXPECT_THROW(GerarHashSenha("1234", 1000), std::invalid_argument);
}

// The start-up's module creation, with recording stand-ins for the data
// modules: the TEF module asks for the register's open sale while the
// fiscal module does not exist yet.
TEST(Inicializacao, OrdemDosModulosEFalhas) {
    TMensagensRoteiro m;
    std::vector<std::string> criados;
    bool fiscalExiste = false;
    int vendaAbertaPedida = 0;
    // Stands in for the query that the TEF step makes. The check inside holds only if that step
    // runs before dtmNotaEletronica sets the flag.
    auto IsNFCeAberta = [&] {
        EXPECT_FALSE(fiscalExiste);
        ++vendaAbertaPedida;
        return 0;
    };
    // List order is creation order. The third field is set for the connection alone, and the two
    // halves of the test show its effect: a failure there stops the start-up and returns its text,
    // while one in dtmNotaEletronica is shown as an error and returns nothing.
    std::vector<TEtapaInicializacao> etapas = {
        {"dtmConnection", [&] { criados.push_back("dtmConnection"); }, true},
        {"dtmTef",
         [&] {
             criados.push_back("dtmTef");
             IsNFCeAberta();
         }},
        {"dtmBuscas", [&] { criados.push_back("dtmBuscas"); }},
        {"dtmNotaEletronica",
         [&] {
             criados.push_back("dtmNotaEletronica");
             fiscalExiste = true;
             // Thrown after the name is recorded, so the step appears in criados although it
             // failed.
             throw std::runtime_error("Dados da empresa não cadastrados!");
         }},
    };
    EXPECT_FALSE(CriarModulos(etapas, m).has_value());
    EXPECT_EQ(criados,
              (std::vector<std::string>{"dtmConnection", "dtmTef", "dtmBuscas", "dtmNotaEletronica"}));
    EXPECT_EQ(vendaAbertaPedida, 1);
    ASSERT_EQ(m.Vistas.size(), 1u);
    EXPECT_EQ(m.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(m.Vistas[0].Texto, "Dados da empresa não cadastrados!");

    // The connection's failure stops everything and is not shown here: the
    // program shows it and ends.
    criados.clear();
    m.Vistas.clear();
    // Only the function changes; the step keeps its third field. It throws before recording
    // anything, so an empty criados shows that no later step ran.
    etapas[0].Criar = [] {
        throw std::runtime_error("Ocorreu o seguinte erro ao conectar a base de dados:x");
    };
    EXPECT_EQ(CriarModulos(etapas, m),
              std::optional<std::string>("Ocorreu o seguinte erro ao conectar a base de dados:x"));
    EXPECT_TRUE(criados.empty());
    EXPECT_TRUE(m.Vistas.empty());
}

}  // namespace
}  // namespace pdv

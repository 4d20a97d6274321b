// The program and the set-up program run as processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/aplicacao/senha_supervisor.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// Runs two built executables through the shell and judges them by exit code, captured output and
// log text. EscreverConfig fills the folder that the main program gets through --app-dir, and
// LerLog later joins the logs found there. The main program runs once against a port without a
// server and once against a loaded test database. The line printed by the other tool is checked
// with VerificarHashSenha, linked into this test.
void EscreverConfig(const fs::path& pasta, const std::string& host, unsigned porta, const std::string& banco,
                    const std::string& usuario, const std::string& senha) {
    std::ofstream(pasta / "config.ini")
        << "[CONFIG]\nservidor=" << host << "\nportamysql=" << porta << "\ndbmysql=" << banco
        << "\nusername=" << usuario << "\npassword=" << senha << "\n[CAIXA]\nnumero_caixa=1\n";
    // The temporary stream dies at the end of the statement above, so the file is closed before
    // its mode becomes 0600.
    fs::permissions(pasta / "config.ini", fs::perms::owner_read | fs::perms::owner_write);
}

std::string LerLog(const fs::path& pasta) {
    std::string r;
    // directory_iterator throws on a missing folder, so a run that logged nothing gives an empty
    // string.
    if (fs::exists(pasta / "LOG"))
        for (const auto& e : fs::directory_iterator(pasta / "LOG")) r += test::ReadFile(e.path());
    return r;
}

TEST(Programa, ServidorParadoTerminaAntesDeQualquerJanela) {
    test::TempDir pasta;
    EscreverConfig(pasta.path(), "127.0.0.1", test::PortaLivre(), "pdv", "pdv", "x");
    int status = 0;
    // The order of the redirections matters: stderr takes the captured pipe first, then stdout
    // alone goes to /dev/null.
    const std::string saida = test::RunCommand(
        std::string("'") + PDV_PROGRAMA + "' --app-dir '" + pasta.str() + "' 2>&1 >/dev/null", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(saida.find("Ocorreu o seguinte erro ao conectar a base de dados:Can't connect"),
              std::string::npos)
        << saida;
    EXPECT_EQ(LerLog(pasta.path()).find("Janela principal exibida"), std::string::npos);
}

TEST(Programa, AbreAJanelaPrincipalNaBaseDemo) {
    test::TestDatabase db;
    db.LoadSchema(true);
    test::TempDir pasta;
    EscreverConfig(pasta.path(), db.server().host, db.server().port, db.name(), db.server().user,
                   db.server().password);
    // Started, waited for until its main window is shown, then ended.
    const std::string log = (pasta.path() / "LOG").string();
    int status = 0;
    const std::string saida =
        test::RunCommand(std::string("'") + PDV_PROGRAMA + "' --app-dir '" + pasta.str() + "' 2>&1 & p=$!; " +
                             "for i in $(seq 300); do grep -qs 'Janela principal exibida' '" + log +
                             "'/* && break; sleep 0.1; done; " + "kill $p; wait $p; true",
                         &status);
    const std::string linhas = LerLog(pasta.path());
    EXPECT_NE(linhas.find("Janela principal exibida"), std::string::npos) << saida << linhas;
    EXPECT_EQ(saida.find("Ocorreu"), std::string::npos) << saida;
}

TEST(Programa, ProtegerSegredoFazALinhaDaSenhaDoSupervisor) {
    test::TempDir pasta;
    std::ofstream(pasta.path() / "senha") << "senha do supervisor\n";
    const std::string linha =
        test::RunCommand(std::string("'") + PDV_PROTEGER_SEGREDO + "' --senha-supervisor < '" +
                         (pasta.path() / "senha").string() + "'");
    const std::string prefixo = "SenhaSupervisor=PBKDF2-SHA256$200000$";
    ASSERT_EQ(linha.substr(0, prefixo.size()), prefixo) << linha;
    // Skips the 16 characters of the key, so the hash keeps its PBKDF2 head. The prefix check
    // comes first because substr throws on a shorter line.
    std::string hash = linha.substr(std::string("SenhaSupervisor=").size());
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    EXPECT_TRUE(VerificarHashSenha("senha do supervisor", hash));
    EXPECT_FALSE(VerificarHashSenha("outra", hash));
}

}  // namespace
}  // namespace pdv

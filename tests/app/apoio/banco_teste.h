// Links of the data layer to the per-test database of tests/support, and a
// terminal's config.ini on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/datamodule_conexao.h"
#include "platform/arquivos.h"
#include "tests/support/test_support.h"

namespace pdv::test {

inline TParametrosConexao ParametrosDe(const TestDatabase& db) {
    TParametrosConexao p;
    p.Servidor = db.server().host;
    p.Porta = std::to_string(db.server().port);
    p.Usuario = db.server().user;
    p.Senha = db.server().password;
    p.Banco = db.name();
    return p;
}

// An open link to the test's database.
struct TConexaoTeste : TConexao {
    explicit TConexaoTeste(const TestDatabase& db) {
        Params = ParametrosDe(db);
        Open();
    }
};

// config.ini of terminal `numeroCaixa` on the test's database, in a
// temporary folder that becomes the program's folder.
struct ConfigTeste {
    TempDir dir;
    std::unique_ptr<TConfigIni> ini;
    explicit ConfigTeste(const TestDatabase& db, const std::string& servidor = "",
                         const std::string& porta = "", int numeroCaixa = 2) {
        DefinirPathApp(dir.str());
        std::ofstream(dir.path() / "config.ini")
            << "[CONFIG]\nservidor=" << (servidor.empty() ? db.server().host : servidor)
            << "\nportamysql=" << (porta.empty() ? std::to_string(db.server().port) : porta)
            << "\ndbmysql=" << db.name() << "\nusername=" << db.server().user
            << "\npassword=" << db.server().password << "\n[CAIXA]\nnumero_caixa=" << numeroCaixa << "\n";
        std::filesystem::permissions(dir.path() / "config.ini", std::filesystem::perms::owner_read |
                                                                    std::filesystem::perms::owner_write);
        ini = std::make_unique<TConfigIni>((dir.path() / "config.ini").string());
    }
};

// The demo database, terminal `caixa`'s config.ini on it and the connection
// data module, made before each test.
struct TTerminalDemoTeste : ::testing::Test {
    explicit TTerminalDemoTeste(int caixa = 1) : caixa_(caixa) {}
    TestDatabase db;
    std::unique_ptr<ConfigTeste> cfg;
    std::unique_ptr<TdtmConnection> dtm;
    void SetUp() override {
        db.LoadSchema(true);
        cfg = std::make_unique<ConfigTeste>(db, "", "", caixa_);
        dtm = std::make_unique<TdtmConnection>(*cfg->ini);
    }

  private:
    int caixa_;
};

}  // namespace pdv::test

// Links of the data layer to the per-test database of tests/support.
#pragma once

#include <string>

#include "app/core/conexao.h"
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

}  // namespace pdv::test

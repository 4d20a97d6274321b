// A libmariadb session on a test database for the schema tests: statements
// with bound text parameters, exactly as the program's data layer sends
// them, and the server's error number when one fails.
#pragma once

#include <mysql.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pdv::test {

using Valor = std::optional<std::string>;  // nullopt binds NULL
using Linha = std::vector<Valor>;

class SessaoBanco {
  public:
    explicit SessaoBanco(const TestDatabase& db);
    ~SessaoBanco();
    SessaoBanco(const SessaoBanco&) = delete;
    SessaoBanco& operator=(const SessaoBanco&) = delete;

    // Prepares `sql` on the server; 0 or the server's error number, with its
    // text in `erro`.
    unsigned Preparar(const std::string& sql, std::string* erro = nullptr);
    // Prepares and runs `sql` with `params` bound as text; 0 or the error
    // number (text in `erro`). The rows of a query go to `linhas`, each value
    // as the exact bytes the server sent.
    unsigned Executar(const std::string& sql, const Linha& params = {}, std::vector<Linha>* linhas = nullptr,
                      std::string* erro = nullptr);
    // Like Executar, but a failure throws with the server's text.
    std::vector<Linha> Consultar(const std::string& sql, const Linha& params = {});

  private:
    MYSQL* m_;
};

}  // namespace pdv::test

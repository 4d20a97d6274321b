/*
 * Checks the two text helpers used to build SQL: the rewriting of named parameters to question
 * marks and the escaping of LIKE patterns. Both are compared with fixed expected texts, without a
 * database.
 */
#include "app/core/dados/sql_parametros.h"

#include <gtest/gtest.h>

namespace pdv {
namespace {

// Names come back once per placeholder, in order and with their case, so ":X, :x, :X" gives three
// entries. Literals, comments, ":=", "::" and a lone colon stay as they are. In "5--:A" the dashes
// have no blank after them, which MySQL does not take as a comment, so the parameter counts.
TEST(ReescreverParametros, TabelaDeCasos) {
    struct Caso {
        const char* sql;
        const char* esperado;
        std::vector<std::string> nomes;
    } casos[] = {
        {"select * from t where a = :A and b = :b_2", "select * from t where a = ? and b = ?", {"A", "b_2"}},
        {"select :X, :x, :X", "select ?, ?, ?", {"X", "x", "X"}},
        {"select ':NAO', \":NAO\", `:NAO` from t where c = :SIM",
         "select ':NAO', \":NAO\", `:NAO` from t where c = ?",
         {"SIM"}},
        {"select 'it''s :NAO', 'a\\':NAO' , :SIM", "select 'it''s :NAO', 'a\\':NAO' , ?", {"SIM"}},
        {"set @v := 1; select @v::int", "set @v := 1; select @v::int", {}},
        {"select 1 -- :NAO\n, :SIM # :NAO\n/* :NAO */ :FIM",
         "select 1 -- :NAO\n, ? # :NAO\n/* :NAO */ ?",
         {"SIM", "FIM"}},
        {"select 5--:A", "select 5--?", {"A"}},
        {"select time '10:20:30'", "select time '10:20:30'", {}},
        {"select :", "select :", {}},
    };
    for (const auto& c : casos) {
        TSQLReescrito r = ReescreverParametros(c.sql);
        EXPECT_EQ(r.SQL, c.esperado) << c.sql;
        EXPECT_EQ(r.Nomes, c.nomes) << c.sql;
    }
}

TEST(EscaparLike, EscapaCuringasEBarra) {
    EXPECT_EQ(EscaparLike("50% de_a\\b"), "50\\% de\\_a\\\\b");
    EXPECT_EQ(EscaparLike("Ação"), "Ação");
}

}  // namespace
}  // namespace pdv

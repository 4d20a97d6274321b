#include "app/core/dados/parametros.h"

#include <gtest/gtest.h>

#include <string>

namespace pdv {
namespace {

// A list long enough to be looked up by name through its index, and short
// ones walked: the same answers, without regard to case, through every change.
TEST(Parametros, LongAndShortListsFindTheSameParameters) {
    for (const int n : {3, 17, 40}) {
        SCOPED_TRACE(n);
        TParams p;
        for (int i = 0; i < n; ++i) p.CreateParam("Nome_" + std::to_string(i)) = i;
        EXPECT_EQ(p.Count(), n);
        EXPECT_EQ(&p.CreateParam("NOME_2"), &p.ParamByName("nome_2"));
        EXPECT_EQ(p.Count(), n);
        EXPECT_EQ(p.ParamByName("NOME_" + std::to_string(n - 1)).AsInteger(), n - 1);
        EXPECT_EQ(p.FindParam("Nome_" + std::to_string(n)), nullptr);
        p.CreateParam("Outro") = -1;
        EXPECT_EQ(p.ParamByName("OUTRO").AsInteger(), -1);

        const TParams copia = p;
        EXPECT_EQ(copia.ParamByName("nome_1").AsInteger(), 1);

        p.Sincronizar({"Novo", "nome_1"});
        EXPECT_EQ(p.Count(), 2);
        EXPECT_EQ(p.FindParam("Nome_0"), nullptr);
        EXPECT_EQ(p.ParamByName("NOME_1").AsInteger(), 1);
        EXPECT_TRUE(p.ParamByName("novo").IsNull());

        p.Clear();
        EXPECT_EQ(p.FindParam("nome_1"), nullptr);
        for (int i = 0; i < n; ++i) p.CreateParam("X" + std::to_string(i)) = i;
        EXPECT_EQ(p.ParamByName("x" + std::to_string(n - 1)).AsInteger(), n - 1);
        EXPECT_EQ(p.FindParam("nome_1"), nullptr);
    }
}

}  // namespace
}  // namespace pdv

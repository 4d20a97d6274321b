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

        // Added without a look-up: found from the next look-up on, also
        // those added after it, and through a copy.
        TParams a;
        for (int i = 0; i < n; ++i) a.Acrescentar("P" + std::to_string(i), TFieldType::ftUnknown) = i;
        EXPECT_EQ(a.ParamByName("p" + std::to_string(n - 1)).AsInteger(), n - 1);
        a.Acrescentar("Depois", TFieldType::ftUnknown) = -5;
        EXPECT_EQ(a.ParamByName("DEPOIS").AsInteger(), -5);
        EXPECT_EQ(&a.CreateParam("p0"), &a[0]);
        EXPECT_EQ(a.Count(), n + 1);
        const TParams copiaA = a;
        EXPECT_EQ(copiaA.ParamByName("P1").AsInteger(), 1);
    }
}

// What Sincronizar would leave: one parameter per distinct name, in order.
TEST(Parametros, SincronizadosComparaComOQueSincronizarDeixaria) {
    TParams p;
    p.Sincronizar({"A", "b", "a"});
    EXPECT_TRUE(p.Sincronizados({"A", "b", "a"}));
    EXPECT_TRUE(p.Sincronizados({"A", "b"}));
    EXPECT_FALSE(p.Sincronizados({"b", "A"}));
    EXPECT_FALSE(p.Sincronizados({"A"}));
    p.CreateParam("c");
    EXPECT_FALSE(p.Sincronizados({"A", "b"}));
}

}  // namespace
}  // namespace pdv

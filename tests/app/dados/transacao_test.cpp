/*
 * Checks that the transaction guard keeps work only after Commit and undoes it when its scope ends
 * by itself or through an exception. One connection does the work while a second one reads the
 * table, so just committed rows are visible to the checks.
 */
#include "app/core/dados/transacao.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using test::TConexaoTeste;
using test::TestDatabase;

TEST(Transacao, CommitGuardaSairDoEscopoOuUmaExcecaoDesfazem) {
    TestDatabase db;
    TConexaoTeste c(db), outra(db);
    c.ExecSQL("create table t (id int primary key) engine=InnoDB");
    // Lists the committed ids through the second connection, as in "1,4". The coalesce turns the
    // null of an empty table into an empty text.
    auto ids = [&] {
        return outra.Executar("select coalesce(group_concat(id order by id), '') from t")
            .Linhas[0][0]
            .AsString();
    };

    {
        TTransacao t(c);
        EXPECT_TRUE(c.InTransaction());
        c.ExecSQL("insert into t values (1)");
        EXPECT_EQ(ids(), "");
        t.Commit();
        EXPECT_FALSE(c.InTransaction());
    }
    EXPECT_EQ(ids(), "1");

    {
        TTransacao t(c);
        c.ExecSQL("insert into t values (2)");
    }
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(ids(), "1");

    EXPECT_THROW(
        {
            TTransacao t(c);
            c.ExecSQL("insert into t values (3)");
            throw std::runtime_error("falha no meio");
        },
        std::runtime_error);
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(ids(), "1");

    // A guard does not nest in an open transaction, and leaves it alone.
    c.StartTransaction();
    c.ExecSQL("insert into t values (4)");
    // The refused guard must leave the outer transaction open; the commit that follows still
    // stores row 4.
    EXPECT_THROW(TTransacao{c}, EDatabaseError);
    EXPECT_TRUE(c.InTransaction());
    c.Commit();
    EXPECT_EQ(ids(), "1,4");
}

}  // namespace
}  // namespace pdv

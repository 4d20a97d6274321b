/*
 * Checks that TAoSair runs its action once when the scope ends, whether normally or by an
 * exception, and not at all after Cancelar.
 */
#include "platform/ao_sair.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pdv {
namespace {

TEST(AoSair, RodaAoFimDoEscopoTambemNaExcecaoENuncaDepoisDeCancelado) {
    int vezes = 0;
    {
        TAoSair fim([&] { ++vezes; });
        EXPECT_EQ(vezes, 0);
    }
    EXPECT_EQ(vezes, 1);

    EXPECT_THROW(
        {
            TAoSair fim([&] { ++vezes; });
            throw std::runtime_error("falha");
        },
        std::runtime_error);
    // The count going from 1 to 2 proves that the action ran during stack unwinding.
    EXPECT_EQ(vezes, 2);

    {
        TAoSair fim([&] { ++vezes; });
        fim.Cancelar();
    }
    EXPECT_EQ(vezes, 2);
}

}  // namespace
}  // namespace pdv

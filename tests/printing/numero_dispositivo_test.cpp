/*
 * Checks the reading of a number sent by a device: decimal digits with an optional sign and comma,
 * divided by a given divisor, with an empty optional for whatever does not fit.
 */
#include "printing/numero_dispositivo.h"

#include <gtest/gtest.h>

#include <optional>

namespace pdv {
namespace {

TEST(NumeroDispositivo, ReadsDecimalDigitsWithTheBrazilianSeparator) {
    struct Caso {
        const char* texto;
        int divisor;
        std::optional<double> esperado;
    };
    // Comma and divisor add up: 12,5 over 1000 is 0.0125. Blanks around the number are dropped,
    // but a tab or an inner blank refuses it, as does the divisor 7.
    const Caso casos[] = {
        {"001250", 1000, 1.25},
        {"1,250", 1, 1.25},
        {" 1,25 ", 1, 1.25},
        {"-0001250", 1000, -1.25},
        {"+12", 100, 0.12},
        {"0001234", 1000, 1.234},
        {"1,", 1, 1.0},
        {",5", 1, 0.5},
        {"12,5", 1000, 0.0125},
        {"0", 1000, 0.0},
        {"1.250", 1, std::nullopt},
        {"1,2,3", 1, std::nullopt},
        {"", 1, std::nullopt},
        {"  ", 1, std::nullopt},
        {"-", 1, std::nullopt},
        {",", 1, std::nullopt},
        {"12a", 1, std::nullopt},
        {"1 2", 1, std::nullopt},
        {"I", 1, std::nullopt},
        {"1e3", 1, std::nullopt},
        {"\t12", 1, std::nullopt},
        {"12", 7, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("\"") + c.texto + "\" / " + std::to_string(c.divisor));
        const std::optional<double> v = LerNumeroDispositivo(c.texto, c.divisor);
        // Stops before the optionals are dereferenced if only one of them holds a value.
        ASSERT_EQ(v.has_value(), c.esperado.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.esperado);  // exactly the double of the decimal value
        }
    }
}

}  // namespace
}  // namespace pdv

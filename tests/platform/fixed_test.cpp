/*
 * Pins down exact decimal arithmetic: Currency with four decimals, TDecimal10 with ten, and the
 * rounding functions shared with double. Two rules for an exact half run side by side:
 * ArredondarNBR5891, parsing and the operators go to the even digit, while ArredondarMeioAfastado
 * and ToString with a number of places go away from zero. Malformed text raises EConvertError, and
 * a result out of range raises EOverflowError.
 */
#include "platform/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pdv {
namespace {

// Cases start from text, so the value under test is the exact decimal and not the nearest double.
Currency C(const char* s) { return Currency::FromString(s); }
TDecimal10 D(const char* s) { return TDecimal10::FromString(s); }

TEST(ArredondarNBR5891, ExactDigitsTable) {
    // 0.125 is an exact half and its kept digit 2 is even, so it stays 0.12; 0.135 has an odd 3
    // and goes to 0.14; 0.1251 is past the half and goes up to 0.13. The last column moves a half
    // away from zero, so 0.125 gives 0.13 there.
    struct {
        const char* valor;
        int casas;
        const char* nbr;
        const char* meioAfastado;
    } casos[] = {
        {"0.125", 2, "0.1200", "0.1300"},    {"0.135", 2, "0.1400", "0.1400"},
        {"0.1251", 2, "0.1300", "0.1300"},   {"-0.125", 2, "-0.1200", "-0.1300"},
        {"-0.135", 2, "-0.1400", "-0.1400"}, {"-0.1251", 2, "-0.1300", "-0.1300"},
        {"0.1249", 2, "0.1200", "0.1200"},   {"0.126", 2, "0.1300", "0.1300"},
        {"2.5", 0, "2.0000", "3.0000"},      {"3.5", 0, "4.0000", "4.0000"},
        {"1.005", 2, "1.0000", "1.0100"},    {"9.995", 2, "10.0000", "10.0000"},
        {"0.0049", 2, "0.0000", "0.0000"},   {"1.2345", 4, "1.2345", "1.2345"},
    };
    for (auto& c : casos) {
        EXPECT_EQ(ArredondarNBR5891(C(c.valor), c.casas).ToString(), c.nbr) << c.valor;
        EXPECT_EQ(ArredondarMeioAfastado(C(c.valor), c.casas).ToString(), c.meioAfastado) << c.valor;
    }
    // Far digits after the 5 still count on exact values.
    EXPECT_EQ(ArredondarNBR5891(D("0.1250000001"), 2), D("0.13"));
    EXPECT_EQ(ArredondarNBR5891(D("0.1250000000"), 2), D("0.12"));
    EXPECT_EQ(ArredondarNBR5891(D("-0.1250000001"), 2), D("-0.13"));
}

TEST(ArredondarNBR5891, DoubleGoesThroughFifteenDigits) {
    // The double nearest to 1.005 lies slightly below it. Read at fifteen digits it is 1.005
    // again, an exact half, so the results are 1.00 and 1.01; rounding the raw binary value would
    // never see the half.
    struct {
        double valor;
        int casas;
        double nbr;
        double meioAfastado;
    } casos[] = {
        {0.125, 2, 0.12, 0.13},         {0.135, 2, 0.14, 0.14},   {0.1251, 2, 0.13, 0.13},
        {-0.125, 2, -0.12, -0.13},      {1.005, 2, 1.0, 1.01},    {2.675, 2, 2.68, 2.68},
        {1.015, 2, 1.02, 1.02},         {0.1 + 0.2, 2, 0.3, 0.3}, {-2.5, 0, -2.0, -3.0},
        {100.0 / 3.0, 2, 33.33, 33.33}, {1e20, 2, 1e20, 1e20},
    };
    for (auto& c : casos) {
        EXPECT_EQ(ArredondarNBR5891(c.valor, c.casas), c.nbr) << c.valor;
        EXPECT_EQ(ArredondarMeioAfastado(c.valor, c.casas), c.meioAfastado) << c.valor;
    }
    // Negative zero compares equal to zero, so only the sign bit shows that the result is a plain
    // zero.
    EXPECT_FALSE(std::signbit(ArredondarNBR5891(-0.001, 2)));
}

TEST(Currency, ConstructionAndText) {
    // Raw counts ten-thousandths, so 5 is stored as 50000.
    EXPECT_EQ(Currency(5).Raw(), 50000);
    EXPECT_EQ(Currency::FromDouble(1.005).Raw(), 10050);
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2), C("0.3"));
    EXPECT_EQ(Currency::FromDouble(-2.675).Raw(), -26750);
    EXPECT_EQ(Currency::FromDouble(1234.5678).ToDouble(), 1234.5678);
    EXPECT_EQ(C("-0,125").Raw(), -1250);
    EXPECT_EQ(C(" 12,5 ").ToString(), "12.5000");
    EXPECT_EQ(C("1234.56789").ToString(), "1234.5679");
    EXPECT_EQ(C("0.00005").Raw(), 0);  // an exact half goes to the even digit
    EXPECT_EQ(C("0.00015").Raw(), 2);
    // Digits far beyond the fourth decimal still count: this is just past the half, so it goes up,
    // unlike 0.00005 above.
    EXPECT_EQ(C("0.000050001").Raw(), 1);
    EXPECT_EQ(C("-0.5").ToString(), "-0.5000");
    // Text with fewer places rounds a half away from zero, unlike the parsing above.
    EXPECT_EQ(C("0.125").ToString(2), "0.13");
    EXPECT_EQ(C("-0.125").ToString(2), "-0.13");
    EXPECT_EQ(C("7").ToString(0), "7");
    EXPECT_EQ(C("12.34").ToStringCompacto(), "12.34");
    EXPECT_EQ(C("5.0000").ToStringCompacto(), "5");
    EXPECT_EQ(C("-0.125").ToStringCompacto(), "-0.125");
    for (const char* junk : {"", " ", "abc", "1.2.3", "1,2,3", "--1", "1e5", "+", "12a", "R$ 1"})
        EXPECT_THROW(C(junk), EConvertError) << junk;
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(Currency::FromDouble(1e300), EOverflowError);
    // 10^15 needs a raw value of 10^19, above the 64-bit limit of about 9.22 * 10^18.
    EXPECT_THROW(C("1000000000000000"), EOverflowError);
}

TEST(Currency, ArithmeticTable) {
    // Products and quotients round an exact half to the even digit: 0.0001 * 0.5 is 0.00005 and
    // gives 0, while 0.0003 * 0.5 is 0.00015 and gives 0.0002. The last row is the largest value
    // Currency can hold.
    struct {
        const char *a, *b;
        char op;
        const char* esperado;
    } casos[] = {
        {"1.5", "2.25", '*', "3.3750"},
        {"0.0001", "0.5", '*', "0.0000"},
        {"0.0003", "0.5", '*', "0.0002"},
        {"-1.5", "2.25", '*', "-3.3750"},
        {"10", "3", '/', "3.3333"},
        {"2", "3", '/', "0.6667"},
        {"-2", "3", '/', "-0.6667"},
        {"1", "8", '/', "0.1250"},
        {"0.0001", "2", '/', "0.0000"},
        {"0.0003", "2", '/', "0.0002"},
        {"0.1", "0.2", '+', "0.3000"},
        {"0.1", "0.3", '-', "-0.2000"},
        {"922337203685477.5807", "0", '+', "922337203685477.5807"},
    };
    for (auto& c : casos) {
        Currency a = C(c.a), b = C(c.b);
        Currency r = c.op == '*' ? a * b : c.op == '/' ? a / b : c.op == '+' ? a + b : a - b;
        EXPECT_EQ(r.ToString(), c.esperado) << c.a << c.op << c.b;
    }
    Currency x = 3;
    x *= 2;
    x += 1;
    EXPECT_TRUE(x == 7 && x > C("6.9999") && C("-0.0001") < 0);
}

TEST(Currency, OverflowRaisesNeverWraps) {
    Currency max = Currency::FromRaw(std::numeric_limits<std::int64_t>::max());
    Currency min = Currency::FromRaw(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(max + C("0.0001"), EOverflowError);
    EXPECT_THROW(min - C("0.0001"), EOverflowError);
    // The lowest two's complement value has no positive counterpart.
    EXPECT_THROW(-min, EOverflowError);
    EXPECT_THROW(-TDecimal10::FromRaw128(detail::kInt128Min), EOverflowError);
    EXPECT_THROW(C("900000000000000") * 100, EOverflowError);
    EXPECT_THROW(C("900000000000000") / C("0.001"), EOverflowError);
    EXPECT_THROW(Currency(1000000000000000LL), EOverflowError);
    // Division by zero is reported with the same exception as overflow.
    EXPECT_THROW(C("1") / 0, EOverflowError);
    // It fits TDecimal10 but is just above the Currency maximum of 922337203685477.5807, so the
    // narrowing must raise.
    EXPECT_THROW(Currency(D("922337203685478")), EOverflowError);
    EXPECT_THROW(D("100000000000000000000") * D("100000000000000000000"), EOverflowError);
}

TEST(TDecimal10, UnitPriceTimesQuantity) {
    TDecimal10 maior = D("99999999999.9999999999");  // eleven integer digits, ten decimals
    EXPECT_EQ(maior.ToString(), "99999999999.9999999999");
    // (10^11 - 10^-10)^2 = 10^22 - 20 + 10^-20: the exact product through 256 bits.
    EXPECT_EQ((maior * maior).ToString(), "9999999999999999999980.0000000000");
    // The raw dividend is 10^30, and scaling it by 10^10 for the division gives 10^40, more than
    // 128 bits hold.
    EXPECT_EQ((D("100000000000000000000") / 3).ToString(), "33333333333333333333.3333333333");

    TDecimal10 preco = D("0.0123456789");
    Currency quantidade = C("3.5");
    // 0.04320987615: the exact half after the tenth decimal goes to the even digit.
    EXPECT_EQ((preco * quantidade).ToString(), "0.0432098762");
    EXPECT_EQ(Multiplicar<Currency>(preco, quantidade, 2), C("0.04"));
    // 12.345 is an exact half after an even 4, so it goes down.
    EXPECT_EQ(Multiplicar<Currency>(D("12.3450000000"), C("1"), 2), C("12.34"));
    // Rounded once: 0.12500000000001 goes up, where rounding to ten decimals first would go down.
    EXPECT_EQ(Multiplicar<Currency>(D("0.1062112329"), C("1.1769"), 2), C("0.13"));
    // The operator has already rounded the product to 0.1250000000, which is now an exact half and
    // goes to 0.12. Multiplying and then rounding is therefore no substitute for Multiplicar.
    EXPECT_EQ(ArredondarNBR5891(D("0.1062112329") * C("1.1769"), 2), D("0.12"));
    EXPECT_EQ(Multiplicar<Currency>(D("12345678901.1234567891"), C("999.9999"), 2), C("12345677666555.57"));

    TDecimal10 largo = quantidade;  // lossless widening is implicit
    EXPECT_EQ(largo, D("3.5"));
    // Mixed comparison works at ten decimals; cut to four, the two sides would be equal.
    EXPECT_TRUE(D("3.5") == quantidade && quantidade < D("3.5000000001"));
    EXPECT_EQ(Currency(D("0.00005")), C("0"));
    EXPECT_EQ(Currency(D("0.00015")), C("0.0002"));
}

TEST(CompararComTolerancia, DifferenceRoundedToNineDecimals) {
    // The gap is rounded to nine decimals before it meets the tolerance: 0.0100000004 becomes
    // 0.010000000 and counts as equal, while 0.0100000006 becomes 0.010000001 and is over. Beyond
    // the tolerance the sign tells which side is larger.
    struct {
        const char *a, *b;
        int esperado;
    } casos[] = {
        {"0.1", "0.11", 0},          {"0.11", "0.1", 0},   {"0.1", "0.1100000004", 0},
        {"0.1", "0.1100000006", -1}, {"0.1", "0.111", -1}, {"0.2", "0.1", 1},
    };
    for (auto& c : casos)
        EXPECT_EQ(CompararComTolerancia(D(c.a), D(c.b), 0.01), c.esperado) << c.a << " " << c.b;
    EXPECT_EQ(CompararComTolerancia(C("18.00"), D("18.0099999"), 0.01), 0);
    // In binary this gap can come out a hair above 0.01; the rounding removes that noise.
    EXPECT_EQ(CompararComTolerancia(10.0 * 0.18, 1.81, 0.01), 0);
    EXPECT_EQ(CompararComTolerancia(1.8, 1.82, 0.01), -1);
}

}  // namespace
}  // namespace pdv

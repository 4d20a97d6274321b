/*
 * Checks how numbers are written by masks and read back from Brazilian text. The table tests run
 * once per locale through a shared fixture, and each row goes through TDecimal10 first, then
 * through Currency and double where those types hold the value exactly, so one expected text binds
 * all three. Reading is checked in both its throwing and its non-throwing form. A last test needs
 * no table: it compares two masks that must write the same over many raw values.
 */
#include "platform/formatar_numero.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace pdv {
namespace {

// Every case runs under the C and the Brazilian locale: nothing may change.
class NumeroBR : public ::testing::TestWithParam<const char*> {
  protected:
    // setlocale returns null when the machine lacks the locale, so a missing pt_BR.UTF-8 fails the
    // case here instead of letting it run under the wrong one.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam(); }
    // The locale belongs to the whole process, so it goes back to "C" for the tests that follow.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// In a mask the dot marks the decimals and a comma anywhere turns grouping on; the output swaps
// them. Rounding is half away from zero, so 0.125 gives 0,13 and -0.125 gives -0,13. The section
// is chosen after rounding: -0.004 loses its sign, and 0.001 under "0.00;(0.00);'zero'" writes
// "zero".
TEST_P(NumeroBR, MaskTable) {
    struct {
        const char* mascara;
        const char* valor;
        const char* esperado;
    } casos[] = {
        {",#0.00%", "12.5", "12,50%"},
        {",#0.00%", "1234.5", "1.234,50%"},
        {"R$ ###,##0.00", "1234.56", "R$ 1.234,56"},
        {"R$ ###,##0.00", "-20", "-R$ 20,00"},
        {"R$ ###,##0.00", "0.5", "R$ 0,50"},
        {"#0.00", "1234.5", "1234,50"},
        {"#0.00", "0.125", "0,13"},
        {"#0.00", "-0.125", "-0,13"},
        {"#0.00", "1.005", "1,01"},
        {"#0.00", "-0.004", "0,00"},
        {"###,##0.00", "1234567.5", "1.234.567,50"},
        {"###,##0.00", "999.995", "1.000,00"},
        {",0.00;-,0.00", "-1234.5", "-1.234,50"},
        {",0.00;-,0.00", "0", "0,00"},
        {",0.00;-,0.00", "-0.001", "0,00"},
        {",0.00;-,0.00", "1234.5", "1.234,50"},
        {"###,###,###,##0.00", "12345678901.23", "12.345.678.901,23"},
        {"###,###,###,##0.00", "99999999999.99", "99.999.999.999,99"},
        {"###,###,###,##0.00", "0", "0,00"},
        {",0.0000", "1234.56789", "1.234,5679"},
        {",0.0000", "0.00005", "0,0001"},
        {",0.000", "1.0005", "1,001"},
        {",0.000", "-1.0005", "-1,001"},
        {",#0.000", "0.5", "0,500"},
        {",#0.000", "1000", "1.000,000"},
        {",0.00", "1000000", "1.000.000,00"},
        {",0.00", "100", "100,00"},
        {"-,0.00", "1234.5", "-1.234,50"},
        {"+,0.00", "5", "+5,00"},
        {"000", "5", "005"},
        {"000", "1234", "1234"},
        {"000", "5.5", "006"},
        {"00", "7", "07"},
        {"000000", "123", "000123"},
        {"00000", "42", "00042"},
        {"0.##", "5", "5"},
        {"0.##", "5.5", "5,5"},
        {"#.##", "0.5", ",5"},
        {"'Total: '0.00\" un\"", "3", "Total: 3,00 un"},
        {"0.00;(0.00);'zero'", "-5", "(5,00)"},
        {"0.00;(0.00);'zero'", "0.001", "zero"},
        {",0.0000000000", "12345678901.1234567891", "12.345.678.901,1234567891"},
    };
    for (auto& c : casos) {
        TDecimal10 d = TDecimal10::FromString(c.valor);
        EXPECT_EQ(FormatarNumero(c.mascara, d), c.esperado) << c.mascara << " " << c.valor;
        // Currency keeps four decimals, so a row such as 1234.56789 changes on conversion and is
        // left out here.
        if (Currency(d) == d) {
            EXPECT_EQ(FormatarNumero(c.mascara, Currency(d)), c.esperado) << c.mascara << " " << c.valor;
        }
        // Same filter for double: 12345678901.1234567891 has more digits than a double can carry.
        if (TDecimal10::FromDouble(d.ToDouble()) == d) {
            EXPECT_EQ(FormatarNumero(c.mascara, d.ToDouble()), c.esperado) << c.mascara << " " << c.valor;
        }
    }
    // Where a binary double is one ulp off, its 15 significant digits are exact.
    EXPECT_EQ(FormatarNumero("#0.00", 1.005), "1,01");
    // The stored double lies just below 2.675, so rounding its exact binary value would give 2,67.
    EXPECT_EQ(FormatarNumero("#0.00", 2.675), "2,68");
    EXPECT_EQ(FormatarNumero("#0.00", 0.1 + 0.2), "0,30");
    EXPECT_EQ(FormatarNumero(",0", 1234567), "1.234.567");
    EXPECT_EQ(FormatarNumero("000000", std::int64_t{12}), "000012");
    EXPECT_EQ(NumeroComSeparadores(Currency::FromString("1234.5")), "1.234,50");
}

// The comma is the decimal mark and dots may only part full groups of three: "1.2" and "12.34,5"
// are refused, and so is "1234.567,00", whose first group has four digits. Blanks around the
// number are accepted, blanks inside it are not.
TEST_P(NumeroBR, ParsingBrazilianText) {
    struct {
        const char* texto;
        const char* esperado;
    } bons[] = {{"1.234,56", "1234.56"}, {"1234,56", "1234.56"},   {"-0,5", "-0.5"}, {" 12 ", "12"},
                {"+3,25", "3.25"},       {"1.000.000", "1000000"}, {",5", "0.5"}};
    for (auto& b : bons) {
        EXPECT_EQ(LerNumeroBR<Currency>(b.texto), Currency::FromString(b.esperado)) << b.texto;
        EXPECT_EQ(TentarLerNumeroBR<TDecimal10>(b.texto), TDecimal10::FromString(b.esperado)) << b.texto;
    }
    EXPECT_EQ(LerNumeroBR<Currency>("0,00005").Raw(), 0);  // extra decimals by NBR 5891
    // Ties go to the even neighbour: 0,00015 lies between raw 1 and 2 and becomes 2, while 0,00005
    // above lies between 0 and 1 and becomes 0. The masks round ties differently.
    EXPECT_EQ(LerNumeroBR<Currency>("0,00015").Raw(), 2);
    EXPECT_EQ(LerNumeroBR<double>("1.234,56"), 1234.56);
    EXPECT_EQ(LerNumeroBR<TDecimal10>("0,0000000001").Raw(), 1);
    for (const char* junk :
         {"", "abc", "1.2", "12.34,5", "1234.567,00", "1,2,3", "1,234.56", "R$ 5", "--1", "1 234", "-"}) {
        EXPECT_THROW(LerNumeroBR<Currency>(junk), EConvertError) << junk;
        EXPECT_THROW(LerNumeroBR<double>(junk), EConvertError) << junk;
        EXPECT_FALSE(TentarLerNumeroBR<Currency>(junk)) << junk;
    }
    // The text is well formed, but 10^15 times the scale of 10000 is 10^19, beyond the 64-bit raw
    // value, hence an overflow and not a conversion error.
    EXPECT_THROW(LerNumeroBR<Currency>("1.000.000.000.000.000"), EOverflowError);
    EXPECT_FALSE(TentarLerNumeroBR<Currency>("1.000.000.000.000.000"));

    // This reader takes either a dot or a comma as the decimal mark, but not both at once; what it
    // can't read gives the default.
    EXPECT_EQ(TextoParaDoubleDef("12.5", 0), 12.5);
    EXPECT_EQ(TextoParaDoubleDef("12,5", 0), 12.5);
    EXPECT_EQ(TextoParaDoubleDef("-0,25", 0), -0.25);
    EXPECT_EQ(TextoParaDoubleDef("", 7), 7);
    EXPECT_EQ(TextoParaDoubleDef("abc", 7), 7);
    EXPECT_EQ(TextoParaDoubleDef("1.234,5", 7), 7);
}

// The masks "0" and "0.0...0" take a shorter road; a mask of two sections
// whose negative one is "-" and the same digits writes the same by the
// general one: both must agree on every value, at the edges of rounding and
// of the types' ranges.
TEST(MascaraNumero, FixedDecimalsWriteAsTheGeneralMask) {
    // Raw values just below, on and above a rounding step. As Currency, 99995 is 9.9995, which at
    // three decimals carries into a new digit: 10,000.
    std::vector<std::int64_t> brutos{0, 1, 4, 5, 6, 49, 50, 51, 99, 12345, 99994, 99995, 99999, 100000};
    brutos.insert(brutos.end(), {5000000000, INT64_MAX, INT64_MIN + 1, INT64_MIN});
    // A fixed seed makes the pseudo-random values the same in each run, so a failure can be
    // repeated.
    std::uint64_t x = 88172645463325252u;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The growing shift spreads the values over all magnitudes, from 64 bits down to a few.
        brutos.push_back(static_cast<std::int64_t>(x >> (i % 60)));
    }
    // Each value negated too; INT64_MIN has no negative and stands for itself.
    for (std::size_t n = brutos.size(), i = 0; i < n; ++i)
        brutos.push_back(brutos[i] == INT64_MIN ? INT64_MIN : -brutos[i]);
    for (int casas = 0; casas <= 10; ++casas) {
        const std::string digitos = casas ? "0." + std::string(static_cast<std::size_t>(casas), '0') : "0";
        const TMascaraNumero curta(digitos), geral(digitos + ";-" + digitos);
        for (std::int64_t b : brutos) {
            SCOPED_TRACE(digitos + " " + std::to_string(b));
            EXPECT_EQ(curta.Formatar(Currency::FromRaw(b)), geral.Formatar(Currency::FromRaw(b)));
            // Widened before the multiplication, which would overflow 64 bits. The factor also
            // fills the decimals that Currency doesn't have.
            const TDecimal10 d = TDecimal10::FromRaw128(static_cast<detail::Int128>(b) * 1000000007);
            EXPECT_EQ(curta.Formatar(d), geral.Formatar(d));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumeroBR, ::testing::Values("C", "pt_BR.UTF-8"));

}  // namespace
}  // namespace pdv

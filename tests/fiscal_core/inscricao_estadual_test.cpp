/*
 * Checks state registrations against their length, position and check-digit rules, and the masks
 * that print them. The helper Validar runs a fresh validator per call and copies its outcome into
 * a Resultado, so no test depends on what another left behind. The tests cover the digit sums and
 * their special ranges, the checks made before any digit is computed, the optional digit in the
 * message, and the formatting functions. State-specific errors are compared whole, as Prefixo plus
 * the detail.
 */
#include "fiscal_core/inscricao_estadual.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal_core/viva_validador.h"

namespace pdv {
namespace {

struct Resultado {
    bool ok;
    std::string msg;
    std::string digito;
    // The registration without punctuation, after padding or cutting; it is filled on failure too.
    std::string docto;
};

// With ajustar, a registration of the wrong length is padded with zeros on the left or cut at the
// end; exibe adds the computed digit to the digit error. Results are read after Validar() has run.
Resultado Validar(const std::string& ie, const std::string& uf, bool ajustar = false, bool exibe = false) {
    TVIVaValidador v;
    v.TipoDocto = TVIVaValTipoDocto::docInscEst;
    v.Complemento = uf;
    v.AjustarTamanho = ajustar;
    v.ExibeDigitoCorreto = exibe;
    v.SetDocumento(ie);
    bool ok = v.Validar();
    return {ok, v.MsgErro(), v.DigitoCalculado(), v.DoctoValidado()};
}

// The trailing space is part of the text the validator gives, so exact comparisons fail without
// it.
std::string Prefixo(const std::string& uf) { return "Insc.Estadual inválida para " + uf + " "; }

// One valid registration per row of the table, the digit it leaves in
// DigitoCalculado (the last one computed), the same registration with its
// first check digit changed, and the digit computed for that one.
struct Linha {
    // "First" means first computed, not first printed. BA 123456-63 computes its last position
    // before the 6, so the changed 123456-64 leaves 3. PR 123.45678-50 goes left to right: with
    // the 5 changed to 6, 5 is left.
    std::string uf, valida, digito, errada, digitoErrada;
};

// The two registrations of a row differ in one digit, so only the check digit can explain that one
// passes and the other fails.
TEST(InscricaoEstadual, EveryRowValidAndWithAWrongDigit) {
    const std::vector<Linha> linhas = {
        {"AC", "01.004.823-5", "5", "01.004.823-6", "5"},
        {"AC", "01.004.823/001-12", "2", "01.004.823/001-22", "1"},
        {"AL", "24000004-8", "8", "24000004-9", "8"},
        {"AP", "03.012.345-9", "9", "03.012.345-0", "9"},
        // 0 4 1 2 3 4 5 6 x 9..2 = 0+32+7+12+15+16+15+12 = 109, 109 mod 11 = 10, 11-10 = 1
        {"AM", "041234561", "1", "041234562", "1"},
        {"BA", "123456-63", "6", "123456-64", "3"},  // 8 digits, modulus 10
        {"BA", "612345-57", "5", "612345-58", "7"},  // 8 digits, modulus 11
        {"BA", "1000003-06", "0", "1000003-07", "6"},
        {"CE", "06000001-5", "5", "06000001-6", "5"},
        {"DF", "07.300001.001-09", "9", "07.300001.001-19", "0"},
        {"DF", "08.300001.001-72", "2", "08.300001.001-82", "7"},
        {"ES", "99.999.999-0", "0", "99.999.999-1", "0"},
        {"GO", "10.987.654-7", "7", "10.987.654-8", "7"},
        {"MA", "12.000.038-5", "5", "12.000.038-6", "5"},
        {"MT", "0013000001-9", "9", "0013000001-0", "9"},
        // 2 8 1 2 3 4 5 6 x 9..2 = 18+64+7+12+15+16+15+12 = 159, 159 mod 11 = 5, 11-5 = 6
        {"MS", "281234566", "6", "281234567", "6"},
        {"MG", "062.307.904/0081", "1", "062.307.904/0091", "8"},
        {"PA", "15-999999-5", "5", "15-999999-6", "5"},
        // 1 6 0 0 0 0 0 1 x 9..2 = 9+48+2 = 59, 59 mod 11 = 4, 11-4 = 7
        {"PB", "160000017", "7", "160000018", "7"},
        {"PR", "123.45678-50", "0", "123.45678-60", "5"},
        {"PE", "18.1.001.0000004-9", "9", "18.1.001.0000004-0", "9"},
        {"PE", "0321418-40", "0", "0321418-50", "4"},
        {"PI", "19.301.656-7", "7", "19.301.656-8", "7"},
        {"RJ", "99.999.99-3", "3", "99.999.99-4", "3"},
        {"RN", "20.040.040-1", "1", "20.040.040-2", "1"},
        {"RN", "20.0.040.040-0", "0", "20.0.040.040-1", "0"},
        {"RS", "224/3658792", "2", "224/3658793", "2"},
        {"RO", "101.62521-3", "3", "101.62521-4", "3"},  // only positions 4 to 8 weigh
        {"RO", "0000000062521-3", "3", "0000000062521-4", "3"},
        {"RR", "24006628-1", "1", "24006628-2", "1"},
        {"SC", "251.040.852", "2", "251.040.853", "2"},
        {"SE", "27123456-3", "3", "27123456-4", "3"},
        {"SP", "110.042.490.114", "4", "110.042.491.114", "0"},
        {"SP", "P-01100424.3/002", "3", "P-01100424.4/002", "3"},
        {"TO", "29.01.022783-6", "6", "29.01.022783-7", "6"},
        // 0 1 2 3 4 5 6 7 x 9..2 = 0+8+14+18+20+20+18+14 = 112, 112 mod 11 = 2, 11-2 = 9
        {"TO", "012345679", "9", "012345670", "9"},
    };
    for (const auto& l : linhas) {
        Resultado r = Validar(l.valida, l.uf);
        EXPECT_TRUE(r.ok) << l.uf << " " << l.valida << ": " << r.msg;
        EXPECT_EQ(r.digito, l.digito) << l.valida;
        // The free function returns the error text; an empty one means accepted.
        EXPECT_EQ(ChecarInscricaoEstadual(l.valida, l.uf), "");
        r = Validar(l.errada, l.uf);
        EXPECT_FALSE(r.ok) << l.errada;
        // Comparing the whole message keeps a length or position error from passing as a digit
        // failure.
        EXPECT_EQ(r.msg, Prefixo(l.uf) + "Dígito verificador inválido.") << l.errada;
        EXPECT_EQ(r.digito, l.digitoErrada) << l.errada;  // Y is not computed after a failed X
    }
}

// Inside special ranges these states change the constants of the same modulus 11 sum. Where two
// cases share their leading digits, the accepted check digit fits the rule of its own range and
// the refused one fits the other rule, so a misplaced bound breaks the pair.
TEST(InscricaoEstadual, RangesOfAPAndGO) {
    const std::vector<std::pair<std::string, bool>> casos = {
        // AP from 030170010 to 030190229: flags C and E with V11 = 1.
        // 0 3 0 1 8 0 0 0 x 9..2 = 24+6+40 = 70, +5+4 = 79, 79 mod 11 = 2, 11-2 = 9
        {"030180009", true},
        {"030180002", false},  // the digit without the range (70 + 5 = 75 -> 2)
        // 0 3 0 1 7 0 0 7 = 24+6+35+14 = 79, +9 = 88, 88 mod 11 = 0 -> 11 -> V11 = 1
        {"030170071", true},
        {"030170070", false},
        // From 030190230 on, E only: 0 3 0 2 0 0 0 0 = 24+12 = 36, 36 mod 11 = 3, 11-3 = 8
        {"030200008", true},
        {"030200003", false},  // with C: 36 + 5 = 41 -> 3
        // Below the range C adds 5: 0 3 0 1 2 3 4 5 = 74, +5 = 79 -> 9
        {"030123459", true},
    };
    for (const auto& [ie, ok] : casos) EXPECT_EQ(Validar(ie, "AP").ok, ok) << ie;

    // GO from 101031050 to 101199979: a digit of 10 becomes V10 = 1.
    // 1 0 1 0 3 1 0 5 x 9..2 = 9+7+15+4+10 = 45, 45 mod 11 = 1 -> 10 -> 1
    EXPECT_TRUE(Validar("101031051", "GO").ok);
    EXPECT_FALSE(Validar("101031050", "GO").ok);
    // 1 0 1 2 0 0 0 3 = 9+7+12+6 = 34, 34 mod 11 = 1 -> 10 -> 0 outside the range
    EXPECT_TRUE(Validar("101200030", "GO").ok);
    // 101200031 lies above the end of the range, 101199979, so the 1 that fits inside it is
    // refused.
    EXPECT_FALSE(Validar("101200031", "GO").ok);
}

// Exemption is decided before the state is looked at, so ISENTO passes with no state at all; case
// and outer spaces do not matter.
TEST(InscricaoEstadual, StepsBeforeTheRow) {
    for (const std::string isento : {"ISENTO", " isento ", "Isento"}) {
        EXPECT_TRUE(Validar(isento, "").ok) << isento;
        EXPECT_TRUE(Validar(isento, "SP").ok) << isento;
    }
    EXPECT_EQ(Validar("110.042.490.114", "").msg, "Informe a UF no campo Complemento");
    // State codes match in upper case only.
    EXPECT_EQ(Validar("110.042.490.114", "sp").msg, "UF inválido: sp");
    EXPECT_EQ(Validar("110.042.490.114", "XX").msg, "UF inválido: XX");
    // EX is refused here, although UFSiglaValida accepts it as an abbreviation.
    EXPECT_EQ(Validar("110.042.490.114", "EX").msg, "UF inválido: EX");
    // A P may stand once, in front, with digits after it. A lone 5 gets this message too, not the
    // length one.
    for (const std::string ie : {"11004249A114", "X10042490114", "P", "5", "PP0110042430"})
        EXPECT_EQ(Validar(ie, "SP").msg, "Caracteres inválidos na Inscrição Estadual") << ie;
}

TEST(InscricaoEstadual, LengthAndPositionMessages) {
    struct C {
        std::string ie, uf;
        bool ajustar;
        bool ok;
        std::string msg;
        std::string docto;
    };
    // The same wording serves registrations that are too long: RO with 15 characters is told 14
    // were expected. Punctuation is not counted, so 6000001-5 has 8.
    const std::string tam = "Tamanho Inválido, esperado ";
    // Padding moves the positions: RN 20040040 becomes 020040040, and the first place now holds a
    // 0 instead of the 2. Cutting keeps the start: RS 52243658792 becomes 5224365879 and fails on
    // its leading 5. RO has forms of 9 and 14, so 10 characters call for 14, the shortest that is
    // long enough. BA 2345663 is padded to 002345663 even without the flag and so gets as far as
    // the digit check.
    const std::vector<C> casos = {
        {"34000004-8", "AL", false, false, Prefixo("AL") + "Dígito 1 deveria ser 2 ", "340000048"},
        {"25000004-8", "AL", false, false, Prefixo("AL") + "Dígito 2 deveria ser 4 ", "250000048"},
        {"12.987.654-7", "GO", false, false, Prefixo("GO") + "Dígito 2 deveria ser 0,1,5 ", "129876547"},
        {"5224/3658792", "RS", true, false, Prefixo("RS") + "Dígito 1 deveria ser 0-4 ", "5224365879"},
        {"18.0.001.0000004-9", "PE", false, false, Prefixo("PE") + "Dígito 3 deveria ser 1-9 ",
         "18000100000049"},
        {"P12345678", "AM", false, false, Prefixo("AM") + "Dígito 1 deveria ser 0-9 ", "P12345678"},
        {"P12345678", "AC", false, false, Prefixo("AC") + "Dígito 1 deveria ser 0 ", "P12345678"},
        {"28888888", "RJ", false, false, Prefixo("RJ") + "Dígito 1 deveria ser 1,7,8,9 ", "28888888"},
        {"09.300001.001-72", "DF", false, false, Prefixo("DF") + "Dígito 2 deveria ser 7,8 ",
         "0930000100172"},
        // SP's "P" form fixes a 0 after the P (the check digit 4 is right for these digits).
        {"P-11100424.4/002", "SP", false, false, Prefixo("SP") + "Dígito 2 deveria ser 0 ", "P111004244002"},
        // Single-row states: the row's length, padded with AjustarTamanho.
        {"6000001-5", "CE", false, false,
         Prefixo("CE") + tam + "9 caracteres, foram digitados somente 8 caracteres, verique", "60000015"},
        {"6000001-5", "CE", true, true, "", "060000015"},
        {"10.042.490.114", "SP", true, false, Prefixo("SP") + "Dígito verificador inválido.", "010042490114"},
        // BA pads to 9 and MT pads 9 to 11 whatever AjustarTamanho.
        {"130000019", "MT", false, true, "", "00130000019"},
        {"13000001", "MT", false, false,
         Prefixo("MT") + tam + "11 caracteres, foram digitados somente 8 caracteres, verique", "13000001"},
        {"23456-63", "BA", false, false, Prefixo("BA") + "Dígito verificador inválido.", "002345663"},
        // TO: any length but 11 takes the 9-character row.
        {"2901022783", "TO", false, false,
         Prefixo("TO") + tam + "9 caracteres, foram digitados somente 10 caracteres, verique", "2901022783"},
        {"0123456790", "TO", true, true, "", "012345679"},  // cut to the first 9
        // Length-chosen states with no row of the length: the shortest row
        // not shorter than the registration, else the longest.
        {"0000625213", "RO", false, false,
         Prefixo("RO") + tam + "14 caracteres, foram digitados somente 10 caracteres, verique", "0000625213"},
        {"0000625213", "RO", true, true, "", "00000000625213"},
        {"000000006252130", "RO", false, false,
         Prefixo("RO") + tam + "14 caracteres, foram digitados somente 15 caracteres, verique",
         "000000006252130"},
        {"000000006252130", "RO", true, true, "", "00000000625213"},
        {"01004823001", "AC", false, false,
         Prefixo("AC") + tam + "13 caracteres, foram digitados somente 11 caracteres, verique",
         "01004823001"},
        {"100482-35", "AC", false, false,
         Prefixo("AC") + tam + "9 caracteres, foram digitados somente 8 caracteres, verique", "10048235"},
        {"100482-35", "AC", true, true, "", "010048235"},
        {"3012345-9", "AP", true, true, "", "030123459"},
        {"3012345-9", "AP", false, false,
         Prefixo("AP") + tam + "9 caracteres, foram digitados somente 8 caracteres, verique", "30123459"},
        {"03012345911", "AP", false, false,
         Prefixo("AP") + tam + "9 caracteres, foram digitados somente 11 caracteres, verique", "03012345911"},
        {"321418-40", "PE", true, true, "", "032141840"},
        {"2000400400", "RN", false, true, "", "2000400400"},
        {"200400401", "RN", false, true, "", "200400401"},
        {"20040040", "RN", true, false, Prefixo("RN") + "Dígito 1 deveria ser 2 ", "020040040"},
    };
    for (const auto& c : casos) {
        Resultado r = Validar(c.ie, c.uf, c.ajustar);
        EXPECT_EQ(r.ok, c.ok) << c.uf << " " << c.ie;
        EXPECT_EQ(r.msg, c.msg) << c.uf << " " << c.ie;
        EXPECT_EQ(r.docto, c.docto) << c.uf << " " << c.ie;
    }
}

// The digit shown is the right one for the place that failed: 0 for the ninth character of SP,
// where 1 was given.
TEST(InscricaoEstadual, ExibeDigitoCorreto) {
    Resultado r = Validar("110.042.491.114", "SP", false, true);
    EXPECT_EQ(r.msg, Prefixo("SP") + "Dígito verificador inválido... Calculado: 0");
    // The 5 matches, so the second digit is the one reported: 0, as in the valid 123.45678-50.
    r = Validar("123.45678-51", "PR", false, true);  // X right, Y wrong
    EXPECT_EQ(r.msg, Prefixo("PR") + "Dígito verificador inválido... Calculado: 0");
}

// The mask is chosen first, then the punctuation is stripped and zeros are added on the left to
// fill it. PE 0321418-40 has 10 characters and gets the 14-digit mask: its 9 digits become
// 00000032141840 and print as 00.0.000.3214184-0.
TEST(InscricaoEstadual, Masks) {
    // Text as passed, state, expected result. Here a lower-case ce is accepted, unlike in the
    // validator, and an exemption comes back unchanged, spaces included.
    const std::vector<std::tuple<std::string, std::string, std::string>> casos = {
        {"0100482300112", "AC", "01.004.823/001-12"},
        {"240000048", "AL", "240000048"},
        {"041234561", "AM", "04.123.456-1"},
        {"100000306", "BA", "1000003-06"},
        {"060000015", "ce", "06000001-5"},
        {"0730000100109", "DF", "07300001001-09"},
        {"00130000019", "MT", "0013000001-9"},
        {"0623079040081", "MG", "062.307.904/0081"},
        {"159999995", "PA", "15-999999-5"},
        {"1234567850", "PR", "123.45678-50"},
        {"032141840", "PE", "0321418-40"},
        {"18100100000049", "PE", "18.1.001.0000004-9"},
        {"0321418-40", "PE", "00.0.000.3214184-0"},  // the length as passed picks the mask
        {"99999993", "RJ", "99.999.99-3"},
        {"200400401", "RN", "20.040.040-1"},
        {"2000400400", "RN", "20.0.040.040-0"},
        {"2243658792", "RS", "224/3658792"},
        {"101625213", "RO", "101.62521-3"},
        {"00000000625213", "RO", "0000000062521-3"},
        {"251040852", "SC", "251.040.852"},
        {"110042490114", "SP", "110.042.490.114"},
        {"P011004243002", "SP", "P-01100424.3/002"},
        {"29010227836", "TO", "29.01.022783-6"},
        {"012345679", "TO", "01.234.567-9"},
        {"12-34", "EX", "01234"},  // one "*" per character as passed
        {" Isento ", "SP", " Isento "},
    };
    for (const auto& [ie, uf, esperado] : casos)
        EXPECT_EQ(FormatarIETexto(ie, uf), esperado) << uf << " " << ie;
    EXPECT_EQ(MascaraInscricaoEstadual("12345", "XX"), "*****");
    // A P alone gets the 12-digit mask, so the first letter is not enough to choose the "P-" form
    // that P011004243002 gets.
    EXPECT_EQ(MascaraInscricaoEstadual("P", "SP"), "***.***.***.***");
}

}  // namespace
}  // namespace pdv

// The answer-to-weight rules of every scale model, without a device.
#include <gtest/gtest.h>

#include <string>

#include "printing/balanca.h"
#include "printing/balanca_modelos.h"

namespace pdv {
namespace {

using M = TVIVaBALModelo;

// The length is passed explicitly, so the result does not depend on where a NUL falls. The Saturno
// row passes 7: six high-bit or separator bytes and the letter "E", kept in a literal of its own
// so that the hex escape before it does not swallow it.
std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

// Each row feeds one raw answer to one model and checks the number that comes back. The result
// doubles as a status channel: where a model knows the status letters, "I" gives -1, "N" gives -2
// and "S" gives -10, while 0 stands for an answer with no readable weight. Not every model knows
// every letter, so the rows also pin which letters a model ignores, such as "I" for Magna or "S"
// for Urano.
TEST(BalancaInterpretacao, AnswersOfEveryModel) {
    struct Caso {
        M modelo;
        std::string resposta;
        double esperado;
        // The marker is -1 and not 0 because the balNenhum row passes 0 and 0 on purpose, and
        // those zeros must still go through the setters.
        int posIni = -1;  // set PosIni/PosFim when not -1
        int posFim = -1;
    };
    // The weight digits start at the seventh character. STX, "02", three fillers, six digits and
    // 48 zeros make 60 characters, so ETX is the 61st and "zz" trails behind it. 001250 in
    // thousandths is 1.25.
    const std::string eth =
        std::string("\x02") + "02" + "xxx" + "001250" + std::string(48, '0') + "\x03" + "zz";
    // The weight sits in characters 3 to 8, the ninth is a "0" that leaves the divisor at 1000,
    // and the CR comes 22nd, with one more character after it.
    const std::string protocoloA =
        std::string("\x02") + "x" + "001250" + "0" + std::string(12, '0') + "\r" + "c";
    // Literals are split after "\x02" when a hex digit follows, because a hex escape takes in
    // every hex digit after it. Digits without a separator are scaled (01250 gives 1.25 in
    // thousandths, 00125 in hundredths), while 1,250 is taken as it stands. For Toledo 2090 the
    // length of the second line matters: the same leading digits read as 12.5 in 17 characters and
    // as 1.25 in 16, and an "r" in the third place makes the weight negative. AFTS "052,10 "
    // reversed is " 01,250". With several Lider frames the last complete one counts.
    const Caso casos[] = {
        // generic: PosIni is 1-based, PosFim a count
        {M::balGenerica, "X01250Y", 1.25, 2, 5},
        {M::balGenerica, "X1,250Y", 1.25, 2, 5},
        {M::balGenerica, "X1.250Y", 1.25, 2, 5},
        {M::balGenerica, "XI----Y", -1, 2, 5},
        {M::balGenerica, "XN----Y", -2, 2, 5},
        {M::balGenerica, "XS----Y", -10, 2, 5},
        {M::balGenerica, "X-----Y", 0, 2, 5},
        {M::balGenerica, "", 0, 2, 5},
        {M::balNenhum, "X01250Y", 0, 0, 0},
        // Filizola
        {M::balFilizola,
         "\x02"
         "001250\x03",
         1.25},
        {M::balFilizola,
         "\x02"
         "01,250\x03",
         1.25},
        {M::balFilizola,
         "\x02"
         "01.250\r",
         1.25},
        {M::balFilizola, "001250123456", 1.25},
        {M::balFilizola, "\x02I\x03", -1},
        {M::balFilizola, "\x02N\x03", -2},
        {M::balFilizola, "\x02S\x03", -10},
        {M::balFilizola, "\x02\x03", 0},
        {M::balFilizola, "", 0},
        // Toledo (variants below as well)
        {M::balToledo, "\x02 01250\x03", 1.25},
        {M::balToledo,
         "\x02xx\x02"
         "01,25\x03",
         1.25},
        {M::balToledo, eth, 1.25},
        {M::balToledo, protocoloA, 1.25},
        {M::balToledo,
         "\x02"
         "01250\r",
         1.25},
        {M::balToledo,
         "\x02"
         "01250",
         1.25},
        {M::balToledo, "\x02I\x03", -1},
        {M::balToledo, "\x02N\x03", -2},
        {M::balToledo, "\x02S\x03", -10},
        {M::balToledo, "", 0},
        // Toledo 2090: the second line
        {M::balToledo2090, "linha\r\n\x02xrx0001250000000", -12.5},
        {M::balToledo2090, "linha\r\x02xrx000125000000", -1.25},
        {M::balToledo2090, "linha\n\x02xRx000125000000", -1.25},
        {M::balToledo2090, "linha\r\n\x02xSx0001250000000", -10},
        {M::balToledo2090, "linha\r\n\x02xxx0001250000000", 12.5},
        {M::balToledo2090, "linha\r\nx\x02xx001,250000000", 1.25},
        {M::balToledo2090, "linha\r\n\x02xxx00012500000", 0},    // 15 characters
        {M::balToledo2090, "linha\r\nxxxx0001250000000", 0},     // no STX
        {M::balToledo2090, "linha\r\n\x02xsxIIIIIII000000", 0},  // no number: 0 even with "s"
        {M::balToledo2090, "", 0},
        // Toledo 2180: one line; the field's sixth character is the decimal digit
        {M::balToledo2180, "x`001234", 123.4},
        {M::balToledo2180, "`0012345678", 123.4},
        {M::balToledo2180, "001234", 0},
        {M::balToledo2180, "`I23456", 0},
        {M::balToledo2180, "", 0},
        // Urano
        {M::balUrano, "PESO L:  1,250 kg", 1.25},
        {M::balUrano, "PESO L:  01250 g", 1.25},
        {M::balUrano, " xPESO L:  1,250 kg", -1},
        {M::balUrano, "PESO L:- 1,250 kg", -2},
        {M::balUrano, "PESO L:  S     kg", 0},  // no overload letter
        {M::balUrano, "PESO L:  xxxxx kg", 0},
        {M::balUrano, "", 0},
        // LucasTec: the last word before each label
        {M::balLucasTec, "0.500 kg L 0.500 kg T 1.250 kg B ", 1.25},
        {M::balLucasTec,
         "\x02"
         "0.500 kg L 2.000 kg T 1.250 kg B ",
         -2},
        {M::balLucasTec, "x 0.300 KG L 0.500 kg T 1.250 kg B ", 0.3},
        {M::balLucasTec, "0.500 kg L 0.500 kg T 1.250 kg B", 0},
        {M::balLucasTec, "x 1250 kg B ", 1.25},
        {M::balLucasTec, "", 0},
        // Magna: from the first blank to before the "k", up to the LF
        {M::balMagna, "P 01.250kg\n", 1.25},
        {M::balMagna, "P 01250kg\r\n", 1.25},
        {M::balMagna, "P N kg\n", -2},
        {M::balMagna, "P I kg\n", 0},
        {M::balMagna, "P 01.250kg", 0},
        {M::balMagna, "", 0},
        // Digitron: integers in hundredths
        {M::balDigitron,
         "\x02"
         "00125\x03",
         1.25},
        {M::balDigitron,
         "\x02"
         "1,25\x03",
         1.25},
        {M::balDigitron, "\x02I\x03", -1},
        {M::balDigitron, "\x02N\x03", -2},
        {M::balDigitron, "\x02S\x03", -10},
        {M::balDigitron, "", 0},
        // Magellan: only "." is turned into the separator
        {M::balMagellan,
         "\x02"
         "1.25\x03",
         1.25},
        {M::balMagellan,
         "\x02"
         "1,25\x03",
         1.25},
        {M::balMagellan,
         "\x02"
         "01250\r",
         1.25},
        {M::balMagellan, "\x02I\x03", -1},
        {M::balMagellan, "\x02N\x03", -2},
        {M::balMagellan, "\x02S\x03", -10},
        {M::balMagellan, "", 0},
        // Urano POP
        {M::balUranoPOP, "PESO L: 1,250 kg", 1.25},
        {M::balUranoPOP, "\x02xxPESO L: 1,250 kg", 1.25},
        {M::balUranoPOP, "PESO L: I kg", -1},
        {M::balUranoPOP, "PESO L: N kg", -2},
        {M::balUranoPOP, "PESO L: S kg", 0},
        {M::balUranoPOP, "", 0},
        // Lider: SOH, weight, status, STX
        {M::balLider, "\x01 1.250E\x02", 1.25},
        {M::balLider, "\x01 1.250e\x02", 1.25},
        {M::balLider, "\x01 1.250I\x02", -1},
        {M::balLider, "\x01 0.500E\x02\x01 1.250E\x02\x01 2", 1.25},
        {M::balLider, "\x01 1.250X\x02", 0},
        {M::balLider, "", 0},
        // Rinnert and Muller: the seven characters after "+"
        {M::balRinnert, "+01,250\x03", 1.25},
        {M::balRinnert, "+001.250xx", 1.25},
        {M::balRinnert, "+I      \x03", -1},
        {M::balRinnert, "N", -2},
        {M::balRinnert, "+S", -10},
        {M::balRinnert, "", 0},
        {M::balMuller, "+01,250\x03", 1.25},
        {M::balMuller, "+1.25 kg", 125},  // without ETX only the digits remain
        {M::balMuller, "+I     \x03", -1},
        {M::balMuller, "", 0},
        // Saturno: high-bit digits, no separator replacement
        {M::balSaturno,
         Bytes("\xb0\xb1,\xb2\xb5\xb0"
               "E",
               7),
         1.25},
        {M::balSaturno, "01,250O", 1.25},
        {M::balSaturno, "01.250E", 0},
        {M::balSaturno, "I", -1},
        {M::balSaturno, "N", -2},
        {M::balSaturno, "S", -10},
        {M::balSaturno, "", 0},
        // AFTS: the field comes reversed
        {M::balAFTS,
         "\x02"
         "052,10 \x03",
         1.25},
        {M::balAFTS,
         "\x02"
         "052.10 \x03",
         1.25},
        {M::balAFTS, "\x02      I", -1},
        {M::balAFTS, "\x02      N", -2},
        {M::balAFTS, "\x02      S", -10},
        {M::balAFTS, "", 0},
        // Micheletti: no status letters
        {M::balMicheletti,
         "\x02I0"
         "01,250 \x03",
         1.25},
        {M::balMicheletti,
         "\x02xx"
         "1.25",
         1.25},
        {M::balMicheletti, "\x02xxI", 0},
        {M::balMicheletti, "\x02xxS", 0},
        {M::balMicheletti, "", 0},
        // Alfa: hundredths; the status letter is the raw answer's first character
        {M::balAlfa, "\x02xyz000125", 1.25},
        {M::balAlfa, "\x02xyz1,25", 1.25},
        {M::balAlfa, "Ixyzabcdef", -1},
        {M::balAlfa, "Nxyzabcdef", -2},
        {M::balAlfa, "Sxyzabcdef", -10},
        {M::balAlfa, "\x02xyzIbcdef", 0},
        {M::balAlfa, "", 0},
    };
    // Each row gets a new component, so nothing a model remembers from one answer, such as a
    // changed divisor, can reach the next row.
    for (const Caso& c : casos) {
        // Control bytes are made readable here, so a failing row can be told from its neighbours
        // by model and answer.
        SCOPED_TRACE(std::string(NomeElemento(c.modelo)) + " \"" + TraduzirBytesLegiveis(c.resposta) + "\"");
        TVIVaBAL bal;
        bal.SetModelo(c.modelo);
        if (c.posIni >= 0) {
            bal.SetPosIni(c.posIni);
            bal.SetPosFim(c.posFim);
        }
        // The comparison allows for the last few bits of a double, since the expected value may be
        // reached by a division or by parsing decimals.
        EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(c.resposta), c.esperado);
    }
}

// The model object is built directly, with the component as its owner, to reach Protocolo() and
// Decimais(). One object takes all the answers in turn, so the order of the checks matters: each
// expectation depends on what earlier answers left behind.
TEST(BalancaInterpretacao, ToledoVariantsAndItsStickyDivisor) {
    TVIVaBAL bal;
    TVIVaBALToledo t(&bal);
    // Before the first answer no variant is known and integers count as thousandths.
    EXPECT_EQ(t.Protocolo(), "Não Definido");
    EXPECT_EQ(t.Decimais(), 1000);

    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso("\x02"
                                              "01250\x03"),
                     1.25);
    // An answer closed by ETX is recorded as variant B, and the divisor is untouched.
    EXPECT_EQ(t.Protocolo(), "Protocolo B");
    EXPECT_EQ(t.Decimais(), 1000);

    // Without a CR the variant C is not recorded.
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso("\x02"
                                              "01250"),
                     1.25);
    // This name is left over from the first answer. The weight was read all the same, so
    // Protocolo() need not describe the latest answer.
    EXPECT_EQ(t.Protocolo(), "Protocolo B");
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso("\x02"
                                              "01250\r"),
                     1.25);
    EXPECT_EQ(t.Protocolo(), "Protocolo C");

    const std::string eth =
        std::string("\x02") + "02" + "xxx" + "001250" + std::string(48, '0') + "\x03" + "zz";
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso(eth), 1.25);
    EXPECT_EQ(t.Protocolo(), "Protocolo Eth");
    // The stored answer ends just before the ETX: 1 + 2 + 3 + 6 + 48 = 60 characters.
    EXPECT_EQ(t.UltimaResposta(), eth.substr(0, 60));

    // Bit 3 of the ninth byte: integer weights in hundredths from then on.
    const std::string a0 = std::string("\x02") + "x" + "001250" + "0" + std::string(12, '0') + "\r";
    // STX, "x" and six digits fill eight bytes, so this "8" is the ninth. Its code is 0x38, with
    // bit 3 set, whereas the "0" in a0 is 0x30, with the bit clear. Nothing else differs between
    // the two answers.
    const std::string a8 = std::string("\x02") + "x" + "001250" + "8" + std::string(12, '0') + "\r";
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso(a0), 1.25);
    EXPECT_EQ(t.Protocolo(), "Protocolo A");
    EXPECT_EQ(t.Decimais(), 1000);
    // The new divisor already applies to the answer that brings it: 1250 / 100 = 12.5.
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso(a8), 12.5);
    EXPECT_EQ(t.Decimais(), 100);
    // The same a0 gave 1.25 a moment ago. Its clear bit does not bring the 1000 back, and the
    // short variant B answer below is divided by 100 as well.
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso(a0), 12.5);
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso("\x02"
                                              "01250\x03"),
                     12.5);
    EXPECT_DOUBLE_EQ(t.InterpretarRepostaPeso("\x02"
                                              "1,250\x03"),
                     1.25);  // decimals are kilograms
}

// Magellan keeps its divisor between answers as Toledo does, so a single object is used throughout
// and the answer with the "8" must come after the one with the "0".
TEST(BalancaInterpretacao, MagellanStickyDivisor) {
    TVIVaBAL bal;
    TVIVaBALMagellan m(&bal);
    // These long answers have 22 characters and no ETX or CR. As with Toledo, the ninth byte
    // carries the flag.
    const std::string longa0 = std::string("\x02") + "x" + "001250" + "0" + std::string(13, '0');
    const std::string longa8 = std::string("\x02") + "x" + "001250" + "8" + std::string(13, '0');
    EXPECT_DOUBLE_EQ(m.InterpretarRepostaPeso(longa0), 1.25);
    EXPECT_EQ(m.Decimais(), 1000);
    EXPECT_DOUBLE_EQ(m.InterpretarRepostaPeso(longa8), 12.5);
    // A short answer has no flag byte of its own and takes the divisor left by longa8: 1250 / 100
    // = 12.5.
    EXPECT_DOUBLE_EQ(m.InterpretarRepostaPeso("\x02"
                                              "01250\x03"),
                     12.5);
    EXPECT_EQ(m.Decimais(), 100);
}

// An empty answer gives 0 in the table above, but one that has text and no second line throws,
// even when the line break is there and nothing follows it. Callers of InterpretarRepostaPeso must
// expect this. A whole weighing with such an answer reports -9 instead, as the log test of the
// component shows.
TEST(BalancaInterpretacao, Toledo2090WithoutASecondLineRaises) {
    TVIVaBAL bal;
    bal.SetModelo(M::balToledo2090);
    EXPECT_THROW(bal.InterpretarRepostaPeso("\x02xrx0001250000000"), std::exception);
    EXPECT_THROW(bal.InterpretarRepostaPeso("linha\r\n"), std::exception);
}

// The constructor checks the type of its owner at run time, so both a null owner and a component
// of another kind must be refused with the same message.
TEST(BalancaInterpretacao, ModelObjectsBelongToTheComponent) {
    TVIVaComponent outro;
    // The cast gives nullptr the type of &outro. A braced list in a range-for needs elements of a
    // single type.
    for (TVIVaComponent* dono : {static_cast<TVIVaComponent*>(nullptr), &outro}) {
        try {
            TVIVaBALFilizola f(dono);
            ADD_FAILURE() << "created without a TVIVaBAL";
        } catch (const EVIVaBALErro& e) {
            EXPECT_STREQ(e.what(), "Essa Classe deve ser instanciada por TVIVaBAL");
        }
    }
}

}  // namespace
}  // namespace pdv

/*
 * Checks how a 13-digit in-store label is split by a mask into item code, weight, total and check
 * digit. A test sets the mask, optionally assigns the unit price event, calls Desmembrar and reads
 * the results, which stay in the object until the next good label or ZerarDados. MensagemDe turns
 * a refusal into text, so that accepted and refused labels fit in one table. The check digit is
 * also compared with symbols drawn by zint and read back by zbarimg, so both programs have to be
 * installed.
 */
#include "printing/in_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "platform/errors.h"
#include "platform/texto.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

// An empty result means that the label was accepted. Only EVIVaException is turned into text;
// another exception escapes and fails the test.
std::string MensagemDe(TVIVaInStore& d, const std::string& etiqueta) {
    try {
        d.Desmembrar(etiqueta);
    } catch (const EVIVaException& e) {
        return e.what();
    }
    return {};
}

TEST(InStore, SplitsLabelsByTheMask) {
    struct Caso {
        const char* nome;
        const char* mascara;
        const char* etiqueta;
        std::optional<double> precoUnitario;  // none: no handler
        const char* erro;
        const char* codigo;
        double peso;
        double total;
        const char* dv;
    };
    const char* invalida = "Digito verificador do código EAN13 inválido!";
    // The first mask splits 2012340012504 into 2, 01234, 001250 and 4. The total has two decimals,
    // so 001250 is 12.50, and the price 25 gives a weight of 0.5. In the second mask 001500 is a
    // weight with three decimals, 1.5, and the price 10 gives the total 15. DV takes two letters
    // in the mask but yields one digit.
    const Caso casos[] = {
        {"total, price from the event", "2CCCCCTTTTTTDV", "2012340012504", 25.0, "", "01234", 0.5, 12.5, "4"},
        {"total, no handler", "2CCCCCTTTTTTDV", "2012340012504", std::nullopt, "", "01234", 0, 12.5, "4"},
        {"total, price 0 from the event", "2CCCCCTTTTTTDV", "2012340012504", 0.0, "", "01234", 0, 12.5, "4"},
        {"weight, the total follows", "2CCCCPPPPPPDV", "2012300150000", 10.0, "", "0123", 1.5, 15.0, "0"},
        {"weight, no handler", "2CCCCPPPPPPDV", "2012300150000", std::nullopt, "", "0123", 1.5, 0, "0"},
        {"mask without C", "2XXXXXTTTTTTDV", "2012340012504", std::nullopt, "", "", 0, 12.5, "4"},
        {"wrong check digit", "2CCCCCTTTTTTDV", "2012340012505", 25.0, invalida, "", 0, 0, ""},
        {"14 digits", "2CCCCCTTTTTTDV", "20123400125040", 25.0, invalida, "", 0, 0, ""},
        {"letters in the label", "2CCCCCTTTTTTDV", "2O12340012504", 25.0, invalida, "", 0, 0, ""},
        {"12 digits", "2CCCCCTTTTTTDV", "201234001250", 25.0, "Código EAN13 inválido!", "", 0, 0, ""},
        {"12-character mask", "2CCCCCTTTTTT", "2012340012504", 25.0, "Codificação inválida!", "", 0, 0, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TVIVaInStore d;
        d.SetCodificacao(c.mascara);
        // A marker that no code can equal, which tells an event that never ran from one that ran
        // with an empty code.
        std::string pedido = "(none)";
        if (c.precoUnitario) {
            d.OnGetPrecoUnitario = [&](const std::string& codigo, double& preco) {
                EXPECT_EQ(preco, 0);
                pedido = codigo;
                preco = *c.precoUnitario;
            };
        }
        EXPECT_EQ(MensagemDe(d, c.etiqueta), c.erro);
        EXPECT_EQ(d.Codigo(), c.codigo);
        // Without a price, or with a price of zero, the weight stays 0 instead of coming from a
        // division by zero.
        EXPECT_DOUBLE_EQ(d.Peso(), c.peso);
        EXPECT_DOUBLE_EQ(d.Total(), c.total);
        EXPECT_EQ(d.DV(), c.dv);
        if (*c.erro == '\0' && c.precoUnitario) {
            EXPECT_EQ(pedido, c.codigo);
        }
        // The price event must not run for a refused label, since its handler may do a lookup for
        // a code that was misread.
        if (*c.erro != '\0') {
            EXPECT_EQ(pedido, "(none)");
        }
    }
}

TEST(InStore, PrefixIsTheMaskBeforeItsFirstC) {
    TVIVaInStore d;
    EXPECT_EQ(d.Prefixo(), "");
    d.SetCodificacao("2CCCCCTTTTTTDV");
    EXPECT_EQ(d.Prefixo(), "2");
    d.SetCodificacao("29CCCCTTTTTTDV");
    EXPECT_EQ(d.Prefixo(), "29");
    // Without a C there is no point at which the prefix ends, so it is empty and not the whole
    // mask.
    d.SetCodificacao("2XXXXXTTTTTTDV");
    EXPECT_EQ(d.Prefixo(), "");
}

// The checks run before anything is cleared, so a refused label leaves the
// last good one's results; a good label replaces them all.
TEST(InStore, RefusedLabelKeepsThePreviousResults) {
    TVIVaInStore d;
    d.SetCodificacao("2CCCCPPPPPPDV");
    d.OnGetPrecoUnitario = [](const std::string&, double& preco) { preco = 10; };
    d.Desmembrar("2012300150000");
    // A wrong check digit, a label one digit short and an empty one: each must fail and change
    // nothing.
    for (const char* ruim : {"2012300150001", "201230015000", ""}) {
        EXPECT_NE(MensagemDe(d, ruim), "");
        EXPECT_EQ(d.Codigo(), "0123");
        EXPECT_DOUBLE_EQ(d.Peso(), 1.5);
        EXPECT_DOUBLE_EQ(d.Total(), 15.0);
        EXPECT_EQ(d.DV(), "0");
    }
    d.SetCodificacao("2CCCCCTTTTTTDV");
    // With the event gone the weight cannot be worked out, so the 0 expected below shows that the
    // earlier 1.5 was cleared and not carried over.
    d.OnGetPrecoUnitario = nullptr;
    d.Desmembrar("2012340012504");
    EXPECT_EQ(d.Codigo(), "01234");
    EXPECT_DOUBLE_EQ(d.Peso(), 0);
    EXPECT_DOUBLE_EQ(d.Total(), 12.5);
    d.ZerarDados();
    EXPECT_EQ(d.Codigo(), "");
    EXPECT_EQ(d.DV(), "");
    EXPECT_EQ(d.Total(), 0);
}

TEST(InStore, HandlerFailurePassesThrough) {
    TVIVaInStore d;
    d.SetCodificacao("2CCCCCTTTTTTDV");
    // The handler's own message must reach the caller of Desmembrar unchanged.
    d.OnGetPrecoUnitario = [](const std::string&, double&) {
        throw EVIVaException("Produto não encontrado");
    };
    EXPECT_EQ(MensagemDe(d, "2012340012504"), "Produto não encontrado");
}

// The check digit against an independent encoder: each body is drawn as an
// EAN-13 symbol and read back; the label read is accepted and every other
// last digit refused.
TEST(InStore, CheckDigitAgreesWithAnIndependentEncoder) {
    test::TempDir dir;
    const std::string png = (dir.path() / "ean.png").string();
    // The fixed seed repeats the same bodies from run to run. Twelve of them are drawn, after four
    // fixed ones that include all zeros and all nines.
    std::mt19937 gerador(43);
    std::uniform_int_distribution<int> digito(0, 9);
    std::vector<std::string> corpos = {"000000000000", "999999999999", "201234001250", "789100031550"};
    while (corpos.size() < 16) {
        std::string c = "2";
        while (c.size() < 12) c += static_cast<char>('0' + digito(gerador));
        corpos.push_back(c);
    }
    TVIVaInStore d;
    d.SetCodificacao("2CCCCCTTTTTTDV");
    for (const std::string& corpo : corpos) {
        SCOPED_TRACE(corpo);
        // zint receives only the twelve digits and works out the thirteenth, which makes the
        // comparison independent of the class.
        test::RunCommand("zint -b 13 -d " + corpo + " -o " + png + " >/dev/null 2>&1");
        const std::string lido = Trim(test::RunCommand("zbarimg --raw -q " + png + " 2>/dev/null"));
        ASSERT_EQ(lido.size(), 13u) << lido;
        ASSERT_EQ(lido.substr(0, 12), corpo);
        // Bodies that do not start with 2 are accepted too: the digit at the start of the mask is
        // not compared with the label.
        EXPECT_EQ(MensagemDe(d, lido), "");
        EXPECT_EQ(d.DV(), lido.substr(12));
        for (char outro = '0'; outro <= '9'; ++outro) {
            if (outro == lido[12]) continue;
            EXPECT_EQ(MensagemDe(d, corpo + outro), "Digito verificador do código EAN13 inválido!");
        }
    }
}

}  // namespace
}  // namespace pdv

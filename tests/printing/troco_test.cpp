/*
 * Checks how an amount of change is broken into notes and coins. SetTroco rounds the amount to
 * cents and breaks it up from the largest denomination down, and TrocoList then holds one line per
 * denomination used. The denominations come from an editable list sorted by falling value. Editing
 * that list leaves an existing breakdown alone; the next SetTroco works with the new list.
 */
#include "printing/troco.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

Currency C(const char* s) { return Currency::FromString(s); }

// Flattens the breakdown into its printed texts, so a whole result is compared at once, order
// included.
std::vector<std::string> Linhas(const TVIVaTroco& t) {
    std::vector<std::string> r;
    for (const TTroco& l : t.TrocoList()) r.push_back(l.DescricaoCompleta());
    return r;
}

TEST(Troco, BreaksChangeIntoNotesAndCoins) {
    struct Caso {
        const char* troco;
        const char* arredondado;
        std::vector<std::string> linhas;
    };
    // The first row uses each note once: 100 + 50 + 20 + 10 + 5 + 2 gives 187, then 0.25 + 0.10
    // gives 0.35. The negative amount is kept but yields no lines.
    const Caso casos[] = {
        {"187.35",
         "187.35",
         {"1 Cédula de Cem Reais", "1 Cédula de Cinquenta Reais", "1 Cédula de Vinte Reais",
          "1 Cédula de Dez Reais", "1 Cédula de Cinco Reais", "1 Cédula de Dois Reais",
          "1 Moeda de Vinte e Cinco Centavos", "1 Moeda de Dez Centavos"}},
        {"40", "40", {"2 Cédulas de Vinte Reais"}},
        {"3", "3", {"1 Cédula de Dois Reais", "1 Moeda de Um Real"}},
        {"0.30", "0.30", {"1 Moeda de Vinte e Cinco Centavos", "1 Moeda de Cinco Centavos"}},
        {"12.65",
         "12.65",
         {"1 Cédula de Dez Reais", "1 Cédula de Dois Reais", "1 Moeda de Cinquenta Centavos",
          "1 Moeda de Dez Centavos", "1 Moeda de Cinco Centavos"}},
        {"0.04", "0.04", {"4 Moedas de Um Centavo"}},
        {"300", "300", {"3 Cédulas de Cem Reais"}},
        // Half a cent goes to the even cent; a hair above half goes up.
        {"0.125", "0.12", {"1 Moeda de Dez Centavos", "2 Moedas de Um Centavo"}},
        {"0.135", "0.14", {"1 Moeda de Dez Centavos", "4 Moedas de Um Centavo"}},
        {"0.0051", "0.01", {"1 Moeda de Um Centavo"}},
        {"0.0049", "0", {}},
        {"0", "0", {}},
        {"-12.65", "-12.65", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.troco);
        TVIVaTroco t;
        t.SetTroco(C(c.troco));
        // Troco() returns the rounded amount, so 0.135 reads back as 0.14.
        EXPECT_EQ(t.Troco(), C(c.arredondado));
        EXPECT_EQ(Linhas(t), c.linhas);
    }
}

TEST(Troco, LineFieldsAndKindWords) {
    TVIVaTroco t;
    t.SetTroco(C("0.75"));
    // 0.75 splits into 0.50 and 0.25. A wrong count ends the test here, before the list is
    // indexed.
    ASSERT_EQ(t.TrocoList().Count(), 2);
    const TTroco& l = t.TrocoList()[0];
    EXPECT_EQ(l.Valor, C("0.5"));
    EXPECT_EQ(l.Quantidade, 1);
    EXPECT_EQ(l.Descricao, "Cinquenta Centavos");
    EXPECT_EQ(l.Tipo, "Moeda");

    // The kind word can be replaced, and its plural follows: a quantity of 2 turns Nota into
    // Notas.
    t.StrCedula = "Nota";
    t.SetTroco(C("40"));
    EXPECT_EQ(Linhas(t), std::vector<std::string>{"2 Notas de Vinte Reais"});
    // Setting the change again rebuilds the breakdown from nothing.
    t.SetTroco(Currency());
    EXPECT_TRUE(t.TrocoList().Empty());
}

TEST(Troco, NoteListPresetSortedAndEditable) {
    TVIVaTroco t;
    ASSERT_EQ(t.DinheiroList().Count(), 12);
    EXPECT_EQ(t.DinheiroList()[0].Valor, C("100"));
    EXPECT_EQ(t.DinheiroList()[8].Descricao, "Vinte e Cinco Centavos");
    EXPECT_EQ(t.DinheiroList()[11].Valor, C("0.01"));

    // A value between two others lands between them; the name loses its trailing blanks.
    t.InserirDinheiro("Duzentos Reais  ", C("200"));
    // With 200 at the front, 5 sits at index 5, so 3 lands at index 6 and pushes 2 to index 7.
    t.InserirDinheiro("Três Reais", C("3"));
    EXPECT_EQ(t.DinheiroList()[0].Descricao, "Duzentos Reais");
    EXPECT_EQ(t.DinheiroList()[6].Valor, C("3"));
    EXPECT_EQ(t.DinheiroList()[7].Valor, C("2"));
    t.SetTroco(C("203"));
    EXPECT_EQ(Linhas(t), (std::vector<std::string>{"1 Cédula de Duzentos Reais", "1 Cédula de Três Reais"}));

    // Refusals leave the list as it was.
    using test::MensagemDe;
    // One text serves a blank name, a zero value and a negative value; a repeated value has its
    // own.
    const char* vazio = "Descrição vazia ou Valor inferior a Zero.";
    EXPECT_EQ(MensagemDe<EVIVaException>([&] { t.InserirDinheiro("   ", C("7")); }), vazio);
    EXPECT_EQ(MensagemDe<EVIVaException>([&] { t.InserirDinheiro("Zero", Currency()); }), vazio);
    EXPECT_EQ(MensagemDe<EVIVaException>([&] { t.InserirDinheiro("Menos", C("-1")); }), vazio);
    EXPECT_EQ(MensagemDe<EVIVaException>([&] { t.InserirDinheiro("Outra Dez", C("10")); }),
              "Valor já adicionado");
    // The 12 preset values plus 200 and 3; the four refused ones added nothing.
    EXPECT_EQ(t.DinheiroList().Count(), 14);

    // The lookup ignores case and trailing blanks, but leading blanks count.
    ASSERT_NE(t.AchaDinheiroDescricao("dez reais  "), nullptr);
    EXPECT_EQ(t.AchaDinheiroDescricao("dez reais  ")->Valor, C("10"));
    EXPECT_EQ(t.AchaDinheiroDescricao("  dez reais"), nullptr);
    ASSERT_NE(t.AchaDinheiroValor(C("0.05")), nullptr);
    EXPECT_EQ(t.AchaDinheiroValor(C("0.05"))->Descricao, "Cinco Centavos");
    EXPECT_EQ(t.AchaDinheiroValor(C("0.07")), nullptr);
    // The result tells whether the value was in the list, so removing it a second time gives
    // false.
    EXPECT_TRUE(t.RemoverDinheiro(C("3")));
    EXPECT_FALSE(t.RemoverDinheiro(C("3")));
    EXPECT_EQ(t.AchaDinheiroValor(C("3")), nullptr);
}

TEST(Troco, AListThatCannotExpressTheAmountLeavesARemainder) {
    TVIVaTroco t;
    t.SetTroco(C("12"));
    t.LimparDinheiro();
    EXPECT_TRUE(t.DinheiroList().Empty());
    EXPECT_EQ(t.TrocoList().Count(), 2);  // the breakdown is not touched
    t.InserirDinheiro("Dez Reais", C("10"));
    // Two tens cover 20 of the 25. The other 5 has no denomination left and gets no line.
    t.SetTroco(C("25"));
    EXPECT_EQ(Linhas(t), std::vector<std::string>{"2 Cédulas de Dez Reais"});
}

}  // namespace
}  // namespace pdv

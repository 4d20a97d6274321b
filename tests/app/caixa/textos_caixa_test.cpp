// The management texts of the cash register compared whole with their
// expected lines.
#include "app/core/caixa/textos_caixa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdv {
namespace {

using Linhas = std::vector<std::string>;

Currency C(const char* v) { return Currency::FromString(v); }

// Month, day, hour, minute and second all have one digit, so a missing leading zero would show
// against the expected 07/03/2026 09:05:03.
const TDateTime kAgora = EncodeDateTime(2026, 3, 7, 9, 5, 3);

// The first argument picks the kind, true for SUPRIMENTO. The whole list is compared, so the
// single-space lines and the closing ones count too. Register 7 is padded to three digits and
// shift 2 to two, and 1234.5 prints as R$ 1.234,50.
TEST(TextosCaixa, SuprimentoESangria) {
    const TIdentificacaoCaixa caixa{7, "JOSÉ OPERADOR", 2};
    EXPECT_EQ(
        TextoSuprimentoSangria(true, kAgora, caixa, C("1234.5"), "Fundo de Caixa"),
        (Linhas{"<ce><e>SUPRIMENTO</e></ce>", "</linha_dupla>", "07/03/2026 09:05:03", "</linha_simples>",
                " ", "CAIXA.............. : 007", "OPERADOR........... : JOSÉ OPERADOR",
                "TURNO.............. : 02", " ", "<n>VALOR DO SUPRIMENTO : R$ 1.234,50</n>", " ",
                "ANOTAÇÃO........... : Fundo de Caixa", " ", "</linha_dupla>", " ", " ", " "}));
    // The operator's note and name are data: a tag in them prints as text.
    EXPECT_EQ(
        TextoSuprimentoSangria(false, kAgora, {12, "ANA <n>", 1}, C("0"), "troco </abre_gaveta>\r\nfim"),
        (Linhas{"<ce><e>SANGRIA</e></ce>", "</linha_dupla>", "07/03/2026 09:05:03", "</linha_simples>", " ",
                "CAIXA.............. : 012", "OPERADOR........... : ANA <ignorar_tags><</ignorar_tags>n>",
                "TURNO.............. : 01", " ", "<n>VALOR DA SANGRIA... : R$ 0,00</n>", " ",
                "ANOTAÇÃO........... : troco <ignorar_tags><</ignorar_tags>/abre_gaveta>\r\nfim", " ",
                "</linha_dupla>", " ", " ", " "}));
}

// Both texts take their amounts from the same record and differ in heading, labels and
// identification lines.
TEST(TextosCaixa, ResumoDoDiaEDoPeriodo) {
    TCaixaResumoRecord r;
    r.Vl_Recebido = C("250");
    r.Vl_Vendas = C("1230.4");
    r.Vl_Desconto = C("3.25");
    r.Vl_Troco = C("20");
    r.Vl_Suprimento = C("100");
    r.Vl_Sangria = C("50");
    // The balance agrees with the other amounts, 250 + 100 - 20 - 50 = 280, with sales and
    // discount left out. The texts print it as given: below it becomes -20 while the rest stays
    // the same.
    r.Vl_Saldo = C("280");
    EXPECT_EQ(TextoResumoDeCaixa(kAgora, {1, "MARIA", 3}, r),
              (Linhas{"<e><ce>RESUMO DE CAIXA</ce></e>",
                      "</linha_dupla>",
                      "07/03/2026 09:05:03",
                      "</linha_simples>",
                      " ",
                      "CAIXA.............. : 001",
                      "OPERADOR........... : MARIA",
                      "TURNO.............. : 03",
                      " ",
                      "<n>VALOR RECEBIDO..... : R$ 250,00</n>",
                      "<n>VALOR DE VENDAS.... : R$ 1.230,40</n>",
                      "<n>VALOR DE DESCONTO.. : R$ 3,25</n>",
                      "<n>VALOR DE TROCO..... : R$ 20,00</n>",
                      "<n>VALOR DE SUPRIMENTO : R$ 100,00</n>",
                      "<n>VALOR DE SANGRIA... : R$ 50,00</n>",
                      "</linha_simples>",
                      "<n>SALDO DO CAIXA..... : R$ 280,00</n>",
                      " ",
                      " ",
                      "</linha_dupla>",
                      " ",
                      " ",
                      " "}));
    r.Vl_Saldo = C("-20");
    EXPECT_EQ(TextoResumoPeriodo(EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28), 1, "[TODOS]", r),
              (Linhas{"<e><ce>RESUMO DO PERÍODO</ce></e>",
                      "</linha_dupla>",
                      "Período de: 01/02/2026 até 28/02/2026",
                      "</linha_simples>",
                      " ",
                      "CAIXA.............. : 001",
                      "OPERADOR........... : [TODOS]",
                      "TURNO.............. : [TODOS]",
                      " ",
                      "<n>TOTAL RECEBIDO..... : R$ 250,00</n>",
                      "<n>TOTAL DE VENDAS.... : R$ 1.230,40</n>",
                      "<n>TOTAL DE DESCONTO.. : R$ 3,25</n>",
                      "<n>TOTAL DE TROCO..... : R$ 20,00</n>",
                      "<n>TOTAL DE SUPRIMENTO : R$ 100,00</n>",
                      "<n>TOTAL DE SANGRIA... : R$ 50,00</n>",
                      "</linha_simples>",
                      "<n>SALDO DO CAIXA..... : -R$ 20,00</n>",
                      " ",
                      " ",
                      "</linha_dupla>",
                      " ",
                      " ",
                      " "}));
}

// A tie rounds up in print: 0.005 becomes 0,01, where rounding half to even would give 0,00.
// Digits past the cents are rounded away, so 1234567.891 ends in 89, and the thousands are grouped
// with points.
TEST(TextosCaixa, Moeda) {
    for (auto [valor, texto] : {std::pair{"0", "R$ 0,00"}, std::pair{"0.005", "R$ 0,01"},
                                std::pair{"1234567.891", "R$ 1.234.567,89"}, std::pair{"-0.5", "-R$ 0,50"}})
        EXPECT_EQ(MoedaCaixa(C(valor)), texto) << valor;
}

}  // namespace
}  // namespace pdv

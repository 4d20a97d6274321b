// The sale screen's entry field and texts, without a screen or a database:
// the key filter, the quantity and label rules, the scale's texts and the
// sale's labels.
#include "app/core/venda/venda_digitacao.h"

#include <gtest/gtest.h>

#include "app/core/venda/controle_item_desconto_acrescimo.h"

namespace pdv {
namespace {

// Builds an expected amount from decimal text with a "." separator, so the comparisons below are
// between Currency values and not doubles. The entry field itself uses ",", which is why "2,5*789"
// is checked against C("2.5").
Currency C(const char* v) { return Currency::FromString(v); }

// The filter is a plain function of the field's text, the key and whether the sale accepts typing.
// It changes nothing itself: the result names an action, the character to insert and whether to
// empty the field.
TEST(DigitacaoVenda, FiltroDeTeclas) {
    struct Caso {
        const char* texto;
        char32_t tecla;
        bool aceita;
        TAcaoTecla acao;
        char caractere;
        bool limpa;
    };
    // The current text matters only for the separators: "*" goes in after "3" but not after "3*"
    // or "1*2", and a decimal mark is refused once a "," is present. A typed "." comes back as
    // ",", so the field holds one kind of separator.
    const Caso casos[] = {
        // No sale open (or the cash register closed): every key swallowed, the field emptied.
        {"12", U'3', false, TAcaoTecla::Engolir, 0, true},
        {"12", U'\r', false, TAcaoTecla::Engolir, 0, true},
        {"", 0x1B, false, TAcaoTecla::Engolir, 0, true},
        {"", U'/', false, TAcaoTecla::Engolir, 0, true},
        {"", U'3', true, TAcaoTecla::Inserir, '3', false},
        {"3", U'*', true, TAcaoTecla::Inserir, '*', false},
        {"3*", U'*', true, TAcaoTecla::Engolir, 0, false},
        {"1*2", U'*', true, TAcaoTecla::Engolir, 0, false},
        {"1", U'.', true, TAcaoTecla::Inserir, ',', false},
        {"1", U',', true, TAcaoTecla::Inserir, ',', false},
        {"1,5", U',', true, TAcaoTecla::Engolir, 0, false},
        {"1,5", U'.', true, TAcaoTecla::Engolir, 0, false},
        // After the "*" a second "," is still refused (at most one in the field).
        {"1,5*7", U',', true, TAcaoTecla::Engolir, 0, false},
        {"12", U'a', true, TAcaoTecla::Engolir, 0, false},
        {"12", U'Z', true, TAcaoTecla::Engolir, 0, false},
        {"12", U'ç', true, TAcaoTecla::Engolir, 0, false},
        {"12", U'-', true, TAcaoTecla::Engolir, 0, false},
        {"12", U' ', true, TAcaoTecla::Engolir, 0, false},
        {"12", 0x16, true, TAcaoTecla::Engolir, 0, false},  // Ctrl+V
        {"12", U'\b', true, TAcaoTecla::Apagar, 0, false},
        {"12", U'\r', true, TAcaoTecla::Vender, 0, false},
        {"12", 0x1B, true, TAcaoTecla::Limpar, 0, false},
        {"12", U'/', true, TAcaoTecla::LerBalanca, 0, false},
    };
    for (const Caso& c : casos) {
        // The key is shown as its code number, since several cases are control characters that
        // would not print: Enter appears as 13.
        SCOPED_TRACE(std::string(c.texto) + " + " + std::to_string(static_cast<unsigned>(c.tecla)));
        const TResultadoTecla r = FiltrarTeclaDigitacao(c.texto, c.tecla, c.aceita);
        EXPECT_EQ(r.Acao, c.acao);
        // A character other than 0 is expected only with Inserir; the remaining actions carry
        // none.
        EXPECT_EQ(r.Caractere, c.caractere);
        EXPECT_EQ(r.LimparCampo, c.limpa);
    }
}

// The text is split at the first "*": "3*ABC*" gives quantity 3 and code "ABC*". A quantity that
// is empty or cannot be read becomes 0 and does not throw, so the separate validity check is what
// refuses it.
TEST(DigitacaoVenda, QuantidadeAntesDoAsterisco) {
    struct Caso {
        const char* texto;
        const char* quantidade;
        const char* codigo;
        bool valida;
    };
    const Caso casos[] = {
        {"3*123", "3", "123", true},         {"2,5*789", "2.5", "789", true},
        {"*123", "0", "123", false},         {"0*123", "0", "123", false},
        {"9999*123", "9999", "123", false},  {"9998,9999*123", "9998.9999", "123", true},
        {"0,00004*1", "0", "1", false},       // half to even: 0,0000|4 → 0
        {"0,00005*1", "0", "1", false},       // exact half, even digit kept
        {"0,00015*1", "0.0002", "1", true},   // exact half, odd digit goes up
        {"0,000051*1", "0.0001", "1", true},  // above half
        {"1.5*1", "0", "1", false},           // "." is no decimal separator here
        {"1,5,0*1", "0", "1", false},        {"3*", "3", "", true},
        {"3*ABC*", "3", "ABC*", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto r = SepararQuantidade(c.texto);
        // Stops the test here on an empty result, because the lines below dereference the
        // optional.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->Quantidade, C(c.quantidade));
        EXPECT_EQ(r->Codigo, c.codigo);
        // Validity is judged on the quantity already rounded to four decimals and must lie above 0
        // and below 9999. So 0,00005 becomes 0 and is refused, 0,000051 becomes 0.0001 and passes,
        // and 9998,9999 is still accepted.
        EXPECT_EQ(QuantidadeValida(r->Quantidade), c.valida);
    }
    // Without a "*" there is no quantity at all, which a caller can tell apart from a quantity of
    // 0.
    EXPECT_FALSE(SepararQuantidade("7891000100011").has_value());
}

// A label needs exactly thirteen characters and a one-character prefix equal to the first of them.
// The check digit plays no part in this decision.
TEST(DigitacaoVenda, EtiquetaDeBalancaPeloPrefixoEComprimento) {
    struct Caso {
        const char* texto;
        const char* prefixo;
        bool etiqueta;
    };
    const Caso casos[] = {
        {"2000010009905", "2", true},   {"200001000990", "2", false},  // 12
        {"20000100099051", "2", false},                                // 14
        {"7891000100011", "2", false},                                 // another first character
        {"2000010009905", "20", false},  // a prefix of two characters never matches
        {"2000010009905", "", false},    // a mask without "C"
        {"2000010009905", "7", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " / " + c.prefixo);
        EXPECT_EQ(EhEtiquetaBalanca(c.texto, c.prefixo), c.etiqueta);
    }
    EXPECT_EQ(QuantidadeDaEtiqueta(1.5), C("1.5"));
    EXPECT_EQ(QuantidadeDaEtiqueta(0.12345), C("0.1234"));  // half to even
    // Rounding comes before the test for zero; in the other order 0.00004 would pass as positive
    // and then end up as a quantity of 0.
    EXPECT_EQ(QuantidadeDaEtiqueta(0.00004), C("1"));       // rounds to 0: one unit
    EXPECT_EQ(QuantidadeDaEtiqueta(0), C("1"));
    EXPECT_EQ(QuantidadeDaEtiqueta(-1), C("1"));
}

TEST(DigitacaoVenda, TextosDaBalanca) {
    EXPECT_EQ(TextoPesoBalanca(1.5), "1,5*");
    EXPECT_EQ(TextoPesoBalanca(0.125), "0,125*");
    EXPECT_EQ(TextoPesoBalanca(2), "2*");
    // The sum is slightly above 0.3 as a double, so the text must be rounded to keep stray digits
    // out of the field.
    EXPECT_EQ(TextoPesoBalanca(0.1 + 0.2), "0,3*");
    EXPECT_EQ(MensagemPesoBalanca(-10), "Sobrecarga de Peso");
    EXPECT_EQ(MensagemPesoBalanca(-9), "Peso não foi recebido");
    // Rounding to the nearest integer would give -10 here and wrongly report an overload.
    EXPECT_EQ(MensagemPesoBalanca(-9.7), "Peso não foi recebido");  // truncated toward zero
    EXPECT_EQ(MensagemPesoBalanca(-2), "Peso Negativo");
    EXPECT_EQ(MensagemPesoBalanca(-1), "Instável");
    EXPECT_EQ(MensagemPesoBalanca(-1.9), "Instável");
    // Truncates to 0, which is not an error code, so the text is empty. Unlisted codes such as -3
    // give an empty text too.
    EXPECT_EQ(MensagemPesoBalanca(-0.5), "");
    EXPECT_EQ(MensagemPesoBalanca(0), "");
    EXPECT_EQ(MensagemPesoBalanca(-3), "");
}

TEST(DigitacaoVenda, RotulosDaVenda) {
    EXPECT_EQ(FormatarNumeroVenda(1234), "000.001.234");
    EXPECT_EQ(FormatarNumeroVenda(1), "000.000.001");
    EXPECT_EQ(FormatarNumeroVenda(123456789), "123.456.789");
    // The seconds are dropped, not rounded: 09:05:59 stays 09:05.
    EXPECT_EQ(FormatarDataHoraVenda(EncodeDateTime(2026, 3, 7, 9, 5, 59)), "07/03/2026 09:05");
    EXPECT_EQ(FormatarDataHoraVenda(EncodeDate(2026, 3, 7)), "07/03/2026 00:00");
    EXPECT_EQ(FormatarQuantidadeGrade(C("3")), "3");
    // The grid shows three decimals as soon as there is a fraction, and none for a whole quantity.
    // QuantidadeTexto below does not pad: the same 1.5 gives "1,5".
    EXPECT_EQ(FormatarQuantidadeGrade(C("1.5")), "1,500");
    EXPECT_EQ(FormatarQuantidadeGrade(C("1234.5")), "1.234,500");
    EXPECT_EQ(QuantidadeTexto(C("1.5")), "1,5");
    EXPECT_EQ(QuantidadeTexto(C("12")), "12");
}

TEST(DescontoAcrescimoItem, TeclasVerificacaoEResposta) {
    EXPECT_TRUE(AceitaTeclaDescontoAcrescimo("", U'5'));
    EXPECT_TRUE(AceitaTeclaDescontoAcrescimo("5", U','));
    EXPECT_FALSE(AceitaTeclaDescontoAcrescimo("5,", U','));
    // Unlike the sale's entry field, this one refuses "." and does not turn it into ",".
    EXPECT_FALSE(AceitaTeclaDescontoAcrescimo("5", U'.'));
    EXPECT_FALSE(AceitaTeclaDescontoAcrescimo("5", U'-'));
    EXPECT_FALSE(AceitaTeclaDescontoAcrescimo("5", U'a'));
    EXPECT_TRUE(AceitaTeclaDescontoAcrescimo("5", U'\b'));

    EXPECT_EQ(VerificarDescontoAcrescimo(true, "99,99"), "");
    EXPECT_EQ(VerificarDescontoAcrescimo(true, "100"),
              "Valor do desconto percentual deve ser menor que 100%.");
    EXPECT_EQ(VerificarDescontoAcrescimo(true, "150,5"),
              "Valor do desconto percentual deve ser menor que 100%.");
    // The limit of 100 applies to percentages only; the same number as an amount passes.
    EXPECT_EQ(VerificarDescontoAcrescimo(false, "100"), "");

    const TDescontoAcrescimo p = RespostaDescontoAcrescimo(true, "99,99");
    EXPECT_EQ(p.Tipo, TTipoDescAcresc::tpPercentual);
    EXPECT_EQ(p.Valor, C("99.99"));
    // An empty field is read as an amount of 0, not as an error.
    const TDescontoAcrescimo v = RespostaDescontoAcrescimo(false, "");
    EXPECT_EQ(v.Tipo, TTipoDescAcresc::tpValor);
    EXPECT_EQ(v.Valor, C("0"));
    // Currency keeps four decimals, so 1,23456 goes up to 1.2346.
    EXPECT_EQ(RespostaDescontoAcrescimo(false, "1,23456").Valor, C("1.2346"));
}

}  // namespace
}  // namespace pdv

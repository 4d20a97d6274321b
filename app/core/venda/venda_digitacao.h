// The sale screen's entry field and texts: the key filter, the reading of a
// typed text (quantity times code, weighed-item label or plain code), the
// weight text of a scale reading, and the sale's number and date labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

enum class TAcaoTecla {
    Engolir,    // the key goes nowhere
    Inserir,    // `Caractere` enters the text
    Apagar,     // Backspace works as usual
    Vender,     // Enter
    Limpar,     // Esc
    LerBalanca  // "/"
};

struct TResultadoTecla {
    TAcaoTecla Acao = TAcaoTecla::Engolir;
    char Caractere = 0;
    bool LimparCampo = false;  // the field is emptied (no sale to type into)
};

// A key typed into the entry field with `texto` in it: '\r' Enter, 0x1B
// Esc, '\b' Backspace, anything else the typed character. While no sale can
// take items every key is swallowed and the field emptied; otherwise "." is
// taken as ",", a second "," or "*" is refused and only digits, "*", "," and
// Backspace enter the field.
TResultadoTecla FiltrarTeclaDigitacao(std::string_view texto, char32_t tecla, bool aceitaItens);

// A typed quantity: "," is the decimal separator; empty or unreadable reads
// as 0; rounded half to even to four decimals.
Currency LerQuantidadeDigitada(std::string_view texto);
// Valid only when 0 < q < 9999.
bool QuantidadeValida(const Currency& q);

// A text with "*": the quantity before it, the product code after it.
struct TQuantidadeCodigo {
    Currency Quantidade;
    std::string Codigo;
};
std::optional<TQuantidadeCodigo> SepararQuantidade(std::string_view texto);

// Whether a text without "*" is a weighed-item label for the decoder's
// prefix: its first character, as a one-character text, equals the prefix
// (so a prefix of two characters never matches) and the trimmed text has
// exactly 13 characters.
bool EhEtiquetaBalanca(std::string_view texto, std::string_view prefixo);
// The quantity of a decoded label: its weight rounded to four decimals, or
// 1 when that is not above 0.
Currency QuantidadeDaEtiqueta(double peso);

// A weight above 0 as the field text the operator completes with the code:
// its shortest decimal text with "," followed by "*" ("1,5*").
std::string TextoPesoBalanca(double peso);
// The message of a reading that is no weight (its integer part, truncated
// toward zero): -10, -9, -2 and -1; empty for any other value.
std::string MensagemPesoBalanca(double peso);

// The sale number as nine digits grouped by "." ("000.001.234").
std::string FormatarNumeroVenda(int numero);
// "dd/mm/yyyy hh:nn".
std::string FormatarDataHoraVenda(TDateTime dt);
// A quantity on the receipt grid: with a fraction ",#0.000", whole as plain text.
std::string FormatarQuantidadeGrade(const Currency& q);
// A quantity as plain text ("3", "1,5").
std::string QuantidadeTexto(const Currency& q);

}  // namespace pdv

// The logic of the item discount and surcharge dialog
// (TfrmItemDescontoAcrescrimo): its two texts, the key filter of the value
// and the answer of OK.
#pragma once

#include <string>
#include <string_view>

#include "app/core/venda/desconto_acrescimo.h"

namespace pdv {

struct TTextosDescontoAcrescimo {
    const char* Caption;
    const char* Descricao;
};
inline constexpr TTextosDescontoAcrescimo kTextosDesconto{"Desconto no item", "Valor do desconto:"};
inline constexpr TTextosDescontoAcrescimo kTextosAcrescimo{"Acréscimo no item", "Valor do acréscimo:"};

// Whether a key typed into the value enters it: Backspace ('\b'), the digits
// and "," (the only decimal separator, refused when the text holds one).
bool AceitaTeclaDescontoAcrescimo(std::string_view texto, char32_t tecla);

// OK: the message that keeps the dialog open (a percentage of 100 or more),
// empty when it may close.
std::string VerificarDescontoAcrescimo(bool percentual, std::string_view texto);

// The answer after OK: the kind chosen and the text as an amount with four
// decimals ("," as the separator; empty or unreadable is 0).
TDescontoAcrescimo RespostaDescontoAcrescimo(bool percentual, std::string_view texto);

}  // namespace pdv

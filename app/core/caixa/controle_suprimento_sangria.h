// The logic of the supply and withdrawal dialog (TfrmSuprimentoSangria,
// "Suprimento e Sangria de Caixa"), booked against the current cash opening.
#pragma once

#include <string>

#include "platform/fixed.h"

namespace pdv {

// The dialog's heading: "Suprimento" for "+", "Sangria" for anything else.
std::string TituloSuprimentoSangria(const std::string& tipo);

// "Registrar": an amount above 0 is booked against the current cash opening
// as "+" (supply) or "-" (anything else); a database failure raises and
// prints nothing. The receipt prints whatever the amount.
void RegistrarSuprimentoSangria(const std::string& tipo, const Currency& valor, const std::string& anotacao);

}  // namespace pdv

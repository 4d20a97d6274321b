// A discount or a surcharge given to an item or a sale: an amount or a
// percentage.
#pragma once

#include "platform/fixed.h"

namespace pdv {

enum class TTipoDescAcresc { tpValor, tpPercentual };

struct TDescontoAcrescimo {
    TTipoDescAcresc Tipo = TTipoDescAcresc::tpValor;
    // An amount or a percentage, as Tipo says; exact, like every amount of the sale.
    Currency Valor;

    void Clear() {
        Tipo = TTipoDescAcresc::tpValor;
        Valor = Currency();
    }
};

}  // namespace pdv

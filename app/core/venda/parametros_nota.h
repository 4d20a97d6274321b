// The parameters that key a sale's rows (SERIE, NUMERO), and a date-time
// bound as NULL when it is not set.
#pragma once

#include "app/core/dados/parametros.h"
#include "platform/data_hora.h"

namespace pdv {

inline TParams ParamsNota(int serie, int numero) {
    TParams p;
    p.CreateParam("SERIE") = serie;
    p.CreateParam("NUMERO") = numero;
    return p;
}

inline TValor DataOuNulo(TDateTime d) { return d.Milissegundos() <= 0 ? TValor() : TValor(d); }

}  // namespace pdv

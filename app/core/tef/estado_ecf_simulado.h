// The simulated fiscal-printer state the TEF component is told: the checkout
// has no fiscal printer, so the TEF data module reports this state instead.
#pragma once

#include "platform/enumerado.h"

namespace pdv {

PDV_ENUMERADO(TEstadoEcfSimulado, tpsLivre, tpsVenda, tpsSubTotal, tpsTotalPagar, tpsPagamento, tpsRelatorio);

}  // namespace pdv

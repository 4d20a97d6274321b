// The terminal's application type, read from TIPO_APLICATIVO of its
// configuration row: NFC-e or SAT (CF-e).
#pragma once

#include "platform/enumerado.h"

namespace pdv {

PDV_ENUMERADO(TTipoAplicativo, tpaNFce, tpaSAT);

}  // namespace pdv

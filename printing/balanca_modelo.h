// The scale models of the scale component. The configuration file stores the
// element name (BALANCA/Modelo), so names and order are stored data.
#pragma once

#include "platform/enumerado.h"

namespace pdv {

PDV_ENUMERADO(TVIVaBALModelo, balNenhum, balFilizola, balToledo, balToledo2090, balToledo2180, balUrano,
              balLucasTec, balMagna, balDigitron, balMagellan, balUranoPOP, balLider, balRinnert, balMuller,
              balSaturno, balAFTS, balGenerica, balLibratek, balMicheletti, balAlfa);

}  // namespace pdv

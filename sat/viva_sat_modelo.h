// The kinds of SAT library the SAT component drives: none, a maker's shared
// library in either calling convention, or the MF-e through the Integrador.
// The fiscal data module ties each supported maker to one of them.
#pragma once

#include "platform/enumerado.h"

namespace pdv {

PDV_ENUMERADO(TVIVaSATModelo, satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML);

}  // namespace pdv

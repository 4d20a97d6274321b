// What the tax authority's request writers and answer readers share: the
// request's root element and the voided-document statuses.
#pragma once

#include <string>

#include "fiscal_core/pcn_gerador.h"

namespace pdv::mensagem {

// Clears the writer's text and opens `Raiz` with the national NF-e
// namespace and the service version, in that order.
void AbrirRaiz(TGerador& Gerador, const std::string& Raiz, const std::string& Versao);

// Whether the answer's status is one of the voided-document codes (101, 151, 155).
bool StatusCancelada(int cStat);

}  // namespace pdv::mensagem

// The exception of the NF-e component and of its documents, clients and
// receipt printers: a message, as the fiscal layer's own.
#pragma once

#include "fiscal_core/dfe_excecao.h"

namespace pdv {

class EVIVaNFeException : public DOREvEZaRererevoz {
  public:
    using DOREvEZaRererevoz::DOREvEZaRererevoz;
};

// An error of the event batch.
class EventoException : public EVIVaNFeException {
  public:
    using EVIVaNFeException::EVIVaNFeException;
};

}  // namespace pdv

// The stock worker jobs that follow an export or a reversal: the cost job
// realigns balance and average cost of the moved materials, the reservation
// job recomputes reservations and forecasts. Both start and return at once;
// the cost job copies the table of materials before it returns.
#pragma once

#include <string>

#include "app/core/dados/mem_table.h"

namespace pdv {

class IServicosEstoque {
  public:
    virtual ~IServicosEstoque() = default;
    // `materiais` has Material, Filial, Local and Data.
    virtual void RealinharMaterialFull(const std::string& xref, const std::string& usuario,
                                       const TMemTable& materiais) = 0;
    virtual void AcertaReservasPrevisoes(const std::string& usuario) = 0;
};

// Starts nothing: what the program uses until the worker jobs exist.
class TServicosEstoqueNulos : public IServicosEstoque {
  public:
    void RealinharMaterialFull(const std::string&, const std::string&, const TMemTable&) override {}
    void AcertaReservasPrevisoes(const std::string&) override {}
};

}  // namespace pdv

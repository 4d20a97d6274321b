// The search dialog's logic (TfrmBasicoBusca): the rows found in cdsBusca,
// which opens when the dialog shows; OK only while there is a row to take.
#pragma once

#include "app/core/dados/dataset.h"

namespace pdv {

class TControleBusca {
  public:
    explicit TControleBusca(TDataSet& busca) : cdsBusca(busca) {}

    TDataSet& cdsBusca;

    void Mostrar() {
        if (!cdsBusca.Active()) cdsBusca.Open();
    }
    bool OkHabilitado() const { return cdsBusca.Active() && cdsBusca.RecordCount() > 0; }
};

}  // namespace pdv

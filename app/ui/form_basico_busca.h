// The search dialog (TfrmBasicoBusca): the rows of cdsBusca in a read-only
// grid; OK only while there is a row to take.
#pragma once

#include <QTableView>

#include "app/core/cadastros/controle_busca.h"
#include "app/core/dados/client_dataset.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmBasicoBusca : public TfrmBasicoBranco {
  public:
    explicit TfrmBasicoBusca(QWidget* owner = nullptr);
    ~TfrmBasicoBusca() override;

    TClientDataSet cdsBusca{"cdsBusca"};
    TControleBusca& Controle() { return controle_; }
    QTableView* grdBusca;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    TControleBusca controle_{cdsBusca};
    int observador_ = 0;
};

}  // namespace pdv

/*
 * Shows the rows of cdsBusca for choosing one, with the controller deciding when OK is allowed.
 * Each notification of the dataset refreshes the button, and a double click goes through that same
 * button.
 */
#include "app/ui/form_basico_busca.h"

#include <QVBoxLayout>

#include "app/ui/modelo_dataset.h"

namespace pdv {

TfrmBasicoBusca::TfrmBasicoBusca(QWidget* owner) : TfrmBasicoBranco(owner) {
    cdsBusca.ReadOnly = true;
    RegistrarDataSet(cdsBusca);
    auto* layout = new QVBoxLayout(pnlConteudo);
    layout->setContentsMargins(0, 0, 0, 0);
    grdBusca = new QTableView(pnlConteudo);
    ConfigurarGrade(*grdBusca, cdsBusca);
    layout->addWidget(grdBusca);
    connect(grdBusca, &QTableView::doubleClicked, this, [this] {
        if (btnOK->isEnabled()) btnOK->click();
    });
    observador_ =
        cdsBusca.AddObserver([this](const TNotificacao&) { btnOK->setEnabled(controle_.OkHabilitado()); });
    btnOK->setEnabled(false);
}

// The grid and the observer both depend on cdsBusca, a member that dies before the QWidget base
// would delete the grid.
TfrmBasicoBusca::~TfrmBasicoBusca() {
    cdsBusca.RemoveObserver(observador_);
    delete grdBusca;
}

void TfrmBasicoBusca::showEvent(QShowEvent* e) {
    TfrmBasicoBranco::showEvent(e);
    Protegido([this] { controle_.Mostrar(); });
    btnOK->setEnabled(controle_.OkHabilitado());
}

}  // namespace pdv

/*
 * Runs three code searches as modal dialogs, each with a controller that works on the dialog's own
 * list. Typed text and the check box go straight into the controller's filter, OK asks the
 * controller to accept the choice, and the static entry points read the answer from it after exec
 * returns, while the dialog still exists.
 */
#include "app/ui/busca_codigos.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QRegularExpressionValidator>

namespace pdv {

namespace {

// The group goes above the grid.
void PorFiltroAcima(QWidget& conteudo, QWidget* grupo) {
    // With a layout that is not a box layout the group is not placed.
    if (auto* l = qobject_cast<QBoxLayout*>(conteudo.layout())) l->insertWidget(0, grupo);
}

}  // namespace

TfrmCfopBusca::TfrmCfopBusca(QWidget* owner) : TfrmBasicoBusca(owner) { setWindowTitle("Buscar CFOP"); }

// When Ok() gives false the base is not called, so the dialog stays open for another choice.
void TfrmCfopBusca::accept() {
    if (controle_.Ok()) TfrmBasicoBusca::accept();
}

int TfrmCfopBusca::BuscarCFOP(QWidget* owner) {
    auto f = std::make_unique<TfrmCfopBusca>(owner);
    return f->exec() == QDialog::Accepted ? f->controle_.FCFOP : 0;
}

// The signal handlers hold the filter by reference, so it must stay alive as long as the fields
// can change.
TGrupoFiltrar::TGrupoFiltrar(TFiltroCodigo& filtro, QWidget* parent) : QGroupBox("filtrar", parent) {
    setObjectName("grpFiltrar");
    auto* l = new QHBoxLayout(this);
    edtCodigo = new QLineEdit(this);
    edtCodigo->setObjectName("edtCodigo");
    edtCodigo->setMaxLength(TFiltroCodigo::kMaximoDigitos);
    // The pattern also takes the empty text, so the field can be cleared again.
    edtCodigo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtCodigo));
    ckBuscaMeio = new QCheckBox("Buscar no meio", this);
    ckBuscaMeio->setObjectName("ckBuscaMeio");
    l->addWidget(edtCodigo);
    l->addWidget(ckBuscaMeio);
    connect(edtCodigo, &QLineEdit::textChanged, this,
            [&filtro](const QString& t) { Protegido([&] { filtro.SetCodigo(t.toStdString()); }); });
    connect(ckBuscaMeio, &QCheckBox::toggled, this,
            [&filtro](bool v) { Protegido([&] { filtro.SetBuscaMeio(v); }); });
}

TfrmIbptBusca::TfrmIbptBusca(QWidget* owner) : TfrmBasicoBusca(owner) {
    setWindowTitle("Buscar NCM");
    grpFiltrar = new TGrupoFiltrar(controle_.Filtro, pnlConteudo);
    PorFiltroAcima(*pnlConteudo, grpFiltrar);
}

void TfrmIbptBusca::accept() {
    if (controle_.Ok()) TfrmBasicoBusca::accept();
}

void TfrmIbptBusca::BuscarNCM(TBuscaNCM& busca, QWidget* owner) {
    // Cleared before the dialog opens, so that cancelling leaves no code from an earlier search.
    busca.Clear();
    auto f = std::make_unique<TfrmIbptBusca>(owner);
    if (f->exec() != QDialog::Accepted) return;
    busca.Codigo = f->controle_.FNCM;
    busca.ExTIPI = f->controle_.FExTIPI;
    busca.CEST = f->controle_.FCEST;
}

TfrmCestBusca::TfrmCestBusca(QWidget* owner) : TfrmBasicoBusca(owner) {
    setWindowTitle("Buscar Código CEST");
    grpFiltrar = new TGrupoFiltrar(controle_.Filtro, pnlConteudo);
    PorFiltroAcima(*pnlConteudo, grpFiltrar);
}

void TfrmCestBusca::accept() {
    if (controle_.Ok()) TfrmBasicoBusca::accept();
}

std::string TfrmCestBusca::BuscarCEST(QWidget* owner) {
    auto f = std::make_unique<TfrmCestBusca>(owner);
    return f->exec() == QDialog::Accepted ? f->controle_.FRetorno : std::string();
}

}  // namespace pdv

/*
 * Lists the payment terminals and returns the one picked. linhas_ holds the records in the order
 * of the grid, so a grid row is also an index into it. showEvent() fills both, AtualizarOK() and
 * accept() check the current row against linhas_, and SelecionarPOS() returns a default record
 * unless the dialog was accepted.
 */
#include "app/ui/mfe_selecionar_pos.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace pdv {

TfrmMFESelecionarPOS::TfrmMFESelecionarPOS(QWidget* owner, TConexao& conexao)
    : TfrmBasicoBranco(owner), conexao_(conexao) {
    setWindowTitle("Selecionar POS");
    auto* layout = new QVBoxLayout(pnlConteudo);
    grdPOS = new QTableWidget(0, 2, pnlConteudo);
    grdPOS->setObjectName("grdPOS");
    grdPOS->setHorizontalHeaderLabels(
        {QString::fromUtf8("Descrição POS"), QString::fromUtf8("Número de Série")});
    grdPOS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPOS->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPOS->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPOS->verticalHeader()->hide();
    grdPOS->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdPOS);
    connect(grdPOS, &QTableWidget::currentCellChanged, this, [this] { AtualizarOK(); });
    resize(480, 300);
    AtualizarOK();
}

void TfrmMFESelecionarPOS::showEvent(QShowEvent* e) {
    TfrmBasicoBranco::showEvent(e);
    // Drops the choice of an earlier showing, so a terminal is held only after a new accept().
    PosSelecionado.Clear();
    Protegido([this] {
        // If this call throws, neither linhas_ nor the grid has been touched yet, so the two still
        // match.
        linhas_ = ListarTerminaisPOS(conexao_);
        grdPOS->setRowCount(0);
        grdPOS->setRowCount(static_cast<int>(linhas_.size()));
        for (size_t i = 0; i < linhas_.size(); ++i) {
            const int r = static_cast<int>(i);
            grdPOS->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(linhas_[i].DESCRICAO_POS)));
            grdPOS->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(linhas_[i].NUMERO_SERIE)));
        }
        if (!linhas_.empty()) grdPOS->setCurrentCell(0, 0);
    });
    // An empty list never reaches setCurrentCell(), so the button is brought up to date here as
    // well.
    AtualizarOK();
    grdPOS->setFocus(Qt::OtherFocusReason);
}

void TfrmMFESelecionarPOS::AtualizarOK() {
    const int r = grdPOS->currentRow();
    btnOK->setEnabled(r >= 0 && r < static_cast<int>(linhas_.size()));
}

void TfrmMFESelecionarPOS::accept() {
    const int r = grdPOS->currentRow();
    // accept() can be called without the button, so the range is checked again; with no current
    // row (-1) the dialog stays open.
    if (r < 0 || r >= static_cast<int>(linhas_.size())) return;
    PosSelecionado = TerminalEscolhido(linhas_[static_cast<size_t>(r)]);
    TfrmBasicoBranco::accept();
}

TPOSR TfrmMFESelecionarPOS::SelecionarPOS(QWidget* owner, TConexao& conexao) {
    TfrmMFESelecionarPOS f(owner, conexao);
    if (f.exec() != QDialog::Accepted) return TPOSR();
    return f.PosSelecionado;
}

}  // namespace pdv

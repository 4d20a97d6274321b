/*
 * Lets the user choose one certificate from a modal table and returns its position in the given
 * list. The rows are filled in list order and sorting is not turned on, so a row number is also
 * the list index. InstalarSelecaoCertificado registers Selecionar as the selection dialog and so
 * must run before one is needed.
 */
#include "app/ui/certificado_selecao.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "fiscal_core/dfe_win_crypt.h"
#include "platform/data_hora.h"

namespace pdv {

TfrmCertificadoSelecao::TfrmCertificadoSelecao(const TListaCertificados& certificados,
                                               const std::string& titulo, const std::string& texto,
                                               QWidget* owner)
    : QDialog(owner) {
    setObjectName("frmCertificadoSelecao");
    setWindowTitle(QString::fromStdString(titulo));
    setModal(true);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QString::fromStdString(texto), this));
    grdCertificados = new QTableWidget(certificados.Count(), 3, this);
    grdCertificados->setObjectName("grdCertificados");
    grdCertificados->setHorizontalHeaderLabels({"Titular", "Número de série", "Validade"});
    grdCertificados->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCertificados->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without editing, a double click only chooses the row and opens no cell editor.
    grdCertificados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCertificados->verticalHeader()->hide();
    grdCertificados->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < certificados.Count(); ++i) {
        const TDadosCertificado& d = certificados[i];
        // A certificate without a company name is shown by its subject name, so the holder column
        // still identifies it.
        const std::string titular = d.RazaoSocial().empty() ? d.SubjectName() : d.RazaoSocial();
        grdCertificados->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(titular)));
        grdCertificados->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(d.NumeroSerie())));
        grdCertificados->setItem(
            i, 2, new QTableWidgetItem(QString::fromStdString(FormatDateTime("dd/mm/yyyy", d.DataVenc()))));
    }
    // Selecting the first row lets OK answer 0 without a click; an empty list has no row to
    // select.
    if (certificados.Count() > 0) grdCertificados->selectRow(0);
    l->addWidget(grdCertificados);
    auto* botoes = new QDialogButtonBox(this);
    botoes->addButton("OK", QDialogButtonBox::AcceptRole);
    botoes->addButton("Cancelar", QDialogButtonBox::RejectRole);
    l->addWidget(botoes);
    // The buttons have their own captions, so their roles decide which of the two signals they
    // raise.
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(grdCertificados, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(640, 300);
}

// An empty answer means no choice, which keeps it apart from 0, the first certificate.
std::optional<int> TfrmCertificadoSelecao::Selecionar(const TListaCertificados& certificados,
                                                      const std::string& titulo, const std::string& texto) {
    // With no active window the owner is null, and the dialog opens without a parent.
    TfrmCertificadoSelecao f(certificados, titulo, texto, QApplication::activeWindow());
    if (f.exec() != QDialog::Accepted) return std::nullopt;
    const int linha = f.grdCertificados->currentRow();
    // OK can also be pressed on an empty list, where the current row is -1.
    if (linha < 0) return std::nullopt;
    return linha;
}

void InstalarSelecaoCertificado() { DefinirDialogoSelecaoCertificado(&TfrmCertificadoSelecao::Selecionar); }

}  // namespace pdv

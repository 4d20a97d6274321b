/*
 * Connects a log dialog to its SAT controller: the buttons call the controller and the memo then
 * shows whatever text it holds. Saving runs the other way as well, since the controller calls back
 * through EscolherArquivo to get a file name from the dialog. ShowExtrairLogs runs the dialog for
 * the fiscal module's device.
 */
#include "app/ui/sat_extrair_logs.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/fiscal/nota_eletronica.h"

namespace pdv {

TfrmSATExtrairLogs::TfrmSATExtrairLogs(QWidget* owner, TVIVaSAT& sat, ITEFAguardar& aguardar)
    : QDialog(owner), TfrmBasico(static_cast<QWidget&>(*this)), controle_(sat, aguardar) {
    setObjectName("frmSATExtrairLogs");
    setWindowTitle("Extrair Logs do S@T");
    auto* layout = new QVBoxLayout(this);
    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName("mmoLog");
    mmoLog->setReadOnly(true);
    // Without wrapping, each log line keeps its own row and long ones scroll sideways.
    mmoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(mmoLog, 1);
    auto* botoes = new QHBoxLayout;
    btnExtrairLogs = new QPushButton("Extrair Logs", this);
    btnExtrairLogs->setObjectName("btnExtrairLogs");
    btnSalvar = new QPushButton("Salvar...", this);
    btnSalvar->setObjectName("btnSalvar");
    botoes->addWidget(btnExtrairLogs);
    botoes->addWidget(btnSalvar);
    botoes->addStretch();
    layout->addLayout(botoes);
    resize(800, 500);
    // The memo shows the log extracted again before the file is chosen.
    controle_.EscolherArquivo = [this] {
        mmoLog->setPlainText(QString::fromStdString(controle_.Texto()));
        return EscolherArquivo();
    };
    connect(btnExtrairLogs, &QPushButton::clicked, this, [this] { btnExtrairLogsClick(); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { btnSalvarClick(); });
}

void TfrmSATExtrairLogs::btnExtrairLogsClick() {
    // The memo follows the controller also when the extraction failed.
    Protegido([this] { controle_.ExtrairLogs(); });
    mmoLog->setPlainText(QString::fromStdString(controle_.Texto()));
}

void TfrmSATExtrairLogs::btnSalvarClick() {
    Protegido([this] { controle_.Salvar(); });
    mmoLog->setPlainText(QString::fromStdString(controle_.Texto()));
}

// Installed as the controller's callback, so it runs in the middle of Salvar and its result goes
// back there.
std::string TfrmSATExtrairLogs::EscolherArquivo() {
    QFileDialog d(this, "Salvar arquivo");
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilter("Arquivos de log txt (*.txt)");
    // Added only to a name typed without a suffix: "sat" comes back as "sat.txt", "sat.log" stays
    // as it is.
    d.setDefaultSuffix("txt");
    d.setOption(QFileDialog::DontUseNativeDialog);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first().toStdString();
}

void TfrmSATExtrairLogs::ShowExtrairLogs(QWidget* owner) {
    // Thrown to the caller before any window exists, as no Protegido surrounds it.
    if (!dtmNotaEletronica) throw std::runtime_error("O módulo fiscal não foi criado!");
    TfrmSATExtrairLogs f(owner, dtmNotaEletronica->VIVaSAT1());
    f.exec();
}

}  // namespace pdv

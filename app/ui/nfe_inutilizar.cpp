/*
 * Gathers a range of document numbers to void, with its year, series and justification, and lists
 * the voidings already stored. accept() copies the fields to Controle, whose Confirmar() decides
 * whether the dialog closes; the controller acts on the form through two callbacks, one for the
 * focus and one for the first tab. The second tab's grid shows a dataset owned by the controller,
 * which makes the order of destruction matter.
 */
#include "app/ui/nfe_inutilizar.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/core/dados/datamodule_buscas.h"
#include "app/ui/modelo_dataset.h"
#include "app/ui/nfe_eventos.h"

namespace pdv {

TfrmNfeInutilizar::TfrmNfeInutilizar(QWidget* owner, TdtmNotaEletronica& nota, TConexao& conexao,
                                     TDataSetProvider& inutilizacoes, IMensagens& mensagens)
    : TfrmBasicoBranco(owner), Controle(nota, conexao, inutilizacoes, mensagens), mensagens_(mensagens) {
    setWindowTitle("Inutilizar Numeração NF-e");
    auto* layout = new QVBoxLayout(pnlConteudo);
    pgcInutilizacao = new QTabWidget(pnlConteudo);
    layout->addWidget(pgcInutilizacao);

    auto* aba = new QWidget(pgcInutilizacao);
    auto* grade = new QGridLayout(aba);
    auto* texto = new QLabel(QString::fromUtf8(TControleNfeInutilizar::kTexto), aba);
    texto->setWordWrap(true);
    grade->addWidget(texto, 0, 0, 1, 4);
    auto campo = [&](const char* rotulo, int digitos, int coluna, const char* nome) {
        auto* e = new QLineEdit(aba);
        e->setObjectName(nome);
        e->setMaxLength(digitos);
        // The pattern lets only digits in but also matches an empty text, so a blank field can
        // still reach the controller. The field is the validator's parent and frees it.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        grade->addWidget(new QLabel(rotulo, aba), 1, coluna);
        grade->addWidget(e, 2, coluna);
        return e;
    };
    edtAno = campo("Ano", 4, 0, "edtAno");
    edtNumInicial = campo("Número Inicial", 9, 1, "edtNumInicial");
    edtNumFinal = campo("Número Final", 9, 2, "edtNumFinal");
    edtSerie = campo("Série", 3, 3, "edtSerie");
    mmoJustificativa = new TMemoLinha(255, aba);
    grade->addWidget(new QLabel("Justificativa", aba), 3, 0, 1, 4);
    grade->addWidget(mmoJustificativa, 4, 0, 1, 4);
    pgcInutilizacao->addTab(aba, "Inutilização");

    grdInutilizacoes = new QTableView(pgcInutilizacao);
    ConfigurarGrade(*grdInutilizacoes, Controle.cdsInutilizacao);
    // The columns in the tab's order, whatever the order of the statement's
    // (again after every reading, which rebuilds the header).
    auto ordenar = [this] {
        const TDataSet& ds = Controle.cdsInutilizacao;
        QHeaderView* h = grdInutilizacoes->horizontalHeader();
        // Advances only for a column that is found and visible, so an absent one leaves no gap:
        // without NUM_FINAL, SERIE takes position 3.
        int visual = 0;
        for (const char* campo : {"DTHR_CADASTRO", "ANO", "NUM_INICIAL", "NUM_FINAL", "SERIE",
                                  "JUSTIFICATIVA", "PROTOCOLO", "DTHRRECBTO", "XML"}) {
            const TField* f = ds.FindField(campo);
            // moveSection() works with visual positions, and each move may shift other columns, so
            // visualIndex() is asked anew every time.
            if (f && f->Visible && f->Index() < h->count())
                h->moveSection(h->visualIndex(f->Index()), visual++);
        }
    };
    // The connection below covers only later resets, so the first ordering is done by hand.
    ordenar();
    // Connected after ConfigurarGrade() has set the model, so the view's own handling of a reset,
    // connected earlier, runs before the columns are moved.
    connect(grdInutilizacoes->model(), &QAbstractItemModel::modelReset, this, ordenar);
    pgcInutilizacao->addTab(grdInutilizacoes, "Inutilizações realizadas");

    using C = TControleNfeInutilizar::TCampo;
    Controle.Focar = [this](C c) {
        // A value other than the four tested leads to the justification memo. The casts give the
        // branches a common type.
        QWidget* w = c == C::Ano          ? static_cast<QWidget*>(edtAno)
                     : c == C::NumInicial ? edtNumInicial
                     : c == C::NumFinal   ? edtNumFinal
                     : c == C::Serie      ? static_cast<QWidget*>(edtSerie)
                                          : static_cast<QWidget*>(mmoJustificativa);
        w->setFocus(Qt::OtherFocusReason);
    };
    // Tab 0 holds the input fields that Focar points to.
    Controle.MostrarInutilizacao = [this] { pgcInutilizacao->setCurrentIndex(0); };
    resize(640, 400);
}

// This body runs before the members are destroyed, whereas QWidget deletes its children after
// them. Left to QWidget, the grid's model would withdraw its observers from a dataset already
// gone. Deleting a child here also takes it off its parent's list, so it is not deleted twice.
TfrmNfeInutilizar::~TfrmNfeInutilizar() {
    // The grid observes the controller's dataset, which goes first.
    delete grdInutilizacoes;
}

void TfrmNfeInutilizar::accept() {
    ExecutarProtegido(
        [this] {
            // The numbers go over as the texts typed, blanks and leading zeros included; no
            // conversion happens in the form.
            Controle.Ano = edtAno->text().toStdString();
            Controle.NumInicial = edtNumInicial->text().toStdString();
            Controle.NumFinal = edtNumFinal->text().toStdString();
            Controle.Serie = edtSerie->text().toStdString();
            Controle.Justificativa = mmoJustificativa->Texto();
            if (Controle.Confirmar()) TfrmBasicoBranco::accept();
        },
        mensagens_);
}

bool TfrmNfeInutilizar::Inutilizar() {
    // The form needs three modules, and each is checked before it is built: this one here, the
    // other two by the functions in the argument list.
    if (!dtmBuscas) throw std::runtime_error("O módulo de buscas não foi iniciado.");
    TfrmNfeInutilizar f(QApplication::activeWindow(), NotaEletronicaAtual(), ConexaoAtual(),
                        dtmBuscas->dspInutilizacao);
    return f.exec() == QDialog::Accepted;
}

}  // namespace pdv

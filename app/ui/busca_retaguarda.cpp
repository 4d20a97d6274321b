/*
 * Builds one dialog for both back-office searches, which differ in provider, captions and id
 * field. Enter in the filter field loads the list and updates OK; accept then stores the chosen id
 * in Resultado, and Executar returns it. The providers belong to dtmBuscas, which must exist
 * before a search is shown.
 */
#include "app/ui/busca_retaguarda.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>

#include "app/core/dados/datamodule_buscas.h"
#include "app/core/dados/erro_banco.h"
#include "app/core/venda/busca_contendo.h"

namespace pdv {

namespace {

TdtmBuscas& Buscas() {
    // A missing data module becomes a readable database error here instead of a null dereference.
    if (!dtmBuscas) throw EDatabaseError("O módulo de buscas não foi criado!");
    return *dtmBuscas;
}

}  // namespace

TfrmBuscaRetaguarda::TfrmBuscaRetaguarda(QWidget* owner, TDataSetProvider& provider, const char* caption,
                                         const char* rotulo, std::string campoId, bool consulta)
    : TfrmBasicoBusca(owner), campoId_(std::move(campoId)) {
    setWindowTitle(QString::fromUtf8(caption));
    cdsBusca.SetProvider(provider);
    cdsBusca.ReadOnly = true;
    pnlFiltro = new QWidget(pnlConteudo);
    auto* filtro = new QHBoxLayout(pnlFiltro);
    filtro->setContentsMargins(0, 0, 0, 0);
    lblDescricao = new QLabel(QString::fromUtf8(rotulo), pnlFiltro);
    edtDescricao = new QLineEdit(pnlFiltro);
    edtDescricao->setObjectName("edtDescricao");
    // The dialog sees the field's keys first, before Enter can travel on to the default button.
    edtDescricao->installEventFilter(this);
    filtro->addWidget(lblDescricao);
    filtro->addWidget(edtDescricao, 1);
    static_cast<QBoxLayout*>(pnlConteudo->layout())->insertWidget(0, pnlFiltro);
    setTabOrder(edtDescricao, grdBusca);
    btnOK->setVisible(!consulta);
    resize(900, 500);
}

bool TfrmBuscaRetaguarda::eventFilter(QObject* o, QEvent* e) {
    if (o == edtDescricao && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Consumed: Enter here searches, it never chooses.
            Protegido([this] { AbrirBuscaContendo(cdsBusca, edtDescricao->text().toStdString()); });
            // The search may have changed the rows, so the controller is asked again whether one
            // can be chosen.
            btnOK->setEnabled(Controle().OkHabilitado());
            return true;
        }
    }
    return TfrmBasicoBusca::eventFilter(o, e);
}

// In look-only mode OK is hidden, and this test then also stops a call that does not come from the
// button: nothing is stored and the dialog stays open.
void TfrmBuscaRetaguarda::accept() {
    // Read before the base's close step closes the list.
    if (!btnOK->isVisible() || !Controle().OkHabilitado()) return;
    Resultado = cdsBusca.FieldByName(campoId_).AsInteger();
    TfrmBasicoBusca::accept();
}

int TfrmBuscaRetaguarda::Executar() {
    // Reset first, so a second showing cannot return the former id. The reset after exec covers an
    // ending other than accepted when accept had already stored an id.
    Resultado = -1;
    if (exec() != QDialog::Accepted) Resultado = -1;
    return Resultado;
}

int TfrmPessoaBusca::ShowBusca(QWidget* owner, bool AConsulta) {
    TfrmBuscaRetaguarda d(owner, Buscas().dspPessoa, "Buscar Pessoa", "Pesquisar:", "ID_PESSOA", AConsulta);
    // One text is looked for in code, name, nickname and CNPJ/CPF at once:
    // the choice is shown and changes nothing.
    auto* tipo = new QWidget(d.pnlFiltro);
    auto* l = new QHBoxLayout(tipo);
    l->setContentsMargins(0, 0, 0, 0);
    auto* nome = new QRadioButton("Nome", tipo);
    nome->setChecked(true);
    l->addWidget(nome);
    l->addWidget(new QRadioButton("CPF/CNPJ", tipo));
    d.pnlFiltro->layout()->addWidget(tipo);
    return d.Executar();
}

int TfrmProdutoBusca::ShowBusca(QWidget* owner, bool AConsulta) {
    TfrmBuscaRetaguarda d(owner, Buscas().dspProduto, "Buscar Produto", "Descrição da Mercadoria",
                          "ID_PRODUTO", AConsulta);
    return d.Executar();
}

}  // namespace pdv

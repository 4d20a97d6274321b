/*
 * Lists electronic coupons by date and passes the operator's commands to a controller working on
 * the same cdsBusca dataset as the list. The constructor fits the filter row and extra buttons
 * into the layouts the base form has already built, then runs the controller's creation step.
 * Dates go from the controller to the boxes on show, and back to it on "Filtrar". Whether
 * reprinting and cancelling are enabled is asked of the controller again after the filter, after
 * cancelling or exporting, and on each dataset notification.
 */
#include "app/ui/sat_manutencao_cfe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/dados/datamodule_conexao.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/venda/exportacao_brivo.h"

namespace pdv {

// An error from FormCreate leaves through this constructor, and the destructor then does not run.
// The dataset observer is therefore added only after that step, so no callback holding this form
// is left registered.
TfrmSatManutencaoCFe::TfrmSatManutencaoCFe(QWidget* owner, TdtmNotaEletronica& nota,
                                           TExportacaoBrivo& exportacao, TConexao& conexao,
                                           IMensagens& mensagens, ITEFAguardar& aguardar)
    : TfrmBasicoBusca(owner),
      controle_(std::make_unique<TControleSatManutencaoCFe>(cdsBusca, nota, exportacao, conexao, mensagens,
                                                            aguardar)) {
    setObjectName("frmSatManutencaoCFe");
    setWindowTitle("Manutenção de Cupons Eletrônicos");

    auto* filtro = new QWidget(pnlConteudo);
    auto* linha = new QHBoxLayout(filtro);
    linha->setContentsMargins(0, 0, 0, 0);
    edtDataInicial = new TEditData(filtro);
    edtDataInicial->setObjectName("edtDataInicial");
    edtDataFinal = new TEditData(filtro);
    edtDataFinal->setObjectName("edtDataFinal");
    btnFiltrarCFes = new QPushButton("Filtrar", filtro);
    btnFiltrarCFes->setObjectName("btnFiltrarCFes");
    linha->addWidget(new QLabel("De", filtro));
    linha->addWidget(edtDataInicial);
    linha->addWidget(new QLabel("até", filtro));
    linha->addWidget(edtDataFinal);
    linha->addWidget(btnFiltrarCFes);
    linha->addStretch();
    // Index 0 puts the filter above what the base form placed in the panel. The cast is unchecked
    // and relies on that panel having a box layout.
    static_cast<QBoxLayout*>(pnlConteudo->layout())->insertWidget(0, filtro);

    // The row buttons sit between "Reimprimir CF-e" (the framework's OK)
    // and "Fechar" (its Cancelar).
    btnOK->setText("Reimprimir CF-e");
    btnOK->setObjectName("btnOK");
    btnCancelar->setText("Fechar");
    btnCancelarCupom = new QPushButton("Cancelar CF-e", this);
    btnCancelarCupom->setObjectName("btnCancelarCupom");
    btnEnviarPagamentoVPFe = new QPushButton("Enviar Resposta Fsical", this);
    btnEnviarPagamentoVPFe->setObjectName("btnEnviarPagamentoVPFe");
    btnExportarBrivo = new QPushButton("Lançar no Brivo", this);
    btnExportarBrivo->setObjectName("btnExportarBrivo");
    // Relies on the button row being the last item of the form's layout and on btnOK standing
    // directly in it.
    auto* botoes = static_cast<QBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout());
    const int depoisDoOK = botoes->indexOf(btnOK) + 1;
    // All three go in at the same index, so the last inserted ends up first. With OK at 1 the
    // index is 2: Brivo takes 2, the send button pushes it to 3, and the cancel button pushes them
    // to 3 and 4.
    botoes->insertWidget(depoisDoOK, btnExportarBrivo);
    botoes->insertWidget(depoisDoOK, btnEnviarPagamentoVPFe);
    botoes->insertWidget(depoisDoOK, btnCancelarCupom);
    // Enter in a date box filters; it never reprints.
    for (QPushButton* b : {btnOK, btnCancelar, btnCancelarCupom, btnEnviarPagamentoVPFe, btnExportarBrivo}) {
        // Both flags are cleared because an auto-default button would become the default again on
        // receiving the focus.
        b->setDefault(false);
        b->setAutoDefault(false);
    }
    btnFiltrarCFes->setDefault(true);
    resize(1000, 560);

    TControleSatManutencaoCFe& c = *controle_;
    // Lets the controller choose the date box to focus without knowing the widgets; any field
    // other than DataInicial means the final date.
    c.Focar = [this](TControleSatManutencaoCFe::TCampo campo) {
        (campo == TControleSatManutencaoCFe::TCampo::DataInicial ? edtDataInicial : edtDataFinal)
            ->setFocus(Qt::OtherFocusReason);
    };
    connect(btnFiltrarCFes, &QPushButton::clicked, this, [this] { btnFiltrarCFesClick(); });
    connect(btnCancelarCupom, &QPushButton::clicked, this, [this] {
        Protegido([this] { controle_->CancelarCupom(); });
        dtsBuscaStateChange();
    });
    connect(btnEnviarPagamentoVPFe, &QPushButton::clicked, this,
            [this] { Protegido([this] { controle_->EnviarPagamentoVFPe(); }); });
    connect(btnExportarBrivo, &QPushButton::clicked, this, [this] {
        Protegido([this] { controle_->ExportarBrivo(); });
        dtsBuscaStateChange();
    });
    // FormCreate.
    c.FormCreate();
    btnEnviarPagamentoVPFe->setVisible(c.EnviarRespostaVisivel());
    // After the framework's observer, which enables OK for any row.
    observador_ = cdsBusca.AddObserver([this](const TNotificacao&) { dtsBuscaStateChange(); });
    // Sets the buttons for the current state, since the new observer only hears of later changes.
    dtsBuscaStateChange();
}

// The observer captures this form, so it is removed while the controller it asks still exists; the
// base form and its dataset go afterwards.
TfrmSatManutencaoCFe::~TfrmSatManutencaoCFe() { cdsBusca.RemoveObserver(observador_); }

// The boxes are filled after FormShow, so they show the dates the controller holds by then. This
// happens on each show event and replaces dates typed but not yet filtered.
void TfrmSatManutencaoCFe::showEvent(QShowEvent* e) {
    TfrmBasicoBusca::showEvent(e);
    Protegido([this] { controle_->FormShow(); });
    edtDataInicial->SetData(controle_->DataInicial);
    edtDataFinal->SetData(controle_->DataFinal);
    dtsBuscaStateChange();
}

// The base accept() is not called, so exec() keeps running after a reprint.
void TfrmSatManutencaoCFe::accept() {
    Protegido([this] { controle_->Reimprimir(); });
}

void TfrmSatManutencaoCFe::dtsBuscaStateChange() {
    btnOK->setEnabled(controle_->ReimprimirHabilitado());
    btnCancelarCupom->setEnabled(controle_->CancelarHabilitado());
}

void TfrmSatManutencaoCFe::btnFiltrarCFesClick() {
    // Reading the boxes and filtering share one guard: an error in reading a date skips Filtrar.
    Protegido([this] {
        controle_->DataInicial = edtDataInicial->Data();
        controle_->DataFinal = edtDataFinal->Data();
        controle_->Filtrar();
    });
    dtsBuscaStateChange();
}

void TfrmSatManutencaoCFe::ShowManutencaoCFe(QWidget* owner) {
    if (!dtmNotaEletronica || !dtmConnection) throw std::runtime_error("O módulo fiscal não foi criado!");
    // Declared before the form so that it outlives the form, which is given a reference to it.
    TExportacaoBrivo exportacao(*dtmConnection, Mensagens(), *dtmConnection);
    TfrmSatManutencaoCFe f(owner, *dtmNotaEletronica, exportacao, dtmConnection->ADConexaoBD);
    f.exec();
}

}  // namespace pdv

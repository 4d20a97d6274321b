/*
 * Extends the maintenance form with actions on issued documents and a filter by date. The base
 * constructor receives a factory for the controller; this constructor then links the controller's
 * callbacks to the dialogs, makes toolbar and menu entries of its actions and adds the filter bar.
 * A click on the filter button hands both dates to the controller and runs Filtrar().
 */
#include "app/ui/nfe_manutencao.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "app/ui/nfe_enviar_email.h"
#include "app/ui/nfe_eventos.h"

namespace pdv {

// Uses the running program's fiscal module and connection; if either is missing, the exception
// leaves before the base form is built.
TfrmNFeManutencao::TfrmNFeManutencao(QWidget* parent, IMensagens& mensagens)
    : TfrmNFeManutencao(parent, mensagens, NotaEletronicaAtual(), ConexaoAtual()) {}

TfrmNFeManutencao::TfrmNFeManutencao(QWidget* parent, IMensagens& mensagens, TdtmNotaEletronica& nota,
                                     TConexao& conexao)
    : TfrmBasicoManutencao(parent, mensagens, [&](TClientDataSet& registros, IMensagens& m) {
          // The base supplies registros and m when it calls the factory, while nota and conexao
          // come from the capture.
          return std::make_unique<TControleNFeManutencao>(registros, m, nota, conexao);
      }) {
    setWindowTitle("Manutenção de Notas Emitidas");
    TControleNFeManutencao& c = Controle();
    // The callbacks return true when the dialog ended with OK, so the controller learns the
    // outcome without knowing the forms.
    c.CartaCorrecao = [](int s, int n) { return TfrmNfeCartaCorrecao::CartaCorrecao(s, n); };
    c.Cancelar = [](int s, int n) { return TfrmNfeCancelar::Cancelar(s, n); };
    c.EnviarPorEmail = [](int s, int n, const std::string& email) {
        return TfrmNFeEnviarEmail::EnviarPorEmail(s, n, email);
    };

    auto* filtro = new QWidget(this);
    auto* linha = new QHBoxLayout(filtro);
    edtDataInicial = new TEditData(filtro);
    edtDataFinal = new TEditData(filtro);
    btnFiltrarPorData = new QPushButton("Filtrar", filtro);
    linha->addWidget(new QLabel("Data inicial", filtro));
    linha->addWidget(edtDataInicial);
    linha->addWidget(new QLabel("Data final", filtro));
    linha->addWidget(edtDataFinal);
    linha->addWidget(btnFiltrarPorData);
    linha->addStretch();
    // The fields start from the controller's own dates, so both agree before the first click.
    edtDataInicial->SetData(c.DataInicial);
    edtDataFinal->SetData(c.DataFinal);
    // The cast is not checked at run time: the base's layout must be a QVBoxLayout. Index 1 puts
    // the bar right after its first item.
    static_cast<QVBoxLayout*>(this->layout())->insertWidget(1, filtro);

    actReimprimir = CriarAcao(c.actReimprimir, this, mensagens);
    actEnviarOffLine = CriarAcao(c.actEnviarOffLine, this, mensagens);
    actEnviarPorEmail = CriarAcao(c.actEnviarPorEmail, this, mensagens);
    actConsultarSituacao = CriarAcao(c.actConsultarSituacao, this, mensagens);
    actLancarBrivo = CriarAcao(c.actLancarBrivo, this, mensagens);
    // Each action goes directly before actTelaAtualizar, so they keep the order of this list, and
    // the separator added next follows the last one.
    for (QAction* a :
         {actReimprimir, actEnviarOffLine, actEnviarPorEmail, actConsultarSituacao, actLancarBrivo})
        tbrRegistros->insertAction(actTelaAtualizar, a);
    tbrRegistros->insertSeparator(actTelaAtualizar);
    // The first entry must open a submenu, as menu() returns null for an action without one.
    QMenu* registros = mnuRegistros->actions().first()->menu();
    registros->addSeparator();
    registros->addAction(actEnviarOffLine);
    registros->addAction(actEnviarPorEmail);

    c.Focar = [this](TControleNFeManutencao::TCampo campo) {
        (campo == TControleNFeManutencao::TCampo::DataInicial ? edtDataInicial : edtDataFinal)
            ->setFocus(Qt::OtherFocusReason);
    };
    // mensagens is captured by reference and has to live as long as the form.
    connect(btnFiltrarPorData, &QPushButton::clicked, this,
            [this, &mensagens] { ExecutarProtegido([this] { btnFiltrarPorDataClick(); }, mensagens); });
}

void TfrmNFeManutencao::btnFiltrarPorDataClick() {
    TControleNFeManutencao& c = Controle();
    // Both dates are stored first, since Filtrar() takes no arguments.
    c.DataInicial = edtDataInicial->Data();
    c.DataFinal = edtDataFinal->Data();
    c.Filtrar();
}

}  // namespace pdv

/*
 * Adds a filter row, a block of totals and two reprint actions to the base maintenance window.
 * Filtrar copies the fields into the controller, runs its search and then redraws the totals. The
 * captions of the totals serve as keys that tie the labels made in the constructor to the values
 * written by MostrarTotais.
 */
#include "app/ui/caixa_resumo_manutencao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/formatar_numero.h"

namespace pdv {

TfrmCaixaResumoManutencao::TfrmCaixaResumoManutencao(QWidget* parent, IMensagens& mensagens,
                                                     TConfigIni& config)
    : TfrmBasicoManutencao(parent, mensagens, [&config](TClientDataSet& registros, IMensagens& m) {
          // The base receives a factory because the controller needs the base's own record set.
          // Controle() in the header casts without a check, so this factory must go on making this
          // type.
          return std::make_unique<TControleCaixaResumoManutencao>(registros, m, config);
      }) {
    setWindowTitle("Manutenção Resumo de Caixa");
    TControleCaixaResumoManutencao& c = Controle();
    RegistrarDataSet(c.cdsCaixa);
    RegistrarDataSet(c.cdsOperador);

    auto* filtro = new QWidget(this);
    auto* linha = new QHBoxLayout(filtro);
    cbxCaixa = new QComboBox(filtro);
    cbxOperador = new QComboBox(filtro);
    edtDataInicial = new TEditData(filtro);
    edtDataFinal = new TEditData(filtro);
    btnFiltrar = new QPushButton("Filtrar", filtro);
    linha->addWidget(new QLabel("Caixa", filtro));
    linha->addWidget(cbxCaixa, 1);
    linha->addWidget(new QLabel("Operador", filtro));
    linha->addWidget(cbxOperador, 1);
    linha->addWidget(new QLabel("Data", filtro));
    linha->addWidget(edtDataInicial);
    linha->addWidget(new QLabel("até", filtro));
    linha->addWidget(edtDataFinal);
    linha->addWidget(btnFiltrar);
    PreencherCombo(*cbxCaixa, c.Caixas(), c.IdCaixa);
    PreencherCombo(*cbxOperador, c.Operadores(), c.IdOperador);
    edtDataInicial->SetData(c.DataInicial);
    edtDataFinal->SetData(c.DataFinal);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Position 1 puts the filter after the first item of the base's layout; the totals are added
    // at the end.
    layout->insertWidget(1, filtro);

    auto* totais = new QWidget(this);
    auto* grade = new QGridLayout(totais);
    int i = 0;
    for (const char* rotulo : {"Total Recebido", "Total Vendas", "Total Desconto", "Total Troco",
                               "Total Suprimento", "Total Sangria", "Saldo Total"}) {
        auto* valor = new QLabel(totais);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Four caption and value pairs fit in a row. "Total Sangria" has i = 5, so it goes to row
        // 5 / 4 = 1, with its caption in column (5 % 4) * 2 = 2 and its value in column 3.
        grade->addWidget(new QLabel(rotulo, totais), i / 4, (i % 4) * 2);
        grade->addWidget(valor, i / 4, (i % 4) * 2 + 1);
        lblTotais[rotulo] = valor;
        ++i;
    }
    layout->addWidget(totais);

    // Its "Registros" menu would hold only the hidden actions.
    mnuRegistros->actions().first()->setVisible(false);
    actResumoDia = CriarAcao(c.actResumoDia, this, mensagens);
    actResumoPeriodo = CriarAcao(c.actResumoPeriodo, this, mensagens);
    // Each insertion goes directly before actTelaFechar, so the order of the calls is the order on
    // the bar: day, period, separator, close.
    tbrRegistros->insertAction(actTelaFechar, actResumoDia);
    tbrRegistros->insertAction(actTelaFechar, actResumoPeriodo);
    tbrRegistros->insertSeparator(actTelaFechar);

    c.Focar = [this](TControleCaixaResumoManutencao::TCampo campo) {
        (campo == TControleCaixaResumoManutencao::TCampo::DataInicial ? edtDataInicial : edtDataFinal)
            ->setFocus(Qt::OtherFocusReason);
    };
    // The handler keeps a reference to mensagens, which must therefore outlive the window.
    connect(btnFiltrar, &QPushButton::clicked, this,
            [this, &mensagens] { ExecutarProtegido([this] { Filtrar(); }, mensagens); });
    // The totals have values from the start, before the first filtering.
    MostrarTotais();
}

void TfrmCaixaResumoManutencao::Filtrar() {
    TControleCaixaResumoManutencao& c = Controle();
    c.IdCaixa = IdEscolhido(*cbxCaixa);
    // With no item selected the operator filter falls back to kTodos.
    c.IdOperador =
        cbxOperador->currentIndex() < 0 ? TControleCaixaResumoManutencao::kTodos : IdEscolhido(*cbxOperador);
    c.DataInicial = edtDataInicial->Data();
    c.DataFinal = edtDataFinal->Data();
    // The four criteria must be set before this call and the totals read after it. If it throws,
    // the former totals stay on the screen.
    c.Filtrar();
    MostrarTotais();
}

void TfrmCaixaResumoManutencao::MostrarTotais() {
    // A local copy, because the table below points into it until the loop ends.
    const TCaixaResumoRecord t = Controle().Totais();
    const std::pair<const char*, const Currency*> valores[] = {{"Total Recebido", &t.Vl_Recebido},
                                                               {"Total Vendas", &t.Vl_Vendas},
                                                               {"Total Desconto", &t.Vl_Desconto},
                                                               {"Total Troco", &t.Vl_Troco},
                                                               {"Total Suprimento", &t.Vl_Suprimento},
                                                               {"Total Sangria", &t.Vl_Sangria},
                                                               {"Saldo Total", &t.Vl_Saldo}};
    // The lookup throws for a caption the constructor did not create, so both lists must have the
    // same spelling.
    for (const auto& [rotulo, valor] : valores)
        lblTotais.at(rotulo)->setText(QString::fromStdString(FormatarNumero("###,##0.00", *valor)));
}

}  // namespace pdv

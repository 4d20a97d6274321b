/*
 * Maintains the IBPT table: a list with one extra action, its edit form, and a dialog that runs
 * the import. The list's controller opens the dialog through a hook and learns whether the import
 * succeeded. The import runs inside the dialog's accept() and processes window messages at each
 * row, so clicks arrive while it is still on the stack; `importando_` tells the handlers which
 * situation they are in.
 */
#include "app/ui/ibpt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "app/core/dados/datamodule_conexao.h"
#include "app/ui/busca_codigos.h"
#include "platform/arquivos.h"

namespace pdv {

TfrmIBPTManutencao::TfrmIBPTManutencao(QWidget* parent, IMensagens& mensagens)
    : TfrmBasicoManutencao(parent, mensagens, [](TClientDataSet& ds, IMensagens& m) {
          return std::make_unique<TControleIBPTManutencao>(ds, m);
      }) {
    setObjectName("frmIBPTManutencao");
    setWindowTitle("Manutençã da tabela IBPT");
    ActAtualizarTabela = CriarAcao(Controle().ActAtualizarTabela, this, mensagens);
    ActAtualizarTabela->setToolTip(TControleIBPTManutencao::kDicaAtualizarTabela);
    ActAtualizarTabela->setStatusTip(TControleIBPTManutencao::kDicaAtualizarTabela);
    tbrRegistros->addSeparator();
    tbrRegistros->addAction(ActAtualizarTabela);
    // The first entry of the menu bar is the "Registros" menu made by the base class. value(0)
    // gives null for an empty bar, and menu() gives null for an entry that has no menu.
    if (QMenu* registros =
            mnuRegistros->actions().value(0) ? mnuRegistros->actions().value(0)->menu() : nullptr) {
        registros->addSeparator();
        registros->addAction(ActAtualizarTabela);
    }
    Controle().Atualizar = [] { return TfrmIBPTAtualizar::Atualizar(); };
    // The cast holds because the base class passes its own object, which here is this list.
    FormCadastro = [](TfrmBasicoManutencao& l) -> std::unique_ptr<TfrmBasicoCadastro> {
        return std::make_unique<TfrmIBPTCadastro>(static_cast<TfrmIBPTManutencao&>(l));
    };
}

TfrmIBPTCadastro::TfrmIBPTCadastro(TfrmIBPTManutencao& lista, IMensagens& mensagens)
    : TfrmBasicoCadastro(lista.cdsRegistros, &lista, mensagens),
      lista_(lista),
      controle_(lista.cdsRegistros, Controle()) {
    setObjectName("frmIBPTCadastro");
    setWindowTitle("Cadastro de Código IBPT");
    auto* form = new QFormLayout(tabCadastro);
    // One name serves as the field to bind and as the object name: "EXTIPI" gives "edtEXTIPI". A
    // `maximo` of 0 keeps Qt's own length limit, as the rate fields do.
    auto texto = [&](const char* rotulo, const char* campo, int maximo) {
        auto* e = new QLineEdit(tabCadastro);
        e->setObjectName(QString("edt") + campo);
        if (maximo > 0) e->setMaxLength(maximo);
        Vinculos->Texto(e, campo);
        form->addRow(rotulo, e);
        return e;
    };
    edtCodigo = texto("Código", "ID_CODIGO", 15);
    edtExTIPI = texto("Ex. TIPI", "EXTIPI", 3);
    auto* grpTipo = new QGroupBox("Tipo", tabCadastro);
    auto* lTipo = new QHBoxLayout(grpTipo);
    rbNCM = new QRadioButton("NCM - Mercadoria", grpTipo);
    rbNBS = new QRadioButton("NBS - Serviços", grpTipo);
    lTipo->addWidget(rbNCM);
    lTipo->addWidget(rbNBS);
    // The radio buttons stand for the stored values of TIPO: "0" for NCM and "1" for NBS.
    Vinculos->Opcoes("TIPO", {{rbNCM, "0"}, {rbNBS, "1"}});
    form->addRow(grpTipo);
    edtNacional = texto("Alíq. Nacional", "ALIQ_NACIONAL", 0);
    edtImportado = texto("Alíq. Importado", "ALIQ_IMPORTADO", 0);
    edtEstadual = texto("Alíq. Estadual", "ALIQ_ESTADUAL", 0);
    edtMunicipal = texto("Alíq. Municipal", "ALIQ_MUNICIPAL", 0);
    edtCEST = new QLineEdit(tabCadastro);
    edtCEST->setObjectName("edtCEST");
    edtCEST->setMaxLength(7);
    Vinculos->Texto(edtCEST, "CEST");
    form->addRow("CEST", ComBotao(tabCadastro, edtCEST, btnCEST, "...", "btnCEST"));
    controle_.BuscarCEST = [this] { return TfrmCestBusca::BuscarCEST(this); };
    // Lets the list's controller put the focus on the editor of a given field, which only this
    // form knows.
    lista_.Controle().Focar = [this](const TField& f) { Vinculos->Focar(f); };
    connect(btnCEST, &QPushButton::clicked, this,
            [this] { Protegido([this] { controle_.PesquisarCEST(); }); });
}

// The list lives longer than the form, so the hook must go before the bindings it uses are
// deleted.
TfrmIBPTCadastro::~TfrmIBPTCadastro() { lista_.Controle().Focar = nullptr; }

void TfrmIBPTCadastro::showEvent(QShowEvent* e) {
    // Must come before the base's show step, which focuses the first enabled field. With the key
    // locked, the code, the exception and both radio buttons are passed over and the focus lands
    // on edtNacional.
    const bool chave = controle_.ChaveHabilitada();
    for (QWidget* w : {static_cast<QWidget*>(edtCodigo), static_cast<QWidget*>(edtExTIPI),
                       static_cast<QWidget*>(rbNCM), static_cast<QWidget*>(rbNBS)})
        w->setEnabled(chave);
    TfrmBasicoCadastro::showEvent(e);
}

// The company's state is passed as a function, so the query runs when the import asks for it and
// not when the dialog is built.
TfrmIBPTAtualizar::TfrmIBPTAtualizar(QWidget* owner, IMensagens& mensagens)
    : TfrmBasicoBranco(owner), importacao_(dtmConnection->ADConexaoBD, mensagens, PathApp(), [] {
          return UFDaEmpresa(dtmConnection->ADConexaoBD);
      }) {
    setObjectName("frmIBPTAtualizar");
    setWindowTitle("Atualizar tabela");
    auto* l = new QVBoxLayout(pnlConteudo);
    l->setContentsMargins(0, 0, 0, 0);
    pgcAtualizar = new QTabWidget(pnlConteudo);
    tabGeral = new QWidget(pgcAtualizar);
    auto* lGeral = new QVBoxLayout(tabGeral);
    lGeral->addWidget(new QLabel("Clique no botão de OK para atualizar a tabela de NCM/IBPT", tabGeral));
    pbAtualizar = new QProgressBar(tabGeral);
    pbAtualizar->setValue(0);
    lGeral->addWidget(pbAtualizar);
    lGeral->addStretch();
    tabErros = new QWidget(pgcAtualizar);
    auto* lErros = new QVBoxLayout(tabErros);
    lstErro = new QListWidget(tabErros);
    lstErro->setObjectName("lstErro");
    lErros->addWidget(lstErro);
    pgcAtualizar->addTab(tabGeral, "geral");
    pgcAtualizar->addTab(tabErros, "Erros");
    l->addWidget(pgcAtualizar);
    resize(520, 320);

    importacao_.HabilitarOk = [this](bool v) { btnOK->setEnabled(v); };
    importacao_.AoIniciar = [this](int maximo) {
        MostrarErros();
        pbAtualizar->setRange(0, maximo);
        pbAtualizar->setValue(0);
    };
    // Messages are processed once per row: the only moment "Cancelar" (or
    // closing the window) can be pressed.
    importacao_.Progresso = [this](int posicao, int) {
        pbAtualizar->setValue(posicao);
        QCoreApplication::processEvents();
        return true;
    };
}

// True only after a fully successful import, the one result that ends in accept(). With no active
// window the dialog has no owner.
bool TfrmIBPTAtualizar::Atualizar() {
    auto f = std::make_unique<TfrmIBPTAtualizar>(QApplication::activeWindow());
    return f->exec() == QDialog::Accepted;
}

void TfrmIBPTAtualizar::MostrarErros() {
    lstErro->clear();
    for (const std::string& e : importacao_.lstErro) lstErro->addItem(QString::fromStdString(e));
}

void TfrmIBPTAtualizar::accept() {
    // A second OK can arrive through processEvents() while Executar() is still running; it is
    // dropped so that the import never nests.
    if (importando_) return;
    lstErro->clear();
    importando_ = true;
    TAtualizacaoIBPT::TResultado r;
    try {
        r = importacao_.Executar();
    } catch (...) {
        // With the flag left set, OK would be ignored and the dialog would refuse to close. The
        // error list is filled before the exception goes on to the guard around the button's slot.
        importando_ = false;
        MostrarErros();
        throw;
    }
    importando_ = false;
    MostrarErros();
    // Only success and cancel close the dialog. With errors it stays open on the "Erros" tab, and
    // with Nenhum it stays as it is. The cancel case calls the base's reject(), as this class's
    // own would ask the import to cancel again.
    switch (r) {
        case TAtualizacaoIBPT::TResultado::Sucesso:
            TfrmBasicoBranco::accept();
            break;
        case TAtualizacaoIBPT::TResultado::ComErros:
            pgcAtualizar->setCurrentWidget(tabErros);
            break;
        case TAtualizacaoIBPT::TResultado::Cancelado:
            TfrmBasicoBranco::reject();
            break;
        case TAtualizacaoIBPT::TResultado::Nenhum:
            break;
    }
}

void TfrmIBPTAtualizar::reject() {
    // During the import the loop sees the flag at its next row, rolls back
    // and closes the dialog itself.
    if (importando_) {
        importacao_.Cancelar();
        return;
    }
    importacao_.Cancelar();
    TfrmBasicoBranco::reject();
}

void TfrmIBPTAtualizar::closeEvent(QCloseEvent* e) {
    // The event is refused because Executar() is still using this dialog further down the stack;
    // the Cancelado result closes it once the import returns.
    if (importando_) {
        importacao_.Cancelar();
        e->ignore();
        return;
    }
    TfrmBasicoBranco::closeEvent(e);
}

}  // namespace pdv

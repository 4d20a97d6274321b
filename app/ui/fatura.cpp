/*
 * Builds the dialog that searches orders and service orders and lets the user pick one to bill.
 * Both tabs have the same set of search editors; Executar copies them to the controller's filters
 * before it runs an action, and the grid and footer follow the controller's qryFatura. Escolher
 * accepts the dialog only when Faturar returns true. Column state is kept in colunas_ by
 * lower-case field name, and is saved with the filters and the window's position when the dialog
 * is destroyed. ShowFatura runs it modally and hands back the type and id left in the controller.
 */
#include "app/ui/fatura.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/dados/datamodule_conexao.h"
#include "app/ui/edit_data.h"
#include "app/ui/modelo_dataset.h"
#include "platform/ao_sair.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// On Windows QSettings keeps these under the registry key Software/Sorvanel/Brivo_PDV.
const char* const kOrganizacao = "Sorvanel";
// Restaurar and Salvar open the settings with the same names; changing one loses sight of what was
// saved under it.
const char* const kAplicacao = "Brivo_PDV";
const char* const kGrupo = "Parametros/Form/FrmFatura";

// The section after the semicolon formats negative amounts, as in -1.234,50.
constexpr const char* kMascaraValor = ",0.00;-,0.00";
const char* const kDicaCliente = "Digite qq parte do Nome, Apelido, CNPJ e tecle ENTER... ";

// The results, with Situacao as its text.
class TModeloFatura : public TModeloDataSet {
  public:
    using TModeloDataSet::TModeloDataSet;
    // Replaces only the display text of Situacao; other roles and columns go to the base model.
    // The row is checked against rowCount() before the dataset is read.
    QVariant data(const QModelIndex& index, int role) const override {
        const TField* f = Campo(index.column());
        if (role == Qt::DisplayRole && f && f->FieldName == "Situacao" && index.row() < rowCount())
            return QString::fromStdString(
                TextoSituacaoFatura(DataSet().ValorNaLinha(index.row(), *f).AsString()));
        return TModeloDataSet::data(index, role);
    }
};

bool EhEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    // The cast holds only for key events, so the type test has to come first.
    auto* k = static_cast<QKeyEvent*>(e);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier;
}

}  // namespace

// The order matters: widgets first, then signals and callbacks, then the saved settings, which are
// read into the filters. The controller starts last, so its start sees the filters the user left.
TFrmFatura::TFrmFatura(QWidget* owner, TConexao& conexao, IMensagens& mensagens)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      TfrmBasico(static_cast<QWidget&>(*this)),
      controle_(conexao, mensagens),
      mensagens_(mensagens) {
    setObjectName("FrmFatura");
    setWindowTitle("Faturar CFe");
    setModal(true);
    resize(900, 520);
    RegistrarDataSet(controle_.qryFatura);

    auto* layout = new QVBoxLayout(this);
    pgcFatura = new QTabWidget(this);
    pgcFatura->setObjectName("pgcFatura");
    Pedidos = MontarAba("Pedido", "Pedidos", "Pedido", "Exibir também os Pedidos já faturados");
    OS = MontarAba("OS", "Ordem de Serviço", "OS", "Exibir também as O.S. já faturadas");
    layout->addWidget(pgcFatura);

    grdFatura = new QTableView(this);
    grdFatura->setObjectName("grdFatura");
    ConfigurarGrade(*grdFatura, controle_.qryFatura, new TModeloFatura(controle_.qryFatura));
    grdFatura->horizontalHeader()->setStretchLastSection(false);
    // Lets eventFilter see Enter before the table's own key handling does.
    grdFatura->installEventFilter(this);
    layout->addWidget(grdFatura, 1);

    lblRodape = new QLabel(this);
    lblRodape->setObjectName("lblRodape");
    layout->addWidget(lblRodape);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnFaturar = new QPushButton("&Faturar", this);
    btnFaturar->setObjectName("btnFaturar");
    btnFechar = new QPushButton("Fe&char", this);
    btnFechar->setObjectName("btnFechar");
    for (QPushButton* b : {btnFaturar, btnFechar}) {
        // In a QDialog, Enter presses an auto-default button. This is off so that Enter in a date
        // editor, for example, does not bill or close.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);

    connect(btnFaturar, &QPushButton::clicked, this, [this] { Escolher(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { reject(); });
    connect(grdFatura, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) Escolher();
    });
    connect(pgcFatura, &QTabWidget::currentChanged, this, [this](int i) {
        // Page 1 is the service orders because MontarAba is called for the orders first.
        // LerCampos, run by Executar, has already set Aba when MudarAba is called.
        Executar([&] { controle_.MudarAba(i == 1 ? TAbaFatura::OrdemServico : TAbaFatura::Pedidos); });
    });
    // The grid's columns: a header menu shows or hides each; widths are kept.
    QHeaderView* cabecalho = grdFatura->horizontalHeader();
    cabecalho->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cabecalho, &QHeaderView::customContextMenuRequested, this, [this, cabecalho](const QPoint& p) {
        QMenu menu(this);
        auto* modelo = static_cast<TModeloDataSet*>(grdFatura->model());
        for (int c = 0; c < modelo->columnCount(); ++c) {
            QAction* a = menu.addAction(modelo->headerData(c, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!grdFatura->isColumnHidden(c));
            // The index is captured by value because the loop moves on. The local menu outlives
            // these slots, since exec() blocks until it closes.
            connect(a, &QAction::toggled, this, [this, c](bool v) {
                grdFatura->setColumnHidden(c, !v);
                GuardarColuna(c);
            });
        }
        menu.exec(cabecalho->mapToGlobal(p));
    });
    // This also fires when code sets a width, which is why AplicarColunas raises a flag that
    // GuardarColuna tests.
    connect(cabecalho, &QHeaderView::sectionResized, this, [this](int c, int, int) { GuardarColuna(c); });
    // The header makes its sections again when the searches change the columns.
    connect(cabecalho, &QHeaderView::sectionCountChanged, this, [this] { AplicarColunas(); });
    // A reset can bring other fields under the same number of columns, which sectionCountChanged
    // would not report.
    connect(grdFatura->model(), &QAbstractItemModel::modelReset, this, [this] { AplicarColunas(); });
    // The footer is redone only on Reiniciado, not on other notifications. The returned id is kept
    // so that the destructor can take this observer off again.
    observador_ = controle_.qryFatura.AddObserver([this](const TNotificacao& n) {
        if (n.Evento == TEventoDados::Reiniciado) MostrarRodape();
    });
    // Whichever field the controller names, the focus goes to the end date of the current tab.
    controle_.Focar = [this](TControleFatura::TCampo) {
        Campos(controle_.Aba).edtAte->setFocus(Qt::OtherFocusReason);
    };

    // FL and LC start hidden.
    colunas_["filial"].Visivel = false;
    colunas_["local"].Visivel = false;
    // Comes after the two defaults above, which a saved visibility may override, and before
    // LerCampos, which reads the restored editors.
    Restaurar();
    LerCampos();
    try {
        controle_.Iniciar();
    } catch (...) {
        // When a constructor throws, its destructor does not run, so the grid has to be freed here
        // before the controller and its dataset are destroyed.
        LiberarGrade();
        throw;
    }
    MostrarRodape();
}

// The settings are saved while the grid still exists, because Salvar reads its row height. The
// observer and Focar are removed because both capture this dialog.
TFrmFatura::~TFrmFatura() {
    Salvar();
    LiberarGrade();
    controle_.qryFatura.RemoveObserver(observador_);
    controle_.Focar = nullptr;
}

void TFrmFatura::LiberarGrade() {
    // The grid's model watches the results, which are the controller's and
    // go before the dialog's children do.
    delete grdFatura;
    // With the pointer cleared, a second call deletes null, which does nothing.
    grdFatura = nullptr;
}

// Builds one tab and returns pointers to its widgets, which Qt's parent ownership frees with the
// page. The suffix completes each object name, so "edtCliente" with "OS" gives edtClienteOS.
// Restaurar and Salvar use these names as settings keys, so renaming a widget loses its saved
// value.
TFrmFatura::TAbaCampos TFrmFatura::MontarAba(const char* sufixo, const char* titulo, const char* rotuloNumero,
                                             const char* faturados) {
    const std::string s = sufixo;
    auto nome = [&](const char* prefixo) { return QString::fromStdString(prefixo + s); };
    TAbaCampos a;
    a.Pagina = new QWidget(pgcFatura);
    a.Pagina->setObjectName(nome("ts"));
    auto* h = new QHBoxLayout(a.Pagina);

    auto* rapida = new QGroupBox("Localização rápida", a.Pagina);
    auto* g = new QGridLayout(rapida);
    a.edtNumero = new QLineEdit(rapida);
    a.edtNumero->setObjectName(nome("edt"));
    a.edtCliente = new QLineEdit(rapida);
    a.edtCliente->setObjectName(nome("edtCliente"));
    a.edtCliente->setToolTip(kDicaCliente);
    a.edtCliente->setPlaceholderText(kDicaCliente);
    g->addWidget(new QLabel(rotuloNumero, rapida), 0, 0);
    g->addWidget(a.edtNumero, 0, 1);
    g->addWidget(new QLabel("Cliente", rapida), 1, 0);
    g->addWidget(a.edtCliente, 1, 1);
    h->addWidget(rapida, 2);

    auto* porData = new QGroupBox("Localização por Data", a.Pagina);
    auto* d = new QGridLayout(porData);
    a.chkDe = new QCheckBox("de", porData);
    a.chkDe->setObjectName(nome("chkDe"));
    a.edtDe = new QDateEdit(porData);
    a.edtDe->setObjectName(nome("edtDe"));
    a.chkAte = new QCheckBox("até", porData);
    a.chkAte->setObjectName(nome("chkAte"));
    a.edtAte = new QDateEdit(porData);
    a.edtAte->setObjectName(nome("edtAte"));
    for (QDateEdit* e : {a.edtDe, a.edtAte}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat("dd/MM/yyyy");
        e->setDate(ParaQDate(Hoje()));
        // Matches the unticked boxes. From here on the toggled signals keep each editor in step
        // with its box, also when Restaurar ticks one.
        e->setEnabled(false);
    }
    connect(a.chkDe, &QCheckBox::toggled, a.edtDe, &QWidget::setEnabled);
    connect(a.chkAte, &QCheckBox::toggled, a.edtAte, &QWidget::setEnabled);
    a.btnLocalizar = new QPushButton("&Localizar", porData);
    a.btnLocalizar->setObjectName(nome("btnLocalizar"));
    a.btnLocalizar->setAutoDefault(false);
    d->addWidget(a.chkDe, 0, 0);
    d->addWidget(a.edtDe, 0, 1);
    d->addWidget(a.chkAte, 1, 0);
    d->addWidget(a.edtAte, 1, 1);
    d->addWidget(a.btnLocalizar, 0, 2, 2, 1);
    h->addWidget(porData, 1);

    a.chkFaturados = new QCheckBox(faturados, a.Pagina);
    a.chkFaturados->setObjectName(nome("chkFaturados"));
    h->addWidget(a.chkFaturados);

    for (QLineEdit* e : {a.edtNumero, a.edtCliente}) e->installEventFilter(this);
    connect(a.btnLocalizar, &QPushButton::clicked, this,
            [this] { Executar([this] { controle_.LocalizarPorData(); }); });
    pgcFatura->addTab(a.Pagina, titulo);
    return a;
}

// Reads both tabs, not just the one in front, so neither filter lags behind its editors. The tab
// in use is derived from the page index, so it depends on the order in which the pages were added.
void TFrmFatura::LerCampos() {
    controle_.Aba = pgcFatura->currentIndex() == 1 ? TAbaFatura::OrdemServico : TAbaFatura::Pedidos;
    for (TAbaFatura aba : {TAbaFatura::Pedidos, TAbaFatura::OrdemServico}) {
        const TAbaCampos& c = Campos(aba);
        TFiltroFatura& f = aba == TAbaFatura::Pedidos ? controle_.FiltroPedido : controle_.FiltroOS;
        f.Numero = c.edtNumero->text().toStdString();
        f.Cliente = c.edtCliente->text().toStdString();
        f.UsaDe = c.chkDe->isChecked();
        f.UsaAte = c.chkAte->isChecked();
        // The dates are copied even when their boxes are unticked; UsaDe and UsaAte carry the
        // ticks separately.
        f.De = DeQDate(c.edtDe->date());
        f.Ate = DeQDate(c.edtAte->date());
        f.ExibirFaturados = c.chkFaturados->isChecked();
    }
}

// The editors are read just before the action, so it works on what is on the screen. Both steps
// run inside ExecutarProtegido, so an error while reading is handled like one in the action.
void TFrmFatura::Executar(const std::function<void()>& f) {
    ExecutarProtegido(
        [&] {
            LerCampos();
            f();
        },
        mensagens_);
}

void TFrmFatura::Escolher() {
    bool escolhido = false;
    // If Faturar throws, the assignment does not happen and escolhido stays false, so the dialog
    // is not accepted.
    Executar([&] { escolhido = controle_.Faturar(); });
    if (escolhido) {
        controle_.FormClose();
        accept();
    }
}

// QDialog also brings Esc and the title bar's close button here, so Fechar is called on those ways
// out as well as from the Fechar button.
void TFrmFatura::reject() {
    controle_.Fechar();
    QDialog::reject();
}

// Enter bills from the grid and searches from the number or customer editor of the current tab.
// Returning true consumes the key, so neither the widget nor the dialog handles it again.
bool TFrmFatura::eventFilter(QObject* o, QEvent* e) {
    if (EhEnter(e)) {
        const TAbaCampos& c = Campos(controle_.Aba);
        if (o == grdFatura) {
            Escolher();
            return true;
        }
        if (o == c.edtNumero) {
            Executar([this] { controle_.EnterNumero(); });
            return true;
        }
        if (o == c.edtCliente) {
            Executar([this] { controle_.EnterCliente(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmFatura::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    QWidget* foco = focoInicial_.isEmpty() ? nullptr : findChild<QWidget*>(focoInicial_);
    // The saved focus is used only if that widget is found, enabled and visible. A saved edtAteOS,
    // for example, is passed over while the orders tab is in front, and the number editor takes
    // the focus.
    if (!foco || !foco->isEnabled() || !foco->isVisible()) foco = Campos(controle_.Aba).edtNumero;
    foco->setFocus(Qt::OtherFocusReason);
}

void TFrmFatura::MostrarRodape() {
    const TRodapeFatura r = controle_.Rodape();
    auto v = [](const Currency& c) { return FormatarNumero(kMascaraValor, c); };
    lblRodape->setText(QString::fromStdString(
        "Registros: " + std::to_string(r.Linhas) + "    Produtos: " + v(r.Produtos) +
        "    Serviços: " + v(r.Servicos) + "    Desconto: " + v(r.Desconto) + "    Total: " + v(r.Total)));
}

// Finds each column's state by field name, so it holds wherever a search places the column.
// Columns without an entry are left as they are.
void TFrmFatura::AplicarColunas() {
    auto* modelo = static_cast<TModeloDataSet*>(grdFatura->model());
    // While this is set, GuardarColuna returns at once; otherwise the changes made in this loop
    // would be stored as if the user had made them.
    aplicandoColunas_ = true;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        const TField* f = modelo->Campo(c);
        auto it = f ? colunas_.find(MinusculasPt(f->FieldName)) : colunas_.end();
        if (it == colunas_.end()) continue;
        grdFatura->setColumnHidden(c, !it->second.Visivel);
        // A width of 0 means none was kept, and the grid's own width stands.
        if (it->second.Largura > 0) grdFatura->setColumnWidth(c, it->second.Largura);
    }
    aplicandoColunas_ = false;
}

void TFrmFatura::GuardarColuna(int coluna) {
    if (aplicandoColunas_) return;
    const TField* f = static_cast<TModeloDataSet*>(grdFatura->model())->Campo(coluna);
    if (!f) return;
    // The name is lower-cased as in AplicarColunas, so Situacao and SITUACAO share an entry. The
    // entry is created on first use.
    TColuna& col = colunas_[MinusculasPt(f->FieldName)];
    col.Visivel = !grdFatura->isColumnHidden(coluna);
    // Qt reports width 0 for a hidden column, so the width is kept only while the column shows.
    // One hidden at 120 still has 120 stored.
    if (col.Visivel && grdFatura->columnWidth(coluna) > 0) col.Largura = grdFatura->columnWidth(coluna);
}

void TFrmFatura::Restaurar() {
    QSettings s(kOrganizacao, kAplicacao);
    s.beginGroup(kGrupo);
    for (const TAbaCampos* c : {&Pedidos, &OS}) {
        for (QCheckBox* b : {c->chkDe, c->chkAte, c->chkFaturados})
            b->setChecked(s.value(b->objectName(), b->isChecked()).toBool());
        for (QDateEdit* d : {c->edtDe, c->edtAte}) {
            const QDate data = s.value(d->objectName(), d->date()).toDate();
            // A saved value that is not a valid date is skipped, and the date already in the
            // editor stays.
            if (data.isValid()) d->setDate(data);
        }
        for (QLineEdit* e : {c->edtNumero, c->edtCliente}) e->setText(s.value(e->objectName()).toString());
    }
    // The filters are restored first, because a saved page of 1 fires currentChanged, which reads
    // them and calls MudarAba. The clamp turns a saved 5 into 1 and -1 into 0.
    pgcFatura->setCurrentIndex(std::clamp(s.value("pgcFatura/ActivePage", 0).toInt(), 0, 1));
    const int altura = s.value("grdFatura/RowHeight", 0).toInt();
    if (altura > 0) grdFatura->verticalHeader()->setDefaultSectionSize(altura);
    s.beginGroup("grdFatura/Colunas");
    for (const QString& campo : s.childGroups()) {
        // A missing Visible or Width keeps what the entry already holds, such as the hidden
        // default of filial.
        TColuna& col = colunas_[MinusculasPt(campo.toStdString())];
        col.Visivel = s.value(campo + "/Visible", col.Visivel).toBool();
        col.Largura = s.value(campo + "/Width", col.Largura).toInt();
    }
    // Leaves the columns' group; without this the size and position below would be looked up
    // inside it.
    s.endGroup();
    // Size and position each need both of their values, and a size that is not positive is
    // ignored.
    if (s.contains("Width") && s.contains("Height")) {
        const int l = s.value("Width").toInt(), a = s.value("Height").toInt();
        if (l > 0 && a > 0) resize(l, a);
    }
    if (s.contains("Left") && s.contains("Top")) move(s.value("Left").toInt(), s.value("Top").toInt());
    // Only the name is kept here. showEvent sets the focus, once the widgets are visible.
    focoInicial_ = s.value("ActiveControl").toString();
    s.endGroup();
}

// Writes the same group and keys that Restaurar reads, so the two must change together. It runs
// from the destructor, so a cancelled dialog is saved too.
void TFrmFatura::Salvar() {
    QSettings s(kOrganizacao, kAplicacao);
    s.beginGroup(kGrupo);
    for (const TAbaCampos* c : {&Pedidos, &OS}) {
        for (QCheckBox* b : {c->chkDe, c->chkAte, c->chkFaturados})
            s.setValue(b->objectName(), b->isChecked());
        for (QDateEdit* d : {c->edtDe, c->edtAte}) s.setValue(d->objectName(), d->date());
        for (QLineEdit* e : {c->edtNumero, c->edtCliente}) s.setValue(e->objectName(), e->text());
    }
    s.setValue("pgcFatura/ActivePage", pgcFatura->currentIndex());
    s.setValue("grdFatura/RowHeight", grdFatura->verticalHeader()->defaultSectionSize());
    for (const auto& [campo, col] : colunas_) {
        // QSettings treats the slashes as nested groups, so filial becomes a subgroup that
        // Restaurar finds through childGroups().
        const QString chave = "grdFatura/Colunas/" + QString::fromStdString(campo);
        s.setValue(chave + "/Visible", col.Visivel);
        s.setValue(chave + "/Width", col.Largura);
    }
    s.setValue("Left", pos().x());
    s.setValue("Top", pos().y());
    s.setValue("Width", width());
    s.setValue("Height", height());
    QWidget* foco = focusWidget();
    // With no focused child an empty name is stored, and the next showing falls back to the number
    // editor.
    s.setValue("ActiveControl", foco && isAncestorOf(foco) ? foco->objectName() : QString());
    s.endGroup();
}

// Throws before touching resultado when the connection module does not exist.
void TFrmFatura::ShowFatura(QWidget* owner, int serie, int numero, TResultadoFatura& resultado) {
    if (!dtmConnection) throw EDatabaseError("O módulo de conexão com o banco de dados não foi criado!");
    TFrmFatura f(owner, dtmConnection->ADConexaoBD);
    TControleFatura& c = f.Controle();
    // Set after the constructor, and so after Iniciar, but before exec() lets the user choose.
    c.FSerieCFE = serie;
    c.FNumeroCFE = numero;
    // Declared after the dialog, so it is destroyed first and reads the controller while that
    // still exists. It also fills resultado after a cancel or when exec() throws.
    TAoSair leitura([&c, &resultado] { resultado = {c.FTipoOSPedido, c.FID}; });
    f.exec();
}

}  // namespace pdv

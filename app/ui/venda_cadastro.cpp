/*
 * Draws the sale screen and carries keys, clicks and text between its widgets and TControleVenda,
 * which holds the sale's state. Input goes in through Tecla, SetDigitacao, SelecionarItem and the
 * actions; changes come back through OnTela and OnDigitacao, which refresh the labels, the item
 * list and the entry line. The window is also the controller's IDialogosVenda, so requests for
 * discounts, searches and the invoice open here as child dialogs. ShowVenda builds the window,
 * starts the controller, then runs the window modally.
 */
#include "app/ui/venda_cadastro.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "app/core/dados/datamodule_conexao.h"
#include "app/ui/busca_retaguarda.h"
#include "app/ui/caixa_venda.h"
#include "app/ui/fatura.h"
#include "app/ui/item_desconto_acrescimo.h"
#include "platform/ao_sair.h"

namespace pdv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The label belongs to pai; pontos is a point size that callers have already scaled to the screen.
QLabel* Rotulo(QWidget* pai, const char* nome, int pontos, bool negrito = false) {
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    QFont f = l->font();
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    l->setFont(f);
    return l;
}

}  // namespace

// The order matters: the controller must exist before MontarTela, which reads its actions, and the
// widgets must exist before the callbacks are set, because those write to them. FormCreate comes
// after both, so anything it reports finds a complete screen.
TfrmVendaCadastro::TfrmVendaCadastro(QWidget* owner, const TModulosVenda& modulos, TConfigIni& config,
                                     IMensagens& mensagens, IMensagemStatus& status)
    : QDialog(owner,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      TfrmBasico(static_cast<QWidget&>(*this)),
      mensagens_(mensagens) {
    setWindowTitle("Venda");
    setModal(true);
    // The screen is laid out for 600 pixels of height.
    if (QScreen* s = screen()) escala_ = std::max(0.5, s->geometry().height() / 600.0);
    // Built even when the modules bring their own cash register, and before the controller, which
    // receives a reference. Being declared ahead of controle_, it is also destroyed after it.
    caixa_ = std::make_unique<TCaixaVendaQt>(this);
    ICaixaVenda& caixa = modulos.Caixa ? *modulos.Caixa : *caixa_;
    // Fiscal, Tef and Pagamento are dereferenced without a check, so the modules must supply them;
    // Caixa alone has a fallback.
    controle_ = std::make_unique<TControleVenda>(
        TServicosVenda{*modulos.Fiscal, *modulos.Tef, caixa, *modulos.Pagamento, *this, dtmConnection},
        mensagens, status, config);
    MontarTela();
    controle_->OnTela = [this] { Mostrar(); };
    controle_->OnDigitacao = [this](TAjusteDigitacao a) { MostrarDigitacao(a); };
    controle_->FormCreate();
    // Paints the first state even if FormCreate raised no OnTela.
    Mostrar();
}

// The controller is destroyed after this body has run, with the window already coming down.
// Clearing the callbacks first keeps it from calling into widgets and actions of a half-destroyed
// screen.
TfrmVendaCadastro::~TfrmVendaCadastro() {
    controle_->OnTela = nullptr;
    controle_->OnDigitacao = nullptr;
    for (TAcao* a : controle_->Acoes()) a->OnChange = nullptr;
}

void TfrmVendaCadastro::ShowVenda(QWidget* owner, const TModulosVenda& modulos) {
    TfrmVendaCadastro f(owner, modulos);
    // Runs before the window is registered or shown, so an exception here goes straight to the
    // caller with nothing to undo.
    f.controle_->Iniciar();
    // The sale whose screen is shown, for the wizard and the order take-over.
    DefinirVendaEmExibicao(f.controle_.get());
    // Declared after f and so destroyed before it: the registered pointer is cleared while the
    // controller it points to still exists.
    TAoSair emExibicao([] { DefinirVendaEmExibicao(nullptr); });
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    f.exec();
}

// Gives null for an unknown name, whereas MontarBotoes uses at(), which throws.
QAction* TfrmVendaCadastro::Acao(const std::string& nome) const {
    auto it = acoes_.find(nome);
    return it == acoes_.end() ? nullptr : it->second;
}

void TfrmVendaCadastro::MontarTela() {
    // Base font size in points, ten at 600 pixels of height. A height of 1080 gives a scale of 1.8
    // and a base of 18; 768 gives 1.28 and, truncated, 12. The scale has a floor of 0.5, hence a
    // base of at least 5.
    const int base = static_cast<int>(10 * escala_);
    auto* layout = new QVBoxLayout(this);

    // The company header.
    auto* cabecalho = new QWidget(this);
    auto* hc = new QHBoxLayout(cabecalho);
    imgLogo = new QLabel(cabecalho);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setFixedSize(static_cast<int>(120 * escala_), static_cast<int>(60 * escala_));
    // The logo is stretched to the fixed box, whatever its own proportions.
    imgLogo->setScaledContents(true);
    auto* empresa = new QVBoxLayout;
    lblEmpresaFantasia = Rotulo(cabecalho, "lblEmpresaFantasia", base + 6, true);
    lblEmpresaDadosGerais = Rotulo(cabecalho, "lblEmpresaDadosGerais", base);
    empresa->addWidget(lblEmpresaFantasia);
    empresa->addWidget(lblEmpresaDadosGerais);
    lblCaixaNumero = Rotulo(cabecalho, "lblCaixaNumero", base + 6, true);
    hc->addWidget(imgLogo);
    hc->addLayout(empresa, 1);
    hc->addWidget(lblCaixaNumero);
    layout->addWidget(cabecalho);

    // The big product line.
    pnlProdutoDescricao = new QWidget(this);
    pnlProdutoDescricao->setObjectName("pnlProdutoDescricao");
    pnlProdutoDescricao->setAutoFillBackground(true);
    auto* hp = new QHBoxLayout(pnlProdutoDescricao);
    lblProdutoDescricao = Rotulo(pnlProdutoDescricao, "lblProdutoDescricao", base + 14, true);
    lblProdutoDescricao->setAlignment(Qt::AlignCenter);
    hp->addWidget(lblProdutoDescricao);
    layout->addWidget(pnlProdutoDescricao);

    // The last item and the sub-total, beside the receipt.
    auto* meio = new QHBoxLayout;
    pnlUltimoItem = new QWidget(this);
    auto* g = new QGridLayout(pnlUltimoItem);
    const char* titulos[] = {"Código", "Quantidade", "Valor Unitário", "Valor Total", "Sub-Total"};
    // Addresses of the label members, so the loop can fill them. The three arrays run in parallel
    // and must keep the same order and length.
    QLabel** valores[] = {&lblProdutoCodigo, &lblProdutoQuantidade, &lblProdutoValorUnitario,
                          &lblProdutoValorTotal, &lblSubTotal};
    const char* nomes[] = {"lblProdutoCodigo", "lblProdutoQuantidade", "lblProdutoValorUnitario",
                           "lblProdutoValorTotal", "lblSubTotal"};
    // Each entry takes two grid rows, caption above value: entry 0 uses rows 0 and 1, entry 4 uses
    // 8 and 9. Entry 4, the sub-total, gets base + 16 instead of base + 8.
    for (int i = 0; i < 5; ++i) {
        g->addWidget(Rotulo(pnlUltimoItem, "", base), i * 2, 0);
        // Rotulo's result went straight into the grid, so the caption label is fetched back from
        // its cell to set the text.
        static_cast<QLabel*>(g->itemAtPosition(i * 2, 0)->widget())->setText(QString::fromUtf8(titulos[i]));
        *valores[i] = Rotulo(pnlUltimoItem, nomes[i], base + (i == 4 ? 16 : 8), true);
        (*valores[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(*valores[i], i * 2 + 1, 0);
    }
    meio->addWidget(pnlUltimoItem, 2);
    pnlCupom = new QWidget(this);
    auto* vc = new QVBoxLayout(pnlCupom);
    auto* numero = new QHBoxLayout;
    lblNFCeNumero = Rotulo(pnlCupom, "lblNFCeNumero", base, true);
    lblNFCeDataHora = Rotulo(pnlCupom, "lblNFCeDataHora", base);
    numero->addWidget(lblNFCeNumero);
    numero->addStretch();
    numero->addWidget(lblNFCeDataHora);
    vc->addLayout(numero);
    gridItens = new QListWidget(pnlCupom);
    gridItens->setObjectName("gridItens");
    // A click can still select a row, but the keyboard focus stays with the entry line.
    gridItens->setFocusPolicy(Qt::NoFocus);
    QFont fg = gridItens->font();
    fg.setFamily("monospace");
    fg.setPointSizeF(base);
    gridItens->setFont(fg);
    vc->addWidget(gridItens, 1);
    meio->addWidget(pnlCupom, 3);
    layout->addLayout(meio, 1);
    // The row is -1 when the list has no current item; there is nothing to select in the
    // controller then.
    connect(gridItens, &QListWidget::currentRowChanged, this, [this](int linha) {
        if (linha >= 0) controle_->SelecionarItem(linha);
    });

    // The entry line.
    pnlDigitacao = new QWidget(this);
    auto* hd = new QHBoxLayout(pnlDigitacao);
    edtDigitacao = new QLineEdit(pnlDigitacao);
    edtDigitacao->setObjectName("edtDigitacao");
    QFont fd = edtDigitacao->font();
    fd.setPointSizeF(base + 8);
    edtDigitacao->setFont(fd);
    // The filter gets keys before the line edit does, which lets the controller decide what is
    // inserted.
    edtDigitacao->installEventFilter(this);
    edtDigitacao->setContextMenuPolicy(Qt::NoContextMenu);
    lblMensagem = Rotulo(pnlDigitacao, "lblMensagem", base + 4, true);
    hd->addWidget(edtDigitacao, 1);
    hd->addWidget(lblMensagem, 1);
    layout->addWidget(pnlDigitacao);
    // Keeps the controller's copy equal to the entry for every change, including those made by the
    // edit itself, such as a Backspace that TeclaDigitacao lets through.
    connect(edtDigitacao, &QLineEdit::textChanged, this,
            [this](const QString& t) { controle_->SetDigitacao(t.toStdString()); });

    auto* barra = new QWidget(this);
    MontarBotoes(barra);
    layout->addWidget(barra);
}

// Wraps each controller action in a QAction and indexes it by name; the toolbar and the cash menu
// then pick theirs from that index.
void TfrmVendaCadastro::MontarBotoes(QWidget* barra) {
    auto* hb = new QHBoxLayout(barra);
    for (TAcao* a : controle_->Acoes()) {
        QAction* qa = CriarAcao(*a, this, mensagens_);
        // Adding the action to the window itself lets its shortcut work wherever the focus is
        // inside it.
        addAction(qa);
        acoes_[a->Nome] = qa;
    }
    for (const char* nome : {"actVendaAbrirFechar", "actVendaCancelarItem", "actVendaCancelar",
                             "actItemDesconto", "actItemAcrescimo", "actPesquisarProduto",
                             "actPesquisarCliente", "ActFaturarPedido", "actTEFAdministracao"}) {
        auto* b = new QToolButton(barra);
        // at() throws for a missing name, so Acoes() must contain each name used here and in the
        // menu below. The match is case-sensitive: "ActFaturarPedido" really starts with a
        // capital.
        b->setDefaultAction(acoes_.at(nome));
        b->setFocusPolicy(Qt::NoFocus);
        hb->addWidget(b);
    }
    popMenuCaixa = new QMenu(this);
    popMenuCaixa->setObjectName("popMenuCaixa");
    popMenuCaixa->addAction(acoes_.at("actCaixaAbrir"));
    popMenuCaixa->addAction(acoes_.at("actCaixaFechar"));
    popMenuCaixa->addSeparator();
    popMenuCaixa->addAction(acoes_.at("actSangria"));
    popMenuCaixa->addAction(acoes_.at("actSuprimento"));
    btnCaixa = new QToolButton(barra);
    btnCaixa->setObjectName("btnCaixa");
    btnCaixa->setText("Caixa");
    btnCaixa->setFocusPolicy(Qt::NoFocus);
    // popup() returns at once, unlike exec(); the menu opens at the mouse position.
    connect(btnCaixa, &QToolButton::clicked, this, [this] { popMenuCaixa->popup(QCursor::pos()); });
    hb->addWidget(btnCaixa);
    hb->addStretch();
    swVendeOffLine = new QCheckBox("On-Line", barra);
    swVendeOffLine->setObjectName("swVendeOffLine");
    // Set before the signal is connected, so the initial state does not reach the controller.
    swVendeOffLine->setChecked(true);
    swVendeOffLine->setEnabled(false);
    // Checked means on-line while the controller stores off-line, hence the negation: unticking
    // passes true.
    connect(swVendeOffLine, &QCheckBox::toggled, this,
            [this](bool ligado) { Protegido([&] { controle_->SetVendeOffLine(!ligado); }); });
    hb->addWidget(swVendeOffLine);
}

// Copies the controller's whole screen state into the widgets. It holds no state of its own, so it
// can be called after any change.
void TfrmVendaCadastro::Mostrar() {
    const TTelaVenda& t = controle_->Tela();
    lblEmpresaFantasia->setText(Q(t.EmpresaFantasia));
    lblEmpresaDadosGerais->setText(Q(t.EmpresaDadosGerais));
    lblCaixaNumero->setText(Q(t.CaixaNumero));
    lblProdutoDescricao->setText(Q(t.ProdutoDescricao));
    switch (t.CorProduto) {
        case TCorProdutoVenda::Livre:
            pnlProdutoDescricao->setStyleSheet("background-color: white; color: green;");
            break;
        case TCorProdutoVenda::Fechado:
            pnlProdutoDescricao->setStyleSheet("background-color: red; color: white;");
            break;
        case TCorProdutoVenda::Normal:
            pnlProdutoDescricao->setStyleSheet("background-color: white; color: black;");
            break;
    }
    lblProdutoCodigo->setText(Q(t.ProdutoCodigo));
    lblProdutoQuantidade->setText(Q(t.ProdutoQuantidade));
    lblProdutoValorUnitario->setText(Q(t.ProdutoValorUnitario));
    lblProdutoValorTotal->setText(Q(t.ProdutoValorTotal));
    lblSubTotal->setText(Q(t.SubTotal));
    lblNFCeNumero->setText(Q(t.NFCeNumero));
    lblNFCeDataHora->setText(Q(t.NFCeDataHora));
    lblMensagem->setText(Q(t.Mensagem));
    // Outside a sale these three panels are hidden, and the entry line with them; that is why the
    // focus calls elsewhere test isVisible() first.
    for (QWidget* w : {pnlUltimoItem, pnlCupom, pnlDigitacao}) w->setVisible(t.Vendendo);
    // The file is read while the label still has no picture; once one is loaded, later refreshes
    // skip the disk.
    if (!t.ArquivoLogo.empty() && imgLogo->pixmap().isNull()) imgLogo->setPixmap(QPixmap(Q(t.ArquivoLogo)));
    swVendeOffLine->setText(t.VendeOffLine ? "Off-Line" : "On-Line");
    MostrarGrade();
}

// Rebuilds the list from the controller's rows, two text lines per item, then marks the data set's
// current record.
void TfrmVendaCadastro::MostrarGrade() {
    const auto linhas = controle_->LinhasGrade();
    // clear() and setCurrentRow() would emit currentRowChanged and send SelecionarItem back to the
    // controller in the middle of its own refresh.
    const QSignalBlocker bloqueio(gridItens);
    gridItens->clear();
    for (const auto& l : linhas) {
        gridItens->addItem(Q(l.Item + " " + l.Produto + " " + l.Descricao + "\n     " + l.Quantidade + " " +
                             l.Unidade + " X " + l.ValorUnitario + "   " + l.ValorTotal + "   " +
                             l.Aliquota));
    }
    const TClientDataSet& itens = controle_->cdsNFeItem;
    if (itens.Active() && itens.RecNo() > 0) {
        // RecNo counts from 1 and list rows from 0, so record 3 is row 2; a RecNo of 0 leaves the
        // list without a selection.
        gridItens->setCurrentRow(itens.RecNo() - 1);
        gridItens->scrollToItem(gridItens->currentItem());
    }
}

void TfrmVendaCadastro::MostrarDigitacao(TAjusteDigitacao ajuste) {
    const QString texto = Q(controle_->Digitacao());
    // Skipping an equal text avoids a needless textChanged back to the controller and keeps the
    // cursor where it is, since setText moves it to the end.
    if (edtDigitacao->text() != texto) edtDigitacao->setText(texto);
    switch (ajuste) {
        case TAjusteDigitacao::Limpar:
            if (edtDigitacao->isVisible()) edtDigitacao->setFocus();
            break;
        case TAjusteDigitacao::SelecionarTudo:
            edtDigitacao->selectAll();
            break;
        case TAjusteDigitacao::CursorNoFim:
            // False moves the cursor without selecting, so the next character is appended.
            edtDigitacao->end(false);
            if (edtDigitacao->isVisible()) edtDigitacao->setFocus();
            break;
    }
}

// Turns a key press into one character for the controller and applies its answer. True means the
// key is used up; false leaves it to the line edit.
bool TfrmVendaCadastro::TeclaDigitacao(QKeyEvent* k) {
    char32_t tecla = 0;
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            tecla = U'\r';
            break;
        case Qt::Key_Escape:
            tecla = 0x1B;
            break;
        case Qt::Key_Backspace:
            tecla = U'\b';
            break;
        default:
            // Keys without text (arrows, Home, End) move as usual.
            if (k->text().isEmpty()) return false;
            tecla = k->text().toUcs4().value(0);
    }
    // Brings the controller's text up to date before it judges the key.
    controle_->SetDigitacao(edtDigitacao->text().toStdString());
    TResultadoTecla r;
    // A false result means there is no usable answer in r, so the key is swallowed and the entry
    // stays as it is.
    if (!ExecutarProtegido([&] { r = controle_->Tecla(tecla); }, mensagens_)) return true;
    switch (r.Acao) {
        // The line edit does the deletion itself, respecting cursor and selection; textChanged
        // then informs the controller.
        case TAcaoTecla::Apagar:
            return false;
        case TAcaoTecla::Inserir:
            // Inserts the character the controller returned, which need not be the one typed, at
            // the cursor or over the selection.
            edtDigitacao->insert(QString(QChar(r.Caractere)));
            return true;
        default:
            return true;
    }
}

bool TfrmVendaCadastro::eventFilter(QObject* o, QEvent* e) {
    if (o == edtDigitacao) {
        if (e->type() == QEvent::ShortcutOverride) {
            // The line edit claims Delete for itself: let "Cancelar Item [Del] "
            // and "Cancelar Venda [Ctrl+Del]" have it.
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Delete) {
                // Left unaccepted, the event lets Qt go on to match shortcuts. Returning true
                // keeps the line edit from seeing it and accepting it. Modifiers are not tested,
                // so Del and Ctrl+Del both pass.
                e->ignore();
                return true;
            }
        } else if (e->type() == QEvent::KeyPress) {
            return TeclaDigitacao(static_cast<QKeyEvent*>(e));
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmVendaCadastro::keyPressEvent(QKeyEvent* e) {
    // Esc never closes the screen.
    if (e->key() == Qt::Key_Escape) {
        // QDialog's own handler would turn Esc into reject().
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmVendaCadastro::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    PassoExibicao();
    if (edtDigitacao->isVisible()) edtDigitacao->setFocus();
}

// QDialog sends the close button here as well, so this is the one place that decides about
// closing. pode starts false, so a failure inside PodeFechar keeps the window open.
void TfrmVendaCadastro::reject() {
    // The window's close button: over an open sale the controller asks first.
    if (fechando_) return;
    bool pode = false;
    ExecutarProtegido([&] { pode = controle_->PodeFechar(); }, mensagens_);
    if (!pode) return;
    // Set before FormClose, so a second reject() raised while closing returns at the top and does
    // not run the steps twice.
    fechando_ = true;
    controle_->FormClose();
    PassoFechamento();
    QDialog::reject();
}

// From here down are the answers to the controller's dialog requests. Each opens its form with
// this window as owner and passes the result back unchanged.
TDescontoAcrescimo TfrmVendaCadastro::ShowDesconto() {
    return TfrmItemDescontoAcrescrimo::ShowDesconto(this);
}

TDescontoAcrescimo TfrmVendaCadastro::ShowAcrescimo() {
    return TfrmItemDescontoAcrescrimo::ShowAcrescimo(this);
}

int TfrmVendaCadastro::BuscarProduto(bool consulta) { return TfrmProdutoBusca::ShowBusca(this, consulta); }

int TfrmVendaCadastro::BuscarPessoa(bool consulta) { return TfrmPessoaBusca::ShowBusca(this, consulta); }

void TfrmVendaCadastro::ShowFatura(int serie, int numero, TResultadoFatura& resultado) {
    TFrmFatura::ShowFatura(this, serie, numero, resultado);
}

}  // namespace pdv

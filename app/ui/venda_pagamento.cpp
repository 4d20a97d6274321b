/*
 * Presents TControleVendaPagamento as a five-page wizard that closes a sale. The controller
 * decides which pages may be left, what is paid and when the window ends; the wizard passes clicks
 * and typed values in and is told through callbacks what to refresh, focus or disable. lendo_
 * marks the times when code fills the widgets, so their change signals are not taken for user
 * input. accept() and reject() hand over to the controller, and the window closes when it answers
 * through OnFechar.
 */
#include "app/ui/venda_pagamento.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "app/ui/modelo_dataset.h"
#include "platform/formatar_numero.h"

namespace pdv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Indexed by wizard page id. addPage numbers the pages from 0 in the order they are added, so this
// order must match the addPage loop: id 3 is pageFormasPagamento in both.
constexpr TPaginaPagamento kPaginas[] = {
    TPaginaPagamento::pageSubTotal, TPaginaPagamento::pageCliente, TPaginaPagamento::pageVendedor,
    TPaginaPagamento::pageFormasPagamento, TPaginaPagamento::pageFinalizar};

QLineEdit* SoLeitura(QWidget* pai) {
    auto* e = new QLineEdit(pai);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

// The controller is held by reference and must outlive the form. Pages come first because the
// callbacks write to their widgets; the payment buttons follow, and then the first values are
// loaded.
TfrmVendaPagamento::TfrmVendaPagamento(QWidget* owner, TControleVendaPagamento& controle,
                                       IMensagens& mensagens)
    : QWizard(owner), c_(controle), msgs_(mensagens), basico_(*this) {
    setObjectName("frmVendaPagamento");
    setWindowTitle("Fechar Venda");
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setButtonText(QWizard::BackButton, "< &Voltar");
    setButtonText(QWizard::NextButton, "&Próximo >");
    setButtonText(QWizard::FinishButton, "&Finalizar");
    setButtonText(QWizard::CancelButton, "Cancelar");
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                     QWizard::CancelButton});
    CriarPaginas();

    c_.OnValores = [this] { Valores(); };
    c_.OnMensagemStatus = [this](const std::string& m) { SetMensagemStatusNFe(m); };
    c_.OnFoco = [this](TCampoPagamento f) { Focar(f); };
    c_.OnHabilitarJanela = [this](bool h) { setEnabled(h); };
    // A jump to the last page walks there with next(), so each page on the way is validated and
    // entered; requests for other pages are ignored. next() stays put on a refusal, so without the
    // validation in the condition a refused page would loop for ever.
    c_.OnPagina = [this](TPaginaPagamento p) {
        if (p == TPaginaPagamento::pageFinalizar)
            while (currentPage() != pageFinalizar && validateCurrentPage()) QWizard::next();
    };
    c_.OnFechar = [this](TResultadoPagamento r) { Fechar(r); };
    c_.OnBotoes = [this](bool h) { HabilitarBotoes(h); };
    c_.OnCabecalho = [this] { LerCabecalho(); };
    connect(this, &QWizard::currentIdChanged, this, [this](int id) { PaginaMudou(id); });

    CriarBotoesFormasPagamento();
    SetMensagemStatusNFe(c_.MensagemStatusNFe());
    LerCabecalho();
    Valores();
    // The wizard has not been shown yet, so no currentIdChanged has arrived; this sets the first
    // page's buttons by hand. startId() is 0 here, the lowest id.
    PaginaMudou(startId());
}

// The controller lives longer than this form, and its callbacks capture this; left set, they would
// call into a destroyed window.
TfrmVendaPagamento::~TfrmVendaPagamento() {
    c_.OnValores = nullptr;
    c_.OnMensagemStatus = nullptr;
    c_.OnFoco = nullptr;
    c_.OnHabilitarJanela = nullptr;
    c_.OnPagina = nullptr;
    c_.OnFechar = nullptr;
    c_.OnBotoes = nullptr;
    c_.OnCabecalho = nullptr;
}

// Builds the pages and their bindings. Controls that must tell user input from refreshes check
// lendo_ in their signal handlers.
void TfrmVendaPagamento::CriarPaginas() {
    TClientDataSet& nfe = c_.cdsNFe;
    // Created ahead of the pages, since the customer and seller blocks register their controls
    // with it.
    vinculo_ = std::make_unique<TVinculoCampos>(nfe, this);

    pageSubTotal = new QWizardPage(this);
    pageSubTotal->setTitle("Sub-Total");
    {
        auto* form = new QFormLayout(pageSubTotal);
        lblValorProdutos = new QLabel(pageSubTotal);
        lblValorDesconto = new QLabel(pageSubTotal);
        lblValorTotal = new QLabel(pageSubTotal);
        QFont grande = lblValorTotal->font();
        grande.setPointSize(grande.pointSize() * 2);
        grande.setBold(true);
        lblValorTotal->setFont(grande);
        form->addRow("Valor dos Produtos", lblValorProdutos);
        form->addRow("Desconto", lblValorDesconto);
        form->addRow("Valor Total", lblValorTotal);
    }

    pageCliente = new QWizardPage(this);
    pageCliente->setTitle("Cliente");
    {
        auto* layout = new QVBoxLayout(pageCliente);
        auto* form = new QFormLayout;
        edtIdPessoa = new QLineEdit(pageCliente);
        edtIdPessoa->setReadOnly(true);
        edtNome = new QLineEdit(pageCliente);
        edtCnpjCpf = new QLineEdit(pageCliente);
        // Room for the 14 digits of a CNPJ or the 11 of a CPF, without punctuation.
        edtCnpjCpf->setMaxLength(14);
        edtFone = new QLineEdit(pageCliente);
        edtEndereco = new QLineEdit(pageCliente);
        edtNumero = new QLineEdit(pageCliente);
        edtComplemento = new QLineEdit(pageCliente);
        edtBairro = new QLineEdit(pageCliente);
        cbxCidade = new QComboBox(pageCliente);
        edtCep = new QLineEdit(pageCliente);
        form->addRow("Código", edtIdPessoa);
        form->addRow("Nome", edtNome);
        form->addRow("CPF/CNPJ", edtCnpjCpf);
        form->addRow("Telefone", edtFone);
        form->addRow("Endereço", edtEndereco);
        form->addRow("Número", edtNumero);
        form->addRow("Complemento", edtComplemento);
        form->addRow("Bairro", edtBairro);
        form->addRow("Cidade", cbxCidade);
        form->addRow("CEP", edtCep);
        layout->addLayout(form);
        auto* botoes = new QHBoxLayout;
        btnClientePesquisar = new QPushButton("Pequisar Cliente...", pageCliente);
        btnClienteLimpar = new QPushButton("Limpar dados", pageCliente);
        // Push buttons in a dialog are auto-default; turned off so that Enter in a field does not
        // start a search or clear the customer.
        btnClientePesquisar->setAutoDefault(false);
        btnClienteLimpar->setAutoDefault(false);
        botoes->addWidget(btnClientePesquisar);
        botoes->addWidget(btnClienteLimpar);
        botoes->addStretch();
        layout->addLayout(botoes);
        const std::pair<QLineEdit*, const char*> campos[] = {
            {edtNome, "DEST_NOME"},     {edtCnpjCpf, "DEST_CNPJ_CPF"},
            {edtFone, "DEST_FONE"},     {edtEndereco, "DEST_ENDERECO"},
            {edtNumero, "DEST_NUMERO"}, {edtComplemento, "DEST_COMPLEMENTO"},
            {edtBairro, "DEST_BAIRRO"}, {edtCep, "DEST_CEP"}};
        // Ties each edit to its header field; LerCabecalho later reloads them together through
        // Ler().
        for (const auto& [e, campo] : campos) vinculo_->Texto(e, campo);
        connect(btnClientePesquisar, &QPushButton::clicked, this,
                [this] { ExecutarProtegido([this] { c_.PesquisarCliente(); }, msgs_); });
        connect(btnClienteLimpar, &QPushButton::clicked, this,
                [this] { ExecutarProtegido([this] { c_.LimparCliente(); }, msgs_); });
        connect(cbxCidade, &QComboBox::currentIndexChanged, this, [this](int i) {
            // Ignores changes made while code fills or refreshes the list, and the -1 of a combo
            // without a selection.
            if (lendo_ || i < 0) return;
            // The item's data is the city's IBGE code, which is what the controller receives; the
            // blank first row sends 0.
            ExecutarProtegido([this, i] { c_.SelecionarCidade(cbxCidade->itemData(i).toInt()); }, msgs_);
        });
    }

    pageVendedor = new QWizardPage(this);
    pageVendedor->setTitle("Vendedor");
    pageVendedor->setSubTitle("Selecione o vendedor");
    {
        auto* layout = new QVBoxLayout(pageVendedor);
        listVendedor = new QComboBox(pageVendedor);
        layout->addWidget(listVendedor);
        layout->addStretch();
        vinculo_->Lookup(listVendedor, "VendedorBrivo", c_.listVendedor, "codigo", "nome");
    }

    pageFormasPagamento = new QWizardPage(this);
    pageFormasPagamento->setTitle("Formas de Pagamento");
    {
        auto* layout = new QHBoxLayout(pageFormasPagamento);
        flwpFormasPagamento = new QWidget(pageFormasPagamento);
        auto* botoes = new QVBoxLayout(flwpFormasPagamento);
        botoes->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(flwpFormasPagamento);
        auto* direita = new QVBoxLayout;
        auto* form = new QFormLayout;
        edtValorPagamento = new TEditValor(pageFormasPagamento);
        edtValorTotalPago = SoLeitura(pageFormasPagamento);
        edtValorRestante = SoLeitura(pageFormasPagamento);
        form->addRow("Valor", edtValorPagamento);
        form->addRow("Valor Pago", edtValorTotalPago);
        form->addRow("Valor Restante", edtValorRestante);
        direita->addLayout(form);
        grdPagamentos = new QTableView(pageFormasPagamento);
        ConfigurarGrade(*grdPagamentos, c_.cdsNFePagto);
        direita->addWidget(grdPagamentos);
        layout->addLayout(direita);
        // Copies each edit of the amount into the controller, which therefore has the current
        // value when a payment button is pressed. During Valores the guard stops the controller's
        // own number from being written back.
        connect(edtValorPagamento, &QLineEdit::textChanged, this, [this] {
            if (!lendo_) c_.edtValorPagamento = edtValorPagamento->Valor();
        });
    }

    pageFinalizar = new QWizardPage(this);
    pageFinalizar->setTitle("Finalização");
    {
        auto* layout = new QVBoxLayout(pageFinalizar);
        lstDescricaoTroco = new QListWidget(pageFinalizar);
        pnlMensagemStatusNFe = new QLabel(pageFinalizar);
        pnlMensagemStatusNFe->setFrameShape(QFrame::Panel);
        layout->addWidget(lstDescricaoTroco);
        layout->addWidget(pnlMensagemStatusNFe);
    }

    // This order fixes the page ids that kPaginas is indexed by; change both together.
    for (QWizardPage* p : {pageSubTotal, pageCliente, pageVendedor, pageFormasPagamento, pageFinalizar})
        addPage(p);

    // Adding the first item to an empty combo selects it and emits currentIndexChanged, which
    // would otherwise store a city of 0.
    lendo_ = true;
    TQuery& cidades = c_.cdsCidades;
    // Row 0 is blank and carries code 0; LerCabecalho falls back to it when the city is not in the
    // list.
    cbxCidade->addItem("", 0);
    // If the query is not open, the blank row is the only choice. The loop leaves the query's
    // cursor at its end.
    if (cidades.Active())
        for (cidades.First(); !cidades.Eof(); cidades.Next())
            cbxCidade->addItem(Q(cidades.FieldByName("DESCRICAO").AsString() + " - " +
                                 cidades.FieldByName("ID_UF").AsString()),
                               cidades.FieldByName("COD_IBGE").AsInteger());
    lendo_ = false;
}

// Makes one button per payment action of the controller. It runs once, from the constructor, after
// the panel exists.
void TfrmVendaPagamento::CriarBotoesFormasPagamento() {
    auto* layout = static_cast<QVBoxLayout*>(flwpFormasPagamento->layout());
    const QMargins m = layout->contentsMargins();
    for (const auto& a : c_.actFormaPagamento()) {
        QAction* acao = CriarAcao(*a.Acao, this, msgs_);
        // Makes the action's shortcut work throughout the wizard, not just on its button.
        addAction(acao);
        auto* b = new QToolButton(flwpFormasPagamento);
        b->setDefaultAction(acao);
        b->setMinimumHeight(30);
        // Panel width less both side margins and 2 pixels: with margins of 4, a width of 100 gives
        // 90. The width is read once, here.
        b->setMinimumWidth(flwpFormasPagamento->width() - m.left() - m.right() - 2);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = b->font();
        f.setBold(true);
        f.setPointSize(8);
        b->setFont(f);
        // Clicking a payment button leaves the focus in the amount field.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        btnFormasPagamento.push_back(b);
    }
    // Added after the last button, so spare height gathers below them.
    layout->addStretch();
}

// The controller's function drives the payment and calls the lambda to show the form, handing it
// the controller to bind to. The code from exec() is not used; the returned bool is the
// controller's. The lambda captures by reference, so it must not be kept beyond this call.
bool TfrmVendaPagamento::IniciarPagamento(QWidget* owner, TClientDataSet& cdsNFe, TClientDataSet& cdsNFePagto,
                                          const TPessoaRecord& cliente, TServicosPagamento servicos,
                                          IMensagens& mensagens, IMensagemStatus& status) {
    return TControleVendaPagamento::IniciarPagamento(
        cdsNFe, cdsNFePagto, cliente, std::move(servicos),
        [&](TControleVendaPagamento& c) {
            TfrmVendaPagamento f(owner, c, mensagens);
            f.exec();
        },
        mensagens, status);
}

// Feeds the sale's own header, payments and customer to the wizard, which works on those data sets
// directly and not on copies.
bool TPagamentoVendaAssistente::IniciarPagamento(TControleVenda& venda) {
    return TfrmVendaPagamento::IniciarPagamento(QApplication::activeWindow(), venda.cdsNFe, venda.cdsNFePagto,
                                                venda.FCliente, FServicos);
}

// The events run here can bring another status message. emStatus_ then lets the nested call update
// the text but not start a further round of events.
void TfrmVendaPagamento::SetMensagemStatusNFe(const std::string& mensagem) {
    pnlMensagemStatusNFe->setText(Q(mensagem));
    // One turn of the event loop so the window repaints; the controller
    // keeps the buttons and keys from running meanwhile.
    if (emStatus_) return;
    emStatus_ = true;
    QApplication::processEvents();
    emStatus_ = false;
}

void TfrmVendaPagamento::PaginaMudou(int id) {
    // QWizard reports -1 when there is no current page; that and any id outside the table are
    // ignored.
    if (id < 0 || id >= static_cast<int>(std::size(kPaginas))) return;
    const TPaginaPagamento p = kPaginas[id];
    // Skipped when the controller is already on this page, as when the constructor's call is
    // followed by the signal for the same page.
    if (p != c_.Pagina()) c_.EntrarPagina(p);
    // The first page offers no Back, the last has Finish in place of Next, and those between have
    // Back and Next. Cancel is on each.
    if (p == TPaginaPagamento::pageSubTotal)
        setButtonLayout({QWizard::Stretch, QWizard::NextButton, QWizard::CancelButton});
    else if (p == TPaginaPagamento::pageFinalizar)
        setButtonLayout(
            {QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
    else
        setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton});
    // Done after the page is current, so the amount can take the focus and the user can type at
    // once.
    if (p == TPaginaPagamento::pageFormasPagamento) Focar(TCampoPagamento::edtValorPagamento);
    if (p == TPaginaPagamento::pageFinalizar) SetMensagemStatusNFe(c_.MensagemStatusNFe());
}

// next() calls this before leaving a page. pode starts false, so a failure inside PodeAvancar
// counts as a refusal and the wizard stays where it is.
bool TfrmVendaPagamento::validateCurrentPage() {
    bool pode = false;
    ExecutarProtegido([this, &pode] { pode = c_.PodeAvancar(); }, msgs_);
    return pode;
}

// Does not call the base class, so finishing does not close the window by itself. If Finalizar
// fails or declines, the wizard stays open.
void TfrmVendaPagamento::accept() {
    ExecutarProtegido([this] { c_.Finalizar(); }, msgs_);
}

// Cancel, Esc and the close button all arrive here, and the controller decides whether the window
// may go.
void TfrmVendaPagamento::reject() {
    ExecutarProtegido([this] { c_.Cancelar(); }, msgs_);
}

// Calls QDialog::done directly, because accept() and reject() are overridden and would start
// Finalizar or Cancelar again.
void TfrmVendaPagamento::Fechar(TResultadoPagamento resultado) {
    QDialog::done(resultado == TResultadoPagamento::OK ? QDialog::Accepted : QDialog::Rejected);
}

// Refreshes the payment page and the change list from the controller's figures, with lendo_ set
// while the amount is written.
void TfrmVendaPagamento::Valores() {
    lendo_ = true;
    edtValorPagamento->SetValor(c_.edtValorPagamento);
    edtValorTotalPago->setText(Q(NumeroComSeparadores(c_.edtValorTotalPago())));
    edtValorRestante->setText(Q(NumeroComSeparadores(c_.edtValorRestante())));
    lendo_ = false;
    lstDescricaoTroco->clear();
    for (const std::string& l : c_.lstDescricaoTroco()) lstDescricaoTroco->addItem(Q(l));
    if (auto* modelo = grdPagamentos->model())
        for (int col = 0; col < modelo->columnCount(); ++col) {
            // The cast relies on ConfigurarGrade having installed a TModeloDataSet. Columns other
            // than DESCRICAO and VALOR are hidden, as are those without a field, and this is
            // redone on each refresh.
            const TField* f = static_cast<TModeloDataSet*>(modelo)->Campo(col);
            grdPagamentos->setColumnHidden(col,
                                           !f || (f->FieldName != "DESCRICAO" && f->FieldName != "VALOR"));
        }
}

// Reloads the header into the totals and customer pages. lendo_ stays set throughout, as selecting
// the city would otherwise send it back to the controller as a user's choice.
void TfrmVendaPagamento::LerCabecalho() {
    lendo_ = true;
    TClientDataSet& nfe = c_.cdsNFe;
    vinculo_->Ler();
    edtIdPessoa->setText(Q(nfe.FieldByName("ID_PESSOA").AsString()));
    // findData gives -1 for a code that is not listed, which becomes row 0. A stored 0 finds row 0
    // by itself, since that is its data.
    const int cidade = cbxCidade->findData(nfe.FieldByName("DEST_CIDADE").AsInteger());
    cbxCidade->setCurrentIndex(cidade < 0 ? 0 : cidade);
    lblValorProdutos->setText(Q(NumeroComSeparadores(nfe.FieldByName("VL_PRODUTOS").AsCurrency())));
    lblValorDesconto->setText(Q(NumeroComSeparadores(nfe.FieldByName("VL_DESCONTO").AsCurrency())));
    lblValorTotal->setText(Q(NumeroComSeparadores(nfe.FieldByName("VL_TOTAL_NF").AsCurrency())));
    lendo_ = false;
}

void TfrmVendaPagamento::Focar(TCampoPagamento campo) {
    switch (campo) {
        case TCampoPagamento::edtValorPagamento:
            edtValorPagamento->setFocus();
            // With the amount selected, typing replaces the suggested value instead of adding to
            // it.
            edtValorPagamento->selectAll();
            break;
        case TCampoPagamento::listVendedor:
            listVendedor->setFocus();
            break;
        case TCampoPagamento::cbxCidade:
            cbxCidade->setFocus();
            break;
        case TCampoPagamento::edtCnpjCpf:
            edtCnpjCpf->setFocus();
            break;
    }
}

// Disabling remembers which buttons were enabled at that moment, and enabling restores just those,
// so one that was already disabled stays so.
void TfrmVendaPagamento::HabilitarBotoes(bool habilitar) {
    if (!habilitar) {
        botoesDesabilitados_.clear();
        for (auto b : {QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton})
            if (QAbstractButton* w = button(b); w->isEnabled()) {
                w->setEnabled(false);
                botoesDesabilitados_.push_back(w);
            }
        return;
    }
    for (QAbstractButton* w : botoesDesabilitados_) w->setEnabled(true);
    botoesDesabilitados_.clear();
}

}  // namespace pdv

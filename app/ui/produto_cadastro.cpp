/*
 * Provides the product list window and the form that edits one product. The form works on the
 * list's own dataset, cdsRegistros, and its widgets are bound to the fields by name through
 * Vinculos. Product rules sit in controle_, which calls back into the form to open searches and
 * move the focus. The constructor goes from lookup tables to widgets, then bindings, then
 * callbacks, and each stage uses what the one before created. On accept the barcode is checked
 * before the base class goes on.
 */
#include "app/ui/produto_cadastro.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/ui/busca_codigos.h"

namespace pdv {

// The base class gets a factory for its controller. The static_cast in this class's Controle()
// relies on that factory making a TControleProdutoManutencao, so the two must change together.
TfrmProdutoManutencao::TfrmProdutoManutencao(QWidget* parent, IMensagens& mensagens)
    : TfrmBasicoManutencao(parent, mensagens, [](TClientDataSet& ds, IMensagens& m) {
          return std::make_unique<TControleProdutoManutencao>(ds, m);
      }) {
    setObjectName("frmProdutoManutencao");
    setWindowTitle("Manutenção de Produtos");
    // The cast down is valid because this function is stored only in a TfrmProdutoManutencao,
    // provided that it is called with the window that holds it.
    FormCadastro = [](TfrmBasicoManutencao& l) -> std::unique_ptr<TfrmBasicoCadastro> {
        return std::make_unique<TfrmProdutoCadastro>(static_cast<TfrmProdutoManutencao&>(l));
    };
}

namespace {

QLineEdit* Editor(QWidget* pai, const char* nome) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    return e;
}

}  // namespace

// The form keeps references to the list and its dataset, so the list must outlive it. controle_
// takes the controller of the base class, which is built before it.
TfrmProdutoCadastro::TfrmProdutoCadastro(TfrmProdutoManutencao& lista, IMensagens& mensagens)
    : TfrmBasicoCadastro(lista.cdsRegistros, &lista, mensagens),
      lista_(lista),
      controle_(lista.cdsRegistros, Controle()) {
    setObjectName("frmProdutoCadastro");
    setWindowTitle("Cadastro de Produtos");
    // The casts give the braced list a single element type, which the range loop needs whatever
    // the classes of the five members are.
    for (TDataSet* ds :
         {static_cast<TDataSet*>(&controle_.cdsOrigem), static_cast<TDataSet*>(&controle_.cdsCST),
          static_cast<TDataSet*>(&controle_.cdsCstPis), static_cast<TDataSet*>(&controle_.cdsCstCofins),
          static_cast<TDataSet*>(&controle_.cdsUnidade)})
        RegistrarDataSet(*ds);

    auto* raiz = new QVBoxLayout(tabCadastro);
    auto* grupo = new QGroupBox("Dados do Produto", tabCadastro);
    raiz->addWidget(grupo);
    auto* form = new QFormLayout(grupo);
    edtCodigo = Editor(grupo, "edtCodigo");
    edtCodigo->setEnabled(false);
    edtDescricao = Editor(grupo, "edtDescricao");
    edtValor = Editor(grupo, "edtValor");
    edtGTIN = Editor(grupo, "edtGTIN");
    // Fourteen characters fit the longest GTIN, GTIN-14; the 8, 12 and 13 digit forms are shorter.
    edtGTIN->setMaxLength(14);
    edtExTIPI = Editor(grupo, "edtExTIPI");
    cbxUnidade = new QComboBox(grupo);
    edtNCM = Editor(grupo, "edtNCM");
    edtCEST = Editor(grupo, "edtCEST");
    chkAtivo = new QCheckBox("Ativo ?", grupo);
    chkFracionar = new QCheckBox("Permite Fracionar ?", grupo);
    form->addRow("Código", edtCodigo);
    form->addRow("Descrição do Produto", edtDescricao);
    form->addRow("Valor Unitário", edtValor);
    form->addRow("Código de Barras", edtGTIN);
    form->addRow("Exc. TIPI", edtExTIPI);
    form->addRow("Unidade", cbxUnidade);
    // ComBotao puts the editor and its search button in one row and hands the button back through
    // btnNCM. It must therefore run before the connect calls at the end, which use that pointer.
    form->addRow("NCM", ComBotao(grupo, edtNCM, btnNCM, "...", "btnNCM"));
    form->addRow("CEST", ComBotao(grupo, edtCEST, btnCEST, "...", "btnCEST"));
    form->addRow(chkAtivo);
    form->addRow(chkFracionar);

    auto* icms = new QWidget(pgcCadastro);
    auto* fIcms = new QFormLayout(icms);
    cbxOrigem = new QComboBox(icms);
    cbxCST = new QComboBox(icms);
    edtIcms = Editor(icms, "edtIcms");
    edtSN = Editor(icms, "edtSN");
    edtCFOP = Editor(icms, "edtCFOP");
    fIcms->addRow("Origem", cbxOrigem);
    fIcms->addRow("CST", cbxCST);
    fIcms->addRow("Alíquota ICMS", edtIcms);
    fIcms->addRow("Alíquota SN", edtSN);
    fIcms->addRow("CFOP Venda", ComBotao(icms, edtCFOP, btnCFOP, "...", "btnCFOP"));
    pgcCadastro->addTab(icms, "ICMS");
    auto* pis = new QWidget(pgcCadastro);
    auto* fPis = new QFormLayout(pis);
    cbxCstPis = new QComboBox(pis);
    edtPis = Editor(pis, "edtPis");
    fPis->addRow("CST", cbxCstPis);
    fPis->addRow("Alíquota", edtPis);
    pgcCadastro->addTab(pis, "PIS");
    auto* cofins = new QWidget(pgcCadastro);
    auto* fCofins = new QFormLayout(cofins);
    cbxCstCofins = new QComboBox(cofins);
    edtCofins = Editor(cofins, "edtCofins");
    fCofins->addRow("CST", cbxCstCofins);
    fCofins->addRow("Alíquota", edtCofins);
    pgcCadastro->addTab(cofins, "Cofins");

    Vinculos->Texto(edtCodigo, "ID_PRODUTO");
    Vinculos->Texto(edtDescricao, "DESCRICAO");
    Vinculos->Texto(edtValor, "VL_UNITARIO");
    Vinculos->Texto(edtGTIN, "GTIN");
    Vinculos->Texto(edtExTIPI, "EXTIPI");
    // A lookup names the product's field, the source table, the key column and the column shown.
    // Here UND takes the ID_UNIDADE of the chosen row, while the user sees UNIDADE.
    Vinculos->Lookup(cbxUnidade, "UND", controle_.cdsUnidade, "ID_UNIDADE", "UNIDADE");
    Vinculos->Texto(edtNCM, "NCM");
    Vinculos->Texto(edtCEST, "CEST");
    Vinculos->Marcador(chkAtivo, "ATIVO");
    Vinculos->Marcador(chkFracionar, "PERMITE_FRACIONAR");
    Vinculos->Lookup(cbxOrigem, "ORIGEM", controle_.cdsOrigem, "ID_ORIGEM", "DESCRICAO");
    Vinculos->Lookup(cbxCST, "CST", controle_.cdsCST, "ID_CST", "DESCRICAO");
    Vinculos->Texto(edtIcms, "ICMS_ALIQUOTA");
    Vinculos->Texto(edtSN, "SN_ALIQCREDITO");
    Vinculos->Texto(edtCFOP, "CFOP");
    Vinculos->Lookup(cbxCstPis, "ID_CSTPIS", controle_.cdsCstPis, "ID_CSTPIS", "DESCRICAO");
    Vinculos->Texto(edtPis, "PIS_ALIQUOTA");
    Vinculos->Lookup(cbxCstCofins, "ID_CSTCOFINS", controle_.cdsCstCofins, "ID_CSTCOFINS", "DESCRICAO");
    Vinculos->Texto(edtCofins, "COFINS_ALIQUOTA");

    // Asked once, while the form is being built; nothing here asks again while it stays open.
    edtIcms->setEnabled(controle_.AliquotaICMSHabilitada());
    edtSN->setEnabled(controle_.AliquotaSNHabilitada());
    controle_.BuscarCFOP = [this] { return TfrmCfopBusca::BuscarCFOP(this); };
    // Unlike the CFOP and CEST searches, which return their result, this one works on the
    // TBuscaNCM that the controller passes by reference.
    controle_.BuscarNCM = [this](TBuscaNCM& b) { TfrmIbptBusca::BuscarNCM(b, this); };
    controle_.BuscarCEST = [this] { return TfrmCestBusca::BuscarCEST(this); };
    controle_.FocarGTIN = [this] { edtGTIN->setFocus(Qt::OtherFocusReason); };
    // This callback is stored in the list's controller, which outlives the form, and it captures
    // the form.
    lista_.Controle().Focar = [this](const TField& f) { Vinculos->Focar(f); };
    // The click goes through Protegido because an exception must not leave a slot and pass into
    // Qt's event loop.
    connect(btnCFOP, &QPushButton::clicked, this,
            [this] { Protegido([this] { controle_.PesquisarCFOP(); }); });
    connect(btnNCM, &QPushButton::clicked, this, [this] { Protegido([this] { controle_.PesquisarNCM(); }); });
    connect(btnCEST, &QPushButton::clicked, this,
            [this] { Protegido([this] { controle_.PesquisarCEST(); }); });
}

// Drops the callback that captures this form; otherwise the list could later call Focar on a
// destroyed object.
TfrmProdutoCadastro::~TfrmProdutoCadastro() { lista_.Controle().Focar = nullptr; }

void TfrmProdutoCadastro::accept() {
    // The check gets the text in the editor and not the field's value. Its result is not used, so
    // only an exception from it keeps the base class from accepting the form.
    controle_.VerificarGTIN(edtGTIN->text().toStdString());
    TfrmBasicoCadastro::accept();
}

}  // namespace pdv

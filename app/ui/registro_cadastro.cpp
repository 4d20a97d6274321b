/*
 * Builds list windows and edit forms for registers from a TDescricaoRegistro, so that the fields
 * of a register are data and not code. The edit form turns each described field into a label and a
 * widget, binds the widget to the list's dataset and indexes both by field name. When there is a
 * CNPJ_CPF field, an observer on the dataset refits its mask and label as TIPO_PESSOA changes. The
 * form leaves hooks in the list, so it must be destroyed first, and its destructor takes them out.
 */
#include "app/ui/registro_cadastro.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QValidator>

#include "app/core/dados/datamodule_conexao.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using TEditor = TCampoRegistro::TEditor;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Typed text goes in upper case.
class TMaiusculas : public QValidator {
  public:
    using QValidator::QValidator;
    // Changes the text in place and accepts it, so no key is refused: "são" typed becomes "SÃO".
    State validate(QString& texto, int&) const override {
        texto = texto.toUpper();
        return Acceptable;
    }
};

// The stored edit mask ("999.999.999-99;0;_") as a QLineEdit mask of optional digits.
QString MascaraQt(const std::string& mascara) {
    // Only the part before the first semicolon is the mask: "999.999.999-99;0;_" gives
    // "999.999.999-99" and then "000.000.000-00". In a Qt mask 9 demands a digit and 0 merely
    // allows one, so a half-filled document can still be edited. An empty mask stays empty, which
    // QLineEdit takes as no mask.
    QString m = Q(mascara).section(';', 0, 0);
    m.replace('9', '0');
    return m;
}

}  // namespace

TfrmRegistroManutencao::TfrmRegistroManutencao(const TDescricaoRegistro& descricao, QWidget* parent,
                                               IMensagens& mensagens)
    : TfrmBasicoManutencao(parent, mensagens, [&descricao](TClientDataSet& ds, IMensagens& m) {
          // The description is captured by reference, so it must still exist when the base class
          // calls this factory.
          return std::make_unique<TControleRegistroManutencao>(descricao, ds, m);
      }) {
    setWindowTitle(Q(descricao.LegendaLista));
    FormCadastro = [](TfrmBasicoManutencao& l) -> std::unique_ptr<TfrmBasicoCadastro> {
        return static_cast<TfrmRegistroManutencao&>(l).CriarCadastro();
    };
    TControleRegistroManutencao& c = Controle();
    for (TDataSet* ds : {&c.cdsUF, &c.cdsCidades, &c.cdsPOS}) RegistrarDataSet(*ds);
    if (descricao.FiltroUF) {
        auto* linha = new QWidget(this);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(4, 0, 4, 0);
        l->addWidget(new QLabel("Filtrar por estado", linha));
        cbxFiltroUF = new QComboBox(linha);
        cbxFiltroUF->setObjectName("cbxFiltroUF");
        // Filled before the signal is connected, because the first item added becomes the current
        // one and would otherwise run the filter while the window is being built.
        for (const std::string& uf : c.EstadosFiltro()) cbxFiltroUF->addItem(Q(uf));
        l->addWidget(cbxFiltroUF);
        l->addStretch();
        // Position 1 puts the filter row right after the first item of the base window's layout.
        if (auto* v = qobject_cast<QBoxLayout*>(layout())) v->insertWidget(1, linha);
        connect(cbxFiltroUF, &QComboBox::currentTextChanged, this, [this](const QString& uf) {
            Protegido([&] { Controle().FiltrarPorEstado(uf.toStdString()); });
        });
    }
}

std::unique_ptr<TfrmRegistroCadastro> TfrmRegistroManutencao::CriarCadastro() {
    return std::make_unique<TfrmRegistroCadastro>(*this);
}

TfrmRegistroCadastro::TfrmRegistroCadastro(TfrmRegistroManutencao& lista, IMensagens& mensagens)
    : TfrmBasicoCadastro(lista.cdsRegistros, &lista, mensagens),
      lista_(lista),
      controle_(lista.Controle(), Controle()) {
    const TDescricaoRegistro& d = controle_.Descricao();
    setWindowTitle(Q(d.LegendaCadastro));
    auto* form = new QFormLayout(tabCadastro);
    for (const TCampoRegistro& c : d.Campos) {
        QWidget* w = nullptr;
        auto* rotulo = new QLabel(Q(c.Rotulo), tabCadastro);
        switch (c.Editor) {
            case TEditor::Texto:
            case TEditor::Maiusculas:
            case TEditor::Leitura:
            case TEditor::Documento: {
                auto* e = new QLineEdit(tabCadastro);
                // With a size of zero or less QLineEdit keeps its own default limit.
                if (c.Tamanho > 0) e->setMaxLength(c.Tamanho);
                if (c.Editor == TEditor::Maiusculas) e->setValidator(new TMaiusculas(e));
                // Stays empty except for the document editor, whose mask depends on the
                // TIPO_PESSOA of the current record.
                QString mascara;
                if (c.Editor == TEditor::Documento)
                    mascara =
                        MascaraQt(MascaraDocumento(lista.cdsRegistros.FieldByName("TIPO_PESSOA").AsString()));
                Vinculos->Texto(e, c.Campo, mascara);
                if (c.Editor == TEditor::Leitura) e->setEnabled(false);
                w = e;
                break;
            }
            case TEditor::Marcador: {
                auto* m = new QCheckBox(Q(c.Rotulo), tabCadastro);
                Vinculos->Marcador(m, c.Campo, c.Ligado, c.Desligado);
                // The check box carries the caption itself. The emptied label still takes its
                // place in the row and in rotulos_.
                rotulo->setText({});
                w = m;
                break;
            }
            case TEditor::Lista: {
                auto* cb = new QComboBox(tabCadastro);
                // The key column is what the record stores and the other is what the user sees. UF
                // uses ID_UF for both, and a city stores COD_IBGE but shows CIDADE_UF. Anything
                // else falls through to the POS columns, so a new list type needs its own branch
                // in both expressions.
                const char* chave = c.Lista == TListaRegistro::UF       ? "ID_UF"
                                    : c.Lista == TListaRegistro::Cidade ? "COD_IBGE"
                                                                        : "ID_POS";
                const char* exibido = c.Lista == TListaRegistro::UF       ? "ID_UF"
                                      : c.Lista == TListaRegistro::Cidade ? "CIDADE_UF"
                                                                          : "POS_NOME";
                Vinculos->Lookup(cb, c.Campo, lista.Controle().Lista(c.Lista), chave, exibido);
                w = cb;
                break;
            }
            case TEditor::Opcoes: {
                // Fixed options are put in a memory table so that they can use the same Lookup
                // binding as the database lists. A pair {"Sim", "S"} becomes a row with ID "S",
                // which is stored, and NOME "Sim", which is shown.
                auto mt = std::make_unique<TMemTable>("opcoes" + c.Campo);
                mt->AddFieldDef("ID", TFieldType::ftString, 10);
                mt->AddFieldDef("NOME", TFieldType::ftString, 50);
                mt->CreateDataSet();
                for (const auto& [texto, valor] : c.Opcoes) {
                    mt->Append();
                    mt->FieldByName("ID").SetAsString(valor);
                    mt->FieldByName("NOME").SetAsString(texto);
                    mt->Post();
                }
                auto* cb = new QComboBox(tabCadastro);
                Vinculos->Lookup(cb, c.Campo, *mt, "ID", "NOME");
                // Moving the pointer changes only its owner: the table stays at the same address,
                // so the binding made just above remains valid.
                opcoes_.push_back(std::move(mt));
                w = cb;
                break;
            }
        }
        // The prefix is the same for every kind of widget, so a combo box or check box on field X
        // is also named "edtX".
        w->setObjectName(Q("edt" + c.Campo));
        form->addRow(rotulo, w);
        editores_[c.Campo] = w;
        rotulos_[c.Campo] = rotulo;
    }
    lista.Controle().Focar = [this](const TField& f) { Vinculos->Focar(f); };
    if (editores_.count("CNPJ_CPF")) {
        observador_ = lista.cdsRegistros.AddObserver([this](const TNotificacao& n) {
            // Campo is tested before it is read, as a notification may carry no field.
            if (n.Evento == TEventoDados::CampoAlterado && n.Campo && n.Campo->FieldName == "TIPO_PESSOA")
                AtualizarDocumento();
        });
        // The first call sets the label for the current record, since the observer reacts only to
        // later changes.
        AtualizarDocumento();
    }
}

TfrmRegistroCadastro::~TfrmRegistroCadastro() {
    // Both this observer and Focar live in the list and capture the form, so they must go before
    // it does.
    if (observador_) lista_.cdsRegistros.RemoveObserver(observador_);
    lista_.Controle().Focar = nullptr;
    // The binder reads the option lists until it goes.
    delete Vinculos;
    // The option tables are destroyed after this body and before the base class, so the binder
    // cannot be left to the base. The null keeps the base class from using the deleted binder.
    Vinculos = nullptr;
}

QWidget* TfrmRegistroCadastro::Editor(const std::string& campo) const {
    auto it = editores_.find(campo);
    return it == editores_.end() ? nullptr : it->second;
}

QLabel* TfrmRegistroCadastro::Rotulo(const std::string& campo) const {
    auto it = rotulos_.find(campo);
    return it == rotulos_.end() ? nullptr : it->second;
}

void TfrmRegistroCadastro::AtualizarDocumento() {
    auto* e = qobject_cast<QLineEdit*>(Editor("CNPJ_CPF"));
    if (!e) return;
    e->setInputMask(MascaraQt(MascaraDocumento(lista_.cdsRegistros.FieldByName("TIPO_PESSOA").AsString())));
    // A new mask refits the text already in the editor, so the value is read again from the
    // record.
    Vinculos->Ler();
    if (QLabel* r = Rotulo("CNPJ_CPF")) r->setText(Q(controle_.RotuloDocumento()));
}

void TfrmRegistroCadastro::showEvent(QShowEvent* e) {
    // Mostrar runs before Ler so that whatever it changes in the record reaches the editors before
    // the form appears.
    Protegido([this] { controle_.Mostrar(); });
    Vinculos->Ler();
    // Only registers of the kind Digitado have the key's state decided here, at each show; in the
    // others it stays as the constructor left it.
    if (QWidget* chave = Editor(controle_.Descricao().Chave))
        if (controle_.Descricao().Id == TIdRegistro::Digitado) chave->setEnabled(controle_.ChaveHabilitada());
    TfrmBasicoCadastro::showEvent(e);
}

void TfrmRegistroCadastro::accept() {
    // As nothing is returned to test, only an exception from Verificar keeps the base class from
    // accepting the form.
    controle_.Verificar();
    TfrmBasicoCadastro::accept();
}

// Runs on the shared connection of dtmConnection, which must exist by then; the caller owns the
// query it gets.
std::unique_ptr<TQuery> TfrmPessoaManutencao::GetPessoa(int AIdPessoa) {
    return TControleRegistroManutencao::GetPessoa(dtmConnection->ADConexaoBD, AIdPessoa);
}

}  // namespace pdv

/*
 * Keeps widgets and the current record of a dataset in step in both directions. Each binding
 * method registers a closure that copies the field into its widget, then connects a signal that Qt
 * emits on user action to Gravar. Dataset notifications rerun the closures through Ler. No loop
 * arises, because the programmatic changes the closures make do not emit those signals, and
 * gravando_ mutes the observer while Gravar is storing.
 */
#include "app/ui/vinculo_campos.h"

#include <QPointer>

#include "app/core/aplicacao/mensagens.h"
#include "platform/ao_sair.h"
#include "platform/texto.h"

namespace pdv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Counts the digit positions '0' and '9' in the part before ';', since what follows it only names
// the blank character. A backslash makes the next character a literal, so both are skipped:
// "000.000.000-00" gives 11.
int DigitosDaMascara(const QString& mascara) {
    const QString sem = mascara.section(';', 0, 0);
    int n = 0;
    for (int i = 0; i < sem.size(); ++i) {
        if (sem[i] == '\\') {
            ++i;
            continue;
        }
        if (sem[i] == '0' || sem[i] == '9') ++n;
    }
    return n;
}

}  // namespace

TVinculoCampos::TVinculoCampos(TDataSet& dataSet, QObject* parent) : QObject(parent), ds_(dataSet) {
    observador_ = ds_.AddObserver([this](const TNotificacao& n) {
        // A write from an editor raises notifications too; rereading then would replace the text
        // under the user's cursor.
        if (gravando_) return;
        if (n.Evento == TEventoDados::CursorMovido || n.Evento == TEventoDados::Reiniciado ||
            n.Evento == TEventoDados::EstadoAlterado || n.Evento == TEventoDados::CampoAlterado ||
            n.Evento == TEventoDados::LinhaAlterada)
            Ler();
    });
}

TVinculoCampos::~TVinculoCampos() { ds_.RemoveObserver(observador_); }

// Reads at once, so the widget shows the record without waiting for the next notification.
void TVinculoCampos::Registrar(const std::string& campo, QWidget* w, std::function<void()> ler) {
    editores_.push_back({campo, w, std::move(ler)});
    editores_.back().Ler();
}

void TVinculoCampos::Ler() {
    for (const auto& e : editores_) e.Ler();
}

void TVinculoCampos::Gravar(const std::string& campo, const TValor& valor) {
    ExecutarProtegido([&] {
        gravando_ = true;
        // Clears the flag on leaving the scope, even by an exception; left set, it would stop the
        // editors from following the record.
        TAoSair fim([this] { gravando_ = false; });
        // Only browse needs the switch; a row already being inserted or edited keeps its state.
        if (ds_.State() == TDataSetState::dsBrowse) ds_.Edit();
        ds_.FieldByName(campo).SetValue(valor);
    });
}

void TVinculoCampos::Texto(QLineEdit* editor, const std::string& campo, const QString& mascara) {
    const bool soDigitos = !mascara.isEmpty();
    if (soDigitos) editor->setInputMask(mascara);
    QPointer<QLineEdit> p(editor);
    const int digitos = DigitosDaMascara(mascara);
    Registrar(campo, editor, [this, p, campo, digitos] {
        // The closure stays registered after its editor is deleted; the QPointer is null by then.
        if (!p || !ds_.Active()) return;
        TField* f = ds_.FindField(campo);
        QString t = f ? Q(f->AsString()) : QString();
        // A numeric field loses leading zeros, which would shift the digits within the mask. With
        // 11 positions, 1234567890 becomes "01234567890"; a null stays blank instead of turning
        // into zeros.
        if (f && digitos > 0 && CampoNumerico(f->DataType) && !f->IsNull())
            t = t.rightJustified(digitos, '0');
        // setText moves the cursor and clears the undo history, so an equal text is left alone.
        if (p->text() != t) p->setText(t);
        if (f) p->setReadOnly(f->ReadOnly);
    });
    connect(editor, &QLineEdit::textEdited, this, [this, campo, soDigitos](const QString& texto) {
        std::string v = texto.toStdString();
        // The editor's text carries the mask's separators: "01.310-100" is stored as "01310100".
        if (soDigitos) v = ExtrairDigitos(v);
        Gravar(campo, v.empty() ? TValor() : TValor(v));
    });
}

void TVinculoCampos::Lookup(QComboBox* editor, const std::string& campo, TDataSet& lista,
                            const std::string& campoChave, const std::string& campoExibido) {
    editor->setEditable(false);
    QPointer<QComboBox> p(editor);
    // Holds `lista` by reference, so that dataset must outlive the readings of this binding.
    auto carregar = [p, &lista, campoChave, campoExibido] {
        if (!p) return;
        p->clear();
        if (!lista.Active()) return;
        const TField& chave = lista.FieldByName(campoChave);
        const TField& exibido = lista.FieldByName(campoExibido);
        for (int i = 0; i < lista.RecordCount(); ++i)
            p->addItem(Q(exibido.TextoDe(lista.ValorNaLinha(i, exibido))),
                       Q(chave.TextoDe(lista.ValorNaLinha(i, chave))));
    };
    Registrar(campo, editor, [this, p, campo, carregar] {
        if (!p || !ds_.Active()) return;
        // Rows are copied only while the combo is empty: an inactive list is tried again at the
        // next reading, while a filled one is not reloaded.
        if (p->count() == 0) carregar();
        TField* f = ds_.FindField(campo);
        // Keys are compared as text. A null or a key not in the list gives -1, which shows no
        // choice.
        const int i = f && !f->IsNull() ? p->findData(Q(f->AsString())) : -1;
        if (p->currentIndex() != i) p->setCurrentIndex(i);
    });
    connect(editor, &QComboBox::activated, this, [this, editor, campo](int i) {
        const std::string chave = editor->itemData(i).toString().toStdString();
        Gravar(campo, i < 0 ? TValor() : TValor(chave));
    });
}

void TVinculoCampos::Marcador(QCheckBox* editor, const std::string& campo, const std::string& ligado,
                              const std::string& desligado) {
    QPointer<QCheckBox> p(editor);
    Registrar(campo, editor, [this, p, campo, ligado] {
        if (!p || !ds_.Active()) return;
        TField* f = ds_.FindField(campo);
        // Case and surrounding spaces are ignored; any other content, null included, shows as not
        // ticked, and the field keeps it until the user clicks.
        const bool marcado = f && IgualSemCaixa(Trim(f->AsString()), ligado);
        if (p->isChecked() != marcado) p->setChecked(marcado);
    });
    connect(editor, &QCheckBox::clicked, this,
            [this, campo, ligado, desligado](bool marcado) { Gravar(campo, marcado ? ligado : desligado); });
}

void TVinculoCampos::Escolha(QComboBox* editor, const std::string& campo,
                             const std::vector<std::string>& itens) {
    // The items go in before Registrar, whose first reading looks the field's text up among them.
    for (const std::string& i : itens) editor->addItem(Q(i));
    QPointer<QComboBox> p(editor);
    Registrar(campo, editor, [this, p, campo] {
        if (!p || !ds_.Active()) return;
        TField* f = ds_.FindField(campo);
        const QString t = f ? Q(f->AsString()) : QString();
        const int i = p->findText(t);
        // An editable combo can show a text outside the list; a fixed one goes blank at index -1.
        if (p->isEditable()) {
            if (p->currentText() != t) p->setEditText(t);
        } else if (p->currentIndex() != i) {
            p->setCurrentIndex(i);
        }
    });
    connect(editor, &QComboBox::activated, this, [this, editor, campo](int i) {
        Gravar(campo, i < 0 ? TValor() : TValor(editor->itemText(i).toStdString()));
    });
    // activated covers only a choice from the list, so typed text needs its own connection.
    if (editor->isEditable() && editor->lineEdit())
        connect(editor->lineEdit(), &QLineEdit::textEdited, this, [this, campo](const QString& texto) {
            Gravar(campo, texto.isEmpty() ? TValor() : TValor(texto.toStdString()));
        });
}

void TVinculoCampos::Opcoes(const std::string& campo,
                            const std::vector<std::pair<QAbstractButton*, std::string>>& botoes) {
    // The first button is registered as the widget Focar uses, so at least one must exist.
    if (botoes.empty()) return;
    auto* grupo = new QButtonGroup(this);
    grupo->setExclusive(true);
    for (const auto& [b, codigo] : botoes) grupo->addButton(b);
    Registrar(campo, botoes.front().first, [this, grupo, botoes, campo] {
        if (!ds_.Active()) return;
        TField* f = ds_.FindField(campo);
        const std::string v = f ? Trim(f->AsString()) : std::string();
        grupo->setExclusive(false);  // lets every button go off when no code matches
        for (const auto& [b, codigo] : botoes) b->setChecked(codigo == v);
        grupo->setExclusive(true);
    });
    for (const auto& [b, codigo] : botoes) {
        const std::string c = codigo;
        connect(b, &QAbstractButton::clicked, this, [this, campo, c] { Gravar(campo, c); });
    }
}

// Takes the first editor registered for the field, ignoring case; an unbound field leaves the
// focus where it is.
void TVinculoCampos::Focar(const TField& campo) const {
    for (const auto& e : editores_)
        if (IgualSemCaixa(e.Campo, campo.FieldName)) {
            e.Widget->setFocus(Qt::OtherFocusReason);
            return;
        }
}

}  // namespace pdv

/*
 * Keeps rows in memory behind a cursor and moves the dataset between closed, browsing, editing and
 * inserting. Derived classes supply the rows through DoOpen and store changes through AplicarPost
 * and AplicarDelete. The cursor counts positions in vis_, a list of raw pointers to the rows the
 * filter accepts, while linhas_ points to the set that owns them, so vis_ must be rebuilt whenever
 * that set changes. Edits go to a separate buffer, buf_, and reach the set in Post, which cursor
 * moves trigger first. Field reads go through LerCampo, which fetches stored values, computes
 * calculated ones on demand and queries another dataset for look-ups.
 */
#include "app/core/dados/dataset.h"

#include <algorithm>

#include "platform/ao_sair.h"
#include "platform/segredo.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The copy is deep: the nested details inside the row are copied through TConjuntoLinhas, which
// calls back here for their own rows.
std::unique_ptr<TLinha> CopiarLinha(const TLinha& l) { return std::make_unique<TLinha>(l); }

// Three-way comparison giving -1, 0 or 1. The order of the tests decides the common type: integers
// 3 and 4 compare as integers, but integer 3 against double 3.5 fails the integer test, which
// needs both sides, and compares as floating point. Whatever no test catches is compared as
// Decimal10.
int CompararValores(const TValor& a, const TValor& b) {
    // Two nulls are equal, and a null sorts before any value, so the conversions below never meet
    // a null.
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    if (a.Is<std::string>() && b.Is<std::string>()) {
        const auto& x = std::get<std::string>(a.Dado());
        const auto& y = std::get<std::string>(b.Dado());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.Is<TDateTime>() || b.Is<TDateTime>()) {
        auto x = a.AsDateTime(), y = b.AsDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.Is<int64_t>() && b.Is<int64_t>()) {
        auto x = a.AsLargeInt(), y = b.AsLargeInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.Is<double>() || b.Is<double>()) {
        auto x = a.AsFloat(), y = b.AsFloat();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    auto x = a.AsDecimal10(), y = b.AsDecimal10();
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

// The rows are held by unique_ptr, so each one has to be cloned. Without the self-assignment test,
// the clear calls would destroy the very rows about to be copied.
TConjuntoLinhas& TConjuntoLinhas::operator=(const TConjuntoLinhas& o) {
    if (this == &o) return *this;
    Linhas.clear();
    Excluidas.clear();
    for (const auto& l : o.Linhas) Linhas.push_back(CopiarLinha(*l));
    for (const auto& l : o.Excluidas) Excluidas.push_back(CopiarLinha(*l));
    ChaveGravada = o.ChaveGravada;
    return *this;
}

TConjuntoLinhas::~TConjuntoLinhas() = default;

// Deleted rows count as pending even when no live row is left. The search goes down through the
// details of unmodified rows, because a change in a detail does not have to show in the Status of
// its master.
bool TConjuntoLinhas::TemPendencias() const {
    if (!Excluidas.empty()) return true;
    for (const auto& l : Linhas) {
        if (l->Status != TUpdateStatus::usUnmodified) return true;
        for (const auto& d : l->Detalhes)
            if (d.TemPendencias()) return true;
    }
    return false;
}

TDataSet::TDataSet(std::string name) : Name(std::move(name)) {}

TDataSet::~TDataSet() = default;

// A linear search where the first match wins. Data fields sit before the others in fields_, so a
// data field hides a calculated one of the same name.
TField* TDataSet::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (IgualSemCaixa(f->FieldName, name)) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
    if (TField* f = FindField(name)) return *f;
    throw EDatabaseError(Name + ": Campo '" + std::string(name) + "' não encontrado");
}

// The slot is an index into Calculados of a row, not a position in fields_. Rows get their
// Calculados sized from nCalc_ when they are created, which is why fields can only be added while
// the dataset is closed.
TField& TDataSet::AddCalculatedField(std::string name, TFieldType type, int size) {
    if (Active()) throw EDatabaseError(Name + ": campos só podem ser criados com o conjunto fechado");
    auto f = std::make_unique<TField>(*this, std::move(name), type, TFieldKind::fkCalculated);
    f->Size = size;
    f->slot_ = nCalc_++;
    fields_.push_back(std::move(f));
    return *fields_.back();
}

// A look-up field gets no slot because nothing is stored for it; each read queries lookupDataSet.
// That dataset is held by plain pointer and must outlive the reads.
TField& TDataSet::AddLookupField(std::string name, TFieldType type, int size, TDataSet& lookupDataSet,
                                 std::string keyFields, std::string lookupKeyFields,
                                 std::string lookupResultField) {
    if (Active()) throw EDatabaseError(Name + ": campos só podem ser criados com o conjunto fechado");
    auto f = std::make_unique<TField>(*this, std::move(name), type, TFieldKind::fkLookup);
    f->Size = size;
    f->LookupDataSet = &lookupDataSet;
    f->KeyFields = std::move(keyFields);
    f->LookupKeyFields = std::move(lookupKeyFields);
    f->LookupResultField = std::move(lookupResultField);
    fields_.push_back(std::move(f));
    return *fields_.back();
}

// Reuse is all or nothing: if the columns match the present data fields in number, order, name and
// type, the field objects stay; otherwise every data field is created anew. Either way the
// attributes that come from the columns are set again afterwards.
void TDataSet::DefinirCampos(const std::vector<TColunaSQL>& colunas, std::string_view tabela,
                             const TAjustesCampos* ajustesProvider, const std::vector<std::string>& chaves) {
    // Data fields occupy the first nDados_ places of fields_. A different count, such as 3 fields
    // against 4 columns, skips the loop, so it never indexes past colunas.
    bool iguais = nDados_ == static_cast<int>(colunas.size());
    for (int i = 0; iguais && i < nDados_; ++i)
        iguais =
            IgualSemCaixa(fields_[static_cast<size_t>(i)]->FieldName, colunas[static_cast<size_t>(i)].Nome) &&
            fields_[static_cast<size_t>(i)]->DataType == colunas[static_cast<size_t>(i)].Tipo;
    // Calculated and look-up fields are moved over as the same objects, so references to them stay
    // valid and the calculated slots are unchanged. References to the replaced data fields do not
    // survive the assignment.
    if (!iguais) {
        std::vector<std::unique_ptr<TField>> novos;
        for (const auto& c : colunas) novos.push_back(std::make_unique<TField>(*this, c.Nome, c.Tipo));
        for (auto& f : fields_)
            if (f->FieldKind != TFieldKind::fkData) novos.push_back(std::move(f));
        fields_ = std::move(novos);
        nDados_ = static_cast<int>(colunas.size());
    }
    // This runs for reused fields too. ReadOnly, Visible, labels and formats are not reset here,
    // so a reused field keeps them unless an adjustment below says otherwise.
    for (int i = 0; i < nDados_; ++i) {
        const TColunaSQL& c = colunas[static_cast<size_t>(i)];
        TField& f = *fields_[static_cast<size_t>(i)];
        f.slot_ = i;
        f.Size = c.Tamanho;
        f.Precision = c.Precisao;
        f.Scale = c.Escala;
        f.Origin = c.NomeOriginal;
        f.AutoIncremento = c.AutoIncremento;
        // Only a column that comes straight from the given table is written back by default. With
        // no table name, or for a column with no original name such as an expression, InUpdate and
        // InKey start out false.
        const bool daTabela =
            !tabela.empty() && !c.NomeOriginal.empty() && IgualSemCaixa(c.TabelaOriginal, tabela);
        f.InUpdate = daTabela;
        f.InKey = false;
        if (daTabela) {
            // An explicit key list replaces the primary key flags of the columns altogether. Its
            // names are compared with the result's column name, not with the original one.
            if (chaves.empty())
                f.InKey = c.ChavePrimaria;
            else
                for (const auto& k : chaves) f.InKey = f.InKey || IgualSemCaixa(k, c.Nome);
        }
        // A value is demanded only where the database could not supply one itself: the column
        // refuses null, has no default and is not auto-increment.
        f.Required = daTabela && c.NaoNulo && c.SemPadrao && !c.AutoIncremento;
        f.Protegido = false;
        // The provider's adjustments are applied first and the dataset's own second, so the latter
        // win. Only attributes that are set overwrite anything: if the provider sets Required and
        // Ajustes sets only Visible, both hold.
        for (const TAjustesCampos* a :
             std::initializer_list<const TAjustesCampos*>{ajustesProvider, &Ajustes}) {
            const TAjusteCampo* x = a ? a->Procurar(f.FieldName) : nullptr;
            if (!x) continue;
            if (x->Required) f.Required = *x->Required;
            if (x->InKey) f.InKey = *x->InKey;
            if (x->InUpdate) f.InUpdate = *x->InUpdate;
            if (x->ReadOnly) f.ReadOnly = *x->ReadOnly;
            if (x->Visible) f.Visible = *x->Visible;
            if (x->Tag) f.Tag = *x->Tag;
            if (x->DisplayLabel) f.DisplayLabel = *x->DisplayLabel;
            if (x->DisplayFormat) f.DisplayFormat = *x->DisplayFormat;
            if (x->OnGetText) f.OnGetText = x->OnGetText;
            // A protected field takes its Size from the adjustment instead of the column, and the
            // flag makes ValorDoBanco open its values on reading.
            if (x->LarguraProtegida > 0) {
                f.Protegido = true;
                f.Size = x->LarguraProtegida;
            }
        }
    }
}

// The new data fields replace the old ones, while calculated and look-up fields move behind them.
// Data slots are then numbered from 0, and calculated fields keep theirs.
void TDataSet::DefinirCampos(std::vector<std::unique_ptr<TField>> dados) {
    for (auto& f : fields_)
        if (f->FieldKind != TFieldKind::fkData) dados.push_back(std::move(f));
    fields_ = std::move(dados);
    nDados_ = 0;
    for (auto& f : fields_)
        if (f->FieldKind == TFieldKind::fkData) f->slot_ = nDados_++;
}

// The vectors are sized from the current field and detail counts, since slots are used to index
// them without a bounds check. The values start out null.
std::unique_ptr<TLinha> TDataSet::NovaLinha() const {
    auto l = std::make_unique<TLinha>();
    l->Valores.resize(static_cast<size_t>(nDados_));
    l->Originais.resize(static_cast<size_t>(nDados_));
    l->Calculados.resize(static_cast<size_t>(nCalc_));
    l->ProtegerAoGravar.assign(static_cast<size_t>(nDados_), false);
    l->Detalhes.resize(static_cast<size_t>(nDetalhes_));
    l->Status = TUpdateStatus::usInserted;
    return l;
}

// The value list is padded with nulls or cut to nDados_. ProtegerAoGravar must have its size
// before the loop, because ValorDoBanco sets marks in it.
std::unique_ptr<TLinha> TDataSet::LinhaDoBanco(std::vector<TValor>&& valores, bool guardarOriginais) const {
    auto l = std::make_unique<TLinha>();
    l->Valores = std::move(valores);
    l->Valores.resize(static_cast<size_t>(nDados_));
    l->Calculados.resize(static_cast<size_t>(nCalc_));
    l->ProtegerAoGravar.assign(static_cast<size_t>(nDados_), false);
    l->Detalhes.resize(static_cast<size_t>(nDetalhes_));
    for (int i = 0; i < nDados_; ++i) {
        const TField& f = *fields_[static_cast<size_t>(i)];
        if (f.Protegido)
            l->Valores[static_cast<size_t>(i)] =
                ValorDoBanco(f, std::move(l->Valores[static_cast<size_t>(i)]), l.get());
    }
    // Taken after the protected columns were opened, so originals and current values are both in
    // clear and can be compared. Without guardarOriginais, Originais stays empty.
    if (guardarOriginais) l->Originais = l->Valores;
    return l;
}

// Expects a protected column to arrive as text, since std::get raises for another type. Text that
// is not in protected form is returned as it is and, when a row is given and the text is not
// empty, marked for protection.
TValor TDataSet::ValorDoBanco(const TField& f, TValor v, TLinha* linha) const {
    if (!f.Protegido || v.IsNull()) return v;
    const std::string& s = std::get<std::string>(v.Dado());
    if (!SegredoProtegido(s)) {
        if (linha && !s.empty()) linha->ProtegerAoGravar[static_cast<size_t>(f.slot_)] = true;
        return v;
    }
    // Any failure to open the value becomes an EDatabaseError naming the dataset and the field, so
    // callers handle it like other data errors.
    try {
        return TValor(DesprotegerSegredo(s));
    } catch (const std::exception& e) {
        throw EDatabaseError(Name + ": o valor protegido do campo " + f.FieldName +
                             " não pôde ser aberto (alterado ou gravado com outra chave): " + e.what());
    }
}

// The state changes only after DoOpen succeeds, so an error there leaves the dataset inactive.
// Nothing happens if it is already open.
void TDataSet::Open() {
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(*this);
    DoOpen();
    RefazerVisiveis();
    DefinirEstado(TDataSetState::dsBrowse);
    IrPara(vis_.empty() ? -1 : 0);
    // Must follow IrPara, which clears bof_ whenever there are rows.
    bof_ = true;
    Notificar(TEventoDados::Reiniciado);
    if (AfterOpen) AfterOpen(*this);
}

// Pointing linhas_ back at proprias_ lets go of a set borrowed through UsarConjunto without
// destroying its rows. vis_ has to be emptied as well, because its pointers own nothing. The state
// is left for the caller to change.
void TDataSet::FecharLinhas() {
    buf_.reset();
    proprias_ = TConjuntoLinhas();
    linhas_ = &proprias_;
    vis_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    modificado_ = false;
}

// A record still being edited is discarded, not posted, because FecharLinhas drops the buffer.
void TDataSet::Close() {
    if (!Active()) return;
    DoClose();
    FecharLinhas();
    DefinirEstado(TDataSetState::dsInactive);
    Notificar(TEventoDados::Reiniciado);
    if (AfterClose) AfterClose(*this);
}

// Posts a pending edit, then reloads without leaving the browse state, so neither the open and
// close events nor OnStateChange fire for the reload. Key values are copied first because
// FecharLinhas destroys the rows that hold them.
void TDataSet::Refresh() {
    VerificarAtivo();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
    std::vector<int> chaves;
    for (int i = 0; i < nDados_; ++i)
        if (fields_[static_cast<size_t>(i)]->InKey) chaves.push_back(i);
    std::vector<TValor> valores;
    const int pos = cur_;
    if (const TLinha* l = LinhaAtual())
        for (int k : chaves) valores.push_back(l->Valores[static_cast<size_t>(k)]);
    DoClose();
    FecharLinhas();
    DoOpen();
    RefazerVisiveis();
    // The fallback when the key is gone or there is none: the same position, limited to the rows
    // that came back. From position 7 with 5 rows returned, the cursor goes to 4.
    int novo = vis_.empty() ? -1 : std::min(std::max(pos, 0), static_cast<int>(vis_.size()) - 1);
    if (!chaves.empty() && !valores.empty())
        for (size_t i = 0; i < vis_.size(); ++i)
            if (Coincide(*vis_[i], chaves, valores, {})) {
                novo = static_cast<int>(i);
                break;
            }
    IrPara(novo);
    Notificar(TEventoDados::Reiniciado);
}

void TDataSet::VerificarAtivo() const {
    if (!Active()) throw EDatabaseError(Name + ": operação não permitida com o conjunto de dados fechado");
}

// The new state is in place before observers and OnStateChange run, so they read it through
// State(). Setting the same state again is silent.
void TDataSet::DefinirEstado(TDataSetState s) {
    if (state_ == s) return;
    state_ = s;
    Notificar(TEventoDados::EstadoAlterado);
    if (OnStateChange) OnStateChange(*this);
}

TLinha* TDataSet::LinhaAtual() const {
    if (cur_ < 0 || cur_ >= static_cast<int>(vis_.size())) return nullptr;
    return vis_[static_cast<size_t>(cur_)];
}

// The order matters: a row being filtered or calculated comes before the edit buffer, which comes
// before the stored row. This is what lets handlers read fields normally while another row is
// under evaluation.
const TLinha* TDataSet::RegistroAtual() const {
    if (avaliando_) return avaliando_;
    if (buf_ && (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)) return buf_.get();
    return LinhaAtual();
}

// The set is borrowed, not owned, and must stay alive while in use; null goes back to the
// dataset's own rows. vis_ and cur_ are cleared first so that no row of the previous set is looked
// for in the new one.
void TDataSet::UsarConjunto(TConjuntoLinhas* c) {
    linhas_ = c ? c : &proprias_;
    vis_.clear();
    cur_ = -1;
    RefazerVisiveis();
    IrPara(vis_.empty() ? -1 : 0);
    bof_ = true;
    Notificar(TEventoDados::Reiniciado);
}

// The handler takes no row argument, so avaliando_ directs field reads to this one. The previous
// value is put back even if the handler raises, which also makes nested evaluations work.
bool TDataSet::Aceita(const TLinha& linha) const {
    if (!filtrado_ || !OnFilterRecord) return true;
    const TLinha* antes = avaliando_;
    avaliando_ = &linha;
    TAoSair restaurar([this, antes] { avaliando_ = antes; });
    return OnFilterRecord(const_cast<TDataSet&>(*this));
}

// Rebuilds the visible list and finds the kept row again by address, without reading it. If the
// filter now hides that row, or it was removed, cur_ ends as -1 and the caller must place the
// cursor.
void TDataSet::RefazerVisiveis(const TLinha* manter) {
    const TLinha* atual = manter ? manter : LinhaAtual();
    vis_.clear();
    for (auto& l : linhas_->Linhas)
        if (Aceita(*l)) vis_.push_back(l.get());
    cur_ = -1;
    for (size_t i = 0; i < vis_.size(); ++i)
        if (vis_[i] == atual) cur_ = static_cast<int>(i);
}

// Out-of-range positions are clamped: position 9 over 4 rows becomes 3, and an empty list gives
// -1. Both end flags are reset here, so callers that want one set do it afterwards. RegistroMudou
// runs even when the position stays the same.
void TDataSet::IrPara(int pos) {
    cur_ = vis_.empty() ? -1 : std::clamp(pos, 0, static_cast<int>(vis_.size()) - 1);
    eof_ = vis_.empty();
    bof_ = vis_.empty();
    Notificar(TEventoDados::CursorMovido, cur_);
    RegistroMudou();
}

// If the post raises, the navigation stops before the cursor moves and the edit stays open.
void TDataSet::VerificarNavegacao() {
    VerificarAtivo();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
    AntesDeNavegar();
}

void TDataSet::First() {
    VerificarNavegacao();
    IrPara(0);
    bof_ = true;
    if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Last() {
    VerificarNavegacao();
    IrPara(static_cast<int>(vis_.size()) - 1);
    eof_ = true;
    if (AfterScroll) AfterScroll(*this);
}

// Moving past the last row leaves the cursor on it and only sets eof_, without AfterScroll. With 3
// rows and cur_ at 2, Next sets eof_, so a loop testing Eof() handles the last row before it ends.
void TDataSet::Next() {
    VerificarNavegacao();
    if (cur_ + 1 >= static_cast<int>(vis_.size())) {
        eof_ = true;
        return;
    }
    IrPara(cur_ + 1);
    if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Prior() {
    VerificarNavegacao();
    if (cur_ <= 0) {
        bof_ = true;
        return;
    }
    IrPara(cur_ - 1);
    if (AfterScroll) AfterScroll(*this);
}

// During an insert cur_ still holds the row the cursor was on before, hence the separate case.
// With no current row, -1 + 1 also gives 0.
int TDataSet::RecNo() const {
    if (state_ == TDataSetState::dsInsert) return 0;
    return cur_ + 1;
}

void TDataSet::SetRecNo(int recNo) {
    VerificarNavegacao();
    IrPara(recNo - 1);
    if (AfterScroll) AfterScroll(*this);
}

// Returns positions in fields_, not slots, so calculated and look-up fields can be searched too.
// An unknown name raises through FieldByName.
std::vector<int> TDataSet::IndicesCampos(std::string_view fields) const {
    std::vector<int> r;
    for (const auto& nome : DividirTexto(fields, ";")) {
        TField& f = FieldByName(Trim(nome));
        r.push_back(f.Index());
    }
    return r;
}

// All fields must match, and valores needs an entry for each of campos. A null matches only a
// null. Text is compared as strings, where PartialKey lets "Mar" find "Maria" but not the reverse;
// other types convert the sought value to the field's type first and ignore the options.
bool TDataSet::Coincide(const TLinha& linha, const std::vector<int>& campos,
                        const std::vector<TValor>& valores, TLocateOptions opcoes) const {
    for (size_t i = 0; i < campos.size(); ++i) {
        const TField& f = *fields_[static_cast<size_t>(campos[i])];
        TValor v = LerCampo(f, &linha);
        const TValor& procurado = valores[i];
        if (v.IsNull() || procurado.IsNull()) {
            if (v.IsNull() != procurado.IsNull()) return false;
            continue;
        }
        if (CampoTexto(f.DataType) || f.DataType == TFieldType::ftUnknown) {
            std::string a = v.AsString(), b = procurado.AsString();
            if (opcoes.CaseInsensitive) {
                a = MaiusculasPt(a);
                b = MaiusculasPt(b);
            }
            if (opcoes.PartialKey ? !IniciaCom(a, b) : a != b) return false;
        } else if (CompararValores(v, f.Converter(procurado)) != 0) {
            return false;
        }
    }
    return true;
}

// Without a match the cursor stays where it was and AfterScroll does not fire, though a pending
// edit has already been posted.
bool TDataSet::Locate(std::string_view fields, const std::vector<TValor>& values, TLocateOptions options) {
    VerificarNavegacao();
    auto campos = IndicesCampos(fields);
    if (campos.size() != values.size())
        throw EDatabaseError(Name + ": Locate com " + std::to_string(campos.size()) + " campos e " +
                             std::to_string(values.size()) + " valores");
    for (size_t i = 0; i < vis_.size(); ++i)
        if (Coincide(*vis_[i], campos, values, options)) {
            IrPara(static_cast<int>(i));
            if (AfterScroll) AfterScroll(*this);
            return true;
        }
    return false;
}

// A closed dataset or a wrong number of values gives null instead of an error, but an unknown
// field name still raises. Stored rows are searched, so an edit not yet posted is not seen.
TValor TDataSet::Lookup(std::string_view keyFields, const std::vector<TValor>& values,
                        std::string_view resultField) const {
    if (!Active()) return TValor();
    auto campos = IndicesCampos(keyFields);
    if (campos.size() != values.size()) return TValor();
    const TField& r = FieldByName(resultField);
    for (const TLinha* l : vis_)
        if (Coincide(*l, campos, values, {})) return LerCampo(r, l);
    return TValor();
}

TValor TDataSet::LerCampo(const TField& f, const TLinha* linha) const {
    if (!linha) return TValor();
    switch (f.FieldKind) {
        case TFieldKind::fkData:
            return linha->Valores[static_cast<size_t>(f.slot_)];
        case TFieldKind::fkCalculated:
            // Values are calculated on first read and kept until CalcValido is cleared. While
            // OnCalcFields runs, calculando_ prevents a second calculation, so the handler reads
            // what has been set so far.
            if (!linha->CalcValido && !calculando_) Calcular(*linha);
            return linha->Calculados[static_cast<size_t>(f.slot_)];
        case TFieldKind::fkLookup: {
            if (!f.LookupDataSet) return TValor();
            std::vector<TValor> chaves;
            // The key fields are read from the same row through this method, so a key may itself
            // be a calculated or look-up field.
            for (const auto& nome : DividirTexto(f.KeyFields, ";"))
                chaves.push_back(LerCampo(FieldByName(Trim(nome)), linha));
            return f.LookupDataSet->Lookup(f.LookupKeyFields, chaves, f.LookupResultField);
        }
    }
    return TValor();
}

// Values are cleared first, so a field the handler leaves alone is null. The state is assigned
// directly, not through DefinirEstado, so that reading a field raises no state events;
// dsCalcFields is what makes GravarCampo accept writes to calculated fields.
void TDataSet::Calcular(const TLinha& linha) const {
    auto& l = const_cast<TLinha&>(linha);
    std::fill(l.Calculados.begin(), l.Calculados.end(), TValor());
    l.CalcValido = true;
    if (!OnCalcFields) return;
    auto* self = const_cast<TDataSet*>(this);
    const TLinha* antes = avaliando_;
    const TDataSetState estado = state_;
    avaliando_ = &linha;
    calculando_ = true;
    self->state_ = TDataSetState::dsCalcFields;
    TAoSair restaurar([self, antes, estado] {
        self->avaliando_ = antes;
        self->calculando_ = false;
        self->state_ = estado;
    });
    OnCalcFields(*self);
}

TValor TDataSet::ValorNaLinha(int linha, const TField& field) const {
    if (linha < 0 || linha >= static_cast<int>(vis_.size())) return TValor();
    // The buffer replaces the stored row only in an edit. In an insert, cur_ still refers to an
    // existing row, which must show its own values.
    if (linha == cur_ && buf_ && state_ == TDataSetState::dsEdit) return LerCampo(field, buf_.get());
    return LerCampo(field, vis_[static_cast<size_t>(linha)]);
}

// During a calculation the value goes to the row being calculated, without events. Otherwise it
// goes to the edit buffer, and only for a data field that is not read-only.
void TDataSet::GravarCampo(TField& f, const TValor& v) {
    if (state_ == TDataSetState::dsCalcFields) {
        if (f.FieldKind != TFieldKind::fkCalculated)
            throw EDatabaseError(Name + ": só campos calculados podem ser alterados no cálculo");
        auto* l = const_cast<TLinha*>(avaliando_);
        l->Calculados[static_cast<size_t>(f.slot_)] = f.Converter(v);
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError(Name + ": o conjunto de dados não está em edição ou inserção (campo " +
                             f.FieldName + ")");
    if (f.FieldKind != TFieldKind::fkData)
        throw EDatabaseError(Name + ": o campo " + f.FieldName + " não pode ser alterado");
    if (f.ReadOnly) throw EDatabaseError(Name + ": o campo " + f.FieldName + " não pode ser alterado");
    TValor novo = f.Converter(v);
    TValor& atual = buf_->Valores[static_cast<size_t>(f.slot_)];
    // Compared after conversion, so assigning an equal value neither marks the record as modified
    // nor fires events. This also ends chains of handlers that set the same value again.
    if (atual == novo) return;
    atual = std::move(novo);
    // Cleared before anyone is told, so observers and handlers that read calculated fields get
    // them recomputed from the new value.
    buf_->CalcValido = false;
    modificado_ = true;
    Notificar(TEventoDados::CampoAlterado, cur_, &f);
    if (f.OnChange) f.OnChange(f);
    if (OnDataChange) OnDataChange(*this, &f);
}

// An auto-increment field may be null at post even if an adjustment made it required.
bool TDataSet::ObrigatorioNaGravacao(const TField& f) const {
    return f.FieldKind == TFieldKind::fkData && f.Required && !f.AutoIncremento;
}

void TDataSet::Append() { ComecarInsercao(true); }

void TDataSet::Insert() { ComecarInsercao(false); }

void TDataSet::ComecarInsercao(bool noFim) {
    VerificarNavegacao();
    if (ReadOnly)
        throw EDatabaseError(Name + ": não é possível modificar um conjunto de dados somente leitura");
    AntesDeInserir();
    // posInsercao_ is an index in Linhas, not among the visible rows. With A, B and C stored and B
    // hidden, inserting at C, which is visible row 1, gives 2. Append, or having no current row,
    // gives the end.
    int pos = static_cast<int>(linhas_->Linhas.size());
    if (const TLinha* atual = LinhaAtual(); atual && !noFim)
        for (size_t i = 0; i < linhas_->Linhas.size(); ++i)
            if (linhas_->Linhas[i].get() == atual) pos = static_cast<int>(i);
    buf_ = NovaLinha();
    posInsercao_ = pos;
    modificado_ = false;
    // The state must be dsInsert before NovoRegistro and OnNewRecord, or GravarCampo would refuse
    // the defaults they assign. Defaults do not count as user changes, so modificado_ is cleared
    // again at the end.
    DefinirEstado(TDataSetState::dsInsert);
    NovoRegistro(*buf_);
    RegistroMudou();
    if (OnNewRecord) OnNewRecord(*this);
    modificado_ = false;
}

void TDataSet::Edit() {
    VerificarAtivo();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    if (ReadOnly)
        throw EDatabaseError(Name + ": não é possível modificar um conjunto de dados somente leitura");
    if (vis_.empty()) {
        Append();
        return;
    }
    if (BeforeEdit) BeforeEdit(*this);
    const TLinha* atual = LinhaAtual();
    // Everything but Detalhes is copied: the nested details stay in the stored row, and Post does
    // not overwrite them.
    buf_ = std::make_unique<TLinha>();
    buf_->Valores = atual->Valores;
    buf_->Originais = atual->Originais;
    buf_->Calculados = atual->Calculados;
    buf_->CalcValido = atual->CalcValido;
    buf_->Status = atual->Status;
    buf_->ProtegerAoGravar = atual->ProtegerAoGravar;
    modificado_ = false;
    DefinirEstado(TDataSetState::dsEdit);
}

// The version for datasets that write nowhere else: the new values become the originals and
// nothing is left pending.
void TDataSet::AplicarPost(TLinha*, TLinha& novo) {
    novo.Originais = novo.Valores;
    novo.Status = TUpdateStatus::usUnmodified;
}

void TDataSet::AplicarDelete(TLinha&) {}

void TDataSet::Post() {
    VerificarAtivo();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    // Runs before the required fields are checked, so the handler can still fill them in.
    if (BeforePost) BeforePost(*this);
    try {
        for (const auto& f : fields_)
            if (ObrigatorioNaGravacao(*f) && buf_->Valores[static_cast<size_t>(f->slot_)].IsNull())
                throw EDatabaseError("O campo '" + f->DisplayName() + "' deve ter um valor");
    } catch (const EDatabaseError& e) {
        if (OnPostError) OnPostError(*this, e);
        throw;
    }
    const bool inserindo = state_ == TDataSetState::dsInsert;
    TLinha* existente = inserindo ? nullptr : LinhaAtual();
    // Must come before any row is changed: if it raises, the stored rows and the buffer stay in
    // place and the record remains in edit or insert.
    AplicarPost(existente, *buf_);
    TLinha* linha = nullptr;
    if (inserindo) {
        auto pos = linhas_->Linhas.begin() + std::min(posInsercao_, static_cast<int>(linhas_->Linhas.size()));
        linha = linhas_->Linhas.insert(pos, std::move(buf_))->get();
    } else {
        // The values move into the existing row object rather than replacing it, which preserves
        // its address, held in vis_, and its nested details.
        existente->Valores = std::move(buf_->Valores);
        existente->Originais = std::move(buf_->Originais);
        existente->Status = buf_->Status;
        existente->ProtegerAoGravar = std::move(buf_->ProtegerAoGravar);
        existente->CalcValido = false;
        linha = existente;
        buf_.reset();
    }
    linha->CalcValido = false;
    modificado_ = false;
    // Assigned directly so that the state notifications wait until the visible rows and the cursor
    // agree with the post.
    state_ = TDataSetState::dsBrowse;
    RefazerVisiveis(linha);
    if (cur_ < 0) IrPara(std::min(std::max(posInsercao_, 0), static_cast<int>(vis_.size()) - 1));
    eof_ = bof_ = false;
    Notificar(inserindo ? TEventoDados::LinhaInserida : TEventoDados::LinhaAlterada, cur_);
    Notificar(TEventoDados::EstadoAlterado);
    if (OnStateChange) OnStateChange(*this);
    RegistroMudou();
    if (AfterPost) AfterPost(*this);
}

// The stored rows were never touched, so dropping the buffer is enough. After an insert, cur_
// still points to the row that was current before it.
void TDataSet::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    buf_.reset();
    modificado_ = false;
    DefinirEstado(TDataSetState::dsBrowse);
    Notificar(TEventoDados::CursorMovido, cur_);
    RegistroMudou();
    if (AfterCancel) AfterCancel(*this);
}

// During an insert this only cancels, since the record is not stored yet. An edit is cancelled
// first, then its row is deleted. AplicarDelete precedes any removal, so an error there keeps the
// row.
void TDataSet::Delete() {
    VerificarAtivo();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (ReadOnly)
        throw EDatabaseError(Name + ": não é possível modificar um conjunto de dados somente leitura");
    if (state_ == TDataSetState::dsEdit) Cancel();
    TLinha* linha = LinhaAtual();
    if (!linha) throw EDatabaseError(Name + ": não há registro para apagar");
    if (BeforeDelete) BeforeDelete(*this);
    AplicarDelete(*linha);
    const int pos = cur_;
    auto& ls = linhas_->Linhas;
    auto it = std::find_if(ls.begin(), ls.end(), [&](const auto& p) { return p.get() == linha; });
    // Moving the row to Excluidas leaves a null pointer in Linhas, which the erase below removes.
    // A row that is not kept is destroyed by that erase.
    if (GuardarExcluida(*linha)) {
        (*it)->Status = TUpdateStatus::usDeleted;
        linhas_->Excluidas.push_back(std::move(*it));
    }
    ls.erase(it);
    RefazerVisiveis(nullptr);
    Notificar(TEventoDados::LinhaRemovida, pos);
    // The cursor lands on the row that took the deleted one's place, or on the new last row:
    // deleting position 3 of 4 gives 2.
    IrPara(std::min(pos, static_cast<int>(vis_.size()) - 1));
    if (AfterDelete) AfterDelete(*this);
}

// The flag is stored even while closed and takes effect at Open. When open, the cursor stays on
// its row if that is still visible and otherwise goes to the first.
void TDataSet::SetFiltered(bool v) {
    filtrado_ = v;
    if (!Active()) return;
    VerificarNavegacao();
    RefazerVisiveis();
    IrPara(cur_ < 0 ? 0 : cur_);
    Notificar(TEventoDados::Reiniciado);
}

// Aggregates are stored by value in a vector, so the returned reference holds only until another
// one is added.
TAggregate& TDataSet::AddAggregate(std::string name, TAggregateKind kind, std::string fieldName) {
    aggregates_.push_back(TAggregate{std::move(name), kind, std::move(fieldName)});
    return aggregates_.back();
}

// Computed over the visible stored rows on each call, skipping nulls; the first non-null value
// seeds the result. Summing 2, null and 3 starts at 2 and gives 5.
TValor TDataSet::AggregateValue(std::string_view name) const {
    const TAggregate* a = nullptr;
    for (const auto& x : aggregates_)
        if (IgualSemCaixa(x.Name, name)) a = &x;
    if (!a) throw EDatabaseError(Name + ": agregado '" + std::string(name) + "' não encontrado");
    if (!Active()) return TValor();
    const TField& f = FieldByName(a->FieldName);
    TValor r;
    int64_t contagem = 0;
    TValor lido;
    for (const TLinha* l : vis_) {
        // A stored column is read in place, without a copy per row.
        const TValor& v = f.FieldKind == TFieldKind::fkData ? l->Valores[static_cast<size_t>(f.slot_)]
                                                            : (lido = LerCampo(f, l));
        if (v.IsNull()) continue;
        ++contagem;
        if (r.IsNull()) {
            r = v;
            continue;
        }
        switch (a->Kind) {
            case TAggregateKind::agMax:
                if (CompararValores(v, r) > 0) r = v;
                break;
            case TAggregateKind::agMin:
                if (CompararValores(v, r) < 0) r = v;
                break;
            case TAggregateKind::agSum:
                // The sum keeps the type of its operands where it can: integers stay integers and
                // Currency stays Currency. A double on either side makes it floating point, and
                // other mixtures, such as integer with Currency, add as Decimal10.
                if (r.Is<int64_t>() && v.Is<int64_t>())
                    r = static_cast<long long>(r.AsLargeInt() + v.AsLargeInt());
                else if (r.Is<double>() || v.Is<double>())
                    r = r.AsFloat() + v.AsFloat();
                else if (r.Is<Currency>() && v.Is<Currency>())
                    r = r.AsCurrency() + v.AsCurrency();
                else
                    r = r.AsDecimal10() + v.AsDecimal10();
                break;
            case TAggregateKind::agCount:
                break;
        }
    }
    // Three visible rows holding only nulls count as 0, while no visible rows at all gives null.
    if (a->Kind == TAggregateKind::agCount)
        return vis_.empty() ? TValor() : TValor(static_cast<long long>(contagem));
    return r;
}

// Ids grow from 1 and are not reused, so removing an old id cannot drop a later observer.
int TDataSet::AddObserver(std::function<void(const TNotificacao&)> f) {
    observadores_.emplace_back(proximoObservador_, std::move(f));
    return proximoObservador_++;
}

void TDataSet::RemoveObserver(int id) {
    observadores_.erase(std::remove_if(observadores_.begin(), observadores_.end(),
                                       [id](const auto& o) { return o.first == id; }),
                        observadores_.end());
}

void TDataSet::Notificar(TEventoDados e, int linha, const TField* campo) {
    if (observadores_.empty()) return;
    TNotificacao n{e, linha, campo};
    // Iterating over a copy lets a callback add or remove observers. One removed midway still
    // receives the current notification.
    auto copia = observadores_;
    for (const auto& o : copia) o.second(n);
}

}  // namespace pdv

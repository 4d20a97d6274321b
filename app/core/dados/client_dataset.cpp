/*
 * Reads rows through a provider into memory and writes each post or delete back as SQL in one
 * transaction. Opening loads a master's rows and then, row by row, the rows of its details at
 * every depth. A detail stands on the set of rows kept inside its master's current row, so it is
 * pointed at another set whenever that row changes. A master's post runs AplicarPost, Aplicar,
 * then Inserir or Atualizar, then GravarDetalhes, gathering the results in a TGravacao. Efetivar
 * copies them to the rows once the work has succeeded, so a failed attempt leaves memory as it
 * was.
 */
#include "app/core/dados/client_dataset.h"

#include <mysqld_error.h>

#include <algorithm>
#include <optional>

#include "app/core/dados/proximo_id.h"
#include "platform/ao_sair.h"
#include "platform/segredo.h"
#include "platform/texto.h"

namespace pdv {

// What an apply did to one row: its values as the database now holds them.
struct TClientDataSet::TEfeito {
    // Not owned: the row has to stay alive and in place until Efetivar writes through this
    // pointer.
    TLinha* Linha;
    // Efetivar makes these both the current and the original values, so the next post compares
    // against them.
    std::vector<TValor> Valores;
    // One mark per data column. A marked protected column is written by the next Atualizar even
    // when its value has not changed.
    std::vector<bool> Proteger;
};

// One apply in progress. Nothing in memory changes until it succeeded.
struct TClientDataSet::TGravacao {
    TConexao& Conexao;
    std::vector<TEfeito> Efeitos;
    std::vector<TConjuntoLinhas*> Conjuntos;                               // their deleted rows were applied
    // Kept aside until the apply succeeds; stored earlier, a failed apply would make the next one
    // skip the comparison of keys in GravarDetalhes.
    std::vector<std::pair<TConjuntoLinhas*, std::vector<TValor>>> Chaves;  // and the key their rows got
    // Set by Inserir just before it lets the error go on, and read by Aplicar to decide whether
    // another attempt can help.
    bool DuplicidadeNaChaveGerada = false;
    bool SemReleitura = false;  // the rows applied hold what the database stores

    // Statement builders shared by the rows of every dataset of the apply:
    // the next parameter ("P" and its place) with the value the column stores,
    // and its marker.
    static void Ligar(TParams& p, const TField& f, const TValor& v) {
        // The name takes the count before the parameter is added: the first is P0, the second P1.
        // FormaInsercao writes its markers by the same numbering.
        TParam& par = p.Acrescentar("P" + std::to_string(p.Count()), f.DataType);
        // A protected column's text passes through ProtegerSegredo just before it is sent, so the
        // row in memory keeps the clear value. A null stays null.
        par.Value = f.Protegido && !v.IsNull() ? TValor(ProtegerSegredo(v.AsString())) : v;
    }
    // Ligar has to come first, because the marker is the name of the parameter it has just put at
    // the end.
    static std::string Parametro(TParams& p, const TField& f, const TValor& v) {
        Ligar(p, f, v);
        return ":" + p[p.Count() - 1].Name;
    }
};

namespace {

// Two fields may come from one column, and MySQL refuses an insert that names a column twice. The
// callers skip the later field, so the first one in field order decides the value written.
bool MesmaOrigemAntes(const std::vector<const TField*>& escritos, const TField& f) {
    for (const TField* e : escritos)
        if (IgualSemCaixa(e->Origin, f.Origin)) return true;
    return false;
}

}  // namespace

TClientDataSet::TClientDataSet(std::string name) : TDataSet(std::move(name)) {}

TClientDataSet::~TClientDataSet() = default;

// Replaces the nested details, so references got earlier from Detail are no longer valid. The
// provider is kept by pointer and has to outlive its use here, while its parameters are copied and
// can then be filled separately for each dataset.
void TClientDataSet::SetProvider(TDataSetProvider& provider) {
    Close();
    provider_ = &provider;
    ReadOnly = provider.ReadOnly;
    Params = provider.Params;
    detalhes_.clear();
    for (size_t k = 0; k < provider.Detalhes().size(); ++k) {
        const TDetalheProvider& dp = provider.Detalhes()[k];
        auto d = std::make_unique<TClientDataSet>(dp.Nome);
        d->SetProvider(*dp.Provider);
        d->mestre_ = this;
        // The same k indexes the provider's details, detalhes_ and the Detalhes of every row, so
        // the three must keep one order.
        d->indiceNoMestre_ = k;
        detalhes_.push_back(std::move(d));
    }
    SetQuantidadeDetalhes(static_cast<int>(detalhes_.size()));
}

TClientDataSet& TClientDataSet::Detail(std::string_view nome) const {
    for (const auto& d : detalhes_)
        if (IgualSemCaixa(d->Name, nome)) return *d;
    throw EDatabaseError(Name + ": detalhe '" + std::string(nome) + "' não encontrado");
}

bool TClientDataSet::TemAlteracoesPendentes() const { return Conjunto().TemPendencias(); }

void TClientDataSet::Refresh() {
    // A detail's rows are loaded together with its master's, so it has no way to read them again
    // alone.
    if (mestre_) {
        mestre_->Refresh();
        return;
    }
    // Edits still open in the details become pending rows first; otherwise the check below would
    // miss them and the reload would drop them.
    PostarDetalhes();
    if (TemAlteracoesPendentes())
        throw EDatabaseError(Name + ": grave ou cancele as alterações pendentes antes de atualizar os dados");
    TDataSet::Refresh();
}

void TClientDataSet::DefinirCamposDe(const std::vector<TColunaSQL>& colunas) {
    tabela_ = provider_->TabelaDe(colunas);
    DefinirCampos(colunas, tabela_, &provider_->Campos, provider_->KeyFields);
}

// Each master field's value goes in under the master field's own name, so the detail's statement
// refers to it by that name. Without a row the values are null, which serves to run the statement
// for its columns alone.
TParams TClientDataSet::ParametrosDoDetalhe(size_t k, const TLinha* linha) const {
    const TDetalheProvider& dp = provider_->Detalhes()[k];
    TParams p = dp.Provider->Params;
    for (const auto& campo : dp.CamposMestre) {
        TParam& par = p.CreateParam(campo);
        par.Value = linha ? linha->Valores[static_cast<size_t>(FieldByName(campo).Index())] : TValor();
    }
    return p;
}

// Runs one query per detail for each master row: 50 rows with 2 details cost 100 queries, before
// any deeper level.
void TClientDataSet::CarregarDetalhes(TLinha& linha) {
    for (size_t k = 0; k < detalhes_.size(); ++k) {
        TClientDataSet& d = *detalhes_[k];
        TResultadoSQL r = d.provider_->Ler(ParametrosDoDetalhe(k, &linha));
        // The fields must be there before the first row is built from them; later master rows find
        // them already defined and skip this.
        if (d.QuantidadeDados() == 0 || d.tabela_.empty()) d.DefinirCamposDe(r.Colunas);
        auto& destino = linha.Detalhes[k].Linhas;
        for (auto& valores : r.Linhas) {
            destino.push_back(d.LinhaDoBanco(std::move(valores), true));
            d.CarregarDetalhes(*destino.back());
        }
    }
}

// Runs each detail's statement with null keys, so the details have fields even when the master
// came back with no rows.
void TClientDataSet::DefinirCamposDosDetalhes() {
    for (size_t k = 0; k < detalhes_.size(); ++k) {
        TClientDataSet& d = *detalhes_[k];
        d.DefinirCamposDe(d.provider_->Ler(ParametrosDoDetalhe(k, nullptr)).Colunas);
        d.DefinirCamposDosDetalhes();
    }
}

void TClientDataSet::DoOpen() {
    // Opening the master is what opens a detail, so a direct Open on a detail arrives here and is
    // refused.
    if (mestre_) throw EDatabaseError(Name + ": o conjunto de dados mestre não está aberto");
    if (!provider_) throw EDatabaseError(Name + ": nenhum provider foi indicado");
    TResultadoSQL r = provider_->Ler(Params);
    DefinirCamposDe(r.Colunas);
    auto& ls = ConjuntoProprio().Linhas;
    ls.reserve(r.Linhas.size());
    for (auto& valores : r.Linhas) {
        ls.push_back(LinhaDoBanco(std::move(valores), true));
        CarregarDetalhes(*ls.back());
    }
    if (!detalhes_.empty()) DefinirCamposDosDetalhes();
    // Comes last: the details are put in browse state when the rows and the fields they stand on
    // are ready.
    for (auto& d : detalhes_) d->AbrirComoDetalhe();
}

void TClientDataSet::DoClose() {
    for (auto& d : detalhes_) d->FecharComoDetalhe();
}

// Changes the state alone and reads nothing; the rows are already inside the master's rows and are
// attached by RegistroMudou.
void TClientDataSet::AbrirComoDetalhe() {
    DefinirEstado(TDataSetState::dsBrowse);
    for (auto& d : detalhes_) d->AbrirComoDetalhe();
}

void TClientDataSet::FecharComoDetalhe() {
    // Goes down before the Active test, so deeper details are closed even when this one already
    // is.
    for (auto& d : detalhes_) d->FecharComoDetalhe();
    if (!Active()) return;
    FecharLinhas();
    DefinirEstado(TDataSetState::dsInactive);
    Notificar(TEventoDados::Reiniciado);
}

// A row being inserted is not in the list yet, so its details hang on the edit buffer. In an edit
// they stay on the stored row, and AplicarPost takes them from there. With no current row the
// result is null.
TConjuntoLinhas* TClientDataSet::ConjuntoDoDetalhe(size_t k) {
    if (State() == TDataSetState::dsInsert) return &RegistroEmEdicao()->Detalhes[k];
    TLinha* l = LinhaAtual();
    return l ? &l->Detalhes[k] : nullptr;
}

void TClientDataSet::RegistroMudou() {
    for (size_t k = 0; k < detalhes_.size(); ++k) {
        TClientDataSet& d = *detalhes_[k];
        if (!d.Active()) continue;
        TConjuntoLinhas* c = ConjuntoDoDetalhe(k);
        // The detail already shows this set: leaving it alone keeps its position and any edit in
        // progress.
        if (c && c == &d.Conjunto()) continue;
        // An edit left open belongs to the set being left, so it is dropped before the switch.
        // AntesDeNavegar posts such edits first when the user moves away.
        d.Cancel();
        d.UsarConjunto(c);
    }
}

void TClientDataSet::PostarDetalhes() {
    for (auto& d : detalhes_) {
        if (d->State() == TDataSetState::dsEdit || d->State() == TDataSetState::dsInsert) d->Post();
        // Called even when d itself was not being edited, since one of its own details may be.
        d->PostarDetalhes();
    }
}

void TClientDataSet::AntesDeNavegar() { PostarDetalhes(); }

// A detail row lives inside a master row, so without one there is nowhere to put it.
void TClientDataSet::AntesDeInserir() {
    if (!mestre_) return;
    if (!mestre_->RegistroAtual())
        throw EDatabaseError(Name + ": não há registro no conjunto mestre para receber o detalhe");
}

void TClientDataSet::NovoRegistro(TLinha& linha) {
    if (!mestre_) return;
    const TDetalheProvider& dp = mestre_->provider_->Detalhes()[indiceNoMestre_];
    // Used below without a null test, so this relies on the master record that AntesDeInserir
    // demands.
    const TLinha* m = mestre_->RegistroAtual();
    // Master and detail fields pair up by position, as far as the shorter list goes. A master
    // still being inserted may have no generated key yet; GravarDetalhes writes the final key over
    // this one.
    for (size_t i = 0; i < dp.CamposMestre.size() && i < dp.CamposDetalhe.size(); ++i) {
        const TField& fm = mestre_->FieldByName(dp.CamposMestre[i]);
        const TField& fd = FieldByName(dp.CamposDetalhe[i]);
        linha.Valores[static_cast<size_t>(fd.Index())] =
            fd.Converter(m->Valores[static_cast<size_t>(fm.Index())]);
    }
}

// Exempts what the apply itself fills in: the generated key, set by Inserir, and the fields linked
// to the master, set by GravarDetalhes. Demanding them at post time would refuse valid new rows.
bool TClientDataSet::ObrigatorioNaGravacao(const TField& f) const {
    if (!TDataSet::ObrigatorioNaGravacao(f)) return false;
    if (provider_ && IgualSemCaixa(f.FieldName, provider_->ChaveGerada)) return false;
    if (mestre_)
        for (const auto& c : mestre_->provider_->Detalhes()[indiceNoMestre_].CamposDetalhe)
            if (IgualSemCaixa(c, f.FieldName)) return false;
    return true;
}

// A detail row the database already holds is kept after deletion so that the master's next post
// can send its DELETE. A row that was never applied can simply vanish.
bool TClientDataSet::GuardarExcluida(const TLinha& linha) const {
    return mestre_ && linha.Status != TUpdateStatus::usInserted;
}

std::vector<const TField*> TClientDataSet::CamposChave() const {
    std::vector<const TField*> r;
    for (int i = 0; i < QuantidadeDados(); ++i)
        if (Fields(i).InKey) r.push_back(&Fields(i));
    // An empty list must not get through: Onde would return no condition, and the update or delete
    // would reach the whole table.
    if (r.empty())
        throw EDatabaseError(Name + ": a tabela " + tabela_ +
                             " não tem campos chave para localizar o registro");
    return r;
}

// Appends to the parameters already in p, so after a SET that used P0 and P1 the key starts at P2.
// A null key value needs "is null", because "= null" matches no row.
std::string TClientDataSet::Onde(TParams& p, const std::vector<TValor>& valores) const {
    std::string w;
    for (const TField* f : CamposChave()) {
        w += w.empty() ? " where " : " and ";
        const TValor& v = valores[static_cast<size_t>(f->Index())];
        if (v.IsNull())
            w += CitarIdentificador(f->Origin) + " is null";
        else
            w += CitarIdentificador(f->Origin) + " = " + TGravacao::Parametro(p, *f, v);
    }
    return w;
}

// Reads the row just written so that defaults, triggers and rounding done by the server show up in
// memory. It finds the row by the key in valores, which therefore has to be complete by now.
TClientDataSet::TEfeito TClientDataSet::Reler(TGravacao& g, TLinha& linha, std::vector<TValor> valores) {
    TEfeito e{&linha, std::move(valores), std::vector<bool>(static_cast<size_t>(QuantidadeDados()), false)};
    bool temChave = false, temProtegido = false;
    for (int i = 0; i < QuantidadeDados(); ++i) {
        temChave = temChave || Fields(i).InKey;
        temProtegido = temProtegido || Fields(i).Protegido;
    }
    // A protected column is read back in clear and marked by what it held.
    if (!temChave || (g.SemReleitura && !temProtegido)) return e;
    std::vector<const TField*> lidos;
    std::string colunas;
    for (int i = 0; i < QuantidadeDados(); ++i) {
        const TField& f = Fields(i);
        if (!(f.InUpdate || f.InKey) || f.Origin.empty() || MesmaOrigemAntes(lidos, f)) continue;
        colunas += (lidos.empty() ? "" : ", ") + CitarIdentificador(f.Origin);
        lidos.push_back(&f);
    }
    TParams p;
    std::string sql = "select " + colunas + " from " + CitarIdentificador(tabela_) + Onde(p, e.Valores);
    TResultadoSQL r = g.Conexao.Executar(sql, p);
    // The row was not found again by its key, so the values that were sent stand.
    if (r.Linhas.empty()) return e;
    // A scratch row: ValorDoBanco is given it to receive the protection marks, so the real row
    // stays untouched until Efetivar.
    TLinha marcas;
    marcas.ProtegerAoGravar.assign(static_cast<size_t>(QuantidadeDados()), false);
    for (int i = 0; i < QuantidadeDados(); ++i) {
        const TField& f = Fields(i);
        // Each column was read once but may feed several fields: if two fields share an Origin,
        // both take the value at the same position c.
        for (size_t c = 0; c < lidos.size(); ++c)
            if ((f.InUpdate || f.InKey) && !f.Origin.empty() && IgualSemCaixa(lidos[c]->Origin, f.Origin))
                e.Valores[static_cast<size_t>(i)] = ValorDoBanco(f, r.Linhas[0][c], &marcas);
    }
    e.Proteger = marcas.ProtegerAoGravar;
    return e;
}

TClientDataSet::TEfeito TClientDataSet::Inserir(TGravacao& g, TLinha& linha, std::vector<TValor> valores) {
    const TField* gerada = provider_->ChaveGerada.empty() ? nullptr : &FieldByName(provider_->ChaveGerada);
    std::string idGerado;
    if (gerada) {
        // Runs again on each attempt, because an attempt repeated after a collision needs a fresh
        // number.
        const int64_t id = ProximoId(g.Conexao, tabela_, gerada->Origin);
        valores[static_cast<size_t>(gerada->Index())] = gerada->Converter(TValor(static_cast<long long>(id)));
        // MySQL puts the repeated value between quotes in its message. With the quotes, id 42 is
        // not mistaken for part of '142'.
        idGerado = "'" + std::to_string(id) + "'";
    }
    std::vector<const TField*> candidatos;
    for (int i = 0; i < QuantidadeDados(); ++i) {
        const TField& f = Fields(i);
        // Columns without a value are left out, so the server applies its default or its own
        // numbering to them.
        if (f.InUpdate && !f.Origin.empty() && !valores[static_cast<size_t>(i)].IsNull())
            candidatos.push_back(&f);
    }
    const TFormaInsercao& forma = FormaInsercao(candidatos);
    TParams p;
    p.Reservar(forma.Escritos.size());
    // Escritos has the order of the markers in the statement, so the parameter bound here as P0 is
    // the one :P0 stands for.
    for (size_t k : forma.Escritos) {
        const TField& f = *candidatos[k];
        TGravacao::Ligar(p, f, valores[static_cast<size_t>(f.Index())]);
    }
    const std::string& sql = forma.SQL;
    TResultadoSQL r;
    try {
        r = g.Conexao.Executar(sql, p);
    } catch (const EDatabaseError& e) {
        if (gerada && e.ErrorCode() == ER_DUP_ENTRY &&
            std::string(e.what()).find(idGerado) != std::string::npos)
            g.DuplicidadeNaChaveGerada = true;
        throw;
    }
    // The number the server gave goes into the row before Reler, which would otherwise look for a
    // null key.
    for (int i = 0; i < QuantidadeDados(); ++i)
        if (Fields(i).AutoIncremento && valores[static_cast<size_t>(i)].IsNull() && r.UltimoId != 0)
            valores[static_cast<size_t>(i)] = static_cast<long long>(r.UltimoId);
    return Reler(g, linha, std::move(valores));
}

// Returns a reference to the one stored form, valid until the next call with other columns. Rows
// inserted in sequence with the same fields filled get the same SQL text, which the connection
// then finds among its prepared statements.
const TClientDataSet::TFormaInsercao& TClientDataSet::FormaInsercao(
    const std::vector<const TField*>& candidatos) {
    TFormaInsercao& forma = insercao_;
    bool mesma = forma.Tabela == tabela_ && forma.Colunas.size() == candidatos.size();
    for (size_t k = 0; mesma && k < candidatos.size(); ++k) mesma = forma.Colunas[k] == candidatos[k]->Origin;
    if (mesma) return forma;
    TFormaInsercao nova{tabela_, {}, {}, {}};
    std::vector<const TField*> escritos;
    std::string colunas, marcadores;
    for (size_t k = 0; k < candidatos.size(); ++k) {
        const TField& f = *candidatos[k];
        // Repeated columns are recorded too, because the comparison above runs over the full list
        // of candidates. For the origins nome, valor, nome, Colunas has three entries and Escritos
        // holds 0 and 1.
        nova.Colunas.push_back(f.Origin);
        if (MesmaOrigemAntes(escritos, f)) continue;
        const std::string separador = escritos.empty() ? "" : ", ";
        colunas += separador + CitarIdentificador(f.Origin);
        marcadores += separador + ":P" + std::to_string(escritos.size());
        escritos.push_back(&f);
        nova.Escritos.push_back(k);
    }
    // With no candidates this becomes "() values ()", which MySQL takes as a row made of defaults.
    nova.SQL =
        "insert into " + CitarIdentificador(tabela_) + " (" + colunas + ") values (" + marcadores + ")";
    forma = std::move(nova);
    return forma;
}

TClientDataSet::TEfeito TClientDataSet::Atualizar(TGravacao& g, TLinha& linha, std::vector<TValor> valores) {
    TParams p;
    std::vector<const TField*> escritos;
    std::string sets;
    for (int i = 0; i < QuantidadeDados(); ++i) {
        const TField& f = Fields(i);
        const TValor& v = valores[static_cast<size_t>(i)];
        // A protected column marked for protection counts as changed even with an equal value, so
        // that it is stored again through ProtegerSegredo.
        const bool mudou = !(v == linha.Originais[static_cast<size_t>(i)]) ||
                           (f.Protegido && linha.ProtegerAoGravar[static_cast<size_t>(i)]);
        if (!f.InUpdate || f.Origin.empty() || !mudou || MesmaOrigemAntes(escritos, f)) continue;
        sets += (escritos.empty() ? "" : ", ") + CitarIdentificador(f.Origin) + " = " +
                (v.IsNull() ? std::string("null") : TGravacao::Parametro(p, f, v));
        escritos.push_back(&f);
    }
    // Nothing to write: no statement is sent and the marks stay as they were.
    if (escritos.empty()) return TEfeito{&linha, std::move(valores), linha.ProtegerAoGravar};
    // The condition uses the original values, so a row whose key was edited is still found under
    // its old key.
    std::string sql = "update " + CitarIdentificador(tabela_) + " set " + sets + Onde(p, linha.Originais);
    // The link is opened with CLIENT_FOUND_ROWS, so the count is of rows matched. Zero therefore
    // means the row is gone or its key changed, and not that it already held these values.
    if (g.Conexao.ExecSQL(sql, p) == 0)
        throw EDatabaseError(Name + ": o registro de " + tabela_ +
                             " não foi encontrado para ser alterado; ele pode ter sido alterado ou apagado "
                             "por outro usuário");
    return Reler(g, linha, std::move(valores));
}

// Goes depth first, so no detail row is left pointing at a deleted master and foreign keys do not
// block the delete. Rows removed in memory but not yet applied are still in the database and go
// too; rows never applied are skipped.
void TClientDataSet::Excluir(TGravacao& g, const TLinha& linha) {
    for (size_t k = 0; k < detalhes_.size(); ++k) {
        const TConjuntoLinhas& c = linha.Detalhes[k];
        for (const auto& r : c.Excluidas) detalhes_[k]->Excluir(g, *r);
        for (const auto& r : c.Linhas)
            if (r->Status != TUpdateStatus::usInserted) detalhes_[k]->Excluir(g, *r);
    }
    TParams p;
    std::string sql = "delete from " + CitarIdentificador(tabela_) + Onde(p, linha.Originais);
    g.Conexao.ExecSQL(sql, p);
}

// valoresMestre holds the values after the master was written, with its generated key. The master
// row in memory still has the old ones at this point, so they cannot be read from there.
void TClientDataSet::GravarDetalhes(TGravacao& g, TLinha& linha, const std::vector<TValor>& valoresMestre) {
    for (size_t k = 0; k < detalhes_.size(); ++k) {
        TClientDataSet& d = *detalhes_[k];
        const TDetalheProvider& dp = provider_->Detalhes()[k];
        TConjuntoLinhas& c = linha.Detalhes[k];
        g.Conjuntos.push_back(&c);
        // Deletes go before inserts and updates, so a new row may take over a unique value that a
        // deleted one held.
        for (const auto& r : c.Excluidas) d.Excluir(g, *r);
        // A detail always carries its master's key (also a key the apply
        // generated or changed): the key's places and values, the same for every row.
        std::vector<std::pair<size_t, TValor>> chave;
        for (size_t i = 0; i < dp.CamposMestre.size() && i < dp.CamposDetalhe.size(); ++i) {
            const TField& fd = d.FieldByName(dp.CamposDetalhe[i]);
            const size_t indice = static_cast<size_t>(fd.Index());
            TValor valor =
                fd.Converter(valoresMestre[static_cast<size_t>(FieldByName(dp.CamposMestre[i]).Index())]);
            auto igual = [&](const auto& c) { return c.first == indice; };
            // When two master fields feed the same detail field, the later pair wins and the field
            // appears once in the key.
            if (auto it = std::find_if(chave.begin(), chave.end(), igual); it != chave.end())
                it->second = std::move(valor);
            else
                chave.emplace_back(indice, std::move(valor));
        }
        std::vector<TValor> valoresChave;
        for (const auto& [indice, valor] : chave) valoresChave.push_back(valor);
        // The rows an earlier apply gave this key have it still, unless changed.
        const bool chaveConferida = !c.ChaveGravada.empty() && c.ChaveGravada == valoresChave;
        g.Chaves.emplace_back(&c, std::move(valoresChave));
        for (auto& r : c.Linhas) {
            // An unchanged row that has its master's key already is left as
            // it is, without a copy of its values.
            bool mesmaChave = true;
            if (!chaveConferida)
                for (const auto& [indice, valor] : chave)
                    mesmaChave = mesmaChave && r->Valores[indice] == valor;
            // The row itself needs no SQL, but its own details may have pending changes, so the
            // walk still goes down.
            if (r->Status == TUpdateStatus::usUnmodified && mesmaChave) {
                d.GravarDetalhes(g, *r, r->Valores);
                continue;
            }
            std::vector<TValor> valores = r->Valores;
            for (const auto& [indice, valor] : chave) valores[indice] = valor;
            if (r->Status == TUpdateStatus::usInserted) {
                g.Efeitos.push_back(d.Inserir(g, *r, std::move(valores)));
            } else if (r->Status == TUpdateStatus::usModified || !mesmaChave) {
                g.Efeitos.push_back(d.Atualizar(g, *r, std::move(valores)));
            } else {
                d.GravarDetalhes(g, *r, r->Valores);
                continue;
            }
            d.GravarDetalhes(g, *r, g.Efeitos.back().Valores);
        }
    }
}

void TClientDataSet::Efetivar(TGravacao& g) {
    for (auto& e : g.Efeitos) {
        // Copied here and moved on the next line; in the other order the current values would come
        // out empty.
        e.Linha->Valores = e.Valores;
        e.Linha->Originais = std::move(e.Valores);
        e.Linha->ProtegerAoGravar = std::move(e.Proteger);
        e.Linha->Status = TUpdateStatus::usUnmodified;
        e.Linha->CalcValido = false;
    }
    for (TConjuntoLinhas* c : g.Conjuntos) c->Excluidas.clear();
    for (auto& [c, chave] : g.Chaves) c->ChaveGravada = std::move(chave);
    NotificarDetalhes();
}

void TClientDataSet::NotificarDetalhes() {
    for (auto& d : detalhes_) {
        if (!d->Active()) continue;
        // The visible rows are rebuilt before the notice goes out, so listeners that react to it
        // see the applied state.
        d->RefazerVisiveis();
        d->Notificar(TEventoDados::Reiniciado);
        d->NotificarDetalhes();
    }
}

// Deadlocks and a generated key taken by another terminal at the same moment
// are retried a few times; a duplicate of a typed key is the user's to mend.
void TClientDataSet::Aplicar(const std::function<void(TGravacao&)>& gravar) {
    TConexao& c = *provider_->Connection;
    std::optional<TGravacao> g;
    try {
        ExecutarComRetentativas(
            c,
            [&] {
                // A fresh TGravacao for each attempt drops the effects and the duplicate flag left
                // by the one that failed.
                g.emplace(TGravacao{c, {}, {}, {}, false, semReleitura_});
                gravar(*g);
            },
            [&](const EDatabaseError& e) {
                // g is still empty if the transaction could not even start, but such an error is
                // not ER_DUP_ENTRY, so g is not touched then.
                return e.ErrorCode() == ER_DUP_ENTRY && g->DuplicidadeNaChaveGerada;
            });
    } catch (const EDatabaseError& e) {
        // Runs once, after the attempts are over and, unless the caller opened the transaction,
        // after it was rolled back.
        if (OnReconcileError) OnReconcileError(*this, e);
        throw;
    }
    Efetivar(*g);
}

void TClientDataSet::AplicarPost(TLinha* existente, TLinha& novo) {
    PostarDetalhes();
    if (mestre_) {
        // A detail row waits in memory with a status. One inserted and then edited again before
        // the apply stays inserted, because the database has no row to update yet.
        novo.Status = existente && existente->Status != TUpdateStatus::usInserted ? TUpdateStatus::usModified
                                                                                  : TUpdateStatus::usInserted;
        return;
    }
    // Without a provider there is no database behind the rows, and the base class does the whole
    // post in memory.
    if (!provider_) {
        TDataSet::AplicarPost(existente, novo);
        return;
    }
    Aplicar([&](TGravacao& g) {
        TEfeito e = existente ? Atualizar(g, novo, novo.Valores) : Inserir(g, novo, novo.Valores);
        // A copy, because e is moved into the effects on the next line while GravarDetalhes still
        // needs the values.
        std::vector<TValor> finais = e.Valores;
        g.Efeitos.push_back(std::move(e));
        GravarDetalhes(g, existente ? *existente : novo, finais);
    });
}

void TClientDataSet::PostSemReleitura() {
    semReleitura_ = true;
    // Puts the flag back even when Post raises; otherwise later ordinary posts would also skip the
    // reading back.
    TAoSair voltar([this] { semReleitura_ = false; });
    Post();
}

void TClientDataSet::AplicarDelete(TLinha& linha) {
    // A detail's delete waits for the master's next post, and without a provider there is nothing
    // to send.
    if (mestre_ || !provider_) return;
    Aplicar([&](TGravacao& g) { Excluir(g, linha); });
}

}  // namespace pdv

// The in-memory dataset: rows of typed fields, a cursor, the states
// inactive, browse, edit and insert, events, filters, aggregates and change
// notifications. TQuery, TMemTable and TClientDataSet derive from it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dados/conexao.h"
#include "app/core/dados/erro_banco.h"
#include "app/core/dados/field.h"

namespace pdv {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum class TAggregateKind { agMax, agMin, agSum, agCount };

struct TLinha;

// The rows of a dataset, or of one nested detail of one master row; rows
// deleted there wait in Excluidas until the master applies them.
struct TConjuntoLinhas {
    std::vector<std::unique_ptr<TLinha>> Linhas;
    std::vector<std::unique_ptr<TLinha>> Excluidas;
    // The master's key that an apply left on every row here; a row keeps it
    // until it is changed (empty before the first apply).
    std::vector<TValor> ChaveGravada;

    TConjuntoLinhas() = default;
    TConjuntoLinhas(const TConjuntoLinhas& o) { *this = o; }
    TConjuntoLinhas& operator=(const TConjuntoLinhas& o);
    TConjuntoLinhas(TConjuntoLinhas&&) noexcept = default;
    TConjuntoLinhas& operator=(TConjuntoLinhas&&) noexcept = default;
    ~TConjuntoLinhas();
    // Whether a row here (or in its own details) has a change not applied.
    bool TemPendencias() const;
};

struct TLinha {
    std::vector<TValor> Valores;     // one per data field
    std::vector<TValor> Originais;   // as last read from or written to the database
    std::vector<TValor> Calculados;  // one per calculated field
    bool CalcValido = false;
    TUpdateStatus Status = TUpdateStatus::usUnmodified;
    // Secrets read in clear from older data: written protected at the next save.
    std::vector<bool> ProtegerAoGravar;
    std::vector<TConjuntoLinhas> Detalhes;  // one per nested detail
};

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;  // a text matches when it begins with the value
};

struct TAggregate {
    std::string Name;
    TAggregateKind Kind;
    std::string FieldName;
};

// What a view of the dataset (the Qt models) is told.
enum class TEventoDados {
    Reiniciado,      // opened, closed, refreshed, filtered, another master row: read all again
    LinhaAlterada,   // row `Linha` changed
    LinhaInserida,   // row `Linha` is new
    LinhaRemovida,   // row `Linha` is gone
    CursorMovido,    // the current row is now `Linha`
    EstadoAlterado,  // State() changed
    CampoAlterado,   // `Campo` changed in the record being edited
};

struct TNotificacao {
    TEventoDados Evento;
    int Linha = -1;  // 0-based among the visible rows
    const TField* Campo = nullptr;
};

class TDataSet {
  public:
    explicit TDataSet(std::string name = {});
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    std::string Name;
    bool ReadOnly = false;
    // The form's settings of fields, applied whenever the fields are created.
    TAjustesCampos Ajustes;

    // Fields: the data fields of the rows, then the calculated and look-up
    // fields added by code. Names are found without regard to case.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int i) const { return *fields_.at(static_cast<size_t>(i)); }
    TField* FindField(std::string_view name) const;
    // Raises EDatabaseError "Campo 'X' não encontrado".
    TField& FieldByName(std::string_view name) const;
    TField& AddCalculatedField(std::string name, TFieldType type, int size = 0);
    TField& AddLookupField(std::string name, TFieldType type, int size, TDataSet& lookupDataSet,
                           std::string keyFields, std::string lookupKeyFields, std::string lookupResultField);

    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    // BeforeOpen runs first (it may set the parameters).
    void Open();
    void Close();
    // Reads the rows again and goes back to the row of the same key.
    virtual void Refresh();

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const;  // 1-based; 0 with no current row
    void SetRecNo(int recNo);
    int RecordCount() const { return static_cast<int>(vis_.size()); }
    bool IsEmpty() const { return vis_.empty(); }
    // Fields separated by ";", one value each. Moves to the first match.
    bool Locate(std::string_view fields, const std::vector<TValor>& values, TLocateOptions options = {});
    bool Locate(std::string_view field, const TValor& value, TLocateOptions options = {}) {
        return Locate(field, std::vector<TValor>{value}, options);
    }
    // The value of `resultField` in the first row matching, without moving; null when none.
    TValor Lookup(std::string_view keyFields, const std::vector<TValor>& values,
                  std::string_view resultField) const;

    void Append();
    void Insert();
    // On an empty dataset, Append.
    void Edit();
    // In browse, nothing. Navigating while editing posts first.
    void Post();
    void Cancel();
    void Delete();
    // Whether a field of the record being edited changed.
    bool Modified() const { return modificado_; }

    // Rows for which OnFilterRecord is false are hidden while Filtered.
    std::function<bool(TDataSet&)> OnFilterRecord;
    bool Filtered() const { return filtrado_; }
    void SetFiltered(bool v);

    // Max, min, sum and count of a field over the visible rows; null on an
    // empty set (also the count) and over nulls only.
    TAggregate& AddAggregate(std::string name, TAggregateKind kind, std::string fieldName);
    TValor AggregateValue(std::string_view name) const;

    std::function<void(TDataSet&)> BeforeOpen, AfterOpen, AfterClose, OnNewRecord, BeforeEdit, BeforePost,
        AfterPost, AfterCancel, BeforeDelete, AfterDelete, AfterScroll, OnStateChange, OnCalcFields;
    std::function<void(TDataSet&, TField*)> OnDataChange;
    // An EDatabaseError of the post itself (a required field left empty).
    // The handler may raise its own error; otherwise the original goes on.
    std::function<void(TDataSet&, const EDatabaseError&)> OnPostError;

    int AddObserver(std::function<void(const TNotificacao&)> f);
    void RemoveObserver(int id);

    // The value of a data or calculated field in visible row `linha`, without
    // moving the cursor (for views).
    TValor ValorNaLinha(int linha, const TField& field) const;

  protected:
    // Reads the rows: fills the fields (DefinirCampos) and the rows.
    virtual void DoOpen() = 0;
    virtual void DoClose() {}
    // Writes a post wherever the dataset writes it. `existente` is the row
    // being edited (null for an insert) and `novo` the edited values; on
    // success it leaves in `novo` the values, originals and status the row
    // keeps. Raises, changing nothing, on failure.
    virtual void AplicarPost(TLinha* existente, TLinha& novo);
    // Deletes `linha` wherever the dataset writes; raises, changing nothing, on failure.
    virtual void AplicarDelete(TLinha& linha);
    // Whether a deleted row is kept to be applied later (details).
    virtual bool GuardarExcluida(const TLinha&) const { return false; }
    // A new record: after the dataset's own defaults, before OnNewRecord.
    virtual void NovoRegistro(TLinha&) {}
    // The current row (or the record being inserted) changed.
    virtual void RegistroMudou() {}
    virtual bool ObrigatorioNaGravacao(const TField& f) const;
    // Before the cursor leaves the current row.
    virtual void AntesDeNavegar() {}
    // Before Append and Insert change anything (may raise).
    virtual void AntesDeInserir() {}

    // Data fields from a result's columns; calculated and look-up fields
    // stay after them. Existing fields of the same names and kinds are kept.
    void DefinirCampos(const std::vector<TColunaSQL>& colunas, std::string_view tabela,
                       const TAjustesCampos* ajustesProvider, const std::vector<std::string>& chaves);
    // Fields by code (memory tables).
    void DefinirCampos(std::vector<std::unique_ptr<TField>> dados);
    int QuantidadeDados() const { return nDados_; }
    int QuantidadeDetalhes() const { return nDetalhes_; }
    void SetQuantidadeDetalhes(int n) { nDetalhes_ = n; }
    std::unique_ptr<TLinha> NovaLinha() const;
    // The rows shown: the dataset's own, or those of the master's current row.
    TConjuntoLinhas& Conjunto() { return *linhas_; }
    const TConjuntoLinhas& Conjunto() const { return *linhas_; }
    void UsarConjunto(TConjuntoLinhas* c);
    TConjuntoLinhas& ConjuntoProprio() { return proprias_; }
    // The record fields read now: the one being calculated or filtered, the
    // edit buffer, or the current row.
    const TLinha* RegistroAtual() const;
    TLinha* RegistroEmEdicao() { return buf_.get(); }
    TLinha* LinhaAtual() const;
    void RefazerVisiveis(const TLinha* manter = nullptr);
    void Notificar(TEventoDados e, int linha = -1, const TField* campo = nullptr);
    void DefinirEstado(TDataSetState s);
    void VerificarAtivo() const;
    // The value a data field takes from the database (a protected column is
    // opened, a legacy clear secret marked for protection).
    TValor ValorDoBanco(const TField& f, TValor v, TLinha* linha) const;
    // A row read from the database (data fields in order).
    std::unique_ptr<TLinha> LinhaDoBanco(std::vector<TValor>&& valores, bool guardarOriginais) const;
    // Closes, keeping the fields.
    void FecharLinhas();

  private:
    friend class TField;
    TValor LerCampo(const TField& f, const TLinha* linha) const;
    void GravarCampo(TField& f, const TValor& v);
    void Calcular(const TLinha& linha) const;
    bool Aceita(const TLinha& linha) const;
    void VerificarNavegacao();
    void ComecarInsercao(bool noFim);
    void IrPara(int pos);
    std::vector<int> IndicesCampos(std::string_view fields) const;
    bool Coincide(const TLinha& linha, const std::vector<int>& campos, const std::vector<TValor>& valores,
                  TLocateOptions opcoes) const;

    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TAggregate> aggregates_;
    int nDados_ = 0;
    int nCalc_ = 0;
    int nDetalhes_ = 0;
    TDataSetState state_ = TDataSetState::dsInactive;
    TConjuntoLinhas proprias_;
    TConjuntoLinhas* linhas_ = &proprias_;
    std::vector<TLinha*> vis_;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    bool filtrado_ = false;
    std::unique_ptr<TLinha> buf_;
    int posInsercao_ = -1;  // index in Linhas where the record being inserted goes
    bool modificado_ = false;
    mutable const TLinha* avaliando_ = nullptr;
    mutable bool calculando_ = false;
    int proximoObservador_ = 1;
    std::vector<std::pair<int, std::function<void(const TNotificacao&)>>> observadores_;
};

// Closes the dataset when the scope ends, however it ends.
struct TFecharAoSair {
    TDataSet& ds;
    ~TFecharAoSair() { ds.Close(); }
};

}  // namespace pdv

/*
 * Builds an in-memory dataset from field definitions added while it is closed; opening turns each
 * definition into a field. Copying reuses that path: close, take the definitions, reopen, then
 * take the rows.
 */
#include "app/core/dados/mem_table.h"

namespace pdv {

TMemTable::TMemTable(std::string name) : TDataSet(std::move(name)) {}

TMemTable::TMemTable(const TMemTable& o) : TDataSet(o.Name) { *this = o; }

TMemTable& TMemTable::operator=(const TMemTable& o) {
    if (this == &o) return *this;
    Close();
    Name = o.Name;
    ReadOnly = o.ReadOnly;
    defs_ = o.defs_;
    // A closed source gives its definitions and leaves this table closed.
    if (o.Active()) {
        Open();
        // Opening comes first because it creates the fields the copied rows belong to; the visible
        // list is then rebuilt from those rows.
        ConjuntoProprio() = o.Conjunto();
        RefazerVisiveis();
        First();
    }
    return *this;
}

void TMemTable::AddFieldDef(std::string name, TFieldType type, int size, int precision, int scale) {
    if (Active()) throw EDatabaseError(Name + ": campos só podem ser definidos com a tabela fechada");
    defs_.push_back(TDef{std::move(name), type, size, precision, scale});
}

void TMemTable::DoOpen() {
    std::vector<std::unique_ptr<TField>> campos;
    for (const auto& d : defs_) {
        auto f = std::make_unique<TField>(*this, d.Nome, d.Tipo);
        f->Size = d.Tamanho;
        f->Precision = d.Precisao;
        f->Scale = d.Escala;
        campos.push_back(std::move(f));
    }
    DefinirCampos(std::move(campos));
}

void TMemTable::EmptyDataSet() {
    VerificarAtivo();
    Cancel();
    ConjuntoProprio() = TConjuntoLinhas();
    RefazerVisiveis();
    First();
    Notificar(TEventoDados::Reiniciado);
}

}  // namespace pdv

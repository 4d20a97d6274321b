/*
 * Keeps a statement, its parameters and its detail links, runs the statement and works out which
 * table its rows go back to. Setting the SQL rebuilds Params from the names in it, so a caller
 * fills Params afterwards and passes them to Ler.
 */
#include "app/core/dados/dataset_provider.h"

#include "app/core/dados/sql_parametros.h"
#include "platform/texto.h"

namespace pdv {

TDataSetProvider::TDataSetProvider(TConexao& connection, std::string name, std::string sql)
    : Name(std::move(name)), Connection(&connection) {
    SetSQL(std::move(sql));
}

void TDataSetProvider::SetSQL(std::string sql) {
    sql_ = std::move(sql);
    Params.Sincronizar(ReescreverParametros(sql_).Nomes);
}

void TDataSetProvider::AddDetail(std::string nome, TDataSetProvider& detalhe, std::string_view camposMestre,
                                 std::string_view camposDetalhe) {
    TDetalheProvider d{std::move(nome), &detalhe, {}, {}};
    for (const auto& c : DividirTexto(camposMestre, ";")) d.CamposMestre.push_back(Trim(c));
    for (const auto& c : DividirTexto(camposDetalhe, ";")) d.CamposDetalhe.push_back(Trim(c));
    detalhes_.push_back(std::move(d));
}

// The parameters come by value: what BeforeOpen fills in reaches this one query and leaves the
// caller's own set unchanged.
TResultadoSQL TDataSetProvider::Ler(TParams params) const {
    if (BeforeOpen) BeforeOpen(params);
    return Connection->Executar(sql_, params);
}

std::string TDataSetProvider::TabelaDe(const std::vector<TColunaSQL>& colunas) const {
    if (!UpdateTableName.empty()) return UpdateTableName;
    for (const auto& c : colunas) {
        bool chave = c.ChavePrimaria;
        // Named KeyFields replace the primary-key flags altogether; a key column without a source
        // table is passed over.
        if (!KeyFields.empty()) {
            chave = false;
            for (const auto& k : KeyFields) chave = chave || IgualSemCaixa(k, c.Nome);
        }
        if (chave && !c.TabelaOriginal.empty()) return c.TabelaOriginal;
    }
    for (const auto& c : colunas)
        if (!c.TabelaOriginal.empty()) return c.TabelaOriginal;
    return {};
}

}  // namespace pdv

// The provider of a client dataset: the statement its rows come from, how
// they are written back (table, key columns, generated key) and its nested
// details. Every provider here includes field properties, cascades deletes
// and updates to its details, refreshes the rows it applied, quotes
// identifiers and locates rows by their key columns only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dados/conexao.h"
#include "app/core/dados/field.h"

namespace pdv {

class TDataSetProvider;

struct TDetalheProvider {
    std::string Nome;
    TDataSetProvider* Provider;
    // The detail statement takes the master's link fields as parameters of
    // the same names; new detail rows take the master's values.
    std::vector<std::string> CamposMestre, CamposDetalhe;
};

class TDataSetProvider {
  public:
    TDataSetProvider(TConexao& connection, std::string name, std::string sql = {});
    TDataSetProvider(const TDataSetProvider&) = delete;
    TDataSetProvider& operator=(const TDataSetProvider&) = delete;

    std::string Name;
    TConexao* Connection;
    TParams Params;  // made from the statement's ":NAME"s
    void SetSQL(std::string sql);
    const std::string& SQL() const { return sql_; }

    // The table written; empty: the table of the statement's key columns.
    std::string UpdateTableName;
    // Empty: the table's primary key as the statement reads it.
    std::vector<std::string> KeyFields;
    // A key the dataset computes as the largest plus one in its apply
    // transaction, just before the INSERT (a value set before is provisional).
    std::string ChaveGerada;
    bool ReadOnly = false;
    TAjustesCampos Campos;
    // Before the query runs (it may fill parameters).
    std::function<void(TParams&)> BeforeOpen;

    // Names separated by ";".
    void AddDetail(std::string nome, TDataSetProvider& detalhe, std::string_view camposMestre,
                   std::string_view camposDetalhe);
    const std::vector<TDetalheProvider>& Detalhes() const { return detalhes_; }

    // The rows of the statement with these parameters.
    TResultadoSQL Ler(TParams params) const;
    // UpdateTableName, or the table of the first key column (else of the first column).
    std::string TabelaDe(const std::vector<TColunaSQL>& colunas) const;

  private:
    std::string sql_;
    std::vector<TDetalheProvider> detalhes_;
};

}  // namespace pdv

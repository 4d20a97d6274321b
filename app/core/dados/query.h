// A read-only query on a connection: ":NAME" parameters, the rows read whole
// on Open, typed fields by name; ExecSQL for statements without rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dados/dataset.h"

namespace pdv {

class TQuery : public TDataSet {
  public:
    explicit TQuery(TConexao& connection, std::string name = {});

    TConexao* Connection;
    TParams Params;

    // Also makes one parameter per distinct ":NAME" (values of names that stay are kept).
    void SetSQL(std::string sql);
    const std::string& SQL() const { return sql_; }
    TParam& ParamByName(std::string_view name) { return Params.ParamByName(name); }

    // Opens on rows already read (one statement read for several queries);
    // a later Refresh runs the query's own statement.
    void AbrirCom(TResultadoSQL resultado);
    // Runs a statement without rows; the rows it affected.
    uint64_t ExecSQL();
    uint64_t RowsAffected() const { return linhasAfetadas_; }

  protected:
    void DoOpen() override;

  private:
    std::string sql_;
    std::vector<std::string> nomes_;  // the parameter of each ":NAME" of sql_
    std::optional<TResultadoSQL> lido_;
    uint64_t linhasAfetadas_ = 0;
};

}  // namespace pdv

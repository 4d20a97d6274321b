// The company form's logic (TfrmEmpresaCadastro, "Cadastro de Empresa"): the
// single TB_EMPRESA row (ID_EMPRESA 1), its look-up lists, the row appended
// on an empty table, and the two readers of the company row that other forms
// use.
#pragma once

#include <memory>

#include "app/core/dados/client_dataset.h"
#include "app/core/dados/query.h"

namespace pdv {

class TControleEmpresaCadastro {
  public:
    // Opens the city, CRT and state look-ups, then the company row; on an
    // empty table a row is appended with ID_EMPRESA 1 and CRT 0.
    TControleEmpresaCadastro();
    ~TControleEmpresaCadastro();
    TControleEmpresaCadastro(const TControleEmpresaCadastro&) = delete;
    TControleEmpresaCadastro& operator=(const TControleEmpresaCadastro&) = delete;

    // Declared first: the company row's look-up field reads the cities.
    TClientDataSet cdsCidades{"cdsCidades"}, cdsCRT{"cdsCRT"}, cdsUF{"cdsUF"};
    // The company row; look_UF is the state of the chosen city. Before a
    // post ID_EMPRESA and CRT must be above 0.
    TClientDataSet cdsEmpresa{"cdsEmpresa"};
    // Focuses the editor of a field that failed the required-field check.
    std::function<void(TField&)> Focar;

    // The company row 1 with UF (its city's state), both joins inner, as a
    // new open query owned by the caller; empty when the company has no city
    // or its city no state.
    static std::unique_ptr<TQuery> GetDadosEmpresa(TConexao& conexao);
    // Whether CRT of the first TB_EMPRESA row is 1; false on an empty table.
    static bool GetIsEmpresaSimplesNacional(TConexao& conexao);
};

}  // namespace pdv

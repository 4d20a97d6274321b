// One row of a statement's result, its fields found by column name without
// regard to case.
#pragma once

#include <string>
#include <string_view>

#include "app/core/dados/conexao.h"
#include "app/core/dados/erro_banco.h"
#include "platform/texto.h"

namespace pdv {

class TLinhaSQL {
  public:
    TLinhaSQL(const TResultadoSQL& r, size_t linha) : r_(r), linha_(linha) {}
    // Raises EDatabaseError "Campo 'X' não encontrado" for a missing column.
    const TValor& operator[](std::string_view nome) const {
        for (size_t i = 0; i < r_.Colunas.size(); ++i)
            if (IgualSemCaixa(r_.Colunas[i].Nome, nome)) return r_.Linhas[linha_][i];
        throw EDatabaseError("Campo '" + std::string(nome) + "' não encontrado");
    }
    std::string Texto(std::string_view nome) const { return (*this)[nome].AsString(); }
    Currency Valor(std::string_view nome) const { return (*this)[nome].AsCurrency(); }

  private:
    const TResultadoSQL& r_;
    size_t linha_;
};

}  // namespace pdv

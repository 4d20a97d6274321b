// A supply ("+", money put into the cash register) or a withdrawal ("-",
// money taken out): one row of TB_SUPRIMENTO_SANGRIA booked against a cash
// opening, and its management receipt.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/fixed.h"

namespace pdv {

class TConexao;

class ESSRecord : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TSSRecord {
    int Id_SS = 0;
    int Id_Caixa_Movimento = 0;
    std::string Tipo_Emissao;  // "+" supply, "-" withdrawal
    Currency Vl_Emissao;
    std::string Anotacao;

    // Empties every field but Id_SS.
    void Clear();
    // The row of that id; none raises ESSRecord "ID não encontrado na tabela
    // SUPRIMENTO_SANGRIA!".
    void GetSSById(int AID_SS);
    // Inserts a row under the next id, taken in the inserting transaction
    // (retried when another terminal took it first); Id_SS becomes its key.
    // The amount is stored with the column's two decimals. A failure raises
    // "Ocorreu o seguinte erro ao gravar o suprimento ou sangria:" + the cause.
    void GerarSuprimentoSangria(int AId_CaixaMov, const std::string& ATipo, const Currency& AValor,
                                const std::string& AAnotacao);
    // The same on another link than the connection module's.
    void GerarSuprimentoSangria(TConexao& conexao, int AId_CaixaMov, const std::string& ATipo,
                                const Currency& AValor, const std::string& AAnotacao);
    // The receipts, about the current cash opening; a printer failure only
    // shows its message.
    void ImprimirSuprimento(const Currency& AValor, const std::string& ATexto);
    void ImprimirSangria(const Currency& AValor, const std::string& ATexto);
};

}  // namespace pdv

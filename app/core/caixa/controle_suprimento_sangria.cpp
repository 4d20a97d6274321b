/*
 * Books a supply or withdrawal against the current cash opening and prints its receipt, in that
 * order.
 */
#include "app/core/caixa/controle_suprimento_sangria.h"

#include "app/core/caixa/caixa_mov_record.h"
#include "app/core/caixa/ss_record.h"

namespace pdv {

std::string TituloSuprimentoSangria(const std::string& tipo) {
    return tipo == "+" ? "Suprimento" : "Sangria";
}

void RegistrarSuprimentoSangria(const std::string& tipo, const Currency& valor, const std::string& anotacao) {
    // Stored as the summary adds it up: "+" or "-".
    const bool suprimento = tipo == "+";
    TSSRecord ss;
    // GerarSuprimentoSangria raises on failure, which skips the printing below. An amount of 0.00
    // writes no row, so the summary is not affected by it.
    if (valor > Currency())
        ss.GerarSuprimentoSangria(CaixaMovAtual().Id_Caixa_Movimento, suprimento ? "+" : "-", valor,
                                  anotacao);
    if (suprimento)
        ss.ImprimirSuprimento(valor, anotacao);
    else
        ss.ImprimirSangria(valor, anotacao);
}

}  // namespace pdv

/*
 * Reads an Integrador answer into its session number, code and text, clearing old values first.
 */
#include "sat/integrador_resposta.h"

#include "fiscal_core/pcn_leitor.h"

namespace pdv {

void TIntegradorResposta::LerResposta(const std::string& texto) {
    Clear();
    TLeitor leitor;
    leitor.Arquivo = texto;
    if (leitor.rExtrai(1, "Integrador").empty()) return;
    // Both groups have a Valor element; cutting each group before reading keeps the two apart.
    if (!leitor.rExtrai(2, "Identificador").empty()) Identificador = leitor.Inteiro("Valor");
    if (!leitor.rExtrai(2, "IntegradorResposta").empty()) {
        Codigo = leitor.Texto("Codigo");
        Valor = leitor.Texto("Valor");
    }
}

void TIntegradorResposta::Clear() {
    Identificador = 0;
    Codigo.clear();
    Valor.clear();
}

}  // namespace pdv

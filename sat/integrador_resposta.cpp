#include "sat/integrador_resposta.h"

#include "fiscal_core/pcn_leitor.h"

namespace pdv {

void TIntegradorResposta::LerResposta(const std::string& texto) {
    Clear();
    TLeitor leitor;
    leitor.Arquivo = texto;
    if (leitor.rExtrai(1, "Integrador").empty()) return;
    if (!leitor.rExtrai(2, "Identificador").empty())
        Identificador = static_cast<int>(leitor.rCampo(TpcnTipoCampo::tcInt, "Valor").ComoInteiro());
    if (!leitor.rExtrai(2, "IntegradorResposta").empty()) {
        Codigo = leitor.rCampo(TpcnTipoCampo::tcStr, "Codigo").ComoTexto();
        Valor = leitor.rCampo(TpcnTipoCampo::tcStr, "Valor").ComoTexto();
    }
}

void TIntegradorResposta::Clear() {
    Identificador = 0;
    Codigo.clear();
    Valor.clear();
}

}  // namespace pdv

// The management texts of the cash register (supply and withdrawal receipts,
// day and period summaries) as lines with the receipt printer's formatting
// tags, and how the cash forms print them.
#pragma once

#include <string>
#include <vector>

#include "app/core/caixa/caixa_resumo_record.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// The cash opening a text is about.
struct TIdentificacaoCaixa {
    int Caixa = 0;
    std::string Operador;
    int Turno = 0;
};

// The receipt of a supply (`suprimento`) or a withdrawal of `valor` with the
// operator's note, printed at `agora`.
std::vector<std::string> TextoSuprimentoSangria(bool suprimento, TDateTime agora,
                                                const TIdentificacaoCaixa& caixa, const Currency& valor,
                                                const std::string& anotacao);
// The day summary of one cash opening.
std::vector<std::string> TextoResumoDeCaixa(TDateTime agora, const TIdentificacaoCaixa& caixa,
                                            const TCaixaResumoRecord& resumo);
// The period summary of a list of cash openings; the shift reads "[TODOS]".
std::vector<std::string> TextoResumoPeriodo(TDateTime dataInicial, TDateTime dataFinal, int caixa,
                                            const std::string& operador, const TCaixaResumoRecord& totais);

// "R$ ###,##0.00" with the Brazilian separators ("R$ 1.234,56", "-R$ 20,00").
std::string MoedaCaixa(const Currency& valor);

// Hands the lines to the fiscal module's management printing. A failure only
// shows "Ocorreu o seguinte erro ao imprimir: " + its message in an error
// box captioned "Erro".
void ImprimirTextoCaixa(const std::vector<std::string>& linhas);

}  // namespace pdv

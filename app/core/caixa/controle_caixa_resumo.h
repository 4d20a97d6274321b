// The logic of the cash summary list (TfrmCaixaResumoManutencao, "Manutenção
// Resumo de Caixa"): the cash openings of a register, an operator (or all)
// and a date range with their totals, and the reprint of the day summary of
// one of them or of the period summary of the whole list. Nothing is added,
// edited or deleted here, and the current cash opening is never touched.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/form_basico.h"
#include "app/core/cadastros/controle_manutencao.h"
#include "app/core/caixa/caixa_resumo_record.h"
#include "app/core/dados/dataset_provider.h"
#include "platform/data_hora.h"

namespace pdv {

class TControleCaixaResumoManutencao : public TControleManutencao {
  public:
    // `registros` is the list's dataset; it reads VW_RESUMO_CAIXA and shows
    // nothing until Filtrar.
    // The register of config.ini is chosen first; both dates start at today.
    TControleCaixaResumoManutencao(TClientDataSet& registros, IMensagens& mensagens = Mensagens(),
                                   TConfigIni& config = ConfigIni());
    ~TControleCaixaResumoManutencao() override;

    static constexpr int kTodos = -1;
    // The registers, and the operators followed by "[TODOS]" (id -1), which
    // exists on the screen only.
    std::vector<TOpcao> Caixas() const;
    std::vector<TOpcao> Operadores() const;

    // The filter.
    int IdCaixa = 0;
    int IdOperador = kTodos;
    std::optional<TDateTime> DataInicial, DataFinal;

    enum class TCampo { DataInicial, DataFinal };
    std::function<void(TCampo)> Focar;

    // "Filtrar": both dates present and in order, else the first wrong date
    // is focused and the filter raises, leaving the list as it was.
    void Filtrar();
    // The column sums of the listed rows, with "Saldo Total" as Vl_Saldo.
    TCaixaResumoRecord Totais() const;
    // "Resumo Dia": asks, then prints the selected row's day summary with the
    // operator name of the filter that made the list.
    void ResumoDia();
    // "Resumo Período": asks, then prints the period summary of the totals
    // with that filter's operator name and dates.
    void ResumoPeriodo();

    // The list's actions never change.
    void AtualizarAcoes() override {}

    TAcao actResumoDia{"actResumoDia", "Resumo Dia"};
    TAcao actResumoPeriodo{"actResumoPeriodo", "Resumo Período"};

    TClientDataSet cdsCaixa{"cdsCaixa"}, cdsOperador{"cdsOperador"};

  private:
    bool ListaVazia() const;
    TDataSetProvider dspResumo_;
    // The filter that made the list.
    std::string operadorListado_;
    TDateTime dataInicialListada_, dataFinalListada_;
};

}  // namespace pdv

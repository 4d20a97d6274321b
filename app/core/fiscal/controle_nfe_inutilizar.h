// The logic of the voiding dialog (TfrmNfeInutilizar, "Inutilizar Numeração
// NF-e"): a range of unused numbers of a series voided at the authority with
// the terminal's model, stored in TB_NFE_INUTILIZACAO, and the voidings done
// so far ("Inutilizações realizadas").
#pragma once

#include <functional>
#include <string>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/client_dataset.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/dataset_provider.h"
#include "app/core/fiscal/nota_eletronica.h"

namespace pdv {

class TControleNfeInutilizar {
  public:
    // `inutilizacoes` is the search module's list of TB_NFE_INUTILIZACAO.
    TControleNfeInutilizar(TdtmNotaEletronica& nota, TConexao& conexao, TDataSetProvider& inutilizacoes,
                           IMensagens& mensagens = Mensagens());
    ~TControleNfeInutilizar();
    TControleNfeInutilizar(const TControleNfeInutilizar&) = delete;
    TControleNfeInutilizar& operator=(const TControleNfeInutilizar&) = delete;

    static const char* const kTexto;

    // The fields as typed (digits), all empty on creation.
    std::string Ano, NumInicial, NumFinal, Serie, Justificativa;
    enum class TCampo { Ano, NumInicial, NumFinal, Serie, Justificativa };
    std::function<void(TCampo)> Focar;
    // Shows the first tab (set by the view).
    std::function<void()> MostrarInutilizacao;

    // OK: asks, checks, voids and stores; true when the dialog closes with
    // OK. A failed check raises; a failure of the voiding itself is shown in
    // the "Erro" box and gives false (the dialog stays open).
    bool Confirmar();

    // The second tab's list, in its order and formats.
    TClientDataSet cdsInutilizacao{"cdsInutilizacao"};

  private:
    void Inutilizar(int ano, int inicial, int final, int serie);

    TdtmNotaEletronica& nota_;
    TConexao& conexao_;
    IMensagens& mensagens_;
};

}  // namespace pdv

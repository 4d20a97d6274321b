// The logic of the CF-e list (TfrmSatManutencaoCFe, "Manutenção de Cupons
// Eletrônicos"): the CF-e of a date range, the reprint of a sale or
// cancellation receipt, the cancellation at the SAT followed by the
// reversal of the back-office movement, the MF-e fiscal answers of a CF-e
// and the export of a CF-e into the back-office tables.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/client_dataset.h"
#include "app/core/dados/dataset_provider.h"
#include "app/core/tef/tef_aguardar.h"
#include "app/core/venda/repositorio_venda.h"
#include "platform/data_hora.h"

namespace pdv {

class TdtmNotaEletronica;
class TExportacaoBrivo;

class TControleSatManutencaoCFe {
  public:
    // `busca` is the list (cdsBusca); the SAT component, its set-up, the
    // stored cancellations and the MF-e answers are the fiscal module's; the
    // back-office export and reversal are `exportacao`'s, on `conexao`.
    TControleSatManutencaoCFe(TClientDataSet& busca, TdtmNotaEletronica& nota, TExportacaoBrivo& exportacao,
                              TConexao& conexao, IMensagens& mensagens = Mensagens(),
                              ITEFAguardar& aguardar = TEFAguardar());
    ~TControleSatManutencaoCFe();
    TControleSatManutencaoCFe(const TControleSatManutencaoCFe&) = delete;
    TControleSatManutencaoCFe& operator=(const TControleSatManutencaoCFe&) = delete;

    static constexpr const char* kMsgCancelamentoNaoGravado =
        "O CF-e foi cancelado pelo SAT, mas não foi possível gravar o cancelamento no banco de dados. "
        "Use \"Cancelar CF-e\" novamente para registrá-lo.";

    TClientDataSet& cdsBusca;

    // The filter's dates ("De", "até"); empty while a box is blank.
    std::optional<TDateTime> DataInicial, DataFinal;
    enum class TCampo { DataInicial, DataFinal };
    std::function<void(TCampo)> Focar;

    // The creation step: the SAT set up again, the MF-e button's visibility.
    void FormCreate();
    bool EnviarRespostaVisivel() const { return enviarRespostaVisivel_; }
    // The show step: both dates today, then Filtrar.
    void FormShow();
    // "Filtrar": the CF-e of the range, newest first; an empty result
    // leaves the list closed.
    void Filtrar();

    // The row buttons, by the list's state and the current row's situation.
    bool ReimprimirHabilitado() const;
    bool CancelarHabilitado() const;

    // "Reimprimir CF-e" (btnOKClick).
    void Reimprimir();
    // "Cancelar CF-e" (btnCancelarCupomClick).
    void CancelarCupom();
    // "Enviar Resposta Fsical" (btnEnviarPagamentoVPFeClick).
    void EnviarPagamentoVFPe();
    // "Lançar no Brivo" (btnExportarBrivoClick).
    void ExportarBrivo();

  private:
    std::string Campo(const char* nome) const;
    std::optional<TSituacaoVenda> Situacao() const;
    int Serie() const;
    int Numero() const;
    // Reads the list again and goes back to the row of that sale.
    void Reabrir(int serie, int numero);
    // The checks of the back-office movement before its reversal; each
    // failure raises its message.
    void ConferirMovimento(const std::string& xref);

    TdtmNotaEletronica& nota_;
    TExportacaoBrivo& exportacao_;
    TConexao& conexao_;
    IMensagens& mensagens_;
    ITEFAguardar& aguardar_;
    TDataSetProvider dspBusca_;
    bool enviarRespostaVisivel_ = false;
};

}  // namespace pdv

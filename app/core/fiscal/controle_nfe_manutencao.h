// The logic of the issued NFC-e list (TfrmNFeManutencao, "Manutenção de
// Notas Emitidas"): the sales of a range of issue dates in every situation,
// and what can be done with one of them: the correction letter (the list's
// edit command), the cancellation (its delete command), reprint, the send of
// a document issued offline, e-mail, the situation query at the authority
// and the export into the back office again ("Lançar no Brivo").
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/core/cadastros/controle_manutencao.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/dataset_provider.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "platform/data_hora.h"

namespace pdv {

class TControleNFeManutencao : public TControleManutencao {
  public:
    // Both dates start as today; the list is filtered once here.
    TControleNFeManutencao(TClientDataSet& registros, IMensagens& mensagens, TdtmNotaEletronica& nota,
                           TConexao& conexao);
    ~TControleNFeManutencao() override;

    std::optional<TDateTime> DataInicial, DataFinal;
    enum class TCampo { DataInicial, DataFinal };
    std::function<void(TCampo)> Focar;
    // "Filtrar" (btnFiltrarPorDataClick): both dates, in order (equal dates
    // are one day), else the wrong one is focused and the filter raises.
    void Filtrar();

    // The dialogs, by their class functions: true when they ended with OK
    // (set by the view; tests set their own).
    std::function<bool(int serie, int numero)> CartaCorrecao, Cancelar;
    std::function<bool(int serie, int numero, const std::string& email)> EnviarPorEmail;
    // The back-office export of an issued sale again; the default is the
    // one the start-up installed with DefinirRelancamento.
    std::function<void(int serie, int numero)> Relancar;

    void Reimprimir();
    void EnviarOffLine();
    void ConsultarSituacao();
    void LancarBrivo();

    void AtualizarAcoes() override;

    TAcao actReimprimir{"actReimprimir", "Reimprimir"};
    TAcao actEnviarOffLine{"actEnviarOffLine", "Enviar Off-Line"};
    TAcao actEnviarPorEmail{"actEnviarPorEmail", "Enviar por e-mail"};
    TAcao actConsultarSituacao{"actConsultarSituacao", "Consultar"};
    TAcao actLancarBrivo{"actLancarBrivo", "Lançar no Brivo"};

    // The display rules of the list's columns.
    static std::string TextoSituacao(const std::string& situacao);
    static std::string TextoTipoEmissao(const TValor& tipo);
    static std::string TextoChaveAcesso(const TValor& chave);
    static std::string TextoCNPJCPF(const TValor& documento);

  private:
    // The situation of the current row; none without a row.
    std::optional<TSituacaoVenda> SituacaoAtual() const;
    int SerieAtual() const;
    int NumeroAtual() const;
    // Reads the list again and goes back to that sale.
    void Reabrir(int serie, int numero);

    TdtmNotaEletronica& nota_;
    TDataSetProvider dspNFe_;
};

// The back-office export the lists use (set at start-up; none before).
void DefinirRelancamento(std::function<void(int serie, int numero)> relancar);

}  // namespace pdv

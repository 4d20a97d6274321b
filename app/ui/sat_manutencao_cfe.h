// The CF-e list (TfrmSatManutencaoCFe, "Manutenção de Cupons Eletrônicos"):
// the date filter over the CF-e of the terminal's database and the buttons
// "Reimprimir CF-e", "Cancelar CF-e", "Enviar Resposta Fsical" (MF-e only),
// "Lançar no Brivo" and "Fechar".
#pragma once

#include <QPushButton>
#include <memory>

#include "app/core/fiscal/controle_sat_manutencao_cfe.h"
#include "app/ui/edit_data.h"
#include "app/ui/form_basico_busca.h"

namespace pdv {

class TfrmSatManutencaoCFe : public TfrmBasicoBusca {
  public:
    // Runs the creation step (the SAT set up again) and raises its error.
    TfrmSatManutencaoCFe(QWidget* owner, TdtmNotaEletronica& nota, TExportacaoBrivo& exportacao,
                         TConexao& conexao, IMensagens& mensagens = Mensagens(),
                         ITEFAguardar& aguardar = TEFAguardar());
    ~TfrmSatManutencaoCFe() override;

    TControleSatManutencaoCFe& Controle() { return *controle_; }
    TEditData *edtDataInicial, *edtDataFinal;
    QPushButton *btnFiltrarCFes, *btnCancelarCupom, *btnEnviarPagamentoVPFe, *btnExportarBrivo;

    static void ShowManutencaoCFe(QWidget* owner);

  protected:
    void showEvent(QShowEvent* e) override;
    // "Reimprimir CF-e" (btnOKClick): the list stays open.
    void accept() override;

  private:
    // Run on every state and row change of the list.
    void dtsBuscaStateChange();
    void btnFiltrarCFesClick();

    std::unique_ptr<TControleSatManutencaoCFe> controle_;
    int observador_ = 0;
};

}  // namespace pdv

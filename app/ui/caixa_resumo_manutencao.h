// The cash summary list (TfrmCaixaResumoManutencao, "Manutenção Resumo de
// Caixa"): a filter by register, operator and date range, the cash openings
// with their totals, and the reprints "Resumo Dia" and "Resumo Período".
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <map>
#include <string>

#include "app/core/caixa/controle_caixa_resumo.h"
#include "app/ui/edit_data.h"
#include "app/ui/form_basico_manutencao.h"

namespace pdv {

class TfrmCaixaResumoManutencao : public TfrmBasicoManutencao {
  public:
    explicit TfrmCaixaResumoManutencao(QWidget* parent = nullptr, IMensagens& mensagens = Mensagens(),
                                       TConfigIni& config = ConfigIni());

    TControleCaixaResumoManutencao& Controle() const {
        return static_cast<TControleCaixaResumoManutencao&>(TfrmBasicoManutencao::Controle());
    }

    QComboBox *cbxCaixa, *cbxOperador;
    TEditData *edtDataInicial, *edtDataFinal;
    QPushButton* btnFiltrar;
    QAction *actResumoDia, *actResumoPeriodo;
    // "Total Recebido", "Total Vendas", ... "Saldo Total" by their captions.
    std::map<std::string, QLabel*> lblTotais;

  private:
    void Filtrar();
    void MostrarTotais();
};

}  // namespace pdv

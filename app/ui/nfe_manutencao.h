// The issued NFC-e list on Qt (TfrmNFeManutencao, "Manutenção de Notas
// Emitidas"): the date filter, the sales in a read-only grid and the
// document actions on its toolbar and "Registros" menu.
#pragma once

#include <QPushButton>

#include "app/core/fiscal/controle_nfe_manutencao.h"
#include "app/ui/edit_data.h"
#include "app/ui/form_basico_manutencao.h"

namespace pdv {

class TfrmNFeManutencao : public TfrmBasicoManutencao {
  public:
    explicit TfrmNFeManutencao(QWidget* parent = nullptr, IMensagens& mensagens = Mensagens());
    // On the given fiscal module and connection (tests).
    TfrmNFeManutencao(QWidget* parent, IMensagens& mensagens, TdtmNotaEletronica& nota, TConexao& conexao);

    TControleNFeManutencao& Controle() const {
        return static_cast<TControleNFeManutencao&>(TfrmBasicoManutencao::Controle());
    }

    TEditData *edtDataInicial, *edtDataFinal;
    QPushButton* btnFiltrarPorData;
    QAction *actReimprimir, *actEnviarOffLine, *actEnviarPorEmail, *actConsultarSituacao, *actLancarBrivo;

  private:
    void btnFiltrarPorDataClick();
};

}  // namespace pdv

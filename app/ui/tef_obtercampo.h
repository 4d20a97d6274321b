// The TEF field entry (TfrmObterCampo, "Obter Campo"): the client's title
// above one entry that keeps the field's rules (TRegrasObterCampo); "Ok",
// "Re-Tentar" (back to the client's menu) or "Cancelar". TTEFDialogosQt is
// the core's ITEFDialogos over this form and the menu.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/tef/tef_dialogos.h"
#include "app/ui/form_basico.h"

namespace pdv {

class TfrmObterCampo : public QDialog, public TfrmBasico {
  public:
    TfrmObterCampo(QWidget* owner, const std::string& titulo, const TRegrasObterCampo& regras,
                   const std::string& resposta, IMensagens& mensagens = Mensagens());

    // Shows it modally: how it ended and, on Ok, the typed text.
    static TResultadoDialogoTEF Executar(QWidget* owner, const std::string& titulo,
                                         const TRegrasObterCampo& regras, std::string& resposta);

    TRegrasObterCampo Regras;
    QLabel* pnlTitulo;
    QLineEdit* edtResposta;
    QPushButton* btnOk;
    QPushButton* btnReTentar;
    QPushButton* btnCancelar;
    TResultadoDialogoTEF Resultado = TResultadoDialogoTEF::Cancelar;

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void Ok();
    IMensagens& FMensagens;
};

class TTEFDialogosQt final : public ITEFDialogos {
  public:
    TResultadoDialogoTEF ExibeMenu(const std::string& titulo, const std::vector<std::string>& opcoes,
                                   int& indice) override;
    TResultadoDialogoTEF ObterCampo(const std::string& titulo, const TRegrasObterCampo& regras,
                                    std::string& resposta) override;
};

}  // namespace pdv

// The TEF menu chooser (TfrmTEFExibeMenu, "Menu"): the client's title above
// its options, the first one selected; "Ok", "Re-Tentar" (back to the
// client's menu) or "Cancelar".
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/core/tef/tef_dialogos.h"
#include "app/ui/form_basico.h"

namespace pdv {

// What the TEF menu and field dialogs share: the client's title on top, and
// the "Ok", "Re-Tentar" and "Cancelar" row (Ok the default button).
QLabel* CriarTituloTEF(QWidget* dono, const std::string& titulo);
QHBoxLayout* CriarBotoesTEF(QWidget* dono, QPushButton*& ok, QPushButton*& reTentar, QPushButton*& cancelar);

class TfrmTEFExibeMenu : public QDialog, public TfrmBasico {
  public:
    TfrmTEFExibeMenu(QWidget* owner, const std::string& titulo, const std::vector<std::string>& opcoes);

    // Shows it modally: how it ended and, on Ok, the selected index.
    static TResultadoDialogoTEF Executar(QWidget* owner, const std::string& titulo,
                                         const std::vector<std::string>& opcoes, int& indice);

    QLabel* pnlTitulo;
    QListWidget* lstOpcoes;
    QPushButton* btnOk;
    QPushButton* btnReTentar;
    QPushButton* btnCancelar;
    TResultadoDialogoTEF Resultado = TResultadoDialogoTEF::Cancelar;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void Terminar(TResultadoDialogoTEF r);
};

}  // namespace pdv

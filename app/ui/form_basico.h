// The root of the form framework on Qt. TfrmBasico is what every form holds
// besides its Qt class (QMainWindow, QDialog or an MDI child): the form's
// parameter collection, its show and close steps and the binding of actions
// through the action guard.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/core/aplicacao/acao.h"
#include "app/core/aplicacao/form_basico.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/dataset.h"
#include "app/core/dados/parametros.h"

namespace pdv {

class TfrmBasico {
  public:
    explicit TfrmBasico(QWidget& janela);
    virtual ~TfrmBasico();
    TfrmBasico(const TfrmBasico&) = delete;
    TfrmBasico& operator=(const TfrmBasico&) = delete;

    // The form's own statement parameters; alive from creation to close.
    TParams* FParametros() const { return parametros_.get(); }

  protected:
    // A dataset the form owns: closed by the close step.
    void RegistrarDataSet(TDataSet& ds) { datasets_.push_back(&ds); }
    // Every page control goes to its first page; focus to the first control
    // that takes it.
    void PassoExibicao();
    // Frees the parameters and closes the form's datasets.
    void PassoFechamento();

  private:
    QWidget& janela_;
    std::unique_ptr<TParams> parametros_;
    std::vector<TDataSet*> datasets_;
};

// A QAction for the controller's action: caption, shortcut and flags follow
// it; triggering runs its handler inside the action guard.
QAction* CriarAcao(TAcao& acao, QObject* dono, IMensagens& mensagens = Mensagens());
// Runs `f` as a slot: inside the action guard.
void Protegido(const std::function<void()>& f);
// Enter (without modifiers) moves `janela`'s focus to the next field, or
// presses the focused button; multi-line editors keep it. True when the key
// was taken.
bool EnterMudaDeCampo(QWidget& janela, QKeyEvent* e);

// `editor` with a button of that caption beside it, in one widget (an
// editor with its search or "procurar..." button).
QWidget* ComBotao(QWidget* pai, QWidget* editor, QPushButton*& botao, const QString& legenda,
                  const char* nome);

// A list to choose from: the names shown, each keeping its id; the option of
// `id` is chosen, none when no option has it.
void PreencherCombo(QComboBox& combo, const std::vector<TOpcao>& opcoes, int id);
// The id of the chosen option; 0 when none is chosen.
int IdEscolhido(const QComboBox& combo);

}  // namespace pdv

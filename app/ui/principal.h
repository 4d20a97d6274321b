// The main window (TfrmPrincipal): an MDI frame with the menus, the toolbar
// and the actions of TControlePrincipal, the hidden keyboard actions that
// unlock and lock the registers, and the openers of edit forms (modal) and
// list windows (MDI children, one per class).
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/core/aplicacao/controle_principal.h"
#include "app/ui/form_basico.h"

namespace pdv {

class TfrmPrincipal : public QMainWindow, public TfrmBasico {
  public:
    // `tipo`: the terminal's application type, which picks the NF-e or the SAT menu.
    explicit TfrmPrincipal(TTipoAplicativo tipo, TConfigIni& config = ConfigIni(),
                           IMensagens& mensagens = Mensagens());
    ~TfrmPrincipal() override;

    TControlePrincipal& Controle() { return controle_; }
    QMdiArea* mdiPrincipal;
    QToolBar* tbrPrincipal;

    // The QAction of a visible or hidden action; null when none.
    QAction* Acao(const std::string& nome) const;
    // The menu of the menu bar of that name ("mnuCadastros", "mnuNFe", "mnuSAT" ...).
    QMenu* Menu(const std::string& nome) const;
    // Runs once the window is shown and the offline warning is done.
    std::function<void()> AposExibir;

    // An edit form of class T (a TfrmBasicoCadastro made from the owner
    // alone), shown modally and destroyed when it closes, also when showing
    // it raised.
    template <class T>
    void AbrirCadastroModal() {
        std::unique_ptr<T> f = std::make_unique<T>(this);
        f->exec();
    }

    // The list window of class T: the last open one in child order is
    // brought forward, else a new one is made.
    template <class T>
    T* AbrirManutencaoMDI() {
        T* achado = nullptr;
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : mdiPrincipal->subWindowList(QMdiArea::CreationOrder))
            if (auto* t = dynamic_cast<T*>(s->widget())) achado = t, sub = s;
        if (!achado) {
            achado = new T(nullptr);
            sub = mdiPrincipal->addSubWindow(achado);
            sub->setAttribute(Qt::WA_DeleteOnClose);
        }
        sub->show();
        achado->show();
        mdiPrincipal->setActiveSubWindow(sub);
        sub->raise();
        return achado;
    }

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void MontarMenus();
    void MontarBarra();
    // Where the forms of the registers, lists and dialogs are connected to
    // their actions as they come.
    void ConectarAcoes();
    std::optional<std::string> PedirSenha();

    TControlePrincipal controle_;
    std::map<std::string, QAction*> acoes_;
    std::map<std::string, QMenu*> menus_;
    bool exibido_ = false;
};

}  // namespace pdv

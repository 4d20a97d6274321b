// The main window's logic (TfrmPrincipal): its action table, menus and
// toolbar, the two hidden keyboard actions that unlock and lock the
// registers (unlocking asks for the supervisor password), the menus shown by
// the terminal's application type, and the warning about NFC-e waiting in
// offline contingency.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/aplicacao/acao.h"
#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/aplicacao/tipo_aplicativo.h"

namespace pdv {

class TControlePrincipal {
  public:
    struct TDefinicaoAcao {
        const char* Nome;
        const char* Categoria;
        const char* Caption;
        // Enabled in the locked state that DesabilitaBotoes sets.
        bool LiberadaBloqueado;
    };
    // A menu of the menu bar: its action names in order, "-" for a separator.
    // A menu without a title is one action placed on the bar itself.
    struct TMenu {
        const char* Nome;
        const char* Titulo;
        std::vector<const char*> Itens;
    };
    struct TItemBarra {
        const char* Acao;  // "-" for a separator
        bool ComTexto;
    };

    // The 23 visible actions in the order of the table.
    static const std::vector<TDefinicaoAcao>& TabelaAcoes();
    static const std::vector<TMenu>& Menus();
    static const std::vector<TItemBarra>& BarraFerramentas();

    explicit TControlePrincipal(TConfigIni& config = ConfigIni(), IMensagens& mensagens = Mensagens());

    const std::vector<std::unique_ptr<TAcao>>& Acoes() const { return acoes_; }
    // The visible action of that name; raises std::out_of_range when none.
    TAcao& Acao(std::string_view nome) const;

    // Hidden, reached by their shortcuts only.
    TAcao HabilitaBotoes{"HabilitaBotoes", "HabilitaBotoes", {}, "Ctrl+Shift+F11"};
    TAcao DesabilitaBotoes{"DesabilitaBotoes", "DesabilitaBotoes", {}, "Ctrl+Shift+F12"};

    // Asks the supervisor password in a masked field; empty when the
    // operator gave up.
    std::function<std::optional<std::string>()> PedirSenhaSupervisor;
    // Whether NFC-e of this register wait in offline contingency.
    std::function<bool()> IsExisteNFCePendenteEnvio;

    bool MenuNFeVisivel() const { return menuNFe_; }
    bool MenuSATVisivel() const { return menuSAT_; }

    // The creation step: registers locked, the NF-e or the SAT menu shown.
    void FormCreate(TTipoAplicativo tipo);
    // The show step (after the window is maximised): the offline warning.
    void FormShow();

    // Unlocks every action once the supervisor password checks.
    void Habilitar();
    // The locked state.
    void Desabilitar();

  private:
    TConfigIni& config_;
    IMensagens& mensagens_;
    std::vector<std::unique_ptr<TAcao>> acoes_;
    bool menuNFe_ = true, menuSAT_ = false;
};

}  // namespace pdv

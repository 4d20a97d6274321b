// The TEF message window as the core sees it: one window at most, shown
// without blocking while a TEF operation or a slow fiscal step runs. The Qt
// window installs itself at start-up; until then the window is silent.
#pragma once

#include <string>

namespace pdv {

class ITEFAguardar {
  public:
    virtual ~ITEFAguardar() = default;
    // Shows the window with `mensagem` (or changes the message of the one shown).
    virtual void ShowAguardar(const std::string& mensagem) = 0;
    // Closes the window when it is shown; nothing otherwise.
    virtual void FecharAguardar() = 0;
    virtual void SetMensagem(const std::string& mensagem) = 0;
    virtual void SetPermiteCancelar(bool permite) = 0;
    // Whether the window is shown now.
    virtual bool Exibindo() const { return false; }
    // Whether the operator closed it with Esc since it was last opened.
    virtual bool Cancelado() const { return false; }

    // While blocked, the program's windows take no keys and no clicks, but
    // for this window (Esc reaches it) and the windows opened meanwhile
    // (the questions, menus and fields of the TEF operation).
    virtual void BloquearEntrada(bool /*bloqueia*/) {}
    // Drops the keystrokes not yet delivered.
    virtual void LimparTeclado() {}
    // Gives the focus back to the widget that had it when input was last
    // blocked, and brings its window to the front.
    virtual void RestaurarFoco() {}
};

// The window shown with `mensagem` for the life of the object, closed
// however the step it covers ends.
class TAguardarEscopo {
  public:
    TAguardarEscopo(ITEFAguardar& janela, const std::string& mensagem) : janela_(janela) {
        janela_.ShowAguardar(mensagem);
    }
    ~TAguardarEscopo() { janela_.FecharAguardar(); }
    TAguardarEscopo(const TAguardarEscopo&) = delete;
    TAguardarEscopo& operator=(const TAguardarEscopo&) = delete;

  private:
    ITEFAguardar& janela_;
};

// The process-wide window the start-up installed; until then one that shows nothing.
ITEFAguardar& TEFAguardar();
// Installs `janela` (not owned); null goes back to the silent window.
void DefinirTEFAguardar(ITEFAguardar* janela);

}  // namespace pdv

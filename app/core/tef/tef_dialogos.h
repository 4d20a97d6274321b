// The TEF menu and field-entry dialogs as the TEF data module asks for them,
// and the rules of the three TEF windows (message window, menu, field entry)
// kept apart from the widgets.
#pragma once

#include <string>
#include <vector>

#include "tef/tefd_clisitef.h"

namespace pdv {

// How a TEF menu or field dialog ended: "Ok", "Re-Tentar" (back to the
// client's menu) or "Cancelar" (also Esc and the close box).
enum class TResultadoDialogoTEF { Ok, ReTentar, Cancelar };

// The field entry ("Obter Campo"): the limits and kind the client asks for,
// all zero (tcString) on creation.
class TRegrasObterCampo {
  public:
    int TipoCampo = 0;
    TVIVaTEFDCliSiTefOperacaoCampo Operacao = TVIVaTEFDCliSiTefOperacaoCampo::tcString;
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0;

    // The decimal separator of amounts: the fixed Brazilian one, never the
    // process locale.
    static constexpr char32_t kSeparadorDecimal = U',';

    // The text the entry starts with: "0,00" for tcDouble, else `resposta`.
    std::string TextoInicial(const std::string& resposta) const;
    // Whether the typed character `c` ('\b' Backspace, '\r' Enter) goes into
    // `texto`: Backspace and Enter always; tcDouble and tcCMC7 take digits
    // and the decimal separator only; at TamanhoMaximo characters nothing more.
    bool AceitaTecla(char32_t c, const std::string& texto) const;
    // Empty when "Ok" may close with `texto`; else the message to show (the
    // dialog then stays open with the entry focused).
    std::string ValidarOk(const std::string& texto) const;
};

// The TEF message window ("Mensagem TEF"): when Esc may close it, and what
// it shows about that. Every other close request is refused.
class TRegrasTEFAguardar {
  public:
    static constexpr const char* kTextoCancelar = "Pressione ESC para cancelar   ";

    bool PermiteCancelar() const { return FPermiteCancelar; }
    void SetPermiteCancelar(bool permite) { FPermiteCancelar = permite; }
    // A new message: "OPERACAO NAO PERMITIDA" in any letter case allows Esc.
    void SetMensagem(const std::string& mensagem);
    // The hint shown under the message: kTextoCancelar exactly while Esc is
    // allowed, else empty.
    std::string TextoCancelar() const { return FPermiteCancelar ? kTextoCancelar : ""; }
    // Esc was pressed: true when it closes the window (the operator then
    // cancelled); swallowed otherwise.
    bool TeclaEsc();
    // Whether the operator closed the window with Esc.
    bool Cancelado() const { return FCancelado; }

  private:
    bool FPermiteCancelar = false;
    bool FCancelado = false;
};

// The two dialogs the TEF data module shows for the card clients; the Qt
// forms implement it, tests answer it from a script.
class ITEFDialogos {
  public:
    virtual ~ITEFDialogos() = default;
    // "Menu": the title above the options, the first selected; on Ok
    // `indice` is the selected option's (0 for the first).
    virtual TResultadoDialogoTEF ExibeMenu(const std::string& titulo, const std::vector<std::string>& opcoes,
                                           int& indice) = 0;
    // "Obter Campo": the title above the entry, which starts with
    // regras.TextoInicial(resposta) and keeps the rules; on Ok `resposta` is
    // the typed text.
    virtual TResultadoDialogoTEF ObterCampo(const std::string& titulo, const TRegrasObterCampo& regras,
                                            std::string& resposta) = 0;
};

}  // namespace pdv

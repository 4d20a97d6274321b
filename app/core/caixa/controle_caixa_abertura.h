// The logic of the cash-opening dialog (TfrmCaixaAbertura, "Abertura de
// Caixa"): the register, operator and shift lists, the checks of "Abrir",
// the copy of the dialog's fields into the current cash opening, and the
// opening itself (a new cash opening, or the open one resumed, with the
// opening float booked and printed as a supply).
#pragma once

#include <functional>
#include <vector>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/form_basico.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/caixa/caixa_mov_record.h"
#include "app/core/dados/client_dataset.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

class TControleCaixaAbertura {
  public:
    // Opens the lists: the registers filtered to config.ini's register, the
    // operators and the shifts; the date starts at today, the float at 0.
    explicit TControleCaixaAbertura(IMensagens& mensagens = Mensagens(), TConfigIni& config = ConfigIni());

    // Each shows NOME and keeps its id.
    TClientDataSet cdsCaixa{"cdsCaixa"}, cdsOperador{"cdsOperador"}, cdsTurno{"cdsTurno"};

    // The dialog's fields.
    int IdCaixa = 0, IdOperador = 0, IdTurno = 0;
    TDateTime DataAbertura;
    Currency FundoCaixa;

    // The register can be chosen only when config.ini's register is not in TB_CAIXA.
    bool CaixaEditavel() const { return cdsCaixa.IsEmpty(); }
    // What the dialog's lists offer: the terminal's register (every register
    // when it can be chosen), the operators and the shifts.
    std::vector<TOpcao> Caixas() const;
    std::vector<TOpcao> Operadores() const;
    std::vector<TOpcao> Turnos() const;

    enum class TCampo { Caixa, Operador, Turno, DataAbertura };
    // Focuses the editor of a field that failed its check (set by the view).
    std::function<void(TCampo)> Focar;

    // "Abrir": true when the register, operator and shift are chosen and the
    // date is not after today, tested in that order; the first failure is an
    // information box captioned "Obrigatório" and focuses its field.
    bool Confirmar();
    // Closing the dialog, either way: its fields go into the current cash opening.
    void Fechar() const;

    // After "Abrir": the current cash opening is opened anew, or resumed when
    // its row is open; a closed row raises ECaixaMovRecord "Já exite um caixa
    // fechado com essas informações!" and leaves it not open. A float above 0
    // is booked and printed as a supply "Fundo de Caixa", also when resuming.
    static bool Abrir();

  private:
    IMensagens& mensagens_;
    std::vector<TOpcao> todosCaixas_;
};

}  // namespace pdv

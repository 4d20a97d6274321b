// The enumerations, modal results and exception family shared by the TEF
// component, its clients and the application. The element names of
// TVIVaTEFDTipo are stored in the terminal configuration: never rename or
// reorder them.
#pragma once

#include <string>

#include "platform/enumerado.h"
#include "platform/errors.h"

namespace pdv {

// The payment manager (GP) a client talks to.
PDV_ENUMERADO(TVIVaTEFDTipo, gpNenhum, gpTefDial, gpTefDisc, gpHiperTef, gpCliSiTef, gpTefGpu, gpVeSPague,
              gpBanese, gpTefAuttar, gpGoodCard, gpFoxWin, gpCliDTEF, gpPetrocard, gpCrediShop, gpTicketCar,
              gpConvCard);

PDV_ENUMERADO(TVIVaTEFDReqEstado, reqNenhum, reqIniciando, reqCriandoArquivo, reqAguardandoResposta,
              reqConferindoResposta, reqFinalizada);

PDV_ENUMERADO(TVIVaTEFDRespEstado, respNenhum, respAguardandoResposta, respProcessando, respConcluida);

PDV_ENUMERADO(TVIVaTEFDOperacaoMensagem, opmOK, opmYesNo, opmExibirMsgOperador, opmRemoverMsgOperador,
              opmExibirMsgCliente, opmRemoverMsgCliente, opmDestaqueVia);

PDV_ENUMERADO(TVIVaTEFDOperacaoECF, opeAbreGerencial, opeFechaGerencial, opePulaLinhas, opeSubTotalizaCupom,
              opeFechaCupom, opeFechaVinculado, opeCancelaCupom, opeImprimePagamentos);

PDV_ENUMERADO(TVIVaTEFDTipoRelatorio, trGerencial, trVinculado);

PDV_ENUMERADO(TVIVaTEFDInfoECF, ineSubTotal, ineEstadoECF, ineTotalAPagar);

PDV_ENUMERADO(TVIVaTEFDRespTipoOperacao, opOutras, opAvista, opParcelado, opPreDatado);

PDV_ENUMERADO(TVIVaTEFDRespParceladoPor, parcNenhum, parcADM, parcLoja);

// The answer of a message box, in the values the handlers of OnExibeMsg
// leave (the callers test for mrYes).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

// Every error of the TEF component and its clients.
class EVIVaTEFDErro : public EVIVaException {
  public:
    explicit EVIVaTEFDErro(const std::string& msg);
};
// The payment manager did not acknowledge a request.
class EVIVaTEFDGPNaoResponde : public EVIVaTEFDErro {
  public:
    using EVIVaTEFDErro::EVIVaTEFDErro;
};
class EVIVaTEFDGPNaoInicializado : public EVIVaTEFDErro {
  public:
    using EVIVaTEFDErro::EVIVaTEFDErro;
};
// The status file belongs to another request.
class EVIVaTEFDSTSInvalido : public EVIVaTEFDErro {
  public:
    using EVIVaTEFDErro::EVIVaTEFDErro;
};
// A file was not found, not moved to its final name or not deleted.
class EVIVaTEFDArquivo : public EVIVaTEFDErro {
  public:
    using EVIVaTEFDErro::EVIVaTEFDErro;
};
// A fiscal-printer command of the application failed: the only error the
// printing loops turn into the retry question.
class EVIVaTEFDECF : public EVIVaTEFDErro {
  public:
    using EVIVaTEFDErro::EVIVaTEFDErro;
};

}  // namespace pdv

// The event types of the TEF component, through which the application shows
// messages, drives its (simulated) fiscal printer and follows the clients.
// RetornoECF of the printer events: the component sets -1 before the call;
// 1 or more is done, 0 failed, negative not handled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/fixed.h"
#include "tef/tefd_req.h"
#include "tef/tefd_resp.h"
#include "tef/tefd_respostas_pendentes.h"
#include "tef/tefd_tipos.h"

namespace pdv {

using TVIVaTEFDExibeMsg = std::function<void(TVIVaTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                                             TModalResult& AModalResult)>;
using TVIVaTEFDComandaECF =
    std::function<void(TVIVaTEFDOperacaoECF Operacao, TVIVaTEFDResp& Resp, int& RetornoECF)>;
using TVIVaTEFDComandaECFAbreVinculado = std::function<void(
    const std::string& COO, const std::string& IndiceECF, const Currency& Valor, int& RetornoECF)>;
using TVIVaTEFDComandaECFImprimeVia =
    std::function<void(TVIVaTEFDTipoRelatorio TipoRelatorio, int Via,
                       const std::vector<std::string>& ImagemComprovante, int& RetornoECF)>;
// RetornoECF starts empty.
using TVIVaTEFDObterInfoECF = std::function<void(TVIVaTEFDInfoECF Operacao, std::string& RetornoECF)>;
// SegundosTimeOut -1 tells that the wait is over.
using TVIVaTEFDAguardaRespEvent =
    std::function<void(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper)>;
using TVIVaTEFDComandaECFSubtotaliza = std::function<void(const Currency& DescAcre, int& RetornoECF)>;
using TVIVaTEFDComandaECFPagamento =
    std::function<void(const std::string& IndiceECF, const Currency& Valor, int& RetornoECF)>;
using TVIVaTEFDAntesFinalizarReq = std::function<void(TVIVaTEFDReq& Req)>;
using TVIVaTEFDProcessarTransacoesPendentes =
    std::function<void(TVIVaTEFDRespostasPendentes& RespostasPendentes)>;
using TVIVaTEFDAntesCancelarTransacao = std::function<void(TVIVaTEFDResp& RespostaPendente)>;
using TVIVaTEFDMudaEstadoReq = std::function<void(TVIVaTEFDReqEstado EstadoReq)>;
using TVIVaTEFDMudaEstadoResp = std::function<void(TVIVaTEFDRespEstado EstadoResp)>;
// A handler that sets Tratado suppresses the built-in action.
using TVIVaTEFDBloqueiaMouseTeclado = std::function<void(bool Bloqueia, bool& Tratado)>;
using TVIVaTEFDExecutaAcao = std::function<void(bool& Tratado)>;
using TVIVaTEFDGravarLog = std::function<void(TVIVaTEFDTipo GP, const std::string& ALogLine, bool& Tratado)>;
// Runs the application's pending events during a wait (tef/ knows no GUI).
using TVIVaTEFDProcessarMensagens = std::function<void()>;

}  // namespace pdv

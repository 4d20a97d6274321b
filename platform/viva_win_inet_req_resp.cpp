/*
 * Runs one POST with the steps of the base class, checking for an abort before the request is
 * built and again after the post, so that an aborted call reports the abort and not the send error
 * it caused.
 */
#include "platform/viva_win_inet_req_resp.h"

#include "platform/ao_sair.h"

namespace pdv {

TVIVaWinINetReqResp::~TVIVaWinINetReqResp() { Abort(); }

void TVIVaWinINetReqResp::AtualizarCodigosErro(const TRespostaHttp* requisicao) {
    TVIVaWinReqResp::AtualizarCodigosErro(requisicao);
    FpHTTPResultCode = requisicao ? requisicao->Status : 0;
}

void TVIVaWinINetReqResp::Abort() { FEnvio.Abortar(); }

void TVIVaWinINetReqResp::Execute(std::string& Resp) {
    // An abort is cleared once the Execute it was meant for has ended.
    TAoSair rearme([this] { FEnvio.Rearmar(); });
    Resp.clear();
    ZerarCodigos();
    VerificarAbortado();
    TPedidoHttp pedido = MontarPedido("WinINet VIVa/1.0");
    pedido.TLS = TVersoesTLS::TLS12OuMais;
    TRespostaHttp r = Postar(pedido);
    VerificarAbortado();
    Resp = std::move(r.Corpo);
    // An HTTP error status with a body returns normally.
    if (r.Erro != 0 || Resp.empty())
        Falhar("Erro: Requisição não enviada.\r\n" + MontarMensagemErro(InternalErrorCode()));
}

}  // namespace pdv

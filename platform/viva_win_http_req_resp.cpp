#include "platform/viva_win_http_req_resp.h"

#include "platform/ao_sair.h"

namespace pdv {

TVIVaWinHTTPReqResp::~TVIVaWinHTTPReqResp() { Abort(); }

void TVIVaWinHTTPReqResp::AtualizarCodigosErro(const TRespostaHttp* requisicao) {
    TVIVaWinReqResp::AtualizarCodigosErro(requisicao);
    FpHTTPResultCode = requisicao ? requisicao->Status : 0;
}

void TVIVaWinHTTPReqResp::Abort() { FEnvio.Abortar(); }

void TVIVaWinHTTPReqResp::Execute(std::string& Resp) {
    // An abort is cleared once the Execute it was meant for has ended.
    TAoSair rearme([this] { FEnvio.Rearmar(); });
    Resp.clear();
    ZerarCodigos();
    // An empty ProxyHost leaves the proxy to the environment (http_proxy,
    // https_proxy, no_proxy); nothing is written back.
    VerificarAbortado();
    TPedidoHttp pedido = MontarPedido("WinHTTP VIVa/1.0");
    if (EhHttps(Url)) {
        // Only TLS 1.2 and newer are spoken; older protocols are refused
        // before any connection.
        switch (SSLType) {
            case TSSLType::LT_all:
                pedido.TLS = TVersoesTLS::TLS12OuMais;
                break;
            case TSSLType::LT_TLSv1_2:
                pedido.TLS = TVersoesTLS::SoTLS12;
                break;
            default:
                Falhar("Falha ajustando WINHTTP_OPTION_SECURE_PROTOCOLS. Erro:" + VersaoBibliotecaHttp() +
                       ", não suporta " + std::string(NomeElemento(SSLType)));
        }
    }
    VerificarAbortado();
    TRespostaHttp r = Postar(pedido);
    VerificarAbortado();
    Resp = std::move(r.Corpo);
    if (r.Erro == 0) return;
    // The connection is made lazily, inside the send: a failure to resolve,
    // connect or shake hands shows as a failed send.
    const std::string msg = MontarMensagemErro(InternalErrorCode());
    switch (r.Fase) {
        case TFaseEnvio::Conexao:
            Falhar("Falha no Envio da Requisição.\r\n" + msg);
        case TFaseEnvio::Envio:
            Falhar("Falha Enviando Dados. Erro:" + msg);
        case TFaseEnvio::Recebimento:
            Falhar("Falha Recebendo Dados. Erro:" + msg);
        case TFaseEnvio::Leitura:
            Falhar("Falha Lendo dados. Erro:" + msg);
    }
}

}  // namespace pdv

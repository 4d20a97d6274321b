/*
 * Runs one GET at a time: HTTPGet clears the previous answer, copies the proxy and time-out
 * settings into a request, sends it through Executar and keeps the body only for a 2xx status.
 */
#include "platform/viva_http_cliente.h"

#include "platform/codificacao.h"

namespace pdv {

std::string TVIVaHTTPClient::EncodeURLElement(std::string_view valor) { return UrlEncode(valor); }

std::string TVIVaHTTPClient::UrlSemConsulta(std::string_view url) {
    // Without "?" or "#" fim is npos, and substr then takes the whole address.
    const size_t fim = url.find_first_of("?#");
    return std::string(url.substr(0, fim));
}

TRespostaHttp TVIVaHTTPClient::Executar(const TPedidoHttp& pedido) {
    TEnvioHttp envio;
    return envio.Executar(pedido);
}

void TVIVaHTTPClient::HTTPGet(const std::string& url) {
    FRespHTTP.clear();
    FResultCode = 0;
    TPedidoHttp p;
    p.Url = url;
    p.Metodo = "GET";
    p.ProxyHost = ProxyHost;
    p.ProxyPort = ProxyPort;
    p.ProxyUser = ProxyUser;
    p.ProxyPass = ProxyPass;
    p.TimeOut = TimeOut;
    const std::string endereco = UrlSemConsulta(url);
    if (OnLog) OnLog("GET " + endereco);
    TRespostaHttp r = Executar(p);
    // Stored before the checks below, so HTTPResultCode also tells the status after an exception,
    // while RespHTTP stays empty.
    FResultCode = r.Status;
    if (r.Erro != 0)
        throw EVIVaHTTPError(
            "Erro ao acessar " + endereco + ": " + r.TextoErro + " (" + std::to_string(r.Erro) + ")",
            r.Status, r.Erro);
    if (r.Status < 200 || r.Status > 299)
        throw EVIVaHTTPError("Erro HTTP " + std::to_string(r.Status) + " ao acessar " + endereco, r.Status,
                             0);
    FRespHTTP = std::move(r.Corpo);
    if (OnLog)
        OnLog("GET " + endereco + " -> " + std::to_string(r.Status) + ", " +
              std::to_string(FRespHTTP.size()) + " bytes");
}

}  // namespace pdv

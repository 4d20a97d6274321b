/*
 * Turns the public settings into one request, sends it through FEnvio and keeps the outcome for
 * the error texts. A derived Execute clears the codes, builds the request with MontarPedido and
 * hands it to Postar, which stores the error before the codes are published. MontarMensagemErro
 * then words the stored outcome for the exception that Falhar throws.
 */
#include "platform/viva_win_req_resp_class.h"

#include "platform/texto.h"

namespace pdv {

namespace {

// The texts of the codes a post can end with; other codes have none.
const char* TextoDoCodigo(int codigo) {
    switch (codigo) {
        case 12002:
            return "TimeOut de Requisição";
        case 12007:
            return "O nome do servidor não pode ser resolvido";
        case 12029:
            return "Conexão com o Servidor falhou";
        case 12030:
            return "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível "
                   "foi "
                   "encontrado";
        case 12031:
            return "A conexão com o servidor foi redefinida";
        case 12045:
            return "Certificado raiz não é confiável pelo provedor de confiança";
        case 12057:
            return "Revogação do Certificado não pode ser verificada porque o servidor de revogação está "
                   "offline";
        case 12157:
            return "Erro relacionado ao Canal Seguro";
        case 12175:
            return "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado "
                   "pelo "
                   "servidor";
        case 12185:
            return "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. "
                   "O "
                   "certificado de cliente pode ter sido importado para o computador sem a chave privada";
        case 12186:
            return "Falha ao obter a Chave Privada do Certificado para comunicação segura";
        default:
            return nullptr;
    }
}

}  // namespace

// Goes to FEnvio directly, because Abort of this class does nothing and a derived override is out
// of reach by now.
TVIVaWinReqResp::~TVIVaWinReqResp() { FEnvio.Abortar(); }

std::string TVIVaWinReqResp::MontarMensagemErro(int codigo) const {
    std::string texto;
    // The table comes first: 12002 gives "Erro: 12002 - TimeOut de Requisição". A code with no
    // text from either source gives just the number.
    if (const char* t = TextoDoCodigo(codigo))
        texto = t;
    else if (codigo == ERRO_HTTP_INTERNO)
        // Where Windows has a text of its own, the library gives its cause.
        texto = Trim(SubstituirTexto(SubstituirTexto(FTextoUltimoErro, "\r", " "), "\n", " "));
    std::string r = "Erro: " + std::to_string(codigo);
    if (!texto.empty()) r += " - " + texto;
    return r;
}

void TVIVaWinReqResp::AtualizarCodigosErro(const TRespostaHttp*) { FpInternalErrorCode = FUltimoErro; }

void TVIVaWinReqResp::Execute(std::string&) {
    throw EVIVaWinReqResp(std::string("Metodo \"Execute\" não implementado em ") + NomeClasse());
}

// DataMsg stays in Data, so a later Execute(Resp) posts it again.
void TVIVaWinReqResp::Execute(const std::string& DataMsg, std::string& Resp) {
    Data = DataMsg;
    Execute(Resp);
}

bool TVIVaWinReqResp::EhHttps(const std::string& url) {
    const std::string u = MaiusculasAscii(Trim(url));
    return IniciaCom(u, "HTTPS:");
}

std::vector<std::string> TVIVaWinReqResp::MontarCabecalhos() const {
    // A media type that names its charset already keeps it: the parameter
    // goes once.
    std::string tipo = MimeType;
    // The defaults give "application/soap+xml; charset=utf-8". The search ignores case, so
    // "text/xml; Charset=x" is left as it is.
    if (MaiusculasAscii(tipo).find("CHARSET=") == std::string::npos) tipo += "; charset=" + Charsets;
    std::vector<std::string> c{"Content-Type: " + tipo, "Accept-Charset: " + Charsets};
    if (!SOAPAction.empty()) c.push_back("SOAPAction: \"" + SOAPAction + "\"");
    return c;
}

TPedidoHttp TVIVaWinReqResp::MontarPedido(const std::string& agente) const {
    TPedidoHttp p;
    p.Url = Url;
    p.Corpo = Data;
    p.AgenteUsuario = agente;
    p.Cabecalhos = MontarCabecalhos();
    // The callback edits the list of this request only; the next post builds its headers anew from
    // the settings.
    if (AntesDePostar) AntesDePostar(p.Cabecalhos);
    if (EhHttps(Url)) p.Certificado = CertContext;
    p.ProxyHost = ProxyHost;
    p.ProxyPort = ProxyPort;
    // A blank user drops the password as well. Trim only decides whether a value counts; what is
    // passed on keeps its spaces.
    if (!Trim(ProxyUser).empty()) {
        p.ProxyUser = ProxyUser;
        if (!Trim(ProxyPass).empty()) p.ProxyPass = ProxyPass;
    }
    // A negative limit is sent as 0.
    p.TimeOut = TimeOut > 0 ? TimeOut : 0;
    return p;
}

TRespostaHttp TVIVaWinReqResp::Postar(const TPedidoHttp& pedido) {
    TRespostaHttp r = FEnvio.Executar(pedido);
    // Both fields must be set before AtualizarCodigosErro, which copies FUltimoErro into the code
    // that callers read.
    FUltimoErro = r.Erro;
    FTextoUltimoErro = r.TextoErro;
    AtualizarCodigosErro(&r);
    return r;
}

void TVIVaWinReqResp::VerificarAbortado() const {
    if (FEnvio.Abortado()) Falhar("Conexão foi abortada");
}

void TVIVaWinReqResp::Falhar(const std::string& msg) const { throw EVIVaWinReqResp(msg); }

void TVIVaWinReqResp::ZerarCodigos() {
    FpInternalErrorCode = 0;
    FpHTTPResultCode = 0;
    FUltimoErro = 0;
    FTextoUltimoErro.clear();
}

}  // namespace pdv

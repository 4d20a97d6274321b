// One HTTP POST over libcurl, the ground under the request objects and the
// fiscal transports: client certificate from memory, server certificate
// always verified (system roots plus a file of extra roots), TLS 1.2 or
// newer, proxy, a deadline over the whole post besides the per-phase limits,
// and an abort safe from another thread. Failures come back as codes in the
// WinHTTP numbering, which the fiscal transports carry in their exception.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cert_store.h"

namespace pdv {

// Outcome codes, numbered as WinHTTP numbers them.
inline constexpr int ERRO_HTTP_TIMEOUT = 12002;
inline constexpr int ERRO_HTTP_INTERNO = 12004;  // anything else; the text is curl's
inline constexpr int ERRO_HTTP_NOME_NAO_RESOLVIDO = 12007;
inline constexpr int ERRO_HTTP_ABORTADO = 12017;
inline constexpr int ERRO_HTTP_SEM_CONEXAO = 12029;
inline constexpr int ERRO_HTTP_CONEXAO_PERDIDA = 12030;
inline constexpr int ERRO_HTTP_CA_DESCONHECIDA = 12045;
inline constexpr int ERRO_HTTP_CANAL_SEGURO = 12157;
inline constexpr int ERRO_HTTP_CERTIFICADO_SERVIDOR = 12175;
inline constexpr int ERRO_HTTP_CERTIFICADO_SEM_CHAVE = 12185;
inline constexpr int ERRO_HTTP_CHAVE_CLIENTE = 12186;

// The largest answer body a post takes, well above the largest answer of the
// fiscal services; a longer one ends the post as ERRO_HTTP_INTERNO.
inline constexpr std::size_t kTamanhoMaximoResposta = 16u * 1024 * 1024;

// The TLS versions a post may speak.
enum class TVersoesTLS { TLS12OuMais, SoTLS12 };

// How far a post got before it failed.
enum class TFaseEnvio {
    Conexao,      // resolving, connecting, proxy tunnel, TLS handshake
    Envio,        // writing the request
    Recebimento,  // waiting for the answer
    Leitura,      // reading the answer's body
};

struct TPedidoHttp {
    std::string Url;
    // "POST" (with Corpo) or "GET" (Corpo unused).
    std::string Metodo = "POST";
    std::string Corpo;
    // "Name: value" lines; "Name:" removes a header curl would write itself.
    // A "Host:" line replaces curl's own.
    std::vector<std::string> Cabecalhos;
    std::string AgenteUsuario;
    // The client certificate: a store handle whose key opens without a
    // password, or PFX bytes with theirs. Neither: none is presented.
    PCertContext Certificado;
    std::string DadosPFX;
    std::string SenhaPFX;
    // An empty host leaves the proxy to the standard environment variables.
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    // Limit of the whole post (connection, handshakes, sending and the
    // answer), in ms, which also bounds the connection and every wait for
    // data within it; it ends as ERRO_HTTP_TIMEOUT. 0 keeps 60 s for the
    // connection, 30 s for each wait and 120 s for the whole.
    int TimeOut = 0;
    TVersoesTLS TLS = TVersoesTLS::TLS12OuMais;
};

struct TRespostaHttp {
    int Erro = 0;    // 0 or one of the codes above
    int Status = 0;  // HTTP status of the answer (or of a refusing proxy), 0 when none came
    std::string Corpo;
    std::string TextoErro;  // the cause: curl's text, or ours for what failed before curl
    int ErroSO = 0;         // errno of the failing socket call, 0 when none
    TFaseEnvio Fase = TFaseEnvio::Conexao;
};

// "host:port", or the host alone when the port is empty or "0".
std::string NomeProxy(const std::string& host, const std::string& porta);

// The host part of a URL, without port ("" when it has none).
std::string HostDaUrl(const std::string& url);

// curl's version text ("libcurl/7.88.1 OpenSSL/3.0.x ...").
std::string VersaoBibliotecaHttp();

// The PEM file of roots trusted besides the system's, for every post of the
// process. Default PathApp + "CERTIFICADOS/raizes-extras.pem"; an empty path
// restores the default. A missing file adds none.
std::string ArquivoRaizesExtras();
void DefinirArquivoRaizesExtras(const std::string& caminho);
// The trusted roots (the system's and the extra file's), built once and again
// when a file changes, shared by every TLS connection of the process (posts
// and e-mail); none, with the cause in `erro`, when the extra file is bad.
std::shared_ptr<X509_STORE> RaizesConfiaveis(std::string& erro);

class TEnvioHttp {
  public:
    TEnvioHttp() = default;
    TEnvioHttp(const TEnvioHttp&) = delete;
    TEnvioHttp& operator=(const TEnvioHttp&) = delete;

    // Runs on the calling thread until the answer is in, a limit passes or
    // Abortar is called. Never throws for a network outcome.
    TRespostaHttp Executar(const TPedidoHttp& pedido);

    // From any thread: the running post, or the next one when none runs,
    // ends as ERRO_HTTP_ABORTADO.
    void Abortar();
    bool Abortado() const { return abortado_; }
    // Clears an abort once the post it was meant for has ended.
    void Rearmar() { abortado_ = false; }

  private:
    std::atomic<bool> abortado_{false};
    std::mutex mutex_;       // guards multi_
    void* multi_ = nullptr;  // the CURLM* of the running post
};

}  // namespace pdv

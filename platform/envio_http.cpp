/*
 * Runs one HTTP request through curl's multi interface on the calling thread and turns every way
 * it can end into a code, a text and a phase. Executar loads the client certificate and the shared
 * root store into a TEstado, configures curl, then loops over the transfer. The callbacks write
 * progress flags and the last activity time into that TEstado, and the loop reads them to detect a
 * stall. Another thread reaches the transfer through the abort flag and the mutex-guarded multi_
 * pointer. The root store is cached process-wide and rebuilt when the files it came from change.
 */
#include "platform/envio_http.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/arquivos.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using Relogio = std::chrono::steady_clock;

// Without a TimeOut, what WinHTTP waits by default (connect 60 s, send and
// receive 30 s each), and their sum for the whole post.
constexpr int kConexaoPadraoMs = 60000;
constexpr int kEsperaPadraoMs = 30000;
constexpr int kTotalPadraoMs = kConexaoPadraoMs + 2 * kEsperaPadraoMs;

// Must run before other curl calls, because global initialisation may not be safe to run
// concurrently. With call_once, simultaneous first callers wait until it has finished.
void GarantirCurl() {
    static std::once_flag uma_vez;
    std::call_once(uma_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Guards the path returned by CaminhoRaizes. Both are function-local statics, so they are built on
// first use, even if that happens during another global's initialisation.
std::mutex& MutexRaizes() {
    static std::mutex m;
    return m;
}
std::string& CaminhoRaizes() {
    static std::string c;
    return c;
}

// Measured on the steady clock, so a change of the system time neither triggers nor delays a
// stall.
int64_t MsDesde(Relogio::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - t).count();
}

// Everything one post's callbacks reach.
struct TEstado {
    // The client certificate and what keeps its parts alive.
    PChavePrivada chave;
    TConteudoPKCS12 pkcs12;
    X509* certificado = nullptr;
    EVP_PKEY* pkey = nullptr;
    std::vector<X509*> cadeia;
    std::shared_ptr<X509_STORE> raizes;

    std::string* corpo = nullptr;
    bool grande_demais = false;  // the answer passed kTamanhoMaximoResposta
    curl_off_t tamanho_envio = 0;
    curl_off_t enviados = 0, recebidos = 0;
    Relogio::time_point ultima_atividade = Relogio::now();
    bool conectado = false, enviado = false, respondeu = false;
    CURL* handle = nullptr;
    bool https = false;
};

// The connection counts as made once the TLS handshake (for https) or the
// TCP connection is done; from then on every wait for data is timed here.
void AtualizarConexao(TEstado& e) {
    if (e.conectado) return;
    curl_off_t t = 0;
    curl_easy_getinfo(e.handle, e.https ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T, &t);
    if (t > 0 || e.enviados > 0) {
        e.conectado = true;
        e.ultima_atividade = Relogio::now();
        if (e.tamanho_envio == 0) e.enviado = true;
    }
}

// curl delivers the body in pieces, and the size is tested before appending, so Corpo stays within
// the limit. With 1000 bytes of room left, a piece of 1000 is taken and one of 1001 ends the
// transfer. Body data implies the earlier phases are over, so all three flags are set together.
size_t AoReceberCorpo(char* dados, size_t tam, size_t n, void* p) {
    auto* e = static_cast<TEstado*>(p);
    if (e->corpo->size() + tam * n > kTamanhoMaximoResposta) {
        // Returning less than was given ends the transfer.
        e->grande_demais = true;
        return 0;
    }
    e->corpo->append(dados, tam * n);
    e->conectado = e->enviado = e->respondeu = true;
    e->ultima_atividade = Relogio::now();
    return tam * n;
}

// The header text is ignored, as the status is read from curl afterwards; what counts is that an
// answer has begun. The full length must be returned, since curl treats any other value as a write
// error.
size_t AoReceberCabecalho(char*, size_t tam, size_t n, void* p) {
    auto* e = static_cast<TEstado*>(p);
    // A proxy's answer to CONNECT comes before the connection is made.
    AtualizarConexao(*e);
    if (e->conectado) e->enviado = e->respondeu = true;
    e->ultima_atividade = Relogio::now();
    return tam * n;
}

// curl calls this even when nothing moves, so only a changed counter renews the activity time;
// renewing it on each call would hide every stall. A nonzero return would cancel the transfer.
int AoProgredir(void* p, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* e = static_cast<TEstado*>(p);
    if (ulnow != e->enviados || dlnow != e->recebidos) {
        e->enviados = ulnow;
        e->recebidos = dlnow;
        e->ultima_atividade = Relogio::now();
    }
    AtualizarConexao(*e);
    if (e->conectado && ulnow >= e->tamanho_envio) e->enviado = true;
    return 0;
}

// Installs the client certificate and the extra roots into the TLS context
// curl made, so that the key never leaves memory.
CURLcode AoCriarContextoTLS(CURL*, void* sslctx, void* p) {
    auto* e = static_cast<TEstado*>(p);
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    // The set1 form takes its own reference, so the context and e.raizes each hold the store.
    SSL_CTX_set1_cert_store(ctx, e->raizes.get());
    if (e->certificado) {
        // The certificate goes in first: the key is matched against it, and the chain certificates
        // below attach to it. A mismatch returns CURLE_SSL_CERTPROBLEM, which CodigoDoResultado
        // turns into ERRO_HTTP_CHAVE_CLIENTE.
        if (SSL_CTX_use_certificate(ctx, e->certificado) != 1 || SSL_CTX_use_PrivateKey(ctx, e->pkey) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1) {
            ERR_clear_error();
            return CURLE_SSL_CERTPROBLEM;
        }
        for (X509* c : e->cadeia) SSL_CTX_add1_chain_cert(ctx, c);
    }
    // OpenSSL's error queue belongs to the thread, and an entry left in it could be taken for a
    // failure of a later TLS call.
    ERR_clear_error();
    return CURLE_OK;
}

// Always returns false, so a loading step can record its failure and leave in one statement.
bool Falhar(TRespostaHttp& r, int codigo, std::string texto) {
    r.Erro = codigo;
    r.TextoErro = std::move(texto);
    return false;
}

// Fills the borrowed pointers of TEstado from one source: a store handle wins over PFX bytes when
// both are given. With neither, it succeeds and leaves certificado null, which makes
// AoCriarContextoTLS skip the client part.
bool CarregarCertificadoCliente(const TPedidoHttp& p, TEstado& e, TRespostaHttp& r) {
    if (p.Certificado) {
        try {
            e.chave = p.Certificado->AdquirirChave("");
        } catch (const ECertStore& x) {
            return Falhar(
                r,
                x.codigo() == CERT_ERRO_SEM_CHAVE ? ERRO_HTTP_CERTIFICADO_SEM_CHAVE : ERRO_HTTP_CHAVE_CLIENTE,
                x.what());
        }
        e.pkey = e.chave ? e.chave->PKey() : nullptr;
        if (!e.pkey)
            return Falhar(r, ERRO_HTTP_CHAVE_CLIENTE,
                          "A chave privada do certificado não pode ser usada na conexão");
        e.certificado = p.Certificado->Certificado();
        for (const auto& c : p.Certificado->Cadeia()) e.cadeia.push_back(c.get());
    } else if (!p.DadosPFX.empty()) {
        switch (LerPKCS12(p.DadosPFX, p.SenhaPFX, e.pkcs12)) {
            case TLeituraPKCS12::Ok:
                break;
            case TLeituraPKCS12::SenhaErrada:
                return Falhar(r, ERRO_HTTP_CHAVE_CLIENTE, "Senha do certificado inválida");
            default:
                return Falhar(r, ERRO_HTTP_CHAVE_CLIENTE, "Os dados do certificado não são um PFX válido");
        }
        // A PFX can be read correctly and still lack its key or certificate, so success of
        // LerPKCS12 is not enough.
        if (!e.pkcs12.chave || !e.pkcs12.certificado)
            return Falhar(r, ERRO_HTTP_CERTIFICADO_SEM_CHAVE, "O certificado não tem chave privada");
        e.pkey = e.pkcs12.chave.get();
        e.certificado = e.pkcs12.certificado.get();
        for (const auto& c : e.pkcs12.outros) e.cadeia.push_back(c.get());
    }
    return true;
}

// The trusted roots: the system's bundle, as curl would load it, plus the
// extra-roots file. Loading the system bundle costs tens of milliseconds, so
// the store is built once and again only when one of the files changes;
// OpenSSL shares it between connections, which only read it.
struct TCacheRaizes {
    std::mutex mutex;
    std::string chave;
    std::shared_ptr<X509_STORE> store;
    std::string erro;
};

// Builds a mark such as "r.pem|1200|17.5" from path, size and modification time, or "r.pem|-" when
// stat fails. Creating, deleting or rewriting the file therefore normally changes the mark.
std::string MarcaArquivo(const std::string& caminho) {
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0) return caminho + "|-";
    return caminho + "|" + std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// A missing or blank extras file leaves just the system roots. One that exists but cannot be read,
// or has text without a certificate, gives null and a cause, so a bad file is reported instead of
// silently ignored.
std::shared_ptr<X509_STORE> NovoStore(const std::string& extras, std::string& erro) {
    std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    if (v->cainfo) X509_STORE_load_file(store.get(), v->cainfo);
    if (v->capath) X509_STORE_load_path(store.get(), v->capath);
    // As curl sets it: a trusted intermediate ends the chain.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    ERR_clear_error();
    if (!ArquivoExiste(extras)) return store;
    std::string pem;
    try {
        pem = LerArquivoBinario(extras);
    } catch (const std::exception& x) {
        erro = x.what();
        return nullptr;
    }
    if (Trim(pem).empty()) return store;
    ossl::BIOPtr bio = ossl::BIOLeitura(pem);
    int n = 0;
    // The reader returns null at the end of the text or at a block it cannot parse, and either way
    // queues an error that is cleared after the loop.
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        // A root the system has already gives a harmless "already in hash table".
        X509_STORE_add_cert(store.get(), x);
        // The store took its own reference, so this frees just the one held here. Counting happens
        // even if the root was already present, so a file that merely repeats system roots is
        // accepted.
        X509_free(x);
        ++n;
    }
    ERR_clear_error();
    if (n == 0) {
        erro = "O arquivo de raízes extras não contém certificados: " + extras;
        return nullptr;
    }
    return store;
}

// The shared pointer kept in TEstado holds the store for the whole post, even if another thread
// makes the cache replace it meanwhile.
bool CarregarRaizes(TEstado& e, TRespostaHttp& r) {
    std::string erro;
    e.raizes = RaizesConfiaveis(erro);
    if (!e.raizes) return Falhar(r, ERRO_HTTP_INTERNO, erro);
    return true;
}

// Requires the colon right after the name, so "Accept-Encoding: gzip" does not match "Accept":
// position 6 holds '-'. The size test comes first and keeps the index in range.
bool EhCabecalho(const std::string& linha, std::string_view nome) {
    return linha.size() > nome.size() && linha[nome.size()] == ':' &&
           IgualSemCaixa(std::string_view(linha).substr(0, nome.size()), nome);
}

// Needs the easy handle still alive, because a failed peer verification is split further by the
// verify result stored in it. Results not listed become ERRO_HTTP_INTERNO.
int CodigoDoResultado(CURL* h, CURLcode c) {
    switch (c) {
        case CURLE_OPERATION_TIMEDOUT:
            return ERRO_HTTP_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERRO_HTTP_NOME_NAO_RESOLVIDO;
        case CURLE_COULDNT_CONNECT:
            return ERRO_HTTP_SEM_CONEXAO;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return ERRO_HTTP_CONEXAO_PERDIDA;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
            return ERRO_HTTP_CANAL_SEGURO;
        case CURLE_SSL_CERTPROBLEM:
            return ERRO_HTTP_CHAVE_CLIENTE;
        case CURLE_PEER_FAILED_VERIFICATION: {
            long v = X509_V_OK;
            curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &v);
            switch (v) {
                // These results mean the chain did not reach a trusted root, the case that adding
                // a root to the extras file can solve; they get a code apart from an expired
                // certificate or a wrong host name.
                case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
                case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
                case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
                case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
                case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
                case X509_V_ERR_CERT_UNTRUSTED:
                    return ERRO_HTTP_CA_DESCONHECIDA;
                default:
                    // The host name (checked after the chain), expiry and the rest.
                    return ERRO_HTTP_CERTIFICADO_SERVIDOR;
            }
        }
        default:
            return ERRO_HTTP_INTERNO;
    }
}

struct LiberarCurl {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct LiberarLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
// In Executar the multi handle is declared after the easy one, so this deleter runs before
// LiberarCurl.
struct LiberarMulti {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace

std::string NomeProxy(const std::string& host, const std::string& porta) {
    if (porta.empty() || porta == "0") return host;
    return host + ":" + porta;
}

// The flags accept a URL without a scheme and schemes curl cannot transfer, since just the host is
// wanted. curl allocates the host text, so it is copied before being freed. Any parse failure
// gives an empty string.
std::string HostDaUrl(const std::string& url) {
    GarantirCurl();
    std::string host;
    if (CURLU* u = curl_url()) {
        char* h = nullptr;
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
                CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK) {
            host = h;
            curl_free(h);
        }
        curl_url_cleanup(u);
    }
    return host;
}

std::string VersaoBibliotecaHttp() {
    GarantirCurl();
    return curl_version();
}

std::string ArquivoRaizesExtras() {
    std::lock_guard<std::mutex> l(MutexRaizes());
    if (!CaminhoRaizes().empty()) return CaminhoRaizes();
    return PathApp() + "CERTIFICADOS/raizes-extras.pem";
}

// Takes effect at the next RaizesConfiaveis call, because the path is part of the cache
// fingerprint. Stores already handed out stay as they are.
void DefinirArquivoRaizesExtras(const std::string& caminho) {
    std::lock_guard<std::mutex> l(MutexRaizes());
    CaminhoRaizes() = caminho;
}

std::shared_ptr<X509_STORE> RaizesConfiaveis(std::string& erro) {
    // Allocated and never destroyed, so a thread still running while the process exits can keep
    // using it.
    static TCacheRaizes& cache = *new TCacheRaizes;
    const std::string extras = ArquivoRaizesExtras();
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    const std::string chave = MarcaArquivo(extras) + "|" + (v->cainfo ? MarcaArquivo(v->cainfo) : "");
    // Held while the store is built, so simultaneous callers wait for one build instead of
    // repeating it. The path's own mutex was released before this one is taken, so the two are not
    // nested.
    std::lock_guard<std::mutex> l(cache.mutex);
    if (chave != cache.chave || (!cache.store && cache.erro.empty())) {
        cache.erro.clear();
        cache.store = NovoStore(extras, cache.erro);
        cache.chave = chave;
    }
    if (!cache.store) erro = cache.erro;
    return cache.store;
}

// The flag is set before the wakeup, so the loop finds it when the poll returns. If no transfer is
// published yet, the flag alone is enough: Executar tests it at the start and on each turn. The
// mutex keeps the multi handle alive during the wakeup, since Executar clears multi_ under it
// before destroying the handle.
void TEnvioHttp::Abortar() {
    abortado_ = true;
    std::lock_guard<std::mutex> l(mutex_);
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// An HTTP error status is not a failure here: a 500 returns with Erro 0 and Status 500. multi_
// holds a single transfer, so one object runs one post at a time. An abort stays in force for
// later calls until Rearmar.
TRespostaHttp TEnvioHttp::Executar(const TPedidoHttp& p) {
    GarantirCurl();
    TRespostaHttp r;
    if (abortado_) {
        Falhar(r, ERRO_HTTP_ABORTADO, "Conexão foi abortada");
        return r;
    }
    TEstado e;
    e.corpo = &r.Corpo;
    // Zero for a GET lets AtualizarConexao mark the request as sent once the connection is up.
    e.tamanho_envio = p.Metodo == "GET" ? 0 : static_cast<curl_off_t>(p.Corpo.size());
    if (!CarregarCertificadoCliente(p, e, r) || !CarregarRaizes(e, r)) return r;

    std::unique_ptr<CURL, LiberarCurl> h(curl_easy_init());
    std::unique_ptr<CURLM, LiberarMulti> m(curl_multi_init());
    if (!h || !m) {
        Falhar(r, ERRO_HTTP_INTERNO, "Falha ao iniciar a biblioteca HTTP");
        return r;
    }
    CURL* c = h.get();
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Verbose output would print the headers, Proxy-Authorization included.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(c, CURLOPT_URL, p.Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (p.Metodo == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. curl does not copy the data given
        // below, so p.Corpo must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.Corpo.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.Corpo.data());
    }
    if (!p.AgenteUsuario.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, p.AgenteUsuario.c_str());

    std::unique_ptr<curl_slist, LiberarLista> cabecalhos;
    bool com_accept = false, com_expect = false;
    // Appending returns the list's head, usually the same pointer already owned, so ownership is
    // released before reset; resetting directly would free the list just extended. On failure null
    // comes back and the old list stays owned.
    auto acrescentar = [&](const std::string& linha) {
        curl_slist* l = curl_slist_append(cabecalhos.get(), linha.c_str());
        if (l) {
            (void)cabecalhos.release();
            cabecalhos.reset(l);
        }
    };
    for (const auto& linha : p.Cabecalhos) {
        com_accept = com_accept || EhCabecalho(linha, "Accept");
        com_expect = com_expect || EhCabecalho(linha, "Expect");
        acrescentar(linha);
    }
    if (!com_accept) acrescentar("Accept:");
    // Without this, curl may add "Expect: 100-continue" to a larger body and hold it back while
    // waiting for the server's consent.
    if (!com_expect) acrescentar("Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());

    // Server certificates are always checked, host name included.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The roots come from the store installed in the TLS context.
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    const long maxima = p.TLS == TVersoesTLS::SoTLS12 ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)
                                                      : static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT);
    // Minimum and maximum versions share one option value, joined with a bitwise or.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) | maxima);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &AoCriarContextoTLS);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &e);

    std::string proxy;
    if (!p.ProxyHost.empty()) {
        proxy = NomeProxy(p.ProxyHost, p.ProxyPort);
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        // A proxy named here serves every host, whatever no_proxy says.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    }
    // Credentials for the proxy alone, never joined as "user:pass".
    if (!p.ProxyUser.empty()) curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, p.ProxyUser.c_str());
    if (!p.ProxyPass.empty()) curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, p.ProxyPass.c_str());
    // Lets curl choose among the authentication methods the proxy offers.
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));

    // A TimeOut of 5000 makes the connection, wait and total limits all 5000 ms. With 0 they are
    // 60000, 30000 and 120000.
    const int limite_conexao = p.TimeOut > 0 ? p.TimeOut : kConexaoPadraoMs;
    const int limite_espera = p.TimeOut > 0 ? p.TimeOut : kEsperaPadraoMs;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limite_conexao));
    // A peer that keeps trickling bytes never stalls; this bounds it.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(p.TimeOut > 0 ? p.TimeOut : kTotalPadraoMs));

    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AoReceberCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &e);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &AoReceberCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &e);
    // The progress callback is off by default, and without it the upload and stall tracking would
    // miss its updates.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &AoProgredir);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &e);

    e.handle = c;
    // Compared in upper case because schemes ignore case. A wrong answer here would make
    // AtualizarConexao watch the wrong time: for plain http the TLS time stays 0.
    e.https = IniciaCom(MaiusculasAscii(Trim(p.Url)), "HTTPS:");
    curl_multi_add_handle(m.get(), c);
    {
        std::lock_guard<std::mutex> l(mutex_);
        multi_ = m.get();
    }

    // The transfer is driven here, so that an abort or a stall ends it
    // within milliseconds; curl's own clock covers the connection.
    enum class Fim { Concluido, Abortado, Parado } fim = Fim::Concluido;
    CURLcode resultado = CURLE_OK;
    int64_t parado_ms = 0;
    for (;;) {
        int ativos = 0;
        const CURLMcode mc = curl_multi_perform(m.get(), &ativos);
        if (mc != CURLM_OK) {
            resultado = CURLE_FAILED_INIT;
            snprintf(erro, sizeof erro, "%s", curl_multi_strerror(mc));
            break;
        }
        // No active transfer means it ended, well or badly, and the real result is in the message
        // queue. This test precedes the abort test, so a post that has already finished keeps its
        // result.
        if (ativos == 0) {
            int restantes = 0;
            while (CURLMsg* msg = curl_multi_info_read(m.get(), &restantes))
                if (msg->msg == CURLMSG_DONE) resultado = msg->data.result;
            break;
        }
        if (abortado_) {
            fim = Fim::Abortado;
            break;
        }
        AtualizarConexao(e);
        int espera = 1000;
        if (e.conectado) {
            parado_ms = MsDesde(e.ultima_atividade);
            if (parado_ms >= limite_espera) {
                fim = Fim::Parado;
                break;
            }
            // Sleeps no longer than the time left: with a limit of 30000 ms and 29600 already
            // idle, it waits 400. Otherwise it wakes at least once a second, and socket activity
            // or Abortar ends the wait sooner.
            espera = static_cast<int>(std::min<int64_t>(limite_espera - parado_ms, 1000));
        }
        curl_multi_poll(m.get(), nullptr, 0, espera, nullptr);
    }
    {
        std::lock_guard<std::mutex> l(mutex_);
        // Cleared under the lock before the handle is destroyed at return, so Abortar cannot wake
        // a freed one.
        multi_ = nullptr;
    }

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.Status = static_cast<int>(status);
    long erro_so = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &erro_so);
    r.ErroSO = static_cast<int>(erro_so);
    // The first flag still false names the phase, so the flags must be tested in the order in
    // which a post advances.
    r.Fase = !e.conectado   ? TFaseEnvio::Conexao
             : !e.enviado   ? TFaseEnvio::Envio
             : !e.respondeu ? TFaseEnvio::Recebimento
                            : TFaseEnvio::Leitura;

    // The order decides which cause is reported. An oversized answer also leaves a curl write
    // error in resultado, so it is tested first to give its own text, and the partial body is
    // dropped.
    if (fim == Fim::Abortado) {
        Falhar(r, ERRO_HTTP_ABORTADO, "Conexão foi abortada");
    } else if (e.grande_demais) {
        r.Corpo.clear();
        r.Corpo.shrink_to_fit();
        Falhar(r, ERRO_HTTP_INTERNO,
               "A resposta do servidor excede o tamanho máximo de " +
                   std::to_string(kTamanhoMaximoResposta / (1024 * 1024)) + " MiB");
    } else if (fim == Fim::Parado) {
        Falhar(r, ERRO_HTTP_TIMEOUT,
               "Operation timed out after " + std::to_string(parado_ms) + " milliseconds with " +
                   std::to_string(e.recebidos) + " bytes received");
    } else if (resultado != CURLE_OK) {
        Falhar(r, CodigoDoResultado(c, resultado), erro[0] ? erro : curl_easy_strerror(resultado));
        // A proxy that refused the tunnel (a wrong password gives 407): no
        // lost connection, but the proxy's answer, which curl's text names.
        long connect = 0;
        curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connect);
        // For a 407 from the proxy and no answer from the server, Status becomes 407 and the code
        // set by Falhar is replaced, while its text is kept.
        if (r.Status == 0 && connect >= 300) {
            r.Erro = ERRO_HTTP_INTERNO;
            r.Status = static_cast<int>(connect);
        }
    }
    // Detached after the last query, so the destructors can free the multi handle and then the
    // easy one.
    curl_multi_remove_handle(m.get(), c);
    return r;
}

}  // namespace pdv

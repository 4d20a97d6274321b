// Loopback peers for the HTTP tests, run from tests/support/servidor_teste.py
// (Python standard library): an HTTPS server that records each request and
// answers as scripted, a CONNECT proxy with Basic authentication, a listener
// that never answers and one that answers bytes that are no TLS.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace pdv::test {

// Clears the machine's proxy variables and keeps 127.0.0.1 out of any proxy,
// so that no proxy of the machine leaks into a test.
void IsolarDoProxyDoAmbiente();

// Milliseconds of the steady clock since `t`.
int64_t MilissegundosDesde(std::chrono::steady_clock::time_point t);

// Starts a loopback peer (args[0] looked up in PATH) with its error output
// in the file `log`, and reads its standard output until the first line
// (at most `esperaMs`): that line, "" when none came. Its id goes to `pid`.
std::string IniciarPar(const std::vector<std::string>& args, const std::string& log, pid_t& pid,
                       int esperaMs = 15000);

// One request as the server received it.
struct TPedidoGravado {
    std::string metodo, caminho, versao_http;
    std::string tls;                      // "TLSv1.3"
    std::string cliente;                  // the client certificate's subject, "" when none came
    std::vector<std::string> cabecalhos;  // "Name: value", in arrival order
    std::string corpo;

    // The value of the first header of that name (case ignored), "" when none.
    std::string Cabecalho(std::string_view nome) const;
    int Quantos(std::string_view nome) const;
};

class TServidorTeste {
  public:
    struct TOpcoes {
        std::string modo = "https";  // https, proxy, mudo, lixo
        // The server's certificate and key; default the loopback server.crt.
        std::filesystem::path certificado, chave;
        std::string cliente = "exigido";  // client certificate: exigido, pedido, nenhum
        std::string tls;                  // "1.1": only that version
        std::string cifras;
        std::string usuario, senha;             // proxy: Basic authentication
        std::vector<std::pair<int, int>> mapa;  // proxy: tunnel port -> local port
    };

    TServidorTeste();
    explicit TServidorTeste(TOpcoes opcoes);
    ~TServidorTeste();
    TServidorTeste(const TServidorTeste&) = delete;
    TServidorTeste& operator=(const TServidorTeste&) = delete;

    int Porta() const { return porta_; }
    // "https://127.0.0.1:<port>" + caminho.
    std::string Url(const std::string& caminho = "/ws") const;
    // The answer of the next requests.
    void Responder(int status, const std::string& corpo, double atraso_s = 0,
                   const std::string& tipo = "application/soap+xml; charset=utf-8");
    // A 200 whose body goes one byte every `intervalo_s` after the headers:
    // a peer that is never silent and takes its time.
    void Gotejar(const std::string& corpo, double intervalo_s);
    // A 200 whose body is `corpo` repeated up to `tamanho` bytes.
    void ResponderGrande(const std::string& corpo, std::size_t tamanho);
    std::vector<TPedidoGravado> Pedidos() const;
    // TCP connections accepted so far.
    int Conexoes() const;
    // What the server wrote to its error output (handshake failures ...).
    std::string Log() const;

  private:
    void Roteirizar(const std::string& corpo, const std::string& linhas);

    TempDir dir_;
    pid_t pid_ = -1;
    int porta_ = 0;
};

}  // namespace pdv::test

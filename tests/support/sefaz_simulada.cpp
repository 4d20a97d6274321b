/*
 * Starts a simulated tax authority as a child process and talks to it over two loopback ports. The
 * program under test uses the HTTPS port through Url, while the test sends its own orders as plain
 * HTTP to the control port. Roteiro, Reiniciar, DefinirRelogio and Diario all go through Controle,
 * which opens one connection per call and throws on any answer but a 200. Diario turns the flat
 * journal text into entries, whose numbered check keys Verificacoes and Falha then walk.
 */
#include "tests/support/sefaz_simulada.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "tests/support/servidor_teste.h"

namespace pdv::test {

namespace {

// Reads each backslash together with the character after it, so an escaped backslash followed by n
// stays a backslash and an n, not a line feed. A lone backslash at the end is kept.
std::string Desescapar(const std::string& v) {
    std::string r;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char c = v[++i];
            r += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            r += v[i];
        }
    }
    return r;
}

}  // namespace

std::string TEntradaDiario::operator[](const std::string& chave) const {
    // find leaves the map as it is; the map's own operator[] would insert the missing key and
    // cannot be called on a const object.
    auto it = valores.find(chave);
    return it == valores.end() ? "" : it->second;
}

std::vector<std::string> TEntradaDiario::Verificacoes() const {
    std::vector<std::string> r;
    // Checks are numbered from 0 without gaps: the first index with no name ends the list.
    for (int i = 0; Tem("verificacoes." + std::to_string(i) + ".nome"); ++i) {
        const std::string p = "verificacoes." + std::to_string(i);
        r.push_back((*this)[p + ".nome"] + "=" + (*this)[p + ".ok"]);
    }
    return r;
}

std::string TEntradaDiario::Falha() const {
    for (int i = 0; Tem("verificacoes." + std::to_string(i) + ".nome"); ++i) {
        const std::string p = "verificacoes." + std::to_string(i);
        // Anything but the exact text "true" counts as failed, a missing ok key included.
        if ((*this)[p + ".ok"] != "true") return (*this)[p + ".nome"];
    }
    return "";
}

// Falha is also empty when no check was made, so the list itself must be tested too.
bool TEntradaDiario::TudoOk() const { return !Verificacoes().empty() && Falha().empty(); }

TSefazSimulada::TSefazSimulada() : TSefazSimulada(TOpcoes{}) {}

TSefazSimulada::TSefazSimulada(TOpcoes o) {
    std::vector<std::string> args{"python3",   PDV_SEFAZ_SIMULADA,
                                  "--certs",   TestCertsDir().string(),
                                  "--schemas", (SharedDir() / "reference/nfe-schemas").string(),
                                  "--ini",     ArquivoServicos().string()};
    if (o.conferirRespostas) args.push_back("--conferir-respostas");
    if (!o.estado.empty()) args.insert(args.end(), {"--estado", o.estado.string()});

    const std::string log = (dir_.path() / "stderr.log").string();
    // The expected line has the form "PRONTO 40001 40002": the HTTPS port, then the control port.
    // A missing or unreadable number leaves a port at 0, which the test below rejects.
    const std::string linha = IniciarPar(args, log, pid_, 20000);
    std::istringstream in(linha);
    std::string marca;
    in >> marca >> porta_ >> controle_;
    if (marca != "PRONTO" || porta_ <= 0 || controle_ <= 0) {
        // The destructor does not run after a throw from here, so the child is killed and reaped
        // before its log is read.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("simulated tax authority did not start: " + ReadFile(log));
    }
}

TSefazSimulada::~TSefazSimulada() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string TSefazSimulada::Url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

std::string TSefazSimulada::Controle(const std::string& metodo, const std::string& caminho,
                                     const std::string& corpo) const {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(controle_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounds each recv to 20 s, so that a silent control server cannot hang the test; with nothing
    // received, the status check below throws.
    timeval t{20, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        throw std::runtime_error("control port refused the connection");
    }
    // HTTP/1.0 with Connection: close lets the end of the connection mark the end of the answer,
    // so the read loop needs no length parsing.
    const std::string pedido = metodo + " " + caminho + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                               std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
    for (size_t enviado = 0; enviado < pedido.size();) {
        // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t n = send(s, pedido.data() + enviado, pedido.size() - enviado, MSG_NOSIGNAL);
        if (n <= 0) {
            close(s);
            throw std::runtime_error("control port: send failed");
        }
        enviado += static_cast<size_t>(n);
    }
    std::string resposta;
    char buf[65536];
    for (ssize_t n; (n = recv(s, buf, sizeof buf, 0)) > 0;) resposta.append(buf, static_cast<size_t>(n));
    close(s);
    const size_t fim = resposta.find("\r\n\r\n");
    // In "HTTP/1.1 200 OK" the status with its blanks starts at index 8, whichever minor version
    // answers.
    if (resposta.rfind("HTTP/1.", 0) != 0 || resposta.compare(8, 5, " 200 ") != 0 || fim == std::string::npos)
        throw std::runtime_error("control port: " + resposta.substr(0, 200));
    return resposta.substr(fim + 4);
}

void TSefazSimulada::Roteiro(const std::string& servico, const std::vector<std::string>& respostas) {
    std::string lista;
    // The answers are joined as they stand, so each must already be valid JSON; none at all gives
    // an empty array.
    for (const auto& r : respostas) lista += (lista.empty() ? "" : ",") + r;
    Controle("POST", "/roteiro", "{\"servico\": \"" + servico + "\", \"respostas\": [" + lista + "]}");
}

void TSefazSimulada::Reiniciar() { Controle("POST", "/reiniciar", "{}"); }

void TSefazSimulada::DefinirRelogio(TDateTime utc) {
    Controle("POST", "/relogio", "{\"utc\": \"" + DateTimeToIso8601(utc, std::nullopt) + "\"}");
}

std::vector<TEntradaDiario> TSefazSimulada::Diario() const {
    std::vector<TEntradaDiario> r;
    std::istringstream in(Controle("GET", "/diario.txt"));
    for (std::string linha; std::getline(in, linha);) {
        // The first dot and the first equals sign split the line, so the key may hold more dots
        // and the value more of both. "2.verificacoes.0.nome=schema" sets "verificacoes.0.nome" to
        // "schema" in the second entry.
        const size_t ponto = linha.find('.'), igual = linha.find('=');
        if (ponto == std::string::npos || igual == std::string::npos || igual < ponto) continue;
        const size_t n = std::stoul(linha.substr(0, ponto));
        // Entry numbers start at 1 and are stored at n - 1. A number that was passed over leaves
        // an empty entry, so positions still match the numbers.
        if (r.size() < n) r.resize(n);
        r[n - 1].valores[linha.substr(ponto + 1, igual - ponto - 1)] = Desescapar(linha.substr(igual + 1));
    }
    return r;
}

}  // namespace pdv::test

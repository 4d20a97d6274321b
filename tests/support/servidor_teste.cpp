/*
 * Runs a scripted Python server as a child process and exchanges files with it in a temporary
 * folder. The constructor turns the options into arguments, starts the child through IniciarPar
 * and reads its port from the first output line. Responder, Gotejar and ResponderGrande each
 * replace the whole script by way of Roteirizar. Pedidos and Conexoes read back what the server
 * recorded, from the files anew at each call. IniciarPar is the shared way to start a peer and
 * learn that it is ready.
 */
#include "tests/support/servidor_teste.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

// Handed to the child below, so a peer inherits this process's environment, including what
// IsolarDoProxyDoAmbiente changed before the start.
extern char** environ;

namespace fs = std::filesystem;

namespace pdv::test {

namespace {

bool IgualSemCaixa(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts matter: tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string NomeDoCabecalho(const std::string& linha) { return linha.substr(0, linha.find(':')); }

}  // namespace

void IsolarDoProxyDoAmbiente() {
    // Both spellings are cleared because programs differ in which one they read.
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(v);
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
}

std::string IniciarPar(const std::vector<std::string>& args, const std::string& log, pid_t& pid,
                       int esperaMs) {
    int saida[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; only the copy that dup2 makes as
    // standard output stays open there.
    if (pipe2(saida, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawnp wants writable char pointers, so argv points into this copy, which must stay
    // unchanged until the call returns.
    std::vector<std::string> copia = args;
    std::vector<char*> argv;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    // Without closing the parent's own write end, a child that dies early would never show as end
    // of file, and the loop below would wait out its timeout.
    close(saida[1]);
    if (rc != 0) {
        close(saida[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    std::string linha;
    pollfd p{saida[0], POLLIN, 0};
    // The line may come in several pieces, so reading goes on until a newline, the timeout, or the
    // end of the output.
    while (linha.find('\n') == std::string::npos && poll(&p, 1, esperaMs) > 0) {
        char buf[128];
        const ssize_t n = read(saida[0], buf, sizeof buf);
        if (n <= 0) break;
        linha.append(buf, static_cast<size_t>(n));
    }
    // Nobody reads the pipe after this, so a peer should print nothing more on standard output
    // once its first line is out; its errors go to the log.
    close(saida[0]);
    return linha.substr(0, linha.find('\n'));
}

std::string TPedidoGravado::Cabecalho(std::string_view nome) const {
    for (const auto& c : cabecalhos)
        if (IgualSemCaixa(NomeDoCabecalho(c), nome)) {
            const size_t p = c.find(':');
            size_t i = p + 1;
            while (i < c.size() && c[i] == ' ') ++i;
            return c.substr(i);
        }
    return "";
}

int TPedidoGravado::Quantos(std::string_view nome) const {
    return static_cast<int>(std::count_if(cabecalhos.begin(), cabecalhos.end(), [&](const std::string& c) {
        return IgualSemCaixa(NomeDoCabecalho(c), nome);
    }));
}

TServidorTeste::TServidorTeste() : TServidorTeste(TOpcoes{}) {}

TServidorTeste::TServidorTeste(TOpcoes o) {
    std::vector<std::string> args{"python3", PDV_SERVIDOR_TESTE, "--dir", dir_.str(), "--modo", o.modo};
    if (o.modo == "https") {
        const fs::path certs = TestCertsDir();
        // The certificate and the key fall back separately, so a test that replaces one must make
        // sure it still matches the other.
        args.insert(args.end(),
                    {"--cert", (o.certificado.empty() ? certs / "server.crt" : o.certificado).string(),
                     "--key", (o.chave.empty() ? certs / "server.key" : o.chave).string(), "--ca",
                     (certs / "ca.crt").string(), "--cliente", o.cliente});
        if (!o.tls.empty()) args.insert(args.end(), {"--tls", o.tls});
        if (!o.cifras.empty()) args.insert(args.end(), {"--cifras", o.cifras});
    }
    if (!o.usuario.empty()) args.insert(args.end(), {"--usuario", o.usuario, "--senha", o.senha});
    // The pair {443, 40001} becomes "--mapear 443=40001".
    for (const auto& [de, para] : o.mapa)
        args.insert(args.end(), {"--mapear", std::to_string(de) + "=" + std::to_string(para)});

    const std::string linha = IniciarPar(args, (dir_.path() / "stderr.log").string(), pid_);
    if (linha.rfind("PORTA ", 0) != 0) {
        // A throw here skips the destructor, so the child is killed and reaped first, which also
        // completes the log that goes into the message.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("test server did not start: " + Log());
    }
    // "PORTA 40123" has its number from index 6 on.
    porta_ = std::stoi(linha.substr(6));
}

TServidorTeste::~TServidorTeste() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string TServidorTeste::Url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

void TServidorTeste::Responder(int status, const std::string& corpo, double atraso_s,
                               const std::string& tipo) {
    // Status 500 with a delay of 0.5 writes the lines "status 500", "atraso 0.500000" and "tipo
    // ...", one setting each. std::to_string keeps six decimals, so a delay under a microsecond is
    // lost.
    Roteirizar(corpo, "status " + std::to_string(status) + "\natraso " + std::to_string(atraso_s) +
                          "\ntipo " + tipo + "\n");
}

void TServidorTeste::Gotejar(const std::string& corpo, double intervalo_s) {
    Roteirizar(corpo, "gotejo " + std::to_string(intervalo_s) + "\n");
}

void TServidorTeste::ResponderGrande(const std::string& corpo, std::size_t tamanho) {
    Roteirizar(corpo, "tamanho " + std::to_string(tamanho) + "\n");
}

void TServidorTeste::Roteirizar(const std::string& corpo, const std::string& linhas) {
    {
        // The body is written and closed, by the end of the block, before the script that goes
        // with it appears.
        std::ofstream c(dir_.path() / "resposta.corpo", std::ios::binary);
        c << corpo;
    }
    const fs::path tmp = dir_.path() / "resposta.tmp";
    std::ofstream(tmp) << linhas;
    // A rename within one folder replaces the old script in one step, so the server finds either
    // the old or the new one, never a half-written file.
    fs::rename(tmp, dir_.path() / "resposta");
}

std::vector<TPedidoGravado> TServidorTeste::Pedidos() const {
    std::vector<TPedidoGravado> r;
    for (int i = 1;; ++i) {
        char nome[32];
        snprintf(nome, sizeof nome, "pedido-%04d", i);
        const fs::path base = dir_.path() / nome;
        // Requests are numbered from 1 ("pedido-0001.txt"); the first missing number ends the
        // list.
        if (!fs::exists(base.string() + ".txt")) break;
        TPedidoGravado p;
        std::ifstream f(base.string() + ".txt");
        std::string linha;
        while (std::getline(f, linha)) {
            // Only the first blank separates key and value: "cabecalho Accept: text/xml" gives the
            // key "cabecalho" and the value "Accept: text/xml". Unknown keys are ignored, and only
            // "cabecalho" may repeat without overwriting.
            const size_t esp = linha.find(' ');
            const std::string chave = linha.substr(0, esp);
            const std::string valor = esp == std::string::npos ? "" : linha.substr(esp + 1);
            if (chave == "metodo")
                p.metodo = valor;
            else if (chave == "caminho")
                p.caminho = valor;
            else if (chave == "versao_http")
                p.versao_http = valor;
            else if (chave == "tls")
                p.tls = valor;
            else if (chave == "cliente")
                p.cliente = valor;
            else if (chave == "cabecalho")
                p.cabecalhos.push_back(valor);
        }
        p.corpo = ReadFile(base.string() + ".corpo");
        r.push_back(std::move(p));
    }
    return r;
}

int TServidorTeste::Conexoes() const {
    // With no file yet, the stream fails to open, the loop does not run and the count is 0.
    std::ifstream f(dir_.path() / "conexoes");
    int n = 0;
    std::string linha;
    while (std::getline(f, linha))
        if (linha == "tcp") ++n;
    return n;
}

std::string TServidorTeste::Log() const {
    const fs::path log = dir_.path() / "stderr.log";
    // The constructor uses this for its error message, so a missing log gives "" instead of a
    // failed read.
    return fs::exists(log) ? ReadFile(log) : "";
}

int64_t MilissegundosDesde(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

}  // namespace pdv::test

/*
 * Runs the simulated scale as a child process and talks to it over two pipes. The constructor
 * writes the steps to a temporary JSON script, starts Python on it and waits for the first output
 * line, which becomes the port name. Encerrar closes the child's input, reads the bytes it
 * received as hex and reaps it; the destructor cleans up whatever is still open. A descriptor or
 * pid of -1 marks what is already released.
 */
#include "tests/printing/balanca_simulada.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace pdv::test {

namespace {

// The bytes as a JSON string whose characters are the byte values.
std::string JsonBytes(const std::string& bytes) {
    std::string r = "\"";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            r += c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            r += esc;
        }
    }
    return r + "\"";
}

std::string LerLinha(int fd, int timeoutMs) {
    std::string r;
    char c;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // The time-out applies to each byte, not to the whole line.
        if (::poll(&p, 1, timeoutMs) <= 0) throw std::runtime_error("balança simulada não respondeu");
        if (::read(fd, &c, 1) != 1) throw std::runtime_error("balança simulada encerrou: " + r);
        if (c == '\n') return r;
        r += c;
    }
}

}  // namespace

TBalancaSimulada::TBalancaSimulada(const std::vector<TPassoBalanca>& passos) {
    std::string json = "{\"passos\": [";
    for (std::size_t i = 0; i < passos.size(); ++i) {
        const TPassoBalanca& p = passos[i];
        json += i ? ", {" : "{";
        if (!p.semPedido) json += "\"espera\": " + JsonBytes(p.espera) + ", ";
        json += std::string("\"") + (p.semPedido ? "envia" : "responde") + "\": [";
        for (std::size_t k = 0; k < p.quadros.size(); ++k) json += (k ? ", " : "") + JsonBytes(p.quadros[k]);
        json += "], \"atraso_ms\": " + std::to_string(p.atrasoMs) +
                ", \"intervalo_ms\": " + std::to_string(p.intervaloMs) +
                ", \"vezes\": " + std::to_string(p.vezes) + "}";
    }
    json += "]}";
    char modelo[] = "/tmp/pdv-balanca-XXXXXX";
    const int fd = ::mkstemp(modelo);
    if (fd < 0) throw std::runtime_error("mkstemp");
    ::close(fd);
    script_ = modelo;
    // The temporary stream is flushed and closed at the end of this statement, before the child
    // can read the script.
    std::ofstream(script_) << json;

    int in[2], out[2];
    // Close-on-exec keeps these ends out of other child processes. The copies dup2 makes on 0 and
    // 1 lack the flag and survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        const std::string sim = std::string(PDV_SIM_DIR) + "/scale/balanca_simulada.py";
        ::execlp("python3", "python3", sim.c_str(), script_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    entrada_ = in[1];
    saida_ = out[0];
    porta_ = LerLinha(saida_, 10000);
}

std::string TBalancaSimulada::Encerrar() {
    // A second call returns the bytes kept from the first.
    if (pid_ < 0) return recebido_;
    ::close(entrada_);
    // Marked at once, so the destructor does not close it again if the read below throws.
    entrada_ = -1;
    const std::string linha = LerLinha(saida_, 10000);
    ::close(saida_);
    saida_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    const std::string prefixo = "RECEBIDO ";
    if (linha.rfind(prefixo, 0) != 0) throw std::runtime_error("balança simulada: " + linha);
    const std::string hex = linha.substr(prefixo.size());
    recebido_.clear();
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        recebido_ += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return recebido_;
}

TBalancaSimulada::~TBalancaSimulada() {
    if (entrada_ >= 0) ::close(entrada_);
    if (saida_ >= 0) ::close(saida_);
    // Reached with a live child only when Encerrar did not finish.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!script_.empty()) ::unlink(script_.c_str());
}

}  // namespace pdv::test

// The simulated scale (sim/scale/) run by the scale tests: a Python process
// that opens a pseudo-terminal and follows a script of requests and frames.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pdv::test {

// One step of the scale's script: with `espera`, the bytes it waits for
// (a request) before answering `quadros`; without it, `quadros` are sent
// unasked. Everything `vezes` times over.
struct TPassoBalanca {
    std::string espera;
    std::vector<std::string> quadros;
    bool semPedido = false;
    int atrasoMs = 0;
    int intervaloMs = 0;
    int vezes = 1;
};

class TBalancaSimulada {
  public:
    explicit TBalancaSimulada(const std::vector<TPassoBalanca>& passos);
    ~TBalancaSimulada();
    TBalancaSimulada(const TBalancaSimulada&) = delete;
    TBalancaSimulada& operator=(const TBalancaSimulada&) = delete;

    // The serial port the code under test opens.
    const std::string& Porta() const { return porta_; }
    // Stops the scale; every byte it received.
    std::string Encerrar();

  private:
    std::string script_;
    std::string porta_;
    pid_t pid_ = -1;
    int entrada_ = -1;  // the scale's standard input
    int saida_ = -1;    // its standard output
    std::string recebido_;
};

}  // namespace pdv::test

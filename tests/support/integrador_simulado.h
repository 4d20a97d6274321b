// The simulated Integrador (sim/integrador/integrador_simulado.py) for the
// C++ tests: a real process on folders of its own, stopped at destruction.
// Its switches are the lines of its control file.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/test_support.h"

namespace pdv::test {

class TIntegradorSimulado {
  public:
    struct TOpcoes {
        std::string sat;             // the simulated SAT library; none: no MF-e
        std::string sefaz;           // the simulated authority's address
        std::string chaveValidador;  // none: the validator's test key
    };
    explicit TIntegradorSimulado(const TOpcoes& opcoes);
    ~TIntegradorSimulado();
    TIntegradorSimulado(const TIntegradorSimulado&) = delete;
    TIntegradorSimulado& operator=(const TIntegradorSimulado&) = delete;

    std::string Entrada() const { return (dir_.path() / "in").string(); }
    std::string Saida() const { return (dir_.path() / "out").string(); }
    // Replaces the switches ("name=value" lines).
    void Controle(const std::string& linhas) const;
    // With "guardar_comandos=1": the command files as they came, and the
    // ImpressaoFiscal text of the last fiscal answer as the Integrador read it.
    std::string PastaComandos() const { return (dir_.path() / "comandos").string(); }
    std::string ImpressaoFiscalLida() const;

  private:
    void Parar();
    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace pdv::test

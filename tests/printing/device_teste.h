// Fixtures shared by the device and printer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/spooler.h"
#include "tests/support/mensagem_teste.h"

namespace pdv::test {

// A printer list the test sets, recording the raw jobs it gets.
class TSpoolerFalso : public TSpooler {
  public:
    struct Job {
        std::string impressora, documento, dados;
        bool texto = false;  // a text/plain job, else raw
        std::vector<std::pair<std::string, std::string>> opcoes;
    };
    std::vector<std::string> lista;
    std::string padrao;
    TSpoolerResultado resposta;
    std::vector<Job> jobs;

    std::vector<std::string> Impressoras() override { return lista; }
    std::string ImpressoraPadrao() override { return padrao; }
    TSpoolerResultado ImprimirRaw(const std::string& impressora, const std::string& documento,
                                  const std::string& dados) override {
        jobs.push_back({impressora, documento, dados, false, {}});
        return resposta;
    }
    TSpoolerResultado ImprimirTexto(const std::string& impressora, const std::string& documento,
                                    const std::string& texto,
                                    const std::vector<std::pair<std::string, std::string>>& opcoes) override {
        jobs.push_back({impressora, documento, texto, true, opcoes});
        return resposta;
    }
};

}  // namespace pdv::test

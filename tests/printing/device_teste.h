// Fixtures shared by the device and printer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/spooler.h"

namespace pdv::test {

// The message of the E that `f` raises; a failure when it raises none.
template <class E, class F>
std::string MensagemDe(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "nenhuma exceção do tipo esperado";
    return {};
}

// A printer list the test sets, recording the raw jobs it gets.
class TSpoolerFalso : public TSpooler {
public:
    struct Job {
        std::string impressora, documento, dados;
    };
    std::vector<std::string> lista;
    std::string padrao;
    TSpoolerResultado resposta;
    std::vector<Job> jobs;

    std::vector<std::string> Impressoras() override { return lista; }
    std::string ImpressoraPadrao() override { return padrao; }
    TSpoolerResultado ImprimirRaw(const std::string& impressora, const std::string& documento,
                                  const std::string& dados) override {
        jobs.push_back({impressora, documento, dados});
        return resposta;
    }
};

}  // namespace pdv::test

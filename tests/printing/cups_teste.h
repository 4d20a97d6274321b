// A raw queue on the private CUPS scheduler that scripts/test starts, whose
// backend delivers each job to a loopback listener; without the scheduler
// these tests fail.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/dispositivos_teste.h"

namespace pdv::test {

inline std::string ServidorCups() {
    const char* s = std::getenv("PDV_TEST_CUPS_SERVER");
    return s != nullptr ? s : "";
}

// Runs a CUPS administration command against the private scheduler.
inline void AdminCups(const std::string& comando) {
    const std::string linha = comando + " -h '" + ServidorCups() + "' 2>&1";
    FILE* p = ::popen(linha.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string saida;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) saida += buf;
    ASSERT_EQ(::pclose(p), 0) << linha << "\n" << saida;
}

class FilaCupsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(ServidorCups().empty()) << "PDV_TEST_CUPS_SERVER is not set: run the tests through "
                                                "scripts/test, which starts a private CUPS "
                                                "scheduler";
        ::setenv("CUPS_SERVER", ServidorCups().c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
        static std::atomic<int> seq{0};
        fila = "pdv_" + std::to_string(::getpid()) + "_" + std::to_string(seq++);
        AdminCups("lpadmin -p " + fila + " -E -v socket://127.0.0.1:" + std::to_string(ouvinte.Porta()));
    }
    void TearDown() override {
        if (!fila.empty() && !ServidorCups().empty()) AdminCups("lpadmin -x " + fila);
    }
    // What the queue's backend delivered to the listener for one job.
    std::string Recebido() {
        ouvinte.Aceitar(20000);
        std::string r = ouvinte.LerAteFechar(20000);
        ouvinte.FecharConexao();
        return r;
    }

    TOuvinteTCP ouvinte;
    std::string fila;
};

}  // namespace pdv::test

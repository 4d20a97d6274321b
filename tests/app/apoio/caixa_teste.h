// The cash-register tests' ground: the program's schema with the demo data,
// terminal 1's config.ini, the connection and fiscal modules, a scripted
// message sink, a test clock and the management texts caught on their way
// to the receipt printer (terminal 1's printer is the ESC/POS one).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/caixa/caixa_mov_record.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv::test {

struct CaixaTeste : ::testing::Test {
    TestDatabase db;
    std::unique_ptr<ConfigTeste> cfg;
    std::unique_ptr<TdtmConnection> dtm;
    std::unique_ptr<TdtmNotaEletronica> nota;
    TMensagensRoteiro msgs;
    TRelogioTeste relogio{EncodeDateTime(2026, 1, 15, 10, 30, 5)};
    std::unique_ptr<TRelogioInstalado> relogioInstalado;
    // Each management text printed, as its lines.
    std::vector<std::vector<std::string>> impressos;

    void SetUp() override {
        db.LoadSchema(true);
        cfg = std::make_unique<ConfigTeste>(db, "", "", 1);
        dtm = std::make_unique<TdtmConnection>(*cfg->ini);
        nota = std::make_unique<TdtmNotaEletronica>(dtm->ADConexaoBD, *cfg->ini);
        nota->ImprimirGerencialPosPrinter = [this](const std::string& texto) {
            impressos.push_back(DividirTexto(texto, "\r\n"));
        };
        DefinirMensagens(&msgs);
        relogioInstalado = std::make_unique<TRelogioInstalado>(relogio);
        CaixaMovAtual() = TCaixaMovRecord();
    }
    void TearDown() override {
        CaixaMovAtual() = TCaixaMovRecord();
        DefinirMensagens(nullptr);
    }
};

}  // namespace pdv::test

// The demo database with the connection and look-up data modules, and the
// scripted message boxes, for the register forms' controllers.
#pragma once

#include <memory>

#include "app/core/dados/datamodule_buscas.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv::test {

struct TCadastroTeste : TTerminalDemoTeste {
    explicit TCadastroTeste(int caixa = 1) : TTerminalDemoTeste(caixa) {}
    std::unique_ptr<TdtmBuscas> buscas;
    TMensagensRoteiro msgs;
    void SetUp() override {
        TTerminalDemoTeste::SetUp();
        buscas = std::make_unique<TdtmBuscas>(*dtm);
    }
    // The text of the last error box ("" when none).
    std::string UltimoErro() const {
        for (auto it = msgs.Vistas.rbegin(); it != msgs.Vistas.rend(); ++it)
            if (it->Tipo == "Erro") return it->Texto;
        return {};
    }
};

}  // namespace pdv::test

// The three dialogs of a POS payment on Qt, over the active window.
#pragma once

#include "app/core/tef/mfe_pagamento.h"

namespace pdv {

class TMFeDialogosPOSQt : public IMFeDialogosPOS {
  public:
    explicit TMFeDialogosPOSQt(TConexao& conexao) : FConexao(conexao) {}
    TPOSR SelecionarPOS() override;
    bool AguardarPOS(const std::string& ADescricaoPOS, const std::string& ANumeroSeriePOS,
                     const Currency& AValor) override;
    TPOSDigitado ShowDigitacaoPOS(const Currency& AValor) override;

  private:
    TConexao& FConexao;
};

}  // namespace pdv

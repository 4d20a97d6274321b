// The sale screen's cash module: the current cash opening of the program,
// its opening, supply and withdrawal dialogs over the screen, and the
// closing with its summary printout.
#pragma once

#include <QWidget>

#include "app/core/venda/venda_servicos.h"

namespace pdv {

class TCaixaVendaQt final : public ICaixaVenda {
  public:
    explicit TCaixaVendaQt(QWidget* owner) : owner_(owner) {}
    bool IsCaixaAberto() override;
    int IdCaixa() override;
    int IdCaixaMovimento() override;
    bool IniciarCaixaAbertura() override;
    void FecharCaixaAberto() override;
    void ImprimirResumoCaixa() override;
    void IniciarSuprimentoSangria(const std::string& tipo) override;

  private:
    QWidget* owner_;
};

}  // namespace pdv

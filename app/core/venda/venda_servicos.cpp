#include "app/core/venda/venda_servicos.h"

#include "app/core/aplicacao/mensagens.h"

namespace pdv {

namespace {

// No payment wizard: the sale stays open.
class TPagamentoVendaNulo : public IPagamentoVenda {
  public:
    bool IniciarPagamento(TControleVenda&) override {
        MsgInformar("Fechar Venda", "O fechamento da venda não está disponível neste terminal.");
        return false;
    }
};

}  // namespace

TModulosVenda& ModulosVenda() {
    static TFiscalVendaNulo fiscal;
    static TTefVendaNulo tef;
    static TPagamentoVendaNulo pagamento;
    // Caixa starts null, so test it before use.
    static TModulosVenda modulos{&fiscal, &tef, nullptr, &pagamento};
    return modulos;
}

}  // namespace pdv

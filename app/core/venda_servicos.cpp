#include "app/core/venda_servicos.h"

#include "app/core/mensagens.h"

namespace pdv {

namespace {

// No cash opening: the screen shows "CAIXA FECHADO" and sells nothing.
class TCaixaVendaNulo : public ICaixaVenda {
  public:
    bool IsCaixaAberto() override { return false; }
    int IdCaixa() override { return 0; }
    int IdCaixaMovimento() override { return 0; }
    bool IniciarCaixaAbertura() override {
        MsgInformar("Caixa", "A abertura de caixa não está disponível neste terminal.");
        return false;
    }
    void FecharCaixaAberto() override {}
    void IniciarSuprimentoSangria(const std::string&) override {}
};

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
    static TCaixaVendaNulo caixa;
    static TPagamentoVendaNulo pagamento;
    // The table holds plain pointers and owns nothing; a replacement must outlive its use.
    static TModulosVenda modulos{&fiscal, &tef, &caixa, &pagamento};
    return modulos;
}

}  // namespace pdv

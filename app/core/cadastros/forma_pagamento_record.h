// A payment method of TB_FORMA_PAGAMENTO, as the payment wizard loads it.
#pragma once

#include <stdexcept>
#include <string>

namespace pdv {

class EFormaPagamento : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Stored in TIPO as 1, 2, 3, 4, 5 and 9.
enum class TTipoFormaPagamento { fpDinheiro, fpCheque, fpCartao, fpVale, fpCrediario, fpOutros };

// Any other number raises EFormaPagamento "Tipo de forma de pagamento "%d" desconhecido!".
TTipoFormaPagamento IntToTipoFormaPagamento(int tipo);

struct TFormaPagamentoRecord {
    int Id = -1;
    bool Ativo = false;
    TTipoFormaPagamento Tipo = TTipoFormaPagamento::fpDinheiro;
    bool UsaTEF = false;  // never together with UsaPOS
    bool UsaPOS = false;  // card paid on an MF-e payment terminal
    std::string Descricao;
    int CodigoNFe = -1;  // the fiscal document's payment code, also the TEF payment index
    int CodigoSAT = -1;

    void Clear() { *this = TFormaPagamentoRecord(); }
    // None raises EFormaPagamento "Forma de pagamento não encontrada!".
    void GetById(int id);
};

}  // namespace pdv

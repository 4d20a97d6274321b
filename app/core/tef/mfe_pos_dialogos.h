// The rules of the three dialogs of a payment on a stand-alone POS terminal,
// apart from their widgets: the terminal list and the choice made from it,
// the waiting dialog's texts, and the manual entry of the card data with its
// checks and its refusal to close until they pass.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/tef/mfe_pagamento_record.h"
#include "platform/fixed.h"

namespace pdv {

class TConexao;

// One row of the terminal list: a terminal once per acquirer (tb_pos left
// joined with tb_adquirente).
struct TLinhaPOS {
    int ID_POS = 0;
    int ID_ADQUIRENTE = 0;
    int ID_EMPRESA = 0;
    std::string DESCRICAO_POS, DESCRICAO_ADQUIRENTE, NUMERO_SERIE, CNPJ, MERCHANTID, CHAVE_REQUISICAO;
};

// "Selecionar POS".
std::vector<TLinhaPOS> ListarTerminaisPOS(TConexao& conexao);
// The terminal chosen on OK, its texts trimmed.
TPOSR TerminalEscolhido(const TLinhaPOS& linha);

// "Aguardar venda POS".
inline constexpr const char* kMsgAguardarPOS =
    "Favor realizar o pagamento no terminal POS de cartão e após a confirmação do pagamento confirmar está "
    "mensagem.\r\n\r\nCaso deseje selecionar outro terminal, cancele está etapa.";
// The amount as the dialog shows it (",#0.00").
std::string TextoValorPOS(const Currency& valor);

// "Digitação de dados POS".
enum class TCampoDigitacaoPOS { Bandeira, Credenciadora, Valor, NSU, CodigoAutorizacao };

class EDigitacaoPOS : public std::runtime_error {
  public:
    EDigitacaoPOS(TCampoDigitacaoPOS campo, const std::string& msg) : std::runtime_error(msg), Campo(campo) {}
    // The field the dialog focuses.
    TCampoDigitacaoPOS Campo;
};

inline constexpr const char* kMsgDigitacaoPOS =
    "Será necessário informar os dados do pagamento no POS manualmente pois não foi possível obtê-los "
    "através do "
    "Integrador.\r\n\r\nFavor informar todos os dados abaixo.";

class TDigitacaoPOS {
  public:
    explicit TDigitacaoPOS(const Currency& valor) : Valor(valor) {}

    std::string Bandeira;
    std::string Credenciadora;
    Currency Valor;
    std::string NSU;
    std::string CodigoAutorizacao;

    // What the NSU and authorisation fields accept of a typed text: its
    // digits, at most 20.
    static std::string FiltrarDigitos(const std::string& texto);
    // Checks the five data in order (EDigitacaoPOS naming the field); on
    // success the dialog may close and Resultado holds the data.
    void Confirmar();
    bool PodeFechar() const { return FPodeFechar; }
    const TPOSDigitado& Resultado() const { return FResultado; }

  private:
    bool FPodeFechar = false;
    TPOSDigitado FResultado;
};

// The drop-down lists of the manual entry, ordered by description.
std::vector<std::string> ListarBandeiras(TConexao& conexao);
std::vector<std::string> ListarCredenciadoras(TConexao& conexao);

}  // namespace pdv

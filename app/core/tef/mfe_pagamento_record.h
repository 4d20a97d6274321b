// The MF-e card payments of a sale: the terminal chosen for a payment on a
// stand-alone POS terminal, the card data typed by hand, and one row of
// TB_MFE_PAGAMENTO per payment announced to the payment validator (pending
// until its fiscal answer's id is stored).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/fixed.h"

namespace pdv {

class TConexao;

class EMFePagamento : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TPOSR {
    std::string Descricao;
    std::string SerialPOS;
    // The acquirer's merchant id and request key.
    std::string Estabelecimento;
    std::string ChaveRequisicao;
    int IdPOS = 0;
    int IdAquirente = 0;

    // The three texts SerialPOS, Estabelecimento and ChaveRequisicao emptied.
    void Clear();
};

struct TPOSDigitado {
    std::string Bin;
    int UltimosQuatroDigitos = 0;
    std::string DataExpiracao;
    std::string DonoCartao;
    std::string Tipo;                   // the card brand
    std::string InstituicaoFinanceira;  // the acquirer
    Currency ValorPagamento;
    std::string CodigoPagamento;  // the NSU
    std::string CodigoAutorizacao;
};

struct TMFEPagamentoR {
    int IDPAGAMENTO = 0;
    int ID_ADQUIRENTE = 0;
    std::string MENSAGEM;
    std::string STATUSPAGAMENTO;
    int MFE_ID = 0;
    std::string MFE_CODIGO;
    std::string MFE_VALOR;
    int CFE_SERIE = 0;
    int CFE_NUMERO = 0;
    std::string CODIGOAUTORIZACAO;
    std::string NSU;
    std::string BIN;
    std::string DONOCARTAO;
    std::string DATAEXPIRACAO;
    std::string INSTITUICAOFINANCEIRA;
    int PARCELAS = 0;
    int ULTIMOSQUATRODIGITOS = 0;
    std::string CODIGOPAGAMENTO;
    Currency VALORPAGAMENTO;
    int IDFILA = 0;
    std::string TIPO;

    void Clear();
    // A new row (ID_RESPOSTA_FISCAL null), committed at once; failures raise.
    void Gravar(TConexao& conexao);
    // The first row of that validator id, or of that sale; EMFePagamento
    // when there is none.
    void GetByID(TConexao& conexao, const std::string& AIDPagamento);
    void GetByCFe(TConexao& conexao, int ASerie, int ANumero);
};

}  // namespace pdv

// A stored sale as typed values: its TB_NFE header, its items, its payments
// with their payment methods and its links to billed orders, read once by
// TRepositorioVenda.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/venda/situacao_venda.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// The header columns the program reads back. Texts are empty for NULL,
// numbers 0.
struct TCabecalhoVenda {
    int Serie = 0;
    int Numero = 0;
    // None for a letter that is no situation (or NULL).
    std::optional<TSituacaoVenda> Situacao;
    TDateTime Emissao;
    Currency VlTotalNF;
    Currency VlDesconto;
    Currency VlTroco;
    std::string SatNumeroCFe;  // as text
    std::string CodigoBrivo;
    std::string DestNome;
    std::string VendedorBrivo;
    std::string ChaveAcesso;
    std::string XML;
    std::string XRef;
};

struct TItemVendaGravado {
    int Item = 0;
    std::string CodigoBrivo;
    std::string GTIN;
    std::string CFOP;
    std::string Origem;
    Currency Quantidade;
    TDecimal10 VlUnitario;
    Currency VlTotal;
    Currency VlDescontoRateio;
    std::string PisCST;
    Currency PisVBase;
    Currency PisAliquota;
    Currency PisVImposto;
    std::string CofinsCST;
    Currency CofinsVBase;
    Currency CofinsAliquota;
    Currency CofinsVImposto;
    std::string PedOsXRef;
};

// A payment row with the columns of its payment method.
struct TPagamentoVenda {
    std::string FormaPagamento;  // the method's id, as text
    Currency Valor;
    bool FormaCadastrada = false;  // the method exists in TB_FORMA_PAGAMENTO
    int IdSat = 0;                 // the method's SAT code, 0 when none
    std::string FpgBrivo;
};

// A billed order or service order ("P" / "O") the sale carries.
struct TRelacaoVenda {
    std::string TipoFatur;
    std::string XRef;
};

struct TVenda {
    TCabecalhoVenda Cabecalho;
    std::vector<TItemVendaGravado> Itens;     // by ITEM
    std::vector<TPagamentoVenda> Pagamentos;  // by FORMA_PAGAMENTO
    std::vector<TRelacaoVenda> Relacoes;      // by TIPOFATUR, XREF
};

}  // namespace pdv

// A back-office product with its tax data, loaded by code for the sale or by
// id for the invoicing of orders.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/fixed.h"

namespace pdv {

class EProdutoRecord : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TProdutoRecord {
    int Id = 0;  // CodigoPalm
    bool Ativo = false;
    std::string Descricao;
    std::string CodigoBrivo;
    std::string GTIN;
    std::string NCM;  // digits only
    std::string CEST;
    std::string ExTipi;
    std::string Unidade;
    TDecimal10 ValorVenda;  // unit price, exact as stored
    int CFOP = 0;
    int Origem = 0;
    std::string CST_CSOSN;
    Currency ICMSAliquota;  // rates in percent
    std::string PisCST;
    Currency PisAliquota;
    std::string CofinsCST;
    Currency CofinsAliquota;
    Currency INALiqFederal;  // approximate tax rates of the IBPT table
    Currency INALiqEstadual;
    Currency INALiqMunicipal;
    bool PermiteVendaFracionado = false;

    void Clear() { *this = TProdutoRecord(); }
    // Through the connection module's look-ups of the product and its tax
    // definitions (their EDatabaseError messages), then its IBPT rates
    // (EIBPTRecord when the table has none). The CST is the CSOSN for a
    // company in Simples Nacional.
    void GetProdutoByCodigoBrivo(std::string_view codigo, bool simplesNacional);
    // By CodigoPalm compared as text, with fixed CFOP 5403, origin 0 and
    // CSOSN "102"; none raises EProdutoRecord "Código do produto não
    // encontrado!".
    void GetProdutoById(std::string_view id);
    // An ICMS rate above 0 and a CST of 0 or 20; a CST that is no integer
    // raises EConvertError (only when the rate is above 0).
    bool IsTributado() const;
};

}  // namespace pdv

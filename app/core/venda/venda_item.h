// The computation of one sale item (TB_NFE_ITEM): product value, pending
// discount and surcharge, item total, ICMS, PIS, COFINS and the approximate
// taxes, on exact decimals; and the running totals of the sale header that
// the items add to and take back. Storing the row is the sale controller's.
#pragma once

#include <optional>
#include <stdexcept>

#include "app/core/cadastros/produto_record.h"
#include "app/core/venda/desconto_acrescimo.h"
#include "platform/fixed.h"

namespace pdv {

// A value discount or surcharge that is not below the product value.
class EItemVenda : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TEntradaItemVenda {
    const TProdutoRecord& Produto;
    Currency Quantidade;
    TDecimal10 ValorUnitario;  // the product's sale price, or an order's net unit price
    Currency DescontoRateio;   // an order item's discount; 0 for a typed item
    TDescontoAcrescimo Desconto;
    TDescontoAcrescimo Acrescimo;
    int CRT = 0;  // the company's tax regime; 1 is Simples Nacional
};

// The amounts of an item row as its columns hold them (two decimals for
// amounts and rates, four for the quantity, ten for the unit price). An empty
// optional is a NULL column.
struct TItemVenda {
    Currency Quantidade;
    TDecimal10 VlUnitario;
    Currency VlDescontoRateio, VlOutrosRateio;
    Currency VlProduto;
    std::optional<Currency> VlDesconto, VlOutros;
    Currency VlTotal;
    std::optional<Currency> IcmsVBase, IcmsAliquota, IcmsVImposto;
    Currency PisVBase, PisAliquota, PisVImposto;
    Currency CofinsVBase, CofinsAliquota, CofinsVImposto;
    Currency InAliqFederal, InVlFederal;
    Currency InAliqEstadual, InVlEstadual;
    Currency InAliqMunicipal, InVlMunicipal;
};

// Every value the entry hands in is first reduced to its column's scale
// (half to even); every amount after that is computed from the reduced
// values and rounded to two decimals by NBR 5891. Raises EItemVenda for a
// value discount or surcharge not below the product value, and the product
// record's EConvertError for a CST that is no whole number on a taxed rate.
TItemVenda CalcularItemVenda(const TEntradaItemVenda& entrada);

// What an item adds to the header totals, read from its stored columns (a
// NULL column is 0).
struct TParcelaItemVenda {
    Currency IcmsVBase, IcmsVImposto;
    Currency Desconto;  // VL_DESCONTO + VL_DESCONTO_RATEIO
    Currency Outros;    // VL_OUTROS + VL_OUTROS_RATEIO
    Currency PisVImposto, CofinsVImposto;
    Currency VlProduto, VlTotal;
};
TParcelaItemVenda ParcelaDoItem(const TItemVenda& item);

// The header totals of TB_NFE: plain sums of the stored item values.
struct TTotaisVenda {
    Currency VlBaseIcms, VlIcms, VlDesconto, VlOutras, VlPis, VlCofins, VlProdutos, VlTotalNF;

    void Somar(const TParcelaItemVenda& p);
    void Subtrair(const TParcelaItemVenda& p);
    friend bool operator==(const TTotaisVenda&, const TTotaisVenda&) = default;
};

}  // namespace pdv

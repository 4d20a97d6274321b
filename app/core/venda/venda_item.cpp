#include "app/core/venda/venda_item.h"

namespace pdv {

namespace {

// A value as its two-decimal column keeps it. On exact decimals the column's
// ties-to-even and NBR 5891 agree, so one rounding serves both.
Currency Coluna2(const Currency& v) { return ArredondarNBR5891(v, 2); }

// R(taxa / 100 × base): the exact product, rounded once.
Currency Percentual(const Currency& base, const Currency& taxa) {
    return Multiplicar<Currency>(base, TDecimal10(taxa) / TDecimal10(100), 2);
}

// A pending discount or surcharge of the product value; empty when none is pending.
std::optional<Currency> Pendente(const TDescontoAcrescimo& d, const Currency& vlProduto,
                                 const char* mensagem) {
    if (d.Valor <= Currency()) return std::nullopt;
    if (d.Tipo == TTipoDescAcresc::tpPercentual) return Percentual(vlProduto, d.Valor);
    // Compared as the column will hold it, so that no rounding turns a
    // refused amount into one equal to the product value.
    const Currency valor = Coluna2(d.Valor);
    if (vlProduto <= valor) throw EItemVenda(mensagem);
    return valor;
}

}  // namespace

TItemVenda CalcularItemVenda(const TEntradaItemVenda& e) {
    const TProdutoRecord& p = e.Produto;
    TItemVenda r;
    r.Quantidade = e.Quantidade;
    r.VlUnitario = e.ValorUnitario;
    r.VlDescontoRateio = Coluna2(e.DescontoRateio);
    r.VlOutrosRateio = Currency();
    r.VlProduto = Multiplicar<Currency>(r.VlUnitario, r.Quantidade, 2);
    r.VlDesconto =
        Pendente(e.Desconto, r.VlProduto, "Valor do desconto deve ser menor que o valor do produto!");
    r.VlOutros =
        Pendente(e.Acrescimo, r.VlProduto, "Valor do acréscimo deve ser menor que o valor do produto!");
    r.VlTotal = Coluna2(r.VlProduto - (r.VlDescontoRateio + r.VlDesconto.value_or(Currency())) +
                        (r.VlOutrosRateio + r.VlOutros.value_or(Currency())));

    if (e.CRT == 1) {
        r.IcmsVBase = r.IcmsAliquota = r.IcmsVImposto = Currency();
    } else if (p.IsTributado()) {
        r.IcmsVBase = r.VlTotal;
        r.IcmsAliquota = Coluna2(p.ICMSAliquota);
        r.IcmsVImposto = Percentual(r.VlTotal, *r.IcmsAliquota);
    }

    r.PisVBase = r.VlTotal;
    r.PisAliquota = Coluna2(p.PisAliquota);
    r.PisVImposto = Percentual(r.VlTotal, r.PisAliquota);
    r.CofinsVBase = r.VlTotal;
    r.CofinsAliquota = Coluna2(p.CofinsAliquota);
    r.CofinsVImposto = Percentual(r.VlTotal, r.CofinsAliquota);
    r.InAliqFederal = Coluna2(p.INALiqFederal);
    r.InVlFederal = Percentual(r.VlTotal, r.InAliqFederal);
    r.InAliqEstadual = Coluna2(p.INALiqEstadual);
    r.InVlEstadual = Percentual(r.VlTotal, r.InAliqEstadual);
    r.InAliqMunicipal = Coluna2(p.INALiqMunicipal);
    r.InVlMunicipal = Percentual(r.VlTotal, r.InAliqMunicipal);
    return r;
}

TParcelaItemVenda ParcelaDoItem(const TItemVenda& i) {
    const Currency zero;
    return {i.IcmsVBase.value_or(zero),
            i.IcmsVImposto.value_or(zero),
            i.VlDesconto.value_or(zero) + i.VlDescontoRateio,
            i.VlOutros.value_or(zero) + i.VlOutrosRateio,
            i.PisVImposto,
            i.CofinsVImposto,
            i.VlProduto,
            i.VlTotal};
}

void TTotaisVenda::Somar(const TParcelaItemVenda& p) {
    VlBaseIcms += p.IcmsVBase;
    VlIcms += p.IcmsVImposto;
    VlDesconto += p.Desconto;
    VlOutras += p.Outros;
    VlPis += p.PisVImposto;
    VlCofins += p.CofinsVImposto;
    VlProdutos += p.VlProduto;
    VlTotalNF += p.VlTotal;
}

void TTotaisVenda::Subtrair(const TParcelaItemVenda& p) {
    VlBaseIcms -= p.IcmsVBase;
    VlIcms -= p.IcmsVImposto;
    VlDesconto -= p.Desconto;
    VlOutras -= p.Outros;
    VlPis -= p.PisVImposto;
    VlCofins -= p.CofinsVImposto;
    VlProdutos -= p.VlProduto;
    VlTotalNF -= p.VlTotal;
}

}  // namespace pdv

// The computation of a sale item on exact decimals, without a database: the
// product value, the pending discount and surcharge, the ICMS rule of both
// regimes and the rates reduced to their columns; and the header totals.
#include "app/core/venda/venda_item.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/errors.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

// Parses from decimal text so that inputs and expected values are exact; a double literal could
// not hold a value such as 0.1234567891 exactly.
Currency C(const char* v) { return Currency::FromString(v); }
TDecimal10 D(const char* v) { return TDecimal10::FromString(v); }
// A null pointer becomes an empty optional, standing for a NULL column. That differs from O("0"),
// a present zero, and the ICMS cases depend on the difference.
std::optional<Currency> O(const char* v) { return v ? std::optional<Currency>(C(v)) : std::nullopt; }

TDescontoAcrescimo Pct(const char* v) { return {TTipoDescAcresc::tpPercentual, C(v)}; }
TDescontoAcrescimo Vlr(const char* v) { return {TTipoDescAcresc::tpValor, C(v)}; }

// Baseline product with a taxed CST and rates of at most two decimals, so rounding a rate changes
// nothing unless a test sets a longer one.
TProdutoRecord Produto(const char* cst = "00", const char* icms = "18") {
    TProdutoRecord p;
    p.Id = 7;
    p.CST_CSOSN = cst;
    p.ICMSAliquota = C(icms);
    p.PisAliquota = C("1.65");
    p.CofinsAliquota = C("7.6");
    p.INALiqFederal = C("13.45");
    p.INALiqEstadual = C("18");
    p.INALiqMunicipal = C("0");
    return p;
}

// Each case pins the chain price times quantity, rounded to cents, minus discount and share, plus
// surcharge. Exact halves go to the even cent: 0.125 gives 0.12 but 0.375 gives 0.38.
TEST(ItemVenda, ValorDoProdutoDescontoAcrescimoETotal) {
    struct Caso {
        const char* nome;
        const char* unitario;
        const char* quantidade;
        // Pending adjustments as typed, either a percentage or an amount; the columns further down
        // hold what they become in money.
        TDescontoAcrescimo desconto, acrescimo;
        const char* rateio;
        // expected
        const char* produto;
        const char* vlDesconto;  // null: the column stays NULL
        const char* vlOutros;
        const char* total;
    };
    const TDescontoAcrescimo nada;
    // Worked cases: 10% of 3.75 is 0.375, stored as 0.38, which leaves 3.37. 99.99% of 0.05 is
    // 0.049995, stored as 0.05, so the total drops to zero and is still accepted. With the order
    // share, 40.00 - 0.50 - 1.005 is 38.495 and gives 38.50; rounding the share to 1.00 first
    // gives the same.
    const Caso casos[] = {
        {"meio exato vai ao par", "0.125", "1", nada, nada, "0", "0.12", nullptr, nullptr, "0.12"},
        {"meio exato sobe ao par", "0.375", "1", nada, nada, "0", "0.38", nullptr, nullptr, "0.38"},
        {"produto exato com meio", "0.0625", "2", nada, nada, "0", "0.12", nullptr, nullptr, "0.12"},
        {"acima do meio", "0.3751", "1", nada, nada, "0", "0.38", nullptr, nullptr, "0.38"},
        {"10% de 3,75", "3.75", "1", Pct("10"), nada, "0", "3.75", "0.38", nullptr, "3.37"},
        {"99,99% de 0,05", "0.05", "1", Pct("99.99"), nada, "0", "0.05", "0.05", nullptr, "0"},
        {"desconto em valor", "9.90", "3", Vlr("1.5"), nada, "0", "29.70", "1.50", nullptr, "28.20"},
        {"acréscimo percentual", "4.59", "1", nada, Pct("2.5"), "0", "4.59", nullptr, "0.11", "4.70"},
        {"desconto e acréscimo", "10", "1", Vlr("1"), Vlr("0.5"), "0", "10.00", "1.00", "0.50", "9.50"},
        {"valor de quatro casas vai à coluna", "10", "1", Vlr("0.125"), nada, "0", "10.00", "0.12", nullptr,
         "9.88"},
        {"rateio do pedido e desconto pendente", "20", "2", Vlr("0.5"), nada, "1.005", "40.00", "0.50",
         nullptr, "38.50"},
        {"desconto pendente zero é ignorado", "5", "1", Vlr("0"), Pct("0"), "0", "5.00", nullptr, nullptr,
         "5.00"},
        {"preço de dez casas vezes quatro casas", "0.1234567891", "3.3335", nada, nada, "0", "0.41", nullptr,
         nullptr, "0.41"},
        {"perto do limite da coluna", "1000000000.1234567891", "9998.9999", nada, nada, "0",
         "9998999901234.44", nullptr, nullptr, "9998999901234.44"},
    };
    const TProdutoRecord p = Produto();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The aggregate is positional: product, quantity, unit price, order share, discount,
        // surcharge, tax regime. Quantity and share are Currency while the price has ten decimals,
        // so swapping arguments changes precision as well as meaning.
        const TItemVenda i =
            CalcularItemVenda({p, C(c.quantidade), D(c.unitario), C(c.rateio), c.desconto, c.acrescimo, 3});
        EXPECT_EQ(i.VlProduto, C(c.produto));
        EXPECT_EQ(i.VlDesconto, O(c.vlDesconto));
        EXPECT_EQ(i.VlOutros, O(c.vlOutros));
        EXPECT_EQ(i.VlTotal, C(c.total));
        // The order's share is a discount share: even the case with 1.005 leaves the surcharge
        // share at zero.
        EXPECT_EQ(i.VlOutrosRateio, C("0"));
        // PIS and COFINS are charged on the total after adjustments, for example on 28.20 and not
        // on the 29.70 of the product value.
        EXPECT_EQ(i.PisVBase, i.VlTotal);
        EXPECT_EQ(i.CofinsVBase, i.VlTotal);
    }
}

TEST(ItemVenda, DescontoOuAcrescimoEmValorNaoAbaixoDoProdutoRecusa) {
    const TProdutoRecord p = Produto();
    const TDescontoAcrescimo nada;
    // Builds the call without running it, because MensagemDe has to run it to catch the exception.
    // The adjustments are captured by copy since the outer lambda's parameters are gone by then;
    // the product outlives both.
    auto item = [&](TDescontoAcrescimo d, TDescontoAcrescimo a) {
        return [&p, d, a] { CalcularItemVenda({p, C("1"), D("3.75"), C("0"), d, a, 3}); };
    };
    const std::string desc = "Valor do desconto deve ser menor que o valor do produto!";
    const std::string acr = "Valor do acréscimo deve ser menor que o valor do produto!";
    // The limit is strict: an amount equal to the product value is refused, not just a larger one.
    EXPECT_EQ(test::MensagemDe<EItemVenda>(item(Vlr("3.75"), nada)), desc);
    EXPECT_EQ(test::MensagemDe<EItemVenda>(item(Vlr("9"), nada)), desc);
    // 3,749 would be stored 3,75: refused as the equal value it becomes.
    EXPECT_EQ(test::MensagemDe<EItemVenda>(item(Vlr("3.749"), nada)), desc);
    EXPECT_EQ(test::MensagemDe<EItemVenda>(item(nada, Vlr("3.75"))), acr);
    // One cent below passes, and discount and surcharge are each compared with the product value,
    // not with each other or with their sum.
    EXPECT_NO_THROW(item(Vlr("3.74"), Vlr("3.74"))());
    // A percentage is not bound by the product value here (the dialog keeps it below 100).
    EXPECT_NO_THROW(item(Pct("99.99"), Pct("150"))());
}

// Rates are cut to two decimals, halves to even, before they are stored: 18.125 becomes 18.12,
// 1.655 becomes 1.66 and 0.005 becomes 0. At a price of 100 each tax equals its stored rate, so
// both can be read off directly.
TEST(ItemVenda, ImpostosPelasAliquotasDaColuna) {
    TProdutoRecord p = Produto("00", "18.125");
    p.PisAliquota = C("1.655");
    p.CofinsAliquota = C("7.6049");
    p.INALiqFederal = C("13.455");
    p.INALiqEstadual = C("0.005");
    p.INALiqMunicipal = C("2.015");
    const TItemVenda i = CalcularItemVenda({p, C("1"), D("100"), C("0"), {}, {}, 3});
    EXPECT_EQ(i.IcmsAliquota, O("18.12"));
    EXPECT_EQ(i.IcmsVBase, O("100"));
    EXPECT_EQ(i.IcmsVImposto, O("18.12"));
    EXPECT_EQ(i.PisAliquota, C("1.66"));
    EXPECT_EQ(i.PisVImposto, C("1.66"));
    EXPECT_EQ(i.CofinsAliquota, C("7.60"));
    EXPECT_EQ(i.CofinsVImposto, C("7.60"));
    EXPECT_EQ(i.InAliqFederal, C("13.46"));
    EXPECT_EQ(i.InVlFederal, C("13.46"));
    EXPECT_EQ(i.InAliqEstadual, C("0"));
    EXPECT_EQ(i.InVlEstadual, C("0"));
    EXPECT_EQ(i.InAliqMunicipal, C("2.02"));
    EXPECT_EQ(i.InVlMunicipal, C("2.02"));

    // On 12,34: 18,12% is 2,236008 and 1,66% is 0,204844.
    const TItemVenda j = CalcularItemVenda({p, C("1"), D("12.34"), C("0"), {}, {}, 3});
    EXPECT_EQ(j.IcmsVImposto, O("2.24"));
    EXPECT_EQ(j.PisVImposto, C("0.20"));
}

// Under CRT 1 the three ICMS columns are zero whatever the CST or the rate. Under the other
// regimes tried here, CST 00 and 20 are taxed on the full total, while CST 40 or a zero rate
// leaves all three NULL.
TEST(ItemVenda, RegraDoICMSPorRegimeECST) {
    struct Caso {
        const char* nome;
        int crt;
        const char* cst;
        const char* icms;
        const char* base;  // null: the three columns stay NULL
        const char* aliquota;
        const char* imposto;
    };
    // The two 4X rows show when the CST is not parsed: CRT 1 and a zero rate both settle the
    // result before the text has to be a number.
    const Caso casos[] = {
        {"Simples Nacional tributado", 1, "00", "18", "0", "0", "0"},
        {"Simples Nacional com CSOSN", 1, "102", "18", "0", "0", "0"},
        {"Simples Nacional com CST que não é número", 1, "4X", "18", "0", "0", "0"},
        {"regime normal CST 00", 3, "00", "18", "10.00", "18", "1.80"},
        {"regime normal CST 20", 3, "20", "12", "10.00", "12", "1.20"},
        {"regime normal CST 40", 3, "40", "18", nullptr, nullptr, nullptr},
        {"regime normal alíquota zero", 3, "00", "0", nullptr, nullptr, nullptr},
        {"regime normal CST que não é número e alíquota zero", 3, "4X", "0", nullptr, nullptr, nullptr},
        {"regime normal CRT 2", 2, "00", "7", "10.00", "7", "0.70"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TProdutoRecord p = Produto(c.cst, c.icms);
        const TItemVenda i = CalcularItemVenda({p, C("1"), D("10"), C("0"), {}, {}, c.crt});
        EXPECT_EQ(i.IcmsVBase, O(c.base));
        EXPECT_EQ(i.IcmsAliquota, O(c.aliquota));
        EXPECT_EQ(i.IcmsVImposto, O(c.imposto));
    }
    // With a rate to apply the CST must be numeric, so the same 4X now raises a conversion error
    // instead of being taken as untaxed.
    const TProdutoRecord ruim = Produto("4X", "18");
    EXPECT_THROW(CalcularItemVenda({ruim, C("1"), D("10"), C("0"), {}, {}, 3}), EConvertError);
}

// The product is close to 999.9 trillion, beyond what the result can hold. It must raise, since a
// wrapped value would look like an ordinary price.
TEST(ItemVenda, EstouroNaoDaVolta) {
    const TProdutoRecord p = Produto();
    EXPECT_THROW(CalcularItemVenda({p, C("9998.9999"), D("99999999999.9999999999"), C("0"), {}, {}, 3}),
                 EOverflowError);
}

TEST(ItemVenda, TotaisDoCabecalhoSomamESubtraemAsParcelas) {
    const TProdutoRecord p = Produto();
    // Item a is 29.70 less 10%, that is 2.97, giving 26.73. Item b is 4.59 less a share of 0.50
    // plus 0.25, giving 4.34. Their header total is 31.07.
    const TItemVenda a = CalcularItemVenda({p, C("3"), D("9.90"), C("0"), Pct("10"), {}, 3});
    const TItemVenda b = CalcularItemVenda({p, C("1"), D("4.59"), C("0.5"), {}, Vlr("0.25"), 3});
    TTotaisVenda t;
    t.Somar(ParcelaDoItem(a));
    t.Somar(ParcelaDoItem(b));
    EXPECT_EQ(t.VlProdutos, a.VlProduto + b.VlProduto);
    EXPECT_EQ(t.VlTotalNF, a.VlTotal + b.VlTotal);
    // The header discount adds pending discounts and order shares alike; item b has only a share,
    // so its own discount column is empty and is not dereferenced here.
    EXPECT_EQ(t.VlDesconto, *a.VlDesconto + b.VlDescontoRateio);
    EXPECT_EQ(t.VlOutras, *b.VlOutros);
    EXPECT_EQ(t.VlBaseIcms, *a.IcmsVBase + *b.IcmsVBase);
    EXPECT_EQ(t.VlIcms, *a.IcmsVImposto + *b.IcmsVImposto);
    EXPECT_EQ(t.VlPis, a.PisVImposto + b.PisVImposto);
    EXPECT_EQ(t.VlCofins, a.CofinsVImposto + b.CofinsVImposto);
    t.Subtrair(ParcelaDoItem(a));
    t.Subtrair(ParcelaDoItem(b));
    // Taking both items out must return every total to its starting value with no leftover cents,
    // which exact decimals make a fair equality test.
    EXPECT_EQ(t, TTotaisVenda());
}

}  // namespace
}  // namespace pdv

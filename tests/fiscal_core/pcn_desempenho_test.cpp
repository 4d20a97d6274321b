// Timings of the writer and the reader on documents of real size. They are
// printed for the record, not asserted: only the results are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"

namespace pdv {
namespace {

using enum TpcnTipoCampo;

// Uses the steady clock, which adjustments of the system time cannot move, and keeps the fraction
// of a millisecond in a double.
double Milissegundos(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
}

// The items of a consumer invoice, as the NF-e writer writes them.
void EscreverItens(TGerador& g, int itens) {
    // Numbering starts at 1 and cProd is 1000 + n, so the first item carries 1001; the reading
    // test relies on both. Each group opened here is closed here, which leaves the writer at the
    // level it had on entry.
    for (int n = 1; n <= itens; ++n) {
        g.wGrupo("det nItem=\"" + std::to_string(n) + "\"", "H01");
        g.wGrupo("prod", "I01");
        g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, std::to_string(1000 + n), "Código do produto ou serviço");
        g.wCampo(tcStr, "I03", "cEAN", 0, 14, 1, "SEM GTIN", "Código de Barra do Item");
        g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "PRODUTO DE TESTE Nº " + std::to_string(n), "Descrição");
        g.wCampo(tcStr, "I05", "NCM", 2, 8, 1, "", "Código NCM");  // an alert per item
        g.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, "5102", "CFOP");
        g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, "UN", "Unidade Comercial");
        g.wCampo(tcDe4, "I10", "qCom", 1, 15, 1, Currency::FromString("1.5"), "Quantidade Comercial");
        // The ten decimals must survive the trip through the text, since the reading test adds
        // these values up exactly.
        g.wCampo(tcDe10, "I10a", "vUnCom", 1, 21, 1, TDecimal10::FromString("10.1234567891"),
                 "Valor unitário");
        g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, Currency::FromString("15.19"), "Valor Total Bruto");
        g.wCampo(tcInt, "I17b", "indTot", 1, 1, 1, 1, "Indicador de totalização");
        g.wGrupo("/prod");
        g.wGrupo("imposto", "M01");
        g.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, Currency::FromString("2.5"),
                 "Valor aproximado dos tributos");
        g.wGrupo("ICMS", "N01");
        g.wGrupo("ICMSSN102", "N10d");
        g.wCampo(tcStr, "N11", "orig", 1, 1, 1, "0", "Origem da mercadoria");
        g.wCampo(tcStr, "N12a", "CSOSN", 3, 3, 1, "102", "Código de Situação da Operação");
        g.wGrupo("/ICMSSN102");
        g.wGrupo("/ICMS");
        g.wGrupo("/imposto");
        g.wGrupo("/det");
    }
}

TEST(Desempenho, WritingAHundredItemInvoiceWithAlerts) {
    auto inicio = std::chrono::steady_clock::now();
    TGerador g;
    // The template includes the group path, so building that path for the item alerts is part of
    // the time measured.
    g.Opcoes.FormatoAlerta = "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%";
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    g.wGrupo("infNFe Id=\"NFe35080599999090910270650010000000015180051273\" versao=\"4.00\"", "A01");
    g.wGrupo("ide", "B01");
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "VENDA AO CONSUMIDOR");
    g.wGrupo("/ide");
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02a", "11222333000181");
    g.wGrupo("/emit");
    EscreverItens(g, 100);
    g.wGrupo("/infNFe");
    g.wGrupo("/NFe");
    double ms = Milissegundos(inicio);
    std::cout << "[ medida ] escrita de 100 itens com alertas: " << ms << " ms, "
              << g.ArquivoFormatoXML.size() << " bytes\n";
    RecordProperty("escrita_100_itens_ms", std::to_string(ms));
    // Only the empty NCM raises an alert, one per item; the header fields and the valid CNPJ add
    // none, hence exactly 100.
    EXPECT_EQ(g.ListaDeAlertas.size(), 100u);
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);
}

TEST(Desempenho, ReadingEveryItemOf990) {
    TGerador g;
    g.wGrupo("NFe");
    g.wGrupo("infNFe versao=\"4.00\"");
    EscreverItens(g, 990);
    g.wGrupo("/infNFe");
    g.wGrupo("/NFe");

    // The clock starts after the document is written, so the figure covers reading alone, with the
    // assignment to Arquivo included.
    auto inicio = std::chrono::steady_clock::now();
    TLeitor l;
    l.Arquivo = g.ArquivoFormatoXML;
    int lidos = 0;
    TDecimal10 soma;
    // An empty result for item n ends the loop, at n = 991 here. Level 1 holds the current det for
    // the level 2 searches below.
    for (int n = 1; !l.rExtrai(1, "det", "", n).empty(); ++n) {
        ASSERT_EQ(l.rAtributo("nItem=").ComoInteiro(), n);
        l.rExtrai(2, "prod");
        ASSERT_EQ(l.rCampo(tcStr, "cProd").ComoTexto(), std::to_string(1000 + n));
        soma += l.rCampo(tcDe10, "vUnCom").ComoDecimal10();
        // ICMSSN102 lies outside prod, so this search has to start again from the det of level 1.
        l.rExtrai(2, "ICMSSN102");
        ASSERT_EQ(l.rCampo(tcStr, "CSOSN").ComoTexto(), "102");
        // Reached only when the assertions above held, as a failed ASSERT leaves the test at once.
        ++lidos;
    }
    double ms = Milissegundos(inicio);
    std::cout << "[ medida ] leitura dos 990 itens: " << ms << " ms, " << l.Arquivo.size() << " bytes\n";
    RecordProperty("leitura_990_itens_ms", std::to_string(ms));
    EXPECT_EQ(lidos, 990);
    // 990 x 10.1234567891 = 10022.222221209, compared exactly because the sum is decimal; a double
    // would accumulate rounding.
    EXPECT_EQ(soma, TDecimal10::FromString("10022.2222212090"));
}

}  // namespace
}  // namespace pdv

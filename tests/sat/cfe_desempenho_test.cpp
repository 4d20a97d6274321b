// Timing of a 500-item CF-e written and read back; printed, not asserted.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "cfe_fixture.h"
#include "sat/pcn_cfe.h"

namespace pdv {
namespace {

TEST(CFeDesempenho, QuinhentosItensEscritosELidos) {
    pcnCFe::TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    // The first item is copied by value before Det.Clear(), because a reference into the
    // collection would not survive it.
    const pcnCFe::TDetCollectionItem modelo = cfe.Det[0];
    cfe.Det.Clear();
    for (int i = 1; i <= 500; ++i) {
        pcnCFe::TDetCollectionItem& item = cfe.Det.Add();
        item = modelo;
        // The assignment also copies the model's nItem 1, so the number is set after it; index 499
        // ends with nItem 500.
        item.nItem = i;
    }
    using Relogio = std::chrono::steady_clock;
    // The intervals share t1: writing is t1 - t0, and reading, t2 - t1, also takes in the
    // construction of lido.
    const auto t0 = Relogio::now();
    const std::string xml = cfe.GerarXML(false);
    const auto t1 = Relogio::now();
    pcnCFe::TCFe lido;
    lido.SetXMLString(xml);
    const auto t2 = Relogio::now();
    ASSERT_EQ(lido.Det.Count(), 500);
    EXPECT_EQ(lido.Det[499].nItem, 500);
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::cout << "500 itens: " << xml.size() << " bytes, escrita " << ms(t1 - t0) << " ms, leitura "
              << ms(t2 - t1) << " ms\n";
    RecordProperty("escrita_ms", std::to_string(ms(t1 - t0)));
    RecordProperty("leitura_ms", std::to_string(ms(t2 - t1)));
}

}  // namespace
}  // namespace pdv

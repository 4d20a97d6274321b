/*
 * Pins down what callers may rely on in TCollection (stable item addresses, deep copies, ordered
 * equality, checked indexes) and how version texts turn into whole hundredths and back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/collection.h"
#include "platform/versao.h"

namespace pdv {
namespace {

// The non-zero defaults show that Add really runs the member initialisers, and the defaulted
// operator compares both fields.
struct Item {
    int n = 7;
    std::string s = "padrão";
    bool operator==(const Item&) const = default;
};

TEST(Collection, AddKeepsAddressesAndDefaults) {
    TCollection<Item> c;
    // This reference is held across 1000 more additions; storage that moved its items while
    // growing would leave it dangling.
    Item& first = c.Add();
    EXPECT_EQ(first.n, 7);
    EXPECT_EQ(first.s, "padrão");
    first.n = 1;
    for (int i = 0; i < 1000; ++i) c.Add().n = i + 2;
    EXPECT_EQ(&first, &c.GetItem(0));
    EXPECT_EQ(c.GetItem(0).n, 1);
    EXPECT_EQ(c.Count(), 1001);
}

TEST(Collection, CopyIsDeepAndSetItemCopiesIntoSlot) {
    TCollection<Item> a;
    a.Add().s = "um";
    TCollection<Item> b = a;
    b.GetItem(0).s = "dois";
    EXPECT_EQ(a.GetItem(0).s, "um");
    Item* slot = &a.GetItem(0);
    Item v;
    v.n = 42;
    a.SetItem(0, v);
    // SetItem assigns into the existing item, so pointers taken earlier stay valid and see the new
    // value.
    EXPECT_EQ(slot, &a.GetItem(0));
    EXPECT_EQ(a.GetItem(0).n, 42);
}

TEST(Collection, EqualWhenSameItemsInSameOrder) {
    TCollection<Item> a, b;
    a.Add().n = 1;
    a.Add().n = 2;
    b = a;
    EXPECT_EQ(a, b);
    b.GetItem(1).n = 3;
    EXPECT_NE(a, b);
    b = a;
    b.Add();
    EXPECT_NE(a, b);
    b.Clear();
    a.Clear();
    EXPECT_EQ(a, b);
}

TEST(Collection, IndexOutsideRaisesListError) {
    TCollection<Item> c;
    c.Add();
    EXPECT_THROW(c.GetItem(1), EListError);
    EXPECT_THROW(c.GetItem(-1), EListError);
    EXPECT_THROW(c.SetItem(1, Item{}), EListError);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_THROW(c.GetItem(0), EListError);
}

TEST(Versao, HundredthsTable) {
    struct {
        const char* texto;
        int esperado;
    } casos[] = {{"3.10", 310}, {"3.1", 310},  {"4.00", 400}, {"4", 400}, {"0.08", 8},
                 {"1,05", 105}, {"2.00", 200}, {"", -1},      {"x", -1},  {"1.234", -1}};
    // One decimal counts as tenths, so "3.1" and "3.10" both give 310. A comma is accepted, and -1
    // reports an empty text, a non-number or a third decimal.
    for (auto& c : casos) EXPECT_EQ(VersaoParaCentesimos(c.texto), c.esperado) << c.texto;
    EXPECT_EQ(VersaoParaCentesimos(3.1), 310);
    EXPECT_EQ(VersaoParaCentesimos(0.08), 8);
    EXPECT_EQ(CentesimosParaVersao(310), "3.10");
    EXPECT_EQ(CentesimosParaVersao(8), "0.08");
    EXPECT_LT(CompararVersoes("3.10", "4.00"), 0);
    EXPECT_EQ(CompararVersoes("3.1", "3.10"), 0);
}

}  // namespace
}  // namespace pdv

// The back-office customer and product searches of the sale screen and the
// payment wizard, on fixtures: what a text finds, literally.
#include <gtest/gtest.h>

#include <memory>

#include "app/core/dados/datamodule_buscas.h"
#include "app/core/venda/busca_contendo.h"
#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

// Runs the customer and product searches against a real database and compares the ids they list
// with the expected ones. Each test adds its own rows to the demo data, then passes a provider and
// a text to Achados, which opens a new list for the search and joins one column of the rows found,
// in list order. A search without a result shows up as a closed list, not as an open empty one, so
// the helper returns a word for it. Display names and formatted values are read from a list that
// the test opens itself.
struct BuscaVenda : test::TTerminalDemoTeste {
    std::unique_ptr<TdtmBuscas> buscas;
    void SetUp() override {
        TTerminalDemoTeste::SetUp();
        buscas = std::make_unique<TdtmBuscas>(*dtm);
    }
    // The ids found for the text, in the list's order; "fechada" when the list closed.
    std::string Achados(TDataSetProvider& provider, const char* campo, const std::string& texto) {
        // A list of its own for each call, so that rows left by an earlier search cannot pass for
        // a result of this one.
        TClientDataSet lista("cdsBusca");
        lista.SetProvider(provider);
        AbrirBuscaContendo(lista, texto);
        if (!lista.Active()) return "fechada";
        std::string r;
        for (lista.First(); !lista.Eof(); lista.Next())
            r += (r.empty() ? "" : ",") + lista.FieldByName(campo).AsString();
        return r;
    }
};

TEST_F(BuscaVenda, ClientePorCodigoNomeApelidoOuDocumento) {
    // Customers 11 and 12 differ just where a wildcard would hide it: an unescaped "50%" or "F_L"
    // would also match "50X OFFALOJA". Customer 10 has neither nickname nor street type, which
    // shows that a NULL in one searched column does not lose the row. Customer 13 is complete
    // except for being inactive.
    db.Exec(
        "insert into cp (Codigo, CodigoPalm, cnpj, NOME, Apelido, Ativo, TipoPessoa, tipologr, logradouro, "
        "municipio) values "
        "('000010', 10, '12.345.678/0001-95', 'MARIA SEM APELIDO', NULL, 'True', 'J', NULL, 'RUA A', "
        "'3550308'),"
        "('000011', 11, NULL, '50% OFF_LOJA', 'PROMO', 'True', 'J', 'RUA', NULL, '3550308'),"
        "('000012', 12, '', '50X OFFALOJA', 'OUTRA', 'True', 'J', 'RUA', 'B', '3550308'),"
        "('000013', 13, '98765432000198', 'CLIENTE INATIVO', 'INATIVO', 'False', 'J', 'RUA', 'C', "
        "'3550308')");
    TDataSetProvider& p = buscas->dspPessoa;
    struct Caso {
        const char* texto;
        const char* ids;
    };
    // The ids are the CodigoPalm values. A blank counts as part of the text: " CONCEI" matches
    // inside "JOÃO DA CONCEIÇÃO", while "CONCEI " does not, because the name goes on with "Ç".
    const Caso casos[] = {
        {"345.678/0001", "10"},                          // part of a CNPJ, as stored
        {"31804625", "2"},                               // part of a CPF
        {"SEM APEL", "10"},                              // by name, with no nickname
        {"JOÃOZ", "2"},                                  // by nickname
        {"joão", "2"},                                   // letter case ignored
        {"000011", "11"},                                // by code
        {"50%", "11"},                                   // "%" matches itself only
        {"F_L", "11"},                                   // "_" too
        {"|", "1,2,10,11,12"},                           // the separator is part of the text searched
        {" CONCEI", "2"},                                // the text is not trimmed
        {"CONCEI ", "fechada"}, {"INATIVO", "fechada"},  // inactive customers never appear
        {"   ", "fechada"},     {"", "fechada"},        {"ZZZZ", "fechada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Achados(p, "ID_PESSOA", c.texto), c.ids);
    }
    TClientDataSet lista("cdsBusca");
    lista.SetProvider(p);
    AbrirBuscaContendo(lista, "SEM APEL");
    EXPECT_EQ(lista.FieldByName("ID_PESSOA").DisplayName(), "#");
    EXPECT_EQ(lista.FieldByName("CNPJ_CPF").DisplayName(), "CNPJ/CPF");
    EXPECT_EQ(lista.FieldByName("ATIVO").AsString(), "S");
    // The street type is NULL in this row; it becomes an empty text and the blank that joins it to
    // the street name stays.
    EXPECT_EQ(lista.FieldByName("ENDERECO").AsString(), " RUA A");
    EXPECT_EQ(lista.FieldByName("CodigoBrivo").AsString(), "000010");
    EXPECT_EQ(lista.FieldByName("CIDADE_IBGE").AsString(), "3550308");
}

TEST_F(BuscaVenda, SoMercadoriasAtivasVisiveisComControleDeEstoque) {
    // The first four products each break one condition (active, goods, shown on the sale screen,
    // stock controlled) and meet the others, so one search for their common word tests all four.
    // The fifth meets them all, but has no reference, no barcode and a fiscal class that is not on
    // file.
    db.Exec(
        "insert into produto (Codigo, CodigoPalm, Referencia, Ativo, descricao, codigobarras, NCM, unidade, "
        "precoVenda, icmss, icmse, classfiscal, TipoItem, ExibirMaterialTelaVendas, ControlaEstoque) values "
        "('30001', 31, 'R1', 'Não', 'OCULTO INATIVO', NULL, '1', 'UN', 1, 0, 0, NULL, 'M', 'Sim', 'Sim'),"
        "('30002', 32, 'R2', 'Sim', 'OCULTO SERVICO', NULL, '1', 'UN', 1, 0, 0, NULL, 'S', 'Sim', 'Sim'),"
        "('30003', 33, 'R3', 'Sim', 'OCULTO FORA DA TELA', NULL, '1', 'UN', 1, 0, 0, NULL, 'M', 'Não', "
        "'Sim'),"
        "('30004', 34, 'R4', 'Sim', 'OCULTO SEM ESTOQUE', NULL, '1', 'UN', 1, 0, 0, NULL, 'M', 'Sim', 'Não'),"
        "('30005', 35, NULL, 'Sim', 'OCULTO NAO, VISIVEL', NULL, '1', 'UN', 1.5, 18, 0, 'SEMCLASSE', "
        "'M', 'Sim', 'Sim')");
    TDataSetProvider& p = buscas->dspProduto;
    EXPECT_EQ(Achados(p, "ID_PRODUTO", "OCULTO"), "35");
    EXPECT_EQ(Achados(p, "ID_PRODUTO", "REF-COLA"), "1");    // by reference
    EXPECT_EQ(Achados(p, "ID_PRODUTO", "100011"), "1");      // by barcode
    EXPECT_EQ(Achados(p, "ID_PRODUTO", "1000"), "2,3,1,4");  // by code, in description order
    EXPECT_EQ(Achados(p, "ID_PRODUTO", "%"), "fechada");
    // With "_" read as a wildcard this text would match REF-COLA, which the search above finds.
    EXPECT_EQ(Achados(p, "ID_PRODUTO", "REF_COLA"), "fechada");

    TClientDataSet lista("cdsBusca");
    lista.SetProvider(p);
    AbrirBuscaContendo(lista, "REFRIGERANTE");
    EXPECT_EQ(lista.FieldByName("ID_PRODUTO").DisplayName(), "Código");
    EXPECT_EQ(lista.FieldByName("VL_UNITARIO").DisplayName(), "Valor Venda");
    EXPECT_EQ(lista.FieldByName("VL_UNITARIO").DisplayText(), "9,90");
    EXPECT_EQ(lista.FieldByName("ATIVO").AsString(), "S");
    EXPECT_EQ(lista.FieldByName("CEST").AsString(), "0300700");
    EXPECT_EQ(lista.FieldByName("CST").AsString(), "102");
    EXPECT_EQ(lista.FieldByName("CFOP").AsInteger(), 5403);
    EXPECT_EQ(lista.FieldByName("PERMITE_FRACIONAR").AsString(), "S");
    // The same list is searched again; the second search replaces the rows of the first.
    AbrirBuscaContendo(lista, "VISIVEL");
    EXPECT_TRUE(lista.FieldByName("CEST").IsNull());  // no fiscal class: listed all the same
}

}  // namespace
}  // namespace pdv

/*
 * Checks an in-memory dataset against a real server: rows are loaded through a provider's select,
 * changed locally and written back by a post. A master carries its details with it, so detail
 * changes wait in memory until the master is posted or deleted, and everything then goes out in
 * one transaction that either succeeds whole or leaves the database as it was. A second connection
 * plays another terminal, which shows which columns were written and when rows were read again.
 * Further fixtures cover value conversion, columns stored in protected form and keys assigned at
 * insert by several threads.
 */
#include "app/core/dados/client_dataset.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/segredo.h"
#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using test::TConexaoTeste;
using test::TestDatabase;

// A sale-like master with two nested details, one joined read-only with a
// code table.
struct VendaFixture : ::testing::Test {
    // Declaration order matters here: the connections need the database, the providers a
    // connection, and destruction runs the other way round. The datasets work through con, while
    // outra makes the changes of another terminal.
    TestDatabase db;
    TConexaoTeste con{db};
    TConexaoTeste outra{db};
    TDataSetProvider dspVenda{con, "dspVenda",
                              "select * from venda where SERIE = :PSERIE and NUMERO = :PNUMERO"};
    TDataSetProvider dspItem{con, "dspItem",
                             "select * from venda_item where SERIE = :SERIE and NUMERO = :NUMERO"};
    // The left join keeps a payment whose form is not in the code table, with a null DESCRICAO.
    TDataSetProvider dspPagto{
        con, "dspPagto",
        "select p.*, f.DESCRICAO from venda_pagto p left join forma f on f.ID = p.FORMA "
        "where p.SERIE = :SERIE and p.NUMERO = :NUMERO"};
    TClientDataSet cdsVenda{"cdsVenda"};

    // InnoDB is needed, as the rollback checks rely on transactions. The schema sets up the cases:
    // VL_TOTAL has a default, the item's DESCRICAO has none and may not be null, and the details'
    // composite keys start with the master's key.
    void SetUp() override {
        db.Exec(
            "create table venda (SERIE int not null, NUMERO int not null, CLIENTE varchar(60), OBS "
            "varchar(60), "
            "VL_TOTAL decimal(15,2) default 0, primary key (SERIE, NUMERO)) engine=InnoDB;"
            "create table venda_item (SERIE int not null, NUMERO int not null, ITEM int not null, "
            "DESCRICAO varchar(10) not null, VL decimal(15,2), primary key (SERIE, NUMERO, ITEM)) "
            "engine=InnoDB;"
            "create table venda_pagto (SERIE int not null, NUMERO int not null, FORMA int not null, "
            "VALOR decimal(15,2) not null, primary key (SERIE, NUMERO, FORMA)) engine=InnoDB;"
            "create table forma (ID int primary key, DESCRICAO varchar(50));"
            "insert into forma values (1, 'Dinheiro'), (3, 'Cartão');"
            "insert into venda values (1, 10, 'Ana', 'obs', 30.00), (1, 11, 'Bia', null, 5.00);"
            "insert into venda_item values (1, 10, 1, 'Arroz', 10.00), (1, 10, 2, 'Feijão', 20.00),"
            " (1, 11, 1, 'Sal', 5.00);"
            "insert into venda_pagto values (1, 10, 1, 30.00)");
        // Details are attached to the provider by pairs of linked columns, before SetProvider, and
        // the dataset then offers them by name through Detail.
        dspVenda.AddDetail("cdsItem", dspItem, "SERIE;NUMERO", "SERIE;NUMERO");
        dspVenda.AddDetail("cdsPagto", dspPagto, "SERIE;NUMERO", "SERIE;NUMERO");
        cdsVenda.SetProvider(dspVenda);
    }

    // Parameters are changed with the set closed and take effect at Open. A number with no sale,
    // such as 0, gives an empty master that can still append.
    void AbrirVenda(int numero) {
        cdsVenda.Close();
        cdsVenda.ParamByName("PSERIE") = 1;
        cdsVenda.ParamByName("PNUMERO") = numero;
        cdsVenda.Open();
    }
    TClientDataSet& Itens() { return cdsVenda.Detail("cdsItem"); }
    TClientDataSet& Pagtos() { return cdsVenda.Detail("cdsPagto"); }
    std::string Scalar(const std::string& sql) { return db.Scalar(sql); }
};

TEST_F(VendaFixture, DetalhesCarregamComOMestreEJuncaoNaoEGravada) {
    AbrirVenda(10);
    EXPECT_EQ(cdsVenda.RecordCount(), 1);
    EXPECT_EQ(Itens().RecordCount(), 2);
    EXPECT_EQ(Pagtos().FieldByName("descricao").AsString(), "Dinheiro");
    // FORMA belongs to the payment table's primary key, while DESCRICAO comes from the joined
    // table and is kept out of the update, so a post can't try to write it to venda_pagto.
    EXPECT_TRUE(Pagtos().FieldByName("FORMA").InKey);
    EXPECT_FALSE(Pagtos().FieldByName("DESCRICAO").InUpdate);
    EXPECT_TRUE(Itens().FieldByName("DESCRICAO").Required);
    EXPECT_FALSE(cdsVenda.FieldByName("VL_TOTAL").Required);  // it has a default

    cdsVenda.Edit();
    Pagtos().Edit();
    Pagtos().FieldByName("VALOR").SetAsCurrency(Currency(25));
    Pagtos().Post();
    cdsVenda.Post();
    EXPECT_EQ(Scalar("select VALOR from venda_pagto where NUMERO = 10"), "25.00");
    EXPECT_EQ(Scalar("select DESCRICAO from forma where ID = 1"), "Dinheiro");
}

TEST_F(VendaFixture, UpdateSoDasColunasAlteradasESoDaLinhaDaChave) {
    AbrirVenda(10);
    // Another terminal changes a column this one does not touch.
    outra.ExecSQL("update venda set OBS = 'da outra' where SERIE = 1 and NUMERO = 10");
    cdsVenda.Edit();
    cdsVenda.FieldByName("CLIENTE").SetAsString("Carla");
    cdsVenda.Post();
    // Sale 10 is row 0 and sale 11 row 1. The update named only CLIENTE, so OBS kept the other
    // terminal's text, and Bia shows that the condition was limited to the key.
    auto r = outra.Executar("select NUMERO, CLIENTE, OBS from venda order by NUMERO");
    EXPECT_EQ(r.Linhas[0][1].AsString(), "Carla");
    EXPECT_EQ(r.Linhas[0][2].AsString(), "da outra");
    EXPECT_EQ(r.Linhas[1][1].AsString(), "Bia");
    // Refreshed after the apply: the other terminal's value is now in memory too.
    EXPECT_EQ(cdsVenda.FieldByName("OBS").AsString(), "da outra");
    EXPECT_EQ(cdsVenda.State(), TDataSetState::dsBrowse);
}

TEST_F(VendaFixture, PostDoDetalheEsperaOPostDoMestre) {
    AbrirVenda(10);
    Itens().Append();
    EXPECT_EQ(Itens().FieldByName("NUMERO").AsInteger(), 10);  // takes the master's key
    Itens().FieldByName("ITEM").SetAsInteger(3);
    Itens().FieldByName("DESCRICAO").SetAsString("Óleo");
    Itens().FieldByName("VL").SetAsCurrency(Currency(7));
    Itens().Post();
    // Still the two loaded items: the detail's Post ended the row's edit in memory only.
    EXPECT_EQ(Scalar("select count(*) from venda_item where NUMERO = 10"), "2");
    EXPECT_TRUE(cdsVenda.TemAlteracoesPendentes());
    cdsVenda.Edit();
    cdsVenda.FieldByName("VL_TOTAL").SetAsCurrency(Currency(37));
    cdsVenda.Post();
    EXPECT_EQ(Scalar("select group_concat(ITEM order by ITEM) from venda_item where NUMERO = 10"), "1,2,3");
    EXPECT_EQ(Scalar("select VL_TOTAL from venda where NUMERO = 10"), "37.00");
    EXPECT_FALSE(cdsVenda.TemAlteracoesPendentes());

    // A deleted detail row goes with the next post of the master.
    ASSERT_TRUE(Itens().Locate("ITEM", 1));
    Itens().Delete();
    EXPECT_EQ(Itens().RecordCount(), 2);
    EXPECT_EQ(Scalar("select count(*) from venda_item where NUMERO = 10 and ITEM = 1"), "1");
    EXPECT_THROW(Itens().Refresh(), EDatabaseError);  // nothing pending is lost
    cdsVenda.Edit();
    cdsVenda.Post();
    EXPECT_EQ(Scalar("select count(*) from venda_item where NUMERO = 10 and ITEM = 1"), "0");
}

// Without the read-back the rows keep what they held (not another terminal's
// change); the details follow each new key of the master, also when it
// changes again after an apply.
TEST_F(VendaFixture, PostSemReleituraEChaveDoMestreQueMudaDeNovo) {
    AbrirVenda(10);
    outra.ExecSQL("update venda set OBS = 'da outra' where SERIE = 1 and NUMERO = 10");
    cdsVenda.Edit();
    cdsVenda.FieldByName("CLIENTE").SetAsString("Carla");
    Itens().Append();
    Itens().FieldByName("ITEM").SetAsInteger(3);
    Itens().FieldByName("DESCRICAO").SetAsString("Óleo");
    Itens().Post();
    cdsVenda.PostSemReleitura();
    EXPECT_EQ(Scalar("select concat(CLIENTE, '/', OBS) from venda where NUMERO = 10"), "Carla/da outra");
    EXPECT_EQ(Scalar("select group_concat(ITEM order by ITEM) from venda_item where NUMERO = 10"), "1,2,3");
    EXPECT_EQ(cdsVenda.FieldByName("OBS").AsString(), "obs");
    EXPECT_EQ(Itens().FieldByName("DESCRICAO").AsString(), "Óleo");
    EXPECT_FALSE(cdsVenda.TemAlteracoesPendentes());

    // The second turn is the telling one. After the first post the items are stored under 12, so
    // the update to 13 has to search by 12; still using the loaded 10, it would match no row and
    // leave them behind. Sale 11 is left out of the query.
    for (int numero : {12, 13}) {
        cdsVenda.Edit();
        cdsVenda.FieldByName("NUMERO").SetAsInteger(numero);
        cdsVenda.Post();
        EXPECT_EQ(
            Scalar("select group_concat(concat(NUMERO, ':', ITEM) order by ITEM) from venda_item "
                   "where NUMERO <> 11"),
            std::to_string(numero) + ":1," + std::to_string(numero) + ":2," + std::to_string(numero) + ":3");
    }
}

// Item 2 collides only at the server, when the master is posted. The header update and the insert
// share a transaction, so neither remains, and memory keeps both changes for another try.
TEST_F(VendaFixture, FalhaNoDetalheNaoGravaNadaEDeixaEmEdicao) {
    AbrirVenda(10);
    Itens().Append();
    Itens().FieldByName("ITEM").SetAsInteger(2);  // already taken
    Itens().FieldByName("DESCRICAO").SetAsString("Repetido");
    Itens().Post();
    cdsVenda.Edit();
    cdsVenda.FieldByName("VL_TOTAL").SetAsCurrency(Currency(99));
    std::string reconciliado;
    // The handler is called on the master although the rejected row was a detail's; the exception
    // still reaches the caller of Post.
    cdsVenda.OnReconcileError = [&](TDataSet& ds, const EDatabaseError& e) {
        reconciliado = ds.Name + ": " + e.what();
    };
    try {
        cdsVenda.Post();
        FAIL() << "the duplicate item should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.ErrorCode(), 1062u);
    }
    EXPECT_NE(reconciliado.find("cdsVenda: Duplicate entry"), std::string::npos);
    EXPECT_EQ(cdsVenda.State(), TDataSetState::dsEdit);
    EXPECT_EQ(cdsVenda.FieldByName("VL_TOTAL").AsCurrency(), Currency(99));
    EXPECT_EQ(Scalar("select VL_TOTAL from venda where NUMERO = 10"), "30.00");
    EXPECT_EQ(Scalar("select count(*) from venda_item where NUMERO = 10"), "2");
    EXPECT_TRUE(cdsVenda.TemAlteracoesPendentes());

    // Mended, the same post goes through with everything it held.
    ASSERT_TRUE(Itens().Locate("DESCRICAO", "Repetido"));
    Itens().Edit();
    Itens().FieldByName("ITEM").SetAsInteger(9);
    Itens().Post();
    // No new Edit is needed, as the failed post left the master in dsEdit.
    cdsVenda.Post();
    EXPECT_EQ(Scalar("select VL_TOTAL from venda where NUMERO = 10"), "99.00");
    EXPECT_EQ(Scalar("select DESCRICAO from venda_item where NUMERO = 10 and ITEM = 9"), "Repetido");
}

TEST_F(VendaFixture, ExclusaoFalhaTrazALinhaDeVolta) {
    db.Exec(
        "create trigger nao_apaga before delete on venda for each row "
        "signal sqlstate '45000' set message_text = 'bloqueado'");
    AbrirVenda(10);
    // Unlike a detail's, the master's Delete goes to the database at once. When it fails, the row
    // and its details must be back in memory, matching what the rollback left in the tables.
    EXPECT_THROW(cdsVenda.Delete(), EDatabaseError);
    EXPECT_EQ(cdsVenda.RecordCount(), 1);
    EXPECT_EQ(Itens().RecordCount(), 2);
    // The details were deleted first, inside the same rolled-back transaction.
    EXPECT_EQ(Scalar("select count(*) from venda_item where NUMERO = 10"), "2");
}

TEST_F(VendaFixture, ExcluirMestreApagaDetalhesAntes) {
    AbrirVenda(10);
    Itens().First();
    Itens().Delete();  // a pending detail delete goes too
    cdsVenda.Delete();
    EXPECT_TRUE(cdsVenda.IsEmpty());
    EXPECT_EQ(Scalar("select count(*) from venda where NUMERO = 10"), "0");
    EXPECT_EQ(Scalar("select count(*) from venda_item where NUMERO = 10"), "0");
    EXPECT_EQ(Scalar("select count(*) from venda_pagto where NUMERO = 10"), "0");
    EXPECT_EQ(Scalar("select count(*) from venda_item where NUMERO = 11"), "1");
}

TEST_F(VendaFixture, NovoMestreComDetalhesNumPostSo) {
    AbrirVenda(0);
    EXPECT_TRUE(cdsVenda.IsEmpty());
    EXPECT_EQ(Itens().State(), TDataSetState::dsBrowse);
    EXPECT_THROW(Itens().Append(), EDatabaseError);  // no master row
    cdsVenda.Append();
    cdsVenda.FieldByName("SERIE").SetAsInteger(1);
    cdsVenda.FieldByName("NUMERO").SetAsInteger(12);
    // The master is still unposted, but its key fields are set, so the item takes 1 and 12 from
    // them. The single post must insert the sale with its item.
    Itens().Append();
    Itens().FieldByName("ITEM").SetAsInteger(1);
    Itens().FieldByName("DESCRICAO").SetAsString("Café");
    Itens().Post();
    cdsVenda.Post();
    EXPECT_EQ(Scalar("select concat(SERIE, '/', NUMERO, ' ', DESCRICAO) from venda_item where NUMERO = 12"),
              "1/12 Café");
    // The default of the column came back with the refresh.
    EXPECT_EQ(cdsVenda.FieldByName("VL_TOTAL").AsCurrency(), Currency(0));
    EXPECT_EQ(Itens().RecordCount(), 1);
}

// Inserts one after the other write the columns each row has a value for:
// a null leaves the column to its default, whatever the previous row wrote.
TEST_F(VendaFixture, InsercoesSeguidasGravamAsColunasDeCadaLinha) {
    AbrirVenda(0);
    // A nullptr means the field is never set. Sale 21 follows one that wrote a client and a total
    // of 7; its own total must come out as the default 0.00, not the earlier value. Sales 23 and
    // 24 fill the same columns with different values.
    const struct {
        int numero;
        const char* cliente;
        const char* obs;
        const char* total;
    } linhas[] = {{20, "Ana", nullptr, "7"},
                  {21, nullptr, nullptr, nullptr},
                  {22, nullptr, "x", "3"},
                  {23, "Bia", nullptr, "7"},
                  {24, "Cid", nullptr, "8"}};
    for (const auto& l : linhas) {
        cdsVenda.Append();
        cdsVenda.FieldByName("SERIE").SetAsInteger(1);
        cdsVenda.FieldByName("NUMERO").SetAsInteger(l.numero);
        if (l.cliente) cdsVenda.FieldByName("CLIENTE").SetAsString(l.cliente);
        if (l.obs) cdsVenda.FieldByName("OBS").SetAsString(l.obs);
        if (l.total) cdsVenda.FieldByName("VL_TOTAL").SetAsCurrency(Currency::FromString(l.total));
        cdsVenda.Post();
    }
    EXPECT_EQ(Scalar("select group_concat(concat_ws('/', NUMERO, coalesce(CLIENTE, '-'), coalesce(OBS, '-'), "
                     "VL_TOTAL) order by NUMERO separator ' ') from venda where NUMERO >= 20"),
              "20/Ana/-/7.00 21/-/-/0.00 22/-/x/3.00 23/Bia/-/7.00 24/Cid/-/8.00");
}

TEST_F(VendaFixture, AgregadosFiltrosERefresh) {
    TClientDataSet& itens = Itens();
    // Aggregates are declared before the set is opened and follow the rows in view: both items sum
    // to 30, and with the filter above 15 only Feijão is left and the sum is 20.
    itens.AddAggregate("MaxItem", TAggregateKind::agMax, "ITEM");
    itens.AddAggregate("Soma", TAggregateKind::agSum, "VL");
    itens.AddAggregate("Qtde", TAggregateKind::agCount, "ITEM");
    AbrirVenda(10);
    EXPECT_EQ(itens.AggregateValue("MaxItem").AsInteger(), 2);
    EXPECT_EQ(itens.AggregateValue("soma").AsCurrency(), Currency(30));
    EXPECT_EQ(itens.AggregateValue("Qtde").AsInteger(), 2);
    itens.OnFilterRecord = [](TDataSet& ds) { return ds.FieldByName("VL").AsCurrency() > Currency(15); };
    itens.SetFiltered(true);
    EXPECT_EQ(itens.RecordCount(), 1);
    EXPECT_EQ(itens.FieldByName("DESCRICAO").AsString(), "Feijão");
    EXPECT_EQ(itens.AggregateValue("Soma").AsCurrency(), Currency(20));
    itens.SetFiltered(false);
    EXPECT_EQ(itens.RecordCount(), 2);

    AbrirVenda(0);
    // With no rows the results are null, the count included, so a caller can't expect 0 from
    // agCount.
    EXPECT_TRUE(itens.AggregateValue("MaxItem").IsNull());
    EXPECT_TRUE(itens.AggregateValue("Soma").IsNull());
    EXPECT_TRUE(itens.AggregateValue("Qtde").IsNull());

    // Refresh reads again and keeps the row by its key.
    TDataSetProvider dsp(con, "dsp", "select * from venda order by NUMERO desc");
    TClientDataSet todas("todas");
    todas.SetProvider(dsp);
    todas.Open();
    ASSERT_TRUE(todas.Locate("NUMERO", 10));
    // Sale 13 sorts first in descending order and pushes sale 10 from the second place to the
    // third, so only a search by key, not by position, finds it again.
    outra.ExecSQL("insert into venda (SERIE, NUMERO, CLIENTE) values (1, 13, 'Davi')");
    outra.ExecSQL("update venda set CLIENTE = 'Ana Maria' where NUMERO = 10");
    todas.Refresh();
    EXPECT_EQ(todas.RecordCount(), 3);
    EXPECT_EQ(todas.FieldByName("CLIENTE").AsString(), "Ana Maria");
}

// Handlers are attached after opening, so the load leaves no trace. A post gives BeforePost, the
// change to State1 and then AfterPost. The detail's append adds only NewRecord, because the other
// handlers belong to the master, and the delete brings no state change.
TEST_F(VendaFixture, EventosDoPostEDoDelete) {
    std::vector<std::string> ev;
    AbrirVenda(10);
    cdsVenda.BeforePost = [&](TDataSet&) { ev.push_back("BeforePost"); };
    cdsVenda.AfterPost = [&](TDataSet&) { ev.push_back("AfterPost"); };
    cdsVenda.BeforeDelete = [&](TDataSet&) { ev.push_back("BeforeDelete"); };
    cdsVenda.AfterDelete = [&](TDataSet&) { ev.push_back("AfterDelete"); };
    cdsVenda.OnStateChange = [&](TDataSet& ds) { ev.push_back("State" + std::to_string(int(ds.State()))); };
    cdsVenda.FieldByName("CLIENTE").OnChange = [&](TField& f) { ev.push_back("Change " + f.AsString()); };
    Itens().OnNewRecord = [&](TDataSet& ds) {
        ev.push_back("NewRecord");
        // Values set in OnNewRecord are in the row by the time Append returns, which makes it the
        // place for defaults.
        ds.FieldByName("DESCRICAO").SetAsString("padrão");
    };
    cdsVenda.Edit();
    cdsVenda.FieldByName("CLIENTE").SetAsString("Eva");
    cdsVenda.Post();
    Itens().Append();
    EXPECT_EQ(Itens().FieldByName("DESCRICAO").AsString(), "padrão");
    Itens().Cancel();
    cdsVenda.Delete();
    std::vector<std::string> esperado = {"State2",    "Change Eva", "BeforePost",   "State1",
                                         "AfterPost", "NewRecord",  "BeforeDelete", "AfterDelete"};
    EXPECT_EQ(ev, esperado);
}

// DESCRICAO is required and never set, so the detail's own Post refuses the row, without waiting
// for the master. The handler is told, the exception still follows, and the row stays in dsInsert
// so the value can be filled in.
TEST_F(VendaFixture, RegistroObrigatorioChamaOnPostError) {
    AbrirVenda(10);
    std::string erro;
    Itens().OnPostError = [&](TDataSet& ds, const EDatabaseError& e) { erro = ds.Name + " | " + e.what(); };
    Itens().Append();
    Itens().FieldByName("ITEM").SetAsInteger(5);
    EXPECT_THROW(Itens().Post(), EDatabaseError);
    EXPECT_EQ(erro, "cdsItem | O campo 'DESCRICAO' deve ter um valor");
    EXPECT_EQ(Itens().State(), TDataSetState::dsInsert);
}

struct ValoresFixture : ::testing::Test {
    TestDatabase db;
    TConexaoTeste con{db};
    TDataSetProvider dsp{con, "dsp", "select * from t"};
    TClientDataSet cds{"cds"};
    void SetUp() override {
        db.Exec(
            "create table t (ID int primary key, PRECO decimal(21,10), VL decimal(15,2), NOME varchar(10), "
            "XML longtext, DT date, DH datetime)");
        cds.SetProvider(dsp);
        cds.Open();
    }
};

TEST_F(ValoresFixture, IdaEVoltaExatas) {
    // A text of at least 5 MB with accented letters shows that long values are neither cut nor
    // altered.
    std::string grande;
    while (grande.size() < 5 * 1024 * 1024) grande += "<xProd>Não, ação</xProd>";
    // VL gets a double, a Currency, a TDecimal10, text with a decimal comma and an integer, and
    // ends with two decimals, ties going to the even digit: 2.345 becomes 2.34, -2.355 becomes
    // -2.36.
    struct Caso {
        int id;
        TValor vl;
        const char* vlEsperado;
    } casos[] = {{1, 0.125, "0.12"},
                 {2, 0.135, "0.14"},
                 {3, Currency::FromString("2.345"), "2.34"},
                 {4, TDecimal10::FromString("-2.355"), "-2.36"},
                 {5, "1,005", "1.00"},
                 {6, 7, "7.00"}};
    for (const auto& c : casos) {
        cds.Append();
        cds.FieldByName("ID").SetAsInteger(c.id);
        cds.FieldByName("VL").SetValue(c.vl);
        cds.FieldByName("PRECO").SetAsDecimal10(TDecimal10::FromString("12345678901.0123456789"));
        cds.FieldByName("NOME").SetAsString("Ação, não é");  // 11 characters
        if (c.id == 1) cds.FieldByName("XML").SetAsString(grande);
        cds.FieldByName("DT").SetAsDateTime(EncodeDateTime(2026, 5, 6, 7, 8, 9));
        cds.FieldByName("DH").SetAsDateTime(EncodeDateTime(2026, 5, 6, 7, 8, 9));
        cds.Post();
        EXPECT_EQ(db.Scalar("select VL from t where ID = " + std::to_string(c.id)), c.vlEsperado) << c.id;
    }
    // The varchar(10) limit counts characters, not bytes: ten remain, the last a space, though
    // they take 13 bytes in UTF-8.
    EXPECT_EQ(db.Scalar("select NOME from t where ID = 1"), "Ação, não ");
    EXPECT_EQ(db.Scalar("select PRECO from t where ID = 1"), "12345678901.0123456789");
    EXPECT_EQ(db.Scalar("select DT from t where ID = 1"), "2026-05-06");
    EXPECT_EQ(db.Scalar("select DH from t where ID = 1"), "2026-05-06 07:08:09");
    // Reopening compares what the server returns, not what memory still held after the posts.
    cds.Close();
    cds.Open();
    ASSERT_TRUE(cds.Locate("ID", 1));
    // EXPECT_TRUE is used so that a mismatch doesn't print two texts of 5 MB.
    EXPECT_TRUE(cds.FieldByName("XML").AsString() == grande);
    EXPECT_EQ(cds.FieldByName("PRECO").AsDecimal10(), TDecimal10::FromString("12345678901.0123456789"));
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Ação, não ");
    EXPECT_EQ(cds.FieldByName("DT").AsString(), "06/05/2026");
}

TEST_F(ValoresFixture, ValoresHostisGravadosEAchadosLiteralmente) {
    // Both texts hold a quote that would end an SQL literal if the value were pasted into the
    // statement, so they must travel as data on insert, update and Locate alike.
    const char* hostis[] = {"x' OR '1'='1", "'); DROP TABLE t; --"};
    int id = 0;
    for (const char* h : hostis) {
        cds.Append();
        cds.FieldByName("ID").SetAsInteger(++id);
        cds.FieldByName("XML").SetAsString(h);
        cds.Post();
    }
    cds.Refresh();
    EXPECT_EQ(cds.RecordCount(), 2);
    for (const char* h : hostis) EXPECT_TRUE(cds.Locate("XML", h)) << h;
    ASSERT_TRUE(cds.Locate("XML", hostis[0]));
    cds.Edit();
    cds.FieldByName("XML").SetAsString(std::string(hostis[1]) + "!");
    cds.Post();
    EXPECT_EQ(db.Scalar("select count(*) from t where XML like '%DROP TABLE%'"), "2");
}

struct ProtegidoFixture : ::testing::Test {
    TestDatabase db;
    test::TempDir dir;
    TConexaoTeste con{db};
    TDataSetProvider dsp{con, "dspConfiguracao", "select * from conf"};
    TClientDataSet cds{"cds"};
    void SetUp() override {
        // The key file must be set before a protected value is written or read. It is a global
        // setting, which is why TearDown changes it again.
        DefinirArquivoChaveSegredo((dir.path() / "chave.bin").string());
        db.Exec(
            "create table conf (ID int primary key, SENHA varchar(200), OUTRO varchar(10));"
            "insert into conf values (1, 'legado', 'a'), (2, null, 'b')");
        // Marks SENHA as protected, with room for 60 characters of clear text. The stored form is
        // longer, hence the column of 200; the field reports Size 60.
        dsp.Campos.Campo("SENHA").LarguraProtegida = 60;
        cds.SetProvider(dsp);
        cds.Open();
    }
    void TearDown() override { DefinirArquivoChaveSegredo(""); }
};

TEST_F(ProtegidoFixture, GravaProtegidoLeClaroEProtegeOLegado) {
    ASSERT_TRUE(cds.Locate("ID", 1));
    EXPECT_EQ(cds.FieldByName("SENHA").AsString(), "legado");
    EXPECT_EQ(cds.FieldByName("SENHA").Size, 60);
    // Saved for another column, the legacy clear value is protected as well.
    cds.Edit();
    cds.FieldByName("OUTRO").SetAsString("x");
    cds.Post();
    std::string gravado = db.Scalar("select SENHA from conf where ID = 1");
    EXPECT_EQ(gravado.rfind("ENC1:", 0), 0u);
    EXPECT_EQ(DesprotegerSegredo(gravado), "legado");
    EXPECT_EQ(cds.FieldByName("SENHA").AsString(), "legado");

    ASSERT_TRUE(cds.Locate("ID", 2));
    cds.Edit();
    cds.FieldByName("SENHA").SetAsString("nova senha");
    cds.Post();
    gravado = db.Scalar("select SENHA from conf where ID = 2");
    EXPECT_EQ(gravado.rfind("ENC1:", 0), 0u);
    EXPECT_EQ(gravado.find("nova"), std::string::npos);
    cds.Close();
    cds.Open();
    ASSERT_TRUE(cds.Locate("ID", 2));
    EXPECT_EQ(cds.FieldByName("SENHA").AsString(), "nova senha");
}

TEST_F(ProtegidoFixture, ValorAdulteradoERecusado) {
    std::string p = ProtegerSegredo("segredo");
    // One character near the end is swapped for a different one, so the prefix and the length stay
    // right and only the content is false.
    p[p.size() - 3] = p[p.size() - 3] == 'A' ? 'B' : 'A';
    TParams par;
    par.CreateParam("P") = p;
    // Written straight through the connection, because a post through cds would protect the value
    // anew.
    con.ExecSQL("update conf set SENHA = :P where ID = 2", par);
    cds.Close();
    try {
        cds.Open();
        FAIL() << "a tampered secret must not read";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("SENHA"), std::string::npos);
    }
}

// Each thread sends every row with the provisional id 1. ChaveGerada makes the provider choose the
// real key at insert, so the 400 rows must come out as ids 1 to 400 without gaps or duplicates.
TEST(ChaveGerada, OitoTerminaisAoMesmoTempoTemIdsDistintos) {
    TestDatabase db;
    db.Exec("create table produto (ID_PRODUTO int primary key, DESCRICAO varchar(60)) engine=InnoDB");
    constexpr int kThreads = 8, kLinhas = 50;
    std::vector<std::thread> ts;
    std::atomic<int> falhas{0};
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            try {
                TConexaoTeste con(db);
                TDataSetProvider dsp(con, "dspProduto", "select * from produto where 1 = 0");
                dsp.ChaveGerada = "ID_PRODUTO";
                TClientDataSet cds("cdsProduto");
                cds.SetProvider(dsp);
                cds.Open();
                for (int i = 0; i < kLinhas; ++i) {
                    cds.Append();
                    cds.FieldByName("ID_PRODUTO").SetAsInteger(1);  // provisional, as a form sets it
                    cds.FieldByName("DESCRICAO").SetAsString("t" + std::to_string(t));
                    cds.Post();
                }
            } catch (const std::exception& e) {
                // The exception is caught here because one leaving the thread would end the
                // program; the test fails through ADD_FAILURE instead.
                ++falhas;
                ADD_FAILURE() << e.what();
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(falhas.load(), 0);
    EXPECT_EQ(db.Scalar("select count(distinct ID_PRODUTO) from produto"), "400");
    EXPECT_EQ(db.Scalar("select max(ID_PRODUTO) from produto"), "400");
}

// Without ChaveGerada the key belongs to the user: a duplicate is reported as 1062 and not
// replaced by another key, and the row stays in dsInsert to be corrected.
TEST(ChaveGerada, DuplicidadeDeChaveDigitadaNaoERepetida) {
    TestDatabase db;
    db.Exec(
        "create table uf (ID_UF char(2) primary key, DESCRICAO varchar(50));"
        "insert into uf values ('CE', 'Ceará')");
    TConexaoTeste con(db);
    TDataSetProvider dsp(con, "dspUF", "select * from uf");
    TClientDataSet cds("cdsUF");
    cds.SetProvider(dsp);
    cds.Open();
    cds.Append();
    cds.FieldByName("ID_UF").SetAsString("CE");
    try {
        cds.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.ErrorCode(), 1062u);
    }
    EXPECT_EQ(cds.State(), TDataSetState::dsInsert);
}

}  // namespace
}  // namespace pdv

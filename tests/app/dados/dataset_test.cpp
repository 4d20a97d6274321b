/*
 * Pins down how datasets behave, first in memory and then over a database connection. The fixture
 * supplies a table with one field per data type, and its tests walk through moving and searching,
 * value conversion, the edit states, derived fields, observer events and copying. The usual path
 * is Append or Edit, then setting fields, then Post or Cancel, and fields refuse values outside
 * it. The last test needs a server and runs TQuery with named parameters.
 */
#include "app/core/dados/dataset.h"

#include <gtest/gtest.h>

#include "app/core/dados/mem_table.h"
#include "app/core/dados/query.h"
#include "app/core/dados/sql_parametros.h"
#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

// SetUp only defines the fields and leaves CreateDataSet to each test. That gives a test room to
// add calculated and lookup fields first, since the definitions belong before the creation.
struct Tabela : ::testing::Test {
    TMemTable mt{"mt"};
    void SetUp() override {
        mt.AddFieldDef("ID", TFieldType::ftInteger);
        mt.AddFieldDef("NOME", TFieldType::ftString, 10);
        mt.AddFieldDef("VL", TFieldType::ftBCD, 0, 15, 2);
        mt.AddFieldDef("PRECO", TFieldType::ftBCD, 0, 21, 10);
        mt.AddFieldDef("QTDE", TFieldType::ftFloat);
        mt.AddFieldDef("DT", TFieldType::ftDate);
    }
    void Linha(int id, const char* nome, const char* vl) {
        mt.Append();
        mt.FieldByName("ID").SetAsInteger(id);
        mt.FieldByName("NOME").SetAsString(nome);
        mt.FieldByName("VL").SetAsString(vl);
        mt.Post();
    }
};

TEST_F(Tabela, NavegacaoEofBofELocate) {
    mt.CreateDataSet();
    EXPECT_TRUE(mt.IsEmpty());
    EXPECT_TRUE(mt.Eof());
    // With no current row a field reads as null and does not throw.
    EXPECT_TRUE(mt.FieldByName("ID").IsNull());
    Linha(1, "Ana", "1,50");
    Linha(2, "beto", "2");
    Linha(3, "Bia", "3.25");
    std::vector<int> ids;
    for (mt.First(); !mt.Eof(); mt.Next()) ids.push_back(mt.FieldByName("id").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    mt.Last();
    EXPECT_EQ(mt.RecNo(), 3);
    mt.Prior();
    mt.Prior();
    // From row 3 two steps back reach row 1, and Bof is still false. It turns true only when a
    // further Prior finds nowhere to go, while the cursor stays on row 1.
    EXPECT_FALSE(mt.Bof());
    mt.Prior();
    EXPECT_TRUE(mt.Bof());
    EXPECT_EQ(mt.RecNo(), 1);

    // The first option ignores case and the second accepts a prefix. Without options the match is
    // exact, so the same "BETO" is not found below.
    EXPECT_TRUE(mt.Locate("NOME", "BETO", {true, false}));
    EXPECT_EQ(mt.RecNo(), 2);
    EXPECT_FALSE(mt.Locate("NOME", "BETO"));
    EXPECT_TRUE(mt.Locate("NOME", "Bi", {false, true}));
    EXPECT_EQ(mt.RecNo(), 3);
    // Several key fields are separated by semicolons and compared by value: the text "2,00"
    // matches the stored amount 2.
    EXPECT_TRUE(mt.Locate("ID;VL", {2, "2,00"}));
    EXPECT_EQ(mt.RecNo(), 2);
    EXPECT_EQ(mt.Lookup("ID", {3}, "NOME").AsString(), "Bia");
    EXPECT_TRUE(mt.Lookup("ID", {9}, "NOME").IsNull());
    // Neither the successful nor the failed Lookup moved the cursor, which still stands where the
    // last Locate left it.
    EXPECT_EQ(mt.RecNo(), 2);
    EXPECT_THROW(mt.FieldByName("NADA"), EDatabaseError);
}

TEST_F(Tabela, ConversoesDeValorNoCampo) {
    mt.CreateDataSet();
    // Ties round to the even digit: 0.125 gives 0,12, 0.135 gives 0,14 and 2.5 as an integer gives
    // 2. Text may use a comma or a point as decimal separator and comes back with a comma. Strings
    // are cut by characters and not by bytes, so the ten kept from the accented text include four
    // letters that take two bytes each in UTF-8. A date field drops the time.
    struct Caso {
        const char* campo;
        TValor valor;
        const char* esperado;
    } casos[] = {
        {"VL", 0.125, "0,12"},
        {"VL", 0.135, "0,14"},
        {"VL", Currency::FromString("-0.125"), "-0,12"},
        {"VL", "1,005", "1"},
        {"VL", "2.5", "2,5"},
        {"PRECO", "0,00000000015", "0,0000000002"},
        {"PRECO", TDecimal10::FromString("12345678901.0123456789"), "12345678901,0123456789"},
        {"NOME", "Não, ação é bom", "Não, ação "},
        {"NOME", "1234567890X", "1234567890"},
        {"ID", 2.5, "2"},
        {"ID", "  41 ", "41"},
        {"QTDE", "1,25", "1,25"},
        {"DT", EncodeDateTime(2026, 7, 8, 9, 10, 11), "08/07/2026"},
        {"DT", "31/12/2025", "31/12/2025"},
    };
    for (const auto& c : casos) {
        mt.Append();
        mt.FieldByName(c.campo).SetValue(c.valor);
        EXPECT_EQ(mt.FieldByName(c.campo).AsString(), c.esperado) << c.campo << " " << c.valor.AsString();
        // Cancel drops the appended row, so each case starts from an empty one and nothing
        // accumulates.
        mt.Cancel();
    }
    mt.Append();
    EXPECT_THROW(mt.FieldByName("VL").SetAsString("abc"), EConvertError);
    mt.FieldByName("VL").SetAsCurrency(Currency::FromString("1234.5"));
    // The pattern is written with a point for decimals and a comma for grouping, but the output
    // uses the Brazilian separators: 1234.5 shows as 1.234,50.
    mt.FieldByName("VL").DisplayFormat = ",0.00";
    EXPECT_EQ(mt.FieldByName("VL").DisplayText(), "1.234,50");
    EXPECT_EQ(mt.FieldByName("VL").AsFloat(), 1234.5);
    mt.Cancel();
    EXPECT_THROW(mt.FieldByName("VL").SetAsInteger(1), EDatabaseError);  // not editing
}

TEST_F(Tabela, InsercaoExclusaoEdicaoECancelamento) {
    mt.CreateDataSet();
    mt.Edit();  // on an empty dataset, an append
    EXPECT_EQ(mt.State(), TDataSetState::dsInsert);
    mt.FieldByName("ID").SetAsInteger(1);
    mt.Post();
    Linha(3, "c", "0");
    mt.First();
    // The cursor must stand on the row with ID 3, so that Insert puts the new row between 1 and 3.
    mt.Next();
    mt.Insert();  // before the current row
    mt.FieldByName("ID").SetAsInteger(2);
    mt.Next();  // navigating posts
    EXPECT_EQ(mt.State(), TDataSetState::dsBrowse);
    std::vector<int> ids;
    for (mt.First(); !mt.Eof(); mt.Next()) ids.push_back(mt.FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));

    mt.First();
    mt.Edit();
    mt.FieldByName("ID").SetAsInteger(10);
    EXPECT_TRUE(mt.Modified());
    mt.Cancel();
    EXPECT_EQ(mt.FieldByName("ID").AsInteger(), 1);
    mt.Next();
    mt.Delete();
    EXPECT_EQ(mt.RecordCount(), 2);
    EXPECT_EQ(mt.FieldByName("ID").AsInteger(), 3);  // the next row becomes current
    // There is no row after ID 3, so the cursor falls back to the previous one, ID 1.
    mt.Delete();
    EXPECT_EQ(mt.FieldByName("ID").AsInteger(), 1);
    mt.Delete();
    EXPECT_TRUE(mt.IsEmpty());
    EXPECT_THROW(mt.Delete(), EDatabaseError);
}

TEST_F(Tabela, CamposCalculadosELookup) {
    TMemTable nomes("nomes");
    nomes.AddFieldDef("COD", TFieldType::ftInteger);
    nomes.AddFieldDef("DESCR", TFieldType::ftString, 20);
    nomes.CreateDataSet();
    nomes.Append();
    nomes.FieldByName("COD").SetAsInteger(2);
    nomes.FieldByName("DESCR").SetAsString("Dois");
    nomes.Post();

    mt.AddCalculatedField("DOBRO", TFieldType::ftBCD).Scale = 2;
    // The ID of this table is searched in COD of nomes, and DESCR of the row found becomes the
    // value: ID 2 gives "Dois".
    mt.AddLookupField("NOME_COD", TFieldType::ftString, 20, nomes, "ID", "COD", "DESCR");
    int calculos = 0;
    mt.OnCalcFields = [&](TDataSet& ds) {
        ++calculos;
        ds.FieldByName("DOBRO").SetAsCurrency(ds.FieldByName("VL").AsCurrency() * Currency(2));
    };
    mt.CreateDataSet();
    Linha(2, "x", "1,25");
    EXPECT_EQ(mt.FieldByName("DOBRO").AsCurrency(), Currency::FromString("2.5"));
    EXPECT_EQ(mt.FieldByName("NOME_COD").AsString(), "Dois");
    mt.Edit();
    mt.FieldByName("VL").SetAsString("3");
    EXPECT_EQ(mt.FieldByName("DOBRO").AsCurrency(), Currency(6));  // follows the edit
    // The dataset is in edit state here, so the refusal comes from the field: a calculated value
    // may be set only from within OnCalcFields.
    EXPECT_THROW(mt.FieldByName("DOBRO").SetAsInteger(1), EDatabaseError);
    mt.Cancel();
    EXPECT_EQ(mt.FieldByName("DOBRO").AsCurrency(), Currency::FromString("2.5"));
    // Only a lower bound is checked, because how often the handler runs is not part of the
    // contract.
    EXPECT_GE(calculos, 2);
}

TEST_F(Tabela, NotificacoesParaAsVisoes) {
    mt.CreateDataSet();
    std::vector<std::string> ev;
    int id = mt.AddObserver([&](const TNotificacao& n) {
        // The names are indexed by the numeric value of the event, so their order must follow the
        // enumeration.
        const char* nomes[] = {"Reiniciado",   "LinhaAlterada",  "LinhaInserida", "LinhaRemovida",
                               "CursorMovido", "EstadoAlterado", "CampoAlterado"};
        ev.push_back(std::string(nomes[int(n.Evento)]) + ":" + std::to_string(n.Linha) +
                     (n.Campo ? ":" + n.Campo->FieldName : ""));
    });
    Linha(1, "a", "1");
    mt.Edit();
    mt.FieldByName("NOME").SetAsString("b");
    mt.Post();
    mt.Delete();
    mt.RemoveObserver(id);
    Linha(2, "c", "1");
    // A row being appended has no position yet, so its events carry -1; once posted it is row 0.
    // Post reports the row before the change of state. Deleting the only row ends with the cursor
    // at -1, and the row added after RemoveObserver leaves no trace.
    std::vector<std::string> esperado = {
        "EstadoAlterado:-1", "CampoAlterado:-1:ID", "CampoAlterado:-1:NOME", "CampoAlterado:-1:VL",
        "LinhaInserida:0",   "EstadoAlterado:-1",   "EstadoAlterado:-1",     "CampoAlterado:0:NOME",
        "LinhaAlterada:0",   "EstadoAlterado:-1",   "LinhaRemovida:0",       "CursorMovido:-1"};
    EXPECT_EQ(ev, esperado);
}

TEST_F(Tabela, CopiaLevaDefinicoesELinhasMasNaoEventos) {
    mt.CreateDataSet();
    Linha(1, "a", "1");
    int depois = 0;
    mt.AfterPost = [&](TDataSet&) { ++depois; };
    TMemTable copia(mt);
    copia.Append();
    copia.FieldByName("ID").SetAsInteger(2);
    copia.Post();
    // The post on the copy did not run the handler set on the original, so whoever copies a table
    // must attach handlers again.
    EXPECT_EQ(depois, 0);
    EXPECT_EQ(copia.RecordCount(), 2);
    EXPECT_EQ(mt.RecordCount(), 1);
}

TEST(Query, AbreLeituraEExecSQL) {
    test::TestDatabase db;
    test::TConexaoTeste con(db);
    db.Exec(
        "create table t (id int primary key, nome varchar(20)); insert into t values (1, 'um'), (2, 'dois')");
    TQuery q(con, "q");
    q.SetSQL("select * from t where id >= :MIN order by id");
    // SetSQL finds the parameters in the statement text, so they exist before Open. Their names
    // ignore case: :MIN is set as "min".
    EXPECT_EQ(q.Params.Count(), 1);
    q.ParamByName("min") = 2;
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "dois");
    EXPECT_THROW(q.Edit(), EDatabaseError);
    // New SQL replaces the parameters too, so both values have to be set before ExecSQL, which
    // returns the number of rows changed.
    q.SetSQL("update t set nome = :NOME where id = :ID");
    q.ParamByName("NOME") = "novo";
    q.ParamByName("ID") = 1;
    EXPECT_EQ(q.ExecSQL(), 1u);
    EXPECT_EQ(db.Scalar("select nome from t where id = 1"), "novo");
    q.SetSQL("select count(*) as N from t where nome like :P");
    // An underscore in a LIKE pattern stands for any one character, so a plain "n_vo" would match
    // "novo" and count 1. Escaped, it matches only a real underscore, and the count is 0.
    q.ParamByName("P") = "%" + EscaparLike("n_vo") + "%";
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
}

}  // namespace
}  // namespace pdv

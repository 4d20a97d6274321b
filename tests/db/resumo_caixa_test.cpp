// The cash summary view: totals per opening by the situations that count,
// and reads that touch only the openings asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "tests/db/sessao_banco.h"
#include "tests/support/test_support.h"

namespace pdv::test {
namespace {

// The order of these columns is the order of the expected rows below, and the volume test reads by
// position: 7 is VL_RECEBIDO and 8 is VL_VENDAS. The text ends in a space because callers append
// their WHERE straight to it.
const char* const kColunas =
    "SELECT ID_CAIXA_MOVIMENTO, ID_OPERADOR, ID_CAIXA, ID_TURNO, DATA_ABERTURA, DATA_FECHAMENTO, SITUACAO, "
    "VL_RECEBIDO, VL_VENDAS, VL_DESCONTO, VL_TROCO, VL_SUPRIMENTO, VL_SANGRIA FROM VW_RESUMO_CAIXA ";

// These rows make a wrong join visible: opening 1 has two supplies beside two counted sales, and
// sale 5 has two payments. Joined without summing each table apart, sale 5's 25.55 would enter
// VL_VENDAS twice and the supplies would repeat for each sale.
class ResumoCaixa : public ::testing::Test {
  protected:
    void SetUp() override {
        db_.LoadSchema();
        // Opening 1: issued sales "E" and "O" count; the open sale "A" (paid
        // in part) and the cancelled "C" do not. Opening 2 has sales of two
        // series; opening 3 has nothing. The last sale belongs to no opening.
        db_.Exec(
            "INSERT INTO TB_CAIXA_MOVIMENTO VALUES"
            " (1, 1, 1, 1, '2024-03-04', '2024-03-04', 'F'),"
            " (2, 2, 1, 2, '2024-03-04', NULL, 'A'),"
            " (3, 1, 2, 1, '2024-03-05', NULL, 'A');"
            "INSERT INTO TB_NFE (SERIE, NUMERO, SITUACAO, VL_TOTAL_NF, VL_DESCONTO, VL_TROCO, "
            "ID_CAIXA_MOVIMENTO) VALUES"
            " (1, 1, 'E', 120.00, 5.00, 20.00, 1),"
            " (1, 2, 'O', 110.00, 2.50, 0.00, 1),"
            " (1, 3, 'A', 50.00, 0.00, 0.00, 1),"
            " (1, 4, 'C', 99.00, 1.00, 1.00, 1),"
            " (1, 5, 'E', 25.55, 0.45, 0.00, 2),"
            " (2, 7, 'O', 8.00, 0.00, 2.00, 2),"
            " (1, 6, 'E', 999.00, 0.00, 0.00, NULL);"
            "INSERT INTO TB_NFE_PAGAMENTO VALUES"
            " (1, 1, 1, 140.00), (1, 2, 3, 110.00), (1, 3, 1, 30.00), (1, 4, 1, 100.00),"
            " (1, 5, 1, 10.00), (1, 5, 4, 15.55), (2, 7, 1, 10.00), (1, 6, 1, 999.00);"
            "INSERT INTO TB_SUPRIMENTO_SANGRIA VALUES"
            " (1, 1, '+', 60.00, 'Fundo de Caixa'), (2, 1, '+', 40.00, NULL), (3, 1, '-', 50.00, 'troco'),"
            " (4, 2, '+', 30.00, 'Fundo de Caixa')");
    }
    // gtest builds a new fixture for each test, so a test that updates rows does it on its own
    // TestDatabase object, loaded by SetUp.
    TestDatabase db_;
};

TEST_F(ResumoCaixa, TotaisDeCadaAberturaPelasSituacoesQueContam) {
    SessaoBanco s(db_);
    struct Esperado {
        const char* id;
        Linha linha;
    };
    // Opening 1 receives 140.00 + 110.00 = 250.00, sells 120.00 + 110.00 = 230.00 and discounts
    // 5.00 + 2.50 = 7.50. Opening 2 receives 10.00 + 15.55 + 10.00 = 35.55 and sells 25.55 + 8.00
    // = 33.55. Opening 3 must keep its row, with 0.00 and not NULL in its totals.
    const Esperado esperados[] = {
        {"1",
         {"1", "1", "1", "1", "2024-03-04", "2024-03-04", "F", "250.00", "230.00", "7.50", "20.00", "100.00",
          "50.00"}},
        {"2",
         {"2", "2", "1", "2", "2024-03-04", std::nullopt, "A", "35.55", "33.55", "0.45", "2.00", "30.00",
          "0.00"}},
        {"3",
         {"3", "1", "2", "1", "2024-03-05", std::nullopt, "A", "0.00", "0.00", "0.00", "0.00", "0.00",
          "0.00"}},
    };
    for (const auto& e : esperados) {
        const auto linhas = s.Consultar(std::string(kColunas) + "WHERE ID_CAIXA_MOVIMENTO = ?", {e.id});
        ASSERT_EQ(linhas.size(), 1u) << e.id;
        // Values are compared as text, so a total sent as "250" or "250.0" would fail here.
        EXPECT_EQ(linhas[0], e.linha) << "opening " << e.id;
    }
    EXPECT_EQ(s.Consultar(std::string(kColunas) + "WHERE ID_CAIXA_MOVIMENTO = 99").size(), 0u);

    // The list's filter: register, operator range, date range.
    const auto lista = s.Consultar(std::string(kColunas) +
                                       "WHERE ID_CAIXA = ? AND ID_OPERADOR BETWEEN ? AND ? "
                                       "AND DATA_ABERTURA BETWEEN ? AND ? ORDER BY ID_CAIXA_MOVIMENTO",
                                   {"1", "1", "999", "2024-03-04", "2024-03-04"});
    // BETWEEN takes in both ends, so one date given twice selects that day. Opening 3 fails on the
    // register and on the date.
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0][0], "1");
    EXPECT_EQ(lista[1][0], "2");

    // Every total is a two-place decimal.
    EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                         "AND TABLE_NAME = 'vw_resumo_caixa' AND COLUMN_NAME LIKE 'VL\\_%' "
                         "AND DATA_TYPE = 'decimal' AND NUMERIC_PRECISION = 15 AND NUMERIC_SCALE = 2"),
              "6");
}

// Supplies 100, received 250, change 20, withdrawals 50: the summary's
// balance (supplies + received - change - withdrawals) is 280.
TEST_F(ResumoCaixa, SaldoDoCaixaPelaFormulaDoResumo) {
    EXPECT_EQ(db_.Scalar("SELECT VL_SUPRIMENTO + VL_RECEBIDO - VL_TROCO - VL_SANGRIA FROM VW_RESUMO_CAIXA "
                         "WHERE ID_CAIXA_MOVIMENTO = 1"),
              "280.00");
}

TEST_F(ResumoCaixa, MudancaDeSituacaoDaVendaMudaOsTotais) {
    // Sale 2 stops counting and sale 3 starts: received is 140.00 + 30.00, sales are 120.00 +
    // 50.00, and only the 5.00 discount of sale 1 is left. The two 170.00 totals are equal because
    // the 20.00 of change on sale 1 offsets the 20.00 still unpaid on sale 3.
    db_.Exec(
        "UPDATE TB_NFE SET SITUACAO = 'C' WHERE SERIE = 1 AND NUMERO = 2;"
        "UPDATE TB_NFE SET SITUACAO = 'E' WHERE SERIE = 1 AND NUMERO = 3");
    SessaoBanco s(db_);
    const auto l = s.Consultar(
        "SELECT VL_RECEBIDO, VL_VENDAS, VL_DESCONTO FROM VW_RESUMO_CAIXA WHERE ID_CAIXA_MOVIMENTO = 1");
    EXPECT_EQ(l[0], (Linha{"170.00", "170.00", "5.00"}));
}

double Segundos(std::chrono::steady_clock::time_point desde) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// On 10,000 openings and 200,000 sales, a read of one opening and a read of
// one register's month use the openings' keys only (no full or index scan
// anywhere in the plan). Also reports the time to create one test database.
TEST(ResumoCaixaVolume, LeituraTocaSoAsAberturasPedidas) {
    double criacao = 0;
    const int vezes = 3;
    for (int i = 0; i < vezes; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        TestDatabase db;
        db.LoadSchema();
        // The time is taken before `db` leaves its scope, so its destruction is not counted. The
        // sum is divided by `vezes` when printed.
        criacao += Segundos(t0);
    }

    TestDatabase db;
    db.LoadSchema();
    auto t0 = std::chrono::steady_clock::now();
    // Openings are numbered 1 to 10,000, six to a day. Sale seq goes to opening 1 + seq DIV 20,
    // which gives each opening 20 sales, and seq % 4 makes five of each situation. ANALYZE TABLE
    // comes last so that the optimizer's statistics, and the plans read below, reflect the loaded
    // rows.
    db.Exec(
        "INSERT INTO TB_CAIXA_MOVIMENTO SELECT seq, 1 + seq % 5, 1 + seq % 3, 1 + seq % 2,"
        " DATE '2020-01-01' + INTERVAL (seq DIV 6) DAY, NULL, 'F' FROM seq_1_to_10000;"
        "INSERT INTO TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, VL_TOTAL_NF, VL_DESCONTO, VL_TROCO, "
        "ID_CAIXA_MOVIMENTO)"
        " SELECT 1 + seq % 3, seq, ELT(1 + seq % 4, 'A', 'E', 'O', 'C'), DATE '2020-01-01' + INTERVAL (seq "
        "DIV 120) DAY,"
        " 10.00, 0.50, 1.00, 1 + seq DIV 20 FROM seq_0_to_199999;"
        "INSERT INTO TB_NFE_PAGAMENTO SELECT SERIE, NUMERO, 1, 11.00 FROM TB_NFE;"
        "INSERT INTO TB_SUPRIMENTO_SANGRIA SELECT 1 + seq, 1 + seq DIV 2, IF(seq % 2, '+', '-'), 5.00, NULL"
        " FROM seq_0_to_19999;"
        "ANALYZE TABLE TB_CAIXA_MOVIMENTO, TB_NFE, TB_NFE_PAGAMENTO, TB_SUPRIMENTO_SANGRIA");
    const double carga = Segundos(t0);

    SessaoBanco s(db);
    const std::string porId = std::string(kColunas) + "WHERE ID_CAIXA_MOVIMENTO = ?";
    const std::string porPeriodo =
        std::string(kColunas) +
        "WHERE ID_CAIXA = ? AND ID_OPERADOR BETWEEN ? AND ? AND DATA_ABERTURA BETWEEN ? AND ?";
    const Linha paramId{"4321"};
    // 2021-01-01 is 366 days after the first date, so the month covers seq 2196 to 2381. Register
    // 2 has those with seq % 3 = 1, two a day, which makes 62 openings; the operator range takes
    // in all five operators.
    const Linha paramPeriodo{"2", "1", "999", "2021-01-01", "2021-01-31"};
    for (const auto& [sql, params] : {std::pair{porId, paramId}, std::pair{porPeriodo, paramPeriodo}}) {
        for (const Linha& plano : s.Consultar("EXPLAIN " + sql, params)) {
            // In a row of EXPLAIN, column 2 is the table and column 3 the access type, and both
            // can be NULL. "ALL" reads the whole table and "index" the whole index.
            const std::string tipo = plano[3].value_or("");
            EXPECT_NE(tipo, "ALL") << sql << "\n  table " << plano[2].value_or("");
            EXPECT_NE(tipo, "index") << sql << "\n  table " << plano[2].value_or("");
        }
    }

    t0 = std::chrono::steady_clock::now();
    const auto um = s.Consultar(porId, paramId);
    const double tId = Segundos(t0);
    ASSERT_EQ(um.size(), 1u);
    // 20 sales per opening, half of them "E" or "O".
    EXPECT_EQ(um[0][7], "110.00");
    EXPECT_EQ(um[0][8], "100.00");

    t0 = std::chrono::steady_clock::now();
    const auto mes = s.Consultar(porPeriodo, paramPeriodo);
    const double tPeriodo = Segundos(t0);
    EXPECT_GT(mes.size(), 0u);

    t0 = std::chrono::steady_clock::now();
    const auto tudo = s.Consultar("SELECT COUNT(*), SUM(VL_VENDAS), SUM(VL_RECEBIDO) FROM VW_RESUMO_CAIXA");
    const double tTudo = Segundos(t0);
    // Ten counted sales in each of 10,000 openings, at 10.00 sold and 11.00 paid.
    EXPECT_EQ(tudo[0], (Linha{"10000", "1000000.00", "1100000.00"}));

    // The times are only printed; no expectation bounds them, so a slow machine does not fail the
    // test.
    std::cout << "test database from db/: " << criacao / vezes << " s\n"
              << "volume load (10,000 openings, 200,000 sales): " << carga << " s\n"
              << "view, one opening: " << tId * 1000 << " ms\n"
              << "view, one register's month (" << mes.size() << " openings): " << tPeriodo * 1000 << " ms\n"
              << "view, all 10,000 openings: " << tTudo * 1000 << " ms\n";
}

}  // namespace
}  // namespace pdv::test

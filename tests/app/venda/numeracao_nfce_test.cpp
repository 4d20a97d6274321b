/*
 * Checks against a test database how the next NFC-e number is chosen and how a terminal's last
 * number, open sale, pending sales and default customer and seller are read. Rows go in through
 * the fixture's database handle, while the code under test works on a link of its own. The last
 * case runs two links at once: reading the number and inserting the sale share one transaction, so
 * the second link has to wait for the first one's commit.
 */
#include "app/core/venda/numeracao_nfce.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/core/fiscal/nota_eletronica.h"
#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using test::ConfigTeste;
using test::TConexaoTeste;

// The program's schema, terminal 1's config.ini and a link; each case adds
// the configuration rows and sales it needs.
struct NumeracaoNFCe : ::testing::Test {
    // Declared first and so destroyed last, after the link opened on it.
    test::TestDatabase db;
    std::unique_ptr<ConfigTeste> cfg;
    std::unique_ptr<TConexaoTeste> con;
    std::unique_ptr<TNumeracaoNFCe> num;
    void SetUp() override {
        db.LoadSchema();
        cfg = std::make_unique<ConfigTeste>(db, "", "", 1);
        con = std::make_unique<TConexaoTeste>(db);
        num = std::make_unique<TNumeracaoNFCe>(*con, *cfg->ini);
    }
    // The last number goes into the SQL unquoted, so the text NULL stores a null column and not a
    // string.
    void Config(int serie, const std::string& ultimo) {
        db.Exec("insert into TB_CONFIGURACAO (NUMERO_CAIXA, NFCE_ULTIMO_NUMERO) values (" +
                std::to_string(serie) + ", " + ultimo + ")");
    }
    void Venda(int serie, int numero, const std::string& situacao) {
        db.Exec("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (" + std::to_string(serie) + ", " +
                std::to_string(numero) + ", '" + situacao + "')");
    }
};

TEST_F(NumeracaoNFCe, ProximoNumeroEOMaiorDoUltimoGravadoEDasVendasDaSerie) {
    struct Caso {
        const char* nome;
        const char* ultimo;  // NFCE_ULTIMO_NUMERO of series 1, nullptr: no row
        int maiorVenda;      // highest sale of series 1, 0: none
        int esperado;
    };
    const Caso casos[] = {
        {"gravado maior", "120", 98, 121},
        {"vendas maiores", "98", 120, 121},
        {"sem linha de configuração", nullptr, 57, 58},
        {"ultimo nulo", "NULL", 57, 58},
        {"sem venda", "41", 0, 42},
        {"nada", nullptr, 0, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.Exec("delete from TB_CONFIGURACAO; delete from TB_NFE");
        // A null pointer leaves series 1 without a row, while the text NULL gives it a row with a
        // null column. Both count as zero, so a highest sale of 57 gives 58.
        if (c.ultimo) Config(1, c.ultimo);
        if (c.maiorVenda) {
            Venda(1, 1, "E");
            Venda(1, c.maiorVenda, "E");
        }
        // Another series with larger numbers counts for nothing.
        Config(2, "900");
        Venda(2, 950, "E");
        EXPECT_EQ(num->GetProximoNumeroNFCe(1), c.esperado);
    }
}

TEST_F(NumeracaoNFCe, UltimoNumeroGravadoMesmoMenorEFalsoSemLinha) {
    EXPECT_FALSE(num->AtualizaUltimoNumeroNFCe(5));
    EXPECT_EQ(num->GetNumeroNFCeUltimoNumero(), 0);
    Config(1, "120");
    Config(2, "300");
    EXPECT_EQ(num->GetNumeroNFCeUltimoNumero(), 120);
    // A lower number replaces the stored one, 98 over 120: the update keeps no maximum.
    EXPECT_TRUE(num->AtualizaUltimoNumeroNFCe(98));
    EXPECT_EQ(num->GetNumeroNFCeUltimoNumero(), 98);
    // The same value again still finds the row.
    EXPECT_TRUE(num->AtualizaUltimoNumeroNFCe(98));
    EXPECT_EQ(db.Scalar("select NFCE_ULTIMO_NUMERO from TB_CONFIGURACAO where NUMERO_CAIXA = 2"), "300");
}

TEST_F(NumeracaoNFCe, VendaAbertaEPendentesSoDaSerieDoTerminal) {
    EXPECT_EQ(num->IsNFCeAberta(), 0);
    EXPECT_FALSE(num->IsExisteNFCePendenteEnvio());
    Venda(2, 3, "A");
    Venda(2, 4, "O");
    Venda(1, 10, "E");
    Venda(1, 11, "C");
    EXPECT_EQ(num->IsNFCeAberta(), 0);
    EXPECT_FALSE(num->IsExisteNFCePendenteEnvio());
    // The open sales go in as 30 and then 12, yet 12 comes back: the lowest open number, not the
    // first stored. GetNumeroNFCeAtual gives the highest of the series, 30.
    Venda(1, 30, "A");
    Venda(1, 12, "A");
    Venda(1, 20, "O");
    EXPECT_EQ(num->IsNFCeAberta(), 12);
    EXPECT_TRUE(num->IsExisteNFCePendenteEnvio());
    EXPECT_EQ(num->GetNumeroNFCeAtual(), 30);
}

TEST_F(NumeracaoNFCe, ClienteEVendedorPadraoPorIdVaziosSemLinha) {
    db.Exec(
        "insert into parametros_cfe (ID, Filial, ID_TipoLancamento, ConsumidorFinal) values (1, '01', '10', "
        "'000001'), (2, '01', '10', '000777');"
        "insert into parametros_dfe (ID, VendedorPadrao) values (1, '001'), (2, '002')");
    EXPECT_EQ(num->BuscaClientePadraoCFe("2"), "000777");
    EXPECT_EQ(num->BuscaVendedorPadraoCFe("2"), "002");
    EXPECT_EQ(num->BuscaClientePadraoCFe("3"), "");
    EXPECT_EQ(num->BuscaVendedorPadraoCFe("3"), "");
    // Quotes in the id are part of the value. Spliced into the SQL, this text would make the
    // condition true for both rows and return a customer.
    EXPECT_EQ(num->BuscaClientePadraoCFe("1' or '1'='1"), "");
}

TEST_F(NumeracaoNFCe, ModuloFiscalOfereceAsOperacoes) {
    Config(1, "7");
    Venda(1, 8, "A");
    TdtmNotaEletronica dtm(*con, *cfg->ini);
    EXPECT_EQ(dtmNotaEletronica, &dtm);
    EXPECT_EQ(dtm.GetProximoNumeroNFCe(1), 9);
    EXPECT_EQ(dtm.IsNFCeAberta(), 8);
    EXPECT_FALSE(dtm.IsExisteNFCePendenteEnvio());
}

// Two terminals misconfigured on one series open a sale each: the second
// waits on the first's transaction and then takes the next number.
TEST_F(NumeracaoNFCe, DuasConexoesNaMesmaSerieNaoTomamOMesmoNumero) {
    Config(1, "120");
    Venda(1, 98, "E");
    // Needs an open transaction on c: the number read stays reserved only until commit, so the
    // sale that uses it must be inserted before then.
    auto abrir = [](TConexao& c, TNumeracaoNFCe& n) {
        const int numero = n.GetProximoNumeroNFCe(1);
        TParams p;
        p.CreateParam("NUMERO") = numero;
        c.ExecSQL("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (1, :NUMERO, 'A')", p);
        return numero;
    };
    con->StartTransaction();
    const int primeiro = abrir(*con, *num);

    std::atomic<bool> terminou{false};
    int segundo = 0;
    std::string erro;
    std::thread outro([&] {
        // An exception leaving the thread function would end the whole test program, so its text
        // is kept and compared after the join.
        try {
            TConexaoTeste c2(db);
            TNumeracaoNFCe n2(c2, *cfg->ini);
            c2.StartTransaction();
            segundo = abrir(c2, n2);
            c2.Commit();
        } catch (const std::exception& e) {
            erro = e.what();
        }
        terminou = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(terminou) << "the second terminal did not wait for the first";
    // The commit must come before the join, since the other thread is still blocked on this
    // transaction.
    con->Commit();
    outro.join();
    EXPECT_EQ(erro, "");
    EXPECT_EQ(primeiro, 121);
    // The stored last number is still 120, so 122 can only come from seeing the committed sale
    // 121.
    EXPECT_EQ(segundo, 122);
    EXPECT_EQ(db.Scalar("select count(*) from TB_NFE where SERIE = 1 and SITUACAO = 'A'"), "2");
}

}  // namespace
}  // namespace pdv

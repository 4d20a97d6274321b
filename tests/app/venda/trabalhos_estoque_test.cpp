/*
 * Checks the two stock jobs that follow a sale: one recomputes cost and balance line by line for
 * the materials moved, the other recomputes reserved and expected quantities. Most cases build
 * movements and balances in the database, run a job directly on the fixture's link and compare the
 * stored columns. Triggers force failures and deadlocks or count writes. Later cases run jobs side
 * by side, start them in the background on a connection pool, or end a whole program while a job
 * waits. Jobs run on several threads, so warnings go to a recorder guarded by a mutex.
 */
#include "app/core/venda/trabalhos_estoque.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/arquivos.h"
#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using test::TestDatabase;

// Warnings from any thread, kept in order.
class TAvisosGravados final : public IMensagens {
  public:
    // Returns a copy made under the lock, so the caller can read it while a job is still adding
    // warnings.
    std::vector<std::string> Textos() {
        std::lock_guard<std::mutex> l(mu_);
        return textos_;
    }
    void MsgAvisar(const std::string& titulo, const std::string& texto) override {
        std::lock_guard<std::mutex> l(mu_);
        titulos_.push_back(titulo);
        textos_.push_back(texto);
    }
    // Errors and notices land in the same list as warnings, so an empty list means that none of
    // the three was raised.
    void MsgErro(const std::string&, const std::string& x) override { MsgAvisar("Erro", x); }
    void MsgInformar(const std::string&, const std::string& x) override { MsgAvisar("Informar", x); }
    // Questions are answered without being recorded: yes here, and the offered default in the
    // three-way one.
    bool MsgConfirmar(const std::string&, const std::string&, TBotaoPadrao) override { return true; }
    TRespostaTripla MsgSimNaoCancelar(const std::string&, const std::string&, TRespostaTripla p) override {
        return p;
    }
    using IMensagens::MsgConfirmar;

  private:
    // Guards both vectors, which grow together.
    std::mutex mu_;
    std::vector<std::string> titulos_, textos_;
};

struct TrabalhosEstoque : ::testing::Test {
    TestDatabase db;
    std::unique_ptr<test::TConexaoTeste> link;
    TAvisosGravados avisos;

    void SetUp() override {
        db.LoadSchema(false);
        link = std::make_unique<test::TConexaoTeste>(db);
    }

    void Movim(const std::string& xref, const std::string& tipomov, const std::string& extra = "") {
        db.Exec("insert into movim set xref = '" + xref + "', filial = '01', local = '01', tipomov = '" +
                tipomov + "'" + (extra.empty() ? "" : ", " + extra));
    }
    // A stock-moving line of branch 01, location 01.
    void Linha(const std::string& xref, int item, const std::string& codigo, const std::string& tipo,
               const std::string& sistema, const std::string& qtde, const std::string& precocusto,
               const std::string& data, const std::string& extra = "") {
        // The line controls stock unless extra names ControlaEstoque itself; adding the default as
        // well would set the column twice, which MySQL refuses.
        db.Exec("insert into movimmater set xref = '" + xref + "', item = " + std::to_string(item) +
                ", filial = '01', local = '01', codigo = '" + codigo + "', tipo = '" + tipo +
                "', sistema = '" + sistema + "', qtde = " + qtde + ", PrecoCusto = " + precocusto +
                ", data = '" + data + "', ItemSaida = 'M', Movimenta_Estoque = 'True', status = 'N'" +
                (extra.find("ControlaEstoque") == std::string::npos ? ", ControlaEstoque = 'Sim'" : "") +
                (extra.empty() ? "" : ", " + extra));
    }
    void Saldos(const std::string& codigo, const std::string& implantacao, const std::string& custo) {
        // Reserved and expected start at 99, a value the reservation cases never expect, so a row
        // the job fails to reset shows up.
        db.Exec("insert into saldos set Filial = '01', Local = '01', Codigo = '" + codigo +
                "', Saldo_Implantacao = " + implantacao + ", Custo = " + custo +
                ", Saldo_Reservado = 99, saldo_previsto = 99");
    }
    // "custo saldo customedio customedioanterior custoa saldoa" of a line.
    std::string Valores(const std::string& xref, int item) {
        // concat_ws skips NULL columns, so a line no job has written gives an empty string.
        return db.Scalar(
            "select concat_ws(' ', Custo, Saldo, CustoMedio, CustoMedioAnterior, Custoa, Saldoa) from "
            "movimmater "
            "where xref = '" +
            xref + "' and item = " + std::to_string(item));
    }
    static TMaterialMovido Mat(const std::string& codigo, int dia = 10) {
        return {codigo, "01", "01", EncodeDate(2026, 3, dia)};
    }
    // Returns how many of the materials were realigned.
    int Realinhar(const std::vector<TMaterialMovido>& m) {
        return ExecutarRealinhamento(*link, "X9", "888", m, avisos);
    }
};

// One walk of the cost job: Montar fills the emptied tables through the fixture, then the named
// lines and the balance row are compared with the expected text.
struct CasoCusto {
    const char* Nome;
    std::function<void(TrabalhosEstoque&)> Montar;
    // line X2/1 (or the last named) and the saldos row
    std::vector<std::pair<std::string, std::string>> LinhasEsperadas;  // "xref/item" -> Valores()
    std::string SaldosEsperado;  // "Saldo_Atual Custo_Atual processado", empty: no row
};

TEST_F(TrabalhosEstoque, PercursoDoCusto) {
    const std::vector<CasoCusto> casos = {
        {"sem linha anterior e sem saldos começa em zero",
         [](TrabalhosEstoque& t) {
             // Nothing comes before this entry, so it starts from balance 0 at cost 0 and takes
             // its own price: (0 x 0 + 10 x 5) / 10 = 5. No balance row is created for the
             // material.
             t.Movim("X2", "020");
             t.Linha("X2", 1, "P1", "E", "E", "10", "5", "2026-03-10");
         },
         {{"X2/1", "5.000000 10.0000 5.000000 5.000000 0.000000 0.0000"}},
         ""},
        {"entrada sobre saldo 10 a 4 dá custo 4,5",
         [](TrabalhosEstoque& t) {
             // The line of the day before the start date supplies the opening, 10 at 4. The entry
             // then averages (10 x 4 + 10 x 5) / 20 = 4.5, which also goes to the balance row.
             t.Movim("X1", "020");
             t.Linha("X1", 1, "P1", "E", "E", "10", "4", "2026-03-09", "Saldo = 10, Custo = 4");
             t.Movim("X2", "020");
             t.Linha("X2", 1, "P1", "E", "E", "10", "5", "2026-03-10");
             t.Saldos("P1", "0", "0");
         },
         {{"X2/1", "4.500000 20.0000 4.500000 4.500000 4.000000 10.0000"}},
         "20.0000 4.500000 True"},
        {"a mesma entrada num movimento 050 mantém o custo",
         [](TrabalhosEstoque& t) {
             // Same figures, but the movement type 050 adds the quantity without averaging the
             // price: balance 20, cost still 4.
             t.Movim("X1", "020");
             t.Linha("X1", 1, "P1", "E", "E", "10", "4", "2026-03-09", "Saldo = 10, Custo = 4");
             t.Movim("X2", "050");
             t.Linha("X2", 1, "P1", "E", "E", "10", "5", "2026-03-10");
         },
         {{"X2/1", "4.000000 20.0000 4.000000 4.000000 4.000000 10.0000"}},
         ""},
        {"entrada que deixa o saldo em zero ou menos zera o custo",
         [](TrabalhosEstoque& t) {
             // The opening comes from the balance row, -15 at 4. The first entry leaves -5 and the
             // second exactly 0; neither is above zero, so the cost is zeroed both times, and the
             // second line starts from that zero cost.
             t.Saldos("P1", "-15", "4");
             t.Movim("X2", "020");
             t.Linha("X2", 1, "P1", "E", "A", "10", "5", "2026-03-10");
             t.Linha("X2", 2, "P1", "E", "T", "5", "5", "2026-03-10");
         },
         {{"X2/1", "0.000000 -5.0000 0.000000 0.000000 4.000000 -15.0000"},
          {"X2/2", "0.000000 0.0000 0.000000 0.000000 0.000000 -5.0000"}},
         "0.0000 0.000000 True"},
        {"saída, entrada Y e sistema fora da lista",
         [](TrabalhosEstoque& t) {
             // An exit takes quantity and keeps the cost: 10 - 3 = 7. The Y entry adds 5 without
             // averaging in its price of 9. The Q line changes neither figure, though it still
             // gets its columns filled with the running 12 at 4.
             t.Saldos("P1", "10", "4");
             t.Movim("X2", "020");
             t.Linha("X2", 1, "P1", "S", "V", "3", "9", "2026-03-10");
             t.Linha("X2", 2, "P1", "E", "Y", "5", "9", "2026-03-11");
             t.Linha("X2", 3, "P1", "E", "Q", "100", "9", "2026-03-12");
         },
         {{"X2/1", "4.000000 7.0000 4.000000 4.000000 4.000000 10.0000"},
          {"X2/2", "4.000000 12.0000 4.000000 4.000000 4.000000 7.0000"},
          {"X2/3", "4.000000 12.0000 4.000000 4.000000 4.000000 12.0000"}},
         "12.0000 4.000000 True"},
        {"data anterior sem ControlaEstoque Sim volta ao saldos",
         [](TrabalhosEstoque& t) {
             // The earlier line holds 50 at 8 but does not control stock, so it cannot supply the
             // opening. The job falls back to the balance row, 7 at 3, and the exit leaves 6.
             t.Saldos("P1", "7", "3");
             t.Movim("X1", "020");
             t.Linha("X1", 1, "P1", "E", "E", "10", "8", "2026-03-09",
                     "Saldo = 50, Custo = 8, ControlaEstoque = 'Não'");
             t.Movim("X2", "020");
             t.Linha("X2", 1, "P1", "S", "V", "1", "9", "2026-03-10");
         },
         {{"X2/1", "3.000000 6.0000 3.000000 3.000000 3.000000 7.0000"}},
         "6.0000 3.000000 True"},
        {"saldo 2,345 gravado como 2,35",
         [](TrabalhosEstoque& t) {
             // The balance is rounded to two decimals, half away from zero here, before it is
             // stored in a column of four.
             t.Saldos("P1", "0", "0");
             t.Movim("X2", "020");
             t.Linha("X2", 1, "P1", "E", "E", "2.345", "1", "2026-03-10");
         },
         {{"X2/1", "1.000000 2.3500 1.000000 1.000000 0.000000 0.0000"}},
         "2.3500 1.000000 True"},
    };
    for (const CasoCusto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The cases share one database, so lines and balances left by the previous one would
        // otherwise become an opening for the next.
        db.Exec("delete from movim; delete from movimmater; delete from saldos");
        caso.Montar(*this);
        EXPECT_EQ(Realinhar({Mat("P1")}), 1);
        for (const auto& [chave, esperado] : caso.LinhasEsperadas) {
            // Splits a key such as X2/1 into movement X2 and item 1.
            const auto barra = chave.find('/');
            EXPECT_EQ(Valores(chave.substr(0, barra), std::stoi(chave.substr(barra + 1))), esperado) << chave;
        }
        // A missing balance row reads as empty text, which is how the cases without one are
        // expressed.
        EXPECT_EQ(db.Scalar("select concat_ws(' ', Saldo_Atual, Custo_Atual, processado) from saldos "
                            "where Codigo = 'P1'"),
                  caso.SaldosEsperado);
        if (!caso.SaldosEsperado.empty()) {
            EXPECT_EQ(
                db.Scalar("select count(*) from saldos where Codigo = 'P1' and data_saldoatual = curdate()"),
                "1");
        }
    }
    EXPECT_TRUE(avisos.Textos().empty());
}

TEST_F(TrabalhosEstoque, LinhaJaCertaNaoEGravada) {
    // A before-update trigger fires for a matched row even when its values do not change, so the
    // counter shows whether the job issued an update at all and not just whether something
    // differed.
    db.Exec(
        "create table contagem (n int); insert into contagem values (0); "
        "create trigger conta_linhas before update on movimmater for each row update contagem set n = n + 1");
    Saldos("P1", "10", "4");
    Movim("X2", "020");
    Linha("X2", 1, "P1", "E", "E", "10", "5", "2026-03-10");
    Linha("X2", 2, "P1", "S", "V", "1", "5", "2026-03-11");
    EXPECT_EQ(Realinhar({Mat("P1")}), 1);
    EXPECT_EQ(db.Scalar("select n from contagem"), "2");
    // The stored values now equal the computed ones at six decimals.
    EXPECT_EQ(Realinhar({Mat("P1")}), 1);
    EXPECT_EQ(db.Scalar("select n from contagem"), "2");
    // Only the line that differs is written again.
    db.Exec("update movimmater set Saldoa = 3 where item = 2; update contagem set n = 0");
    EXPECT_EQ(Realinhar({Mat("P1")}), 1);
    EXPECT_EQ(db.Scalar("select n from contagem"), "1");
    EXPECT_EQ(Valores("X2", 2), "4.500000 19.0000 4.500000 4.500000 4.500000 20.0000");
}

TEST_F(TrabalhosEstoque, MaterialQueFalhaEDesfeitoRegistradoEAvisado) {
    // Refuses the balance update of P2 alone. Since the line of P2 must end up unwritten, its
    // changes and the balance have to share one transaction.
    db.Exec(
        "create trigger falha_saldo before update on saldos for each row "
        "begin if new.Codigo = 'P2' then signal sqlstate '45000' set message_text = 'falha de teste'; end "
        "if; end");
    for (const char* p : {"P1", "P2", "P3"}) {
        Saldos(p, "10", "4");
        Movim(std::string("X") + p, "020");
        Linha(std::string("X") + p, 1, p, "E", "E", "10", "5", "2026-03-10");
    }
    // P3 comes after the failing material and is still realigned: a failure costs one material,
    // not the rest of the list.
    EXPECT_EQ(Realinhar({Mat("P1"), Mat("P2"), Mat("P3")}), 2);
    EXPECT_EQ(Valores("XP1", 1), "4.500000 20.0000 4.500000 4.500000 4.000000 10.0000");
    EXPECT_EQ(Valores("XP3", 1), "4.500000 20.0000 4.500000 4.500000 4.000000 10.0000");
    EXPECT_EQ(Valores("XP2", 1), "");  // every column still NULL
    EXPECT_EQ(db.Scalar("select count(*) from saldos where processado = 'True'"), "2");
    // The failure record survives the undoing of the material's own changes. It holds the
    // movement, the user and the material as branch-location-code.
    EXPECT_EQ(db.Scalar("select count(*) from AnaliseThreads"), "1");
    EXPECT_EQ(db.Scalar("select concat_ws('|', Xref, `User`, SQLText) from AnaliseThreads"),
              "X9|888|01-01-P2");
    EXPECT_NE(db.Scalar("select MensagemErro from AnaliseThreads").find("falha de teste"), std::string::npos);
    EXPECT_EQ(db.Scalar("select count(*) from AnaliseThreads where Data is not null"), "1");
    EXPECT_EQ(avisos.Textos(), std::vector<std::string>{
                                   "Ocorreu um erro ao tentar Realinhar o seguinte item:\r\n\nMaterial: P2"});
}

TEST_F(TrabalhosEstoque, CompraAtualizaProdutoESaldos) {
    db.Exec(
        "insert into produto set Codigo = 'P1', CodigoPalm = 1, precocompra = 1, precocusto = 1, "
        "precocompraanterior = 1, precocustoanterior = 1");
    Saldos("P1", "10", "4");
    // The 040 entry is the purchase here. The 020 entry is later and dearer, yet its price of 9,
    // its cost of 8 and its date reach neither the product nor the last-purchase columns.
    Movim("X1", "040");
    Linha("X1", 1, "P1", "E", "E", "10", "5", "2026-03-10", "unitario = 6");
    Movim("X2", "020");
    Linha("X2", 1, "P1", "E", "E", "10", "8", "2026-03-12", "unitario = 9");
    EXPECT_EQ(Realinhar({Mat("P1")}), 1);
    // C after the last line: (10 x 8 + 20 x 4.5) / 30
    EXPECT_EQ(
        db.Scalar("select concat_ws(' ', precocompra, precocusto, precocompraanterior, precocustoanterior, "
                  "data_atualizacao_custo, dataultimacompra) from produto"),
        "6.000000 5.666667 6.000000 5.666667 2026-03-10 2026-03-10");
    // The balance row takes the purchase line's own cost of 5, not the average.
    EXPECT_EQ(db.Scalar("select concat_ws(' ', pcusto, custoAquisicao_ultimaCompra, data_UltimaAquisicao) "
                        "from saldos"),
              "5.000000 5.000000 2026-03-10");
}

// A customer order, a production-order exit and entry, a service order with a
// zero-sum group and a purchase order.
void MontarReservas(TrabalhosEstoque& t) {
    for (const char* p : {"P1", "P2", "P3", "P4", "P5", "P6"}) t.Saldos(p, "0", "0");
    t.Movim("V1", "010", "ID_Situacao = 5");
    t.Linha("V1", 1, "P1", "S", "V", "3", "1", "2026-03-10", "ped_Aprovado = 'Sim', TipoExpedicao = 'A'");
    t.Linha("V1", 2, "P1", "S", "V", "2", "1", "2026-03-10", "ped_Aprovado = 'Sim', TipoExpedicao = 'I'");
    // P6 stays at zero for two separate reasons: this line is not approved, and the approved one
    // in V2 belongs to an order in situation 6.
    t.Linha("V1", 3, "P6", "S", "V", "2", "1", "2026-03-10", "ped_Aprovado = 'Não', TipoExpedicao = 'A'");
    t.Movim("V2", "010", "ID_Situacao = 6");
    t.Linha("V2", 1, "P6", "S", "V", "2", "1", "2026-03-10", "ped_Aprovado = 'Sim', TipoExpedicao = 'A'");
    // In a production order under way the exit reserves 4 of P2 and the entry expects 6 of P3. F2
    // is closed, so its 40 must not appear.
    t.Movim("F1", "160", "OFStatus = 'Em Fabricação'");
    t.Linha("F1", 1, "P2", "S", "F", "4", "1", "2026-03-10");
    t.Linha("F1", 2, "P3", "E", "F", "6", "1", "2026-03-10");
    t.Movim("F2", "160", "OFStatus = 'Encerrada'");
    t.Linha("F2", 1, "P2", "S", "F", "40", "1", "2026-03-10");
    // The two P4 items cancel out, 2 - 2 = 0, and the balance row must still be brought down from
    // 99 to that zero.
    t.db.Exec(
        "insert into movimos set OS_ID = 1, OS_Filial = '01', OS_Situacao = 'A', OS_Orcamento = 'Não'; "
        "insert into movimositens set OSI_ID = 1, OSI_Iten = 1, OSI_Codigo = 'P4', OSI_Qtde = 2, "
        "OSI_TipoMater = 'M', OSI_Local = '01'; "
        "insert into movimositens set OSI_ID = 1, OSI_Iten = 2, OSI_Codigo = 'P4', OSI_Qtde = -2, "
        "OSI_TipoMater = 'M', OSI_Local = '01'; "
        "insert into movimositens set OSI_ID = 1, OSI_Iten = 3, OSI_Codigo = 'P1', OSI_Qtde = 1.5, "
        "OSI_TipoMater = 'M', OSI_Local = '01'");
    // The purchase order expects 7 of P5. Its second line differs in shipping type C and leaves
    // the 70 out; approval is taken from the header, as both lines say Não.
    t.Movim("C1", "015", "status = 'N', pedfaturado = 'Não', ped_Aprovado = 'Sim', ID_Situacao = 43");
    t.Linha("C1", 1, "P5", "E", "C", "7", "1", "2026-03-10", "ped_Aprovado = 'Não', TipoExpedicao = 'N'");
    t.Linha("C1", 2, "P5", "E", "C", "70", "1", "2026-03-10", "ped_Aprovado = 'Não', TipoExpedicao = 'C'");
}

// Reserved and then expected quantity per material, in code order. Cases that share MontarReservas
// compare against it, so a change to those rows must be made here as well.
const char* const kReservasEsperadas =
    "P1 6.5000 0.0000,P2 4.0000 0.0000,P3 0.0000 6.0000,P4 0.0000 0.0000,P5 0.0000 7.0000,P6 0.0000 0.0000";

std::string Reservas(TestDatabase& db) {
    // Lists the materials that have a balance row; one that merely appears in movements is absent.
    return db.Scalar(
        "select group_concat(concat_ws(' ', Codigo, Saldo_Reservado, saldo_previsto) order by Codigo) from "
        "saldos");
}

TEST_F(TrabalhosEstoque, ReservasEPrevisoes) {
    MontarReservas(*this);
    const std::string chave = ChaveTrabalhoReservas("888");
    // Asserted because the key is cut after the user's three characters and the rest is read as a
    // number, which needs at least one digit.
    ASSERT_GE(chave.size(), 4u);
    EXPECT_EQ(chave.substr(0, 3), "888");
    EXPECT_LE(std::stoi(chave.substr(3)), 998);
    EXPECT_TRUE(ExecutarAcertoReservas(*link, chave));
    EXPECT_EQ(Reservas(db), kReservasEsperadas);
    // The job leaves both of its work tables empty once it is done.
    EXPECT_EQ(db.Scalar("select (select count(*) from acerta_ped_reservado) + "
                        "(select count(*) from acerta_ped_reservado_aux)"),
              "0");
    EXPECT_FALSE(link->InTransaction());
}

TEST_F(TrabalhosEstoque, ReservasQueFalhamDeixamSaldosELogam) {
    test::TempDir pasta;
    // Points the program's folder at a temporary one, so the log the job writes under LOG can be
    // read alone.
    DefinirPathApp(pasta.str());
    MontarReservas(*this);
    // P5 is one of six materials and is the one refused. The comparison with the earlier text
    // shows that the other five are undone with it.
    db.Exec(
        "create trigger falha_reserva before update on saldos for each row "
        "begin if new.Codigo = 'P5' then signal sqlstate '45000' set message_text = 'reserva recusada'; end "
        "if; end");
    const std::string antes = Reservas(db);
    EXPECT_FALSE(ExecutarAcertoReservas(*link, "888123"));
    EXPECT_EQ(Reservas(db), antes);
    EXPECT_EQ(db.Scalar("select count(*) from acerta_ped_reservado_aux"), "0");
    std::string log;
    for (const auto& f : std::filesystem::directory_iterator(pasta.path() / "LOG"))
        log += test::ReadFile(f.path());
    // One failure writes one line, carrying both the key of the run and the server's message.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("888123"), std::string::npos) << log;
    EXPECT_NE(log.find("reserva recusada"), std::string::npos) << log;
}

TEST_F(TrabalhosEstoque, DuasReservasEUmRealinhamentoAoMesmoTempo) {
    MontarReservas(*this);
    Movim("X2", "020");
    // P7 has no balance row, so it adds nothing to the reservation text compared below.
    Linha("X2", 1, "P7", "E", "E", "10", "5", "2026-03-10");
    std::vector<std::thread> ts;
    std::atomic<int> ok{0};
    // Each thread opens its own link, since one MySQL connection cannot serve two threads at a
    // time, and gives its run a separate key, 8880 or 8881.
    for (int i = 0; i < 2; ++i)
        ts.emplace_back([&, i] {
            test::TConexaoTeste c(db);
            ok += ExecutarAcertoReservas(c, "888" + std::to_string(i)) ? 1 : 0;
        });
    ts.emplace_back([&] {
        test::TConexaoTeste c(db);
        // The realignment adds the number of materials done, here 1 at most, so three clean runs
        // sum to 3.
        ok += ExecutarRealinhamento(c, "X9", "888", {Mat("P7")}, avisos);
    });
    for (auto& t : ts) t.join();
    EXPECT_GE(ok.load(), 2);  // a run that loses a deadlock is undone
    EXPECT_EQ(Reservas(db), kReservasEsperadas);
    // The cost job either realigned the line or lost a deadlock and said so.
    if (avisos.Textos().empty()) {
        EXPECT_EQ(Valores("X2", 1), "5.000000 10.0000 5.000000 5.000000 0.000000 0.0000");
    } else {
        EXPECT_EQ(db.Scalar("select count(*) from AnaliseThreads"), "1");
    }
}

// Eight terminals finish a sale at once on the same products: each sale's
// two jobs run together with the other seven, and every one ends done.
TEST_F(TrabalhosEstoque, OitoVendasAoMesmoTempoTerminamTodosOsTrabalhos) {
    MontarReservas(*this);
    constexpr int kVendas = 8;
    const std::vector<TMaterialMovido> materiais = {Mat("P7"), Mat("P8"), Mat("P9")};
    for (const TMaterialMovido& m : materiais) Saldos(m.Material, "0", "0");
    for (int i = 0; i < kVendas; ++i) {
        const std::string x = "S" + std::to_string(i);
        Movim(x, "020");
        for (int m = 0; m < 3; ++m)
            Linha(x, m + 1, materiais[m].Material, "S", "V", "1", "1", "2026-03-1" + std::to_string(m));
    }
    std::vector<std::thread> ts;
    std::atomic<int> reservas{0}, realinhados{0};
    for (int i = 0; i < kVendas; ++i)
        ts.emplace_back([&, i] {
            test::TConexaoTeste c(db);
            // Even sales run the cost job first and odd ones the reservations, so the two kinds
            // compete for the same balance rows from the start.
            if (i % 2 == 0) {
                realinhados += ExecutarRealinhamento(c, "S" + std::to_string(i), "888", materiais, avisos);
                reservas += ExecutarAcertoReservas(c, "888" + std::to_string(i)) ? 1 : 0;
            } else {
                reservas += ExecutarAcertoReservas(c, "888" + std::to_string(i)) ? 1 : 0;
                realinhados += ExecutarRealinhamento(c, "S" + std::to_string(i), "888", materiais, avisos);
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(reservas.load(), kVendas);
    // No lost deadlock is accepted here, unlike in the case above: the eight runs must realign
    // three materials each, 24 in total.
    EXPECT_EQ(realinhados.load(), kVendas * 3);
    EXPECT_TRUE(avisos.Textos().empty()) << ::testing::PrintToString(avisos.Textos());
    EXPECT_EQ(db.Scalar("select count(*) from AnaliseThreads"), "0");
    EXPECT_EQ(Reservas(db),
              std::string(kReservasEsperadas) + ",P7 0.0000 0.0000,P8 0.0000 0.0000,P9 0.0000 0.0000");
    // Whichever run comes last must have seen the lines of the eight sales: 0 - 8 x 1 = -8. A
    // stale read would leave a balance computed from older figures.
    EXPECT_EQ(
        db.Scalar("select group_concat(concat_ws(' ', Codigo, Saldo_Atual) order by Codigo) from saldos "
                  "where Codigo in ('P7', 'P8', 'P9')"),
        "P7 -8.0000,P8 -8.0000,P9 -8.0000");
}

// A deadlock the server reports once (the counter sits in a table outside
// the transaction, so the rollback keeps it) is run again and succeeds.
TEST_F(TrabalhosEstoque, DeadlockUmaVezERepetidoESucede) {
    struct Caso {
        const char* nome;
        std::function<bool(TrabalhosEstoque&)> rodar;
    } casos[] = {
        {"reservas", [](TrabalhosEstoque& t) { return ExecutarAcertoReservas(*t.link, "888321"); }},
        {"custos", [](TrabalhosEstoque& t) { return t.Realinhar({Mat("P1")}) == 1; }},
    };
    Saldos("P1", "10", "4");
    Movim("X2", "020");
    Linha("X2", 1, "P1", "E", "E", "10", "5", "2026-03-10");
    // The first balance update sets the counter and fails with the server's own deadlock code,
    // 1213. The next attempt finds 1 and goes through. In a transactional table the rollback would
    // put the counter back to 0 and each retry would fail again.
    db.Exec(
        "create table deadlocks (n int) engine=MyISAM; insert into deadlocks values (0);"
        "create trigger deadlock_uma_vez before update on saldos for each row begin "
        "if (select n from deadlocks) = 0 then update deadlocks set n = 1; "
        "signal sqlstate '40001' set mysql_errno = 1213, message_text = 'Deadlock found (teste)'; "
        "end if; end");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Rearmed for each job, so the 1 read afterwards shows that this job did meet the
        // deadlock.
        db.Exec("update deadlocks set n = 0");
        EXPECT_TRUE(k.rodar(*this));
        EXPECT_EQ(db.Scalar("select n from deadlocks"), "1");
        EXPECT_FALSE(link->InTransaction());
    }
    EXPECT_TRUE(avisos.Textos().empty()) << ::testing::PrintToString(avisos.Textos());
    EXPECT_EQ(db.Scalar("select count(*) from AnaliseThreads"), "0");
    EXPECT_EQ(db.Scalar("select concat_ws(' ', Saldo_Atual, processado, Saldo_Reservado) from saldos"),
              "20.0000 True 0.0000");
}

TEST_F(TrabalhosEstoque, IniciarNaoEsperaETrabalhaNaSuaCopia) {
    Saldos("P1", "10", "4");
    Saldos("P9", "10", "4");
    Movim("X2", "020");
    Linha("X2", 1, "P1", "E", "E", "10", "5", "2026-03-10");
    Linha("X2", 2, "P9", "E", "E", "10", "5", "2026-03-10");
    TDefinicaoPool def;
    def.Params = test::ParametrosDe(db);
    auto pool = std::make_shared<TPoolConexoes>(def);

    // Another link holds the material's saldos row.
    test::TConexaoTeste trava(db);
    trava.StartTransaction();
    trava.Executar("select * from saldos where Codigo = 'P1' for update");

    TMemTable mt("mtProcMater");
    mt.AddFieldDef("Material", TFieldType::ftString, 20);
    mt.AddFieldDef("Filial", TFieldType::ftString, 2);
    mt.AddFieldDef("Local", TFieldType::ftString, 2);
    mt.AddFieldDef("Data", TFieldType::ftDate);
    mt.CreateDataSet();
    auto acrescentar = [&](const char* material) {
        mt.Append();
        mt.FieldByName("Material").SetAsString(material);
        mt.FieldByName("Filial").SetAsString("01");
        mt.FieldByName("Local").SetAsString("01");
        mt.FieldByName("Data").SetValue(EncodeDate(2026, 3, 10));
        mt.Post();
    };
    acrescentar("P1");
    // Shared ownership, because the start call returns while the job still has warnings to give.
    auto avisosJob = std::make_shared<TAvisosGravados>();
    const auto t0 = std::chrono::steady_clock::now();
    // The materials are copied out of the table before the job starts. The call must return within
    // the 200 ms allowed for both starts, although the lock keeps the work from finishing.
    IniciarRealinhamento(pool, "X9", "888", CopiarMateriaisMovidos(mt), avisosJob);
    IniciarAcertoReservas(pool, "888");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    // The table now holds P9 instead of P1. A job reading it later would realign P9, which the
    // checks after the lock is released would show.
    mt.EmptyDataSet();
    acrescentar("P9");

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(db.Scalar("select count(*) from saldos where processado = 'True'"), "0");
    trava.Rollback();
    // Polls instead of sleeping a fixed time: it ends as soon as the balance is marked and gives
    // up after 20 seconds. The wait for the pool further down shares this limit.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (db.Scalar("select count(*) from saldos where processado = 'True'") == "0" &&
           std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(db.Scalar("select group_concat(Codigo) from saldos where processado = 'True'"), "P1");
    EXPECT_EQ(Valores("X2", 2), "");
    EXPECT_TRUE(avisosJob->Textos().empty());
    // Both jobs give their links back.
    while ((pool->Abertas() != pool->Ociosas()) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Open and idle links are equal when none is still lent out.
    EXPECT_EQ(pool->Abertas(), pool->Ociosas());
}

TEST_F(TrabalhosEstoque, ProgramaQueTerminaComTrabalhoEsperando) {
    Saldos("P1", "10", "4");
    Movim("X2", "020");
    Linha("X2", 1, "P1", "E", "E", "10", "5", "2026-03-10");
    // Holds the balance row so that the job inside the started program cannot finish before that
    // program leaves main.
    test::TConexaoTeste trava(db);
    trava.StartTransaction();
    trava.Executar("select * from saldos where Codigo = 'P1' for update");
    // Counts the server's links on this database. Taken before the program starts, the figure
    // already includes this case's own links.
    const std::string links =
        "select count(*) from information_schema.processlist where db = '" + db.name() + "'";
    const std::string antes = db.Scalar(links);
    // Starts at -1, so a command that never reports a status cannot pass for a clean end.
    int status = -1;
    const std::string saida =
        test::RunCommand(std::string(PDV_TRABALHO_SAIDA) + " " + db.name() + " 2>&1", &status);
    EXPECT_EQ(status, 0) << saida;
    // Released after the program has ended: a job still alive on the server would now get the row
    // and could write its results.
    trava.Rollback();
    // The job's link went with the process and its transaction with it.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The server may take a moment to drop the dead link, so the count is polled until it is back
    // at its earlier value.
    while (db.Scalar(links) != antes && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The line and the balance are both untouched, so the interrupted job left no partial result.
    EXPECT_EQ(Valores("X2", 1), "");
    EXPECT_EQ(db.Scalar("select count(*) from saldos where processado = 'True'"), "0");
}

}  // namespace
}  // namespace pdv

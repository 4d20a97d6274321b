// Figures of the stock worker jobs (not a test): the reservation job on a
// store-sized fixture (20,000 saldos rows, 50,000 movement lines), the cost
// job for one material of 2,000 lines, and the time the starters take to
// return. Run under scripts/lib/mariadb.sh's server.
#include <cstdio>
#include <memory>
#include <thread>

#include "app/core/venda/trabalhos_estoque.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/medidas.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/support/piso_rsa.h"

using namespace pdv;
using Relogio = test::RelogioMedida;
using test::Ms;

// Fills a scratch database with stock movements, runs the reservation job and the cost job
// directly on one connection and times each, then times only the calls that hand the same jobs to
// a connection pool. The figures go to standard output; a failed reservation job shows in its
// printed line, not in the exit code. The runs share one database, so their order counts: the
// first cost run writes the costs that leave the second with nothing to write.
int main() {
    test::ImprimirPiso(test::MsAssinaturaRSA2048());
    IniciarBibliotecaMySQL();
    test::TestDatabase db;
    db.LoadSchema(false);
    db.Exec(
        "insert into saldos (Filial, Local, Codigo, Saldo_Implantacao, Custo) "
        "select '01', '01', concat('B', seq), 100, 2 from seq_1_to_20000;"
        // 5,000 movements of 10 lines: customer orders, production orders and purchases
        "insert into movim (xref, filial, local, tipomov, ID_Situacao, OFStatus, status, pedfaturado, "
        "ped_Aprovado) "
        "select lpad(seq, 8, '0'), '01', '01', elt(1 + seq % 4, '010', '160', '015', '020'), "
        "elt(1 + seq % 4, 5, 0, 43, 0), 'Em Fabricação', 'N', 'Não', 'Sim' from seq_1_to_5000;"
        "insert into movimmater (xref, item, filial, local, codigo, tipo, sistema, qtde, PrecoCusto, "
        "unitario, data, "
        "ItemSaida, Movimenta_Estoque, status, ControlaEstoque, ped_Aprovado, TipoExpedicao) "
        "select lpad(m.seq, 8, '0'), i.seq, '01', '01', concat('B', 1 + (m.seq * 10 + i.seq) % 20000), "
        "if(i.seq % 2, 'S', 'E'), 'E', 1 + i.seq, 3, 3, '2026-03-10', 'M', 'True', 'N', 'Sim', "
        "if(m.seq % 4 = 2, 'Não', 'Sim'), if(m.seq % 4 = 2, 'N', 'A') "
        "from seq_1_to_5000 m join seq_1_to_10 i;"
        // one material of 2,000 lines
        "insert into movim (xref, filial, local, tipomov) values ('M0000001', '01', '01', '020');"
        "insert into movimmater (xref, item, filial, local, codigo, tipo, sistema, qtde, PrecoCusto, "
        "unitario, data, "
        "ItemSaida, Movimenta_Estoque, status, ControlaEstoque) "
        "select 'M0000001', seq, '01', '01', 'C1', if(seq % 3 = 0, 'S', 'E'), 'E', 2, 1 + seq % 7, 1, "
        "date_add('2026-01-01', interval seq % 300 day), 'M', 'True', 'N', 'Sim' from seq_1_to_2000;"
        "insert into saldos (Filial, Local, Codigo, Saldo_Implantacao, Custo) values ('01', '01', 'C1', 0, "
        "0)");

    test::TConexaoTeste link(db);
    auto t0 = Relogio::now();
    const bool ok = ExecutarAcertoReservas(link, ChaveTrabalhoReservas("888"));
    std::printf("reservation job, 20,000 saldos rows / 50,000 lines: %.0f ms (%s)\n", Ms(t0),
                ok ? "ok" : "failed");

    test::TMensagensRoteiro avisos;
    t0 = Relogio::now();
    // The start date is the earliest date among C1's lines, so the run covers all 2,000 of them. A
    // later date would shorten the work being measured.
    ExecutarRealinhamento(link, "X9", "888", {{"C1", "01", "01", EncodeDate(2026, 1, 1)}}, avisos);
    std::printf("cost job, one material of 2,000 lines (all written): %.0f ms\n", Ms(t0));
    t0 = Relogio::now();
    ExecutarRealinhamento(link, "X9", "888", {{"C1", "01", "01", EncodeDate(2026, 1, 1)}}, avisos);
    std::printf("cost job again (nothing to write): %.0f ms\n", Ms(t0));

    TDefinicaoPool def;
    def.Params = test::ParametrosDe(db);
    auto pool = std::make_shared<TPoolConexoes>(def);
    t0 = Relogio::now();
    IniciarRealinhamento(pool, "X9", "888", {{"C1", "01", "01", EncodeDate(2026, 1, 1)}},
                         std::make_shared<test::TMensagensRoteiro>());
    // Taken before the second starter is called, so that each figure holds one call only.
    const double ms1 = Ms(t0);
    t0 = Relogio::now();
    IniciarAcertoReservas(pool, "888");
    const double ms2 = Ms(t0);
    std::printf("starters return in %.3f ms (cost) and %.3f ms (reservations)\n", ms1, ms2);
    // Let both jobs end before the database goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (pool->Abertas() != pool->Ociosas()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Open and idle connections are equal when the jobs have given theirs back, but also before a
    // job has taken one. The fixed 200 ms pause comes before the loop for that second case.
    return 0;
}

/*
 * Runs the connection pool against a real server: its size limit and wait, the closing of idle
 * links, the rollback of work left open, its destruction while a link is lent, and use by several
 * threads. A link is borrowed with Adquirir and goes back when its handle is destroyed, so the
 * scopes in these tests decide when that happens. Where it matters, the server's own process list
 * confirms what the pool reports about itself.
 */
#include "app/core/dados/pool_conexoes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using Relogio = std::chrono::steady_clock;
using test::TestDatabase;

// Sets nothing but the connection parameters. The pool's name, limit and waiting time stay at
// their defaults, and the tests below rely on those.
TDefinicaoPool Definicao(const TestDatabase& db) {
    TDefinicaoPool d;
    d.Params = test::ParametrosDe(db);
    return d;
}

// Counts how many of the given links the server still knows. The ids are joined into one list, so
// 5 and 7 become "5,7". At least one id is needed, because an empty "in ()" is not valid MySQL.
int64_t LinksNoServidor(TestDatabase& db, const std::vector<unsigned long>& ids) {
    std::string lista;
    for (auto id : ids) lista += (lista.empty() ? "" : ",") + std::to_string(id);
    return std::stoll(
        db.Scalar("select count(*) from information_schema.processlist where id in (" + lista + ")"));
}

TEST(PoolConexoes, OTrigesimoPrimeiroPedidoEsperaEFalha) {
    TestDatabase db;
    EXPECT_EQ(TDefinicaoPool{}.EsperaMaximaMs, 10000);
    EXPECT_EQ(TDefinicaoPool{}.Maximo, 30);
    TDefinicaoPool def = Definicao(db);
    // Shortens the default wait of 10 seconds so that the request bound to fail costs 400 ms.
    def.EsperaMaximaMs = 400;
    TPoolConexoes pool(def);
    std::vector<TPoolConexoes::THandle> handles;
    for (int i = 0; i < 30; ++i) handles.push_back(pool.Adquirir());
    EXPECT_EQ(pool.Abertas(), 30);
    const auto t0 = Relogio::now();
    try {
        pool.Adquirir();
        FAIL() << "the 31st link must not be made";
    } catch (const EDatabaseError& e) {
        // The failure must come after the full wait, since an immediate refusal would give a
        // returning link no chance.
        EXPECT_GE(Relogio::now() - t0, std::chrono::milliseconds(400));
        EXPECT_NE(std::string(e.what()).find("\"MySQL_Pooled\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(pool.Abertas(), 30);

    // A link returned while another waits goes to the one waiting.
    std::thread devolve([&] {
        // The 100 ms let the main thread start waiting first, and stay well below the 400 ms after
        // which its request would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        handles.pop_back();
    });
    auto h = pool.Adquirir();
    devolve.join();
    EXPECT_EQ(h->Executar("select 1").Linhas[0][0].AsInteger(), 1);
    // Still 30: the waiting request got the returned link instead of opening another one.
    EXPECT_EQ(pool.Abertas(), 30);
}

TEST(PoolConexoes, LinkOciosoFechaDepoisDeTresSegundos) {
    TestDatabase db;
    TPoolConexoes pool(Definicao(db));
    std::vector<unsigned long> ids;
    {
        auto a = pool.Adquirir();
        auto b = pool.Adquirir();
        a->Executar("select 1");
        b->Executar("select 1");
        // The ids are taken while the handles are held, so the server can still be asked about
        // these links after they go back.
        ids = {a->IdServidor(), b->IdServidor()};
    }
    const auto devolvidas = Relogio::now();
    EXPECT_EQ(pool.Ociosas(), 2);
    EXPECT_EQ(LinksNoServidor(db, ids), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // Not before its expiry; on a loaded machine the sleep may overrun, and
    // then there is nothing to say about this moment.
    const int ociosas = pool.Ociosas();
    // The count is read before the clock. If less than 2800 ms have passed even now, the count was
    // taken before the 3-second expiry and must still be 2.
    if (Relogio::now() - devolvidas < std::chrono::milliseconds(2800)) {
        EXPECT_EQ(ociosas, 2);
    }
    // Polls up to a deadline instead of sleeping a fixed time. It waits for the server too,
    // because its process list may drop a link slightly after the client closed it.
    const auto limite = Relogio::now() + std::chrono::seconds(8);
    while ((pool.Abertas() > 0 || LinksNoServidor(db, ids) > 0) && Relogio::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pool.Abertas(), 0);
    EXPECT_EQ(LinksNoServidor(db, ids), 0);
}

TEST(PoolConexoes, HandleDevolvidoComTransacaoAbertaEDesfeito) {
    TestDatabase db;
    db.Exec("create table t (id int primary key) engine=InnoDB");
    TPoolConexoes pool(Definicao(db));
    unsigned long id = 0;
    {
        auto h = pool.Adquirir();
        id = h->IdServidor();
        h->StartTransaction();
        h->ExecSQL("insert into t values (1)");
    }
    // The equal server id proves this is the link that was returned in mid-transaction, so the two
    // state checks below speak about that link and not about a new one.
    auto h = pool.Adquirir();
    EXPECT_EQ(h->IdServidor(), id);  // the same link came back
    EXPECT_FALSE(h->InTransaction());
    EXPECT_EQ(db.Scalar("select count(*) from t"), "0");
}

TEST(PoolConexoes, TrabalhoQueSobreviveAoPoolNaoTocaMemoriaLiberada) {
    TestDatabase db;
    auto pool = std::make_shared<TPoolConexoes>(Definicao(db));
    TPoolConexoes::Registrar(pool);
    std::atomic<bool> pegou{false};
    // The job takes its own shared pointer to the pool and drops it once it holds a link; the
    // lambda is mutable for that reset. The flag is raised afterwards, so the main thread tears
    // the pool down while just the handle is left.
    std::thread job([p = TPoolConexoes::Procurar("MySQL_Pooled"), &pegou]() mutable {
        auto h = p->Adquirir();
        p.reset();
        pegou = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        h->Executar("select 1");
    });
    while (!pegou) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TPoolConexoes::Remover("MySQL_Pooled");
    pool->Fechar();
    // Releases the test's own reference while the job is still in its 200 ms sleep. The query that
    // follows in the job therefore runs on a handle that outlives the pool's owners.
    pool.reset();
    job.join();
    EXPECT_EQ(TPoolConexoes::Procurar("MySQL_Pooled"), nullptr);
}

TEST(PoolConexoes, TrabalhadoresEmParalelo) {
    TestDatabase db;
    db.Exec("create table t (id int primary key) engine=InnoDB");
    TPoolConexoes pool(Definicao(db));
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&, i] {
            for (int j = 0; j < 10; ++j) {
                auto h = pool.Adquirir();
                TParams p;
                // Keeps the keys distinct across threads: worker 3 on pass 7 inserts 307. A
                // repeated key would break the primary key, and 8 workers with 10 rows give the 80
                // counted below.
                p.CreateParam("ID") = i * 100 + j;
                h->ExecSQL("insert into t values (:ID)", p);
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(db.Scalar("select count(*) from t"), "80");
    // A worker holds one handle at a time, so eight workers can need no more than eight links.
    EXPECT_LE(pool.Abertas(), 8);
}

}  // namespace
}  // namespace pdv

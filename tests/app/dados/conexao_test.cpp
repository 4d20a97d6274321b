/*
 * Runs the connection class against a live database server and checks what the server itself
 * reports or stores. Tests start from a TestDatabase and open one or two connections on it, the
 * second acting as an outside witness that sees only committed rows, or as the session that kills
 * the first. Lost links come in two forms: Matar has the server end a session, and
 * TRepasseCongelavel keeps the link open but silent. Both lead to the same rule: outside a
 * transaction the next statement gets a new link, while inside one statements fail until the
 * transaction is ended.
 */
#include "app/core/dados/conexao.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using test::TConexaoTeste;
using test::TestDatabase;

TEST(Conexao, SessaoEmTcpUtf8mb4EstritaComAutocommit) {
    TestDatabase db;
    TConexaoTeste c(db);
    auto r = c.Executar(
        "select @@character_set_client, @@character_set_results, @@sql_mode, @@autocommit, "
        "(select host from information_schema.processlist where id = connection_id())");
    ASSERT_EQ(r.Linhas.size(), 1u);
    EXPECT_EQ(r.Linhas[0][0].AsString(), "utf8mb4");
    EXPECT_EQ(r.Linhas[0][1].AsString(), "utf8mb4");
    EXPECT_NE(r.Linhas[0][2].AsString().find("STRICT_ALL_TABLES"), std::string::npos);
    EXPECT_EQ(r.Linhas[0][3].AsInteger(), 1);
    // rfind starting at position 0 can match only at the start, so this is a prefix test. The
    // server lists a TCP session as host:port, while a Unix socket session has no port.
    EXPECT_EQ(r.Linhas[0][4].AsString().rfind("127.0.0.1:", 0), 0u);
}

// The MySQL client library takes the name "localhost" as a request for the Unix socket and then
// ignores the port, so this name needs its own test. Reaching another server shows up in @@port,
// and using the socket shows up as a host without a colon.
TEST(Conexao, LocalhostTambemVaiPorTcpNaPortaConfigurada) {
    TestDatabase db;
    TConexao c;
    c.Params = test::ParametrosDe(db);
    c.Params.Servidor = "localhost";
    c.Open();
    auto r = c.Executar(
        "select @@port, (select host from information_schema.processlist where id = connection_id())");
    EXPECT_EQ(r.Linhas[0][0].AsString(), std::to_string(db.server().port));
    EXPECT_NE(r.Linhas[0][1].AsString().find(':'), std::string::npos);
}

TEST(Conexao, ParametrosNomeadosRepetidosETiposDeColuna) {
    TestDatabase db;
    TConexaoTeste c(db);
    c.ExecSQL(
        "create table t (id int primary key, nome varchar(10) not null, preco decimal(21,10), vl "
        "decimal(15,2), "
        "dt date, dh datetime, hr time, xml longtext, b blob, f double)");
    TParams p;
    p.CreateParam("ID") = 7;
    p.CreateParam("NOME") = "Não, ação";
    p.CreateParam("PRECO") = TDecimal10::FromString("12345678901.0123456789");
    p.CreateParam("VL") = Currency::FromString("10.5");
    // This one value feeds three columns in the insert. The date column keeps 2026-03-04, the
    // datetime column keeps all of it, and the time column keeps 05:06:07.
    p.CreateParam("DH") = EncodeDateTime(2026, 3, 4, 5, 6, 7);
    // The length is given because the first byte is zero: built from the bare literal, the string
    // would end there and be empty.
    std::string bytes("\x00\xff\x80x", 4);
    p.CreateParam("B", TFieldType::ftBlob) = bytes;
    c.ExecSQL(
        "insert into t (id, nome, preco, vl, dt, dh, hr, b, f) values (:ID, :NOME, :PRECO, :VL, :DH, :DH, "
        ":DH, :B, 0.5)",
        p);
    // "and" binds tighter than "or", so this reads (id = 7 and nome matches) or id = 1007, and
    // only the first part finds the row. The markers run ID, NOME, ID while p also holds names the
    // statement doesn't use, so values must be matched by name and not by their position in p.
    auto r = c.Executar("select * from t where id = :ID and nome = :NOME or id = :ID + 1000", p);
    ASSERT_EQ(r.Linhas.size(), 1u);
    const auto& l = r.Linhas[0];
    const auto& col = r.Colunas;
    EXPECT_EQ(col[0].Tipo, TFieldType::ftInteger);
    EXPECT_TRUE(col[0].ChavePrimaria);
    EXPECT_EQ(col[1].Tipo, TFieldType::ftString);
    // The size is in characters, not bytes: varchar(10) in utf8mb4 may take 40 bytes, and the 9
    // characters stored here already take 12.
    EXPECT_EQ(col[1].Tamanho, 10);
    EXPECT_TRUE(col[1].NaoNulo);
    EXPECT_EQ(col[1].TabelaOriginal, "t");
    EXPECT_EQ(col[2].Tipo, TFieldType::ftBCD);
    EXPECT_EQ(col[2].Precisao, 21);
    EXPECT_EQ(col[2].Escala, 10);
    EXPECT_EQ(col[7].Tipo, TFieldType::ftMemo);
    EXPECT_EQ(col[8].Tipo, TFieldType::ftBlob);
    EXPECT_EQ(l[1].AsString(), "Não, ação");
    // The held type is asserted before the value. The number fills decimal(21,10) exactly, with 11
    // digits before the point and 10 after, which is more than a double can carry.
    ASSERT_TRUE(l[2].Is<TDecimal10>());
    EXPECT_EQ(l[2].AsDecimal10().ToString(), "12345678901.0123456789");
    ASSERT_TRUE(l[3].Is<Currency>());
    EXPECT_EQ(l[3].AsCurrency(), Currency::FromString("10.5"));
    EXPECT_EQ(l[4].AsDateTime(), EncodeDate(2026, 3, 4));
    EXPECT_EQ(l[5].AsDateTime(), EncodeDateTime(2026, 3, 4, 5, 6, 7));
    EXPECT_EQ(l[6].AsDateTime(), EncodeTime(5, 6, 7));
    // The insert leaves xml out, so the column must come back as null and not as empty text.
    EXPECT_TRUE(l[7].IsNull());
    EXPECT_EQ(l[8].AsString(), bytes);
    EXPECT_EQ(l[9].AsFloat(), 0.5);
}

TEST(Conexao, ValoresHostisSaoGravadosEComparadosLiteralmente) {
    TestDatabase db;
    TConexaoTeste c(db);
    c.ExecSQL("create table t (id int primary key, nome varchar(60))");
    // The first two texts would end a quoted literal early if pasted into the SQL. The third mixes
    // a backslash, both quotes and a backtick with :ID, which is also a parameter name in the
    // insert and must stay plain text.
    const char* hostis[] = {"x' OR '1'='1", "'); DROP TABLE t; --", "\\' :ID \" `"};
    int id = 0;
    for (const char* h : hostis) {
        TParams p;
        p.CreateParam("ID") = ++id;
        p.CreateParam("NOME") = h;
        c.ExecSQL("insert into t values (:ID, :NOME)", p);
    }
    // Looking each text up by itself tests the comparison as well as the storage. Were the first
    // one read as SQL, its condition would hold for all three rows instead of one.
    for (const char* h : hostis) {
        TParams p;
        p.CreateParam("NOME") = h;
        auto r = c.Executar("select nome from t where nome = :NOME", p);
        ASSERT_EQ(r.Linhas.size(), 1u) << h;
        EXPECT_EQ(r.Linhas[0][0].AsString(), h);
    }
    EXPECT_EQ(c.Executar("select count(*) from t").Linhas[0][0].AsInteger(), 3);
}

TEST(Conexao, TextoLongoVoltaInteiro) {
    TestDatabase db;
    TConexaoTeste c(db);
    c.ExecSQL("create table t (id int primary key, xml longtext)");
    std::string grande;
    while (grande.size() < 5 * 1024 * 1024) grande += "<det nItem=\"1\">Não, ação ç</det>";
    TParams p;
    p.CreateParam("X") = grande;
    c.ExecSQL("insert into t values (1, :X)", p);
    // The short column after the long one shows that reading several megabytes doesn't disturb the
    // column that follows.
    auto r = c.Executar("select xml, 'curto' from t");
    EXPECT_EQ(r.Linhas[0][0].AsString().size(), grande.size());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of text; the size
    // check above gives the readable failure.
    EXPECT_TRUE(r.Linhas[0][0].AsString() == grande);
    EXPECT_EQ(r.Linhas[0][1].AsString(), "curto");
}

// One cached statement run again and again while its parameter turns null,
// a number, a text that grows past its buffer and shrinks, a date: each run
// stores what it was given.
TEST(Conexao, StatementEmCacheLigaCadaValorNovoDoParametro) {
    TestDatabase db;
    TConexaoTeste c(db);
    c.ExecSQL("create table t (id int primary key, v text)");
    const std::string longo(5000, 'x');
    // Each pair holds the value bound and the text expected back; for a null the text is not
    // compared. The order matters: "ab" right after 5000 characters would expose a stale length,
    // and the value after each null would expose a null flag left set.
    const std::vector<std::pair<TValor, std::string>> casos = {
        {TValor(), ""},
        {TValor(int64_t{42}), "42"},
        {TValor(std::string("curto")), "curto"},
        {TValor(std::string("doze letras!")), "doze letras!"},
        {TValor(longo), longo},
        {TValor(std::string("ab")), "ab"},
        {TValor(), ""},
        {TValor(0.5), "0.5"},
        {TValor(std::string("")), ""},
        {TValor(Currency::FromString("10.25")), "10.25"},
        {TValor(EncodeDate(2026, 3, 4)), "2026-03-04 00:00:00"},
    };
    int id = 0;
    for (const auto& [valor, _] : casos) {
        TParams p;
        p.CreateParam("ID") = ++id;
        p.CreateParam("V") = valor;
        c.ExecSQL("insert into t values (:ID, :V)", p);
    }
    auto r = c.Executar("select v from t order by id");
    ASSERT_EQ(r.Linhas.size(), casos.size());
    // Ids start at 1 and follow the list, so row i of the ordered result belongs to case i. Null
    // is checked apart from the text because the empty string must be stored as a value, not as
    // null.
    for (size_t i = 0; i < casos.size(); ++i) {
        EXPECT_EQ(r.Linhas[i][0].IsNull(), casos[i].first.IsNull()) << i;
        if (!casos[i].first.IsNull()) {
            EXPECT_EQ(r.Linhas[i][0].AsString(), casos[i].second) << i;
        }
    }
}

// Another program adds a column to a table, then drops one: the statement
// prepared before reads the table's columns as they now are, inside a
// transaction too, and the link goes on.
TEST(Conexao, StatementEmCacheSegueAsColunasDaTabelaAlterada) {
    TestDatabase db;
    TConexaoTeste c(db);
    db.Exec("create table t (id int primary key, v varchar(5)); insert into t values (1, 'a')");
    // The SQL text is the same on each call, so the later calls meet the statement already
    // prepared. Names and values are joined in column order, which makes a missing, extra or
    // shifted column visible; at(0) throws if no row comes back.
    auto colunas = [&] {
        const TResultadoSQL r = c.Executar("select * from t where id = 1");
        std::string s;
        for (size_t i = 0; i < r.Colunas.size(); ++i)
            s += r.Colunas[i].Nome + "=" + r.Linhas.at(0)[i].AsString() + " ";
        return s;
    };
    EXPECT_EQ(colunas(), "id=1 v=a ");
    db.Exec("alter table t add column w int default 7");
    EXPECT_EQ(colunas(), "id=1 v=a w=7 ");
    // The transaction has not read t yet when the column is dropped. Had it done so, it would hold
    // a metadata lock on t and the alter table would wait for it to end.
    c.StartTransaction();
    db.Exec("alter table t drop column v");
    EXPECT_EQ(colunas(), "id=1 w=7 ");
    c.Commit();
    EXPECT_EQ(c.Executar("select count(*) from t").Primeiro().AsInteger(), 1);
}

TEST(Conexao, ErroTrazNumeroESqlState) {
    TestDatabase db;
    TConexaoTeste c(db);
    c.ExecSQL("create table t (id int primary key)");
    c.ExecSQL("insert into t values (1)");
    try {
        c.ExecSQL("insert into t values (1)");
        FAIL();
    } catch (const EDatabaseError& e) {
        // 1062 is the server's duplicate key error, and 23000 is the SQLSTATE class for a broken
        // integrity constraint.
        EXPECT_EQ(e.ErrorCode(), 1062u);
        EXPECT_EQ(e.SQLState(), "23000");
        EXPECT_NE(std::string(e.what()).find("Duplicate"), std::string::npos);
    }
    EXPECT_THROW(c.Executar("select * from nao_existe"), EDatabaseError);
    // No parameters are passed, so :FALTA has no value; this must raise the same exception type as
    // an error from the server.
    EXPECT_THROW(c.Executar("select :FALTA"), EDatabaseError);
}

TEST(Conexao, TransacoesCommitRollbackEVazias) {
    TestDatabase db;
    TConexaoTeste c(db), outra(db);
    c.ExecSQL("create table t (id int primary key) engine=InnoDB");
    // With no transaction open, Commit and Rollback must both pass without an exception.
    c.Commit();
    c.Rollback();
    c.StartTransaction();
    // The refused second start must leave the first transaction open: the insert that follows is
    // still hidden from the other connection and undone by Rollback.
    EXPECT_THROW(c.StartTransaction(), EDatabaseError);
    c.ExecSQL("insert into t values (1)");
    EXPECT_EQ(outra.Executar("select count(*) from t").Linhas[0][0].AsInteger(), 0);
    c.Rollback();
    EXPECT_FALSE(c.InTransaction());
    c.StartTransaction();
    c.ExecSQL("insert into t values (2)");
    c.Commit();
    EXPECT_EQ(outra.Executar("select group_concat(id) from t").Linhas[0][0].AsString(), "2");
}

// Has carrasco end vitima's session, then polls until the server no longer lists it, because a
// kill only marks the session and returns before it is gone. Without the wait, the caller's next
// statement could still reach the old session. The wait is bounded at 200 rounds of 10 ms, about 2
// seconds plus query time, and returns either way. The two must be different connections, as
// carrasco goes on running queries.
void Matar(TConexao& vitima, TConexao& carrasco) {
    TParams p;
    p.CreateParam("ID") = static_cast<int64_t>(vitima.IdServidor());
    carrasco.ExecSQL("kill connection :ID", p);
    for (int i = 0; i < 200; ++i) {
        if (carrasco.Executar("select count(*) from information_schema.processlist where id = :ID", p)
                .Linhas[0][0]
                .AsInteger() == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(Conexao, LinkMortoForaDeTransacaoReconectaEReprepara) {
    TestDatabase db;
    TConexaoTeste c(db), outra(db);
    c.ExecSQL("create table t (id int primary key)");
    TParams p;
    p.CreateParam("ID") = 1;
    c.ExecSQL("insert into t values (:ID)", p);
    unsigned long antes = c.IdServidor();
    Matar(c, outra);
    p.ParamByName("ID") = 2;
    // A prepared statement lives in its session, so the one used for id 1 died with the link. This
    // call has to connect, prepare again and bind the new value; the final count of 2 shows the
    // row went in once.
    c.ExecSQL("insert into t values (:ID)", p);
    EXPECT_NE(c.IdServidor(), antes);
    EXPECT_EQ(c.Executar("select count(*) from t").Linhas[0][0].AsInteger(), 2);
}

TEST(Conexao, LinkMortoDentroDeTransacaoFalhaENadaFicaGravado) {
    TestDatabase db;
    TConexaoTeste c(db), outra(db);
    c.ExecSQL("create table t (id int primary key) engine=InnoDB");
    c.StartTransaction();
    c.ExecSQL("insert into t values (1)");
    Matar(c, outra);
    // The server undid row 1 when the session ended. Running this insert on a new link would
    // commit it alone, splitting the transaction, so it must fail instead of reconnecting.
    EXPECT_THROW(c.ExecSQL("insert into t values (2)"), EDatabaseError);
    // Nothing runs piecemeal until the caller rolls back.
    EXPECT_THROW(c.ExecSQL("insert into t values (3)"), EDatabaseError);
    // Commit reports the loss by throwing, yet it also ends the transaction, which is why the next
    // insert works. The final "4" shows that none of rows 1 to 3 was kept.
    EXPECT_THROW(c.Commit(), EDatabaseError);
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(outra.Executar("select count(*) from t").Linhas[0][0].AsInteger(), 0);
    c.ExecSQL("insert into t values (4)");
    EXPECT_EQ(outra.Executar("select group_concat(id) from t").Linhas[0][0].AsString(), "4");
}

TEST(Conexao, LinkPerdidoDuranteAExecucaoNaoRepete) {
    TestDatabase db;
    TConexaoTeste c(db), outra(db);
    c.ExecSQL("create table t (id int primary key)");
    // The 300 ms delay lets the insert reach its three second sleep, so the kill lands while the
    // statement is running rather than before it is sent.
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        TParams p;
        p.CreateParam("ID") = static_cast<int64_t>(c.IdServidor());
        outra.ExecSQL("kill connection :ID", p);
    });
    try {
        c.ExecSQL("insert into t select sleep(3) + 5");
        // ADD_FAILURE lets the test go on to the join. FAIL would return here and destroy a
        // joinable std::thread, which terminates the process.
        ADD_FAILURE() << "the statement should fail";
    } catch (const EDatabaseError& e) {
        // Which code arrives depends on timing: 1927 if the server's own "connection was killed"
        // message gets through, 2013 if the client only sees the link drop.
        EXPECT_TRUE(e.ErrorCode() == 2013 || e.ErrorCode() == 1927) << e.ErrorCode() << " " << e.what();
    }
    t.join();
    // A statement cut off midway may or may not have taken effect, so it must not be sent again. A
    // silent repeat would have succeeded and left a row here.
    EXPECT_EQ(c.Executar("select count(*) from t").Linhas[0][0].AsInteger(), 0);
}

TEST(Conexao, CacheDeStatementsRecomecaAposReconexao) {
    TestDatabase db;
    TConexaoTeste c(db), outra(db);
    for (int i = 0; i < 3; ++i) c.Executar("select 1");
    EXPECT_EQ(c.StatementsEmCache(), 1u);
    Matar(c, outra);
    EXPECT_EQ(c.Executar("select 1").Linhas[0][0].AsInteger(), 1);
    EXPECT_EQ(c.StatementsEmCache(), 1u);
}

// A loopback relay to the test's server that can stand still, as a stopped
// server does: while frozen it moves no byte either way. It thaws by itself
// after `limite`, so that a link without a deadline fails the test instead of
// hanging it.
class TRepasseCongelavel {
  public:
    // The port is left at zero so that the system picks a free one, and getsockname reads it back.
    // The thread starts last, once the listening socket it polls is ready.
    explicit TRepasseCongelavel(int portaDestino) : destino_(portaDestino) {
        ouvinte_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(ouvinte_, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(ouvinte_, 8) != 0 ||
            getsockname(ouvinte_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            throw std::runtime_error("repasse: sem porta");
        porta_ = ntohs(a.sin_port);
        laco_ = std::thread([this] { Laco(); });
    }
    // The join comes before the closes because Laco uses the sockets and pares_ without a lock.
    // Its waits last 20 ms at most, so it soon sees fim_.
    ~TRepasseCongelavel() {
        fim_ = true;
        laco_.join();
        for (auto [a, b] : pares_) close(a), close(b);
        close(ouvinte_);
    }
    int Porta() const { return porta_; }
    // Stores the moment of the thaw, not a flag, so the relay resumes even if nobody calls
    // Descongelar. Laco looks at it between rounds, so a round already under way may still pass
    // bytes on.
    void Congelar(std::chrono::milliseconds limite) { degelo_ = Agora() + limite.count(); }
    void Descongelar() { degelo_ = 0; }

  private:
    // The steady clock keeps changes to the system time from stretching or cutting a freeze.
    static int64_t Agora() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Laco() {
        while (!fim_) {
            if (Agora() < degelo_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            // Slot 0 is the listening socket; pair i takes slots 1 + 2i for the client and 2 + 2i
            // for the server. Pair 1, for example, is in slots 3 and 4.
            std::vector<pollfd> fds{{ouvinte_, POLLIN, 0}};
            for (auto [a, b] : pares_) fds.push_back({a, POLLIN, 0}), fds.push_back({b, POLLIN, 0});
            // The short time-out brings the loop back to fim_ and degelo_ even when there is no
            // traffic.
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            std::vector<std::pair<int, int>> vivos;
            for (size_t i = 0; i < pares_.size(); ++i) {
                bool aberto = true;
                for (size_t lado = 0; lado < 2 && aberto; ++lado) {
                    const pollfd& f = fds[1 + 2 * i + lado];
                    // Hang-ups and errors go on to recv too, since its result of zero or less is
                    // what marks the pair as closed.
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const int para = lado == 0 ? pares_[i].second : pares_[i].first;
                    char buf[65536];
                    const ssize_t n = recv(f.fd, buf, sizeof buf, 0);
                    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise
                    // SIGPIPE would end the whole test process.
                    aberto = n > 0 && send(para, buf, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
                }
                if (aberto) {
                    vivos.push_back(pares_[i]);
                } else {
                    // Both ends close together, so a connection lost on one side is seen on the
                    // other.
                    close(pares_[i].first);
                    close(pares_[i].second);
                }
            }
            pares_ = std::move(vivos);
            // Accepting comes after the pairs are handled, because a new pair has no slots in this
            // round's fds.
            if (fds[0].revents & POLLIN) Aceitar();
        }
    }
    void Aceitar() {
        const int cliente = accept(ouvinte_, nullptr, nullptr);
        const int servidor = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(destino_));
        if (connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(cliente);
            close(servidor);
            return;
        }
        // The client must come first: Laco takes the direction of each transfer from this order.
        pares_.emplace_back(cliente, servidor);
    }

    int ouvinte_ = -1, porta_ = 0, destino_ = 0;
    std::vector<std::pair<int, int>> pares_;
    // degelo_ and fim_ are atomic because the test's thread writes them while Laco reads them.
    std::atomic<int64_t> degelo_{0};
    std::atomic<bool> fim_{false};
    std::thread laco_;
};

// A server that stops answering ends the statement with the link's error
// once the read time-out passes; after it answers again the next statement
// runs on a new link. Inside a transaction the lost link still fails until
// the rollback.
TEST(Conexao, ServidorParadoEncerraAInstrucaoEAProximaFunciona) {
    TestDatabase db;
    TRepasseCongelavel repasse(db.server().port);
    TConexao c;
    c.Params = test::ParametrosDe(db);
    c.Params.Servidor = "127.0.0.1";
    c.Params.Porta = std::to_string(repasse.Porta());
    // One second is far below the 15 second freeze, so the error must come from this time-out.
    // Without it, the query would be answered after the thaw and reach ADD_FAILURE.
    c.Params.TempoLimiteLeituraEscritaSeg = 1;
    c.Open();
    c.ExecSQL("create table t (id int primary key) engine=InnoDB");

    for (const bool emTransacao : {false, true}) {
        if (emTransacao) c.StartTransaction();
        // Runs before the freeze so that the link is known to work and, in the second pass, the
        // transaction has a row to lose.
        c.ExecSQL(emTransacao ? "insert into t values (1)" : "select 1");
        const unsigned long antes = c.IdServidor();
        repasse.Congelar(std::chrono::seconds(15));
        try {
            c.Executar("select 2");
            ADD_FAILURE() << "the statement should end with the link's error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.ErrorCode(), 2013u) << e.what();
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        repasse.Descongelar();
        if (emTransacao) {
            // The relay already passes bytes again here, so this failure comes from the broken
            // transaction and not from the network.
            EXPECT_THROW(c.Executar("select 3"), EDatabaseError);
            c.Rollback();
        }
        EXPECT_EQ(c.Executar("select 3").Linhas[0][0].AsInteger(), 3) << emTransacao;
        EXPECT_NE(c.IdServidor(), antes);
    }
    EXPECT_EQ(c.Executar("select count(*) from t").Linhas[0][0].AsInteger(), 0);
}

TEST(Conexao, BeforeConnectPreencheOsParametrosACadaConexao) {
    TestDatabase db;
    TConexao c;
    int chamadas = 0;
    // Params stays untouched, so the connection can open only with what the handler writes into p.
    // Opening, closing and opening again must call it twice, once per connection.
    c.BeforeConnect = [&](TParametrosConexao& p) {
        ++chamadas;
        p = test::ParametrosDe(db);
    };
    c.Open();
    c.Close();
    c.Open();
    EXPECT_EQ(chamadas, 2);
}

}  // namespace
}  // namespace pdv

/*
 * Runs SQL on one MySQL link through a cache of prepared statements, and turns parameters and
 * results between the program's values and the library's buffers. Executar first checks the link,
 * then prepares or reuses the statement, binds, executes and fetches. A link found dead outside a
 * transaction is opened again unseen. Inside one, the loss is remembered in transacaoPerdida_ and
 * statements fail until Commit or Rollback ends the transaction, since a new link would not have
 * its earlier work. Prepared statements belong to the link, so both are discarded together.
 */
#include "app/core/dados/conexao.h"

#include <errmsg.h>
#include <malloc.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "app/core/dados/sql_parametros.h"
#include "app/core/dados/transacao.h"
#include "platform/ao_sair.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The session's mode: the server refuses what it would otherwise cut or
// bend (too long texts, invalid dates, division by zero).
constexpr const char* kSqlMode =
    "SET SESSION sql_mode = 'STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'";

// Prepared statements kept per link; the least recently used goes first.
constexpr size_t kMaxCache = 128;
// What is read of a text or blob column before its real length is known.
constexpr unsigned long kBufferInicial = 4096;

// Tells errors that end the link from errors of the statement alone. After one of the first kind
// the handle and its prepared statements are of no more use and are dropped.
bool LinkPerdido(unsigned codigo) {
    switch (codigo) {
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case CR_SERVER_LOST_EXTENDED:
        case ER_CONNECTION_KILLED:
        case ER_SERVER_SHUTDOWN:
        case 4031:  // disconnected by the server for inactivity
            return true;
        default:
            return false;
    }
}

unsigned LerPorta(const std::string& texto) {
    if (texto.empty()) return 3306;
    unsigned long v = 0;
    // Once v passes 65535 or meets a character that is no digit, it stays at 70000, so a long text
    // cannot overflow it. "12a4" goes 1, 12, 70000, 70000 and is refused; "03306" ends as 3306.
    for (char c : texto) {
        if (c < '0' || c > '9' || v > 65535)
            v = 70000;
        else
            v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v == 0 || v > 65535) throw EDatabaseError("Porta do servidor inválida: \"" + texto + "\"");
    return static_cast<unsigned>(v);
}

TFieldType TipoDaColuna(const MYSQL_FIELD& f) {
    // 63 is MySQL's binary character set. TEXT and BLOB columns share their type codes, so this is
    // what tells one from the other.
    const bool binario = f.charsetnr == 63;
    switch (f.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_YEAR:
            return TFieldType::ftInteger;
        case MYSQL_TYPE_LONG:
            // An unsigned INT reaches 4294967295, more than a signed 32-bit integer holds, so it
            // takes the larger type.
            return (f.flags & UNSIGNED_FLAG) ? TFieldType::ftLargeint : TFieldType::ftInteger;
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_BIT:
            return TFieldType::ftLargeint;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return TFieldType::ftBCD;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            return TFieldType::ftFloat;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return TFieldType::ftDate;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            return TFieldType::ftDateTime;
        case MYSQL_TYPE_TIME:
            return TFieldType::ftTime;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_JSON:
            return binario ? TFieldType::ftBlob : TFieldType::ftMemo;
        case MYSQL_TYPE_GEOMETRY:
            return TFieldType::ftBlob;
        default:
            return binario ? TFieldType::ftBlob : TFieldType::ftString;
    }
}

TColunaSQL DescreverColuna(const MYSQL_FIELD& f) {
    TColunaSQL c;
    c.Nome.assign(f.name, f.name_length);
    c.NomeOriginal.assign(f.org_name, f.org_name_length);
    c.TabelaOriginal.assign(f.org_table, f.org_table_length);
    c.Tipo = TipoDaColuna(f);
    c.NaoNulo = (f.flags & NOT_NULL_FLAG) != 0;
    c.ChavePrimaria = (f.flags & PRI_KEY_FLAG) != 0;
    c.AutoIncremento = (f.flags & AUTO_INCREMENT_FLAG) != 0;
    c.SemPadrao = (f.flags & NO_DEFAULT_VALUE_FLAG) != 0;
    if (c.Tipo == TFieldType::ftString) {
        unsigned maxlen = 1;
        if (const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(f.charsetnr)) maxlen = cs->char_maxlen;
        // The server gives the length in bytes of the link's character set: a VARCHAR(50) in
        // utf8mb4 arrives as 200 and, divided by 4, gives 50 characters.
        c.Tamanho = static_cast<int>(f.length / (maxlen ? maxlen : 1));
    } else if (c.Tipo == TFieldType::ftBCD) {
        c.Escala = static_cast<int>(f.decimals);
        // The length given for a decimal counts the point and the sign. A signed DECIMAL(10,2)
        // arrives as 12, less one for each gives 10; an unsigned one arrives as 11 and loses the
        // point alone.
        int p = static_cast<int>(f.length) - (f.decimals > 0 ? 1 : 0) - ((f.flags & UNSIGNED_FLAG) ? 0 : 1);
        c.Precisao = p > 0 ? p : 1;
    }
    return c;
}

MYSQL_TIME ParaMysqlTime(TDateTime dt, enum_mysql_timestamp_type tipo) {
    MYSQL_TIME t;
    std::memset(&t, 0, sizeof t);
    t.time_type = tipo;
    if (tipo == MYSQL_TIMESTAMP_TIME) {
        // Keeps the time of day and drops whole days. A negative remainder is moved into the day:
        // -3600000 becomes 82800000, which is 23:00.
        int64_t ms = dt.Milissegundos() % TDateTime::MsPorDia;
        if (ms < 0) ms += TDateTime::MsPorDia;
        t.hour = static_cast<unsigned>(ms / 3600000);
        t.minute = static_cast<unsigned>(ms / 60000 % 60);
        t.second = static_cast<unsigned>(ms / 1000 % 60);
        // The library counts microseconds here, so 250 ms are stored as 250000.
        t.second_part = static_cast<unsigned long>(ms % 1000) * 1000;
        return t;
    }
    TDataDecodificada d = DecodeDateTime(dt);
    t.year = static_cast<unsigned>(d.Ano);
    t.month = static_cast<unsigned>(d.Mes);
    t.day = static_cast<unsigned>(d.Dia);
    // For a plain date the time fields stay at the zeros set by memset.
    if (tipo == MYSQL_TIMESTAMP_DATETIME) {
        t.hour = static_cast<unsigned>(d.Hora);
        t.minute = static_cast<unsigned>(d.Minuto);
        t.second = static_cast<unsigned>(d.Segundo);
        t.second_part = static_cast<unsigned long>(d.Milissegundo) * 1000;
    }
    return t;
}

TValor DeMysqlTime(const MYSQL_TIME& t) {
    if (t.time_type == MYSQL_TIMESTAMP_TIME) {
        // A TIME column may pass 24 hours or be negative, so days are folded into the total: day 1
        // with 2:30 gives 26 h 30 min, or 95400000 ms. Anything finer than a millisecond is cut
        // off.
        int64_t ms = ((static_cast<int64_t>(t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
        ms = ms * 1000 + static_cast<int64_t>(t.second_part / 1000);
        return TDateTime::DeMilissegundos(t.neg ? -ms : ms);
    }
    // A zero or otherwise impossible date of older data reads as null.
    auto dt = TryEncodeDateTime(static_cast<int>(t.year), static_cast<int>(t.month), static_cast<int>(t.day),
                                static_cast<int>(t.hour), static_cast<int>(t.minute),
                                static_cast<int>(t.second), static_cast<int>(t.second_part / 1000));
    if (!dt) return TValor();
    return *dt;
}

// The storage of one bound parameter.
struct TBufferParam {
    // BindParam fills the members its chosen type needs and leaves pointers to them in the
    // MYSQL_BIND, so this storage must not move between the bind and the execute.
    int64_t i = 0;
    double d = 0;
    std::string s;
    MYSQL_TIME t{};
    unsigned long len = 0;
};

// Fills buf with the value and makes b describe it. The declared type of the parameter decides how
// the value is sent; when it is unknown, the type held by the value does.
void BindParam(MYSQL_BIND& b, TBufferParam& buf, const TParam& p) {
    std::memset(&b, 0, sizeof b);
    const TValor& v = p.Value;
    // Tested before the types, so a null is sent as NULL whatever type the parameter declares and
    // no conversion is tried on it.
    if (v.IsNull()) {
        b.buffer_type = MYSQL_TYPE_NULL;
        return;
    }
    TFieldType tipo = p.DataType;
    if (tipo == TFieldType::ftUnknown) {
        if (v.Is<int64_t>())
            tipo = TFieldType::ftLargeint;
        else if (v.Is<double>())
            tipo = TFieldType::ftFloat;
        else if (v.Is<Currency>() || v.Is<TDecimal10>())
            tipo = TFieldType::ftBCD;
        else if (v.Is<TDateTime>())
            tipo = TFieldType::ftDateTime;
        else
            tipo = TFieldType::ftString;
    }
    auto texto = [&](enum_field_types t, const std::string& s) {
        // Copied into the buffer already there, so that its address stays
        // as long as the text fits.
        buf.s.assign(s);
        buf.len = static_cast<unsigned long>(buf.s.size());
        b.buffer_type = t;
        b.buffer = buf.s.data();
        b.buffer_length = buf.len;
        b.length = &buf.len;
    };
    // Shared by the three date types; tt decides which parts of the value ParaMysqlTime keeps.
    auto data = [&](enum_field_types t, enum_mysql_timestamp_type tt) {
        buf.t = ParaMysqlTime(v.AsDateTime(), tt);
        b.buffer_type = t;
        b.buffer = &buf.t;
    };
    switch (tipo) {
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            buf.i = v.AsLargeInt();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &buf.i;
            break;
        case TFieldType::ftFloat:
            buf.d = v.AsFloat();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &buf.d;
            break;
        case TFieldType::ftBCD:
            // Decimals travel as text, which keeps their digits exact; as a double, 0.10 would
            // already be an approximation.
            if (v.Is<Currency>())
                texto(MYSQL_TYPE_NEWDECIMAL, std::get<Currency>(v.Dado()).ToStringCompacto());
            else
                texto(MYSQL_TYPE_NEWDECIMAL, v.AsDecimal10().ToStringCompacto());
            break;
        case TFieldType::ftDate:
            data(MYSQL_TYPE_DATE, MYSQL_TIMESTAMP_DATE);
            break;
        case TFieldType::ftTime:
            data(MYSQL_TYPE_TIME, MYSQL_TIMESTAMP_TIME);
            break;
        case TFieldType::ftDateTime:
            data(MYSQL_TYPE_DATETIME, MYSQL_TIMESTAMP_DATETIME);
            break;
        case TFieldType::ftBlob:
            texto(MYSQL_TYPE_BLOB, v.AsString());
            break;
        default:
            texto(MYSQL_TYPE_STRING, v.AsString());
            break;
    }
}

// The library sends the parameters' types again after each bind: a
// statement binds again only when a type or a buffer's place changed.
bool MesmoLugar(const MYSQL_BIND& a, const MYSQL_BIND& b) {
    // The value and its length are left out of the comparison: the library reads both through
    // these pointers at execute time, so new contents at the same address need no new bind.
    return a.buffer_type == b.buffer_type && a.buffer == b.buffer && a.length == b.length &&
           a.is_null == b.is_null && a.is_unsigned == b.is_unsigned;
}

// The storage of one result column.
struct TBufferColuna {
    // Tells ExecutarUmaVez which member the fetch filled; decimals, bits and texts all arrive in s
    // and differ in how they are converted.
    enum class Tipo { Inteiro, Real, Decimal, Data, Bits, Texto } tipo = Tipo::Texto;
    int escala = 0;
    int64_t i = 0;
    double d = 0;
    MYSQL_TIME t{};
    std::string s;
    unsigned long len = 0;
    my_bool nulo = 0;
    my_bool erro = 0;
};

// Points the library at the storage in c for one column. The fetch loop reads the same c for each
// row, so its contents last until the next fetch.
void BindColuna(MYSQL_BIND& b, TBufferColuna& c, const MYSQL_FIELD& f) {
    std::memset(&b, 0, sizeof b);
    b.is_null = &c.nulo;
    b.error = &c.erro;
    b.length = &c.len;
    switch (f.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            c.tipo = TBufferColuna::Tipo::Inteiro;
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &c.i;
            // All integer widths are read into the same 64 bits; this flag lets the fetch loop
            // notice an unsigned value too large for int64_t.
            b.is_unsigned = (f.flags & UNSIGNED_FLAG) ? 1 : 0;
            return;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            c.tipo = TBufferColuna::Tipo::Real;
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &c.d;
            return;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            c.tipo = TBufferColuna::Tipo::Data;
            b.buffer_type = f.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : f.type;
            b.buffer = &c.t;
            return;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            c.tipo = TBufferColuna::Tipo::Decimal;
            // Kept for the fetch loop, which picks between Currency and TDecimal10 by it.
            // Decimals, bits and texts then share the character buffer set up below.
            c.escala = static_cast<int>(f.decimals);
            break;
        case MYSQL_TYPE_BIT:
            c.tipo = TBufferColuna::Tipo::Bits;
            break;
        default:
            c.tipo = TBufferColuna::Tipo::Texto;
            break;
    }
    // Takes the column's greatest length up to 4096: 200 bytes for a length of 200, 4096 for a
    // LONGTEXT. Longer values are fetched again in full when a row has one. A length of zero still
    // gets one byte, so the buffer has an address.
    unsigned long n = f.length < kBufferInicial ? f.length : kBufferInicial;
    c.s.assign(n > 0 ? n : 1, '\0');
    b.buffer_type =
        c.tipo == TBufferColuna::Tipo::Texto && f.charsetnr == 63 ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
    b.buffer = c.s.data();
    b.buffer_length = static_cast<unsigned long>(c.s.size());
}

}  // namespace

void IniciarBibliotecaMySQL() {
    static std::once_flag once;
    // If this raises, call_once does not count it as done, so the next connection tries the start
    // again.
    std::call_once(once, [] {
        // A compressed link sets up zlib for each packet: some 256 KiB taken
        // and given back at once. Without this the allocator hands that
        // memory back to the system after every packet and takes it again,
        // zeroed page by page, on the next.
        mallopt(M_TRIM_THRESHOLD, 16 << 20);
        if (mysql_library_init(0, nullptr, nullptr) != 0)
            throw EDatabaseError("Não foi possível iniciar a biblioteca cliente do MySQL");
    });
}

void PrepararThreadMySQL() {
    struct TThread {
        // Runs once per thread, on the first call there; the destructor gives the library's
        // per-thread memory back when the thread ends.
        TThread() { mysql_thread_init(); }
        ~TThread() { mysql_thread_end(); }
    };
    static thread_local TThread t;
    (void)t;
}

// The pause grows with each attempt, so terminals that collided spread out.
void PausaAleatoriaRetentativa(int tentativa) {
    // The bound of the random part grows from 60 on the first retry to 420 on the seventh and
    // stays there. The fixed 20 below keeps a small draw from giving almost no pause.
    const int64_t teto = 60 * (1 + std::min(tentativa, 6));
    Dormir(20 + static_cast<int64_t>(AleatorioSeguro(static_cast<uint64_t>(teto))));
}

void ExecutarComRetentativas(TConexao& conexao, const std::function<void()>& trabalho,
                             const std::function<bool(const EDatabaseError&)>& repetir) {
    // Inside the caller's transaction the work runs once, with no retry. A deadlock undoes the
    // whole transaction, including what the caller did before, so repeating this part alone would
    // commit half of it.
    if (conexao.InTransaction()) {
        trabalho();
        return;
    }
    for (int tentativa = 0;; ++tentativa) {
        // The guard has rolled back by the time a handler runs.
        try {
            TTransacao transacao(conexao);
            // May run several times, so it has to build its results anew on each call and leave
            // nothing behind in memory when it raises.
            trabalho();
            transacao.Commit();
            return;
        } catch (const EDatabaseError& e) {
            const bool outraVez = e.ErrorCode() == ER_LOCK_DEADLOCK || (repetir && repetir(e));
            // tentativa counts from 0, so the work runs at most kRetentativasTransacao + 1 times;
            // a limit of 3 would mean up to four runs. After that the last error goes to the
            // caller.
            if (outraVez && tentativa < kRetentativasTransacao) {
                PausaAleatoriaRetentativa(tentativa);
                continue;
            }
            throw;
        }
    }
}

struct TConexao::TComando {
    // Owned: the destructor closes it on the server, so erasing the cache entry is all it takes to
    // release a statement.
    MYSQL_STMT* stmt = nullptr;
    // One name for each "?" of the rewritten SQL, in order; a name used twice in the statement
    // would need its value at both places.
    std::vector<std::string> nomes;
    // This command's place in the usage list. Moving entries within a std::list leaves iterators
    // valid, so it holds until the entry is erased.
    std::list<std::string>::iterator uso;
    // The parameters as last bound, kept between executes.
    std::vector<MYSQL_BIND> binds;
    // The binds above point into these elements, so resizing the vector requires a new bind.
    std::vector<TBufferParam> bufs;
    // False until a bind succeeded, which forces one before the first execute and after a bind
    // that failed.
    bool ligado = false;
    ~TComando() {
        if (stmt) mysql_stmt_close(stmt);
    }
};

TConexao::TConexao() {
    IniciarBibliotecaMySQL();
    PrepararThreadMySQL();
}

TConexao::~TConexao() { Descartar(); }

void TConexao::Open() {
    // An open link is kept, so calling this again costs nothing and loses no prepared statement.
    if (mysql_) return;
    // Comes before the port and the options are read, because the handler may change Params.
    if (BeforeConnect) BeforeConnect(Params);
    const unsigned porta = LerPorta(Params.Porta);
    MYSQL* m = mysql_init(nullptr);
    if (!m) throw EDatabaseError("Memória insuficiente para abrir a conexão com o banco de dados");
    unsigned protocolo = MYSQL_PROTOCOL_TCP;
    my_bool nao = 0, sim = 1;
    unsigned semArquivoLocal = 0;
    unsigned tempo = Params.TempoLimiteConexaoSeg;
    unsigned tempoEs = Params.TempoLimiteLeituraEscritaSeg;
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocolo);
    // Reconnection inside the library stays off: it would silently lose the prepared statements
    // and the open transaction. AntesDeEnviar and Executar do it where both can be accounted for.
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &nao);
    // Refuses LOAD DATA LOCAL, so the server cannot ask this machine for a file.
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &semArquivoLocal);
    // With this on, a fetch reports a value that did not fit its buffer with its own code, which
    // the fetch loop accepts because it reads such values again whole.
    mysql_optionsv(m, MYSQL_REPORT_DATA_TRUNCATION, &sim);
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &tempo);
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &tempoEs);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &tempoEs);
    // Given as an option and not run later, so each link opened again starts with the same mode.
    mysql_optionsv(m, MYSQL_INIT_COMMAND, kSqlMode);
    if (Params.Compressao) mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
    const char* banco = Params.Banco.empty() ? nullptr : Params.Banco.c_str();
    // CLIENT_FOUND_ROWS makes an UPDATE count the rows it matched, even those that already held
    // the new values. Callers that take zero as "record not found" depend on it.
    if (!mysql_real_connect(m, Params.Servidor.c_str(), Params.Usuario.c_str(), Params.Senha.c_str(), banco,
                            porta, nullptr, CLIENT_FOUND_ROWS)) {
        // Built before mysql_close, which frees the handle the message and the codes are read
        // from.
        EDatabaseError e(mysql_error(m), mysql_errno(m), mysql_sqlstate(m));
        mysql_close(m);
        throw e;
    }
    mysql_autocommit(m, 1);
    // Assigned after the connection succeeded, so a failed Open leaves mysql_ null and the next
    // statement tries again.
    mysql_ = m;
    idServidor_ = mysql_thread_id(m);
}

void TConexao::Close() {
    // Descartar leaves the transaction flags alone, since it also runs when a link dies in the
    // middle of a transaction and that has to be remembered. A deliberate Close forgets them.
    Descartar();
    emTransacao_ = false;
    transacaoPerdida_ = false;
}

void TConexao::Descartar() {
    // The statements are closed while their link still exists; the handle goes afterwards.
    cache_.clear();
    usoCache_.clear();
    if (mysql_) mysql_close(mysql_);
    mysql_ = nullptr;
    idServidor_ = 0;
}

unsigned long TConexao::IdServidor() const { return idServidor_; }

void TConexao::Falhar(unsigned codigo, const char* texto, const char* sqlState) {
    throw EDatabaseError(texto ? texto : "", codigo, sqlState ? sqlState : "");
}

void TConexao::FalharTransacaoPerdida() {
    throw EDatabaseError(
        "A conexão com o banco de dados foi perdida durante uma transação; nada da transação foi gravado.",
        CR_SERVER_LOST, "08S01");
}

// The server closed an idle link (killed, restarted, timed out) when the
// socket already reads end-of-file or an unasked error packet.
bool TConexao::LinkCaiu() const {
    my_socket fd = mysql_get_socket(mysql_);
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    // A timeout of zero makes this a glance, without waiting. Nothing to read is the normal state
    // of an idle link.
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
    char c;
    // MSG_PEEK leaves the byte in the socket. A result of 0 is end-of-file, and a byte means the
    // server spoke unasked, so both count as down; EAGAIN means there was nothing to read after
    // all.
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

void TConexao::AntesDeEnviar() {
    // Keeps refusing until Commit or Rollback. Otherwise the remaining statements of the lost
    // transaction would run on a new link and be committed one by one.
    if (transacaoPerdida_) FalharTransacaoPerdida();
    if (mysql_ && LinkCaiu()) {
        Descartar();
        // emTransacao_ outlives Descartar, which is how the loss is still recognised here after
        // the handle is gone.
        if (emTransacao_) {
            transacaoPerdida_ = true;
            FalharTransacaoPerdida();
        }
    }
    if (!mysql_) Open();
}

// Returns the statement for this exact text, preparing it when it is not in the cache. The
// reference holds until the entry is evicted, forgotten or discarded with the link, so it is not
// to be kept across another call.
TConexao::TComando& TConexao::Preparar(std::string_view sql) {
    std::string chave(sql);
    auto it = cache_.find(chave);
    if (it != cache_.end()) {
        // Moves the key to the front as the most recently used, without copying it or invalidating
        // the stored iterator.
        usoCache_.splice(usoCache_.begin(), usoCache_, it->second->uso);
        return *it->second;
    }
    TSQLReescrito r = ReescreverParametros(sql);
    auto c = std::make_unique<TComando>();
    c->stmt = mysql_stmt_init(mysql_);
    if (!c->stmt) Falhar(mysql_errno(mysql_), mysql_error(mysql_), mysql_sqlstate(mysql_));
    if (mysql_stmt_prepare(c->stmt, r.SQL.data(), static_cast<unsigned long>(r.SQL.size())) != 0)
        Falhar(mysql_stmt_errno(c->stmt), mysql_stmt_error(c->stmt), mysql_stmt_sqlstate(c->stmt));
    // A "?" written in the SQL by hand would have no name to take a value from, and the binds
    // would be fewer than the server expects.
    if (mysql_stmt_param_count(c->stmt) != r.Nomes.size())
        throw EDatabaseError("A instrução tem marcadores \"?\" que não são parâmetros nomeados: " + chave);
    c->nomes = std::move(r.Nomes);
    // Room is made before the new entry goes in, so the cache never passes 128. The key is read
    // from the back of the list before it is popped, and erasing the command closes its statement.
    if (cache_.size() >= kMaxCache) {
        cache_.erase(usoCache_.back());
        usoCache_.pop_back();
    }
    usoCache_.push_front(chave);
    c->uso = usoCache_.begin();
    return *cache_.emplace(std::move(chave), std::move(c)).first->second;
}

TResultadoSQL TConexao::ExecutarUmaVez(std::string_view sql, const TParams& params) {
    TComando& c = Preparar(sql);
    MYSQL_STMT* st = c.stmt;
    auto falhar = [&] { Falhar(mysql_stmt_errno(st), mysql_stmt_error(st), mysql_stmt_sqlstate(st)); };

    const size_t nParams = c.nomes.size();
    // True on the first execute with parameters. Later executes keep the buffers, and with them
    // the addresses already bound.
    if (c.bufs.size() != nParams) {
        c.binds.assign(nParams, MYSQL_BIND{});
        c.bufs.assign(nParams, TBufferParam{});
        c.ligado = false;
    }
    bool religar = !c.ligado;
    for (size_t i = 0; i < nParams; ++i) {
        // Parameters mostly come in the statement's order: the one in the
        // same place is tried before the search by name.
        const bool noLugar = i < static_cast<size_t>(params.Count()) &&
                             IgualSemCaixa(params[static_cast<int>(i)].Name, c.nomes[i]);
        MYSQL_BIND b;
        // The buffers are refilled on each execute even when no new bind follows; that is how the
        // new values reach the server.
        BindParam(b, c.bufs[i], noLugar ? params[static_cast<int>(i)] : params.ParamByName(c.nomes[i]));
        // A text that outgrew its buffer, or a value that turned null, changes the address or the
        // type and asks for a new bind.
        if (!MesmoLugar(b, c.binds[i])) religar = true;
        c.binds[i] = b;
    }
    if (nParams > 0 && religar) {
        // Lowered before the attempt, so if the bind fails the next execute does not trust the old
        // one.
        c.ligado = false;
        if (mysql_stmt_bind_param(st, c.binds.data())) falhar();
        c.ligado = true;
    }
    if (mysql_stmt_execute(st) != 0) falhar();

    TResultadoSQL r;
    // The columns as the statement holds them, without a copy per execute.
    const unsigned n = mysql_stmt_field_count(st);
    if (n > 0) {
        // Frees the result on an exception too; the statement stays in the cache and could not be
        // executed again with rows still waiting.
        TAoSair liberar([st] { mysql_stmt_free_result(st); });
        MYSQL_FIELD* campos = mariadb_stmt_fetch_fields(st);
        std::vector<MYSQL_BIND> rb(n);
        std::vector<TBufferColuna> cols(n);
        r.Colunas.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            r.Colunas.push_back(DescreverColuna(campos[i]));
            BindColuna(rb[i], cols[i], campos[i]);
        }
        if (mysql_stmt_bind_result(st, rb.data())) falhar();
        // Brings the whole result to the client, which makes the row count below known and leaves
        // the link free for other statements.
        if (mysql_stmt_store_result(st)) falhar();
        r.Linhas.reserve(static_cast<size_t>(mysql_stmt_num_rows(st)));
        for (;;) {
            int rc = mysql_stmt_fetch(st);
            // Besides the end and the error 1, the fetch may report a truncated value; that code
            // passes through, and the long value is completed below.
            if (rc == MYSQL_NO_DATA) break;
            if (rc == 1) falhar();
            std::vector<TValor> linha(n);
            for (unsigned i = 0; i < n; ++i) {
                TBufferColuna& b = cols[i];
                // The row was created with null values, so a null column needs nothing more.
                if (b.nulo) continue;
                switch (b.tipo) {
                    case TBufferColuna::Tipo::Inteiro:
                        // An unsigned value above INT64_MAX would turn negative in int64_t:
                        // 9223372036854775808 would read as -9223372036854775808. It is refused
                        // instead.
                        if (rb[i].is_unsigned &&
                            static_cast<uint64_t>(b.i) > static_cast<uint64_t>(INT64_MAX))
                            throw EDatabaseError("Valor da coluna " + r.Colunas[i].Nome +
                                                 " fora dos limites");
                        linha[i] = b.i;
                        break;
                    case TBufferColuna::Tipo::Real:
                        linha[i] = b.d;
                        break;
                    case TBufferColuna::Tipo::Data:
                        linha[i] = DeMysqlTime(b.t);
                        break;
                    default: {
                        std::string s;
                        if (b.len > rb[i].buffer_length) {
                            // Longer than the buffer: read the whole value now.
                            s.assign(b.len, '\0');
                            MYSQL_BIND inteiro;
                            std::memset(&inteiro, 0, sizeof inteiro);
                            unsigned long len = 0;
                            inteiro.buffer_type = rb[i].buffer_type;
                            inteiro.buffer = s.data();
                            inteiro.buffer_length = b.len;
                            inteiro.length = &len;
                            if (mysql_stmt_fetch_column(st, &inteiro, i, 0)) falhar();
                            s.resize(len < b.len ? len : b.len);
                        } else {
                            s.assign(b.s.data(), b.len);
                        }
                        if (b.tipo == TBufferColuna::Tipo::Decimal) {
                            // A scale that fits Currency gives a Currency; a column with more
                            // decimal places goes to TDecimal10, so they are not lost.
                            if (b.escala <= Currency::kCasas)
                                linha[i] = Currency::FromString(s);
                            else
                                linha[i] = TDecimal10::FromString(s);
                        } else if (b.tipo == TBufferColuna::Tipo::Bits) {
                            int64_t v = 0;
                            // BIT values arrive as bytes with the highest first: the bytes 1 and 2
                            // give 1 * 256 + 2 = 258.
                            for (unsigned char ch : s) v = (v << 8) | ch;
                            linha[i] = v;
                        } else {
                            linha[i] = std::move(s);
                        }
                    }
                }
            }
            r.Linhas.push_back(std::move(linha));
        }
    }
    r.LinhasAfetadas = mysql_stmt_affected_rows(st);
    // The library returns -1, a huge number when unsigned, where it has no count; callers get 0
    // instead.
    if (r.LinhasAfetadas == static_cast<uint64_t>(-1)) r.LinhasAfetadas = 0;
    r.UltimoId = mysql_stmt_insert_id(st);
    return r;
}

void TConexao::EsquecerComando(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it == cache_.end()) return;
    // Erased from the list first, because the iterator lives inside the command that the next line
    // destroys.
    usoCache_.erase(it->second->uso);
    cache_.erase(it);
}

// Runs a statement and decides what an error allows: prepare again, open the link again and repeat
// once, or give up. A second failure goes to the caller as it is.
TResultadoSQL TConexao::Executar(std::string_view sql, const TParams& params) {
    AntesDeEnviar();
    try {
        return ExecutarUmaVez(sql, params);
    } catch (const EDatabaseError& e) {
        if (e.ErrorCode() == CR_NEW_STMT_METADATA) {
            // A table of the statement gained or lost columns since it was
            // prepared (the back-office changed it): prepared again, it runs
            // once more. Only a statement that returns rows gets here.
            EsquecerComando(sql);
            return ExecutarUmaVez(sql, params);
        }
        // An error of the statement itself, such as a duplicate key, leaves the link and its cache
        // as they are.
        if (!LinkPerdido(e.ErrorCode())) throw;
        Descartar();
        if (emTransacao_) {
            transacaoPerdida_ = true;
            FalharTransacaoPerdida();
        }
        // Only a link found gone before the statement left is safe to retry:
        // a link lost while it ran may have run it.
        if (e.ErrorCode() != CR_SERVER_GONE_ERROR) throw;
    }
    // Descartar emptied the cache along with the link, so the statement is prepared again on the
    // new one.
    Open();
    return ExecutarUmaVez(sql, params);
}

uint64_t TConexao::ExecSQL(std::string_view sql, const TParams& params) {
    return Executar(sql, params).LinhasAfetadas;
}

// Sends the text without preparing it and without going through the cache. It needs an open link
// and does not reconnect, so the callers see to that first.
void TConexao::ExecutarDireto(const char* sql) {
    if (mysql_real_query(mysql_, sql, static_cast<unsigned long>(std::strlen(sql))) != 0) {
        unsigned codigo = mysql_errno(mysql_);
        // Copied out before Descartar may close the handle that holds the message.
        EDatabaseError e(mysql_error(mysql_), codigo, mysql_sqlstate(mysql_));
        if (LinkPerdido(codigo)) Descartar();
        throw e;
    }
}

void TConexao::StartTransaction() {
    if (emTransacao_) throw EDatabaseError("Já existe uma transação aberta nesta conexão");
    AntesDeEnviar();
    try {
        ExecutarDireto("START TRANSACTION");
    } catch (const EDatabaseError& e) {
        // The link was gone before the command left and ExecutarDireto has dropped it. No work
        // belongs to the transaction yet, so starting it on a new link loses nothing.
        if (e.ErrorCode() != CR_SERVER_GONE_ERROR) throw;
        Open();
        ExecutarDireto("START TRANSACTION");
    }
    // Set after the server accepted the start, so a failure above leaves the connection outside a
    // transaction.
    emTransacao_ = true;
}

void TConexao::Commit() {
    if (!emTransacao_) return;
    // Cleared before the checks, so a lost transaction also ends here and the next statement may
    // open a new link.
    emTransacao_ = false;
    if (transacaoPerdida_ || !mysql_) {
        transacaoPerdida_ = false;
        // The caller must learn that nothing was stored, so a lost transaction raises here, while
        // Rollback accepts it quietly.
        FalharTransacaoPerdida();
    }
    ExecutarDireto("COMMIT");
}

void TConexao::Rollback() {
    if (!emTransacao_) return;
    emTransacao_ = false;
    if (transacaoPerdida_ || !mysql_) {
        transacaoPerdida_ = false;
        // Nothing to send: with its link gone, the server has already undone the transaction,
        // which is what the caller asked for.
        return;
    }
    try {
        ExecutarDireto("ROLLBACK");
    } catch (const EDatabaseError& e) {
        // The server undoes the transaction of a link it lost.
        if (!LinkPerdido(e.ErrorCode())) throw;
    }
}

}  // namespace pdv

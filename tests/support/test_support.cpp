/*
 * Supplies the surroundings a test needs: folders and certificates located through environment
 * variables or built-in defaults, shell commands, temporary folders, a time zone guard, free ports
 * and throwaway MySQL databases. Database access starts in DbServer::FromEnvironment, whose result
 * TestDatabase keeps. Each TestDatabase call then opens its own Conn from it, so session state
 * such as SET variables or temporary tables does not pass from one Exec to the next. The classes
 * with destructors undo their own setup, so a test cleans up by leaving the scope.
 */
#include "tests/support/test_support.h"

#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/pasta_schemas.h"

namespace fs = std::filesystem;

namespace pdv::test {

namespace {

// An unset variable and an empty one both come back as empty text, so the callers treat them
// alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string RandomHex(int n) {
    std::random_device rd;
    std::string s;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < n; ++i) s += digits[rd() % 16];
    return s;
}

// Owns one client connection for the length of a scope; whoever takes `m` out must leave nullptr
// behind, as Connect does.
struct Conn {
    MYSQL* m = nullptr;
    explicit Conn(const DbServer& s, const std::string& db = {}) {
        m = mysql_init(nullptr);
        if (!m) throw std::runtime_error("mysql_init failed");
        const char* charset = "utf8mb4";
        mysql_options(m, MYSQL_SET_CHARSET_NAME, charset);
        // Lets one query text carry several statements, which Exec relies on; in return, every
        // result has to be read before the connection is used again.
        unsigned long flags = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
        const char* sock = s.socket.empty() ? nullptr : s.socket.c_str();
        // The client library uses the Unix socket only for the host "localhost", so that name goes
        // with a socket path whatever s.host says.
        const char* host = sock ? "localhost" : s.host.c_str();
        if (!mysql_real_connect(m, host, s.user.c_str(), s.password.c_str(),
                                db.empty() ? nullptr : db.c_str(), s.port, sock, flags)) {
            // The message lives inside the handle, so it is copied before the close. The
            // destructor does not run when a constructor throws, hence the explicit mysql_close.
            std::string err = mysql_error(m);
            mysql_close(m);
            m = nullptr;
            throw std::runtime_error("cannot connect to the test server: " + err);
        }
    }
    ~Conn() {
        if (m) mysql_close(m);
    }
    void Exec(const std::string& sql) {
        if (mysql_real_query(m, sql.data(), sql.size()) != 0)
            throw std::runtime_error("SQL error: " + std::string(mysql_error(m)) + "\n" + sql.substr(0, 500));
        // mysql_real_query reports only the first statement's error; a later one shows up here,
        // when mysql_next_result returns a positive value. Zero means another result follows and
        // -1 that none is left. A statement without rows gives a null result, with nothing to
        // free.
        do {
            MYSQL_RES* r = mysql_store_result(m);
            if (r) mysql_free_result(r);
            int st = mysql_next_result(m);
            if (st > 0) throw std::runtime_error("SQL error: " + std::string(mysql_error(m)));
            if (st < 0) break;
        } while (true);
    }
};

}  // namespace

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads the output to its end before pclose, so the command cannot block on a full pipe. Standard
// error is not captured. A shell that did not exit normally gives code -1.
std::string RunCommand(const std::string& cmd, int* status) {
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) throw std::runtime_error("cannot run: " + cmd);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int rc = pclose(f);
    int code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (status)
        *status = code;
    else if (code != 0)
        throw std::runtime_error("command failed (" + std::to_string(code) + "): " + cmd);
    return out;
}

fs::path SharedDir() {
    std::string e = Env("PDV_SHARED_DIR");
    return fs::path(e.empty() ? PDV_DEFAULT_SHARED_DIR : e);
}

fs::path DbDir() { return fs::path(PDV_DB_DIR); }

fs::path TestCertsDir() {
    std::string e = Env("PDV_TEST_CERTS");
    return fs::path(e.empty() ? PDV_DEFAULT_TEST_CERTS : e);
}

std::string TestCertPassword(const std::string& prefix) {
    fs::path p = TestCertsDir() / (prefix + ".p12-password");
    if (!fs::exists(p))
        throw std::runtime_error("test certificates missing (" + p.string() +
                                 "): run the tests through ctest, which makes them first");
    return ReadFile(p);
}

void RunCertScript(const std::vector<std::string>& args) {
    std::string cmd = "bash '" PDV_CERT_SCRIPT "'";
    for (const auto& a : args) {
        std::string q;
        // Inside single quotes the shell takes everything literally except the quote itself, so
        // that one closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
        for (char c : a) {
            if (c == '\'')
                q += "'\\''";
            else
                q += c;
        }
        cmd += " '" + q + "'";
    }
    cmd += " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("certificate script failed: " + cmd);
}

void MontarPastaSchemas(const fs::path& dest) {
    // The pdv:: is needed: unqualified, the name would find this one-argument function and hide
    // the two-argument one.
    pdv::MontarPastaSchemas(SharedDir() / "reference" / "nfe-schemas", dest);
}

FusoDoProcesso::FusoDoProcesso(const char* tz) {
    // An empty optional records that TZ was unset, which differs from TZ set to empty text; the
    // destructor needs the difference to choose between unsetenv and setenv. Since TZ belongs to
    // the whole process, nested guards must end in reverse order.
    if (const char* v = std::getenv("TZ")) anterior_ = v;
    setenv("TZ", tz, 1);
    tzset();
}

FusoDoProcesso::~FusoDoProcesso() {
    if (anterior_)
        setenv("TZ", anterior_->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the string then
    // holds the real folder name.
    std::string tmpl = (fs::temp_directory_path() / "pdvtest.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error_code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

DbServer DbServer::FromEnvironment() {
    DbServer s;
    s.socket = Env("PDV_TEST_DB_SOCKET");
    std::string port = Env("PDV_TEST_DB_PORT");
    s.host = Env("PDV_TEST_DB_HOST");
    s.user = Env("PDV_TEST_DB_USER");
    s.password = Env("PDV_TEST_DB_PASSWORD");
    // A user plus either a socket or a port is enough; with only a socket, the port stays 0.
    if ((s.socket.empty() && port.empty()) || s.user.empty())
        throw std::runtime_error(
            "the private test database server is not running: run the tests with scripts/test, "
            "which starts it and sets PDV_TEST_DB_SOCKET, PDV_TEST_DB_PORT and PDV_TEST_DB_USER");
    if (s.host.empty()) s.host = "127.0.0.1";
    s.port = port.empty() ? 0 : static_cast<unsigned>(std::stoul(port));
    return s;
}

TestDatabase::TestDatabase() : server_(DbServer::FromEnvironment()) {
    static std::atomic<int> counter{0};
    // The pid separates test processes running at once, the counter separates objects within one
    // process, and the random part avoids a leftover database from an earlier process with the
    // same pid. An example is t_4711_0_a3f09c.
    name_ = "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + RandomHex(6);
    // Connects without a database name, as the database does not exist yet.
    Conn c(server_);
    c.Exec("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
}

TestDatabase::~TestDatabase() {
    // An exception leaving a destructor would end the program, so a failed drop just leaves the
    // database on the server.
    try {
        Conn c(server_);
        c.Exec("DROP DATABASE IF EXISTS `" + name_ + "`");
    } catch (...) {
    }
}

void TestDatabase::Exec(const std::string& sql) {
    Conn c(server_, name_);
    c.Exec(sql);
}

void TestDatabase::ExecFile(const fs::path& file) { Exec(ReadFile(file)); }

MYSQL* TestDatabase::Connect() const {
    Conn c(server_, name_);
    MYSQL* m = c.m;
    // Hands the connection to the caller: with a null `m`, Conn's destructor does not close it.
    c.m = nullptr;
    return m;
}

// Splits a SQL script into statements at the semicolons outside quotes and
// comments.
static std::vector<std::string> SplitSql(const std::string& sql) {
    std::vector<std::string> out;
    std::string cur;
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        char ch = sql[i];
        if (quote) {
            cur += ch;
            // Copies an escaped character together with its backslash, so \' does not end the
            // string. A doubled quote needs no case of its own: it closes and reopens at once,
            // with the same text.
            if (ch == '\\' && i + 1 < sql.size())
                cur += sql[++i];
            else if (ch == quote)
                quote = 0;
        } else if (ch == '-' && i + 1 < sql.size() && sql[i + 1] == '-' &&
                   (i + 2 == sql.size() || std::isspace(static_cast<unsigned char>(sql[i + 2])))) {
            while (i < sql.size() && sql[i] != '\n') ++i;
            // The comment is dropped but its line break is kept, so the words before and after it
            // do not run together.
            cur += '\n';
        } else if (ch == '\'' || ch == '"' || ch == '`') {
            quote = ch;
            cur += ch;
        } else if (ch == ';') {
            // Pieces with only whitespace are skipped, since the server rejects an empty query.
            if (cur.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // The last statement may come without a semicolon.
    if (cur.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(cur);
    return out;
}

void TestDatabase::LoadSchema(bool demo) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(DbDir()))
        if (e.path().extension() == ".sql" &&
            (demo || e.path().filename().string().find("demo") == std::string::npos))
            files.push_back(e.path());
    // directory_iterator gives no fixed order, so the sort is what makes file names decide which
    // script runs first.
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error("no SQL files in " + DbDir().string());
    // One connection serves all files, so a session setting made in one script still holds in the
    // next.
    Conn c(server_, name_);
    for (const auto& f : files) {
        // Statements go one at a time because the warning count covers only the latest one; sent
        // together, earlier warnings would be lost.
        for (const std::string& stmt : SplitSql(ReadFile(f))) {
            const std::string where = f.filename().string() + ": " + stmt.substr(0, 200);
            if (mysql_real_query(c.m, stmt.data(), stmt.size()) != 0)
                throw std::runtime_error(where + "\n" + mysql_error(c.m));
            if (MYSQL_RES* r = mysql_store_result(c.m)) mysql_free_result(r);
            if (mysql_warning_count(c.m) == 0) continue;
            std::string text = where + "\nwarnings:";
            const std::string show = "SHOW WARNINGS";
            if (mysql_real_query(c.m, show.data(), show.size()) == 0) {
                if (MYSQL_RES* r = mysql_store_result(c.m)) {
                    // The columns are level, code and message, giving lines such as "Warning 1265:
                    // ...".
                    while (MYSQL_ROW row = mysql_fetch_row(r))
                        text += std::string("\n  ") + (row[0] ? row[0] : "") + " " + (row[1] ? row[1] : "") +
                                ": " + (row[2] ? row[2] : "");
                    mysql_free_result(r);
                }
            }
            throw std::runtime_error(text);
        }
    }
}

std::string TestDatabase::Scalar(const std::string& sql) {
    Conn c(server_, name_);
    if (mysql_real_query(c.m, sql.data(), sql.size()) != 0)
        throw std::runtime_error("SQL error: " + std::string(mysql_error(c.m)));
    MYSQL_RES* r = mysql_store_result(c.m);
    std::string out;
    if (r) {
        MYSQL_ROW row = mysql_fetch_row(r);
        if (row && row[0]) {
            // Uses the reported length, so a value with embedded zero bytes is not cut short.
            unsigned long* len = mysql_fetch_lengths(r);
            out.assign(row[0], len[0]);
        }
        mysql_free_result(r);
    }
    return out;
}

unsigned PortaLivre() {
    // Below the kernel's range for outgoing connections, so that no client
    // socket of another test takes the port between this probe and the bind
    // of the program that is to listen on it.
    unsigned baixo = 32768;
    // The file holds the low and high ends of the range; only the low one is read. Without the
    // file, 32768 stands.
    if (std::ifstream faixa("/proc/sys/net/ipv4/ip_local_port_range"); faixa) faixa >> baixo;
    // A low end of 32768 gives ports 10000 to 32767. The floor of 12000 keeps the interval valid
    // when the kernel's range starts lower: 1024 gives 10000 to 11999.
    const unsigned fim = std::max(baixo, 12000u), inicio = 10000;
    std::mt19937 aleatorio(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<unsigned> sorteio(inicio, fim - 1);
    for (int tentativa = 0; tentativa < 200; ++tentativa) {
        const unsigned porta = sorteio(aleatorio);
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) break;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(porta));
        const bool livre = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // The probe never listened or connected, so closing it frees the port at once. Nothing
        // reserves it afterwards, so the caller should bind it soon.
        close(s);
        if (livre) return porta;
    }
    throw std::runtime_error("nenhuma porta livre abaixo de " + std::to_string(fim));
}

}  // namespace pdv::test

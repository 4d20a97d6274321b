// Helpers shared by every test suite: the reference data folder, the
// per-run test certificates, the SCHEMAS folder and a private database per test.
#pragma once

#include <mysql.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pdv::test {

// ../shared beside the source tree (or PDV_SHARED_DIR).
std::filesystem::path SharedDir();

// The db/ folder of the source tree (the schema and demo SQL files).
std::filesystem::path DbDir();

// Folder where the test-certificate fixture left its files.
std::filesystem::path TestCertsDir();
// Password of the PKCS#12 files of the default set (made per run).
std::string TestCertPassword(const std::string& prefix = "company");
// Runs the certificate script with the given arguments ("leaf", "--out", ...).
void RunCertScript(const std::vector<std::string>& args);

// Runs a shell command; its standard output, and its exit status in `status`
// (throws when it fails and no `status` is asked for).
std::string RunCommand(const std::string& cmd, int* status = nullptr);
// The whole content of a file, as bytes.
std::string ReadFile(const std::filesystem::path& p);

// Fills `dest` with the national schemas of the reference folder, by the
// program's own rule (platform/pasta_schemas.h). Throws when the reference
// folder is missing.
void MontarPastaSchemas(const std::filesystem::path& dest);

// A loopback TCP port nothing listens on (as far as a bind just now tells).
unsigned PortaLivre();

// The process's time zone (TZ) set for the life of the guard, then restored.
class FusoDoProcesso {
  public:
    explicit FusoDoProcesso(const char* tz);
    ~FusoDoProcesso();
    FusoDoProcesso(const FusoDoProcesso&) = delete;
    FusoDoProcesso& operator=(const FusoDoProcesso&) = delete;

  private:
    std::optional<std::string> anterior_;
};

// A fresh temporary folder, removed with everything in it at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// Connection data of the private server started by scripts/test.
struct DbServer {
    std::string host, user, password, socket;
    unsigned port = 0;
    // Throws with a message telling to run scripts/test when the server's
    // environment variables are missing.
    static DbServer FromEnvironment();
};

// A uniquely named database on the private server, dropped at destruction.
class TestDatabase {
  public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& name() const { return name_; }
    const DbServer& server() const { return server_; }
    // Runs one or more statements (separated by ';') on this database.
    void Exec(const std::string& sql);
    // Runs a SQL script file on this database.
    void ExecFile(const std::filesystem::path& file);
    // First column of the first row of a query, empty text for NULL or no row.
    std::string Scalar(const std::string& sql);
    // Loads db/'s SQL files in name order: the schema files, and with
    // `demo` also the demo data. Throws when a statement fails or leaves a
    // warning (the text of SHOW WARNINGS is in the message).
    void LoadSchema(bool demo = false);
    // A new connection to this database (utf8mb4, multi-statements); the
    // caller closes it with mysql_close.
    MYSQL* Connect() const;

  private:
    DbServer server_;
    std::string name_;
};

}  // namespace pdv::test

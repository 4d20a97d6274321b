// One link to the MariaDB/MySQL server over Connector/C: utf8mb4, a strict
// sql_mode, autocommit, statements with ":NAME" parameters run as prepared
// statements (cached per link), explicit transactions, and reconnection only
// where no statement can have run twice or half.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/dados/erro_banco.h"
#include "app/core/dados/parametros.h"
#include "app/core/dados/valor.h"

struct st_mysql;
struct st_mysql_stmt;

namespace pdv {

// The limit of every read and every write on a link, in seconds: a server
// that stops answering ends the statement with the link's error instead of
// holding the caller for as long as it stays stopped.
inline constexpr unsigned kTempoLimiteLeituraEscritaSeg = 30;

// Where and as whom to connect. Always over TCP, so the port is honoured
// also for "localhost".
struct TParametrosConexao {
    std::string Servidor = "localhost";
    std::string Porta = "3306";
    std::string Banco;
    std::string Usuario;
    std::string Senha;
    bool Compressao = false;
    unsigned TempoLimiteConexaoSeg = 15;
    // The program keeps the constant; only tests shorten it.
    unsigned TempoLimiteLeituraEscritaSeg = kTempoLimiteLeituraEscritaSeg;
};

// A column of a result as the server describes it.
struct TColunaSQL {
    std::string Nome;            // the name or alias in the result
    std::string NomeOriginal;    // the table column it comes from (empty for expressions)
    std::string TabelaOriginal;  // the table it comes from (empty for expressions)
    TFieldType Tipo = TFieldType::ftUnknown;
    int Tamanho = 0;  // characters of a text column
    int Precisao = 0;
    int Escala = 0;
    bool NaoNulo = false;
    bool ChavePrimaria = false;
    bool AutoIncremento = false;
    bool SemPadrao = false;  // the column has no default value

    bool operator==(const TColunaSQL&) const = default;
};

struct TResultadoSQL {
    std::vector<TColunaSQL> Colunas;  // empty for a statement without a result set
    std::vector<std::vector<TValor>> Linhas;
    uint64_t LinhasAfetadas = 0;  // rows matched by an UPDATE, not only changed
    uint64_t UltimoId = 0;        // the AUTO_INCREMENT value of an INSERT

    // The first column of the first row; null when there is none.
    TValor Primeiro() const { return Linhas.empty() || Linhas[0].empty() ? TValor() : Linhas[0][0]; }
};

// Runs mysql_library_init once; call it first in main(), before any thread.
// mysql_library_end is never called: a worker may still hold a link at exit.
void IniciarBibliotecaMySQL();
// mysql_thread_init for the calling thread, once; mysql_thread_end runs when
// the thread ends. Links call it on the thread that makes them.
void PrepararThreadMySQL();

// Sleeps a few tens of milliseconds, by the secure random source, before a
// retry, so that clients that collided do not collide again.
void PausaAleatoriaRetentativa(int tentativa);

// Runs `trabalho` in a transaction of its own and commits it. A deadlock, or
// an error that `repetir` accepts (a generated id another link took at the
// same moment), rolls it back and runs it again after PausaAleatoriaRetentativa,
// at most kRetentativasTransacao times; any other failure rolls back and goes
// on to the caller. Inside a transaction of the caller, `trabalho` joins it
// and runs once: the caller commits or rolls back.
constexpr int kRetentativasTransacao = 12;
class TConexao;
void ExecutarComRetentativas(TConexao& conexao, const std::function<void()>& trabalho,
                             const std::function<bool(const EDatabaseError&)>& repetir = {});

class TConexao {
  public:
    TConexao();
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    TParametrosConexao Params;
    // Called before every connect (the first and each reconnection), so that
    // the parameters can be filled again from their source.
    std::function<void(TParametrosConexao&)> BeforeConnect;

    void Open();
    void Close();
    bool Connected() const { return mysql_ != nullptr; }

    // Runs one statement; ":NAME" takes the value of the parameter of that
    // name. Rows of a result set are read whole.
    TResultadoSQL Executar(std::string_view sql, const TParams& params = {});
    // Executar for statements without a result; the rows affected.
    uint64_t ExecSQL(std::string_view sql, const TParams& params = {});

    // Transactions do not nest: starting one while one is open raises. A
    // commit or rollback with none open does nothing. Once the link was lost
    // inside a transaction, every statement and the commit fail until the
    // rollback.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return emTransacao_; }

    // The server's id of this link (CONNECTION_ID()), 0 when closed.
    unsigned long IdServidor() const;
    // Prepared statements currently cached on this link.
    size_t StatementsEmCache() const { return cache_.size(); }

  private:
    struct TComando;
    TComando& Preparar(std::string_view sql);
    void EsquecerComando(std::string_view sql);
    TResultadoSQL ExecutarUmaVez(std::string_view sql, const TParams& params);
    void ExecutarDireto(const char* sql);
    void AntesDeEnviar();
    bool LinkCaiu() const;
    void Descartar();
    [[noreturn]] void Falhar(unsigned codigo, const char* texto, const char* sqlState);
    [[noreturn]] void FalharTransacaoPerdida();

    st_mysql* mysql_ = nullptr;
    bool emTransacao_ = false;
    bool transacaoPerdida_ = false;
    unsigned long idServidor_ = 0;
    std::list<std::string> usoCache_;  // most recent first
    std::unordered_map<std::string, std::unique_ptr<TComando>> cache_;
};

}  // namespace pdv

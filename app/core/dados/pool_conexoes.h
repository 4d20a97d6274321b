// The pooled connection definition of the worker jobs ("MySQL_Pooled"):
// links with the main link's parameters, handed out as RAII handles, at most
// `Maximo` at a time; an idle link closes after its expiry. The pool is
// shared-owned: a job still running after the program released the pool
// keeps what it uses alive, and its link closes when it is returned.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/core/dados/conexao.h"

namespace pdv {

struct TDefinicaoPool {
    std::string Nome = "MySQL_Pooled";
    TParametrosConexao Params;
    int Maximo = 30;
    int64_t ExpiracaoOciosaMs = 3000;
    int64_t IntervaloLimpezaMs = 3000;
    int64_t EsperaMaximaMs = 10000;  // for a link when all are in use
};

class TPoolConexoes {
    struct TEstado;

  public:
    explicit TPoolConexoes(TDefinicaoPool def);
    ~TPoolConexoes();
    TPoolConexoes(const TPoolConexoes&) = delete;
    TPoolConexoes& operator=(const TPoolConexoes&) = delete;

    // A link taken from the pool; returned (a transaction left open is
    // rolled back) when the handle goes.
    class THandle {
      public:
        THandle() = default;
        THandle(THandle&&) noexcept = default;
        THandle& operator=(THandle&& o) noexcept;
        ~THandle();
        TConexao& operator*() const { return *conexao_; }
        TConexao* operator->() const { return conexao_.get(); }
        explicit operator bool() const { return conexao_ != nullptr; }

      private:
        friend class TPoolConexoes;
        THandle(std::shared_ptr<TEstado> estado, std::unique_ptr<TConexao> c)
            : estado_(std::move(estado)), conexao_(std::move(c)) {}
        void Devolver();
        std::shared_ptr<TEstado> estado_;
        std::unique_ptr<TConexao> conexao_;
    };

    // An idle link, or a new one while fewer than Maximo exist; otherwise
    // waits up to EsperaMaximaMs and raises EDatabaseError. Call from the
    // worker thread that uses the link.
    THandle Adquirir();

    const TDefinicaoPool& Definicao() const;
    bool Ativo() const;
    void Ativar();
    // Closes the idle links and hands out no more; links still out close
    // when they come back.
    void Fechar();
    int Abertas() const;  // idle and in use
    int Ociosas() const;

    // The process-wide definitions by name.
    static void Registrar(const std::shared_ptr<TPoolConexoes>& pool);
    static std::shared_ptr<TPoolConexoes> Procurar(const std::string& nome);
    static void Remover(const std::string& nome);

  private:
    void Limpar();
    std::shared_ptr<TEstado> estado_;
    std::thread limpeza_;
};

}  // namespace pdv

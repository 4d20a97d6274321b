// A transaction on one connection for the length of a scope: begun when the
// guard is made, kept by Commit, rolled back when the scope ends without it.
#pragma once

namespace pdv {

class TConexao;

class TTransacao {
  public:
    // Begins the transaction; raises as TConexao::StartTransaction.
    explicit TTransacao(TConexao& conexao);
    // Rolls back unless committed. A rollback that fails is logged, never
    // raised: the scope may be ending on an exception of its own.
    ~TTransacao();
    TTransacao(const TTransacao&) = delete;
    TTransacao& operator=(const TTransacao&) = delete;

    // Raises as TConexao::Commit; a failed commit leaves nothing to roll back.
    void Commit();

  private:
    TConexao& conexao_;
    bool aberta_ = true;
};

}  // namespace pdv

/*
 * Ties a transaction to a scope through one flag, which tells the destructor whether a rollback is
 * still due.
 */
#include "app/core/dados/transacao.h"

#include <exception>
#include <string>

#include "app/core/dados/conexao.h"
#include "platform/log.h"

namespace pdv {

// If the start raises, the object was never built and its destructor does not run.
TTransacao::TTransacao(TConexao& conexao) : conexao_(conexao) { conexao_.StartTransaction(); }

TTransacao::~TTransacao() {
    if (!aberta_) return;
    try {
        conexao_.Rollback();
    } catch (const std::exception& e) {
        GravarLog(std::string("Transação não desfeita: ") + e.what());
    }
}

void TTransacao::Commit() {
    // Cleared before the call, so that an exception from Commit does not lead the destructor into
    // a rollback.
    aberta_ = false;
    conexao_.Commit();
}

}  // namespace pdv

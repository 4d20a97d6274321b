/*
 * Builds the statement that finds the next free id, with its identifiers quoted, and reads an
 * insert's error to tell whether that id was already taken.
 */
#include "app/core/dados/proximo_id.h"

#include <mysqld_error.h>

namespace pdv {

bool IdentificadorSimples(std::string_view nome) {
    if (nome.empty() || (nome[0] >= '0' && nome[0] <= '9')) return false;
    for (char c : nome)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string CitarIdentificador(std::string_view nome) {
    std::string r = "`";
    for (char c : nome) {
        if (c == '`') r += '`';
        r += c;
    }
    return r + "`";
}

int64_t ProximoId(TConexao& conexao, std::string_view tabela, std::string_view campo) {
    std::string sql = "select coalesce(max(" + CitarIdentificador(campo) + "), 0) + 1 as MAXIMO from " +
                      CitarIdentificador(tabela);
    // Without a transaction the lock would end with the statement itself, so the clause is added
    // only inside one.
    if (conexao.InTransaction()) sql += " for update";
    TResultadoSQL r = conexao.Executar(sql);
    // An empty table still gives one row, holding 0 + 1 = 1; this covers a result without a row or
    // a column.
    if (r.Linhas.empty() || r.Linhas[0].empty()) return 1;
    return r.Linhas[0][0].AsLargeInt();
}

bool DuplicidadeNaChavePrimaria(const EDatabaseError& erro) {
    // The error code is shared by all unique keys, so the key name quoted in the message decides.
    return erro.ErrorCode() == ER_DUP_ENTRY &&
           std::string_view(erro.what()).find("'PRIMARY'") != std::string_view::npos;
}

}  // namespace pdv

/*
 * Runs SQL as prepared statements on one connection, which the object opens from a TestDatabase
 * and closes when destroyed. Executar binds the parameters, runs the statement and copies the rows
 * out, with nullopt for NULL; Consultar wraps it and turns a failure into an exception. Statement
 * handles are local to each call, so they close before the connection does.
 */
#include "tests/db/sessao_banco.h"

#include <memory>
#include <stdexcept>

namespace pdv::test {

namespace {

struct FecharStmt {
    void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using Stmt = std::unique_ptr<MYSQL_STMT, FecharStmt>;

}  // namespace

SessaoBanco::SessaoBanco(const TestDatabase& db) : m_(db.Connect()) {}

SessaoBanco::~SessaoBanco() { mysql_close(m_); }

unsigned SessaoBanco::Preparar(const std::string& sql, std::string* erro) {
    Stmt st(mysql_stmt_init(m_));
    if (mysql_stmt_prepare(st.get(), sql.data(), sql.size()) != 0) {
        if (erro) *erro = mysql_stmt_error(st.get());
        return mysql_stmt_errno(st.get());
    }
    return 0;
}

unsigned SessaoBanco::Executar(const std::string& sql, const Linha& params, std::vector<Linha>* linhas,
                               std::string* erro) {
    Stmt st(mysql_stmt_init(m_));
    // Reads the error from the handle, so it must run while `st` is open. `return falha()` meets
    // this, because `st` closes only after the return value is made.
    auto falha = [&]() {
        if (erro) *erro = mysql_stmt_error(st.get());
        return mysql_stmt_errno(st.get());
    };
    if (mysql_stmt_prepare(st.get(), sql.data(), sql.size()) != 0) return falha();
    if (mysql_stmt_param_count(st.get()) != params.size())
        throw std::runtime_error("wrong number of parameters for: " + sql);

    // The binds hold pointers into these vectors and into `params`, so none of them may be resized
    // or freed before the statement has run.
    std::vector<MYSQL_BIND> bind(params.size());
    std::vector<unsigned long> tamanhos(params.size());
    std::vector<my_bool> nulos(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        bind[i] = MYSQL_BIND{};
        bind[i].buffer_type = MYSQL_TYPE_STRING;
        nulos[i] = !params[i].has_value();
        bind[i].is_null = &nulos[i];
        if (params[i]) {
            bind[i].buffer = const_cast<char*>(params[i]->data());
            tamanhos[i] = params[i]->size();
            bind[i].buffer_length = tamanhos[i];
            bind[i].length = &tamanhos[i];
        }
    }
    if (!bind.empty() && mysql_stmt_bind_param(st.get(), bind.data()) != 0) return falha();
    if (mysql_stmt_execute(st.get()) != 0) return falha();

    MYSQL_RES* meta = mysql_stmt_result_metadata(st.get());
    // A statement without a result set, such as an INSERT, ends here and leaves `linhas` as it
    // was.
    if (!meta) return 0;
    const unsigned colunas = mysql_num_fields(meta);
    mysql_free_result(meta);
    if (mysql_stmt_store_result(st.get()) != 0) return falha();

    std::vector<MYSQL_BIND> saida(colunas);
    std::vector<unsigned long> tam(colunas);
    std::vector<my_bool> nulo(colunas);
    std::vector<char> vazio(colunas);
    for (unsigned c = 0; c < colunas; ++c) {
        saida[c] = MYSQL_BIND{};
        saida[c].buffer_type = MYSQL_TYPE_STRING;
        saida[c].buffer = &vazio[c];
        // With no room in the buffer, a fetch yields just the length and the NULL flag; the value
        // is read afterwards into a string of its exact size.
        saida[c].buffer_length = 0;
        saida[c].length = &tam[c];
        saida[c].is_null = &nulo[c];
    }
    if (mysql_stmt_bind_result(st.get(), saida.data()) != 0) return falha();
    for (;;) {
        int r = mysql_stmt_fetch(st.get());
        if (r == MYSQL_NO_DATA) break;
        // Only 1 is an error. A truncation code is to be expected with the empty buffers and must
        // not stop the loop.
        if (r == 1) return falha();
        Linha linha(colunas);
        for (unsigned c = 0; c < colunas; ++c) {
            // NULL stays nullopt, while a value of length 0 becomes an empty string.
            if (nulo[c]) continue;
            std::string v(tam[c], '\0');
            if (tam[c] > 0) {
                MYSQL_BIND b = saida[c];
                b.buffer = v.data();
                b.buffer_length = tam[c];
                if (mysql_stmt_fetch_column(st.get(), &b, c, 0) != 0) return falha();
            }
            linha[c] = std::move(v);
        }
        if (linhas) linhas->push_back(std::move(linha));
    }
    return 0;
}

std::vector<Linha> SessaoBanco::Consultar(const std::string& sql, const Linha& params) {
    std::vector<Linha> linhas;
    std::string erro;
    if (Executar(sql, params, &linhas, &erro) != 0) throw std::runtime_error(erro + "\n" + sql);
    return linhas;
}

}  // namespace pdv::test

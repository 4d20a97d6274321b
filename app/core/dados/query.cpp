/*
 * Runs a statement on the connection and loads its result into the dataset. SetSQL stores the text
 * and lines up the parameters; opening then reaches DoOpen, which uses rows left by AbrirCom or
 * else executes the statement.
 */
#include "app/core/dados/query.h"

#include "app/core/dados/sql_parametros.h"

namespace pdv {

TQuery::TQuery(TConexao& connection, std::string name) : TDataSet(std::move(name)), Connection(&connection) {
    ReadOnly = true;
}

void TQuery::SetSQL(std::string sql) {
    Close();
    // The same statement again is not parsed again.
    if (sql != sql_) {
        sql_ = std::move(sql);
        nomes_ = ReescreverParametros(sql_).Nomes;
    }
    // Params is public and may have changed since, so it is checked even when the text is the
    // same.
    if (!Params.Sincronizados(nomes_)) Params.Sincronizar(nomes_);
}

void TQuery::AbrirCom(TResultadoSQL resultado) {
    Close();
    lido_ = std::move(resultado);
    Open();
}

void TQuery::DoOpen() {
    TResultadoSQL r;
    if (lido_) {
        r = std::move(*lido_);
        // A moved-from optional still counts as filled; without the reset the next opening would
        // take emptied rows.
        lido_.reset();
    } else {
        r = Connection->Executar(sql_, Params);
    }
    // A select that finds no rows still has columns and passes. An update given to Open fails
    // here, after it has run.
    if (r.Colunas.empty()) throw EDatabaseError(Name + ": a instrução não devolve registros");
    DefinirCampos(r.Colunas, {}, nullptr, {});
    auto& ls = ConjuntoProprio().Linhas;
    ls.reserve(r.Linhas.size());
    for (auto& l : r.Linhas) ls.push_back(LinhaDoBanco(std::move(l), false));
    linhasAfetadas_ = r.LinhasAfetadas;
}

uint64_t TQuery::ExecSQL() {
    Close();
    linhasAfetadas_ = Connection->ExecSQL(sql_, Params);
    return linhasAfetadas_;
}

}  // namespace pdv

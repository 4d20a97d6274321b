// Multi-row INSERTs with every row's values bound as parameters of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/dados/parametros.h"
#include "app/core/dados/sql_parametros.h"

namespace pdv {

// Rows of one table written in multi-row INSERTs of up to `linhasPorInsert`
// rows, in the order they were added. `linha` is a row's "(...)" in which
// each ":NAME" is a value of that row; every row's names get a suffix of
// their own in the statement.
class TInsercaoEmLote {
  public:
    using TGravar = std::function<void(std::string_view sql, TParams params)>;
    TInsercaoEmLote(std::string inicio, std::string_view linha, TGravar gravar,
                    std::size_t linhasPorInsert = 50)
        : inicio_(std::move(inicio)), gravar_(std::move(gravar)), linhasPorInsert_(linhasPorInsert) {
        TSQLReescrito r = ReescreverParametros(linha);
        nomes_ = std::move(r.Nomes);
        // The row holds no "?" of its own: each one is a parameter.
        for (std::size_t p = 0, q; (q = r.SQL.find('?', p)) != std::string::npos; p = q + 1)
            trechos_.push_back(r.SQL.substr(p, q - p) + ":");
        if (trechos_.size() != nomes_.size())
            throw std::logic_error("Linha com \"?\": " + std::string(linha));
        fimLinha_ = r.SQL.substr(r.SQL.rfind('?') == std::string::npos ? 0 : r.SQL.rfind('?') + 1);
    }

    void Adicionar(TParams valores) {
        linhas_.push_back(std::move(valores));
        if (linhas_.size() == linhasPorInsert_) Gravar();
    }

    // Writes the rows not yet written.
    void Gravar() {
        if (linhas_.empty()) return;
        std::string sql = inicio_;
        TParams params;
        for (std::size_t k = 0; k < linhas_.size(); ++k) {
            if (k > 0) sql += ", ";
            const std::string sufixo = "_" + std::to_string(k);
            for (std::size_t i = 0; i < nomes_.size(); ++i) sql += trechos_[i] + nomes_[i] + sufixo;
            sql += fimLinha_;
            for (TParam& v : linhas_[k]) params.CreateParam(v.Name + sufixo) = std::move(v.Value);
        }
        linhas_.clear();
        gravar_(sql, std::move(params));
    }

  private:
    std::string inicio_;
    std::vector<std::string> trechos_, nomes_;
    std::string fimLinha_;
    TGravar gravar_;
    std::size_t linhasPorInsert_;
    std::vector<TParams> linhas_;
};

}  // namespace pdv

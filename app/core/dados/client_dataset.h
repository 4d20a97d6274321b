// The client dataset of the forms: rows read through a provider, every post
// and delete of a stand-alone or master dataset applied at once in one
// transaction (INSERT, UPDATE of the changed columns, DELETE, located by the
// key columns; bound values, quoted identifiers), together with the pending
// changes of its nested details, whose rows are loaded with the master's and
// whose posts and deletes wait in memory for the master's next post. A failed
// apply writes nothing and leaves the change where it was. An apply inside a
// transaction of the caller joins it: after the caller rolls that back, the
// rows in memory no longer match the database, so refresh or close them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dados/dataset.h"
#include "app/core/dados/dataset_provider.h"

namespace pdv {

class TClientDataSet : public TDataSet {
  public:
    explicit TClientDataSet(std::string name = {});
    ~TClientDataSet() override;

    // Also makes the nested detail datasets of the provider's details.
    void SetProvider(TDataSetProvider& provider);
    TDataSetProvider* Provider() const { return provider_; }
    // The parameters of the provider's statement, filled before Open.
    TParams Params;
    TParam& ParamByName(std::string_view name) { return Params.ParamByName(name); }

    // The nested detail of that name, owned by this dataset; it follows the
    // current row and is opened and closed with it.
    TClientDataSet& Detail(std::string_view nome) const;
    TClientDataSet* Master() const { return mestre_; }

    // An error while applying to the database. The handler may raise its
    // own error; otherwise the original goes on to the caller.
    std::function<void(TDataSet&, const EDatabaseError&)> OnReconcileError;

    // Whether rows here (or in the nested details) wait to be applied.
    bool TemAlteracoesPendentes() const;
    // Raises while changes wait to be applied; a detail refreshes its master.
    void Refresh() override;
    // Post without reading the applied rows back, for a caller that knows
    // that their tables store exactly the values written (no default but
    // null, no trigger, no generated column) and that no one else changed
    // the rows since they were read.
    void PostSemReleitura();

  protected:
    void DoOpen() override;
    void DoClose() override;
    void AplicarPost(TLinha* existente, TLinha& novo) override;
    void AplicarDelete(TLinha& linha) override;
    bool GuardarExcluida(const TLinha& linha) const override;
    void NovoRegistro(TLinha& linha) override;
    void RegistroMudou() override;
    void AntesDeNavegar() override;
    bool ObrigatorioNaGravacao(const TField& f) const override;

  private:
    struct TEfeito;
    struct TGravacao;
    void DefinirCamposDe(const std::vector<TColunaSQL>& colunas);
    void CarregarDetalhes(TLinha& linha);
    void DefinirCamposDosDetalhes();
    TParams ParametrosDoDetalhe(size_t k, const TLinha* linha) const;
    TConjuntoLinhas* ConjuntoDoDetalhe(size_t k);
    void AbrirComoDetalhe();
    void FecharComoDetalhe();
    void PostarDetalhes();
    void AntesDeInserir() override;
    void Aplicar(const std::function<void(TGravacao&)>& gravar);
    void Efetivar(TGravacao& g);
    void NotificarDetalhes();
    std::vector<const TField*> CamposChave() const;
    std::string Onde(TParams& p, const std::vector<TValor>& valores) const;
    TEfeito Inserir(TGravacao& g, TLinha& linha, std::vector<TValor> valores);
    TEfeito Atualizar(TGravacao& g, TLinha& linha, std::vector<TValor> valores);
    void Excluir(TGravacao& g, const TLinha& linha);
    TEfeito Reler(TGravacao& g, TLinha& linha, std::vector<TValor> valores);
    void GravarDetalhes(TGravacao& g, TLinha& linha, const std::vector<TValor>& valoresMestre);

    // The last insert's columns and statement: the next insert that writes the
    // same columns (those of the fields with a value) takes the statement again.
    struct TFormaInsercao {
        std::string Tabela;
        std::vector<std::string> Colunas;  // the column of each field with a value
        std::vector<size_t> Escritos;      // the fields written (a column once)
        std::string SQL;
    };
    const TFormaInsercao& FormaInsercao(const std::vector<const TField*>& candidatos);

    TDataSetProvider* provider_ = nullptr;
    std::string tabela_;
    TFormaInsercao insercao_;
    std::vector<std::unique_ptr<TClientDataSet>> detalhes_;
    TClientDataSet* mestre_ = nullptr;
    size_t indiceNoMestre_ = 0;
    bool semReleitura_ = false;
};

}  // namespace pdv

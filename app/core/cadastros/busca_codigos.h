// The code searches of the product register (TfrmCfopBusca "Buscar CFOP",
// TfrmIbptBusca "Buscar NCM", TfrmCestBusca "Buscar Código CEST"): the rows
// of their look-up, the filter by the typed digits and the values each keeps
// on OK. The views hand in the dialog's cdsBusca.
#pragma once

#include <string>
#include <string_view>

#include "app/core/cadastros/controle_busca.h"
#include "app/core/dados/client_dataset.h"

namespace pdv {

// The answer of the NCM search.
struct TBuscaNCM {
    std::string Codigo, ExTIPI, CEST;
    void Clear() { *this = TBuscaNCM(); }
};

// Whether `codigo` matches the filter text: it begins with `digitos`, or with
// `noMeio` contains them. An empty filter matches every code.
bool CodigoNoFiltro(std::string_view codigo, std::string_view digitos, bool noMeio);

// The "filtrar" group: `edtCodigo` takes digits only, at most 8, and
// `ckBuscaMeio` ("Buscar no meio"); each change filters cdsBusca on one
// field in memory (an empty text removes the filter).
class TFiltroCodigo {
  public:
    TFiltroCodigo(TDataSet& busca, std::string campo);

    static constexpr int kMaximoDigitos = 8;
    // The digits kept of a typed text (at most 8).
    static std::string DigitosDe(std::string_view texto);

    const std::string& edtCodigo() const { return texto_; }
    bool ckBuscaMeio() const { return meio_; }
    void SetCodigo(std::string_view texto);
    void SetBuscaMeio(bool meio);

  private:
    void Aplicar();
    TDataSet& busca_;
    std::string campo_;
    std::string texto_;
    bool meio_ = false;
};

class TControleCfopBusca : public TControleBusca {
  public:
    // cdsBusca over dtmBuscas.dspCFOP: CFOP as four characters and DESCRICAO.
    explicit TControleCfopBusca(TClientDataSet& busca);
    int FCFOP = 0;
    // OK: keeps the chosen row's CFOP as an integer; false with no row.
    bool Ok();
};

class TControleIbptBusca : public TControleBusca {
  public:
    // cdsBusca over all of TB_IBPT (dtmBuscas.dspIBPT), filtered on ID_CODIGO.
    explicit TControleIbptBusca(TClientDataSet& busca);
    TFiltroCodigo Filtro;
    std::string FNCM, FExTIPI, FCEST;
    bool Ok();
};

class TControleCestBusca : public TControleBusca {
  public:
    // cdsBusca over TB_CEST (dtmBuscas.dspCEST), filtered on CEST.
    explicit TControleCestBusca(TClientDataSet& busca);
    TFiltroCodigo Filtro;
    std::string FRetorno;
    bool Ok();
};

}  // namespace pdv

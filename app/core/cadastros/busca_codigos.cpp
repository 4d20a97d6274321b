/*
 * Backs the CFOP, NCM and CEST look-ups: each binds a read-only dataset to its provider and, on
 * OK, copies the current row's codes into plain fields. The digit filter is a record callback that
 * reads the stored text and match mode when it runs, so the setters store first and apply
 * afterwards.
 */
#include "app/core/cadastros/busca_codigos.h"

#include "app/core/dados/datamodule_buscas.h"
#include "platform/texto.h"

namespace pdv {

bool CodigoNoFiltro(std::string_view codigo, std::string_view digitos, bool noMeio) {
    if (digitos.empty()) return true;
    // For "22010100" the digits "0101" match only in the middle. A code shorter than the digits is
    // no error: substr is cut at its end and the comparison fails.
    return noMeio ? codigo.find(digitos) != std::string_view::npos
                  : codigo.substr(0, digitos.size()) == digitos;
}

TFiltroCodigo::TFiltroCodigo(TDataSet& busca, std::string campo) : busca_(busca), campo_(std::move(campo)) {
    // The dataset keeps a callback pointing at this object, so the object must not be moved or
    // destroyed while the dataset can still filter.
    busca_.OnFilterRecord = [this](TDataSet& ds) {
        return CodigoNoFiltro(Trim(ds.FieldByName(campo_).AsString()), texto_, meio_);
    };
}

std::string TFiltroCodigo::DigitosDe(std::string_view texto) {
    std::string d = ExtrairDigitos(texto);
    if (d.size() > kMaximoDigitos) d.resize(kMaximoDigitos);
    return d;
}

void TFiltroCodigo::SetCodigo(std::string_view texto) {
    texto_ = DigitosDe(texto);
    Aplicar();
}

void TFiltroCodigo::SetBuscaMeio(bool meio) {
    meio_ = meio;
    Aplicar();
}

void TFiltroCodigo::Aplicar() { busca_.SetFiltered(!texto_.empty()); }

TControleCfopBusca::TControleCfopBusca(TClientDataSet& busca) : TControleBusca(busca) {
    busca.ReadOnly = true;
    busca.SetProvider(dtmBuscas->dspCFOP);
}

bool TControleCfopBusca::Ok() {
    if (!OkHabilitado()) return false;
    FCFOP = cdsBusca.FieldByName("CFOP").AsInteger();
    return true;
}

TControleIbptBusca::TControleIbptBusca(TClientDataSet& busca)
    : TControleBusca(busca), Filtro(busca, "ID_CODIGO") {
    busca.ReadOnly = true;
    busca.SetProvider(dtmBuscas->dspIBPT);
}

bool TControleIbptBusca::Ok() {
    if (!OkHabilitado()) return false;
    FNCM = cdsBusca.FieldByName("ID_CODIGO").AsString();
    FExTIPI = cdsBusca.FieldByName("EXTIPI").AsString();
    FCEST = cdsBusca.FieldByName("CEST").AsString();
    return true;
}

TControleCestBusca::TControleCestBusca(TClientDataSet& busca) : TControleBusca(busca), Filtro(busca, "CEST") {
    busca.ReadOnly = true;
    busca.SetProvider(dtmBuscas->dspCEST);
}

bool TControleCestBusca::Ok() {
    if (!OkHabilitado()) return false;
    FRetorno = Trim(cdsBusca.FieldByName("CEST").AsString());
    return true;
}

}  // namespace pdv

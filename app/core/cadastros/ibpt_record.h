// The approximate tax rates of an NCM and IPI exception (TB_IBPT).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/fixed.h"

namespace pdv {

class TDataSet;

// The row of an NCM (:NCM) and IPI exception (:EXTIPI), the first by kind.
inline constexpr const char* kSqlIbptPorCodigo =
    "select ID_CODIGO, EXTIPI, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL from TB_IBPT "
    "where ID_CODIGO = :NCM and EXTIPI = :EXTIPI order by TIPO limit 1";

class EIBPTRecord : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TIBPTRecord {
    std::string NCM;
    std::string EXTIPI;
    Currency ALiquotaFederal;  // percent
    Currency AliquotaEstadual;
    Currency AliquotaMunicipal;

    void Clear() { *this = TIBPTRecord(); }
    // The row of exactly that NCM and exception (empty for none); the federal
    // rate is the national one for origins 0, 3, 4 and 5, the imported one
    // otherwise. No row raises EIBPTRecord "NCM não encontrada na tabela IBPT!".
    void GetIbptById(std::string_view ncm, std::string_view exTipi, int origem);
    // The same from a query open on kSqlIbptPorCodigo's columns.
    void CarregarDe(const TDataSet& q, int origem);
};

}  // namespace pdv

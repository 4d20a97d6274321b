// The SAT component's identification data for every sale, the sale-data
// layout version, the code page of the device's answers, and the schema file
// and XML library of its validation.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/pcn_conversao.h"
#include "platform/componente.h"
#include "sat/viva_sat_dono.h"

namespace pdv {

class TVIVaSATConfig : public TVIVaComponent {
  public:
    // The owner must be the SAT component.
    explicit TVIVaSATConfig(TVIVaComponent* AOwner);

    // Every setting to its default but PaginaDeCodigo.
    void Clear();

    // 0 or less makes the component ask the device for its layout version.
    double infCFe_versaoDadosEnt = 0.07;
    // The commercial application's maker.
    std::string ide_CNPJ;
    int ide_numeroCaixa = 0;
    TpcnTipoAmbiente ide_tpAmb = TpcnTipoAmbiente::taHomologacao;
    // Also the folder of the per-CNPJ rule when a document has none.
    std::string emit_CNPJ;
    std::string emit_IE;
    std::string emit_IM;
    TpcnRegTrib emit_cRegTrib = TpcnRegTrib::RTSimplesNacional;
    TpcnRegTribISSQN emit_cRegTribISSQN = TpcnRegTribISSQN::RTISSMicroempresaMunicipal;
    TpcnindRatISSQN emit_indRatISSQN = TpcnindRatISSQN::irSim;
    std::string ArqSchema;

    // Windows code page of the device's answers; 0 is the system's (no
    // conversion), 65001 UTF-8.
    uint16_t PaginaDeCodigo() const { return FPaginaDeCodigo; }
    void SetPaginaDeCodigo(uint16_t valor) { FPaginaDeCodigo = valor; }
    bool EhUTF8() const { return FPaginaDeCodigo == 65001; }
    // False resets the code page only when it was UTF-8.
    void SetEhUTF8(bool valor);

    // The XML library of the owner's SSL object: set there first, so a
    // library it refuses leaves this value as it was.
    TSSLXmlSignLib XmlSignLib() const { return FXmlSignLib; }
    void SetXmlSignLib(TSSLXmlSignLib valor);

  private:
    IVIVaSATDono& FDono;
    uint16_t FPaginaDeCodigo = 0;
    TSSLXmlSignLib FXmlSignLib = TSSLXmlSignLib::xsNone;
};

}  // namespace pdv

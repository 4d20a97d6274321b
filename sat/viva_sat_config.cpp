/*
 * Holds the SAT settings: the constructor checks the owner and then applies the defaults, while
 * the setters keep the code page and the SSL object's library in step.
 */
#include "sat/viva_sat_config.h"

namespace pdv {

TVIVaSATConfig::TVIVaSATConfig(TVIVaComponent* AOwner)
    : TVIVaComponent(AOwner), FDono(ExigirDonoSAT(AOwner, "Dono de TVIVaSATConfig deve ser TVIVaSAT")) {
    Clear();
}

void TVIVaSATConfig::Clear() {
    infCFe_versaoDadosEnt = 0.07;
    ide_CNPJ.clear();
    ide_numeroCaixa = 0;
    ide_tpAmb = TpcnTipoAmbiente::taHomologacao;
    emit_CNPJ.clear();
    emit_IE.clear();
    emit_IM.clear();
    emit_cRegTrib = TpcnRegTrib::RTSimplesNacional;
    emit_cRegTribISSQN = TpcnRegTribISSQN::RTISSMicroempresaMunicipal;
    emit_indRatISSQN = TpcnindRatISSQN::irSim;
    ArqSchema.clear();
    FXmlSignLib = TSSLXmlSignLib::xsNone;
}

// With 1252 set, false leaves 1252; with 65001 set, it gives 0.
void TVIVaSATConfig::SetEhUTF8(bool valor) {
    if (valor)
        FPaginaDeCodigo = 65001;
    else if (FPaginaDeCodigo == 65001)
        FPaginaDeCodigo = 0;
}

void TVIVaSATConfig::SetXmlSignLib(TSSLXmlSignLib valor) {
    FDono.SSL().SetSSLXmlSignLib(valor);
    FXmlSignLib = valor;
}

}  // namespace pdv

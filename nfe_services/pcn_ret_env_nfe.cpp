#include "nfe_services/pcn_ret_env_nfe.h"

#include <exception>

namespace pdv {

bool TretEnvNFe::LerXml() {
    try {
        if (Leitor.rExtrai(1, "retEnviNFe").empty()) return false;
        LerCabecalho(Leitor);
        // The layout places these inside infRec; they are the first of their
        // names in the answer.
        infRec.nRec = Leitor.Texto("nRec");
        infRec.LerRecebimento(Leitor);
        infRec.tMed = Leitor.Inteiro("tMed");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv

#include "nfe_services/pcn_ret_env_nfe.h"

#include <exception>

#include "nfe_services/pcn_mensagem.h"

namespace pdv {

bool TretEnvNFe::LerXml() {
    try {
        if (Leitor.rExtrai(1, "retEnviNFe").empty()) return false;
        mensagem::LerCabecalho(Leitor, *this);
        // The layout places these inside infRec; they are the first of their
        // names in the answer.
        infRec.nRec = mensagem::Texto(Leitor, "nRec");
        mensagem::DataHora(Leitor, "dhRecbto", infRec.dhRecbto, infRec.dhRecbtoOffsetMinutos);
        infRec.tMed = mensagem::Inteiro(Leitor, "tMed");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv

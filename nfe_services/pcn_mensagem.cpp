/*
 * Opens the root element of a request and tells which answer statuses mean a voided document.
 */
#include "nfe_services/pcn_mensagem.h"

#include "fiscal_core/entidades_xml.h"
#include "nfe_model/pcn_nfe_identificacao.h"

namespace pdv::mensagem {

void AbrirRaiz(TGerador& Gerador, const std::string& Raiz, const std::string& Versao) {
    Gerador.ArquivoFormatoXML.clear();
    // Only the version is escaped, so Raiz must be a plain element name.
    Gerador.wGrupo(Raiz + " xmlns=\"" + kNamespaceNFe + "\" versao=\"" + EscaparXML(Versao) + "\"");
}

bool StatusCancelada(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

}  // namespace pdv::mensagem

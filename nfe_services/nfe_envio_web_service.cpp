#include "nfe_services/nfe_envio_web_service.h"

#include <cctype>

#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_services/viva_nfe.h"

namespace pdv {

namespace {

// The versao attribute of the first element of the text (declarations,
// comments and processing instructions skipped), entities decoded.
std::string VersaoDaRaiz(const std::string& xml) {
    std::size_t p = 0;
    while ((p = xml.find('<', p)) != std::string::npos && p + 1 < xml.size() &&
           (xml[p + 1] == '?' || xml[p + 1] == '!'))
        ++p;
    if (p == std::string::npos) return {};
    const std::size_t fim = xml.find('>', p);
    const std::string tag = xml.substr(p, fim == std::string::npos ? std::string::npos : fim - p);
    for (std::size_t a = tag.find("versao"); a != std::string::npos; a = tag.find("versao", a + 6)) {
        if (a == 0 || !std::isspace(static_cast<unsigned char>(tag[a - 1]))) continue;
        std::size_t q = a + 6;
        while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
        if (q >= tag.size() || tag[q] != '=') continue;
        ++q;
        while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) continue;
        const std::size_t fecho = tag.find(tag[q], q + 1);
        if (fecho == std::string::npos) return {};
        return DecodificarEntidadesXML(tag.substr(q + 1, fecho - q - 1));
    }
    return {};
}

}  // namespace

TNFeEnvioWebService::TNFeEnvioWebService(TVIVaNFe& AOwner) : TNFeWebService(AOwner) {
    TNFeEnvioWebService::Clear();
}

void TNFeEnvioWebService::Clear() {
    TNFeWebService::Clear();
    // The base puts the status at rest; this call shows its own.
    FPStatus = TStatusVIVaNFe::stEnvioWebService;
    FVersao.clear();
}

void TNFeEnvioWebService::DefinirServicoEAction() {
    FPSoapAction = SoapActionEnvio;
    FPServico = FPSoapAction;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
    FVersao = VersaoDaRaiz(XMLEnvio);
    FPDadosMsg = XMLEnvio;
}

bool TNFeEnvioWebService::TratarResposta() {
    // The Body of the SOAP 1.2 envelope, with whatever prefix the answer uses.
    FPRetWS = LerConteudoTag(FPRetornoWS, "Body");
    ExigirResposta();
    return true;
}

std::string TNFeEnvioWebService::MontarMsgErro(const std::exception&) {
    return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace pdv

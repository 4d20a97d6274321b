// TNFeWebService: what every NF-e and NFC-e service call shares over the
// template: the endpoint and version lookup, the SOAP header that only the
// layouts before 4.00 carry, the Integrador route (never for an NF-e), the
// component status shown while the call runs, and the transport settings put
// back when it ends.
#pragma once

#include <string>

#include "fiscal_core/dfe_web_service.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/data_hora.h"
#include "platform/tipo_ssl.h"

namespace pdv {

class TVIVaNFe;
class TConfiguracoesNFe;

class TNFeWebService : public TDFeWebService {
  public:
    explicit TNFeWebService(TVIVaNFe& AOwner);

    void Clear() override;

    TStatusVIVaNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }

  protected:
    std::string NomeClasse() const override { return "TNFeWebService"; }

    void PrepararServico() override;
    void DefinirURL() override;
    // The endpoint of the national environment ("AN") for the configured
    // model, environment and layout version.
    void DefinirURLNacional();
    // The template's parameters and the component name ("NFE", "NFCE").
    void PrepararIntegrador() override;
    // That step, then "versaoDados" := the configured layout version and the
    // method of the call.
    void PrepararIntegradorVersaoDF(const std::string& Metodo);
    // The Integrador's method for this call, "H" first in homologation.
    void DefinirMetodoIntegrador(const std::string& Metodo);
    void TransmitirEnvelope() override;
    void EncerrarServico() override;
    std::string GerarVersaoDadosSoap() override;
    // The template's envelope, made from the message without any XML
    // declaration: a signed message carries one, and a declaration inside
    // the SOAP body would make the envelope malformed.
    void MontarEnvelopeSoap() override;

    // The answer's header emptied, with the configured environment and state
    // (those kept while there is no configuration).
    void LimparCabecalho(TCabecalhoResposta& Cabecalho) const;

    TVIVaNFe& NFeOwner() const { return FPNFeOwner; }
    // Null while the template's constructor runs Clear.
    TConfiguracoesNFe* ConfiguracoesNFe() const { return FPConfiguracoesNFe; }
    // "4.00" of a version number.
    static std::string VersaoComPonto(double Versao);
    // The state part of an endpoint section: "SVC-AN" or "SVC-RS" in those
    // contingencies, else the letters of the state code.
    std::string SecaoDaUF(int cUF) const;
    // "DD/MM/YYYY hh:nn:ss", empty for an unset date.
    static std::string DataHoraLog(TDateTime dt);
    // The answer text to read: decoded when the service sent it escaped
    // ("&lt;ret..."), as received when it is XML already, so that escaped
    // text inside it ("&amp;") stays escaped.
    static std::string TextoDaResposta(const std::string& RetWS);

    TSSLType FOldSSLType = TSSLType::LT_all;
    std::string FOldHeaderElement;
    TStatusVIVaNFe FPStatus = TStatusVIVaNFe::stIdle;
    TLayOut FPLayout = TLayOut::LayNfeStatusServico;
    TConfiguracoesNFe* FPConfiguracoesNFe = nullptr;

  private:
    TVIVaNFe& FPNFeOwner;
};

}  // namespace pdv

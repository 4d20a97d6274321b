#include "nfe_services/web_services.h"

#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/texto.h"

namespace pdv {

TWebServices::TWebServices(TVIVaNFe& AOwner)
    : FVIVaNFe(AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner, AOwner.NotasFiscais())) {}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->SetLote(ALote);
    FEnviar->Sincrono = ASincrono;
    FEnviar->Zipado = AZipado;
    if (!FEnviar->Executar()) FEnviar->LevantarErro(FEnviar->Msg());
    if (ASincrono && (Trim(FEnviar->Recibo()).empty() || FEnviar->cStat() != sefaz::kLoteRecebido)) return true;
    FRetorno->SetRecibo(FEnviar->Recibo());
    if (!FRetorno->Executar()) FRetorno->LevantarErro(FRetorno->Msg());
    return true;
}

bool TWebServices::Envia(int ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

}  // namespace pdv

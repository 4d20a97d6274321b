/*
 * Holds one client per service for the owning component and runs the calls that need steps in a
 * set order. A batch send fills the sending client, executes it and, if its answer left the batch
 * open, hands the receipt to the second client, which asks for the result. Voiding a range checks
 * the CNPJ, loads the client and executes it. The clients live as long as this object, so what one
 * call leaves in them stays until a later call overwrites or clears it.
 */
#include "nfe_services/web_services.h"

#include "fiscal_core/codigos_fiscais.h"
#include "nfe_services/pcn_cce_nfe.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/texto.h"

namespace pdv {

// NotasFiscais, EventoNFe and DownloadNFe are called on the owner here, so it must have them ready
// before it builds this object.
TWebServices::TWebServices(TVIVaNFe& AOwner)
    : FVIVaNFe(AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner, AOwner.NotasFiscais())),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais())),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FConsultaCadastro(std::make_unique<TNFeConsultaCadastro>(AOwner)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe())),
      FConsNFeDest(std::make_unique<TNFeConsNFeDest>(AOwner)),
      FDownloadNFe(std::make_unique<TNFeDownloadNFe>(AOwner, AOwner.DownloadNFe().Download)),
      FAdministrarCSCNFCe(std::make_unique<TAdministrarCSCNFCe>(AOwner)),
      FDistribuicaoDFe(std::make_unique<TDistribuicaoDFe>(AOwner)),
      FEnvioWebService(std::make_unique<TNFeEnvioWebService>(AOwner)) {}

TWebServices::~TWebServices() {
    // In member order.
    FStatusServico.reset();
    FEnviar.reset();
    FRetorno.reset();
    FRecibo.reset();
    FConsulta.reset();
    FInutilizacao.reset();
    FConsultaCadastro.reset();
    FEnvEvento.reset();
    FConsNFeDest.reset();
    FDownloadNFe.reset();
    FAdministrarCSCNFCe.reset();
    FDistribuicaoDFe.reset();
    FEnvioWebService.reset();
}

bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
    // Both clients are cleared before the new settings go in, because the same two objects serve
    // each batch.
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->SetLote(ALote);
    FEnviar->Sincrono = ASincrono;
    FEnviar->Zipado = AZipado;
    if (!FEnviar->Executar()) FEnviar->LevantarErro(FEnviar->Msg());
    // A synchronous send ends here when it brought no receipt, or when its status is other than
    // kLoteRecebido. An asynchronous one goes on to the receipt query whatever the status.
    if (ASincrono && (Trim(FEnviar->Recibo()).empty() || FEnviar->cStat() != sefaz::kLoteRecebido))
        return true;
    FRetorno->SetRecibo(FEnviar->Recibo());
    if (!FRetorno->Executar()) FRetorno->LevantarErro(FRetorno->Msg());
    return true;
}

bool TWebServices::Envia(int ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

bool TWebServices::Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal) {
    const std::string digitos = ExtrairDigitos(CNPJ);
    // Punctuation is dropped before the check, so "12.345.678/0001-95" is tested, stored and
    // quoted in the error as "12345678000195".
    if (!CNPJValido(digitos)) throw EVIVaNFeException("CNPJ: " + digitos + ", inválido.");
    TNFeInutilizacao& inu = *FInutilizacao;
    inu.CNPJ = digitos;
    inu.Modelo = Modelo;
    inu.Serie = Serie;
    inu.Ano = Ano;
    inu.NumeroInicial = NumeroInicial;
    inu.NumeroFinal = NumeroFinal;
    inu.SetJustificativa(AJustificativa);
    if (!inu.Executar()) inu.LevantarErro(inu.Msg());
    return true;
}

}  // namespace pdv

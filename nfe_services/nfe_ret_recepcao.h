// The receipt query of a sent batch. TNFeRetRecepcao waits, asks again while
// the batch is in processing, and applies every protocol to its document;
// TNFeRecibo is one query for the caller, the documents left untouched.
#pragma once

#include <memory>
#include <string>

#include "nfe_services/nfe_servico_lote.h"
#include "nfe_services/pcn_cons_reci_nfe.h"

namespace pdv {

// What both receipt queries share: the request, the answer and its fields.
class TNFeConsultaRecibo : public TNFeServicoLote {
  public:
    TNFeConsultaRecibo(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais);

    int cMsg() const { return FcMsg; }
    const std::string& xMsg() const { return FxMsg; }
    const TRetConsReciNFe& NFeRetorno() const { return *FNFeRetorno; }
    std::string Recibo() const;
    void SetRecibo(const std::string& v) { FRecibo = v; }

  protected:
    // The answer fields emptied, TpAmb and cUF from the configuration, a new
    // answer reader.
    void LimparResposta();
    void DefinirURL() override { DefinirURLLote(true); }
    void DefinirServicoEAction() override { DefinirServicoEAcaoLote(true, false); }
    void DefinirDadosMsg() override;
    void PrepararIntegrador() override;
    // Reads the answer; true when its cStat is `Esperado`.
    bool LerResposta(int Esperado);
    std::string MontarMsgLog() override;

    std::string FRecibo;
    int FcMsg = 0;
    std::string FxMsg;
    std::unique_ptr<TRetConsReciNFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeConsultaRecibo {
  public:
    TNFeRetRecepcao(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais);

    // Also forgets the protocols that the previous answer applied to the
    // loaded documents.
    void Clear() override;
    // Waits AguardarConsultaRet, then queries while the batch is in
    // processing, at most Tentativas + 1 times; true when the batch was
    // processed and at least one document confirmed.
    bool Executar() override;

    const std::string& Protocolo() const { return FProtocolo; }
    void SetProtocolo(const std::string& v) { FProtocolo = v; }
    const std::string& ChaveNFe() const { return FChaveNFe; }
    void SetChaveNFe(const std::string& v) { FChaveNFe = v; }

  protected:
    std::string NomeClasse() const override { return "TNFeRetRecepcao"; }
    bool TratarResposta() override { return LerResposta(105); }
    // The saved settings come back; the status stays for the whole loop.
    void EncerrarServico() override;
    std::string PrefixoArquivo() override { return PrefixoDoNumero(FRecibo); }

  private:
    bool AplicarProtocolos();

    std::string FProtocolo;
    std::string FChaveNFe;
};

class TNFeRecibo : public TNFeConsultaRecibo {
  public:
    TNFeRecibo(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais);

    void Clear() override;

  protected:
    std::string NomeClasse() const override { return "TNFeRecibo"; }
    bool TratarResposta() override { return LerResposta(104); }
    std::string MontarMsgLog() override;
};

}  // namespace pdv

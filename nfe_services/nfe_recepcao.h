// TNFeRecepcao: sends the loaded, signed documents as one batch (enviNFe).
// A synchronous answer carries the protocol, which is applied to its
// document at once; an asynchronous one gives the receipt that the receipt
// query follows.
#pragma once

#include <cstddef>
#include <string>

#include "nfe_services/nfe_servico_lote.h"

namespace pdv {

class TNFeRecepcao : public TNFeServicoLote {
  public:
    TNFeRecepcao(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais);

    void Clear() override;

    // The batch message is limited to 512000 characters (after compression
    // and Base64 when zipped): the error text for a message of that many
    // characters, empty when it fits.
    static std::string ErroDeTamanho(std::size_t Caracteres);

    std::string Recibo() const;
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    // Read trimmed; written as the caller gives it.
    std::string Lote() const;
    void SetLote(const std::string& v) { FLote = v; }
    bool Sincrono = false;
    bool Zipado = false;

  protected:
    std::string NomeClasse() const override { return "TNFeRecepcao"; }

    void DefinirURL() override { DefinirURLLote(false); }
    void DefinirServicoEAction() override { DefinirServicoEAcaoLote(false, Zipado); }
    void DefinirDadosMsg() override;
    void PrepararIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string PrefixoArquivo() override;

  private:
    bool RespostaSincrona() const;

    std::string FLote;
    std::string FRecibo;
    TDateTime FdhRecbto;
    int FTMed = 0;
    // What the log text shows of the last answer.
    std::string FchNFe;
    int FcStatProt = 0;
    std::string FxMotivoProt;
    std::string FnRec;
};

}  // namespace pdv

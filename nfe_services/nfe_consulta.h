// TNFeConsulta: the situation query of one document by its access key. When
// the key belongs to a loaded document, that document is brought up to date
// with the authority's protocol, cancellation or events, its authorised XML
// rebuilt and saved. The POS runs it after a duplicate (204) or when the
// operator asks for a document's situation.
#pragma once

#include <optional>
#include <string>

#include "nfe_services/nfe_servico_lote.h"
#include "nfe_services/pcn_cons_sit_nfe.h"

namespace pdv {

class TNFeConsulta : public TNFeServicoLote {
  public:
    TNFeConsulta(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais);

    void Clear() override;

    // The key's digits; writing a key that fails the access-key check raises
    // "Chave "<value>" inválida." and keeps the stored one.
    const std::string& NFeChave() const { return FNFeChave; }
    void SetNFeChave(const std::string& AValue);

    const std::string& Protocolo() const { return FProtocolo; }
    TDateTime DhRecbto() const { return FDhRecbto; }
    std::optional<int> DhRecbtoOffsetMinutos() const { return FDhRecbtoOffsetMinutos; }
    const std::string& XMotivo() const { return FCabecalho.xMotivo; }
    // The document with its events ("NFeDFe"), when the answer had events.
    const std::string& RetNFeDFe() const { return FRetNFeDFe; }
    const TProcNFe& protNFe() const { return FprotNFe; }
    const TRetCancNFe& retCancNFe() const { return FretCancNFe; }
    const TRetEventoNFeCollection& procEventoNFe() const { return FprocEventoNFe; }

  protected:
    std::string NomeClasse() const override { return "TNFeConsulta"; }

    // The configured version, not the first document's.
    void PrepararServico() override { TNFeWebService::PrepararServico(); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararIntegrador() override;
    std::string MontarUFSoap() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string PrefixoArquivo() override;

  private:
    // Applies the answer to the loaded document of the key.
    void AtualizarNota(NotaFiscal& Nota, const TRetConsSitNFe& ret, bool Resultado);

    std::string FNFeChave;
    std::string FProtocolo;
    TDateTime FDhRecbto;
    std::optional<int> FDhRecbtoOffsetMinutos;
    std::string FRetNFeDFe;
    TProcNFe FprotNFe;
    TRetCancNFe FretCancNFe;
    TRetEventoNFeCollection FprocEventoNFe;
};

}  // namespace pdv

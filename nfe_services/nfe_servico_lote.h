// TNFeServicoLote: what the batch reception and the two receipt queries
// share: the layout version, model and state taken from the first loaded
// document, the endpoint chosen by them, and the application of an
// authorisation protocol to its document (digest check, protocol fields, the
// authorised document and its files).
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "nfe_services/nfe_web_service.h"
#include "platform/data_hora.h"

namespace pdv {

class TNotasFiscais;
class NotaFiscal;

class TNFeServicoLote : public TNFeWebService {
  public:
    TNFeServicoLote(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais);

    // The header of the last answer.
    const std::string& versao() const { return FCabecalho.versao; }
    TpcnTipoAmbiente TpAmb() const { return FCabecalho.tpAmb; }
    const std::string& verAplic() const { return FCabecalho.verAplic; }
    int cStat() const { return FCabecalho.cStat; }
    int cUF() const { return FCabecalho.cUF; }
    const std::string& xMotivo() const { return FCabecalho.xMotivo; }

  protected:
    // One protocol as an answer gives it.
    struct TProtocolo {
        TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
        std::string verAplic, chNFe, nProt, digVal, xMotivo;
        TDateTime dhRecbto;
        std::optional<int> dhRecbtoOffsetMinutos;
        int cStat = 0;
    };

    // FVersaoDF from the first document (the configured one with none), then
    // the NF-e base step; the SOAP header follows that version.
    void PrepararServico() override;
    // The batch (or, with Recibo, the receipt) layout and endpoint of the
    // first document's model, state and environment.
    void DefinirURLLote(bool Recibo);
    // Namespace, action and body element by layout and version.
    void DefinirServicoEAcaoLote(bool Recibo, bool Zipado);

    // The first loaded document whose key is the digits of `chNFe`, or none.
    NotaFiscal* NotaDaChave(const std::string& chNFe) const;
    // The error of an answer whose protocols name none of the sent
    // documents; `chNFe` is the key the answer named.
    static std::string ErroProtocoloDeOutraNFe(const std::string& chNFe);
    // Raises when the protocol's digest is not the document's (exact
    // comparison), with ValidarDigest on.
    void ConferirDigest(NotaFiscal& Nota, const std::string& digVal) const;
    // The protocol fields of an answer's protocol (a protocol item or a
    // situation answer's protNFe), which share the layout's names.
    template <class P>
    static TProtocolo ProtocoloDe(const P& p) {
        TProtocolo r;
        r.tpAmb = p.tpAmb;
        r.verAplic = p.verAplic;
        r.chNFe = p.chNFe;
        r.dhRecbto = p.dhRecbto;
        r.dhRecbtoOffsetMinutos = p.dhRecbtoOffsetMinutos;
        r.nProt = p.nProt;
        r.digVal = p.digVal;
        r.cStat = p.cStat;
        r.xMotivo = p.xMotivo;
        return r;
    }
    // The protocol's fields into the document.
    static void CopiarProtocolo(NotaFiscal& Nota, const TProtocolo& P);
    // XMLOriginal := the nfeProc of the signed document and the protocol;
    // then the document is saved by the configured rules.
    void GerarProcessoESalvar(NotaFiscal& Nota, const std::string& XMLprotNFe);
    // Saves the authorised document by the configured rules: its existing
    // file rewritten, and the calculated name written when it differs.
    void SalvarAutorizada(NotaFiscal& Nota);
    // The digits of a number the authority sent, for a file name; the
    // template's time prefix when it has none.
    std::string PrefixoDoNumero(const std::string& Numero);

    TNotasFiscais& FNotasFiscais;
    TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
    // The header of the last answer; its tpAmb (homologation until
    // configured) is also the environment the requests are sent to.
    TCabecalhoResposta FCabecalho;
};

}  // namespace pdv

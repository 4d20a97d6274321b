// TNFeR: fills a TNFe from the XML text of an NF-e/NFC-e, a bare NFe element
// or an nfeProc with its protocol, of any layout from 2.00 to 4.00. A lenient
// text reader over TLeitor: no schema, signature or access-key check; absent
// elements read as empty, 0 or their converter's fallback.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_leitor.h"
#include "nfe_model/pcn_nfe.h"

namespace pdv {

// The fields of the infProt group (the current group) into a protocol
// holder with the layout's field names: the answer's protocol items and the
// document's TProcNFe.
template <class P>
void LerInfProt(TLeitor& Leitor, P& Protocolo) {
    Protocolo.tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
    Protocolo.verAplic = Leitor.Texto("verAplic");
    Protocolo.chNFe = Leitor.Texto("chNFe");
    Leitor.DataHora("dhRecbto", Protocolo.dhRecbto, Protocolo.dhRecbtoOffsetMinutos);
    Protocolo.nProt = Leitor.Texto("nProt");
    Protocolo.digVal = Leitor.Texto("digVal");
    Protocolo.cStat = Leitor.Inteiro("cStat");
    Protocolo.xMotivo = Leitor.Texto("xMotivo");
}

class TNFeR {
  public:
    // The document is not owned; the reader fills it and never resets it, so
    // read into a fresh document.
    explicit TNFeR(TNFe& nfe) : NFe(nfe) {}

    TLeitor Leitor;  // its Arquivo holds the text to read
    TNFe& NFe;

    // Reads Leitor.Arquivo into NFe and returns true. A missing infNFe Id or
    // versao, or an item without its end tag, raises std::runtime_error; a
    // malformed date, item number, retTransp cMunFG or forDia dia raises
    // EConvertError. What was read before an error stays in the document.
    bool LerXml();

  private:
    int FVersao = 200;  // the document's ObterVersao in hundredths, once read

    bool Existe(int nivel, const std::string& grupo, int item = 1) {
        return !Leitor.rExtrai(nivel, grupo, "", item).empty();
    }

    void LerIdentidade();
    void LerIde();
    void LerNFref();
    template <class TEndereco>
    void LerEndereco(TEndereco& e);  // enderEmit, enderDest
    void LerEmit();
    void LerAvulsa();
    void LerDest();
    void LerRetiradaEntrega();
    void LerAutXML();
    void LerItens();
    void LerItem(TDetCollectionItem& det);
    void LerProd(TProd& prod);
    void LerProdListas(TProd& prod);
    void LerVeicProd(TveicProd& veic);
    void LerComb(TComb& comb);
    void LerImposto(TDetCollectionItem& det);
    void LerICMS(TICMS& icms);
    void LerIPI(TIPI& ipi);
    void LerPisCofins(TImposto& imposto);
    void LerISSQN(TISSQN& issqn);
    void LerTotal();
    void LerTransp();
    void LerCobr();
    void LerPag();
    void LerInfAdic();
    void LerExportaCompra();
    void LerCana();
    void LerAssinatura();
    void LerInfNFeSupl();
    void LerProtNFe();
};

}  // namespace pdv

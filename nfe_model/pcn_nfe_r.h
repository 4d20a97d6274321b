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
    double FVersao = 2.0;  // the document's ObterVersao, once read

    // One value of the current group (Leitor.Grupo) by the reading kinds.
    std::string Texto(const std::string& tag);  // entities decoded, trimmed
    std::string Bruto(const std::string& tag);  // trimmed, entities kept
    int Inteiro(const std::string& tag);        // its digits; 0 when none or too large
    Currency Valor(const std::string& tag);     // exact; 0 when malformed
    TDecimal10 Valor10(const std::string& tag);
    TDateTime Data(const std::string& tag);
    // The wall time and the UTC offset written with it.
    void DataHora(const std::string& tag, TDateTime& dataHora, std::optional<int>& offsetMinutos);
    TDateTime Hora(const std::string& tag);
    // The element of a code read as text, or (CodigoInteiro) as an integer
    // written back as text, by a code-to-element converter.
    template <class F>
    auto Codigo(F converter, const std::string& tag) {
        bool ok = false;
        return converter(ok, Texto(tag));
    }
    template <class F>
    auto CodigoInteiro(F converter, const std::string& tag) {
        bool ok = false;
        return converter(ok, std::to_string(Inteiro(tag)));
    }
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

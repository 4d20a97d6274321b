// TCFeR: fills a TCFe from CF-e XML text (the authorised CF-e the device
// returns, or the sale data the writer produces). It cuts the text with
// TLeitor; it checks neither the schema nor the signature.
#pragma once

#include "fiscal_core/pcn_leitor.h"
#include "sat/pcn_cfe.h"

namespace pdv::pcnCFeR {

class TCFeR {
  public:
    // The model is not owned.
    explicit TCFeR(pcnCFe::TCFe& cfe) : CFe(cfe) {}

    // Arquivo holds the text to read, as UTF-8.
    TLeitor Leitor;
    pcnCFe::TCFe& CFe;

    // An authorised CF-e (it holds <nserieSAT>) replaces the model's
    // content; sale data is read over it, items, payments and observations
    // appended. A malformed date or item number raises, leaving the model
    // partly filled.
    bool LerXml();

  private:
    // The quote character of the item numbers.
    char FAspas = '"';
    void LerItem(const std::string& textoItem);
};

}  // namespace pdv::pcnCFeR

// TNFe: the in-memory NF-e (model 55) or NFC-e (model 65) document. Plain
// data: no validation, formatting or I/O; the writers, the reader, the rules
// and the printers work on it.
//
// Every group owns its sub-groups and collections by value, so no member is
// ever absent. The copy assignment is the deep Assign of every group, item and
// collection; writing a collection member (`nfe.Det = outra.Det`) copies the
// items into the owned collection, which stays where it is. Collection items
// keep their addresses while the collection grows.
#pragma once

#include <string>

#include "fiscal_core/pcn_signature.h"
#include "nfe_model/pcn_nfe_fechamento.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "nfe_model/pcn_nfe_itens.h"

namespace pdv {

struct TNFe {
    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfNFeSupl infNFeSupl;
    TSignature signature;  // a copy takes its four texts, not its writer
    TProcNFe procNFe;

    // Fills this document from the XML text (UTF-8) through the reader
    // TNFeR; its errors pass through.
    void SetXMLString(const std::string& xml);

    bool operator==(const TNFe&) const = default;
};

}  // namespace pdv

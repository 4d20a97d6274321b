// TCFeCanc: the cancellation of a SAT device's last CF-e. The SAT component
// fills it from the sale, has it written as the cancellation data the device
// receives, and loads into it the authorised cancellation the device returns.
// Its classes repeat names of the sale model and live apart from them.
#pragma once

#include <string>

#include "fiscal_core/pcn_signature.h"
#include "platform/collection.h"
#include "platform/fixed.h"
#include "sat/cfe_documento.h"
#include "sat/cfe_grupos.h"

namespace pdv::pcnCFeCanc {

// infCFe: version, identifier, the key of the sale cancelled ("CFe" and its
// 44 digits) and the sale's emission date-time.
struct TInfCFe : TEmissaoCFe {
    double versao = 0;
    std::string ID;
    std::string chCanc;
    // The emission date-time stays.
    void Clear() {
        versao = 0;
        ID.clear();
        chCanc.clear();
    }
    bool operator==(const TInfCFe&) const = default;
};

struct Tide : TIdeCFe {};

struct TenderEmit : TEnderEmitCFe {};

struct TEmit {
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IM;
    void Clear() { *this = {}; }
    bool operator==(const TEmit&) const = default;
};

struct TDest {
    std::string CNPJCPF;
    void Clear() { *this = {}; }
    bool operator==(const TDest&) const = default;
};

struct TTotal {
    Currency vCFe;  // total of the CF-e cancelled
    void Clear() { *this = {}; }
    bool operator==(const TTotal&) const = default;
};

struct TobsFiscoCollectionItem : TObsFiscoCFe {};
using TobsFiscoCollection = TCollection<TobsFiscoCollectionItem>;

struct TInfAdic {
    TobsFiscoCollection obsFisco;
    void Clear() { obsFisco.Clear(); }
    bool operator==(const TInfAdic&) const = default;
};

class TCFeCanc : public TDocumentoXMLCFe {
  public:
    TCFeCanc() { Clear(); }

    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TTotal Total;
    TInfAdic InfAdic;
    TSignature signature;

    // Options handed to the writer's primitives.
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;

    void Clear();
    void ClearSessao();

    // The cancellation data for the device (true) or the whole document
    // (false), declaration first; kept as XMLOriginal. Alerts are dropped.
    std::string GerarXML(bool ApenasTagsAplicacao) override;

  protected:
    // Replaces the content by the document read.
    void LerXml(const std::string& texto) override;
};

}  // namespace pdv::pcnCFeCanc

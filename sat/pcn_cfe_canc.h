// TCFeCanc: the cancellation of a SAT device's last CF-e. The SAT component
// fills it from the sale, has it written as the cancellation data the device
// receives, and loads into it the authorised cancellation the device returns.
// Its classes repeat names of the sale model and live apart from them.
#pragma once

#include <string>

#include "fiscal_core/pcn_signature.h"
#include "platform/collection.h"
#include "platform/fixed.h"
#include "sat/cfe_comum.h"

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

struct Tide : TEmissaoCFe {
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    std::string CNPJ;  // of the commercial application's maker
    std::string signAC;
    std::string assinaturaQRCODE;
    int numeroCaixa = 0;
    void Clear();
    // cNF, nCFe, the emission date-time, cDV and assinaturaQRCODE.
    void ClearSessao();
    bool operator==(const Tide&) const = default;
};

struct TenderEmit {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    int CEP = 0;
    void Clear() { *this = {}; }
    bool operator==(const TenderEmit&) const = default;
};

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

struct TobsFiscoCollectionItem {
    std::string xCampo;
    std::string xTexto;
    bool operator==(const TobsFiscoCollectionItem&) const = default;
};
using TobsFiscoCollection = TCollection<TobsFiscoCollectionItem>;

struct TInfAdic {
    TobsFiscoCollection obsFisco;
    void Clear() { obsFisco.Clear(); }
    bool operator==(const TInfAdic&) const = default;
};

class TCFeCanc {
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

    std::string NomeArquivo;

    // The XML bytes last generated or loaded; empty after Clear.
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    // XMLOriginal, else the whole document generated.
    std::string AsXMLString();
    // Replaces the content by the document read; XMLOriginal becomes the
    // bytes as given once the reading succeeded.
    void SetXMLString(const std::string& AValue);

    void Clear();
    void ClearSessao();

    // The cancellation data for the device (true) or the whole document
    // (false), with its declaration; kept as XMLOriginal. Alerts are dropped.
    std::string GerarXML(bool ApenasTagsAplicacao);

    bool LoadFromFile(const std::string& AFileName);
    bool SaveToFile(const std::string& AFileName);

  private:
    std::string FXMLOriginal;
};

}  // namespace pdv::pcnCFeCanc

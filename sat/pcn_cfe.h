// TCFe: one CF-e-SAT sale (electronic consumer receipt, model 59) in memory:
// emitter, optional consumer and delivery address, items with their taxes,
// totals, payments, additional information and the signature values of an
// authorised document. The SAT component fills the terminal's part, the
// application the sale; the model turns into the XML the device receives
// and loads back the authorised CF-e the device returns.
//
// Every group owns its sub-groups and collections by value; writing a
// collection member (`cfe.Det = outra.Det`) copies the items into the owned
// collection. Items keep their addresses while a collection grows.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_signature.h"
#include "platform/collection.h"
#include "platform/fixed.h"
#include "sat/cfe_documento.h"
#include "sat/cfe_grupos.h"

namespace pdv::pcnCFe {

// infCFe: the layout versions and the identifier (the 44-digit key; read
// back from an authorised CF-e without its "CFe" prefix).
struct TInfCFe {
    double versao = 0;
    double versaoDadosEnt = 0;
    int versaoSB = 0;
    std::string ID;
    void Clear() { *this = {}; }
    bool operator==(const TInfCFe&) const = default;
};

// ide: identification. dEmi/hEmi share one emission date-time.
struct Tide : TIdeCFe {
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    // Everything, the terminal's part included (tpAmb homologation).
    void Clear() {
        TIdeCFe::Clear();
        tpAmb = TpcnTipoAmbiente::taHomologacao;
    }
    bool operator==(const Tide&) const = default;
};

struct TenderEmit : TEnderEmitCFe {};

struct TEmit {
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IM;
    TpcnRegTrib cRegTrib = TpcnRegTrib::RTSimplesNacional;
    TpcnRegTribISSQN cRegTribISSQN = TpcnRegTribISSQN::RTISSNenhum;
    TpcnindRatISSQN indRatISSQN = TpcnindRatISSQN::irSim;
    void Clear() { *this = {}; }
    bool operator==(const TEmit&) const = default;
};

// dest: the consumer (CNPJ of 14 or CPF of 11 digits, or nothing).
struct TDest {
    std::string CNPJCPF;
    std::string xNome;
    void Clear() { *this = {}; }
    bool operator==(const TDest&) const = default;
};

struct TEntrega {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    std::string UF;
    void Clear() { *this = {}; }
    bool operator==(const TEntrega&) const = default;
};

struct TobsFiscoDetCollectionItem {
    std::string xCampoDet;
    std::string xTextoDet;
    bool operator==(const TobsFiscoDetCollectionItem&) const = default;
};
using TobsFiscoDetCollection = TCollection<TobsFiscoDetCollectionItem>;

struct TProd {
    std::string cProd;
    std::string cEAN;
    bool EhCombustivel = false;
    std::string xProd;
    std::string NCM;
    std::string CEST;
    std::string CFOP;
    std::string uCom;
    Currency qCom;
    // Ten decimals, exactly as the sale priced it.
    TDecimal10 vUnCom;
    Currency vProd;
    // The writer sets it from EhCombustivel each time it writes the item.
    TpcnindRegra indRegra = TpcnindRegra::irArredondamento;
    Currency vDesc;
    Currency vOutro;
    Currency vItem;
    Currency vRatDesc;
    Currency vRatAcr;
    TobsFiscoDetCollection obsFiscoDet;
    void Clear() { *this = {}; }
    bool operator==(const TProd&) const = default;
};

struct TICMS {
    TpcnOrigemMercadoria orig = TpcnOrigemMercadoria::oeNacional;
    TpcnCSTIcms CST = TpcnCSTIcms::cst00;
    TpcnCSOSNIcms CSOSN = TpcnCSOSNIcms::csosnVazio;
    Currency pICMS;
    Currency vICMS;
    bool operator==(const TICMS&) const = default;
};

struct TPIS {
    TpcnCstPis CST = TpcnCstPis::pis01;
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
    bool operator==(const TPIS&) const = default;
};

struct TPISST {
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
    bool operator==(const TPISST&) const = default;
};

struct TCOFINS {
    TpcnCstCofins CST = TpcnCstCofins::cof01;
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    Currency vAliqProd;
    Currency qBCProd;
    bool operator==(const TCOFINS&) const = default;
};

struct TCOFINSST {
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
    bool operator==(const TCOFINSST&) const = default;
};

// An item with cNatOp above 0 is a service item: ISSQN instead of ICMS.
struct TISSQN {
    Currency vDeducISSQN;
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    std::string cServTribMun;
    int cNatOp = 0;
    TpcnindIncentivo indIncFisc = TpcnindIncentivo::iiNao;
    bool operator==(const TISSQN&) const = default;
};

struct TImposto {
    Currency vItem12741;  // approximate tax amount (Law 12.741/12)
    TICMS ICMS;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    void Clear() { *this = {}; }
    bool operator==(const TImposto&) const = default;
};

struct TDetCollectionItem {
    int nItem = 0;  // set by the application, 1 for the first item
    TProd Prod;
    TImposto Imposto;
    std::string infAdProd;
    void Clear() { *this = {}; }
    bool operator==(const TDetCollectionItem&) const = default;
};
using TDetCollection = TCollection<TDetCollectionItem>;

struct TICMSTot {
    Currency vICMS;
    Currency vProd;
    Currency vDesc;
    Currency vPIS;
    Currency vCOFINS;
    Currency vPISST;
    Currency vCOFINSST;
    Currency vOutro;
    bool operator==(const TICMSTot&) const = default;
};

struct TISSQNtot {
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    Currency vPISST;
    Currency vCOFINSST;
    bool operator==(const TISSQNtot&) const = default;
};

// Discount and surcharge on the subtotal.
struct TDescAcrEntr {
    Currency vDescSubtot;
    Currency vAcresSubtot;
    bool operator==(const TDescAcrEntr&) const = default;
};

struct TTotal {
    TICMSTot ICMSTot;
    Currency vCFe;
    TISSQNtot ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    Currency vCFeLei12741;
    void Clear() { *this = {}; }
    bool operator==(const TTotal&) const = default;
};

struct TMPCollectionItem {
    TpcnCodigoMP cMP = TpcnCodigoMP::mpDinheiro;
    Currency vMP;
    int cAdmC = 0;  // card acquirer code
    bool operator==(const TMPCollectionItem&) const = default;
};

// The payments and the change given.
class TMPCollection : public TCollection<TMPCollectionItem> {
  public:
    Currency vTroco;
    // Every payment removed and vTroco 0.
    void Clear() {
        TCollection::Clear();
        vTroco = Currency();
    }
    bool operator==(const TMPCollection&) const = default;
};

struct TobsFiscoCollectionItem : TObsFiscoCFe {};
using TobsFiscoCollection = TCollection<TobsFiscoCollectionItem>;

struct TInfAdic {
    std::string infCpl;
    TobsFiscoCollection obsFisco;
    void Clear() { *this = {}; }
    bool operator==(const TInfAdic&) const = default;
};

class TCFe : public TDocumentoXMLCFe {
  public:
    TCFe() { Clear(); }

    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TEntrega Entrega;
    TDetCollection Det;
    TTotal Total;
    TMPCollection Pagto;
    TInfAdic InfAdic;
    TSignature signature;

    // Options handed to the writer.
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    // One- and two-digit address numbers written with three digits.
    bool AjustarTagNro = true;

    // Everything, the terminal's data included.
    void Clear();
    // What one sale adds: keeps infCFe, the terminal's part of ide and Emit.
    void ClearSessao();

    // The sale data for the device (true) or the whole CF-e (false), in
    // UTF-8 with its declaration; kept as XMLOriginal. Alerts are dropped:
    // run pcnCFeW::TCFeW itself to see them.
    std::string GerarXML(bool ApenasTagsAplicacao) override;

    // The INI form of a sale, from a file (a one-line text naming an
    // existing file) or from the text itself; appended to what the model
    // holds. False, with the model cleared, when a value cannot be stored.
    bool LoadFromIni(const std::string& IniArquivoOuString);

  protected:
    // An authorised CF-e replaces the content, sale data adds to it.
    void LerXml(const std::string& texto) override;
};

}  // namespace pdv::pcnCFe

// The closing groups of an NF-e/NFC-e: totals, transport, billing, payments,
// additional information, export, purchase and sugar-cane supply.
//
// Plain data as in pcn_nfe_identificacao.h: owned groups by value, deep
// copies, the copy assignment is Assign. The model computes no totals.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "platform/collection.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// ICMSTot.
struct TICMSTot {
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    Currency vFCP;
    Currency vBCST;
    Currency vST;
    Currency vFCPST;
    Currency vFCPSTRet;
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vIPIDevol;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    Currency vNF;
    Currency vTotTrib;
    bool operator==(const TICMSTot&) const = default;
};

// ISSQNtot.
struct TISSQNtot {
    Currency vServ;
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    TDateTime dCompet;  // date of the service
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    TpcnRegTribISSQN cRegTrib = TpcnRegTribISSQN::RTISSMicroempresaMunicipal;
    bool operator==(const TISSQNtot&) const = default;
};

// retTrib: taxes withheld.
struct TretTrib {
    Currency vRetPIS;
    Currency vRetCOFINS;
    Currency vRetCSLL;
    Currency vBCIRRF;
    Currency vIRRF;
    Currency vBCRetPrev;
    Currency vRetPrev;
    bool operator==(const TretTrib&) const = default;
};

// total.
struct TTotal {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    bool operator==(const TTotal&) const = default;
};

// transporta: the carrier.
struct TTransporta {
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    std::string xEnder;
    std::string xMun;
    std::string UF;
    bool operator==(const TTransporta&) const = default;
};

// retTransp: ICMS retained on transport.
struct TretTransp {
    Currency vServ;
    Currency vBCRet;
    Currency pICMSRet;
    Currency vICMSRet;
    std::string CFOP;
    int cMunFG = 0;
    bool operator==(const TretTransp&) const = default;
};

// veicTransp: the vehicle.
struct TveicTransp {
    std::string placa;
    std::string UF;
    std::string RNTC;
    bool operator==(const TveicTransp&) const = default;
};

// reboque: one trailer.
struct TreboqueCollectionItem {
    std::string placa;
    std::string UF;
    std::string RNTC;
    bool operator==(const TreboqueCollectionItem&) const = default;
};
using TreboqueCollection = TCollection<TreboqueCollectionItem>;

// lacres: one seal of a volume.
struct TLacresCollectionItem {
    std::string nLacre;
    bool operator==(const TLacresCollectionItem&) const = default;
};
using TLacresCollection = TCollection<TLacresCollectionItem>;

// vol: one volume.
struct TVolCollectionItem {
    int qVol = 0;
    std::string esp;
    std::string marca;
    std::string nVol;
    Currency pesoL;  // net weight
    Currency pesoB;  // gross weight
    TLacresCollection Lacres;
    bool operator==(const TVolCollectionItem&) const = default;
};
using TVolCollection = TCollection<TVolCollectionItem>;

// transp.
struct TTransp {
    TpcnModalidadeFrete modFrete = TpcnModalidadeFrete::mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    std::string vagao;  // wagon
    std::string balsa;  // ferry
    bool operator==(const TTransp&) const = default;
};

// fat: the invoice.
struct TFat {
    std::string nFat;
    Currency vOrig;
    Currency vDesc;
    Currency vLiq;
    bool operator==(const TFat&) const = default;
};

// dup: one instalment.
struct TDupCollectionItem {
    std::string nDup;
    TDateTime dVenc;  // due date
    Currency vDup;
    bool operator==(const TDupCollectionItem&) const = default;
};
using TDupCollection = TCollection<TDupCollectionItem>;

// cobr: billing.
struct TCobr {
    TFat Fat;
    TDupCollection Dup;
    bool operator==(const TCobr&) const = default;
};

// detPag (one pag element in layouts 3.x): one payment. tpIntegra, CNPJ,
// tBand and cAut form the card sub-group.
struct TpagCollectionItem {
    // ipNenhum writes an empty code: no indicator unless the caller sets one.
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipNenhum;
    TpcnFormaPagamento tPag = TpcnFormaPagamento::fpDinheiro;
    Currency vPag;
    TtpIntegra tpIntegra = TtpIntegra::tiNaoInformado;
    std::string CNPJ;  // card acquirer
    TpcnBandeiraCartao tBand = TpcnBandeiraCartao::bcVisa;
    std::string cAut;  // authorisation code
    bool operator==(const TpagCollectionItem&) const = default;
};

// pag: the payments and the change given.
class TpagCollection : public TCollection<TpagCollectionItem> {
  public:
    Currency vTroco;
    bool operator==(const TpagCollection&) const = default;
};

// obsCont: an observation of the taxpayer.
struct TobsContCollectionItem {
    std::string xCampo;
    std::string xTexto;
    bool operator==(const TobsContCollectionItem&) const = default;
};
using TobsContCollection = TCollection<TobsContCollectionItem>;

// obsFisco: an observation for the tax office.
struct TobsFiscoCollectionItem {
    std::string xCampo;
    std::string xTexto;
    bool operator==(const TobsFiscoCollectionItem&) const = default;
};
using TobsFiscoCollection = TCollection<TobsFiscoCollectionItem>;

// procRef: a referenced process.
struct TprocRefCollectionItem {
    std::string nProc;
    TpcnIndicadorProcesso indProc = TpcnIndicadorProcesso::ipSEFAZ;
    bool operator==(const TprocRefCollectionItem&) const = default;
};
using TprocRefCollection = TCollection<TprocRefCollectionItem>;

// infAdic.
struct TInfAdic {
    std::string infAdFisco;  // information for the tax office
    std::string infCpl;      // complementary information
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
    bool operator==(const TInfAdic&) const = default;
};

// exporta.
struct TExporta {
    std::string UFembarq;
    std::string xLocEmbarq;
    std::string UFSaidaPais;
    std::string xLocExporta;
    std::string xLocDespacho;
    bool operator==(const TExporta&) const = default;
};

// compra.
struct TCompra {
    std::string xNEmp;
    std::string xPed;
    std::string xCont;
    bool operator==(const TCompra&) const = default;
};

// forDia: the quantity supplied on one day.
struct TForDiaCollectionItem {
    int dia = 0;
    Currency qtde;
    bool operator==(const TForDiaCollectionItem&) const = default;
};
using TForDiaCollection = TCollection<TForDiaCollectionItem>;

// deduc: one deduction.
struct TDeducCollectionItem {
    std::string xDed;
    Currency vDed;
    bool operator==(const TDeducCollectionItem&) const = default;
};
using TDeducCollection = TCollection<TDeducCollectionItem>;

// cana: sugar-cane supply. The month, previous and overall totals keep the
// ten decimals the layout writes.
struct TCana {
    std::string safra;
    std::string ref;
    TForDiaCollection fordia;
    TDecimal10 qTotMes;
    TDecimal10 qTotAnt;
    TDecimal10 qTotGer;
    TDeducCollection deduc;
    Currency vFor;
    Currency vTotDed;
    Currency vLiqFor;
    bool operator==(const TCana&) const = default;
};

}  // namespace pdv

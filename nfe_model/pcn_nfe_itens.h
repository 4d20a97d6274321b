// The items of an NF-e/NFC-e (det): product data with its specific groups
// (vehicle, medicines, weapons, fuel, import declarations, export, batches,
// NVE) and the taxes of the item.
//
// Plain data as in pcn_nfe_identificacao.h: owned groups by value, deep
// copies, the copy assignment is Assign.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "platform/collection.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// NVE: one NVE code.
struct TNVECollectionItem {
    std::string NVE;
    bool operator==(const TNVECollectionItem&) const = default;
};
using TNVECollection = TCollection<TNVECollectionItem>;

// adi: one addition of an import declaration.
struct TAdiCollectionItem {
    int nAdicao = 0;
    int nSeqAdi = 0;
    std::string cFabricante;
    Currency vDescDI;
    std::string nDraw;
    bool operator==(const TAdiCollectionItem&) const = default;
};
using TAdiCollection = TCollection<TAdiCollectionItem>;

// DI: one import declaration.
struct TDICollectionItem {
    std::string nDi;
    TDateTime dDi;
    std::string xLocDesemb;
    std::string UFDesemb;
    TDateTime dDesemb;
    TpcnTipoViaTransp tpViaTransp = TpcnTipoViaTransp::tvMaritima;
    Currency vAFRMM;
    TpcnTipoIntermedio tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
    std::string CNPJ;
    std::string UFTerceiro;
    std::string cExportador;
    TAdiCollection adi;
    bool operator==(const TDICollectionItem&) const = default;
};
using TDICollection = TCollection<TDICollectionItem>;

// detExport: one export detail (nRE and chNFe form the exportInd sub-group).
struct TdetExportCollectionItem {
    std::string nDraw;
    std::string nRE;
    std::string chNFe;
    Currency qExport;
    bool operator==(const TdetExportCollectionItem&) const = default;
};
using TdetExportCollection = TCollection<TdetExportCollectionItem>;

// rastro: one traced batch.
struct TrastroCollectionItem {
    std::string nLote;
    Currency qLote;
    TDateTime dFab;
    TDateTime dVal;
    std::string cAgreg;
    bool operator==(const TrastroCollectionItem&) const = default;
};
using TrastroCollection = TCollection<TrastroCollectionItem>;

// med: one medicine.
struct TmedCollectionItem {
    std::string cProdANVISA;
    std::string nLote;
    Currency qLote;
    TDateTime dFab;
    TDateTime dVal;
    Currency vPMC;
    bool operator==(const TmedCollectionItem&) const = default;
};
using TmedCollection = TCollection<TmedCollectionItem>;

// arma: one weapon.
struct TarmaCollectionItem {
    TpcnTipoArma tpArma = TpcnTipoArma::taUsoPermitido;
    std::string nSerie;
    std::string nCano;
    std::string descr;
    bool operator==(const TarmaCollectionItem&) const = default;
};
using TarmaCollection = TCollection<TarmaCollectionItem>;

// veicProd: a new vehicle. Weights, power and displacement are texts, as the
// caller formats them.
struct TveicProd {
    TpcnTipoOperacao tpOP = TpcnTipoOperacao::toVendaConcessionaria;
    std::string chassi;
    std::string cCor;
    std::string xCor;
    std::string pot;
    std::string Cilin;
    std::string pesoL;
    std::string pesoB;
    std::string nSerie;
    std::string tpComb;
    std::string nMotor;
    std::string CMT;
    std::string dist;
    int anoMod = 0;
    int anoFab = 0;
    std::string tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    std::string VIN;
    TpcnCondicaoVeiculo condVeic = TpcnCondicaoVeiculo::cvAcabado;
    std::string cMod;
    std::string cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // The fuel text of tpComb: codes 1 to 18 ("02" is 2) give their
    // description ("02 - GASOLINA"), anything else gives tpComb itself.
    std::string CombDescricao() const;

    bool operator==(const TveicProd&) const = default;
};

// CIDE of a fuel.
struct TCIDE {
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
    bool operator==(const TCIDE&) const = default;
};

// ICMS of a fuel (ICMSComb).
struct TICMSComb {
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
    bool operator==(const TICMSComb&) const = default;
};

// ICMSInter of a fuel.
struct TICMSInter {
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
    bool operator==(const TICMSInter&) const = default;
};

// ICMSCons of a fuel.
struct TICMSCons {
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    std::string UFcons;
    bool operator==(const TICMSCons&) const = default;
};

// encerrante: the pump's meter readings.
struct Tencerrante {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni;
    Currency vEncFin;
    bool operator==(const Tencerrante&) const = default;
};

// comb: fuel data.
struct TComb {
    int cProdANP = 0;
    Currency pMixGN;
    std::string descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    std::string CODIF;
    Currency qTemp;
    std::string UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    bool operator==(const TComb&) const = default;
};

// prod: the product data of an item.
struct TProd {
    std::string cProd;
    int nItem = 0;  // the det's nItem; numbered by the caller, not by Add
    std::string cEAN;
    std::string xProd;
    std::string NCM;
    TNVECollection NVE;
    std::string EXTIPI;
    std::string CFOP;  // written through DefinirCFOP
    std::string uCom;
    Currency qCom;
    TDecimal10 vUnCom;  // ten decimals
    Currency vProd;
    std::string cEANTrib;
    std::string uTrib;
    Currency qTrib;
    TDecimal10 vUnTrib;  // ten decimals
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    TpcnIndicadorTotal IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    TDICollection DI;
    std::string xPed;
    std::string nItemPed;
    TdetExportCollection detExport;
    TrastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    std::string nRECOPI;
    std::string nFCI;
    std::string CEST;
    TpcnIndEscala indEscala = TpcnIndEscala::ieNenhum;  // written as an empty code
    std::string CNPJFab;
    std::string cBenef;

    // Stores the text unchanged.
    void DefinirCFOP(const std::string& valor) { CFOP = valor; }

    bool operator==(const TProd&) const = default;
};

// ICMS of one item: one flat group for every situation; the writer picks the
// XML group from CST or CSOSN and the issuer's CRT.
struct TICMS {
    TpcnOrigemMercadoria orig = TpcnOrigemMercadoria::oeNacional;
    TpcnCSTIcms CST = TpcnCSTIcms::cst00;
    TpcnCSOSNIcms CSOSN = TpcnCSOSNIcms::csosnVazio;
    TpcnDeterminacaoBaseIcms modBC = TpcnDeterminacaoBaseIcms::dbiMargemValorAgregado;
    Currency pRedBC;
    Currency vBC;
    Currency pICMS;
    Currency vICMS;
    TpcnDeterminacaoBaseIcmsST modBCST = TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado;
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    std::string UFST;
    Currency pBCOp;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    TpcnMotivoDesoneracaoICMS motDesICMS = TpcnMotivoDesoneracaoICMS::mdiTaxi;
    Currency pCredSN;
    Currency vCredICMSSN;
    Currency vBCSTDest;
    Currency vICMSSTDest;
    Currency vICMSDeson;
    Currency vICMSOp;
    Currency pDif;
    Currency vICMSDif;
    Currency vBCFCP;
    Currency pFCP;
    Currency vFCP;
    Currency vBCFCPST;
    Currency pFCPST;
    Currency vFCPST;
    Currency vBCFCPSTRet;
    Currency pFCPSTRet;
    Currency vFCPSTRet;
    Currency pST;
    Currency pRedBCEfet;
    Currency vBCEfet;
    Currency pICMSEfet;
    Currency vICMSEfet;
    bool operator==(const TICMS&) const = default;
};

// IPI.
struct TIPI {
    std::string clEnq;
    std::string CNPJProd;
    std::string cSelo;
    int qSelo = 0;
    std::string cEnq;
    TpcnCstIpi CST = TpcnCstIpi::ipi00;
    Currency vBC;
    Currency qUnid;
    Currency vUnid;
    Currency pIPI;
    Currency vIPI;
    bool operator==(const TIPI&) const = default;
};

// II, the import tax (vBc, not vBC).
struct TII {
    Currency vBc;
    Currency vDespAdu;
    Currency vII;
    Currency vIOF;
    bool operator==(const TII&) const = default;
};

// PIS.
struct TPIS {
    TpcnCstPis CST = TpcnCstPis::pis01;
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
    bool operator==(const TPIS&) const = default;
};

// PIS-ST (vBc and pPis, not vBC and pPIS).
struct TPISST {
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
    bool operator==(const TPISST&) const = default;
};

// COFINS. vBCProd is carried and copied; no XML writes or reads it.
struct TCOFINS {
    TpcnCstCofins CST = TpcnCstCofins::cof01;
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    Currency vBCProd;
    Currency vAliqProd;
    Currency qBCProd;
    bool operator==(const TCOFINS&) const = default;
};

// COFINS-ST.
struct TCOFINSST {
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
    bool operator==(const TCOFINSST&) const = default;
};

// ISSQN of a service item. indISSRet is carried and copied; no XML writes or
// reads it.
struct TISSQN {
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    TpcnISSQNcSitTrib cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribVazio;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    TpcnindISSRet indISSRet = TpcnindISSRet::iirSim;
    Currency vISSRet;
    TpcnindISS indISS = TpcnindISS::iiExigivel;
    std::string cServico;
    int cMun = 0;
    int cPais = 0;
    std::string nProcesso;
    TpcnindIncentivo indIncentivo = TpcnindIncentivo::iiSim;
    bool operator==(const TISSQN&) const = default;
};

// ICMSUFDest: ICMS of the destination state in interstate sales to final
// consumers.
struct TICMSUFDest {
    Currency vBCUFDest;
    Currency vBCFCPUFDest;
    Currency pFCPUFDest;
    Currency pICMSUFDest;
    Currency pICMSInter;
    Currency pICMSInterPart;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    bool operator==(const TICMSUFDest&) const = default;
};

// imposto: the taxes of an item.
struct TImposto {
    Currency vTotTrib;  // approximate total of the item's taxes
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    bool operator==(const TImposto&) const = default;
};

// det: one item.
struct TDetCollectionItem {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;     // impostoDevol: percentage of goods returned
    Currency vIPIDevol;  // impostoDevol: IPI returned
    std::string infAdProd;
    bool operator==(const TDetCollectionItem&) const = default;
};
using TDetCollection = TCollection<TDetCollectionItem>;

}  // namespace pdv

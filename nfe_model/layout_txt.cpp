/*
 * Builds the text of record templates for four layout versions from tables held in memory. The
 * 4.00 table is written out in full; 3.10 and 2.00 start as copies of it and 1.10 as a copy of
 * 2.00, each then changed by small edit helpers that address a line by key and record name. The
 * tables are function-local statics built on first use, so asking for 1.10 first builds 2.00,
 * which builds 4.00. The public function picks a table by version text and turns its lines, in
 * table order, into padded, upper-cased text. A change to a 4.00 line therefore reaches the other
 * versions wherever their edits do not replace or remove it.
 */
#include "nfe_model/layout_txt.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/texto.h"

namespace pdv {

namespace {

// One template line: the layout key, the record name and its fields in
// order. A field starting with "=" is a fixed value written as it stands.
struct TLinhaTXT {
    // The key alone does not identify a line: C01 stands on the records C, C02 and C02a. The edit
    // helpers therefore ask for key and record name together.
    std::string chave, registro, campos;  // campos: "CNPJ,CPF" ...
};
using TTabelaTXT = std::vector<TLinhaTXT>;

// clang-format off
const TTabelaTXT& Tabela400() {
    // Row order is the order of the output lines, and field order is the order of the places
    // within a line. Letter case disappears from the output but still matters here, because the
    // helpers compare keys, record names and field names exactly.
    static const TTabelaTXT t = {
        {"B",    "NOTA FISCAL", "=1"},
        {"B01",  "A",    "=4.00,=^id^"},
        {"B01",  "B",    "cUF,cNF,NatOp,mod,serie,nNF,dhEmi,dhSaiEnt,tpNF,idDest,cMunFG,tpImp,tpEmis,CDV,tpAmb,finNFe,indFinal,indPres,procEmi,verProc,dhCont,xJust"},
        {"BA",   "BA02", "refNFe"},
        {"BA03", "BA03", "cUF,AAMM,CNPJ,Mod,serie,nNF"},
        {"BA10", "BA10", "cUF,AAMM,IE,Mod,serie,nNF,refCTe"},
        {"BA13", "BA13", "CNPJ"},
        {"BA14", "BA14", "CPF"},
        {"BA20", "BA20", "mod,nECF,nCOO"},
        {"C01",  "C",    "XNome,XFant,IE,IEST,IM,CNAE,CRT"},
        {"C01",  "C02",  "CNPJ"},
        {"C01",  "C02a", "CPF"},
        {"C05",  "C05",  "XLgr,Nro,xCpl,xBairro,CMun,XMun,UF,CEP,CPais,XPais,Fone"},
        {"D01",  "D",    "CNPJ,XOrgao,Matr,XAgente,Fone,UF,NDAR,DEmi,VDAR,RepEmi,DPag"},
        {"E01",  "E",    "XNome,indIEDest,IE,ISUF,IM,EMAIL"},
        {"E01",  "E02",  "CNPJ"},
        {"E01",  "E03",  "CPF"},
        {"E01",  "E03a", "idEstrangeiro"},
        {"E05",  "E05",  "XLgr,Nro,XCpl,XBairro,CMun,XMun,UF,CEP,CPais,XPais,Fone"},
        {"F01",  "F",    "XLgr,Nro,XCpl,XBairro,CMun,XMun,UF"},
        {"F01",  "F02",  "CNPJ"},
        {"F01",  "F02a", "CPF"},
        {"G01",  "G",    "XLgr,Nro,XCpl,XBairro,CMun,XMun,UF"},
        {"G01",  "G02",  "CNPJ"},
        {"G01",  "G02a", "CPF"},
        {"G01",  "GA02", "CNPJ"},
        {"G01",  "GA03", "CPF"},
        {"H01",  "H",    "NItem,InfAdProd"},
        {"I01",  "I",    "CProd,CEAN,XProd,NCM,CEST,indEscala,CNPJFab,cBenef,EXTIPI,CFOP,UCom,QCom,VUnCom,VProd,CEANTrib,UTrib,QTrib,VUnTrib,VFrete,VSeg,VDesc,VOutro,indTot,xPed,nItemPed,nFCI"},
        {"I05A", "I05a", "NVE"},
        {"I05c", "I05c", "CEST,indEscala,CNPJFab"},
        {"I18",  "I18",  "NDI,DDI,XLocDesemb,UFDesemb,DDesemb,tpViaTransp,vAFRMM,tpIntermedio,CNPJ,UFTerceiro,CExportador"},
        {"I25",  "I25",  "NAdicao,NSeqAdic,CFabricante,VDescDI,nDraw"},
        {"I50",  "I50",  "nDraw"},
        {"I52",  "I52",  "nRE,chNFe,qExport"},
        {"I80",  "I80",  "nLote,qLote,dFab,dVal,cAgreg"},
        {"J01",  "JA",   "tpOp,chassi,cCor,xCor,pot,Cilin,pesoL,pesoB,NSerie,TpComb,NMotor,CMT,Dist,AnoMod,AnoFab,TpPint,TpVeic,EspVeic,VIN,CondVeic,CMod,cCorDENATRAN,lota,tpRest"},
        {"K01",  "K",    "cProdANVISA,vPMC"},
        {"L01",  "L",    "TpArma,NSerie,NCano,Descr"},
        {"LA",   "LA",   "cProdANP,descANP,pGLP,pGNn,pGNi,vPart,CODIF,qTemp,UFCons"},
        {"LA07", "LA07", "QBCProd,VAliqProd,VCIDE"},
        {"LA11", "LA11", "nBico,nBomba,nTanque,vEncIni,vEncFin"},
        {"LB",   "LB",   "nRECOPI"},
        {"M01",  "M",    "VTotTrib"},
        {"N01",  "N",    ""},
        {"N02",  "N02",  "Orig,CST,ModBC,VBC,PICMS,VICMS,pFCP,vFCP"},
        {"N03",  "N03",  "Orig,CST,ModBC,VBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST"},
        {"N04",  "N04",  "Orig,CST,ModBC,PRedBC,VBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,VICMSDeson,MotDesICMS"},
        {"N05",  "N05",  "Orig,CST,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST,VICMSDeson,MotDesICMS"},
        {"N06",  "N06",  "Orig,CST,vICMSDeson,MotDesICMS"},
        {"N07",  "N07",  "Orig,CST,ModBC,PRedBC,VBC,PICMS,VICMSOp,PDif,VICMSDif,VICMS,vBCFCP,pFCP,vFCP"},
        {"N08",  "N08",  "Orig,CST,VBCSTRet,pST,VICMSSTRet,vICMSSTRet,vBCFCPSTRet,pFCPSTRet,vFCPSTRet,pRedBCEfet,vBCEfet,pICMSEfet,vICMSEfet"},
        {"N09",  "N09",  "Orig,CST,ModBC,PRedBC,VBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST,VICMSDeson,MotDesICMS"},
        {"N10",  "N10",  "Orig,CST,ModBC,VBC,PRedBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST,VICMSDeson,MotDesICMS"},
        {"N10a", "N10a", "Orig,CST,ModBC,VBC,PRedBC,PICMS,VICMS,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,pBCOp,UFST"},
        {"N10b", "N10b", "Orig,CST,vBCSTRet,vICMSSTRet,vBCSTDest,vICMSSTDest"},
        {"N10c", "N10c", "Orig,CSOSN,pCredSN,vCredICMSSN"},
        {"N10d", "N10d", "Orig,CSOSN"},
        {"N10e", "N10e", "Orig,CSOSN,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,vBCFCPST,pFCPST,vFCPST,pCredSN,vCredICMSSN"},
        {"N10f", "N10f", "Orig,CSOSN,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,vBCFCPST,pFCPST,vFCPST"},
        {"N10g", "N10g", "Orig,CSOSN,vBCSTRet,pST,vICMSSTRet,vBCFCPSTRet,pFCPSTRet,vFCPSTRet,pRedBCEfet,vBCEfet,pICMSEfet,vICMSEfet"},
        {"N10h", "N10h", "Orig,CSOSN,modBC,vBC,pRedBC,pICMS,vICMS,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,vBCFCPST,pFCPST,vFCPST,pCredSN,vCredICMSSN"},
        {"NA",   "NA",   "vBCUFDest,vBCFCPUFDest,pFCPUFDest,pICMSUFDest,pICMSInter,pICMSInterPart,vFCPUFDest,vICMSUFDest,vICMSUFRemet"},
        {"O01",  "O",    "CNPJProd,CSelo,QSelo,CEnq"},
        {"O07",  "O07",  "CST,VIPI"},
        {"O07",  "O10",  "VBC,PIPI,VIPI"},
        {"O07",  "O11",  "QUnid,VUnid,VIPI"},
        {"O08",  "O08",  "CST"},
        {"P01",  "P",    "VBC,VDespAdu,VII,VIOF"},
        {"Q01",  "Q",    ""},
        {"Q02",  "Q02",  "CST,VBC,PPIS,VPIS"},
        {"Q03",  "Q03",  "CST,QBCProd,VAliqProd,VPIS"},
        {"Q04",  "Q04",  "CST"},
        {"Q05",  "Q05",  "CST,VPIS"},
        {"Q05",  "Q07",  "VBC,PPIS,VPIS"},
        {"Q05",  "Q10",  "QBCProd,VAliqProd"},
        {"R01",  "R",    "VPIS"},
        {"R01",  "R02",  "VBC,PPIS,VPIS"},
        {"R01",  "R04",  "QBCProd,VAliqProd,VPIS"},
        {"S01",  "S",    ""},
        {"S02",  "S02",  "CST,VBC,PCOFINS,VCOFINS"},
        {"S03",  "S03",  "CST,QBCProd,VAliqProd,VCOFINS"},
        {"S04",  "S04",  "CST"},
        {"S05",  "S05",  "CST,VCOFINS"},
        {"S05",  "S07",  "VBC,PCOFINS"},
        {"S05",  "S09",  "QBCProd,VAliqProd"},
        {"T01",  "T",    "VCOFINS"},
        {"T01",  "T02",  "VBC,PCOFINS"},
        {"T01",  "T04",  "QBCProd,VAliqProd"},
        {"U01",  "U",    "VBC,VAliq,VISSQN,CMunFG,CListServ,VDeducao,VOutro,VDescIncond,VDescCond,VISSRet,IndISS,CServico,CMun,CPais,NProcesso,IndIncentivo"},
        {"UA",   "UA",   "ImpostoDevol,PDevol,IPI,VIPIDevol"},
        {"W01",  "W",    ""},
        {"W02",  "W02",  "vBC,vICMS,vICMSDeson,vFCP,vFCPUFDest,vICMSUFDest,vICMSUFRemet,vBCST,vST,vFCPST,vFCPSTRet,vProd,vFrete,vSeg,vDesc,vII,vIPI,vIPIDevol,vPIS,vCOFINS,vOutro,vNF,vTotTrib"},
        {"W17",  "W17",  "VServ,VBC,VISS,VPIS,VCOFINS,dCompet,vDeducao,vOutro,vDescIncond,vDescCond,vISSRet,cRegTrib"},
        {"W23",  "W23",  "VRetPIS,VRetCOFINS,VRetCSLL,VBCIRRF,VIRRF,VBCRetPrev,VRetPrev"},
        {"X01",  "X",    "ModFrete"},
        {"X03",  "X03",  "XNome,IE,XEnder,XMun,UF"},
        {"X03",  "X04",  "CNPJ"},
        {"X03",  "X05",  "CPF"},
        {"X11",  "X11",  "VServ,VBCRet,PICMSRet,VICMSRet,CFOP,CMunFG"},
        {"X18",  "X18",  "Placa,UF,RNTC"},
        {"X22",  "X22",  "Placa,UF,RNTC,Vagao,Balsa"},
        {"X26",  "X26",  "QVol,Esp,Marca,NVol,PesoL,PesoB"},
        {"X26",  "X33",  "NLacre"},
        {"Y01",  "Y",    ""},
        {"Y02",  "Y02",  "NFat,VOrig,VDesc,VLiq"},
        {"Y07",  "Y07",  "NDup,DVenc,VDup"},
        {"YA",   "YA",   "indPag,TPag,VPag,Card,CNPJ,TBand,CAut"},
        {"YA09", "YA09", "vTroco"},
        {"Z01",  "Z",    "InfAdFisco,InfCpl"},
        {"Z04",  "Z04",  "XCampo,XTexto"},
        {"Z07",  "Z07",  "XCampo,XTexto"},
        {"Z10",  "Z10",  "NProc,IndProc"},
        {"ZA",   "ZA",   "UFSaidaPais,XLocExporta,XLocDespacho"},
        {"ZB",   "ZB",   "XNEmp,XPed,XCont"},
        {"ZC",   "ZB",   "Safra,Ref,QTotMes,QTotAnt,QTotGer,VFor,VTotDed,VLiqFor"},
        {"ZC04", "ZC04", "Dia,Qtde"},
        {"ZC10", "ZC10", "XDed,VDed"},
    };
    return t;
}
// clang-format on

// ---- edits that turn one version's table into another's

size_t Achar(const TTabelaTXT& t, const std::string& chave, const std::string& registro) {
    // Returns the first line where both texts match exactly, including case, so I05A and I05c are
    // different keys.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].chave == chave && t[i].registro == registro) return i;
    // An edit that names an absent line stops the build instead of being skipped. The throw leaves
    // the static table being built uninitialised, so the exception reaches the caller and the next
    // request for that version tries again and fails the same way.
    throw std::logic_error("TXT layout: no line " + chave + " " + registro);
}

// The fields of a line replaced.
void Campos(TTabelaTXT& t, const std::string& chave, const std::string& registro, const std::string& campos) {
    // The new list replaces the old one whole, so it must name every field the line keeps, in
    // output order.
    t[Achar(t, chave, registro)].campos = campos;
}

// The named fields taken out of a line.
void SemCampos(TTabelaTXT& t, const std::string& chave, const std::string& registro,
               const std::string& tirar) {
    // The reference stays valid because only the text of this line changes; no line is added to or
    // removed from the table here.
    TLinhaTXT& l = t[Achar(t, chave, registro)];
    // Names are compared exactly and the fields that stay keep their order. A name the line does
    // not have is ignored, which lets one list such as kFCP serve lines that hold only some of its
    // fields.
    const auto fora = DividirTexto(tirar, ",");
    std::vector<std::string> ficam;
    for (const auto& c : DividirTexto(l.campos, ","))
        if (std::find(fora.begin(), fora.end(), c) == fora.end()) ficam.push_back(c);
    l.campos = JuntarTexto(ficam, ",");
}

// Takes out a single line. Tables derived from this one can no longer address it: once 2.00 drops
// E01 E03a, an edit of that line in 1.10 would throw.
void Remover(TTabelaTXT& t, const std::string& chave, const std::string& registro) {
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(Achar(t, chave, registro)));
}

// The new lines keep their own order and go directly behind the named line, or at the end of the
// table when that line is the last.
void InserirApos(TTabelaTXT& t, const std::string& chave, const std::string& registro,
                 const TTabelaTXT& novas) {
    const auto p = t.begin() + static_cast<std::ptrdiff_t>(Achar(t, chave, registro)) + 1;
    t.insert(p, novas.begin(), novas.end());
}

// The lines from one to another (both included) replaced by `novas`.
void TrocarFaixa(TTabelaTXT& t, const std::string& chave1, const std::string& reg1, const std::string& chave2,
                 const std::string& reg2, const TTabelaTXT& novas) {
    // Both positions are looked up before anything is erased, so a missing end line throws with
    // the table still whole. The first line must not come after the second, or the erase would get
    // a reversed range.
    const size_t a = Achar(t, chave1, reg1), b = Achar(t, chave2, reg2);
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(a), t.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    // Position `a` is still valid after the erase: it now holds the line that followed the range,
    // or the end, and the new lines go in front of it. `novas` must be a separate table, not `t`
    // itself.
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(a), novas.begin(), novas.end());
}

// Spelled in the same letter case as in the 4.00 lines, since SemCampos would pass over a name
// written differently.
const char* const kFCP = "vBCFCP,pFCP,vFCP,vBCFCPST,pFCPST,vFCPST";
// Appended to a shorter field list after a comma, so it has no comma of its own at either end.
const char* const kST = "ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST";

// clang-format off
const TTabelaTXT& Tabela310() {
    // The lambda runs once, on the first call, and edits its own copy, so the 4.00 table stays as
    // it is.
    static const TTabelaTXT t = [] {
        TTabelaTXT r = Tabela400();
        Campos(r, "B01", "A", "=3.10,=^id^");
        // indPag has its place on this line in 3.10; in 4.00 it is on the YA line, from which it
        // is taken out further down.
        Campos(r, "B01", "B", "cUF,cNF,NatOp,indPag,mod,serie,nNF,dhEmi,dhSaiEnt,tpNF,idDest,cMunFG,tpImp,tpEmis,CDV,tpAmb,finNFe,indFinal,indPres,procEmi,verProc,dhCont,xJust");
        SemCampos(r, "I01", "I", "CEST,indEscala,CNPJFab,cBenef");
        Campos(r, "I05c", "I05c", "CEST");
        Remover(r, "I80", "I80");
        Campos(r, "K01", "K", "NLote,QLote,DFab,DVal,VPMC");
        Campos(r, "LA", "LA", "CProdANP,PpMixGN,CODIF,QTemp,UFCons");
        Remover(r, "LA11", "LA11");
        // Key and record name are the same on these lines, so one name serves for both. N02 loses
        // pFCP and vFCP and is left with Orig,CST,ModBC,VBC,PICMS,VICMS; N04 loses vBCFCP, pFCP
        // and vFCP but keeps VICMSDeson and MotDesICMS behind them.
        for (const char* n : {"N02", "N03", "N04", "N05", "N07", "N09", "N10", "N10e", "N10f", "N10h"})
            SemCampos(r, n, n, kFCP);
        Campos(r, "N08", "N08", "Orig,CST,VBCSTRet,VICMSSTRet");
        Campos(r, "N10g", "N10g", "Orig,CSOSN,vBCSTRet,vICMSSTRet");
        SemCampos(r, "NA", "NA", "vBCFCPUFDest");
        Campos(r, "O01", "O", "ClEnq,CNPJProd,CSelo,QSelo,CEnq");
        Campos(r, "R01", "R02", "VBC,PPIS");
        Campos(r, "R01", "R04", "QBCProd,VAliqProd");
        Campos(r, "W02", "W02", "vBC,vICMS,vICMSDeson,vBCST,vST,vProd,vFrete,vSeg,vDesc,vII,vIPI,vPIS,vCOFINS,vOutro,vNF,vTotTrib");
        // The three totals that 4.00 keeps inside W02 are left out of the list above and get one
        // line each here, directly behind W02 and before W17.
        InserirApos(r, "W02", "W02", {
            {"W04c", "W04c", "vFCPUFDest"},
            {"W04e", "W04e", "vICMSUFDest"},
            {"W04g", "W04g", "vICMSUFRemet"},
        });
        SemCampos(r, "YA", "YA", "indPag");
        Remover(r, "YA09", "YA09");
        return r;
    }();
    return t;
}

const TTabelaTXT& Tabela200() {
    static const TTabelaTXT t = [] {
        // Starts from 4.00, not from 3.10, so an edit made for 3.10 has no effect here and has to
        // be repeated if it applies to both.
        TTabelaTXT r = Tabela400();
        // Must be read before the range from I01 to LB is replaced below, because the JA line lies
        // inside it. The same fields come back there under the record name J.
        const std::string jaCampos = r[Achar(r, "J01", "JA")].campos;
        // Covers everything from the first line of the table to BA20. The reference lines get
        // other keys, and refCTe, a field of BA10 in 4.00, gets the line B20i to itself.
        TrocarFaixa(r, "B", "NOTA FISCAL", "BA20", "BA20", {
            {"B01",  "NOTA FISCAL", "=1"},
            {"B01",  "A",    "=2.00,=^id^"},
            {"B01",  "B",    "cUF,cNF,NatOp,indPag,mod,serie,nNF,dEmi,dSaiEnt,hSaiEnt,tpNF,cMunFG,TpImp,TpEmis,CDV,TpAmb,FinNFe,ProcEmi,VerProc,dhCont,xJust"},
            {"B12a", "B13",  "refNFe"},
            {"B14",  "B14",  "cUF,AAMM,CNPJ,Mod,serie,nNF"},
            {"B20a", "B20a", "cUF,AAMM,IE,Mod,serie,nNF"},
            {"B20d", "B20d", "CNPJ"},
            {"B20e", "B20e", "CPF"},
            {"B20i", "B20i", "refCTe"},
            {"B20j", "B20j", "mod,nECF,nCOO"},
        });
        Campos(r, "E01", "E", "XNome,IE,ISUF,EMAIL");
        Remover(r, "E01", "E03a");
        Remover(r, "G01", "GA02");
        Remover(r, "G01", "GA03");
        TrocarFaixa(r, "I01", "I", "LB", "LB", {
            {"I01",  "I",    "CProd,CEAN,XProd,NCM,EXTIPI,CFOP,UCom,QCom,VUnCom,VProd,CEANTrib,UTrib,QTrib,VUnTrib,VFrete,VSeg,VDesc,VOutro,indTot,xPed,nItemPed,nFCI"},
            {"I18",  "I18",  "NDI,DDI,XLocDesemb,UFDesemb,DDesemb,CExportador"},
            {"I25",  "I25",  "NAdicao,NSeqAdic,CFabricante,VDescDI"},
            {"J01",  "J",    jaCampos},
            {"K01",  "K",    "NLote,QLote,DFab,DVal,VPMC"},
            {"L00",  "L",    "TpArma,NSerie,NCano,Descr"},
            {"L01",  "L01",  "CProdANP,CODIF,QTemp,UFCons"},
            {"L105", "L105", "QBCProd,VAliqProd,VCIDE"},
            {"L109", "L109", "VBCICMS,VICMS,VBCICMSST,VICMSST"},
            {"L114", "L114", "VBCICMSSTDest,VICMSSTDest"},
            {"L117", "L117", "VBCICMSSTCons,VICMSSTCons,UFCons"},
        });
        // Shared beginnings of the field lists. N03, for instance, becomes the six fields of n02
        // followed by the six of kST, twelve in all.
        const std::string n02 = "Orig,CST,ModBC,VBC,PICMS,VICMS";
        const std::string n04 = "Orig,CST,ModBC,PRedBC,VBC,PICMS,VICMS";
        Campos(r, "N02", "N02", n02);
        Campos(r, "N03", "N03", n02 + "," + kST);
        Campos(r, "N04", "N04", n04);
        // The std::string is needed because a literal and a const char* cannot be joined with +.
        Campos(r, "N05", "N05", std::string("Orig,CST,") + kST);
        Campos(r, "N06", "N06", "Orig,CST");
        Campos(r, "N07", "N07", n04);
        Campos(r, "N08", "N08", "Orig,CST,VBCSTRet,VICMSSTRet");
        Campos(r, "N09", "N09", n04 + "," + kST);
        Campos(r, "N10", "N10", n04 + "," + kST);
        Campos(r, "N10a", "N10a", n04 + "," + kST + ",pBCOp,UFST");
        Campos(r, "N10e", "N10e", "Orig,CSOSN,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,pCredSN,vCredICMSSN");
        Campos(r, "N10f", "N10f", "Orig,CSOSN,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST");
        Campos(r, "N10g", "N10g", "Orig,CSOSN,modBCST,vBCSTRet,vICMSSTRet");
        Campos(r, "N10h", "N10h", "Orig,CSOSN,modBC,vBC,pRedBC,pICMS,vICMS,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,pCredSN,vCredICMSSN");
        Remover(r, "NA", "NA");
        Campos(r, "O01", "O", "ClEnq,CNPJProd,CSelo,QSelo,CEnq");
        Campos(r, "O07", "O10", "VBC,PIPI");
        Campos(r, "O07", "O11", "QUnid,VUnid");
        Campos(r, "Q05", "Q07", "VBC,PPIS");
        Campos(r, "R01", "R02", "VBC,PPIS");
        Campos(r, "R01", "R04", "QBCProd,VAliqProd");
        Campos(r, "U01", "U", "VBC,VAliq,VISSQN,CMunFG,CListServ,CSitTrib");
        Remover(r, "UA", "UA");
        Campos(r, "W02", "W02", "VBC,VICMS,VBCST,VST,VProd,VFrete,VSeg,VDesc,VII,VIPI,VPIS,VCOFINS,VOutro,VNF,VTotTrib");
        Campos(r, "W17", "W17", "VServ,VBC,VISS,VPIS,VCOFINS");
        Campos(r, "X03", "X03", "XNome,IE,XEnder,UF,XMun");
        Campos(r, "X22", "X22", "Placa,UF,RNTC");
        // Only the key changes; the record name, fields and position stay. From here on the line
        // is found as X33 X33, and looking for X26 X33 would throw.
        r[Achar(r, "X26", "X33")].chave = "X33";
        Remover(r, "YA", "YA");
        Remover(r, "YA09", "YA09");
        // The five lines from ZA to ZC10 become two, under the new keys ZA01 and ZB01, so the ZC,
        // ZC04 and ZC10 keys have no line in this version or in 1.10.
        TrocarFaixa(r, "ZA", "ZA", "ZC10", "ZC10", {
            {"ZA01", "ZA",   "UFEmbarq,XLocEmbarq"},
            {"ZB01", "ZB",   "XNEmp,XPed,XCont"},
        });
        return r;
    }();
    return t;
}

const TTabelaTXT& Tabela110() {
    static const TTabelaTXT t = [] {
        // Being a copy of 2.00, the table has to be addressed by that version's keys and record
        // names, such as J01 J instead of J01 JA.
        TTabelaTXT r = Tabela200();
        Campos(r, "B01", "A", "=1.10,=^id^");
        Campos(r, "B01", "B", "cUF,cNF,NatOp,indPag,mod,serie,nNF,dEmi,dSaiEnt,tpNF,cMunFG,TpImp,TpEmis,CDV,TpAmb,FinNFe,ProcEmi,VerProc");
        // Of the lines that replaced the BA group in 2.00, B12a and B14 stay.
        for (const char* b : {"B20a", "B20d", "B20e", "B20i", "B20j"}) Remover(r, b, b);
        SemCampos(r, "C01", "C", "CRT");
        Campos(r, "E01", "E", "XNome,IE,ISUF");
        // CNPJ becomes the first field of the F line itself, which is why the separate F02 and
        // F02a lines go. The G group below is treated the same way.
        Campos(r, "F01", "F", "CNPJ,XLgr,Nro,XCpl,XBairro,CMun,XMun,UF");
        Remover(r, "F01", "F02");
        Remover(r, "F01", "F02a");
        Campos(r, "G01", "G", "CNPJ,XLgr,Nro,XCpl,XBairro,CMun,XMun,UF");
        Remover(r, "G01", "G02");
        Remover(r, "G01", "G02a");
        Campos(r, "I01", "I", "CProd,CEAN,XProd,NCM,EXTIPI,Genero,CFOP,UCom,QCom,VUnCom,VProd,CEANTrib,UTrib,QTrib,VUnTrib,VFrete,VSeg,VDesc");
        Campos(r, "J01", "J", "TpOp,Chassi,CCor,XCor,Pot,CM3,PesoL,PesoB,NSerie,TpComb,NMotor,CMKG,Dist,RENAVAM,AnoMod,AnoFab,TpPint,TpVeic,EspVeic,VIN,CondVeic,CMod");
        Campos(r, "L01", "L01", "CProdANP,CODIF,QTemp");
        // Only the suffixed lines go. N10 itself stays and is rewritten below.
        for (const char* n : {"N10a", "N10b", "N10c", "N10d", "N10e", "N10f", "N10g", "N10h"}) Remover(r, n, n);
        Campos(r, "N08", "N08", "Orig,CST,VBCST,VICMSST");
        // Written out instead of reusing the 2.00 list because VBC stands before PRedBC here, and
        // the order of the fields is the order of the places.
        Campos(r, "N10", "N10", std::string("Orig,CST,ModBC,VBC,PRedBC,PICMS,VICMS,") + kST);
        SemCampos(r, "U01", "U", "CSitTrib");
        Remover(r, "Z07", "Z07");
        return r;
    }();
    return t;
}
// clang-format on

// "<KEY>" padded with blanks, the record name, and "|FIELD¨" per field
// ("|value" for a fixed one).
std::string Montar(const TLinhaTXT& l) {
    // The key in brackets is filled up to eight characters so that record names line up: "<N10a>"
    // has six and gets two blanks, "<B>" has three and gets five. A key of six or more characters
    // would still get one blank; the keys in these tables have at most four.
    std::string s = "<" + l.chave + ">";
    s += std::string(s.size() < 8 ? 8 - s.size() : 1, ' ');
    s += l.registro;
    // Lines such as N01 or W01 have no fields, and this test makes them end right after the record
    // name, whatever the split gives for an empty text.
    if (!l.campos.empty())
        for (const auto& c : DividirTexto(l.campos, ","))
            s += c[0] == '=' ? "|" + c.substr(1) : "|" + c + "\xC2\xA8";
    // For B01 A in 4.00 the result is "<B01>   A|4.00|^id^": both fields start with "=", so they
    // lose that sign and get no closing mark. The two bytes added after other names are the UTF-8
    // form of "¨".
    return s;
}

}  // namespace

// The version is matched as exact text, so "4.0" or "4" finds no table. The text is put together
// anew on each call, while the tables behind it are kept.
std::string LayoutTXTDaVersao(const std::string& versao) {
    const TTabelaTXT* t = nullptr;
    if (versao == "4.00")
        t = &Tabela400();
    else if (versao == "3.10")
        t = &Tabela310();
    else if (versao == "2.00")
        t = &Tabela200();
    else if (versao == "1.10")
        t = &Tabela110();
    // An unknown version is no error here; the caller has to check for the empty text.
    if (!t) return {};
    std::string r;
    for (const auto& l : *t) {
        // Upper-casing the finished line evens out the mixed spelling of the tables, so XLgr and
        // xLgr give the same place. It also covers the key, the record name and fixed values: ^id^
        // comes out as ^ID^ and N10a as N10A.
        r += MaiusculasAscii(Montar(l));
        r += '\n';
    }
    return r;
}

}  // namespace pdv

// The document identity, the identification group with its referenced
// documents, the parties and places, the download authorisations, the NFC-e
// supplementary data and the authorisation protocol of an NF-e/NFC-e.
//
// Plain data: every group owns its sub-groups by value and copies deep; the
// copy assignment is the group's Assign. Field names are the layout's.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "fiscal_core/pcn_gerador.h"
#include "platform/collection.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// The target namespace of the national NF-e schemas.
inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// infNFe: the Id attribute and the layout version.
class TInfNFe {
  public:
    std::string ID;     // "NFe" followed by the 44-digit access key
    double Versao = 0;  // 0 until set; read through ObterVersao

    TInfNFe() = default;
    // A copy carries the source's ObterVersao: an unset version becomes 2.00.
    TInfNFe(const TInfNFe& o) : ID(o.ID), Versao(o.ObterVersao()) {}
    TInfNFe& operator=(const TInfNFe& o) {
        ID = o.ID;
        Versao = o.ObterVersao();
        return *this;
    }
    TInfNFe(TInfNFe&&) = default;
    TInfNFe& operator=(TInfNFe&&) = default;

    // Versao when above 0, else 2.00.
    double ObterVersao() const { return Versao > 0 ? Versao : 2.0; }
    // The whole attribute text, versao="4.00", whatever the process locale.
    std::string VersaoStr() const;

    bool operator==(const TInfNFe&) const = default;
};

// refNF: a referenced model 1/1A paper invoice.
struct TRefNF {
    int cUF = 0;
    std::string AAMM;  // YYMM
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    bool operator==(const TRefNF&) const = default;
};

// refNFP: a referenced rural producer's invoice.
struct TRefNFP {
    int cUF = 0;
    std::string AAMM;
    std::string CNPJCPF;
    std::string IE;
    std::string modelo;
    int serie = 0;
    int nNF = 0;
    bool operator==(const TRefNFP&) const = default;
};

// refECF: a referenced fiscal-printer coupon.
struct TRefECF {
    TpcnECFModRef modelo = TpcnECFModRef::ECFModRefVazio;
    std::string nECF;
    std::string nCOO;
    bool operator==(const TRefECF&) const = default;
};

// NFref: one referenced document.
struct TNFrefCollectionItem {
    std::string refNFe;
    std::string refCTe;
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
    bool operator==(const TNFrefCollectionItem&) const = default;
};
using TNFrefCollection = TCollection<TNFrefCollectionItem>;

// ide: the identification group.
struct TIde {
    int cUF = 0;
    // 0 or -1: the access-key builder draws a random code; -2: the all-zero
    // code; below -2: refused by the builder. Stored as given.
    int cNF = 0;
    std::string natOp;
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipVista;  // layouts before 4.00
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    // dhEmi and dhSaiEnt from layout 3.00 on: the wall time written and the
    // UTC offset written with it, in minutes (read from a document, or set
    // with a time the program sets); empty: the state's offset is written.
    TDateTime dEmi;
    std::optional<int> dEmiOffsetMinutos;
    TDateTime dSaiEnt;
    std::optional<int> dSaiEntOffsetMinutos;
    TDateTime hSaiEnt;  // layouts before 3.00
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    TpcnDestinoOperacao idDest = TpcnDestinoOperacao::doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TpcnTipoImpressao tpImp = TpcnTipoImpressao::tiSemGeracao;
    TpcnTipoEmissao tpEmis = TpcnTipoEmissao::teNormal;
    int cDV = 0;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TpcnFinalidadeNFe finNFe = TpcnFinalidadeNFe::fnNormal;
    TpcnConsumidorFinal indFinal = TpcnConsumidorFinal::cfNao;
    TpcnPresencaComprador indPres = TpcnPresencaComprador::pcNao;
    TpcnProcessoEmissao procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    std::string verProc;
    TDateTime dhCont;  // its offset as dEmi's
    std::optional<int> dhContOffsetMinutos;
    std::string xJust;
    bool operator==(const TIde&) const = default;
};

// enderEmit: the issuer's address.
struct TenderEmit {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 1058;
    std::string xPais = "BRASIL";
    std::string fone;
    bool operator==(const TenderEmit&) const = default;
};

// emit: the issuer.
struct TEmit {
    std::string CNPJCPF;  // CNPJ or CPF digits
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IEST;
    std::string IM;
    std::string CNAE;
    TpcnCRT CRT = TpcnCRT::crtRegimeNormal;
    bool operator==(const TEmit&) const = default;
};

// avulsa: issue by the tax office.
struct TAvulsa {
    std::string CNPJ;
    std::string xOrgao;
    std::string matr;
    std::string xAgente;
    std::string fone;
    std::string UF;
    std::string nDAR;
    TDateTime dEmi;
    Currency vDAR;
    std::string repEmi;
    TDateTime dPag;
    bool operator==(const TAvulsa&) const = default;
};

// enderDest: the recipient's address.
struct TenderDest {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 1058;
    std::string xPais = "BRASIL";
    std::string fone;
    bool operator==(const TenderDest&) const = default;
};

// dest: the recipient.
struct TDest {
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string xNome;
    TenderDest EnderDest;
    TpcnindIEDest indIEDest = TpcnindIEDest::inContribuinte;
    std::string IE;
    std::string ISUF;
    std::string IM;
    std::string Email;
    bool operator==(const TDest&) const = default;
};

// retirada: the pick-up place.
struct TRetirada {
    std::string CNPJCPF;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    bool operator==(const TRetirada&) const = default;
};

// entrega: the delivery place.
struct TEntrega {
    std::string CNPJCPF;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    bool operator==(const TEntrega&) const = default;
};

// autXML: a party allowed to download the XML.
struct TautXMLCollectionItem {
    std::string CNPJCPF;
    bool operator==(const TautXMLCollectionItem&) const = default;
};
using TautXMLCollection = TCollection<TautXMLCollectionItem>;

// infNFeSupl: the NFC-e QR code and consultation address.
struct TinfNFeSupl {
    std::string qrCode;
    std::string urlChave;
    bool operator==(const TinfNFeSupl&) const = default;
};

// The writer a group owns for itself: a copy of the group neither takes the
// source's writer nor touches its own, and the writer is no part of the
// group's value in a comparison.
class TGeradorProprio : public TGerador {
  public:
    TGeradorProprio() = default;
    TGeradorProprio(const TGeradorProprio&) : TGerador() {}
    TGeradorProprio& operator=(const TGeradorProprio&) { return *this; }
    bool operator==(const TGeradorProprio&) const { return true; }
};

// The authorisation protocol of a document and the inputs of the
// authorised-document builder. A non-empty nProt marks an authorised document.
struct TProcNFe {
    TGeradorProprio Gerador;  // output buffer and alert list of the builder
    std::string PathNFe;
    std::string PathRetConsReciNFe;
    std::string PathRetConsSitNFe;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chNFe;
    TDateTime dhRecbto;  // the wall time written in the protocol
    // The UTC offset read with dhRecbto, in minutes; empty when none was read.
    // Kept so that the time can be stored as local time.
    std::optional<int> dhRecbtoOffsetMinutos;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string Versao;  // the protocol's version attribute ("4.00")
    std::string XML_NFe;
    std::string XML_prot;

    // Builds the authorised document (nfeProc) into Gerador's XML text from
    // XML_NFe and XML_prot or, when both are empty, from the files and fields
    // above; true when the build raised no alert. Without an nfeProc the
    // result is false, the reason is in Gerador's alert list and its XML text
    // is empty.
    bool GerarXML();

    bool operator==(const TProcNFe&) const = default;
};

}  // namespace pdv

// The query of the NF-e addressed to the company: the consNFeDest request
// and the retConsNFeDest answer with summaries of documents, cancellations
// and correction letters, each numbered by an NSU.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/collection.h"
#include "platform/data_hora.h"

namespace pdv {

class TConsNFeDest {
  public:
    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJ;
    TpcnIndicadorNFe indNFe = TpcnIndicadorNFe::inTodas;
    TpcnIndicadorEmissor indEmi = TpcnIndicadorEmissor::ieTodos;
    // Written as it stands; empty is "0".
    std::string ultNSU;
    std::string Versao;

    bool GerarXML();
    std::string ObterNomeArquivo() const;
};

// A document or cancellation summary of the destination query.
class TresNFe {
  public:
    TDateTime dhRecbto;
    TDateTime dEmi;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    std::string digVal;
    std::string chNFe;
    double vNF = 0;
    std::string xNome;
    std::string CNPJCPF;
    std::string IE;
    TpcnSituacaoManifDest cSitConf = TpcnSituacaoManifDest::smdSemManifestacao;
    std::string NSU;
    TSituacaoDFe cSitNFe = TSituacaoDFe::snAutorizado;
};
using TresCanc = TresNFe;

class TresCCe {
  public:
    TDateTime dhRecbto;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    std::string chNFe;
    TDateTime dhEvento;
    std::string xCorrecao;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    std::string descEvento;
    std::string NSU;
    signed char nSeqEvento = 0;
};

class TRetCollectionItem {
  public:
    TresNFe resNFe;
    TresCanc resCanc;
    TresCCe resCCe;
};
using TRetCollection = TCollection<TRetCollectionItem>;

class TRetConsNFeDest : public TCabecalhoResposta {
  public:
    TLeitor Leitor;
    TDateTime dhResp;
    TpcnIndicadorContinuacao indCont = TpcnIndicadorContinuacao::icNaoPossuiMaisDocumentos;
    std::string ultNSU;
    // One empty item when the answer holds no ret.
    TRetCollection ret;
    std::string XML;

    // False, never an exception, when the root is missing or a value does
    // not convert.
    bool LerXml();
};

}  // namespace pdv

// The download of complete NF-e by access key: the downloadNFe request with
// up to ten keys and the retDownloadNFe answer with each document plain,
// gzip'd whole, or gzip'd as document and protocol apart.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/collection.h"
#include "platform/data_hora.h"

namespace pdv {

class TChavesCollectionItem {
  public:
    std::string chNFe;
};
using TChavesCollection = TCollection<TChavesCollectionItem>;

class TDownloadNFe {
  public:
    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJ;
    TChavesCollection Chaves;
    std::string Versao;

    // Every key is written; more than 10, or none, adds its alert.
    bool GerarXML();
    std::string ObterNomeArquivo() const;
};

class TRetNFeCollectionItem {
  public:
    std::string chNFe;
    int cStat = 0;
    std::string xMotivo;
    // The authorised document, without the UTF-8 declaration.
    std::string procNFe;
    TDateTime dhEmi;
    // The inflated document and protocol.
    std::string NFeZip;
    std::string ProtNFeZip;
};
using TRetNFeCollection = TCollection<TRetNFeCollectionItem>;

class TRetDownloadNFe : public TCabecalhoResposta {
  public:
    TLeitor Leitor;
    TDateTime dhResp;
    TRetNFeCollection retNFe;
    // The whole answer as received.
    std::string XML;

    // False, never an exception, when the root is missing, a value does not
    // convert, a document does not inflate (or inflates past the cap) or has
    // no emission time; the items read before stay.
    bool LerXml();
    // The file's text, then LerXml; a file that cannot be read raises.
    bool LerXMLFromFile(const std::string& CaminhoArquivo);
};

}  // namespace pdv

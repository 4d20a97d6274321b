// The national distribution service's messages: the distDFeInt request for
// the documents of interest after an NSU, at one NSU or by access key, and
// the retDistDFeInt answer with each document gzip'd in a docZip, read into
// one of the four kinds it knows (NF-e summary, event summary, complete
// NF-e, complete event). Unlike the other readers, this one raises.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/collection.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

class TDistDFeInt {
  public:
    TGerador Gerador;
    std::string Versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    int cUFAutor = 0;  // left out when 0
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string chNFe;

    // The request inside an attribute-less nfeDadosMsg, which the service
    // takes within its operation element. An NSU of 1 to 15 digits goes out
    // left-padded to 15, an empty one as fifteen zeros; any other text gets
    // the "Conteúdo inválido" alert and goes out as given, so that it is
    // refused rather than read as zero (which restarts the distribution).
    bool GerarXML();
    std::string ObterNomeArquivo() const;
};

namespace pcnRetDistDFeInt {

// The NF-e summary of the distribution (not the destination query's).
class TresNFe {
  public:
    std::string chNFe;
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    TDateTime dhEmi;
    std::optional<int> dhEmiOffsetMinutos;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    Currency vNF;
    std::string digVal;
    TDateTime dhRecbto;
    std::optional<int> dhRecbtoOffsetMinutos;
    std::string nProt;
    TSituacaoDFe cSitNFe = TSituacaoDFe::snAutorizado;
};

}  // namespace pcnRetDistDFeInt

class TresEvento {
  public:
    int cOrgao = 0;
    std::string CNPJCPF;
    std::string chNFe;
    TDateTime dhEvento;
    std::optional<int> dhEventoOffsetMinutos;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    std::string xEvento;
    TDateTime dhRecbto;
    std::optional<int> dhRecbtoOffsetMinutos;
    std::string nProt;
};

class TDetEventoCTe {
  public:
    std::string chCTe;
    TpcteModal modal = TpcteModal::mdRodoviario;
    TDateTime dhEmi;
    std::optional<int> dhEmiOffsetMinutos;
    std::string nProt;
    TDateTime dhRecbto;
    std::optional<int> dhRecbtoOffsetMinutos;
};

class TDetEventoEmit {
  public:
    std::string CNPJ;
    std::string IE;
    std::string xNome;
};

class TprocEvento_DetEvento {
  public:
    std::string Versao;
    std::string DescEvento;
    std::string nProt;
    std::string xJust;
    std::string xCorrecao;
    TDetEventoCTe CTe;
    // "emit" in the layout (a macro name under Qt).
    TDetEventoEmit Emit;
};

class TprocEvento_RetInfEvento {
  public:
    std::string Id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento;
    std::optional<int> dhRegEventoOffsetMinutos;
    std::string nProt;
};

class TprocEvento {
  public:
    std::string Id;
    int cOrgao = 0;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJ;
    std::string chNFe;
    TDateTime dhEvento;
    std::optional<int> dhEventoOffsetMinutos;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    std::string verEvento;
    TprocEvento_DetEvento DetEvento;
    TprocEvento_RetInfEvento RetInfEvento;
};

class TdocZipCollectionItem {
  public:
    std::string NSU;
    TSchemaNFe schema = TSchemaNFe::schErro;
    // The decompressed document.
    std::string InfZip;
    pcnRetDistDFeInt::TresNFe resNFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    // The document element of a known kind, with an XML declaration.
    std::string XML;
};
using TdocZipCollection = TCollection<TdocZipCollectionItem>;

class TRetDistDFeInt : public TCabecalhoResposta {
  public:
    TLeitor Leitor;
    TDateTime dhResp;
    std::optional<int> dhRespOffsetMinutos;
    std::string ultNSU;
    std::string maxNSU;
    TdocZipCollection docZip;
    // The whole answer as received.
    std::string XML;

    // False when the root is missing; any error met while reading (a
    // document that does not inflate, or inflates past the cap of one
    // document or, with the earlier ones, of one answer; a bad date) raises,
    // the items read before it staying in docZip.
    bool LerXml();
    // The file's text, then LerXml; a file that cannot be read raises.
    bool LerXMLFromFile(const std::string& CaminhoArquivo);
};

}  // namespace pdv

// Number-range voiding: the inutNFe request (signed on infInut), which can
// also be read back from a stored voiding document, and the retInutNFe answer.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/pcn_signature.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/data_hora.h"

namespace pdv {

class TRetInutNFe : public TCabecalhoResposta, public TRecebimentoResposta {
  public:
    TLeitor Leitor;
    std::string Id;  // the request's identifier, in a stored request with its answer
    std::string xJust;
    int ano = 0;
    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    std::string nProt;  // the voiding protocol

    // Reads Leitor.Arquivo (retInutNFe, else infInut); false, never an
    // exception, when neither is there or a value does not convert (what was
    // read before stays).
    bool LerXml();
};

class TinutNFe {
  public:
    TLeitor Leitor;
    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    int cUF = 0;  // IBGE state code
    int ano = 0;  // two digits, or four (GerarXML keeps the last two)
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    std::string xJust;
    std::string ID;  // computed by GerarXML
    std::string Versao;
    TRetInutNFe RetInutNFe;
    // Filled by a read back; its URI is the identifier without "#".
    TSignature signature;

    // Computes ID and writes the request into Gerador.ArquivoFormatoXML (even
    // with alerts), with the signature block when a signed document was read
    // back; true when the alert list, which is never cleared, is empty.
    bool GerarXML();
    // The digits of ID followed by "-ped-inu.xml".
    std::string ObterNomeArquivo() const;
    // The file's text through LerXMLFromString; a file that cannot be read raises.
    bool LerXML(const std::string& CaminhoArquivo);
    // Fills the request, the signature values and RetInutNFe from a stored
    // voiding document; the result is that of the answer's read, so a request
    // without its answer gives false. Never raises.
    bool LerXMLFromString(const std::string& AXML);
};

}  // namespace pdv

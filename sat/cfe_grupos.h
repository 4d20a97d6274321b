// Groups the CF-e sale and cancellation models share (the identification,
// the emitter's address, the emission date-time seen as a date and a time),
// the writers' common options, and the parts of the documents both write and
// read alike: the emitter's address, the tax-authority observations and the
// signature values.
#pragma once

#include <string>

#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/pcn_signature.h"
#include "platform/data_hora.h"
#include "platform/texto.h"

namespace pdv {

// One emission date-time seen as two fields: dEmi its whole days, hEmi its
// time of day. Writing one keeps the other's part, so the date and the time
// may be set separately and in either order.
class TEmissaoCFe {
  public:
    TDateTime dEmi() const { return DateOf(FDataHora); }
    TDateTime hEmi() const { return TimeOf(FDataHora); }
    void SetdEmi(TDateTime data);
    void SethEmi(TDateTime hora);
    // The whole date-time, as the two fields hold it together.
    TDateTime DataHoraEmissao() const { return FDataHora; }
    bool operator==(const TEmissaoCFe&) const = default;

  protected:
    void LimparEmissao() { FDataHora = TDateTime(); }

  private:
    TDateTime FDataHora;
};

// ide: the identification of both documents.
struct TIdeCFe : TEmissaoCFe {
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    std::string CNPJ;    // of the commercial application's maker
    std::string signAC;  // the application's signature (up to 344 characters)
    std::string assinaturaQRCODE;
    int numeroCaixa = 0;

    // Everything, the terminal's part included.
    void Clear();
    // The per-sale part only: cNF, nCFe, the emission date-time, cDV and
    // assinaturaQRCODE; the rest stays the same for every sale of a terminal.
    void ClearSessao();
    bool operator==(const TIdeCFe&) const = default;
};

// enderEmit: the emitter's address.
struct TEnderEmitCFe {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    int CEP = 0;
    void Clear() { *this = {}; }
    bool operator==(const TEnderEmitCFe&) const = default;
};

// obsFisco: one tax-authority observation (field name and text).
struct TObsFiscoCFe {
    std::string xCampo;
    std::string xTexto;
    bool operator==(const TObsFiscoCFe&) const = default;
};

// The options of both writers, apart from the primitives' own in
// Gerador.Opcoes; only AjustarTagNro, GerarTagAssinatura and (in the sale
// writer) ValidarListaServicos act.
struct TOpcoesEscritorCFe {
    // An all-digit address number of one or two digits padded to three.
    bool AjustarTagNro = true;
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    TpcnTagAssinatura GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    // An alert for a service-list item not in the national list.
    bool ValidarListaServicos = false;
};

// The groups left out of the writers' alert path.
inline constexpr const char* kIgnorarTagNivelCFe = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";

// An identifier as the readers keep it: upper-cased, every "CFE" removed
// ("CFe3519..." gives the 44 digits).
std::string IdentificadorSemPrefixoCFe(const std::string& id);

// enderEmit (C05 to C11); `ocorrencias` of the street, number, district,
// town and CEP (the sale writes them when filled, the cancellation always).
void GerarEnderEmitCFe(TGerador& g, const TEnderEmitCFe& e, bool ajustarNro, int ocorrencias);
// enderEmit inside the emit group cut at level 1, when present.
void LerEnderEmitCFe(TLeitor& leitor, TEnderEmitCFe& e);
// The identification fields of the ide group cut at level 1 (absent ones as
// 0 or empty); a malformed date or time raises EConvertError.
void LerIdeCFe(TLeitor& leitor, TIdeCFe& ide);

// The tax-authority observations of infAdic. The layout identifiers move
// from Z03/Z04/Z05 to ZA01/ZA02/ZA03 with layout 0.08 (`versao008`).
// Colecao holds items with xCampo and xTexto.
template <class Colecao>
void GerarObsFiscoCFe(TGerador& g, bool versao008, const Colecao& obsFisco) {
    const std::string idGrupo = versao008 ? "ZA01" : "Z03";
    const std::string idCampo = versao008 ? "ZA02" : "Z04";
    const std::string idTexto = versao008 ? "ZA03" : "Z05";
    if (obsFisco.Count() > 10)
        g.wAlerta(idGrupo, "obsFisco", "Observações de interesse do fisco",
                  "Número de ocorrências maior que o máximo permitido - Máximo 10");
    for (const auto& obs : obsFisco) {
        const std::string xCampo = Trim(obs.xCampo);
        g.wGrupo("obsFisco xCampo=\"" + EscaparXML(xCampo) + "\"", idCampo);
        if (TamanhoTexto(xCampo) > 20)
            g.wAlerta(idCampo, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
        if (xCampo.empty()) g.wAlerta(idCampo, "xCampo", "Identificação do Campo", "Nenhum valor informado");
        g.wCampo(TpcnTipoCampo::tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
        g.wGrupo("/obsFisco");
    }
}

// Each obsFisco group of infAdic (already cut at level 1) appended to the
// collection with its xCampo attribute and xTexto element.
template <class Colecao>
void LerObsFiscoCFe(TLeitor& leitor, Colecao& obsFisco) {
    for (int n = 1; !leitor.rExtrai(2, "obsFisco", "", n).empty(); ++n) {
        auto& obs = obsFisco.Add();
        obs.xCampo = leitor.rAtributo("xCampo").ComoTexto();
        obs.xTexto = leitor.Texto("xTexto");
    }
}

// The signature values of the whole text: the Reference URI as written
// (with its "#"), the digest, the signature and the certificate. Nothing is
// verified.
void LerAssinaturaCFe(TLeitor& leitor, TSignature& signature);

// The signature block after infCFe, when the mode asks for it: its reference
// is the digits of the document's identifier, its indentation the writer's.
void GerarAssinaturaCFe(TGerador& g, TpcnTagAssinatura modo, TSignature& signature, const std::string& id);

}  // namespace pdv

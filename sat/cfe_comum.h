// What the CF-e sale and cancellation models share: the emission date-time
// read and written as a date and a time of day, the text and file rules of
// their XML, and the groups both writers and readers handle alike (the
// tax-authority observations and the signature values).
#pragma once

#include <string>
#include <string_view>

#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/pcn_signature.h"
#include "fiscal_core/texto_xml.h"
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

// The declaration the CF-e documents start with.
inline constexpr const char* kDeclaracaoXMLCFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Whether the first 50 characters declare encoding="utf-8" (any letter case).
bool DeclaraUtf8(std::string_view texto);
// Stored or received XML bytes as the readers take them: UTF-8 by the
// stored-text rule (UTF-8 when declared or valid, else Windows-1252), the
// first declaration dropped.
std::string TextoXMLParaLeitor(std::string_view bytes);
// A stored document as its model loads it: a byte-order mark dropped (UTF-16
// converted to UTF-8), the other bytes as they are, every line ended by CR LF.
std::string LerArquivoXMLCFe(const std::string& arquivo);
// An identifier as the readers keep it: upper-cased, every "CFE" removed
// ("CFe3519..." gives the 44 digits).
std::string IdentificadorSemPrefixoCFe(const std::string& id);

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
        obs.xTexto = leitor.rCampo(TpcnTipoCampo::tcStr, "xTexto").ComoTexto();
    }
}

// An integer element of the current group (0 when absent); one beyond 32
// bits raises EConvertError.
int LerInteiroCFe(TLeitor& leitor, const std::string& tag);

// The signature values of the whole text: the Reference URI as written
// (with its "#"), the digest, the signature and the certificate. Nothing is
// verified.
void LerAssinaturaCFe(TLeitor& leitor, TSignature& signature);

// The signature block after infCFe, when the mode asks for it: its reference
// is the digits of the document's identifier, its indentation the writer's.
void GerarAssinaturaCFe(TGerador& g, TpcnTagAssinatura modo, TSignature& signature, const std::string& id);

}  // namespace pdv

/*
 * Holds the field-level work the sale and cancellation models have in common: clearing, reading
 * and writing their identification, emitter address and signature. The readers work on the group
 * the caller has cut last, so the caller's order of cuts decides what they find. The writers
 * append to the caller's generator, which keeps the document in layout order.
 */
#include "sat/cfe_grupos.h"

#include <cstdint>

#include "fiscal_core/textos_campos.h"
#include "platform/errors.h"

namespace pdv {

// Only the day part of the argument counts; the time already held survives, so setting the date
// after the time loses nothing.
void TEmissaoCFe::SetdEmi(TDateTime data) {
    FDataHora = TDateTime::DeMilissegundos(DateOf(data).Milissegundos() + TimeOf(FDataHora).Milissegundos());
}

void TEmissaoCFe::SethEmi(TDateTime hora) {
    FDataHora = TDateTime::DeMilissegundos(DateOf(FDataHora).Milissegundos() + TimeOf(hora).Milissegundos());
}

// Resets the terminal's fields here and leaves the per-sale ones to ClearSessao, so a new field
// belongs in just one of the two.
void TIdeCFe::Clear() {
    cUF = 0;
    modelo = 0;
    nserieSAT = 0;
    numeroCaixa = 0;
    CNPJ.clear();
    signAC.clear();
    ClearSessao();
}

void TIdeCFe::ClearSessao() {
    cNF = 0;
    nCFe = 0;
    LimparEmissao();
    cDV = 0;
    assinaturaQRCODE.clear();
}

std::string IdentificadorSemPrefixoCFe(const std::string& id) {
    return SubstituirTexto(MaiusculasAscii(id), "CFE", "");
}

// The caller's ocorrencias reaches each field except xCpl, whose minimum stays 0 because a
// complement is optional in both documents.
void GerarEnderEmitCFe(TGerador& g, const TEnderEmitCFe& e, bool ajustarNro, int ocorrencias) {
    using enum TpcnTipoCampo;
    g.wGrupo("enderEmit", "C05");
    g.wCampo(tcStr, "C06", "xLgr", 2, 60, ocorrencias, e.xLgr, "Logradouro");
    // With ajustarNro, number "7" goes out as "007"; the model's own value is unchanged.
    g.wCampo(tcStr, "C07", "nro", 1, 60, ocorrencias, CompletarCodigoNumerico(ajustarNro, e.nro), "Número");
    g.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, e.xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, "C09", "xBairro", 2, 60, ocorrencias, e.xBairro, "Bairro");
    g.wCampo(tcStr, "C10", "xMun", 2, 60, ocorrencias, e.xMun, "Nome do Município");
    g.wCampo(tcInt, "C11", "CEP", 8, 8, ocorrencias, e.CEP, "CEP");
    g.wGrupo("/enderEmit");
}

void LerEnderEmitCFe(TLeitor& leitor, TEnderEmitCFe& e) {
    // Without the group the address keeps its previous values, so a caller reusing a model must
    // clear it beforehand.
    if (leitor.rExtrai(2, "enderEmit").empty()) return;
    e.xLgr = leitor.Texto("xLgr");
    e.nro = leitor.Texto("nro");
    e.xCpl = leitor.Texto("xCpl");
    e.xBairro = leitor.Texto("xBairro");
    e.xMun = leitor.Texto("xMun");
    e.CEP = leitor.Inteiro32("CEP");
}

void LerIdeCFe(TLeitor& leitor, TIdeCFe& ide) {
    using enum TpcnTipoCampo;
    ide.cUF = leitor.Inteiro32("cUF");
    ide.cNF = leitor.Inteiro32("cNF");
    ide.modelo = leitor.Inteiro32("mod");
    ide.nserieSAT = leitor.Inteiro32("nserieSAT");
    ide.nCFe = leitor.Inteiro32("nCFe");
    // Each setter replaces its own half of the shared date-time. A malformed value raises here,
    // with the fields above already stored.
    ide.SetdEmi(leitor.rCampo(tcDatCFe, "dEmi").ComoDataHora());
    ide.SethEmi(leitor.rCampo(tcHorCFe, "hEmi").ComoDataHora());
    ide.cDV = leitor.Inteiro32("cDV");
    ide.CNPJ = leitor.Bruto("CNPJ");
    ide.signAC = leitor.Texto("signAC");
    ide.assinaturaQRCODE = leitor.Texto("assinaturaQRCODE");
    ide.numeroCaixa = leitor.Inteiro32("numeroCaixa");
}

void LerAssinaturaCFe(TLeitor& leitor, TSignature& signature) {
    // The signature lies outside infCFe, so the search returns to the whole text.
    leitor.Grupo = leitor.Arquivo;
    signature.URI = leitor.rAtributo("Reference URI=").ComoTexto();
    signature.DigestValue = leitor.Texto("DigestValue");
    signature.SignatureValue = leitor.Texto("SignatureValue");
    signature.X509Certificate = leitor.Texto("X509Certificate");
}

void GerarAssinaturaCFe(TGerador& g, TpcnTagAssinatura modo, TSignature& signature, const std::string& id) {
    if (!GerarTagAssinaturaNoModo(modo, signature)) return;
    // Overwrites the URI in the caller's signature object, not in a copy: "CFe3519..." leaves just
    // its digits there.
    signature.URI = ExtrairDigitos(id);
    // The block comes out with the fixed reference of the signature writer;
    // the document kept and printed is always the device's own text.
    signature.PrefixoReferencia = "#NFe";
    // The block is built by the signature's own generator, so it needs the document's indentation
    // setting before GerarXML runs.
    signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    signature.GerarXML();
    g.wTexto(signature.Gerador.ArquivoFormatoXML);
}

}  // namespace pdv

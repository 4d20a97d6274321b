#include "sat/cfe_grupos.h"

#include <cstdint>

#include "fiscal_core/textos_campos.h"
#include "platform/errors.h"

namespace pdv {

void TEmissaoCFe::SetdEmi(TDateTime data) {
    FDataHora = TDateTime::DeMilissegundos(DateOf(data).Milissegundos() + TimeOf(FDataHora).Milissegundos());
}

void TEmissaoCFe::SethEmi(TDateTime hora) {
    FDataHora = TDateTime::DeMilissegundos(DateOf(FDataHora).Milissegundos() + TimeOf(hora).Milissegundos());
}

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

void GerarEnderEmitCFe(TGerador& g, const TEnderEmitCFe& e, bool ajustarNro, int ocorrencias) {
    using enum TpcnTipoCampo;
    g.wGrupo("enderEmit", "C05");
    g.wCampo(tcStr, "C06", "xLgr", 2, 60, ocorrencias, e.xLgr, "Logradouro");
    g.wCampo(tcStr, "C07", "nro", 1, 60, ocorrencias, CompletarCodigoNumerico(ajustarNro, e.nro), "Número");
    g.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, e.xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, "C09", "xBairro", 2, 60, ocorrencias, e.xBairro, "Bairro");
    g.wCampo(tcStr, "C10", "xMun", 2, 60, ocorrencias, e.xMun, "Nome do Município");
    g.wCampo(tcInt, "C11", "CEP", 8, 8, ocorrencias, e.CEP, "CEP");
    g.wGrupo("/enderEmit");
}

void LerEnderEmitCFe(TLeitor& leitor, TEnderEmitCFe& e) {
    if (leitor.rExtrai(2, "enderEmit").empty()) return;
    auto texto = [&](const char* tag) { return leitor.rCampo(TpcnTipoCampo::tcStr, tag).ComoTexto(); };
    e.xLgr = texto("xLgr");
    e.nro = texto("nro");
    e.xCpl = texto("xCpl");
    e.xBairro = texto("xBairro");
    e.xMun = texto("xMun");
    e.CEP = LerInteiroCFe(leitor, "CEP");
}

void LerIdeCFe(TLeitor& leitor, TIdeCFe& ide) {
    using enum TpcnTipoCampo;
    ide.cUF = LerInteiroCFe(leitor, "cUF");
    ide.cNF = LerInteiroCFe(leitor, "cNF");
    ide.modelo = LerInteiroCFe(leitor, "mod");
    ide.nserieSAT = LerInteiroCFe(leitor, "nserieSAT");
    ide.nCFe = LerInteiroCFe(leitor, "nCFe");
    ide.SetdEmi(leitor.rCampo(tcDatCFe, "dEmi").ComoDataHora());
    ide.SethEmi(leitor.rCampo(tcHorCFe, "hEmi").ComoDataHora());
    ide.cDV = LerInteiroCFe(leitor, "cDV");
    ide.CNPJ = leitor.rCampo(tcEsp, "CNPJ").ComoTexto();
    ide.signAC = leitor.rCampo(tcStr, "signAC").ComoTexto();
    ide.assinaturaQRCODE = leitor.rCampo(tcStr, "assinaturaQRCODE").ComoTexto();
    ide.numeroCaixa = LerInteiroCFe(leitor, "numeroCaixa");
}

int LerInteiroCFe(TLeitor& leitor, const std::string& tag) {
    const std::int64_t v = leitor.rCampo(TpcnTipoCampo::tcInt, tag).ComoInteiro();
    if (v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("<" + tag + "> " + std::to_string(v) + " fora da faixa de um inteiro");
    return static_cast<int>(v);
}

void LerAssinaturaCFe(TLeitor& leitor, TSignature& signature) {
    leitor.Grupo = leitor.Arquivo;
    signature.URI = leitor.rAtributo("Reference URI=").ComoTexto();
    signature.DigestValue = leitor.rCampo(TpcnTipoCampo::tcStr, "DigestValue").ComoTexto();
    signature.SignatureValue = leitor.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").ComoTexto();
    signature.X509Certificate = leitor.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").ComoTexto();
}

void GerarAssinaturaCFe(TGerador& g, TpcnTagAssinatura modo, TSignature& signature, const std::string& id) {
    if (!GerarTagAssinaturaNoModo(modo, signature)) return;
    signature.URI = ExtrairDigitos(id);
    // The block comes out with the fixed reference of the signature writer;
    // the document kept and printed is always the device's own text.
    signature.PrefixoReferencia = "#NFe";
    signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    signature.GerarXML();
    g.wTexto(signature.Gerador.ArquivoFormatoXML);
}

}  // namespace pdv

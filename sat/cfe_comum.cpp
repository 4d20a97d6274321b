/*
 * Converts stored or received CF-e text into the form the XML reader takes, and moves the emission
 * date-time, integers and signature values between that text and the models. File loading keeps
 * the declaration and normalises line ends; preparing text for the reader is a separate step that
 * removes the declaration. The signature helpers work on a reader or writer the caller has already
 * set up.
 */
#include "sat/cfe_comum.h"

#include <cstdint>

#include "platform/arquivos.h"
#include "platform/errors.h"

namespace pdv {

// Days come from the argument and the time from the held value: 10 May 14:30 given 11 May 09:00
// becomes 11 May 14:30.
void TEmissaoCFe::SetdEmi(TDateTime data) {
    FDataHora = TDateTime::DeMilissegundos(DateOf(data).Milissegundos() + TimeOf(FDataHora).Milissegundos());
}

void TEmissaoCFe::SethEmi(TDateTime hora) {
    FDataHora = TDateTime::DeMilissegundos(DateOf(FDataHora).Milissegundos() + TimeOf(hora).Milissegundos());
}

// Lower-casing comes first so that UTF-8 in capitals matches; the 38-character standard
// declaration fits within the 50 examined.
bool DeclaraUtf8(std::string_view texto) {
    return MinusculasPt(CopiarTexto(texto, 1, 50)).find("encoding=\"utf-8\"") != std::string::npos;
}

std::string TextoXMLParaLeitor(std::string_view bytes) {
    std::string texto = TextoParaUtf8(bytes);
    const std::size_t inicio = texto.find("<?");
    if (inicio == std::string::npos) return texto;
    const std::size_t fim = texto.find("?>", inicio);
    // An unclosed declaration leaves the text whole, since there is no end to cut to.
    if (fim == std::string::npos) return texto;
    // The 2 takes in the closing mark itself: with inicio 0 and fim 36, 38 bytes go.
    return texto.erase(inicio, fim + 2 - inicio);
}

std::string LerArquivoXMLCFe(const std::string& arquivo) {
    std::string bytes = LerArquivoBinario(arquivo);
    // Only a byte-order mark changes the bytes; without one they pass as
    // stored, whatever their encoding.
    const bool marcaUtf8 = bytes.starts_with("\xEF\xBB\xBF");
    const bool marcaUtf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (marcaUtf8 || marcaUtf16) bytes = TextoParaUtf8(bytes);
    std::string texto;
    texto.reserve(bytes.size() + bytes.size() / 32 + 2);
    for (const std::string& linha : DividirLinhas(bytes)) {
        texto += linha;
        texto += "\r\n";
    }
    return texto;
}

std::string IdentificadorSemPrefixoCFe(const std::string& id) {
    return SubstituirTexto(MaiusculasAscii(id), "CFE", "");
}

int LerInteiroCFe(TLeitor& leitor, const std::string& tag) {
    // Read in 64 bits so the range check sees the real value before narrowing; 2147483648 raises
    // instead of wrapping.
    const std::int64_t v = leitor.rCampo(TpcnTipoCampo::tcInt, tag).ComoInteiro();
    if (v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("<" + tag + "> " + std::to_string(v) + " fora da faixa de um inteiro");
    return static_cast<int>(v);
}

void LerAssinaturaCFe(TLeitor& leitor, TSignature& signature) {
    // Widens the search from the last group cut to the whole text, and leaves it so: later group
    // reads must cut again.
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

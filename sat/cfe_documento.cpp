#include "sat/cfe_documento.h"

#include "platform/arquivos.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Stored or received bytes as the readers take them: UTF-8 by the
// stored-text rule (UTF-8 when declared or valid, else Windows-1252), the
// first declaration dropped.
std::string TextoParaLeitor(std::string_view bytes) {
    std::string texto = TextoParaUtf8(bytes);
    // A text that declares UTF-8 but is none is read in the 8-bit code page.
    if (!Utf8Valido(texto)) texto = Win1252ParaUtf8(texto);
    const std::size_t inicio = texto.find("<?");
    if (inicio == std::string::npos) return texto;
    const std::size_t fim = texto.find("?>", inicio);
    if (fim == std::string::npos) return texto;
    return texto.erase(inicio, fim + 2 - inicio);
}

}  // namespace

bool DeclaraUtf8(std::string_view texto) {
    return MinusculasPt(CopiarTexto(texto, 1, 50)).find("encoding=\"utf-8\"") != std::string::npos;
}

std::string TDocumentoXMLCFe::AsXMLString() { return FXMLOriginal.empty() ? GerarXML(false) : FXMLOriginal; }

void TDocumentoXMLCFe::SetXMLString(const std::string& AValue) {
    // The reader may clear the model before it fails; the document text
    // stays the last good one.
    const std::string anterior = FXMLOriginal;
    try {
        LerXml(TextoParaLeitor(AValue));
    } catch (...) {
        FXMLOriginal = anterior;
        throw;
    }
    FXMLOriginal = AValue;
}

bool TDocumentoXMLCFe::LoadFromFile(const std::string& AFileName) {
    std::string bytes = LerArquivoBinario(AFileName);
    // Only a byte-order mark changes the bytes; without one they pass as
    // stored, whatever their encoding.
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        bytes = TextoParaUtf8(bytes);
    std::string texto;
    texto.reserve(bytes.size() + bytes.size() / 32 + 2);
    for (const std::string& linha : DividirLinhas(bytes)) {
        texto += linha;
        texto += "\r\n";
    }
    SetXMLString(texto);
    NomeArquivo = AFileName;
    return true;
}

bool TDocumentoXMLCFe::SaveToFile(const std::string& AFileName) {
    GravarArquivo(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}

}  // namespace pdv

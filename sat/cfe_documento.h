// The XML side shared by the CF-e sale and cancellation models: the document
// text they cache, how they take XML bytes, files and generated text in and
// out. Each model supplies its writer and its reader.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// The declaration the CF-e documents start with.
inline constexpr const char* kDeclaracaoXMLCFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Whether the first 50 characters declare encoding="utf-8" (any letter case).
bool DeclaraUtf8(std::string_view texto);

class TDocumentoXMLCFe {
  public:
    virtual ~TDocumentoXMLCFe() = default;

    // The file last loaded or saved.
    std::string NomeArquivo;

    // The XML bytes last generated or loaded; empty after Clear. Changing
    // fields leaves it alone.
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    // XMLOriginal, else the whole document generated.
    std::string AsXMLString();
    // Fills the model from XML bytes; XMLOriginal becomes the bytes as given
    // once the reading succeeded. Reading errors (a bad date or number)
    // reach the caller and leave XMLOriginal as it was.
    void SetXMLString(const std::string& AValue);
    // The document for the device (true) or the whole document (false),
    // kept as XMLOriginal. The writer's alerts are dropped.
    virtual std::string GerarXML(bool ApenasTagsAplicacao) = 0;

    // A byte-order mark dropped (UTF-16 converted), the other bytes as they
    // are, each line ended by CR LF; file errors raise.
    bool LoadFromFile(const std::string& AFileName);
    // The bytes of AsXMLString, as they are; file errors raise.
    bool SaveToFile(const std::string& AFileName);

  protected:
    TDocumentoXMLCFe() = default;
    TDocumentoXMLCFe(const TDocumentoXMLCFe&) = default;
    TDocumentoXMLCFe& operator=(const TDocumentoXMLCFe&) = default;

    // The model's reader over the text, already UTF-8 and without its
    // declaration.
    virtual void LerXml(const std::string& texto) = 0;
    void LimparDocumento() {
        FXMLOriginal.clear();
        NomeArquivo.clear();
    }
    std::string FXMLOriginal;
};

}  // namespace pdv

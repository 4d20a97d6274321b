/*
 * Stores each waiting document as a small INI file and reads it back, with the disk as the only
 * state. The kind, series and number form the file name, so saving the same sale again replaces
 * its file, and lookups and removals rebuild that name instead of searching. Reading problems are
 * logged and then look like a missing file to the caller, whereas writing problems are raised. The
 * section and key names used for writing must match those used for reading.
 */
#include "app/core/fiscal/cfe_pendentes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/ini.h"
#include "platform/log.h"

namespace pdv {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSecao = "CFe";
// Neither prefix begins with the other ("CFe-" and "CFeC" part at the fourth character), which
// lets CFesPendentes tell the two kinds apart by name.
constexpr const char* kPrefixoAutorizado = "CFe-";
constexpr const char* kPrefixoCancelamento = "CFeCanc-";
constexpr const char* kExtensao = ".pendente";

std::string Pasta() { return PastaApp("DOCUMENTOS/PENDENTES"); }

// Series 1, number 25 gives "CFe-1-25.pendente". The prefix is appended directly, so the folder
// text has to end in a separator.
std::string Caminho(const char* prefixo, int serie, int numero) {
    return Pasta() + prefixo + std::to_string(serie) + "-" + std::to_string(numero) + kExtensao;
}

// The texts go in Base64: an XML or a device message may hold line breaks.
void GravarTexto(TMemIniFile& ini, const char* chave, const std::string& texto) {
    ini.WriteString(kSecao, chave, Base64Encode(texto));
}
std::string LerTexto(TMemIniFile& ini, const char* chave) {
    return Base64Decode(ini.ReadString(kSecao, chave, ""));
}

// The file's contents; none when it is missing. A file that cannot be read
// stays where it is for a person to look at.
std::optional<std::string> LerArquivo(const std::string& caminho) {
    if (!ArquivoExiste(caminho)) return std::nullopt;
    try {
        return LerArquivoBinario(caminho);
    } catch (const std::exception& e) {
        GravarLog("Documento pendente " + caminho + " ilegível: " + e.what());
        return std::nullopt;
    }
}

std::optional<TCFeAutorizado> LerAutorizado(const std::string& caminho) {
    const auto texto = LerArquivo(caminho);
    if (!texto) return std::nullopt;
    try {
        TMemIniFile ini(*texto);
        TCFeAutorizado c;
        // Series and number come from inside the file, not from its name. A missing key reads as 0
        // or empty here and does not reject the document.
        c.Serie = ini.ReadInteger(kSecao, "Serie", 0);
        c.Numero = ini.ReadInteger(kSecao, "Numero", 0);
        c.Chave = ini.ReadString(kSecao, "Chave", "");
        c.Emissao = ini.ReadDateTime(kSecao, "Emissao", TDateTime());
        c.Status = ini.ReadInteger(kSecao, "Status", 0);
        c.Mensagem = LerTexto(ini, "Mensagem");
        c.NumeroCFe = ini.ReadInteger(kSecao, "NumeroCFe", 0);
        c.NumeroSerie = ini.ReadInteger(kSecao, "NumeroSerie", 0);
        c.XML = LerTexto(ini, "XML");
        // The XML is the one field a document cannot do without. Throwing here reaches the catch
        // below, so this case is logged and reported as none like any other unreadable file.
        if (c.XML.empty()) throw std::runtime_error("sem o XML");
        return c;
    } catch (const std::exception& e) {
        GravarLog("Documento pendente " + caminho + " ilegível: " + e.what());
        return std::nullopt;
    }
}

void Remover(const std::string& caminho) {
    std::error_code erro;
    // Removing a file that does not exist returns false with no error and stays silent. A real
    // failure is only logged, so the document remains on disk and will be found again by the next
    // lookup.
    if (!fs::remove(caminho, erro) && erro)
        GravarLog("Documento pendente " + caminho + " não removido: " + erro.message());
}

}  // namespace

// The series and number must identify the sale, because they make the file name. Keys added here
// need a matching read in LerAutorizado.
void GuardarCFePendente(const TCFeAutorizado& c) {
    TMemIniFile ini;
    ini.WriteInteger(kSecao, "Serie", c.Serie);
    ini.WriteInteger(kSecao, "Numero", c.Numero);
    ini.WriteString(kSecao, "Chave", c.Chave);
    ini.WriteDateTime(kSecao, "Emissao", c.Emissao);
    ini.WriteInteger(kSecao, "Status", c.Status);
    GravarTexto(ini, "Mensagem", c.Mensagem);
    ini.WriteInteger(kSecao, "NumeroCFe", c.NumeroCFe);
    ini.WriteInteger(kSecao, "NumeroSerie", c.NumeroSerie);
    GravarTexto(ini, "XML", c.XML);
    GravarArquivo(Caminho(kPrefixoAutorizado, c.Serie, c.Numero), ini.GetText());
}

void GuardarCancelamentoPendente(const TCancelamentoCFe& c) {
    TMemIniFile ini;
    ini.WriteInteger(kSecao, "Serie", c.Serie);
    ini.WriteInteger(kSecao, "Numero", c.Numero);
    GravarTexto(ini, "XML", c.XML);
    GravarArquivo(Caminho(kPrefixoCancelamento, c.Serie, c.Numero), ini.GetText());
}

std::optional<TCFeAutorizado> CFePendente(int serie, int numero) {
    return LerAutorizado(Caminho(kPrefixoAutorizado, serie, numero));
}

std::optional<TCancelamentoCFe> CancelamentoPendente(int serie, int numero) {
    const std::string caminho = Caminho(kPrefixoCancelamento, serie, numero);
    const auto texto = LerArquivo(caminho);
    if (!texto) return std::nullopt;
    try {
        TMemIniFile ini(*texto);
        // Series and number are taken from the arguments that located the file; the copies inside
        // it are not read back.
        TCancelamentoCFe c{serie, numero, LerTexto(ini, "XML")};
        if (c.XML.empty()) throw std::runtime_error("sem o XML");
        return c;
    } catch (const std::exception& e) {
        GravarLog("Documento pendente " + caminho + " ilegível: " + e.what());
        return std::nullopt;
    }
}

std::vector<TCFeAutorizado> CFesPendentes() {
    std::vector<TCFeAutorizado> r;
    std::error_code erro;
    // With the error code, a folder that cannot be opened gives an empty range, so the result is
    // an empty list and not an exception.
    for (const auto& e : fs::directory_iterator(Pasta(), erro)) {
        const std::string nome = e.path().filename().string();
        // Both ends of the name are checked, which passes over cancellations and files with
        // another ending.
        if (nome.rfind(kPrefixoAutorizado, 0) != 0 || !nome.ends_with(kExtensao)) continue;
        // One unreadable file is skipped and does not keep the others from being listed.
        if (auto c = LerAutorizado(e.path().string())) r.push_back(std::move(*c));
    }
    std::sort(r.begin(), r.end(), [](const TCFeAutorizado& a, const TCFeAutorizado& b) {
        // Compares as numbers, series first: 1/9 comes before 1/10, and both before 2/1. Sorting
        // by file name would put 1/10 first.
        return std::pair(a.Serie, a.Numero) < std::pair(b.Serie, b.Numero);
    });
    return r;
}

void RemoverCFePendente(int serie, int numero) { Remover(Caminho(kPrefixoAutorizado, serie, numero)); }

void RemoverCancelamentoPendente(int serie, int numero) {
    Remover(Caminho(kPrefixoCancelamento, serie, numero));
}

}  // namespace pdv

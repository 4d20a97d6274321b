// Files and folders: the program's folder (PathApp), folders on demand, path
// joining, checks of names built from outside data, the one text-file reader
// (any stored encoding to UTF-8), atomic writes, and the mapping of the
// Windows paths that configurations and payment managers store.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// The program's folder, ending in "/": the executable's folder unless the
// option "--app-dir <folder>" (or "--app-dir=<folder>") or the environment
// variable PDV_APP_DIR names another; the option wins.
std::string PathApp();
// Reads the option and the variable; called once at start, before config.ini
// is looked for.
void InicializarPathApp(int argc, const char* const* argv);
// Sets the program's folder (tests), created when missing.
void DefinirPathApp(const std::string& pasta);
// The folder of the running executable, ending in "/".
std::string PastaExecutavel();

// "a/b" from "a" and "b", with one "/" between them.
std::string JuntarCaminho(std::string_view a, std::string_view b);
// The path with a trailing "/".
std::string IncluirBarra(std::string_view pasta);
// Creates the folder and its parents when missing; returns it ending in "/".
std::string GarantirPasta(const std::string& pasta);
// PathApp + `sub` + "/", created when missing ("LOG", "DOCUMENTOS/ARQUIVOS" ...).
std::string PastaApp(std::string_view sub);

// A plain file name: not empty, no "/", "\", "..", NUL.
bool NomeArquivoSeguro(std::string_view nome);
// Raises std::runtime_error naming the bad name when it is not plain.
void ChecarNomeArquivo(std::string_view nome);
// Exactly `n` ASCII digits (44 for an access key).
bool DigitosDeTamanho(std::string_view texto, size_t n);
// Raises std::runtime_error ("<oque> inválido: ...") unless exactly `n` digits.
void ChecarDigitos(std::string_view texto, size_t n, std::string_view oque);

// The stored-text rule as UTF-8: a UTF-8 byte-order mark dropped, UTF-16 with
// a mark converted, UTF-8 kept when declared (XML encoding="UTF-8") or valid,
// Windows-1252 otherwise. A converted XML declaration then says UTF-8.
std::string TextoParaUtf8(std::string_view bytes);
// Raises EConvertError naming the first bad byte (counted from 1) when the
// text declares UTF-8 and is not valid UTF-8, for the readers that take no
// guess at such bytes (the NF-e).
void ConferirUtf8Declarado(std::string_view texto);
// Reads a text file by that rule. Raises std::runtime_error when unreadable.
std::string LerArquivoTexto(const std::string& caminho);
std::string LerArquivoBinario(const std::string& caminho);
bool ArquivoExiste(const std::string& caminho);
// The existing path of `relativo` ("pasta/arquivo.csv") below `base`, each
// part matched ignoring the letter case of ASCII letters (an exact match
// first); empty when some part is not there.
std::string ProcurarSemCaixa(const std::string& base, const std::string& relativo);
// Writes through a temporary file in the same folder and a rename, so readers
// see the old or the new content; an existing file keeps its permissions.
void GravarArquivo(const std::string& caminho, std::string_view dados);
// Appends to the file, creating it when absent; the file is left readable
// by its owner only (mode 0600), as every log must be.
void AcrescentarArquivo(const std::string& caminho, std::string_view dados);

// A Windows path of a setting or a payment manager as a path here: "X:\"
// becomes the root of drive X (default PathApp + "X/"), a path rooted at "\"
// goes under drive C, a relative one under PathApp, "\" becomes "/", letter
// case kept. A path already starting with "/" is returned as it is.
std::string MapearCaminhoWindows(std::string_view caminho);
// Sets the folder that stands for drive `letra`; empty restores the default.
void DefinirRaizUnidade(char letra, const std::string& pasta);

}  // namespace pdv

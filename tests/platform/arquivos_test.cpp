/*
 * Tests the file helpers: reading text in several encodings, atomic writing, checking names, and
 * mapping Windows paths into the program folder. Most tests work in a temporary folder of their
 * own, but the program folder and the drive roots are process-wide settings that later calls read.
 * The start-up test therefore runs a separate probe program, so that each choice of folder begins
 * in a clean process.
 */
#include "platform/arquivos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace pdv {
namespace {

// Binary mode keeps line endings and encoded bytes exactly as given, and the temporary stream
// closes the file before the caller reads it.
void Gravar(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Whatever the stored encoding, the result is UTF-8 without a byte order mark. An XML declaration
// naming ISO-8859-1 is rewritten to UTF-8 along with the content, because otherwise it would
// contradict the converted bytes.
TEST(Arquivos, TextFileHelperTakesEveryStoredEncoding) {
    test::TempDir dir;
    // The UTF-16 samples need an explicit length since they contain zero bytes. The first has 14
    // bytes: 2 of byte order mark, 8 for four letters, and 4 for a surrogate pair that becomes a
    // single emoji.
    const struct {
        const char* nome;
        std::string bytes;
        std::string esperado;
    } casos[] = {
        {"utf8", "A\xc3\xa7\xc3\xa3o", "Ação"},
        {"utf8 com BOM",
         "\xEF\xBB\xBF"
         "A\xc3\xa7\xc3\xa3o",
         "Ação"},
        {"win1252", "A\xe7\xe3o \x80 \x93x\x94", "Ação € “x”"},
        {"utf16le",
         std::string("\xFF\xFE"
                     "A\0\xe7\0\xe3\0o\0=\xd8\x00\xde",
                     14),
         "Ação😀"},
        {"utf16be", std::string("\xFE\xFF\0A\0\xe7\0\xe3\0o", 10), "Ação"},
        {"xml win1252", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe7</a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ç</a>"},
        // Declared UTF-8 is taken at its word.
        {"xml utf8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xc3\xa7</a>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>ç</a>"},
        {"vazio", "", ""},
    };
    for (const auto& c : casos) {
        const fs::path p = dir.path() / "t.txt";
        Gravar(p, c.bytes);
        EXPECT_EQ(LerArquivoTexto(p.string()), c.esperado) << c.nome;
    }
    EXPECT_THROW(LerArquivoTexto((dir.path() / "nao_existe.xml").string()), std::runtime_error);

    // Undeclared, bytes that are not UTF-8 are Windows-1252.
    Gravar(dir.path() / "sem.xml", "<a>S\xc3O</a>");
    EXPECT_EQ(LerArquivoTexto((dir.path() / "sem.xml").string()), "<a>SÃO</a>");
}

TEST(Arquivos, DeclaredUtf8WithABadByteIsRefusedByItsPosition) {
    try {
        // The declaration takes 38 bytes, "<a>" brings that to 41 and S to 42, so 0xC3 sits at 43,
        // counting from 1. It opens a two-byte sequence, but the letter O that follows is no
        // continuation byte.
        ConferirUtf8Declarado("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>S\xc3O</a>");
        ADD_FAILURE() << "aceitou bytes inválidos";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "Texto declarado como UTF-8 com byte inválido na posição 43 (0xC3)");
    }
    // Only a text that declares UTF-8 is checked: the same stray byte passes under another
    // declared encoding or with no declaration.
    for (const char* texto :
         {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>S\xc3\x83O</a>",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>S\xc3O</a>", "<a>S\xc3O</a>"})
        EXPECT_NO_THROW(ConferirUtf8Declarado(texto)) << texto;
}

TEST(Arquivos, AtomicWriteKeepsModeAndLeavesNoTemporaries) {
    test::TempDir dir;
    const std::string p = (dir.path() / "config.ini").string();
    GravarArquivo(p, "um");
    EXPECT_EQ(LerArquivoBinario(p), "um");
    ::chmod(p.c_str(), 0600);
    // The mode was narrowed to 0600 after the first write, so this overwrite must carry it over
    // instead of falling back to the default. The zero byte inside the data shows that the length,
    // not a terminator, decides how much is written.
    GravarArquivo(p, std::string("dois\0bin", 8));
    EXPECT_EQ(LerArquivoBinario(p), std::string("dois\0bin", 8));
    struct stat st {};
    ::stat(p.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    AcrescentarArquivo(p, "+");
    EXPECT_EQ(LerArquivoBinario(p).back(), '+');
    // A single directory entry means that no temporary file from the writes was left beside the
    // target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // A missing parent folder is an error; it is not created.
    EXPECT_THROW(GravarArquivo((dir.path() / "falta" / "x").string(), "x"), std::runtime_error);
}

TEST(Arquivos, NamesFromOutsideAreChecked) {
    for (const char* bom : {"35200114200166000187650010000000071000000070-nfe.xml", "CFe123.xml", "a.b"})
        EXPECT_NO_THROW(ChecarNomeArquivo(bom)) << bom;
    // Two consecutive dots are refused even inside a name, as in "x..xml", and so are both kinds
    // of slash, a zero byte and the empty name.
    for (std::string ruim : {std::string(""), std::string("../x.xml"), std::string("a/b.xml"),
                             std::string("..\\x"), std::string("x..xml"), std::string("a\0b", 3)})
        EXPECT_THROW(ChecarNomeArquivo(ruim), std::runtime_error) << ruim;
    EXPECT_TRUE(DigitosDeTamanho(std::string(44, '7'), 44));
    EXPECT_FALSE(DigitosDeTamanho(std::string(43, '7'), 44));
    // This value has the right length of 44 but ends in "/", the character just before "0" in
    // ASCII, so it tests the lower bound of the digit range.
    EXPECT_FALSE(DigitosDeTamanho(std::string(43, '7') + "/", 44));
    EXPECT_THROW(ChecarDigitos("3520", 44, "Chave de acesso"), std::runtime_error);
}

TEST(Arquivos, ProgramFolderPathsAndWindowsMapping) {
    test::TempDir dir;
    DefinirPathApp(dir.str() + "/app");
    EXPECT_EQ(PathApp(), dir.str() + "/app/");
    // PastaApp is more than string building: the folders exist afterwards, though the test never
    // creates them.
    EXPECT_EQ(PastaApp("DOCUMENTOS/ARQUIVOS"), dir.str() + "/app/DOCUMENTOS/ARQUIVOS/");
    EXPECT_TRUE(fs::is_directory(dir.path() / "app" / "DOCUMENTOS" / "ARQUIVOS"));
    EXPECT_EQ(JuntarCaminho("a/", "/b"), "a/b");
    EXPECT_EQ(JuntarCaminho("a", "b"), "a/b");

    const std::string app = PathApp();
    // A drive letter becomes an upper-case folder under the program folder, and a path rooted
    // without a drive counts as drive C. Relative paths go under the program folder, while a Unix
    // absolute path passes unchanged.
    const struct {
        const char* windows;
        std::string aqui;
    } casos[] = {
        {"C:\\TEF_DIAL\\REQ\\", app + "C/TEF_DIAL/REQ/"},
        {"c:\\Cliente\\Resp\\IntPos.001", app + "C/Cliente/Resp/IntPos.001"},
        {"D:\\tef\\", app + "D/tef/"},
        {"\\TEF_DISC\\RESP", app + "C/TEF_DISC/RESP"},
        {"TEF\\backup.txt", app + "TEF/backup.txt"},
        {"/var/tef/req", "/var/tef/req"},
    };
    for (const auto& c : casos) EXPECT_EQ(MapearCaminhoWindows(c.windows), c.aqui) << c.windows;
    // A root set for a drive replaces its default folder, and the letter's case does not matter.
    // The second call restores the default, which also keeps the override from reaching later
    // tests.
    DefinirRaizUnidade('c', "/srv/tef");
    EXPECT_EQ(MapearCaminhoWindows("C:\\TEF_DIAL\\REQ\\"), "/srv/tef/TEF_DIAL/REQ/");
    DefinirRaizUnidade('C', "");
    EXPECT_EQ(MapearCaminhoWindows("C:\\TEF_DIAL"), app + "C/TEF_DIAL");
}

// Runs the start-up probe; returns its output.
std::string Rodar(const std::string& ambiente, const std::string& args) {
    // An inherited PDV_APP_DIR is removed first, so the probe sees the variable only when the
    // caller passes it in ambiente.
    const std::string cmd = "env -u PDV_APP_DIR " + ambiente + " '" PDV_SONDA_INICIO "' " + args;
    FILE* f = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (f && fgets(buf, sizeof buf, f)) out += buf;
    // A pipe that could not be opened counts as -1, so it fails just like a probe that exits with
    // an error.
    EXPECT_EQ(f ? ::pclose(f) : -1, 0) << cmd;
    return out;
}

TEST(Arquivos, StartUpTakesTheFolderFromOptionOrEnvironment) {
    test::TempDir opcao, ambiente, outra;
    // The two files differ in letter case and line endings on purpose, and both must still yield
    // their number. The probe prints the chosen folder and then that number.
    Gravar(opcao.path() / "config.ini", "[CAIXA]\r\nnumero_caixa=7\r\n");
    Gravar(ambiente.path() / "config.ini", "[caixa]\nNUMERO_CAIXA=9\n");
    const fs::path aoLado = fs::path(PDV_SONDA_INICIO).parent_path() / "LOG";
    // A LOG folder left by an earlier run would break the later check that the probe wrote nothing
    // beside its executable.
    fs::remove_all(aoLado);

    EXPECT_EQ(Rodar("", "--app-dir '" + opcao.str() + "'"), opcao.str() + "/\n7\n");
    EXPECT_EQ(Rodar("PDV_APP_DIR='" + ambiente.str() + "'", ""), ambiente.str() + "/\n9\n");
    // The option wins over the variable.
    EXPECT_EQ(Rodar("PDV_APP_DIR='" + outra.str() + "'", "--app-dir='" + opcao.str() + "'"),
              opcao.str() + "/\n7\n");
    EXPECT_TRUE(fs::is_directory(opcao.path() / "LOG"));
    EXPECT_TRUE(fs::is_directory(ambiente.path() / "LOG"));
    EXPECT_FALSE(fs::exists(outra.path() / "LOG"));
    EXPECT_FALSE(fs::exists(aoLado));
    // Without either, the executable's folder.
    EXPECT_EQ(Rodar("", ""), fs::path(PDV_SONDA_INICIO).parent_path().string() + "/\n1\n");
    EXPECT_TRUE(fs::exists(aoLado));
    fs::remove_all(aoLado);
}

}  // namespace
}  // namespace pdv

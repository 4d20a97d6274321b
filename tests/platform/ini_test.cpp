/*
 * Checks the ini reader and writer, in memory with TMemIniFile and on disk with TIniFile. One
 * sample text feeds both the reading test, which goes through a real file, and the writing test,
 * which compares the whole resulting text. The other tests cover section lookup after many changes
 * and two objects sharing one file with outside edits.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "platform/arquivos.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace pdv {
namespace {

// A config.ini as an editor on the old platform left it: BOM, CR LF,
// mixed case, comments, blanks around "=".
const char* kConfig =
    "\xEF\xBB\xBF[Config]\r\n"
    "; configura\xc3\xa7\xc3\xa3o do banco\r\n"
    "Servidor = 192.168.0.10 \r\n"
    "dbMySQL=loja\r\n"
    "password=\r\n"
    "\r\n"
    "[CAIXA]\r\n"
    "numero_caixa=0x0A\r\n"
    "MascaraBalanca=2CCCCCTTTTTTDV\r\n"
    "ativo=True\r\n"
    "fator=1,25\r\n"
    "abertura=07/03/2026 09:05:04\r\n"
    "texto=\"  com aspas  \"\r\n"
    "[BALANCA]\r\n"
    "Modelo=BALTOLEDO\r\n"
    "Baudrate=abc\r\n";

// Names match in any case, and a default comes back both for a missing key and for a value that
// doesn't parse as the type asked for. The file starts with a BOM, which must be skipped or
// [Config] would not be found.
TEST(Ini, ReadsKeysWithoutCaseAndWithDefaults) {
    test::TempDir dir;
    std::ofstream(dir.path() / "config.ini", std::ios::binary) << kConfig;
    TIniFile ini((dir.path() / "config.ini").string());
    for (const char* loc : {"C", "pt_BR.UTF-8"}) {
        std::setlocale(LC_ALL, loc);
        EXPECT_EQ(ini.ReadString("CONFIG", "servidor", "localhost"), "192.168.0.10");
        EXPECT_EQ(ini.ReadString("config", "DBMYSQL", "nome_db"), "loja");
        EXPECT_EQ(ini.ReadString("CONFIG", "password", "x"), "");  // present and empty
        EXPECT_EQ(ini.ReadString("CONFIG", "username", "adminbrivo"), "adminbrivo");
        EXPECT_EQ(ini.ReadString("NADA", "servidor", "d"), "d");
        // The 0x prefix is read as hexadecimal: 0x0A is 10.
        EXPECT_EQ(ini.ReadInteger("caixa", "NUMERO_CAIXA", 1), 10);
        EXPECT_EQ(ini.ReadInteger("BALANCA", "Baudrate", 4800), 4800);
        // The key exists, but its empty value is no number, so the default wins here although
        // ReadString returns "".
        EXPECT_EQ(ini.ReadInteger("CONFIG", "password", 5), 5);
        EXPECT_TRUE(ini.ReadBool("CAIXA", "ativo", false));
        // A number other than zero counts as true.
        EXPECT_TRUE(ini.ReadBool("CAIXA", "numero_caixa", false));
        EXPECT_FALSE(ini.ReadBool("BALANCA", "Baudrate", false));
        EXPECT_DOUBLE_EQ(ini.ReadFloat("CAIXA", "fator", 0), 1.25);
        // The value starts with the digit 2, but the text must be a number as a whole; a leading
        // part is not enough.
        EXPECT_DOUBLE_EQ(ini.ReadFloat("CAIXA", "MascaraBalanca", 9.5), 9.5);
        EXPECT_EQ(ini.ReadDateTime("CAIXA", "abertura", TDateTime()), EncodeDateTime(2026, 3, 7, 9, 5, 4));
        EXPECT_EQ(ini.ReadDate("CAIXA", "fator", EncodeDate(2000, 1, 1)), EncodeDate(2000, 1, 1));
        // The outer quotes are dropped and protect the blanks inside, which are trimmed from an
        // unquoted value.
        EXPECT_EQ(ini.ReadString("CAIXA", "texto", ""), "  com aspas  ");
    }
    std::setlocale(LC_ALL, "C");
    // Names come back in file order and as spelled in the file, not as asked for.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Config", "CAIXA", "BALANCA"}));
    EXPECT_EQ(ini.ReadSection("caixa"), (std::vector<std::string>{"numero_caixa", "MascaraBalanca", "ativo",
                                                                  "fator", "abertura", "texto"}));
    EXPECT_EQ(ini.ReadSectionValues("balanca"),
              (std::vector<std::string>{"Modelo=BALTOLEDO", "Baudrate=abc"}));
    EXPECT_TRUE(ini.SectionExists("config"));
    EXPECT_TRUE(ini.ValueExists("CONFIG", "PASSWORD"));
    EXPECT_FALSE(ini.ValueExists("CONFIG", "porta"));
}

TEST(Ini, WritesKeepOrderCommentsAndLineEnds) {
    // The +3 skips the three bytes of the BOM, so the text starts at the first section.
    TMemIniFile ini(kConfig + 3);
    // A new key goes after the last key of its section and before the blank line that follows, so
    // the spacing between sections survives.
    ini.WriteString("config", "PortaMySQL", "3307");
    ini.WriteBool("CAIXA", "ativo", false);
    // Written with a decimal comma, as the readers accept it; booleans are written as 0 or 1 and
    // dates as day/month/year.
    ini.WriteFloat("CAIXA", "fator", 0.1);
    ini.WriteInteger("NOVA", "n", -3);
    ini.WriteDate("NOVA", "d", EncodeDate(2026, 12, 21));
    ini.DeleteKey("CAIXA", "MASCARABALANCA");
    ini.EraseSection("balanca");
    EXPECT_EQ(ini.GetText(),
              "[Config]\r\n"
              "; configuração do banco\r\n"
              "Servidor=192.168.0.10\r\n"
              "dbMySQL=loja\r\n"
              "password=\r\n"
              "PortaMySQL=3307\r\n"
              "\r\n"
              "[CAIXA]\r\n"
              "numero_caixa=0x0A\r\n"
              "ativo=0\r\n"
              "fator=0,1\r\n"
              "abertura=07/03/2026 09:05:04\r\n"
              "texto=\"  com aspas  \"\r\n"
              "[NOVA]\r\n"
              "n=-3\r\n"
              "d=21/12/2026\r\n");
    EXPECT_FALSE(ini.ReadBool("caixa", "ATIVO", true));
    TMemIniFile lf("[a]\nb=1\n");
    // Added lines take the line end the text already uses, here a bare LF.
    lf.WriteString("A", "c", "2");
    EXPECT_EQ(lf.GetText(), "[a]\nb=1\nc=2\n");
}

// Sections are found by name in any case after every kind of change: a
// name given twice gives its first section, an erased section is gone and a
// later one of its name is new.
TEST(Ini, SectionsFoundAfterChanges) {
    TMemIniFile ini("[Dup]\nk=1\n[dup]\nk=2\n");
    EXPECT_EQ(ini.ReadString("DUP", "k", ""), "1");
    for (int i = 0; i < 3000; ++i) ini.WriteString("S" + std::to_string(i), "v", std::to_string(i));
    EXPECT_EQ(ini.ReadString("s2999", "V", ""), "2999");
    // Both [Dup] and [dup] must go; if only the first went, the check below would find the second.
    ini.EraseSection("dup");
    EXPECT_FALSE(ini.SectionExists("Dup"));
    EXPECT_EQ(ini.ReadString("S0", "v", ""), "0");
    ini.WriteString("DUP", "k", "3");
    EXPECT_EQ(ini.ReadSections().back(), "DUP");
    EXPECT_EQ(ini.ReadString("dup", "k", ""), "3");
    // Replaces the whole content, so a lookup must no longer find sections of the former text.
    ini.SetText("[X]\na=b\n");
    EXPECT_FALSE(ini.SectionExists("S0"));
    EXPECT_EQ(ini.ReadString("x", "A", ""), "b");
}

TEST(Ini, FileSeesOutsideEditsAndWindows1252) {
    test::TempDir dir;
    const std::string arq = (dir.path() / "config.ini").string();
    // The file need not exist when the object is made; reads give their defaults until it appears.
    TIniFile ini(arq);
    EXPECT_EQ(ini.ReadInteger("CAIXA", "numero_caixa", 1), 1);  // no file yet
    std::ofstream(arq, std::ios::binary) << "[CAIXA]\r\nnumero_caixa=1\r\nOperador=Jo\xe3o\r\n";
    EXPECT_EQ(ini.ReadInteger("CAIXA", "numero_caixa", 0), 1);
    // The byte E3 followed by "o" is not valid UTF-8, so the file is taken as Windows-1252 and the
    // value handed over as UTF-8.
    EXPECT_EQ(ini.ReadString("caixa", "operador", ""), "João");
    // Another program edits the file: same size, same second.
    std::ofstream(arq, std::ios::binary) << "[CAIXA]\r\nnumero_caixa=2\r\nOperador=Jo\xe3o\r\n";
    // Size and whole-second time are no proof of an unchanged file: an object relying on them
    // would still answer 1.
    EXPECT_EQ(ini.ReadInteger("CAIXA", "numero_caixa", 0), 2);

    // A write goes to the file at once, in UTF-8, keeping the other keys.
    ini.WriteString("CAIXA", "Operador", "Zé");
    TIniFile outro(arq);
    EXPECT_EQ(outro.ReadString("CAIXA", "OPERADOR", ""), "Zé");
    EXPECT_EQ(outro.ReadInteger("CAIXA", "numero_caixa", 0), 2);
    EXPECT_EQ(LerArquivoBinario(arq), "[CAIXA]\r\nnumero_caixa=2\r\nOperador=Z\xc3\xa9\r\n");
    outro.EraseSection("CAIXA");
    // The erase went through the other object, so this one must notice it too.
    EXPECT_FALSE(ini.SectionExists("CAIXA"));
}

}  // namespace
}  // namespace pdv

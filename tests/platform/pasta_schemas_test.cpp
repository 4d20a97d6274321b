/*
 * Checks that MontarPastaSchemas gathers the schema files of several packages into one flat
 * folder. Each test builds a small package tree in a temporary directory; the first compares the
 * complete result, the second takes a package away and expects a named error and no output folder.
 */
#include "platform/pasta_schemas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace pdv {
namespace {

// The parent folders come first, since ofstream doesn't create them.
void Gravar(const fs::path& p, const std::string& texto) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << texto;
}

// Maps relative path to content. Folders are listed as "<pasta>", so a subfolder left in the
// result makes the comparison fail.
std::map<std::string, std::string> Conteudo(const fs::path& pasta) {
    std::map<std::string, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        r[fs::relative(e.path(), pasta).string()] =
            e.is_regular_file() ? test::ReadFile(e.path()) : "<pasta>";
    return r;
}

// A name in two packages keeps the newer package's copy; subfolders are
// flattened; the first copy in path order wins inside a package.
TEST(PastaSchemas, NewerPackageFirstFlatFirstCopyKept) {
    test::TempDir dir;
    const fs::path p = dir.path() / "pacotes";
    Gravar(p / "PL_009_V4" / "nfe_v4.00.xsd", "4.00 do PL_009");
    Gravar(p / "PL_009_V4" / "sub" / "tiposBasico_v4.00.xsd", "tipos do PL_009");
    Gravar(p / "PL_008i2" / "nfe_v4.00.xsd", "4.00 do PL_008");
    Gravar(p / "PL_008i2" / "nfe_v3.10.xsd", "3.10");
    Gravar(p / "events" / "a" / "envEvento_v1.00.xsd", "evento de a");
    Gravar(p / "events" / "b" / "envEvento_v1.00.xsd", "evento de b");
    // Shares its name with the file in PL_009_V4/sub, which must win by its package although it
    // lies in a subfolder.
    Gravar(p / "events" / "b" / "tiposBasico_v4.00.xsd", "tipos do evento");

    MontarPastaSchemas(p, dir.path() / "SCHEMAS");
    EXPECT_EQ(Conteudo(dir.path() / "SCHEMAS"), (std::map<std::string, std::string>{
                                                    {"envEvento_v1.00.xsd", "evento de a"},
                                                    {"nfe_v3.10.xsd", "3.10"},
                                                    {"nfe_v4.00.xsd", "4.00 do PL_009"},
                                                    {"tiposBasico_v4.00.xsd", "tipos do PL_009"},
                                                }));
}

TEST(PastaSchemas, MissingPackageIsNamedAndNothingIsCopied) {
    test::TempDir dir;
    // Two packages are present and "events" is left out.
    const fs::path p = dir.path() / "pacotes";
    Gravar(p / "PL_009_V4" / "nfe_v4.00.xsd", "x");
    Gravar(p / "PL_008i2" / "nfe_v3.10.xsd", "y");
    try {
        MontarPastaSchemas(p, dir.path() / "SCHEMAS");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "pacote de schemas ausente: " + (p / "events").string());
    }
    // All packages must be looked for before the first copy; otherwise the two present ones would
    // leave a half-filled folder.
    EXPECT_FALSE(fs::exists(dir.path() / "SCHEMAS"));
}

}  // namespace
}  // namespace pdv

/*
 * Checks TConfigIni against real files in a temporary folder: what a key gives when the file, the
 * key or its text is missing or odd, that a later read sees a rewritten file, and how scale model
 * names are matched. The last test also points the program path at its folder, because the warning
 * about a file that other users can read is looked for in the LOG folder there.
 */
#include "app/core/aplicacao/config_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/arquivos.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// The default mode, for the owner only, keeps a test file from setting off the permissions
// warning. The temporary stream closes at the end of its statement, so the text is written out
// before the mode changes and before anything reads it.
void Gravar(const fs::path& p, const std::string& texto,
            fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(p, std::ios::binary) << texto;
    fs::permissions(p, perms);
}

// Joins the logs in whatever order the folder lists them, which is enough for searching and for
// the empty check. No LOG folder counts as nothing logged.
std::string LerLogs(const fs::path& pasta) {
    std::string tudo;
    if (!fs::exists(pasta / "LOG")) return tudo;
    for (const auto& e : fs::directory_iterator(pasta / "LOG")) {
        std::ifstream in(e.path(), std::ios::binary);
        tudo += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return tudo;
}

TEST(ConfigIni, TabelaDeCasos) {
    test::TempDir dir;
    const fs::path arq = dir.path() / "config.ini";
    using Ler = std::function<std::string(TConfigIni&)>;
    const Ler servidor = [](TConfigIni& c) { return c.Database().Servidor(); };
    const Ler banco = [](TConfigIni& c) { return c.Database().dbMySQL(); };
    const Ler porta = [](TConfigIni& c) { return c.Database().PortaMySQL(); };
    const Ler usuario = [](TConfigIni& c) { return c.Database().Usuario(); };
    const Ler senha = [](TConfigIni& c) { return c.Database().Senha(); };
    const Ler caixa = [](TConfigIni& c) { return std::to_string(c.Caixa().NumeroCaixa()); };
    const Ler mascara = [](TConfigIni& c) { return c.Caixa().MascaraBalanca(); };
    const Ler modelo = [](TConfigIni& c) { return std::string(NomeElemento(c.Balanca().Modelo())); };
    const Ler portaBal = [](TConfigIni& c) { return c.Balanca().Porta(); };
    const Ler baud = [](TConfigIni& c) { return std::to_string(c.Balanca().Velocidade()); };
    // An absent key and an empty one differ for texts: without a file the server is `localhost`,
    // with `servidor=` it is empty. The register number falls back to 1 when empty or unreadable,
    // as in `numero_caixa=abc`, while `0x0A` is read as hexadecimal and gives 10.
    struct Caso {
        const char* conteudo;  // nullptr: no file
        Ler ler;
        const char* esperado;
    } casos[] = {
        {nullptr, servidor, "localhost"},
        {nullptr, banco, "nome_db"},
        {nullptr, porta, "3306"},
        {nullptr, usuario, "adminbrivo"},
        {nullptr, senha, ""},
        {nullptr, caixa, "1"},
        {nullptr, mascara, "2CCCCCTTTTTTDV"},
        {nullptr, modelo, "balNenhum"},
        {nullptr, portaBal, "COM1"},
        {nullptr, baud, "4800"},
        {"[CAIXA]\nnumero_caixa=abc\n", caixa, "1"},
        {"[CAIXA]\nnumero_caixa=0x0A\n", caixa, "10"},
        {"[CAIXA]\nnumero_caixa=\n", caixa, "1"},
        {"[caixa]\nNUMERO_CAIXA= 7 \n", caixa, "7"},
        {"[CAIXA]\nMascaraBalanca=\n", mascara, ""},
        {"[CONFIG]\nservidor=\n", servidor, ""},
        {"[CONFIG]\r\nservidor =  db.loja.local  \r\nusername=caixa\r\n", servidor, "db.loja.local"},
        {"[CONFIG]\r\nservidor =  db.loja.local  \r\nusername=caixa\r\n", usuario, "caixa"},
        {"[CONFIG]\nportamysql=3307\n", porta, "3307"},
        {"[BALANCA]\nModelo=BALTOLEDO\n", modelo, "balToledo"},
        {"[BALANCA]\nModelo=balUranoPOP\n", modelo, "balUranoPOP"},
        {"[BALANCA]\nModelo=Balança X\n", modelo, "balNenhum"},
        {"[BALANCA]\nModelo=\n", modelo, "balNenhum"},
        {"[BALANCA]\nBaudrate=9600\nPorta=/dev/ttyUSB0\n", baud, "9600"},
        {"[BALANCA]\nBaudrate=9600\nPorta=/dev/ttyUSB0\n", portaBal, "/dev/ttyUSB0"},
    };
    for (const auto& c : casos) {
        // Keeps a file left by an earlier case from reaching one that expects none, whatever the
        // order of the table.
        fs::remove(arq);
        if (c.conteudo) Gravar(arq, c.conteudo);
        TConfigIni ini(arq.string());
        EXPECT_EQ(c.ler(ini), c.esperado) << (c.conteudo ? c.conteudo : "(no file)");
    }
}

TEST(ConfigIni, CadaLeituraReleOArquivo) {
    test::TempDir dir;
    const fs::path arq = dir.path() / "config.ini";
    Gravar(arq, "[CAIXA]\nnumero_caixa=3\n");
    TConfigIni ini(arq.string());
    EXPECT_EQ(ini.Caixa().NumeroCaixa(), 3);
    // Rewritten behind the same object: a value kept from the first read would still give 3.
    Gravar(arq, "[CAIXA]\nnumero_caixa=4\n[BALANCA]\nModelo=balFilizola\n");
    EXPECT_EQ(ini.Caixa().NumeroCaixa(), 4);
    EXPECT_EQ(ini.Balanca().Modelo(), TVIVaBALModelo::balFilizola);
}

TEST(ConfigIni, StrToModeloBalancaSemCaixa) {
    EXPECT_EQ(TConfigIniBalanca::StrToModeloBalanca("BALALFA"), TVIVaBALModelo::balAlfa);
    EXPECT_EQ(TConfigIniBalanca::StrToModeloBalanca("balnenhum"), TVIVaBALModelo::balNenhum);
    // A digit is not taken as an ordinal; it ends in balNenhum like an unknown name.
    EXPECT_EQ(TConfigIniBalanca::StrToModeloBalanca("9"), TVIVaBALModelo::balNenhum);
    // The count and the ordinal below pin the enumeration, so adding a model or moving balGenerica
    // shows up here.
    EXPECT_EQ(QuantidadeElementos<TVIVaBALModelo>(), 20u);
    EXPECT_EQ(Ordinal(TVIVaBALModelo::balGenerica), 16);
}

TEST(ConfigIni, ArquivoLegivelPorOutrosAvisaUmaVezSemMostrarASenha) {
    test::TempDir dir;
    DefinirPathApp(dir.str());
    const fs::path arq = dir.path() / "config.ini";
    Gravar(arq, "[CONFIG]\npassword=S3nh@Secreta\n",
           fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    TConfigIni ini(arq.string());
    EXPECT_EQ(ini.Database().Senha(), "S3nh@Secreta");
    EXPECT_EQ(ini.Database().Senha(), "S3nh@Secreta");
    std::string log = LerLogs(dir.path());
    EXPECT_NE(log.find("pode ser lido por outros usuários (permissões 0644)"), std::string::npos) << log;
    // Equal first and last positions mean that the second read of the password logged no further
    // warning.
    EXPECT_EQ(log.find("Aviso"), log.rfind("Aviso"));
    EXPECT_EQ(log.find("S3nh@Secreta"), std::string::npos);

    // A new folder starts with no log, so the empty result shows that a file with the default mode
    // warns of nothing.
    test::TempDir outro;
    DefinirPathApp(outro.str());
    const fs::path privado = outro.path() / "config.ini";
    Gravar(privado, "[CONFIG]\npassword=S3nh@Secreta\n");
    TConfigIni ini2(privado.string());
    EXPECT_EQ(ini2.Database().Senha(), "S3nh@Secreta");
    EXPECT_EQ(LerLogs(outro.path()), "");
}

}  // namespace
}  // namespace pdv

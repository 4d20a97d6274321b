/*
 * Checks the program's log, the masking of secrets in text, the encryption of stored secrets and
 * the loading of shared libraries. The log and secret tests point the program folder at a
 * temporary directory, because log files and the default key file are placed under it. The log
 * test also installs a test clock, which decides both the time stamps and the file names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/arquivos.h"
#include "platform/biblioteca.h"
#include "platform/codificacao.h"
#include "platform/log.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace pdv {
namespace {

TEST(Log, DailyFilesUnderTheProgramFolder) {
    test::TempDir dir;
    DefinirPathApp(dir.str());
    // One millisecond before the new year, so advancing by 1 moves the next line into another
    // day's file.
    TRelogioTeste relogio(EncodeDateTime(2026, 12, 31, 23, 59, 59, 999));
    TRelogioInstalado guarda(relogio);
    GravarLog("último do ano");
    relogio.Avancar(1);
    // The second argument replaces PDV at the start of the file name.
    GravarLog("primeiro", "TEF");
    EXPECT_EQ(LerArquivoTexto(dir.str() + "/LOG/PDV_20261231.log"),
              "31/12/2026 23:59:59:999 - último do ano\n");
    EXPECT_EQ(LerArquivoTexto(dir.str() + "/LOG/TEF_20270101.log"), "01/01/2027 00:00:00:000 - primeiro\n");
    // Only the owner reads a log, also one an older run left open to others.
    const std::string antigo = dir.str() + "/LOG/PDV_20270101.log";
    GravarArquivo(antigo, "");
    ::chmod(antigo.c_str(), 0644);
    // Writing to the existing file must also narrow its permissions from 0644 to 0600.
    GravarLog("segundo");
    for (const auto& e : fs::directory_iterator(dir.str() + "/LOG"))
        EXPECT_EQ(e.status().permissions(), fs::perms::owner_read | fs::perms::owner_write) << e.path();
}

// The mask has six asterisks whatever the length of the secret, so it doesn't give the length
// away.
TEST(Log, SecretsAreMasked) {
    EXPECT_EQ(MascararSegredo("s3nh@"), "******");
    EXPECT_EQ(MascararSegredo(""), "");
    // Names match in any case but only whole, so "senhas" and "contrasenha" stay as they are. A
    // name without a separator after it, as in "Senha inválida", is plain text. A tag that is
    // never closed is masked to the end of the line, since its value may run that far.
    const std::vector<std::string> nomes = {"senha", "codigoDeAtivacao", "CSC"};
    const struct {
        const char* linha;
        const char* mascarada;
    } casos[] = {
        {"<codigoDeAtivacao>12345678</codigoDeAtivacao><x>1</x>",
         "<codigoDeAtivacao>******</codigoDeAtivacao><x>1</x>"},
        {"<sat:codigoDeAtivacao a=\"1\">999</sat:codigoDeAtivacao>",
         "<sat:codigoDeAtivacao a=\"1\">******</sat:codigoDeAtivacao>"},
        {"user=pdv&senha=abc123&x=1", "user=pdv&senha=******&x=1"},
        {"Senha: abc def", "Senha: ****** def"},
        {"{\"csc\":\"A1B2\",\"id\":1}", "{\"csc\":\"******\",\"id\":1}"},
        {"<senha>a</senha> e <senha>b</senha>", "<senha>******</senha> e <senha>******</senha>"},
        {"senhas=1 contrasenha=2 Senha inválida", "senhas=1 contrasenha=2 Senha inválida"},
        {"<codigoDeAtivacao>sem fim", "<codigoDeAtivacao>******"},
    };
    for (const auto& c : casos) EXPECT_EQ(MascararValores(c.linha, nomes), c.mascarada) << c.linha;
}

TEST(Segredo, RoundTripKeyFileAndTamperedValueRefused) {
    test::TempDir dir;
    DefinirPathApp(dir.str());
    DefinirArquivoChaveSegredo("");
    EXPECT_EQ(ArquivoChaveSegredo(), dir.str() + "/chave_segredos.bin");
    // The first use creates the key file, whose size and owner-only mode are checked below.
    const std::string p = ProtegerSegredo("senha do certificado ç");
    EXPECT_TRUE(SegredoProtegido(p));
    EXPECT_EQ(p.find("senha"), std::string::npos);
    EXPECT_NE(ProtegerSegredo("senha do certificado ç"), p);  // a fresh nonce each time
    EXPECT_EQ(DesprotegerSegredo(p), "senha do certificado ç");
    struct stat st {};
    ASSERT_EQ(::stat(ArquivoChaveSegredo().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // Clear text from older data passes; empty stays empty.
    EXPECT_EQ(DesprotegerSegredo("antiga"), "antiga");
    EXPECT_EQ(ProtegerSegredo(""), "");

    // Drops the five characters of "ENC1:" to reach the encoded bytes.
    std::string bytes = Base64Decode(p.substr(5));
    // One flipped bit at the start, at byte 12 or at the end must raise an error, not yield
    // altered text.
    for (size_t i : {size_t(0), size_t(12), bytes.size() - 1}) {
        std::string t = bytes;
        t[i] ^= 1;
        EXPECT_THROW(DesprotegerSegredo("ENC1:" + Base64Encode(t)), ESegredoErro) << i;
    }
    // The prefix marks the value as protected, so a malformed one is an error and does not pass as
    // clear text the way "antiga" does.
    EXPECT_THROW(DesprotegerSegredo("ENC1:curto"), ESegredoErro);
    EXPECT_THROW(DesprotegerSegredo("ENC1:***"), ESegredoErro);

    // Another installation's key does not open it.
    DefinirArquivoChaveSegredo(dir.str() + "/outra.bin");
    EXPECT_THROW(DesprotegerSegredo(p), ESegredoErro);
    DefinirArquivoChaveSegredo("");
    // With the first key back the value opens again, so the refusal came from the key alone.
    EXPECT_EQ(DesprotegerSegredo(p), "senha do certificado ç");
}

TEST(Biblioteca, LoadsAndNamesFileAndSymbolInErrors) {
    TBiblioteca lib(PDV_MODULO_TESTE);
    // The symbol carries no type, so the signature given here must match the C function's.
    auto somar = lib.Funcao<int (*)(int, int)>("pdv_somar");
    EXPECT_EQ(somar(2, 3), 5);
    EXPECT_EQ(lib.SimboloOpcional("nao_existe"), nullptr);
    try {
        lib.Simbolo("SATEnviarDados");
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const EBibliotecaErro& e) {
        EXPECT_NE(std::string(e.what()).find("SATEnviarDados"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(PDV_MODULO_TESTE), std::string::npos);
    }
    TBiblioteca movida = std::move(lib);
    EXPECT_TRUE(movida.Carregada());
    // The move hands the library over and leaves the source empty, so only one object still owns
    // it.
    EXPECT_FALSE(lib.Carregada());
    try {
        TBiblioteca falta("/nao/existe/libsat.so");
        FAIL();
    } catch (const EBibliotecaErro& e) {
        EXPECT_NE(
            std::string(e.what()).find("Não foi possível carregar a biblioteca \"/nao/existe/libsat.so\""),
            std::string::npos);
    }
}

}  // namespace
}  // namespace pdv

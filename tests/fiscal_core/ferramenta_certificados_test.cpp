/*
 * Drives the certificate tool as a separate process on a temporary application folder and judges
 * it by exit status and printed text. The first test then points the program's own SSL class at
 * that same folder, so what the tool stored must be found, selected and able to sign, with the
 * openssl command checking the signature. The second test adds a PKCS#11 token and looks at how
 * its certificates are listed beside the stored files. The steps inside a test build on one
 * another and cannot be reordered.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/dfe_win_crypt.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/texto.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// The tool as a user runs it, with the password typed on its input.
std::string Ferramenta(const TempDir& app, const std::string& args, int& status,
                       const std::string& senha = "") {
    // The status is the tool's, since a shell pipeline reports its last command. Error output is
    // merged into the result, so messages can be searched there. The password and folder stand in
    // single quotes and must not contain one.
    return RunCommand("printf '%s\\n' '" + senha + "' | '" PDV_CERT_TOOL "' --app-dir '" + app.str() + "' " +
                          args + " 2>&1",
                      &status);
}

// Import a PFX with the tool, list it, choose it in the program, sign with it.
TEST(FerramentaCertificados, ImportListSelectSign) {
    TempDir app;
    int st = -1;
    // The two imports that must fail come first, while the store is still empty. Anything they
    // left behind would show up later, where exactly one certificate is expected.
    std::string out = Ferramenta(app, "importar '" + Cert("company.p12").string() + "'", st, "errada");
    EXPECT_EQ(st, 1);
    EXPECT_NE(out.find("PFXDataToCertContextWinApi: Senha informada está errada"), std::string::npos) << out;
    out = Ferramenta(app, "importar '" + Cert("company-nokey.p12").string() + "'", st, Senha());
    EXPECT_EQ(st, 1);
    EXPECT_NE(out.find("Falha ao localizar o Certificado com a Chave Privada."), std::string::npos) << out;

    // The serial number is read by OpenSSL from the plain certificate, so the tool's output is
    // compared with a value it did not produce.
    const std::string serie = LerComOpenSSL(Cert("company.crt")).serial;
    out = Ferramenta(app, "importar '" + Cert("company-legacy.p12").string() + "'", st, Senha());
    ASSERT_EQ(st, 0) << out;
    EXPECT_NE(out.find(serie), std::string::npos) << out;
    const fs::path pfx = app.path() / "CERTIFICADOS" / "CurrentUser" / "My" / (serie + ".pfx");
    struct stat info {};
    ASSERT_EQ(stat(pfx.c_str(), &info), 0);
    // The mask leaves the permission bits. Reading and writing must be for the owner alone,
    // because the file holds a private key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    out = Ferramenta(app, "listar", st);
    EXPECT_EQ(st, 0);
    EXPECT_NE(out.find(serie + "  válido até "), std::string::npos) << out;
    EXPECT_NE(out.find("EMPRESA TESTE LTDA  CNPJ/CPF 12345678000195"), std::string::npos) << out;
    out = Ferramenta(app, "listar --local LocalMachine", st);
    EXPECT_NE(out.find("Nenhum certificado."), std::string::npos) << out;

    // The program, on the same folder.
    DefinirPathApp(app.str());
    // Stands in for the selection window. It picks index 0 only when there is exactly one
    // certificate; otherwise it answers as if nothing was chosen, and the serial check below
    // fails.
    DefinirDialogoSelecaoCertificado([](const TListaCertificados& l, const std::string&, const std::string&) {
        return l.Count() == 1 ? std::optional<int>(0) : std::nullopt;
    });
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(ssl.SelecionarCertificado(), serie);
    EXPECT_EQ(ssl.CertCNPJ(), "12345678000195");
    // Choosing the certificate and reading its CNPJ come before the password is set; signing comes
    // after.
    ssl.SetSenha(Senha());
    const std::string texto = "<SignedInfo><Reference URI=\"#NFe1\"/></SignedInfo>";
    // Binary output, because openssl dgst reads the signature file as raw bytes.
    const std::string sig = ssl.CalcHash(texto, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    const fs::path dados = app.path() / "si.xml", arq_sig = app.path() / "si.sig",
                   pub = app.path() / "pub.pem";
    GravarArquivo(dados.string(), texto);
    GravarArquivo(arq_sig.string(), sig);
    // The public key comes from the original certificate file and not from the program's store.
    RunCommand("openssl x509 -in '" + Cert("company.crt").string() + "' -pubkey -noout > '" + pub.string() +
               "'");
    EXPECT_EQ(Trim(RunCommand("openssl dgst -sha256 -verify '" + pub.string() + "' -signature '" +
                              arq_sig.string() + "' '" + dados.string() + "'")),
              "Verified OK");
    // The dialog handler outlives this test, so it is taken out again.
    DefinirDialogoSelecaoCertificado(nullptr);

    // The serial is accepted in lower case too. Removing it a second time fails with status 1,
    // while an unknown command gives 2 and the usage text.
    out = Ferramenta(app, "remover " + MinusculasPt(serie), st);
    EXPECT_EQ(st, 0) << out;
    out = Ferramenta(app, "listar", st);
    EXPECT_NE(out.find("Nenhum certificado."), std::string::npos) << out;
    out = Ferramenta(app, "remover " + serie, st);
    EXPECT_EQ(st, 1);
    out = Ferramenta(app, "apagar tudo", st);
    EXPECT_EQ(st, 2);
    EXPECT_NE(out.find("Uso: certificados"), std::string::npos);
}

// The tokens of the modules the store names are listed after its files, as A3.
TEST(FerramentaCertificados, ListsTokenCertificatesAsA3BesideThePFXOnes) {
    TempDir app;
    int st = -1;
    std::string out = Ferramenta(app, "importar '" + Cert("san-none.p12").string() + "'", st, Senha());
    ASSERT_EQ(st, 0) << out;
    // One module works and the other path does not exist. The missing one must be reported, yet
    // the listing goes on and ends with status 0.
    NomearModulosPKCS11(app.path(), {kModuloSoftHSM, "/nao/existe/libtoken.so"});
    // Run directly and not through Ferramenta, since the token's environment has to stand in front
    // of the command.
    out = RunCommand(AmbienteToken() + "'" PDV_CERT_TOOL "' --app-dir '" + app.str() + "' listar 2>&1", &st);
    EXPECT_EQ(st, 0) << out;
    const std::string a1 = LerComOpenSSL(Cert("san-none.crt")).serial,
                      a3 = LerComOpenSSL(Cert("company.crt")).serial;
    const size_t p1 = out.find(a1 + "  válido até "), p3 = out.find(a3 + "  válido até ");
    ASSERT_NE(p1, std::string::npos) << out;
    ASSERT_NE(p3, std::string::npos) << out;
    EXPECT_LT(p1, p3);
    // Takes the last four characters of the certificate's line, which are two blanks and the type.
    EXPECT_EQ(out.substr(out.find('\n', p1) - 4, 4), "  A1") << out;
    EXPECT_EQ(out.substr(out.find('\n', p3) - 4, 4), "  A3") << out;
    EXPECT_EQ(out.find("PDV Teste AC Raiz  válido"), std::string::npos) << out;  // the token's CA is no entry
    EXPECT_NE(out.find("Não foi possível carregar a biblioteca \"/nao/existe/libtoken.so\""),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace pdv

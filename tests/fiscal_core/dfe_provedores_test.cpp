// Both certificate providers through the facade: loading, certificate data,
// digests, HMAC and signatures against the openssl tool, the store, the
// selection hook, a simulated smart card and the per-run SoftHSM2 token.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/dfe_win_crypt.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/texto.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// Reduces an expected failure to its message text, so that tests can compare the whole wording, or
// only its start with rfind(..., 0) where a variable error code follows.
std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// The stream is a temporary, so it is flushed and closed by the end of the statement and a tool
// started on the next line sees the whole file. An existing file is replaced, and binary mode
// keeps the bytes as given.
void Gravar(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Puts a test certificate and its PFX in the "My" store, where the Windows provider finds it by
// serial number. Callers create a StoresTemporarios first, so that the entry lands in that
// temporary tree.
void ImportarNoStore(const std::string& prefixo = "company",
                     TSSLStoreLocation local = TSSLStoreLocation::slCurrentUser) {
    TPFXImportado imp = ImportarDadosPFX(Pfx(prefixo), Senha());
    TCertStore::Gravar(local, "My", Pfx(prefixo), *imp.cert);
}

// Tests that loop over this array state the expected result once and branch on the provider only
// where the two differ.
const TSSLCryptLib kProvedores[] = {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryOpenSSL};

// A facade of one provider with the company PFX and its password.
std::unique_ptr<TDFeSSL> Facade(TSSLCryptLib lib, const std::string& prefixo = "company") {
    // Nothing is loaded here. Callers go straight to the certificate data or CalcHash, and the
    // first such call loads the certificate from these settings.
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(lib);
    ssl->SetSenha(Senha());
    ssl->SetDadosPFX(Pfx(prefixo));
    return ssl;
}

// --- certificate data ----------------------------------------------------

TEST(Provedores, CertificateDataOfBothProviders) {
    for (const char* prefixo : {"company", "san-octet", "san-none", "top-serial"}) {
        // The openssl tool's reading of the same certificate is the reference, so neither provider
        // is checked against the other's result.
        const TCertOpenSSL o = LerComOpenSSL(Cert(std::string(prefixo) + ".crt"));
        const std::string der = Base64Encode(RunCommand(
            "openssl x509 -in '" + Cert(std::string(prefixo) + ".crt").string() + "' -outform DER"));
        for (TSSLCryptLib lib : kProvedores) {
            SCOPED_TRACE(std::string(prefixo) + (lib == TSSLCryptLib::cryOpenSSL ? " OpenSSL" : " WinCrypt"));
            auto ssl = Facade(lib, prefixo);
            // A first hex digit of 8 or more means that the top bit of the first byte is set. DER
            // integers are signed, so such a serial is encoded with a leading zero byte. The
            // Windows provider shows that byte and the OpenSSL one does not: 9A01 reads as 009A01
            // in the first and 9A01 in the second, while 1A01 is the same in both.
            const bool topo = o.serial[0] >= '8';
            EXPECT_EQ(ssl->CertNumeroSerie(),
                      (topo && lib == TSSLCryptLib::cryWinCrypt ? "00" : "") + o.serial);
            const TDadosCertificado& d = ssl->DadosCertificado();
            EXPECT_EQ(d.ThumbPrint(), o.fingerprint);
            EXPECT_EQ(ssl->CertSubjectName(), o.subject);
            EXPECT_EQ(ssl->CertIssuerName(), o.issuer);
            EXPECT_EQ(ssl->CertRazaoSocial(), "EMPRESA TESTE LTDA");
            EXPECT_EQ(ssl->CertCNPJ(), "12345678000195");
            EXPECT_EQ(ssl->CertCertificadora(), "PDV Teste AC Raiz");
            EXPECT_EQ(ssl->CertDataVenc(), DataHoraLocal(o.not_after));
            EXPECT_EQ(d.DERBase64(), der);
            // The type differs by design of the providers: with the password set, the Windows
            // provider reports A1 for a PFX, while the OpenSSL provider leaves the type unknown
            // even for a certificate it has loaded.
            EXPECT_EQ(ssl->CertTipo(), lib == TSSLCryptLib::cryWinCrypt
                                           ? TSSLTipoCertificado::tpcA1
                                           : TSSLTipoCertificado::tpcDesconhecido);
        }
    }
}

TEST(Provedores, HolderDocumentFromTheExtensionsWhenTheSubjectHasNone) {
    TempDir dir;
    // The script leaves sem.p12 in the temporary folder, issued by the test CA for the company
    // key. The common name holds no number, so the CNPJ expected below cannot have come from it.
    RunCertScript({"leaf", "--out", (dir.path() / "sem").string(), "--ca", Cert("ca").string(), "--key",
                   Cert("company.key").string(), "--subject-cn", "EMPRESA SEM DOCUMENTO", "--othername-type",
                   "PRINTABLE", "--p12", "current", "--password", Senha()});
    for (TSSLCryptLib lib : kProvedores) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        ssl.SetSenha(Senha());
        ssl.SetArquivoPFX((dir.path() / "sem.p12").string());
        EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA SEM DOCUMENTO");
        EXPECT_EQ(ssl.CertCNPJ(), "12345678000195");
    }
}

TEST(Provedores, ExpiryIsLocalTimeForBoth) {
    const TCertOpenSSL o = LerComOpenSSL(Cert("company.crt"));
    // One zone lies west of Greenwich and the other has summer time. An expiry at 12:00 UTC has to
    // read 08:00 in Manaus, and 12:00 or 13:00 in Lisbon depending on the season.
    for (const char* tz : {"America/Manaus", "Europe/Lisbon"}) {
        setenv("TZ", tz, 1);
        // The C library takes up a changed TZ here. The facades are created afterwards, inside the
        // loop, so no date converted for the previous zone can be reused.
        tzset();
        for (TSSLCryptLib lib : kProvedores)
            EXPECT_EQ(Facade(lib)->CertDataVenc(), DataHoraLocal(o.not_after)) << tz;
    }
    // TZ belongs to the whole process, so without this the tests that run later would convert
    // their dates in the Lisbon zone.
    unsetenv("TZ");
    tzset();
}

// --- loading -------------------------------------------------------------

TEST(Provedores, WindowsProviderLoadsByNumberFromTheStore) {
    StoresTemporarios stores;
    ImportarNoStore("top-serial");
    ImportarNoStore();
    // The store lookup uses the Windows form of the serial, with the leading 00 that this
    // certificate's high first byte brings.
    const std::string serie = "00" + LerComOpenSSL(Cert("top-serial.crt")).serial;
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    // The number is given partly in lower case and with a space, as in "009a 1B2C" for 009A1B2C.
    // The lookup has to ignore both differences.
    ssl.SetNumeroSerie(MinusculasPt(serie.substr(0, 4)) + " " + serie.substr(4));
    // The data is readable without the password; the key is not.
    EXPECT_EQ(ssl.CertNumeroSerie(), serie);
    EXPECT_EQ(ssl.CertCNPJ(), "12345678000195");
    // Until a password opens the key, the provider cannot tell what kind of certificate it holds,
    // so the type stays unknown.
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcDesconhecido);
    // Only the start of the message is compared, because a system error code follows the dollar
    // sign.
    EXPECT_EQ(Erro([&] {
                  ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outHexa, true);
              }).rfind("O recipiente da chave não pôde ser aberto , erro: $", 0),
              0u);
    ssl.SetSenha(Senha());
    // The password is set after the certificate was loaded and takes effect without an explicit
    // reload.
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
    // A signature is as long as the RSA modulus: 256 bytes for a 2048-bit key.
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true).size(), 256u);

    // Local machine, by the location setting.
    ssl.SetStoreLocation(TSSLStoreLocation::slLocalMachine);
    // The loaded certificate has to go first, so that the next load searches the new location. The
    // entry was written for the current user only, hence the failure, and the message quotes the
    // serial without the space typed above.
    ssl.DescarregarCertificado();
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Certificado \"" + serie + "\" não encontrado!");
}

TEST(Provedores, WindowsProviderMessages) {
    StoresTemporarios stores;
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    // The settings build up from here, and each message shows which source wins. With nothing set,
    // the provider names the three sources it accepts.
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX ou NumeroSerie não especificados !");
    ssl.SetNumeroSerie("0102");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Certificado \"0102\" não encontrado!");
    // The serial number is still set, yet the error is about the file: a PFX path takes precedence
    // over the store.
    ssl.SetArquivoPFX("/nao/existe.pfx");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Arquivo: /nao/existe.pfx não encontrado");
    // Clearing the path sends the next load back to the store search by serial number.
    ssl.SetArquivoPFX("");
    fs::create_directories(stores.path() / "LocalMachine");
    // A plain file where the store's folder should be makes opening the store fail, which is a
    // different error from a certificate that is not found. The message prints the location as a
    // number, 1 for the local machine.
    Gravar(stores.path() / "LocalMachine" / "Raiz", "um arquivo no lugar da pasta");
    ssl.SetStoreLocation(TSSLStoreLocation::slLocalMachine);
    ssl.SetStoreName("Raiz");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "TDFeWinCrypt. Erro ao abrir StoreName: Raiz Location: 1");
    ssl.SetSenha("errada");
    // PFX bytes win over the serial number and the unusable store that are still set, so the wrong
    // password is what gets reported.
    ssl.SetDadosPFX(Pfx());
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: Senha informada está errada");
    // The wrong password is still in place, but a plain digest does not load the certificate, so
    // the complaint is about the algorithm alone.
    EXPECT_EQ(Erro([&] { ssl.CalcHash("abc", TSSLDgst::dgstRMD160); }),
              "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    EXPECT_EQ(Erro([&] { ssl.ValidarHash("abc", TSSLDgst::dgstRMD160, "x"); }),
              "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    // MD2 fails differently from RIPEMD-160: the message blames the cryptographic provider and
    // ends in an error code, so only its start is compared.
    EXPECT_EQ(Erro([&] {
                  ssl.CalcHash("abc", TSSLDgst::dgstMD2);
              }).rfind("O Provedor de Criptografia não suporta o algoritmo: dgstMD2 , erro: $", 0),
              0u);
}

TEST(Provedores, OpenSSLProviderMessages) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    const std::string utilize = "\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\"";
    // As in the Windows test, the settings accumulate. This provider has no store to search, so
    // each of the first two messages ends with the hint to use a PFX.
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Certificado não informado." + utilize);
    ssl.SetNumeroSerie("0102");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "TDFeOpenSSL não suporta carga de Certificado pelo número de série." + utilize);
    // A path takes precedence over the unsupported serial number, and the message also mentions
    // the PFX bytes as the other way in.
    ssl.SetArquivoPFX("/nao/existe.pfx");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "Arquivo: /nao/existe.pfx não encontrado, e DadosPFX não informado");
    ssl.SetSenha("errada");
    // The bytes are used although the missing file is still configured.
    ssl.SetDadosPFX(Pfx());
    const std::string senha_errada =
        "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada";
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), senha_errada);
    // Bytes that are no PFX at all give the same text as a wrong password, so callers cannot tell
    // the two cases apart by the message.
    ssl.SetDadosPFX("isto não é um PFX");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), senha_errada);
    EXPECT_EQ(Erro([&] { ssl.SelecionarCertificado(); }),
              "\"SelecionarCertificado\" não suportado em: TDFeOpenSSL");
    EXPECT_EQ(Erro([&] { ssl.LerCertificadosStore(); }),
              "\"LerCertificadosStore\" não suportado em: TDFeOpenSSL");
    // dgstSHA and dgstSHA1 are separate values. This provider looks up the first under the name
    // "sha" and fails, whereas the Windows provider computes SHA-1 for it.
    EXPECT_EQ(Erro([&] { ssl.CalcHash("abc", TSSLDgst::dgstSHA); }), "Erro ao carregar Digest: sha");
    EXPECT_EQ(Erro([&] { ssl.CalcHash("abc", TSSLDgst::dgstMD2); }), "Erro ao carregar Digest: md2");
}

TEST(Provedores, PfxFileReadOnceByWindowsAndAtEveryLoadByOpenSSL) {
    TempDir dir;
    const fs::path arq = dir.path() / "cert.p12";
    for (TSSLCryptLib lib : kProvedores) {
        // Written again for each provider, because the previous round leaves the other certificate
        // in this file.
        Gravar(arq, Pfx());
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        ssl.SetSenha(Senha());
        ssl.SetArquivoPFX(arq.string());
        ssl.CarregarCertificado();
        // After a load from a path, the facade hands out the file's bytes as its PFX data.
        EXPECT_EQ(ssl.DadosPFX(), Pfx());
        const std::string primeira = ssl.CertNumeroSerie();
        // The path stays the same while the certificate behind it changes. A second load then
        // shows whether the provider kept the first bytes, as the Windows one does, or went back
        // to the file, as the OpenSSL one does.
        Gravar(arq, Pfx("top-serial"));
        ssl.CarregarCertificado();
        if (lib == TSSLCryptLib::cryWinCrypt) {
            EXPECT_EQ(ssl.CertNumeroSerie(), primeira);
        } else {
            EXPECT_EQ(ssl.CertNumeroSerie(), LerComOpenSSL(Cert("top-serial.crt")).serial);
        }
    }
}

TEST(Provedores, LegacyPfxLoadsInBoth) {
    for (TSSLCryptLib lib : kProvedores) {
        auto ssl = Facade(lib, "company-legacy");
        EXPECT_EQ(ssl->CertCNPJ(), "12345678000195");
        // Reading the CNPJ needs only the certificate. A signature of full length shows that the
        // private key was unpacked from the older container too.
        EXPECT_EQ(ssl->CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true).size(), 256u);
    }
}

// --- digests, HMAC, signatures -------------------------------------------

TEST(Provedores, DigestsEqualOpenSSL) {
    TempDir dir;
    const fs::path dados = dir.path() / "dados.bin";
    std::string texto;
    // Because 7 is odd, the low byte runs through all 256 values, including zero and the line
    // break characters. Text-mode reading or stopping at a zero byte would therefore change the
    // digest.
    for (int i = 0; i < 70000; ++i) texto += static_cast<char>(i * 7);  // more than two read blocks
    Gravar(dados, texto);
    // The two flags tell which provider supports the digest. Each one is false for exactly one
    // row: RIPEMD-160 for Windows and dgstSHA for OpenSSL.
    struct Caso {
        TSSLDgst d;
        const char* opcao;
        bool wincrypt, openssl;
    } casos[] = {
        {TSSLDgst::dgstMD4, "-md4", true, true},           {TSSLDgst::dgstMD5, "-md5", true, true},
        {TSSLDgst::dgstRMD160, "-ripemd160", false, true}, {TSSLDgst::dgstSHA, "-sha1", true, false},
        {TSSLDgst::dgstSHA1, "-sha1", true, true},         {TSSLDgst::dgstSHA256, "-sha256", true, true},
        {TSSLDgst::dgstSHA512, "-sha512", true, true},
    };
    for (const auto& c : casos) {
        // MD4 lives in OpenSSL's legacy provider, and naming one provider stops the default from
        // loading by itself, so both are named. The -r form prints the digest before the file
        // name, cut keeps that first field, and upper case matches CalcHash's hex output.
        const std::string esperado =
            MaiusculasPt(Trim(RunCommand(std::string("openssl dgst -provider legacy -provider default ") +
                                         c.opcao + " -r '" + dados.string() + "' | cut -d' ' -f1")));
        for (TSSLCryptLib lib : kProvedores) {
            if (!(lib == TSSLCryptLib::cryWinCrypt ? c.wincrypt : c.openssl)) continue;
            // No certificate is configured, since a digest without a signature needs none.
            TDFeSSL ssl;
            ssl.SetSSLCryptLib(lib);
            EXPECT_EQ(ssl.CalcHash(texto, c.d), esperado) << c.opcao;
            EXPECT_EQ(ssl.CalcHashArquivo(dados.string(), c.d), esperado) << c.opcao;
            // Base64 encodes the raw digest and not its hex text: the 40 hex digits of a SHA-1 are
            // 20 bytes and become 28 characters.
            EXPECT_EQ(ssl.CalcHash(texto, c.d, TSSLHashOutput::outBase64), Base64Encode(DeHex(esperado)));
            // The overload for lines hashes each line followed by CR LF, the last one included.
            // Leaving out the final break would give another digest.
            EXPECT_EQ(
                ssl.CalcHash(std::vector<std::string>{"linha 1", "linha 2"}, c.d, TSSLHashOutput::outBinary),
                ssl.CalcHash(std::string("linha 1\r\nlinha 2\r\n"), c.d, TSSLHashOutput::outBinary));
        }
    }
}

TEST(Provedores, HmacEqualsOpenSSLMac) {
    TempDir dir;
    const fs::path dados = dir.path() / "msg";
    const std::string msg = "mensagem do HMAC";
    Gravar(dados, msg);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    // HMAC first hashes a key longer than the digest's block, which is 64 bytes for MD5, SHA-1 and
    // SHA-256 and 128 for SHA-512. The keys of 5, 64, 129 and 200 bytes fall below, exactly on and
    // above these limits.
    const std::string longa(200, 'k');
    for (auto [d, nome] : {std::pair{TSSLDgst::dgstSHA1, "SHA1"},
                           {TSSLDgst::dgstSHA256, "SHA256"},
                           {TSSLDgst::dgstSHA512, "SHA512"},
                           {TSSLDgst::dgstMD5, "MD5"}})
        for (const std::string& chave :
             {std::string("chave"), longa, std::string(64, 'x'), std::string(129, 'y')}) {
            // The key goes to the tool as hex, so no byte of it needs quoting in the shell. The
            // message comes from a file without a trailing line break, which would otherwise count
            // as part of it.
            const std::string esperado =
                Trim(RunCommand(std::string("openssl mac -digest ") + nome +
                                " -macopt hexkey:" + ParaHex(chave) + " -in '" + dados.string() + "' HMAC"));
            EXPECT_EQ(ParaHex(ssl.CalcHMAC(msg, chave, d), true), esperado) << nome << " " << chave.size();
        }
}

TEST(Provedores, SignaturesVerifyWithOpenSSLAndTheOtherProvider) {
    TempDir dir;
    const fs::path dados = dir.path() / "signedinfo.xml", assinatura = dir.path() / "sig.bin",
                   pub = dir.path() / "pub.pem";
    const std::string texto =
        "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><Reference URI=\"#NFe1\"/></SignedInfo>";
    Gravar(dados, texto);
    // The tool's -verify option wants a public key and not a certificate, so the key is extracted
    // once for all rounds.
    RunCommand("openssl x509 -in '" + Cert("company.crt").string() + "' -pubkey -noout > '" + pub.string() +
               "'");
    auto win = Facade(TSSLCryptLib::cryWinCrypt);
    auto ossl = Facade(TSSLCryptLib::cryOpenSSL);
    for (auto [d, opcao] : {std::pair{TSSLDgst::dgstSHA1, "-sha1"}, {TSSLDgst::dgstSHA256, "-sha256"}}) {
        // Each provider signs in turn while the other one checks, so an error shared by one
        // provider's signing and checking code cannot hide.
        for (TDFeSSL* assina : {win.get(), ossl.get()}) {
            TDFeSSL* outro = assina == win.get() ? ossl.get() : win.get();
            // The last argument turns the digest into a signature made with the loaded private
            // key.
            const std::string sig = assina->CalcHash(texto, d, TSSLHashOutput::outBinary, true);
            Gravar(assinatura, sig);
            EXPECT_EQ(Trim(RunCommand(std::string("openssl dgst ") + opcao + " -verify '" + pub.string() +
                                      "' -signature '" + assinatura.string() + "' '" + dados.string() + "'")),
                      "Verified OK");
            EXPECT_TRUE(outro->ValidarHash(texto, d, sig, true));
            EXPECT_TRUE(assina->ValidarHash(texto, d, sig, true));
            // One added space is enough to make the same signature invalid.
            EXPECT_FALSE(outro->ValidarHash(texto + " ", d, sig, true));
            // PKCS#1 v1.5 is deterministic: both sign alike.
            EXPECT_EQ(sig, outro->CalcHash(texto, d, TSSLHashOutput::outBinary, true));
        }
    }
    // The 256 bytes become 344 Base64 characters, which have to come as a single line, without the
    // breaks that encoders often insert.
    EXPECT_EQ(win->CalcHash(texto, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true).find('\n'),
              std::string::npos);
}

TEST(Provedores, PlainHashCheckIsExact) {
    for (TSSLCryptLib lib : kProvedores) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        const std::string h = ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary);
        EXPECT_TRUE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA256, h));
        // The right digest with extra bytes around it must not pass, so a check that merely
        // searched for the digest in the given value would fail here.
        EXPECT_FALSE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA256, "xx" + h + "yy"));
        // The opposite case: 31 of the 32 bytes are not enough.
        EXPECT_FALSE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA256, h.substr(1)));
    }
}

TEST(Provedores, PublicCertificateVerifiesWithoutLoading) {
    const std::string der =
        Base64Encode(RunCommand("openssl x509 -in '" + Cert("company.crt").string() + "' -outform DER"));
    // The signature is made once, by the OpenSSL provider, and then checked by both from the
    // public certificate alone.
    const std::string sig = Facade(TSSLCryptLib::cryOpenSSL)
                                ->CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    for (TSSLCryptLib lib : kProvedores) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        // Text that yields no certificate gives false instead of an exception, and leaves the
        // facade able to accept a good certificate afterwards.
        EXPECT_FALSE(ssl.CarregarCertificadoPublico("bm8gY2VydA=="));
        EXPECT_FALSE(ssl.CarregarCertificadoPublico("&&& não é Base64"));
        ASSERT_TRUE(ssl.CarregarCertificadoPublico(der));
        // A public certificate does not count as a loaded one, although its data can be read and
        // it can verify signatures. No PFX or password is set on this facade.
        EXPECT_FALSE(ssl.CertificadoLido());
        EXPECT_EQ(ssl.CertCNPJ(), "12345678000195");
        EXPECT_TRUE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, sig, true));
    }
}

// --- handles for the transports -------------------------------------------

TEST(Provedores, HandleAndPfxForTheTransports) {
    StoresTemporarios stores;
    // The loop works from PFX bytes. This store entry serves the second half of the test.
    ImportarNoStore();
    for (TSSLCryptLib lib : kProvedores) {
        auto ssl = Facade(lib);
        PCertContext c = ssl->CertContextWinApi();
        ASSERT_TRUE(c);
        PChavePrivada k = c->AdquirirChave(Senha());
        // OpenSSL returns 1 only if the private key belongs to the certificate's public key, so
        // the handle and the key it gives out are a pair.
        EXPECT_EQ(X509_check_private_key(c->Certificado(), k->PKey()), 1);
        // When the certificate came from PFX bytes, the transports receive those same bytes,
        // unchanged.
        EXPECT_EQ(ssl->SSLCryptClass().ObterCertPFXData(), Pfx());
    }
    // Loaded from the store, the PFX for the transports is an export.
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.SetSenha(Senha());
    ssl.SetNumeroSerie(LerComOpenSSL(Cert("company.crt")).serial);
    // No load was requested before, so this call also has to find the certificate in the store.
    const std::string pfx = ssl.SSLCryptClass().ObterCertPFXData();
    ASSERT_FALSE(pfx.empty());
    // The export opens with the password set on the facade, so transports can use the two
    // together.
    TPFXImportado imp = ImportarDadosPFX(pfx, Senha());
    EXPECT_EQ(NumeroSerieCertificado(imp.cert), ssl.CertNumeroSerie());
    // Two certificates come back, so the export carries another one besides the company's own.
    EXPECT_EQ(imp.store->Certificados().size(), 2u);
}

// --- store listing and selection -------------------------------------------

TEST(Provedores, SelectionThroughTheHook) {
    StoresTemporarios stores;
    ImportarNoStore();
    ImportarNoStore("top-serial");
    const std::string s_company = LerComOpenSSL(Cert("company.crt")).serial;
    const std::string s_top = "00" + LerComOpenSSL(Cert("top-serial.crt")).serial;

    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(ssl.SelecionarCertificado(), "");  // no dialog installed: a cancel
    EXPECT_FALSE(ssl.CertificadoLido());

    std::vector<std::string> vistos;
    std::string titulo, texto;
    std::optional<int> escolha;
    // The lambda holds references to the locals above. Changing escolha between calls therefore
    // changes the answer without installing the hook again.
    DefinirDialogoSelecaoCertificado(
        [&](const TListaCertificados& l, const std::string& t, const std::string& x) {
            vistos.clear();
            for (const auto& d : l) vistos.push_back(d.NumeroSerie() + "|" + d.RazaoSocial());
            titulo = t;
            texto = x;
            return escolha;
        });
    // An empty choice is a cancel: the result is an empty serial number and no certificate gets
    // loaded.
    escolha = std::nullopt;
    EXPECT_EQ(ssl.SelecionarCertificado(), "");
    EXPECT_FALSE(ssl.CertificadoLido());
    // This has to stop the test on failure, because the entries are indexed below.
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(titulo, "Selecione um Certificado");
    EXPECT_EQ(texto, "Selecione o Certificado que deseja utilizar:");

    // The hook answers with a position in the list it was given, so the position of the wanted
    // certificate is worked out from the recorded entries, each of which starts with the serial
    // number.
    const int i_top = vistos[0].rfind(s_top, 0) == 0 ? 0 : 1;
    escolha = i_top;
    // A choice does three things: it returns the serial, stores it as the facade's NumeroSerie and
    // loads the certificate.
    EXPECT_EQ(ssl.SelecionarCertificado(), s_top);
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.NumeroSerie(), s_top);
    EXPECT_EQ(ssl.CertNumeroSerie(), s_top);
    // The hook outlives the facade, so it is removed before the locals it refers to go out of
    // scope.
    DefinirDialogoSelecaoCertificado(nullptr);

    ssl.LerCertificadosStore();
    ASSERT_EQ(ssl.ListaCertificados().Count(), 2);
    // The smaller serial comes first, compared as text. With its leading 00, the top-serial entry
    // normally precedes the company's.
    EXPECT_EQ(ssl.ListaCertificados()[0].NumeroSerie(), std::min(s_company, s_top));
    // Listing does not open keys and no password is set, so the type is unknown. Both entries
    // share the CNPJ, so the next check holds for either order.
    EXPECT_EQ(ssl.ListaCertificados()[1].Tipo(), TSSLTipoCertificado::tpcDesconhecido);
    EXPECT_EQ(ssl.ListaCertificados()[1].CNPJ(), "12345678000195");
}

// --- a simulated smart card ------------------------------------------------

TEST(Provedores, SmartCardPinOncePerSerial) {
    StoresTemporarios stores;
    // The card is shared with the test so that its counters of presented and cleared PINs can be
    // read after each step.
    auto cartao = std::make_shared<TCartaoSimulado>();
    const PCertContext ctx = ContextoCartao(cartao);
    // The reader keeps its own reference to the context, so each search of the store meets the
    // same simulated card.
    TCertStore::DefinirLeitorCartao([ctx] { return std::vector<PCertContext>{ctx}; });
    const std::string serie = NumeroSerieCertificado(ctx);

    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.SetSenha(cartao->pin);
    ssl.SetNumeroSerie(serie);
    // Asking for the type triggers the load, and with it the only presentation of the right PIN.
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(cartao->pins_apresentados, 1);
    // The list holds serials each followed by a comma. Searching with the comma keeps 01 from
    // matching the start of 0102.
    EXPECT_NE(SeriesComPINDefinido().find(serie + ","), std::string::npos);
    {
        // A second provider in the process does not present the PIN again.
        TDFeSSL outro;
        outro.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        outro.SetSenha(cartao->pin);
        outro.SetNumeroSerie(serie);
        outro.CarregarCertificado();
        EXPECT_EQ(cartao->pins_apresentados, 1);
        // Signing works although this facade never presented the PIN: the card stays unlocked for
        // the whole process.
        EXPECT_EQ(outro.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true).size(), 256u);
        // A card's private key cannot leave it, so there is no PFX to hand to the transports.
        EXPECT_THROW(outro.SSLCryptClass().ObterCertPFXData(), DOREvEZaRererevozNoPrivateKey);
    }
    // Unloading cleared the card's PIN and the list entry.
    EXPECT_EQ(cartao->pins_limpos, 1);
    EXPECT_EQ(SeriesComPINDefinido().find(serie + ","), std::string::npos);

    // A wrong PIN clears the password, so it is not tried again.
    ssl.DescarregarCertificado();
    ssl.SetSenha("0000");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    EXPECT_EQ(ssl.Senha(), "");
    EXPECT_FALSE(ssl.CertificadoLido());
    ssl.CarregarCertificado();  // without a password the PIN is left alone
    // The count of 2 is the right PIN once and the wrong one once. The last load added nothing,
    // which matters because real cards lock after a few wrong attempts.
    EXPECT_EQ(cartao->pins_apresentados, 2);
}

// --- a SoftHSM2 token ----------------------------------------------------

// The token's company certificate, chosen by serial number from a store whose
// module list names SoftHSM2.
class Token : public ::testing::Test {
  protected:
    // The members are already built when this body runs, so the folder and the serial number are
    // ready. The application path and the module list have to be in place before a test loads the
    // certificate.
    Token() {
        DefinirPathApp(app_.str() + "/");
        NomearModulosPKCS11(app_.path(), {kModuloSoftHSM});
        ssl_.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl_.SetNumeroSerie(serie_);
    }
    // Members are destroyed in reverse order, so the facade goes first, while the application
    // folder and the stores still exist.
    StoresTemporarios stores_;
    TempDir app_;
    const std::string serie_ = LerComOpenSSL(Cert("company.crt")).serial;
    TDFeSSL ssl_;
};

TEST_F(Token, LoadsAsA3WithTheDataOfItsPFXAndSignsOnTheToken) {
    // The wrong PIN comes first, to show that a failed attempt leaves the facade usable once the
    // right one is set.
    ssl_.SetSenha("0000");
    EXPECT_EQ(Erro([&] { ssl_.CarregarCertificado(); }),
              "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    EXPECT_EQ(ssl_.Senha(), "");
    EXPECT_FALSE(ssl_.CertificadoLido());

    ssl_.SetSenha(PinToken());
    EXPECT_EQ(ssl_.CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_NE(SeriesComPINDefinido().find(serie_ + ","), std::string::npos);
    // The same certificate loaded from its PFX is the reference for everything read from the
    // token.
    auto pfx = Facade(TSSLCryptLib::cryWinCrypt);
    const TDadosCertificado &a3 = ssl_.DadosCertificado(), &a1 = pfx->DadosCertificado();
    EXPECT_EQ(pfx->CertNumeroSerie(), serie_);
    EXPECT_EQ(a3.ThumbPrint(), a1.ThumbPrint());
    EXPECT_EQ(a3.SubjectName(), a1.SubjectName());
    EXPECT_EQ(a3.CNPJ(), "12345678000195");
    EXPECT_EQ(a3.IssuerName(), a1.IssuerName());
    EXPECT_EQ(a3.DataVenc(), a1.DataVenc());
    EXPECT_EQ(a3.DERBase64(), a1.DERBase64());

    const std::string sig = ssl_.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    // These signatures are deterministic, so equal bytes prove that the token holds the same
    // private key as the PFX.
    EXPECT_EQ(sig, pfx->CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true));
    EXPECT_TRUE(ssl_.ValidarHash("abc", TSSLDgst::dgstSHA1, sig, true));
    EXPECT_THROW(ssl_.SSLCryptClass().ObterCertPFXData(), DOREvEZaRererevozNoPrivateKey);
}

TEST_F(Token, AMissingTokenOrModuleNamesTheCertificateAndTheModule) {
    const std::string outra = LerComOpenSSL(Cert("san-none.crt")).serial;  // on no token
    // In the first case the module loads but has no such certificate. In the second the module
    // itself cannot be opened, and the message ends with the dynamic loader's own text, which has
    // to match word for word.
    const struct {
        std::string modulo, serie, erro;
    } casos[] = {
        {kModuloSoftHSM, outra,
         "Certificado \"" + outra + "\" não encontrado! Token não inserido (módulo PKCS#11 \"" +
             kModuloSoftHSM + "\")."},
        {"/nao/existe/libtoken.so", serie_,
         "Certificado \"" + serie_ +
             "\" não encontrado! Módulo PKCS#11 não carregado. Não foi possível carregar a biblioteca "
             "\"/nao/existe/libtoken.so\": /nao/existe/libtoken.so: cannot open shared object file: No such "
             "file "
             "or directory"},
    };
    for (const auto& c : casos) {
        // This replaces the fixture's module list before the load, so each case runs with its own
        // module and serial number.
        NomearModulosPKCS11(app_.path(), {c.modulo});
        ssl_.SetNumeroSerie(c.serie);
        ssl_.SetSenha(PinToken());
        EXPECT_EQ(Erro([&] { ssl_.CarregarCertificado(); }), c.erro);
    }
}

}  // namespace
}  // namespace pdv

namespace pdv {
namespace {

// Run by hand: fiscal_core_tests --gtest_also_run_disabled_tests
// --gtest_filter='*Benchmark*'; compare with `openssl speed rsa2048`.
TEST(Provedores, DISABLED_BenchmarkSigningASignedInfo) {
    const std::string signed_info =
        "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference "
        "URI=\"#NFe35261212345678000195650010000000011000000017\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>"
        "q2GQ0dXxGbjZrYsl0FWo0nw8mUk=</DigestValue></Reference></SignedInfo>";
    for (TSSLCryptLib lib : kProvedores) {
        auto ssl = Facade(lib);
        // An untimed first signature loads the certificate and opens the key, so that the loop
        // measures signing alone.
        ssl->CalcHash(signed_info, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);
        const int n = 500;
        // The steady clock does not jump when the system time is adjusted.
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
            ssl->CalcHash(signed_info, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Prints the rate and the mean time: 500 signatures in 0.5 s give 1000 per second and
        // 1.000 ms each.
        std::printf("%s: %.0f assinaturas/s (%.3f ms cada)\n", ssl->SSLCryptClass().NomeClasse(), n / s,
                    1000 * s / n);
    }
}

}  // namespace
}  // namespace pdv

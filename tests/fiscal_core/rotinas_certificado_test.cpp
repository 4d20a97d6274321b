/*
 * Compares the certificate readers with the openssl tool and fixes the message texts, the PFX
 * import and export, and the PIN handling of cards. The properties are read in two forms, from a
 * PCertContext and from a bare X509, which agree here except for the serial number.
 * ImportarDadosPFX turns bytes into a context and its store, and ExportarDadosPFX turns a context
 * into bytes that openssl must open. A simulated card is shared between test and context, so its
 * flags and counters make the order of the PIN calls matter.
 */
#include "fiscal_core/rotinas_certificado.h"

#include <gtest/gtest.h>
#include <openssl/objects.h>

#include <fstream>

#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// Ties the message checks to one exception type, so the tests below compare just the text.
std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// The readers need nothing but the certificate, so the chain is empty and the last argument null.
PCertContext Contexto(const std::string& prefixo) {
    return std::make_shared<TCertContext>(LerX509(Cert(prefixo + ".crt")), std::vector<ossl::X509Ptr>{},
                                          nullptr);
}

// Every reader of both forms against the openssl tool, over the variants of
// the alternative name and the serial's top bit.
TEST(RotinasCertificado, ReadersAgreeWithOpenSSL) {
    struct Caso {
        const char* prefixo;
        // This expectation is given by hand and not taken from openssl. The CNPJ readers also
        // return the 11 digits of a CPF, and an empty text when the certificate has no such name.
        const char* cnpj_extensoes;
    } casos[] = {
        {"company", "12345678000195"},
        {"san-printable", "12345678000195"},
        {"san-octet", "12345678000195"},
        {"san-cpf", "12345678909"},
        {"san-none", ""},
        {"top-serial", "12345678000195"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.prefixo);
        const TCertOpenSSL o = LerComOpenSSL(Cert(std::string(c.prefixo) + ".crt"));
        const PCertContext ctx = Contexto(c.prefixo);
        const X509* x = ctx->Certificado();
        // A first hex digit of 8 or more means that the top bit is set. DER integers are signed,
        // so such a positive number is stored with a leading zero byte; the context form shows it
        // as "00" and the X509 form leaves it out.
        const bool topo = std::string("89ABCDEF").find(o.serial[0]) != std::string::npos;
        EXPECT_EQ(NumeroSerieCertificado(ctx), (topo ? "00" : "") + o.serial);
        EXPECT_EQ(NumeroSerieX509(x), o.serial);
        EXPECT_EQ(ImpressaoDigitalSHA1(ctx), o.fingerprint);
        EXPECT_EQ(ImpressaoDigitalX509(x), o.fingerprint);
        EXPECT_EQ(NomeTitular(ctx), o.subject);
        EXPECT_EQ(NomeTitularX509(x), o.subject);
        EXPECT_EQ(NomeEmissor(ctx), o.issuer);
        EXPECT_EQ(NomeEmissorX509(x), o.issuer);
        EXPECT_EQ(ValidadeCertificado(ctx), DataHoraLocal(o.not_after));
        EXPECT_EQ(ValidadeX509(x), DataHoraLocal(o.not_after));
        EXPECT_EQ(CNPJDasExtensoes(ctx), c.cnpj_extensoes);
        EXPECT_EQ(CNPJDasExtensoesX509(x), c.cnpj_extensoes);
        // The option -w0 keeps the base64 on one line, so the texts can be compared directly.
        const std::string der =
            RunCommand("openssl x509 -in '" + Cert(std::string(c.prefixo) + ".crt").string() +
                       "' -outform DER | base64 -w0");
        EXPECT_EQ(CertificadoDERBase64(ctx), der);
        EXPECT_EQ(DERBase64DoX509(x), der);
    }
    // A null context gives an empty value and no exception.
    EXPECT_EQ(NumeroSerieCertificado(nullptr), "");
    EXPECT_EQ(NomeTitular(nullptr), "");
    EXPECT_TRUE(ValidadeCertificado(nullptr).Vazio());
}

TEST(RotinasCertificado, ExpiryIsLocalTimeUnderEachZone) {
    // The moment of expiry is read once, before the zone changes; what differs below is its local
    // form.
    const TCertOpenSSL o = LerComOpenSSL(Cert("company.crt"));
    const PCertContext ctx = Contexto("company");
    for (const char* tz : {"America/Sao_Paulo", "Asia/Tokyo"}) {
        setenv("TZ", tz, 1);
        // localtime_r need not look at TZ again by itself, so tzset has to follow each change of
        // the variable.
        tzset();
        EXPECT_EQ(ValidadeCertificado(ctx), DataHoraLocal(o.not_after)) << tz;
        EXPECT_EQ(ValidadeX509(ctx->Certificado()), DataHoraLocal(o.not_after)) << tz;
    }
    std::tm sp{};
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    localtime_r(&o.not_after, &sp);
    std::tm tk{};
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    localtime_r(&o.not_after, &tk);
    // Tokyo is at +9 and São Paulo at -3. Adding 24 keeps the difference positive across midnight:
    // 9 - 21 + 24 = 12.
    EXPECT_EQ((tk.tm_hour - sp.tm_hour + 24) % 24, 12);  // the two zones really differ
    // The zone belongs to the whole process, so TZ is removed for the tests that run later.
    unsetenv("TZ");
    tzset();
}

// A certificate built here: its serial bytes and subject as given.
PCertContext Montado(long serial, const std::vector<std::pair<std::string, std::string>>& rdns,
                     int multi = -1) {
    ossl::X509Ptr x(X509_new());
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
    // This pointer belongs to the certificate: entries added through it change x directly, and it
    // must not be freed.
    X509_NAME* n = X509_get_subject_name(x.get());
    // A last argument of 0 starts a new name part and -1 joins the entry to the part before it.
    // The default multi of -1 equals no index, so it joins nothing.
    for (size_t i = 0; i < rdns.size(); ++i)
        X509_NAME_add_entry_by_txt(n, rdns[i].first.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(rdns[i].second.c_str()), -1, -1,
                                   static_cast<int>(i) == multi ? -1 : 0);
    return std::make_shared<TCertContext>(std::move(x), std::vector<ossl::X509Ptr>{}, nullptr);
}

TEST(RotinasCertificado, WindowsNameFormAndSerialForms) {
    // The short names follow Windows: ST is shown as S, emailAddress as E, GN as G and title as T.
    // Types without such a name, DC among them, appear as "OID." and their number.
    struct Caso {
        std::vector<std::pair<std::string, std::string>> rdns;
        // Index of the entry that shares a name part with the one before it, shown with " + "
        // between them.
        int multi;
        // A value with a comma, a plus sign, a quote or a leading blank is put in quotes, and
        // quotes inside it are doubled.
        const char* esperado;
    } casos[] = {
        {{{"C", "BR"}, {"ST", "SP"}, {"L", "São Paulo"}, {"CN", "LOJA:12345678000195"}},
         -1,
         "C=BR, S=SP, L=São Paulo, CN=LOJA:12345678000195"},
        {{{"emailAddress", "a@b.com"},
          {"street", "Rua X"},
          {"title", "Dr"},
          {"GN", "Ana"},
          {"serialNumber", "1"}},
         -1,
         "E=a@b.com, STREET=Rua X, T=Dr, G=Ana, SERIALNUMBER=1"},
        {{{"O", "A, B"}, {"OU", "x+y"}, {"CN", " margem"}, {"CN", "diz \"oi\""}},
         -1,
         "O=\"A, B\", OU=\"x+y\", CN=\" margem\", CN=\"diz \"\"oi\"\"\""},
        {{{"OU", "um"}, {"OU", "dois"}}, 1, "OU=um + OU=dois"},
        {{{"2.5.4.97", "OFBR-123"}, {"DC", "br"}},
         -1,
         "OID.2.5.4.97=OFBR-123, OID.0.9.2342.19200300.100.1.25=br"},
    };
    for (const auto& c : casos) EXPECT_EQ(NomeTitular(Montado(1, c.rdns, c.multi)), c.esperado);

    // A BMPString name reads as UTF-8 in both forms.
    PCertContext bmp = Montado(1, {});
    // A BMPString has two bytes per character, high byte first: 00 E3 is "ã". The length is passed
    // explicitly because the text holds zero bytes.
    const unsigned char sao[] = {0, 'S', 0, 0xE3, 0, 'o'};
    X509_NAME_add_entry_by_NID(X509_get_subject_name(bmp->Certificado()), NID_commonName, V_ASN1_BMPSTRING,
                               sao, sizeof sao, -1, 0);
    EXPECT_EQ(NomeTitular(bmp), "CN=São");
    EXPECT_EQ(NomeTitularX509(bmp->Certificado()), "CN=São");

    // Stored least significant byte first by Windows, shown most significant first.
    EXPECT_EQ(NumeroSerieCertificado(Montado(0x0A0201, {})), "0A0201");
    // AB has its top bit set and gains a "00" in the context form; 0A above does not.
    EXPECT_EQ(NumeroSerieCertificado(Montado(0xAB01, {})), "00AB01");
    EXPECT_EQ(NumeroSerieX509(Montado(0xAB01, {})->Certificado()), "AB01");
}

TEST(RotinasCertificado, ProviderErrorTexts) {
    EXPECT_EQ(MsgErroProvedorCripto(0x80090019),
              "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado");
    EXPECT_EQ(MsgErroProvedorCripto(0x80090016), "O recipiente da chave não pôde ser aberto");
    EXPECT_EQ(MsgErroProvedorCripto(0x8009001A),
              "Estrutura de Chave obtida no Provedor de Criptografia está corrompida");
    // A code without a text of its own gets the general message, with the code as eight hex
    // digits.
    EXPECT_EQ(MsgErroProvedorCripto(0x1F),
              "Falha em obter Provedor de Criptografia do Certificado. Erro: 0000001F");
    EXPECT_EQ(ErroUltimoComandoHex(0xABCDEF), "00ABCDEF");
}

TEST(RotinasCertificado, ImportMessagesAndKey) {
    // The messages start with this name, so it is part of the expected text.
    const std::string w = "PFXDataToCertContextWinApi: ";
    EXPECT_EQ(Erro([] { ImportarDadosPFX("isto não é um PFX", Senha()); }),
              w + "DadosPFX informado não são válidos");
    EXPECT_EQ(Erro([] { ImportarDadosPFX(Pfx(), "errada"); }), w + "Senha informada está errada");
    // A right password is not enough: a PFX without the private key is refused.
    EXPECT_EQ(Erro([] { ImportarDadosPFX(Pfx("company-nokey"), Senha()); }),
              w + "Falha ao localizar o Certificado com a Chave Privada.");
    for (const char* p : {"company", "company-legacy"}) {
        TPFXImportado imp = ImportarDadosPFX(Pfx(p), Senha());
        ASSERT_TRUE(imp.cert);
        EXPECT_EQ(imp.store->Certificados().size(), 2u);
        // The store lists the imported certificate first, as the same shared object and not a
        // copy.
        EXPECT_EQ(imp.store->Certificados()[0], imp.cert);
        // The context form would add "00" to a serial with the top bit set. This direct comparison
        // holds as long as the serial of company.crt starts below 8.
        EXPECT_EQ(NumeroSerieCertificado(imp.cert), LerComOpenSSL(Cert("company.crt")).serial);
        EXPECT_FALSE(ChaveEmHardware(imp.cert, ""));  // decrypted at import
    }
}

TEST(RotinasCertificado, ExportIsReadByOpenSSLWithItsChain) {
    TempDir dir;
    TPFXImportado imp = ImportarDadosPFX(Pfx("company-legacy"), Senha());
    const std::string pfx = ExportarDadosPFX(imp.cert, "nova senha");
    const fs::path arq = dir.path() / "exportado.p12";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before openssl opens it.
    std::ofstream(arq, std::ios::binary) << pfx;
    // Starts at a failure value, so the check for 0 can't pass on an unset status.
    int st = -1;
    RunCommand("openssl pkcs12 -in '" + arq.string() + "' -info -noout -passin 'pass:nova senha' 2>&1", &st);
    EXPECT_EQ(st, 0);
    const std::string certs =
        RunCommand("openssl pkcs12 -in '" + arq.string() + "' -nokeys -passin 'pass:nova senha' 2>/dev/null");
    EXPECT_NE(certs.find("PDV Teste AC Raiz"), std::string::npos);  // the chain
    EXPECT_NE(certs.find("EMPRESA TESTE LTDA"), std::string::npos);

    auto cartao = std::make_shared<TCartaoSimulado>();
    // The key can't leave the card: the export fails with the card's own PIN as well as with an
    // empty text.
    EXPECT_THROW(ExportarDadosPFX(ContextoCartao(cartao), cartao->pin), DOREvEZaRererevozNoPrivateKey);
    EXPECT_EQ(Erro([&] { ExportarDadosPFX(ContextoCartao(cartao), ""); }),
              "Certificado não permite Exportar Chave Privada.");
}

TEST(RotinasCertificado, CardPin) {
    // The context keeps working on this same card object, so the test can block it and read its
    // counters between calls.
    auto cartao = std::make_shared<TCartaoSimulado>();
    const PCertContext c = ContextoCartao(cartao);
    EXPECT_TRUE(ChaveEmHardware(c, ""));
    DefinirPINCartao(c, cartao->pin, true);
    EXPECT_EQ(Erro([&] { DefinirPINCartao(c, "0000", false); }),
              "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    // Once blocked, the card refuses the right PIN too, with a message different from that for a
    // wrong one.
    cartao->bloqueado = true;
    EXPECT_EQ(
        Erro([&] { DefinirPINCartao(c, cartao->pin, false); }),
        "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
    // An empty PIN clears and is not presented. The count therefore stays at three, for the right
    // PIN, the wrong one and the one on the blocked card, and one clearing is recorded.
    DefinirPINCartao(c, "", true);
    EXPECT_EQ(cartao->pins_apresentados, 3);
    EXPECT_EQ(cartao->pins_limpos, 1);
    // A software key takes no PIN.
    DefinirPINCartao(ImportarDadosPFX(Pfx(), Senha()).cert, "qualquer", true);
}

}  // namespace
}  // namespace pdv

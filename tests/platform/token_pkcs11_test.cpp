// The store's PKCS#11 tokens, against the per-run SoftHSM2 token: what the
// store lists, how the key takes its PIN and signs on the token.
#include "platform/token_pkcs11.h"

#include <gtest/gtest.h>
#include <openssl/rsa.h>

#include "platform/arquivos.h"
#include "platform/cert_store.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

bool AssinaturaConfere(X509* cert, const std::string& digest, const std::string& assinatura) {
    ossl::EVP_PKEY_CTXPtr ctx(EVP_PKEY_CTX_new(X509_get0_pubkey(cert), nullptr));
    return EVP_PKEY_verify_init(ctx.get()) > 0 &&
           EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
           EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) > 0 &&
           EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()),
                           assinatura.size(), reinterpret_cast<const unsigned char*>(digest.data()),
                           digest.size()) == 1;
}

TEST(TokenPKCS11, TheStoreListsTheTokensCertificateWhoseKeySignsOnlyAfterThePIN) {
    StoresTemporarios stores;
    TempDir app;
    DefinirPathApp(app.str() + "/");
    // No module list: no token is read.
    EXPECT_TRUE(TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "My")->Certificados().empty());

    NomearModulosPKCS11(app.path(), {"# the token's driver", "", kModuloSoftHSM, "/nao/existe/libtoken.so"});
    auto store = TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "My");
    ASSERT_EQ(store->ModulosToken().size(), 2u);
    EXPECT_EQ(store->ModulosToken()[0].caminho, kModuloSoftHSM);
    EXPECT_EQ(store->ModulosToken()[0].erro, "");
    EXPECT_EQ(
        store->ModulosToken()[1].erro,
        "Módulo PKCS#11 não carregado. Não foi possível carregar a biblioteca \"/nao/existe/libtoken.so\": "
        "/nao/existe/libtoken.so: cannot open shared object file: No such file or directory");
    // The company certificate; the CA certificate of the token is its chain.
    ASSERT_EQ(store->Certificados().size(), 1u);
    const PCertContext c = store->Certificados()[0];
    EXPECT_EQ(X509_cmp(c->Certificado(), LerX509(Cert("company.crt")).get()), 0);
    ASSERT_EQ(c->Cadeia().size(), 1u);
    EXPECT_EQ(X509_cmp(c->Cadeia()[0].get(), LerX509(Cert("ca.crt")).get()), 0);
    EXPECT_TRUE(c->ChaveEmHardware());
    // Tokens belong to the current user's "My" store only.
    EXPECT_TRUE(TCertStore::AbrirSistema(TSSLStoreLocation::slLocalMachine, "My")->Certificados().empty());
    EXPECT_TRUE(TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "Root")->Certificados().empty());

    PChavePrivada k = c->AdquirirChave("a password is no PIN");
    EXPECT_TRUE(k->EmHardware());
    EXPECT_FALSE(k->Exportavel());
    const std::string digest(20, '\x5a');
    EXPECT_THROW(k->Assinar(EVP_sha1(), digest), ECertStore);
    EXPECT_EQ(k->PKey(), nullptr);

    EXPECT_EQ(k->DefinirPIN("0000"), 0x8010006Bu);
    EXPECT_THROW(k->Assinar(EVP_sha1(), digest), ECertStore);
    ASSERT_EQ(k->DefinirPIN(PinToken()), 0u);
    EXPECT_TRUE(AssinaturaConfere(c->Certificado(), digest, k->Assinar(EVP_sha1(), digest)));
    ASSERT_NE(k->PKey(), nullptr);
    EXPECT_EQ(X509_check_private_key(c->Certificado(), k->PKey()), 1);
    // The login holds for the token, also through the handle of a new reading.
    auto outra = TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "My");
    ASSERT_EQ(outra->Certificados().size(), 1u);
    EXPECT_TRUE(AssinaturaConfere(c->Certificado(), digest,
                                  outra->Certificados()[0]->AdquirirChave("")->Assinar(EVP_sha1(), digest)));

    // An empty PIN logs out.
    EXPECT_EQ(k->DefinirPIN(""), 0u);
    EXPECT_THROW(k->Assinar(EVP_sha1(), digest), ECertStore);
}

TEST(TokenPKCS11, LoginStatusesInCardCodes) {
    const struct {
        unsigned long ckr;
        std::uint32_t status;
    } casos[] = {{0x000, 0},          {0x100, 0},     {0x0A0, 0x8010006B},
                 {0x0A4, 0x8010006C}, {0x0E0, 0x0E0}, {0x005, 0x005}};
    for (const auto& c : casos) EXPECT_EQ(StatusPINPKCS11(c.ckr), c.status) << std::hex << c.ckr;
}

}  // namespace
}  // namespace pdv

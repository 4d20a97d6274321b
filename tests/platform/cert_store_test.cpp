/*
 * Tests a certificate store kept as folders of PFX files, one folder per location and store name,
 * together with the PKCS#12 reader that feeds it. A certificate is read from a PFX, written with
 * Gravar, found again through AbrirSistema, and its key is opened only later with the password.
 * StoresTemporarios supplies the root folder for tests that touch the store, so it must be created
 * before the first store call.
 */
#include "platform/cert_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// The certificate of the company PFX, as an import gives it.
PCertContext DoPFX(const std::string& prefixo = "company") {
    // The parsed parts are moved into the context, so the certificate, its chain and the key have
    // one owner and c is not used again.
    TConteudoPKCS12 c;
    EXPECT_EQ(LerPKCS12(Pfx(prefixo), Senha(), c), TLeituraPKCS12::Ok);
    std::vector<ossl::X509Ptr> cadeia;
    for (auto& x : c.outros) cadeia.push_back(std::move(x));
    return std::make_shared<TCertContext>(std::move(c.certificado), std::move(cadeia),
                                          FonteChaveDecifrada(std::move(c.chave)));
}

mode_t Modo(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(CertStore, SerialKeepsTheSignByte) {
    const std::string top = LerComOpenSSL(Cert("top-serial.crt")).serial;
    // The leading C means that the top bit is set. DER integers are signed, so such a serial needs
    // a 00 byte in front to stay positive; the company certificate shows that none is added
    // otherwise.
    ASSERT_EQ(top.substr(0, 1), "C");
    EXPECT_EQ(NumeroSerieDER(LerX509(Cert("top-serial.crt")).get()), "00" + top);
    EXPECT_EQ(NumeroSerieDER(LerX509(Cert("company.crt")).get()), LerComOpenSSL(Cert("company.crt")).serial);
}

TEST(CertStore, ImportedEntriesListWithoutPasswordInFileOrder) {
    StoresTemporarios stores;
    // Gravar returns the serial number, which is also the file name without its extension. The
    // tests use it to find the file and to remove the entry.
    const std::string s1 = TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(), *DoPFX());
    const std::string s2 =
        TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx("top-serial"), *DoPFX("top-serial"));
    const fs::path pasta = stores.path() / "CurrentUser" / "My";
    // Folders are open to their owner only and the file is 0600, since it holds a private key. Its
    // content is the imported PFX byte for byte.
    EXPECT_EQ(Modo(stores.path() / "CurrentUser"), 0700u);
    EXPECT_EQ(Modo(pasta), 0700u);
    EXPECT_EQ(Modo(pasta / (s1 + ".pfx")), 0600u);
    EXPECT_EQ(ReadFile(pasta / (s1 + ".pfx")), Pfx());

    // The store name is found ignoring case; the other location is empty.
    auto store = TCertStore::AbrirSistema(TSSLStoreLocation::slSmartCard, "MY");
    ASSERT_EQ(store->Certificados().size(), 2u);
    // Entries come back in file name order, and the names are serials, so the smaller one is first
    // whichever was imported first.
    EXPECT_EQ(NumeroSerieDER(store->Certificados()[0]->Certificado()), std::min(s1, s2));
    EXPECT_EQ(NumeroSerieDER(store->Certificados()[1]->Certificado()), std::max(s1, s2));
    EXPECT_EQ(store->Certificados()[0]->Cadeia().size(), 1u);  // the CA came along
    EXPECT_TRUE(TCertStore::AbrirSistema(TSSLStoreLocation::slLocalMachine, "My")->Certificados().empty());
    EXPECT_TRUE(TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "Root")->Certificados().empty());

    EXPECT_TRUE(TCertStore::Remover(TSSLStoreLocation::slCurrentUser, "my", s1));
    EXPECT_FALSE(TCertStore::Remover(TSSLStoreLocation::slCurrentUser, "my", s1));
    // A serial containing a path is refused, and the count of one below confirms that the second
    // entry survived.
    EXPECT_FALSE(TCertStore::Remover(TSSLStoreLocation::slCurrentUser, "my", "../" + s2));
    EXPECT_EQ(TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "My")->Certificados().size(), 1u);
}

TEST(CertStore, UnreadableFolderFailsToOpen) {
    StoresTemporarios stores;
    fs::create_directories(stores.path() / "CurrentUser");
    // A plain file stands where the folder should be, so opening has to raise an error. A store
    // that does not exist differs: it opens empty, as the previous test shows for Root.
    std::ofstream(stores.path() / "CurrentUser" / "My") << "not a folder";
    EXPECT_THROW(TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "My"), ECertStore);
}

TEST(CertStore, KeyOpensWithThePasswordOnly) {
    StoresTemporarios stores;
    TCertStore::Gravar(TSSLStoreLocation::slLocalMachine, "My", Pfx("company-legacy"), *DoPFX());
    auto store = TCertStore::AbrirSistema(TSSLStoreLocation::slLocalMachine, "My");
    ASSERT_EQ(store->Certificados().size(), 1u);
    const PCertContext& c = store->Certificados()[0];
    ASSERT_TRUE(c->TemChave());
    // The second round proves that an earlier success is not remembered in a way that would let a
    // wrong password through.
    for (int vez = 0; vez < 2; ++vez) {  // also after a good password opened it
        try {
            c->AdquirirChave("errada");
            ADD_FAILURE() << "wrong password accepted";
        } catch (const ECertStore& e) {
            EXPECT_EQ(e.codigo(), CERT_ERRO_CHAVE_NAO_ABERTA);
        }
        PChavePrivada k = c->AdquirirChave(Senha());
        EXPECT_FALSE(k->EmHardware());
        EXPECT_TRUE(k->Exportavel());
        ASSERT_NE(k->PKey(), nullptr);
        EXPECT_EQ(X509_check_private_key(c->Certificado(), k->PKey()), 1);
    }
}

TEST(CertStore, CardReaderCertificatesJoinTheCurrentUsersMyStore) {
    StoresTemporarios stores;
    auto cartao = std::make_shared<TCartaoSimulado>();
    // The reader is installed for the whole store class, not for one store object. Its lambda
    // holds a shared pointer, so the simulated card lives as long as the reader does.
    TCertStore::DefinirLeitorCartao([cartao] { return std::vector<PCertContext>{ContextoCartao(cartao)}; });
    EXPECT_EQ(TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "my")->Certificados().size(), 1u);
    EXPECT_TRUE(TCertStore::AbrirSistema(TSSLStoreLocation::slLocalMachine, "My")->Certificados().empty());
    EXPECT_TRUE(TCertStore::AbrirSistema(TSSLStoreLocation::slCurrentUser, "CA")->Certificados().empty());
}

TEST(CertStore, PKCS12Reading) {
    // One result object serves all the reads. The last file has no key, so its read must also
    // clear the key left by the one before.
    TConteudoPKCS12 c;
    EXPECT_EQ(LerPKCS12("isto não é um PFX", Senha(), c), TLeituraPKCS12::NaoEPKCS12);
    EXPECT_EQ(LerPKCS12(Pfx(), "errada", c), TLeituraPKCS12::SenhaErrada);
    ASSERT_EQ(LerPKCS12(Pfx("company-legacy"), Senha(), c), TLeituraPKCS12::Ok);
    EXPECT_TRUE(c.chave && c.certificado);
    ASSERT_EQ(LerPKCS12(Pfx("company-nokey"), Senha(), c), TLeituraPKCS12::Ok);
    EXPECT_FALSE(c.chave);
    EXPECT_EQ(c.outros.size(), 2u);
}

}  // namespace
}  // namespace pdv

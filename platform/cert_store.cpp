/*
 * Keeps certificates on disk as pairs of files named by serial number, a PEM .crt and a PKCS#12
 * .pfx, in one folder per store name. AbrirSistema turns the .crt files into contexts and, for the
 * user's "My" store, adds those from tokens and from the registered card reader. A stored key is
 * not decrypted on opening: AdquirirChave asks the entry's key source, which reads the .pfx
 * through LerPKCS12 and caches the result. Gravar and Remover work on the same pairs. Folder
 * overrides and the card reader are process-wide settings guarded by one mutex.
 */
#include "platform/cert_store.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/texto.h"
#include "platform/token_pkcs11.h"

namespace fs = std::filesystem;

namespace pdv {

namespace {

// --- keys -----------------------------------------------------------------

class TChaveSoftware : public TChavePrivada {
  public:
    explicit TChaveSoftware(ossl::EVP_PKEYPtr k) : k_(std::move(k)) {}
    bool EmHardware() const override { return false; }
    bool Exportavel() const override { return true; }
    std::uint32_t DefinirPIN(const std::string&) override { return 0; }
    EVP_PKEY* PKey() const override { return k_.get(); }

    // Signs a digest that is already computed, not the message. The first EVP_PKEY_sign call,
    // without a buffer, only asks for the largest signature size; the second writes the signature
    // and sets `n` to the real length.
    std::string Assinar(const EVP_MD* md, const std::string& digest) const override {
        ossl::EVP_PKEY_CTXPtr ctx(EVP_PKEY_CTX_new(k_.get(), nullptr));
        size_t n = 0;
        bool ok = ctx && EVP_PKEY_sign_init(ctx.get()) > 0;
        // The padding setting applies to RSA alone; making the call for another key type would
        // fail the signature.
        if (ok && EVP_PKEY_get_base_id(k_.get()) == EVP_PKEY_RSA)
            ok = EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0;
        ok = ok && EVP_PKEY_CTX_set_signature_md(ctx.get(), md) > 0 &&
             EVP_PKEY_sign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(digest.data()),
                           digest.size()) > 0;
        std::string sig(n, '\0');
        ok = ok && EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                                 reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) > 0;
        if (!ok) throw ECertStore(CERT_ERRO_ASSINATURA, "A chave privada não conseguiu assinar");
        // An ECDSA signature in DER varies in length: a P-256 key may announce 72 bytes and write
        // 70, and the two left over must not be returned.
        sig.resize(n);
        return sig;
    }

  private:
    ossl::EVP_PKEYPtr k_;
};

// Serves a key that is already decrypted: the password is ignored and callers share the same key
// object.
class TFonteDecifrada : public TFonteChave {
  public:
    explicit TFonteDecifrada(ossl::EVP_PKEYPtr k) : chave_(NovaChaveSoftware(std::move(k))) {}
    PChavePrivada Adquirir(const std::string&) const override { return chave_; }

  private:
    PChavePrivada chave_;
};

// The key of a store entry: its PKCS#12 file, decrypted with the password
// when the key is first asked for. The decrypted key stays in memory while
// the same password is given.
class TFonteArquivoPKCS12 : public TFonteChave {
  public:
    TFonteArquivoPKCS12(fs::path arquivo, X509* cert)
        : arquivo_(std::move(arquivo)), cert_(ossl::Referenciar(cert)) {}
    ~TFonteArquivoPKCS12() override { OPENSSL_cleanse(senha_.data(), senha_.size()); }

    PChavePrivada Adquirir(const std::string& senha) const override {
        // Held through the whole decryption, since this const method changes the cached password
        // and key, and simultaneous callers then decrypt only once.
        std::lock_guard<std::mutex> lock(mutex_);
        // The test of `chave_` matters because `senha_` starts out empty and would match an empty
        // password before anything is decrypted. Sizes are compared first since CRYPTO_memcmp
        // reads the same number of bytes from both sides.
        if (chave_ && senha.size() == senha_.size() &&
            CRYPTO_memcmp(senha.data(), senha_.data(), senha.size()) == 0)
            return chave_;
        std::string bytes;
        try {
            bytes = LerArquivoBinario(arquivo_.string());
        } catch (const std::runtime_error&) {
            throw ECertStore(CERT_ERRO_CHAVE_NAO_ABERTA, "Arquivo da chave ilegível: " + arquivo_.string());
        }
        TConteudoPKCS12 c;
        TLeituraPKCS12 r = LerPKCS12(bytes, senha, c);
        // Wiped before the result is examined, so the failure paths below leave no copy in this
        // buffer either.
        OPENSSL_cleanse(bytes.data(), bytes.size());
        if (r == TLeituraPKCS12::SenhaErrada)
            throw ECertStore(CERT_ERRO_CHAVE_NAO_ABERTA, "Senha da chave privada errada");
        if (r != TLeituraPKCS12::Ok)
            throw ECertStore(CERT_ERRO_CHAVE_CORROMPIDA, "Arquivo da chave ilegível: " + arquivo_.string());
        // PKCS12_parse returns the certificate that matches the key, so comparing it with the
        // entry's own shows whether the .pfx belongs to this .crt. A container without a key is
        // refused here as well.
        if (!c.chave || !c.certificado || X509_cmp(c.certificado.get(), cert_.get()) != 0)
            throw ECertStore(CERT_ERRO_CHAVE_NAO_ABERTA, "A chave do arquivo não é a do certificado");
        // The old password is wiped before the assignment, which may free its buffer. The cache
        // changes only after the checks above pass, so a wrong password leaves the earlier key
        // available under the earlier password.
        OPENSSL_cleanse(senha_.data(), senha_.size());
        senha_ = senha;
        chave_ = NovaChaveSoftware(std::move(c.chave));
        return chave_;
    }

  private:
    fs::path arquivo_;
    ossl::X509Ptr cert_;
    mutable std::mutex mutex_;
    mutable std::string senha_;
    mutable PChavePrivada chave_;
};

// --- helpers --------------------------------------------------------------

[[noreturn]] void FalhaPasta(const fs::path& p, const std::error_code& ec) {
    // The code carried here is the operating system's error number, not one of the CERT_ERRO
    // values.
    throw ECertStore(static_cast<std::uint32_t>(ec.value()),
                     "Pasta de certificados inacessível: " + p.string() + " (" + ec.message() + ")");
}

// The folder of a store name under a root: an existing sub-folder whose name
// equals it ignoring case, else root/nome. Throws when the root is unreadable.
fs::path PastaDoStore(const fs::path& raiz, const std::string& nome) {
    std::error_code ec;
    if (!fs::exists(raiz, ec)) return raiz / nome;
    std::vector<fs::path> achadas;
    fs::directory_iterator it(raiz, ec);
    if (ec) FalhaPasta(raiz, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) FalhaPasta(raiz, ec);
        if (it->is_directory(ec) && IgualSemCaixa(it->path().filename().string(), nome))
            achadas.push_back(it->path());
    }
    if (achadas.empty()) return raiz / nome;
    // Directory order is unspecified; sorting makes the choice repeatable. With both "MY" and "My"
    // present, "MY" wins because 'Y' sorts before 'y'.
    std::sort(achadas.begin(), achadas.end());
    return achadas.front();
}

// Settings shared by the whole process, to be read and changed only under `mutex`. A location
// without an entry in `pastas` uses PastaPadrao.
struct TConfigStore {
    std::mutex mutex;
    std::map<bool, fs::path> pastas;  // key: local machine?
    TCertStore::TLeitorCartao leitor;
};

TConfigStore& Config() {
    // Never destroyed, so code that runs during static destruction can still use it.
    static TConfigStore& c = *new TConfigStore;
    return c;
}

fs::path PastaPadrao(bool maquina) {
    return fs::path(PathApp()) / "CERTIFICADOS" / (maquina ? "LocalMachine" : "CurrentUser");
}

void GravarComModo(const fs::path& destino, const std::string& bytes, mode_t modo) {
    // The folder is the owner's alone, so the file is never open to others
    // before its mode is set.
    GravarArquivo(destino.string(), bytes);
    ::chmod(destino.c_str(), modo);
}

void CriarPastaPrivada(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) FalhaPasta(p, ec);
    ::chmod(p.c_str(), 0700);
}

// The serial becomes a file name, so only upper-case hexadecimal digits pass, which keeps out
// separators and "..". "0A1F" is accepted, while "0a1f" and an empty text are not.
bool SerialValido(const std::string& s) {
    return !s.empty() && s.size() <= 128 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    });
}

// The first certificate in the PEM text is the entry's own and the others form its chain, the
// order Gravar writes. An unreadable file or one without certificates gives nullptr, and
// AbrirSistema skips it.
PCertContext LerEntrada(const fs::path& crt) {
    std::string pem;
    try {
        pem = LerArquivoBinario(crt.string());
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    ossl::BIOPtr bio = ossl::BIOLeitura(pem);
    std::vector<ossl::X509Ptr> certs;
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(x);
    // The loop ends when the PEM reader finds no further certificate, which leaves an error in
    // OpenSSL's queue that a later check could mistake for its own.
    ERR_clear_error();
    if (certs.empty()) return nullptr;
    ossl::X509Ptr leaf = std::move(certs.front());
    certs.erase(certs.begin());
    fs::path pfx = crt;
    pfx.replace_extension(".pfx");
    std::shared_ptr<const TFonteChave> chave;
    std::error_code ec;
    // Only the presence of the .pfx is checked; a damaged or foreign one shows up when the key is
    // asked for. `leaf` is used here before the next statement moves it away.
    if (fs::exists(pfx, ec)) chave = std::make_shared<TFonteArquivoPKCS12>(pfx, leaf.get());
    return std::make_shared<TCertContext>(std::move(leaf), std::move(certs), std::move(chave));
}

}  // namespace

PChavePrivada NovaChaveSoftware(ossl::EVP_PKEYPtr chave) {
    return std::make_shared<TChaveSoftware>(std::move(chave));
}

std::shared_ptr<const TFonteChave> FonteChaveDecifrada(ossl::EVP_PKEYPtr chave) {
    return std::make_shared<TFonteDecifrada>(std::move(chave));
}

TCertContext::TCertContext(ossl::X509Ptr certificado, std::vector<ossl::X509Ptr> cadeia,
                           std::shared_ptr<const TFonteChave> chave)
    : cert_(std::move(certificado)), cadeia_(std::move(cadeia)), chave_(std::move(chave)) {}

PChavePrivada TCertContext::AdquirirChave(const std::string& senha) const {
    if (!chave_) throw ECertStore(CERT_ERRO_SEM_CHAVE, "Certificado sem chave privada");
    return chave_->Adquirir(senha);
}

// The output is reset first, so a failure leaves it empty. The order of checks sets the answer:
// bytes that do not parse give NaoEPKCS12, a MAC that does not match gives SenhaErrada, and
// trouble after that gives Falha.
TLeituraPKCS12 LerPKCS12(const std::string& bytes, const std::string& senha, TConteudoPKCS12& conteudo) {
    ossl::GarantirProvedores();
    conteudo = TConteudoPKCS12{};
    ossl::BIOPtr bio = ossl::BIOLeitura(bytes);
    ossl::PKCS12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!p12) return TLeituraPKCS12::NaoEPKCS12;
    // An empty password may have been encoded as none at all or as the empty
    // text; the MAC tells which.
    const char* pass = senha.c_str();
    int len = static_cast<int>(senha.size());
    // Without a MAC the password cannot be checked beforehand, so a wrong one can surface only as
    // Falha from PKCS12_parse.
    if (PKCS12_mac_present(p12.get())) {
        if (senha.empty()) {
            if (PKCS12_verify_mac(p12.get(), nullptr, 0))
                pass = nullptr;
            else if (!PKCS12_verify_mac(p12.get(), "", 0))
                return TLeituraPKCS12::SenhaErrada;
        } else if (!PKCS12_verify_mac(p12.get(), pass, len)) {
            return TLeituraPKCS12::SenhaErrada;
        }
    }
    EVP_PKEY* k = nullptr;
    X509* c = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (!PKCS12_parse(p12.get(), pass, &k, &c, &ca)) return TLeituraPKCS12::Falha;
    conteudo.chave.reset(k);
    conteudo.certificado.reset(c);
    // Each certificate passes to `outros`, so only the stack itself is freed afterwards. When `ca`
    // is null the count is -1 and the loop does not run.
    for (int i = 0; i < sk_X509_num(ca); ++i) conteudo.outros.emplace_back(sk_X509_value(ca, i));
    sk_X509_free(ca);
    return TLeituraPKCS12::Ok;
}

// Returns the content bytes of the DER integer in hexadecimal, including the leading zero that
// keeps a number positive: serial 128 is encoded 02 02 00 80 and gives "0080".
std::string NumeroSerieDER(const X509* cert) {
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    unsigned char* der = nullptr;
    int n = i2d_ASN1_INTEGER(serial, &der);
    if (n <= 0) return {};
    // Skip the tag and the length octets: what remains are the content bytes.
    int pos = 1;
    // A set high bit means the long form, where the low seven bits count the length octets that
    // follow. For 02 81 80 the position goes from 1 to 3, the first content byte; in the short
    // form it goes to 2.
    if (der[pos] & 0x80)
        pos += 1 + (der[pos] & 0x7F);
    else
        pos += 1;
    std::string s = pos < n ? ParaHex(std::string_view(reinterpret_cast<const char*>(der) + pos,
                                                       static_cast<size_t>(n - pos)),
                                      true)
                            : std::string();
    OPENSSL_free(der);
    return s;
}

fs::path TCertStore::Pasta(TSSLStoreLocation local) {
    const bool maquina = local == TSSLStoreLocation::slLocalMachine;
    auto& c = Config();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.pastas.find(maquina);
    return it != c.pastas.end() ? it->second : PastaPadrao(maquina);
}

void TCertStore::DefinirPasta(TSSLStoreLocation local, const fs::path& pasta) {
    auto& c = Config();
    std::lock_guard<std::mutex> lock(c.mutex);
    const bool maquina = local == TSSLStoreLocation::slLocalMachine;
    // An empty path removes the override, and Pasta returns the default again.
    if (pasta.empty())
        c.pastas.erase(maquina);
    else
        c.pastas[maquina] = pasta;
}

void TCertStore::DefinirLeitorCartao(TLeitorCartao leitor) {
    auto& c = Config();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.leitor = std::move(leitor);
}

std::shared_ptr<TCertStore> TCertStore::AbrirSistema(TSSLStoreLocation local, const std::string& nome) {
    ossl::GarantirProvedores();
    auto store = std::make_shared<TCertStore>();
    const fs::path pasta = PastaDoStore(Pasta(local), nome);
    std::error_code ec;
    if (fs::exists(pasta, ec)) {
        fs::directory_iterator it(pasta, ec);
        if (ec) FalhaPasta(pasta, ec);
        std::vector<fs::path> crts;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) FalhaPasta(pasta, ec);
            if (it->path().extension() == ".crt" && it->is_regular_file(ec)) crts.push_back(it->path());
        }
        std::sort(crts.begin(), crts.end());
        for (const auto& crt : crts)
            if (PCertContext c = LerEntrada(crt)) store->Adicionar(std::move(c));
    } else if (ec) {
        // A missing folder does not set `ec` and simply gives a store without file entries; only
        // one that cannot be examined ends up here.
        FalhaPasta(pasta, ec);
    }
    if (local != TSSLStoreLocation::slLocalMachine && IgualSemCaixa(nome, "My")) {
        TCertificadosTokens tokens = LerCertificadosTokens();
        for (auto& c : tokens.certificados) store->Adicionar(std::move(c));
        // The store takes the modules over, so they are held for as long as it lives.
        store->modulos_ = std::move(tokens.modulos);
        TLeitorCartao leitor;
        {
            auto& c = Config();
            std::lock_guard<std::mutex> lock(c.mutex);
            // Copied under the lock and called outside it: a slow reader then blocks nobody, and
            // one that calls back into these settings does not deadlock on the non-recursive
            // mutex.
            leitor = c.leitor;
        }
        if (leitor)
            for (auto& c : leitor()) store->Adicionar(std::move(c));
    }
    return store;
}

std::string TCertStore::Gravar(TSSLStoreLocation local, const std::string& nome, const std::string& pfx,
                               const TCertContext& cert) {
    const std::string serial = NumeroSerieDER(cert.Certificado());
    if (!SerialValido(serial))
        throw ECertStore(CERT_ERRO_CHAVE_CORROMPIDA, "Número de série do certificado inválido");
    const fs::path raiz = Pasta(local);
    CriarPastaPrivada(raiz);
    const fs::path pasta = PastaDoStore(raiz, nome);
    CriarPastaPrivada(pasta);

    ossl::BIOPtr bio(BIO_new(BIO_s_mem()));
    bool ok = PEM_write_bio_X509(bio.get(), cert.Certificado()) > 0;
    // The chain goes after the entry's own certificate, because LerEntrada takes the first one as
    // the entry.
    for (const auto& x : cert.Cadeia()) ok = ok && PEM_write_bio_X509(bio.get(), x.get()) > 0;
    if (!ok) throw ECertStore(CERT_ERRO_CHAVE_CORROMPIDA, "Não foi possível escrever o certificado");
    // The key goes first because AbrirSistema lists only .crt files: if the second write fails, a
    // new entry stays unlisted instead of appearing without its key.
    GravarComModo(pasta / (serial + ".pfx"), pfx, 0600);
    GravarComModo(pasta / (serial + ".crt"), ossl::ConteudoBIO(bio.get()), 0644);
    return serial;
}

bool TCertStore::Remover(TSSLStoreLocation local, const std::string& nome, const std::string& serial) {
    if (!SerialValido(serial)) return false;
    const fs::path pasta = PastaDoStore(Pasta(local), nome);
    std::error_code ec;
    // Two separate statements, so the .pfx is removed even when the .crt was already gone, and the
    // reverse. False means that neither was removed, whether missing or not deletable.
    bool crt = fs::remove(pasta / (serial + ".crt"), ec);
    bool pfx = fs::remove(pasta / (serial + ".pfx"), ec);
    return crt || pfx;
}

}  // namespace pdv

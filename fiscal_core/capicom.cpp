/*
 * Wraps a certificate context and answers questions about it: serial, names and validity are
 * passed on to the certificate routines, while extensions are turned into text here through
 * OpenSSL. A store has to be opened before certificates are added to it; opening a system store
 * fills a list of shared wrappers, which the indexed access and the selection dialog then read.
 * The process-wide state is the visibility filter, guarded by a mutex and consulted when a system
 * store is opened. Errors raised here are DOREvEZaRererevoz exceptions whose text starts with
 * CAPICOM.
 */
#include "fiscal_core/capicom.h"

#include <openssl/bio.h>
#include <openssl/x509v3.h>

#include <mutex>

#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/dfe_win_crypt.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/arquivos.h"

namespace pdv::capicom {

namespace {

// Allocated once and never destroyed, so the mutex stays usable while other static objects are
// torn down at exit. The filter it guards is kept the same way.
std::mutex& MutexVisao() {
    static std::mutex& m = *new std::mutex;
    return m;
}
TStore::TVisao& Visao() {
    static TStore::TVisao& v = *new TStore::TVisao;
    return v;
}

std::string Oid(const ASN1_OBJECT* o) {
    char buf[128];
    // The last argument asks for the dotted numbers even when OpenSSL knows a name for the object.
    // The result is the length the whole text needs, which may exceed the buffer, so the copy is
    // capped at the 127 characters that fit before the terminator.
    const int n = OBJ_obj2txt(buf, sizeof buf, o, 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1))) : std::string();
}

// Bytes 0x04 0x0e give "04 0e"; a length of zero or less gives an empty text.
std::string HexEmPares(const unsigned char* p, int n) {
    static const char* d = "0123456789abcdef";
    std::string r;
    for (int i = 0; i < n; ++i) {
        if (i > 0) r += ' ';
        r += d[p[i] >> 4];
        r += d[p[i] & 15];
    }
    return r;
}

std::string TextoDoBio(BIO* b) {
    char* p = nullptr;
    // The pointer leads into memory the BIO still owns, so the text is copied out before the
    // caller frees it.
    const long n = BIO_get_mem_data(b, &p);
    return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

// The subject alternative name: each other name as its OID and the DER
// bytes of its value; other names of other kinds as OpenSSL prints them.
std::string FormatarNomesAlternativos(X509_EXTENSION* ext) {
    auto* nomes = static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(ext));
    if (!nomes) return {};
    std::string texto;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type == GEN_OTHERNAME) {
            unsigned char* der = nullptr;
            const int n = i2d_ASN1_TYPE(g->d.otherName->value, &der);
            // TDFeCapicom::CNPJDasExtensoesCapicom reads this layout back: it looks for the OID
            // within a line and takes the hex pairs after "=". The OID, the sign and the pairs
            // must therefore stay on one line.
            texto +=
                "Outro Nome:\r\n     " + Oid(g->d.otherName->type_id) + "=" + HexEmPares(der, n) + "\r\n";
            OPENSSL_free(der);
        } else {
            BIO* b = BIO_new(BIO_s_mem());
            GENERAL_NAME_print(b, g);
            texto += TextoDoBio(b) + "\r\n";
            BIO_free(b);
        }
    }
    GENERAL_NAMES_free(nomes);
    return texto;
}

[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

}  // namespace

// ---- TCertificado ----

void TCertificado::Load(const std::string& arquivo, const std::string& senha, int, int) {
    if (!ArquivoExiste(arquivo)) Levantar("CAPICOM: arquivo " + arquivo + " não encontrado");
    contexto_ = ImportarDadosPFX(LerArquivoBinario(arquivo), senha).cert;
    // Kept because PrivateKey needs it to open the key later. It is stored after the import, so an
    // import that throws leaves the previous certificate and password together.
    senha_ = senha;
}

std::string TCertificado::SerialNumber() const { return NumeroSerieCertificado(contexto_); }
std::string TCertificado::SubjectName() const { return NomeTitular(contexto_); }
std::string TCertificado::IssuerName() const { return NomeEmissor(contexto_); }
TDateTime TCertificado::ValidToDate() const { return ValidadeCertificado(contexto_); }

TChavePrivadaInfo TCertificado::PrivateKey() const {
    // Checked first, since the provider query and the key access below both need a context that
    // has a key.
    if (!contexto_ || !contexto_->TemChave()) Levantar("CAPICOM: o certificado não possui chave privada");
    const TInfoProvedor provedor = InfoProvedor(contexto_);
    TChavePrivadaInfo info;
    // A key that needs a password to be read is a PKCS#12 key, in software.
    try {
        info.IsHardwareDevice = contexto_->AdquirirChave(senha_)->EmHardware();
    } catch (const ECertStore&) {
        info.IsHardwareDevice = false;
    }
    info.ContainerName = provedor.container;
    info.ProviderName = provedor.nome;
    info.ProviderType = provedor.tipo;
    return info;
}

int TCertificado::ExtensionsCount() const {
    return contexto_ ? X509_get_ext_count(contexto_->Certificado()) : 0;
}

TExtensao TCertificado::Extension(int indice) const {
    // With no certificate loaded the count is 0, so every index is refused here and the context is
    // not dereferenced below. Index 1 is OpenSSL's extension 0.
    if (indice < 1 || indice > ExtensionsCount()) Levantar("CAPICOM: índice de extensão inválido");
    X509_EXTENSION* ext = X509_get_ext(contexto_->Certificado(), indice - 1);
    TExtensao e;
    e.OID = Oid(X509_EXTENSION_get_object(ext));
    if (OBJ_obj2nid(X509_EXTENSION_get_object(ext)) == NID_subject_alt_name) {
        e.EncodedDataFormatado = FormatarNomesAlternativos(ext);
    } else {
        BIO* b = BIO_new(BIO_s_mem());
        // When OpenSSL cannot print the extension, its raw data is written as hex pairs instead,
        // so the caller still gets text.
        if (X509V3_EXT_print(b, ext, 0, 0) != 1) {
            const ASN1_OCTET_STRING* d = X509_EXTENSION_get_data(ext);
            BIO_puts(b, HexEmPares(ASN1_STRING_get0_data(d), ASN1_STRING_length(d)).c_str());
        }
        e.EncodedDataFormatado = TextoDoBio(b) + "\r\n";
        BIO_free(b);
    }
    return e;
}

// ---- TStore ----

void TStore::DefinirVisao(TVisao visao) {
    std::lock_guard<std::mutex> lock(MutexVisao());
    Visao() = std::move(visao);
}

void TStore::Open(int local, const std::string& nome, int) {
    // A reopened store starts empty. The open flag is set again only at the end, so a failed
    // opening leaves the store closed and without certificates.
    Close();
    nome_ = nome;
    // A memory store skips the system lookup and the filter: it begins empty and is filled through
    // Add.
    if (local != CAPICOM_MEMORY_STORE) {
        std::shared_ptr<TCertStore> store;
        try {
            store = TCertStore::AbrirSistema(static_cast<TSSLStoreLocation>(local), nome);
        } catch (const ECertStore& e) {
            Levantar("CAPICOM: erro ao abrir o Store " + nome + ": " + e.what());
        }
        TVisao visao;
        {
            // The filter is copied under the lock and called after its release, so a slow filter
            // does not hold up other threads and one that calls DefinirVisao does not deadlock.
            std::lock_guard<std::mutex> lock(MutexVisao());
            visao = Visao();
        }
        for (const auto& c : store->Certificados())
            if (!visao || visao(c)) certs_.push_back(std::make_shared<TCertificado>(c));
    }
    aberto_ = true;
}

void TStore::Close() {
    certs_.clear();
    aberto_ = false;
}

PCertificado TStore::Item(int indice) const {
    if (indice < 1 || indice > Count()) Levantar("CAPICOM: índice de certificado inválido");
    return certs_[static_cast<size_t>(indice - 1)];
}

void TStore::Add(PCertificado cert) {
    if (!aberto_) Levantar("CAPICOM: Store não aberto");
    certs_.push_back(std::move(cert));
}

std::vector<PCertificado> TStore::Select(const std::string& titulo, const std::string& texto, bool) const {
    const TDialogoSelecaoCertificado dialogo = DialogoSelecaoCertificado();
    if (!dialogo) return {};
    TListaCertificados lista;
    // Entries go in the same order as certs_, so the position the dialog returns, counted from 0,
    // is also the position in certs_.
    for (const auto& c : certs_) PreencherDadosCertificado(lista.New(), c->Contexto());
    const std::optional<int> i = dialogo(lista, titulo, texto);
    // A cancel and a position outside the list end alike, with nothing chosen. The last parameter
    // is not used: at most one certificate is returned.
    if (!i || *i < 0 || *i >= Count()) return {};
    return {certs_[static_cast<size_t>(*i)]};
}

}  // namespace pdv::capicom

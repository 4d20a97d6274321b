/*
 * Holds one certificate at a time, together with the store it came from, and hashes, signs or
 * verifies with it. Loading and selecting both begin by unloading, so what belonged to the
 * previous certificate does not mix with the next. Operations that need a certificate load it on
 * demand from the settings in FpDFeSSL. The selection dialog and the serials whose card PIN is set
 * belong to the process, not to an instance, and share one mutex, which is not held during card or
 * dialog calls.
 */
#include "fiscal_core/dfe_win_crypt.h"

#include <openssl/crypto.h>

#include <exception>
#include <mutex>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/arquivos.h"

namespace pdv {

namespace {

struct TEstadoProcesso {
    std::mutex mutex;
    TDialogoSelecaoCertificado dialogo;
    std::string series_com_pin;
};

// Allocated once and not destroyed: an instance of TDFeWinCrypt that lives until static
// destruction may still lock this mutex when its destructor unloads the certificate.
TEstadoProcesso& Processo() {
    static TEstadoProcesso& e = *new TEstadoProcesso;
    return e;
}

// Entries are matched whole, so that one serial is never taken for a part
// of another.
bool TemSerie(const std::string& lista, const std::string& serie) {
    // With the list "10A,20B," a search for "0A" finds "0A," at position 1, sees "1" before it and
    // goes on; a search for "20B" finds position 4, right after a comma, and matches.
    const std::string item = serie + ",";
    for (size_t p = lista.find(item); p != std::string::npos; p = lista.find(item, p + 1))
        if (p == 0 || lista[p - 1] == ',') return true;
    return false;
}

// Rebuilds the list from its pieces, commas included, leaving out each copy of the serial:
// "10A,20B,10A," without "10A" becomes "20B,". Copies can arise when two threads load the same
// card at once, since the check and the append are separate locks.
void RemoverSerie(std::string& lista, const std::string& serie) {
    const std::string item = serie + ",";
    std::string r;
    size_t ini = 0;
    while (ini < lista.size()) {
        size_t fim = lista.find(',', ini);
        // A last piece without a comma runs to the end of the list, which also makes the loop
        // stop.
        if (fim == std::string::npos) fim = lista.size() - 1;
        const std::string atual = lista.substr(ini, fim + 1 - ini);
        if (atual != item) r += atual;
        ini = fim + 1;
    }
    lista = r;
}

// Being noreturn, it can end a function that returns a value, as MapearDigest does.
[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

}  // namespace

void DefinirDialogoSelecaoCertificado(TDialogoSelecaoCertificado dialogo) {
    std::lock_guard<std::mutex> lock(Processo().mutex);
    Processo().dialogo = std::move(dialogo);
}

TDialogoSelecaoCertificado DialogoSelecaoCertificado() {
    std::lock_guard<std::mutex> lock(Processo().mutex);
    return Processo().dialogo;
}

void PreencherDadosCertificado(TDadosCertificado& dados, const PCertContext& cert) {
    dados.SetNumeroSerie(NumeroSerieCertificado(cert));
    dados.SetThumbPrint(ImpressaoDigitalSHA1(cert));
    dados.SetSubjectName(NomeTitular(cert));
    // A CNPJ that dados already holds at this point wins; the extensions only fill a gap. A caller
    // reusing dados for another certificate must clear it first, as LerDadosCertificado does.
    if (dados.CNPJ().empty()) dados.SetCNPJ(CNPJDasExtensoes(cert));
    dados.SetDataVenc(ValidadeCertificado(cert));
    dados.SetIssuerName(NomeEmissor(cert));
    dados.SetDERBase64(CertificadoDERBase64(cert));
}

// Returns a copy taken under the lock. The mutex is not recursive, so this must not be called by
// code that already holds it.
std::string SeriesComPINDefinido() {
    std::lock_guard<std::mutex> lock(Processo().mutex);
    return Processo().series_com_pin;
}

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL* ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { Clear(); }

// The qualified name states that this class's own version runs, which is what virtual dispatch
// gives inside a destructor anyway.
TDFeWinCrypt::~TDFeWinCrypt() { TDFeWinCrypt::DescarregarCertificado(); }

PCertContext TDFeWinCrypt::ObterCertContextWinApi() {
    CarregarCertificadoSeNecessario();
    return FpCertContext;
}

std::string TDFeWinCrypt::ObterCertPFXData() {
    if (FpPFXData.empty()) {
        // The load comes before the DadosPFX test because loading from ArquivoPFX fills DadosPFX.
        // Only a certificate from the store is then left to be exported, under the current
        // password. The result is cached until the certificate is unloaded.
        CarregarCertificadoSeNecessario();
        if (!FpDFeSSL->DadosPFX().empty()) {
            FpPFXData = FpDFeSSL->DadosPFX();
        } else {
            FpPFXData = ExportarDadosPFX(FpCertContext, *Senha());
        }
    }
    return FpPFXData;
}

// A store already held is reused, so a changed StoreName or StoreLocation takes effect only after
// FpStore has been released.
void TDFeWinCrypt::AbrirStore() {
    if (FpStore) return;
    try {
        FpStore = TCertStore::AbrirSistema(FpDFeSSL->StoreLocation(), FpDFeSSL->StoreName());
    } catch (const ECertStore&) {
        Levantar("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL->StoreName() +
                 " Location: " + std::to_string(static_cast<int>(FpDFeSSL->StoreLocation())));
    }
}

void TDFeWinCrypt::CarregarDadosPFX() {
    // The object returned by Senha() lives until the end of the full expression, so the password
    // stays available throughout the import.
    TPFXImportado imp = ImportarDadosPFX(FpDFeSSL->DadosPFX(), *Senha());
    FpStore = imp.store;
    FpCertContext = imp.cert;
}

// Callers that list or only verify pass ler_tipo as false, because finding the type means
// examining the private key with the password.
void TDFeWinCrypt::LerDadosCertificado(TDadosCertificado& dados, const PCertContext& cert, bool ler_tipo) {
    dados.Clear();
    if (ler_tipo) {
        try {
            dados.SetTipo(ChaveEmHardware(cert, *Senha()) ? TSSLTipoCertificado::tpcA3
                                                          : TSSLTipoCertificado::tpcA1);
        } catch (const std::exception&) {
            // Failing to examine the key does not fail the load. The certificate is kept with an
            // unknown type, and CarregarCertificado then skips the PIN step, which is for tpcA3
            // alone.
            dados.SetTipo(TSSLTipoCertificado::tpcDesconhecido);
        }
    }
    PreencherDadosCertificado(dados, cert);
}

// The sources have a fixed precedence: DadosPFX, then ArquivoPFX, then NumeroSerie in the store. A
// serial number is therefore ignored while either PFX setting is filled. The certificate counts as
// read before the PIN step, so a missing PIN does not undo the load.
void TDFeWinCrypt::CarregarCertificado() {
    DescarregarCertificado();
    Clear();

    if (!FpDFeSSL->DadosPFX().empty()) {
        CarregarDadosPFX();
    } else if (FpDFeSSL->ArquivoPFX().empty()) {
        const std::string& serie = FpDFeSSL->NumeroSerie();
        if (serie.empty()) Levantar("DadosPFX, ArquivoPFX ou NumeroSerie não especificados !");
        AbrirStore();
        for (const auto& c : FpStore->Certificados()) {
            // The comparison is exact text, and the first certificate with the serial is taken.
            if (NumeroSerieCertificado(c) == serie) {
                FpCertContext = c;
                break;
            }
        }
        if (!FpCertContext) {
            // A certificate on a token is missing when its token is: say
            // which module was looked at, or why it did not load.
            std::string msg = "Certificado \"" + serie + "\" não encontrado!";
            for (const TModuloToken& m : FpStore->ModulosToken())
                msg += m.erro.empty() ? " Token não inserido (módulo PKCS#11 \"" + m.caminho + "\")."
                                      : " " + m.erro;
            Levantar(msg);
        }
    } else {
        const std::string& arquivo = FpDFeSSL->ArquivoPFX();
        if (!ArquivoExiste(arquivo)) Levantar("Arquivo: " + arquivo + " não encontrado");
        // Kept as DadosPFX: later loads take the bytes from there.
        FpDFeSSL->SetDadosPFX(LerArquivoBinario(arquivo));
        CarregarDadosPFX();
    }

    if (!FpCertContext) Levantar("Certificado Digital não encontrado!");
    LerDadosCertificado(FpDadosCertificado, FpCertContext, true);
    FpCertificadoLido = true;

    const std::string serie = FpDadosCertificado.NumeroSerie();
    // The PIN is set once per card and process: a serial already listed was accepted earlier,
    // perhaps through another instance.
    if (FpDadosCertificado.Tipo() != TSSLTipoCertificado::tpcA3 || TemSerie(SeriesComPINDefinido(), serie))
        return;
    // The refusal is kept and rethrown later so that the inner block ends first. The password
    // object is then released before SetSenha replaces the password it refers to. Exceptions of
    // other types leave at once and keep the password.
    std::exception_ptr pin_recusado;
    {
        const TSenhaEmUso senha = Senha();
        if ((*senha).empty()) return;
        try {
            DefinirPINCartao(FpCertContext, *senha, false);
        } catch (const DOREvEZaRererevoz&) {
            pin_recusado = std::current_exception();
        }
    }
    if (pin_recusado) {
        // The same wrong PIN is not tried again.
        FpDFeSSL->SetSenha("");
        std::rethrow_exception(pin_recusado);
    }
    // Reached only after the card accepted the PIN, so a refused or empty one is not listed.
    std::lock_guard<std::mutex> lock(Processo().mutex);
    Processo().series_com_pin += serie + ",";
}

// The order matters: the serial is copied and the card's PIN cleared while the context still
// exists, and only then are context and store released. The serial leaves the list only if the
// card call succeeded. Nothing may escape the try block, since the destructor runs this too.
void TDFeWinCrypt::DescarregarCertificado() {
    const std::string serie = FpDadosCertificado.NumeroSerie();
    if (!serie.empty() && TemSerie(SeriesComPINDefinido(), serie)) {
        try {
            DefinirPINCartao(FpCertContext, "", true);
            std::lock_guard<std::mutex> lock(Processo().mutex);
            RemoverSerie(Processo().series_com_pin, serie);
        } catch (...) {
            // The serial stays listed; the card keeps its PIN.
        }
    }
    FpCertContext.reset();
    FpStore.reset();
    // The bytes are overwritten before clear(), which by itself only sets the length to zero and
    // leaves the PFX data in memory.
    OPENSSL_cleanse(FpPFXData.data(), FpPFXData.size());
    FpPFXData.clear();
    TDFeSSLCryptClass::DescarregarCertificado();
}

// Returns the serial chosen, or an empty string for a cancel. Whatever was loaded before is gone
// in both cases, because unloading comes first.
std::string TDFeWinCrypt::SelecionarCertificado() {
    DescarregarCertificado();
    AbrirStore();
    TListaCertificados lista;
    for (const auto& c : FpStore->Certificados()) LerDadosCertificado(lista.New(), c, false);
    // A copy is taken so that the dialog runs with the mutex free and may itself call functions
    // that lock it.
    const TDialogoSelecaoCertificado dialogo = DialogoSelecaoCertificado();
    std::string serie;
    if (dialogo) {
        std::optional<int> i =
            dialogo(lista, "Selecione um Certificado", "Selecione o Certificado que deseja utilizar:");
        // An index outside the list counts as a cancel: with 3 certificates only 0 to 2 are
        // accepted.
        if (i && *i >= 0 && *i < lista.Count()) serie = lista[*i].NumeroSerie();
    }
    DescarregarCertificado();
    if (!serie.empty()) {
        FpDFeSSL->SetNumeroSerie(serie);
        CarregarCertificado();
    }
    return serie;
}

// Refills the list without touching the loaded certificate. A store opened here is closed again on
// success and on failure, while one that was already open stays open for its user. After an
// exception the list may be partly filled.
void TDFeWinCrypt::LerCertificadosStore() {
    FpListaCertificados.Clear();
    const bool estava_aberto = FpStore != nullptr;
    try {
        AbrirStore();
        for (const auto& c : FpStore->Certificados())
            LerDadosCertificado(FpListaCertificados.New(), c, false);
    } catch (...) {
        if (!estava_aberto) FpStore.reset();
        throw;
    }
    if (!estava_aberto) FpStore.reset();
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    DescarregarCertificado();
    ossl::X509Ptr x = X509DeBase64(DadosX509Base64);
    AbrirStore();
    if (x)
        FpCertContext = std::make_shared<TCertContext>(std::move(x), std::vector<ossl::X509Ptr>{}, nullptr);
    // The type is not read, as a public certificate brings no private key to examine. The result
    // tells whether a subject name was obtained.
    LerDadosCertificado(FpDadosCertificado, FpCertContext, false);
    return !FpDadosCertificado.SubjectName().empty();
}

// Digests outside the table throw here, while MD2 and MD4 are looked up by name and give null when
// OpenSSL does not have them. Callers must therefore test the result before using it.
const EVP_MD* TDFeWinCrypt::MapearDigest(TSSLDgst Digest) const {
    switch (Digest) {
        case TSSLDgst::dgstMD2:
            return EVP_get_digestbyname("MD2");
        case TSSLDgst::dgstMD4:
            return EVP_get_digestbyname("MD4");
        case TSSLDgst::dgstMD5:
            return EVP_md5();
        case TSSLDgst::dgstRMD160:
            break;
        case TSSLDgst::dgstSHA:
        case TSSLDgst::dgstSHA1:
            return EVP_sha1();
        case TSSLDgst::dgstSHA256:
            return EVP_sha256();
        case TSSLDgst::dgstSHA512:
            return EVP_sha512();
    }
    Levantar("Digest " + NomeDgst(Digest) + " não suportado em " + NomeClasse());
}

// Without Assina the plain digest is returned and no certificate is needed. With it, the key is
// acquired before the stream is read, so a missing certificate or wrong password leaves the stream
// unconsumed. Standard exceptions raised inside the try are rethrown with the last error code in
// hexadecimal.
std::string TDFeWinCrypt::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) {
    ossl::GarantirProvedores();
    const EVP_MD* md = MapearDigest(Digest);
    try {
        PChavePrivada chave;
        if (Assina) {
            CarregarCertificadoSeNecessario();
            if (!FpCertContext) Levantar("Certificado não pode ser carregado po MS CryptoAPI");
            try {
                chave = FpCertContext->AdquirirChave(*Senha());
            } catch (const ECertStore& e) {
                Levantar(MsgErroProvedorCripto(e.codigo()));
            }
        }
        if (!md) Levantar("O Provedor de Criptografia não suporta o algoritmo: " + NomeDgst(Digest));
        std::string digest;
        if (!DigestDoStream(AStream, md, digest)) Levantar("CryptHashData");
        if (!Assina) return digest;
        try {
            return chave->Assinar(md, digest);
        } catch (const ECertStore&) {
            Levantar("CryptSignHash");
        }
    } catch (const std::exception& e) {
        throw DOREvEZaRererevoz(std::string(e.what()) + " , erro: $" + ErroUltimoComandoHex());
    }
}

bool TDFeWinCrypt::ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash,
                               bool Assinado) {
    ossl::GarantirProvedores();
    const EVP_MD* md = MapearDigest(Digest);
    // A context already held, such as one from CarregarCertificadoPublico, is used as it is. This
    // load stands outside the try, so its errors keep their own type and text.
    if (Assinado && !FpCertContext) CarregarCertificado();
    try {
        if (!md) Levantar("O Provedor de Criptografia não suporta o algoritmo: " + NomeDgst(Digest));
        std::string digest;
        if (!DigestDoStream(AStream, md, digest)) Levantar("CryptHashData");
        // A signature is checked with the certificate, without the private key. Otherwise Hash
        // must have the form that CalcHash returns when Assina is false.
        if (Assinado) return VerificarAssinaturaDigest(FpCertContext->Certificado(), md, digest, Hash);
        // The exact digest: a Hash that merely holds it among other bytes
        // is no match.
        return digest == Hash;
    } catch (const std::exception& e) {
        throw DOREvEZaRererevoz(std::string(e.what()) + " , erro: $" + ErroUltimoComandoHex());
    }
}

}  // namespace pdv

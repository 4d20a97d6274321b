/*
 * Loads a PFX from the facade, keeps its private key and certificate, and uses them to compute,
 * sign and check digests through OpenSSL. CalcHash and ValidarHash load on demand, when a
 * signature is involved and the key or certificate they need is absent. CarregarCertificado
 * unloads first, settles where the bytes come from and leaves the parsing to LerPKCS12, which also
 * fills the certificate data. A certificate loaded from Base64 has no key, so it serves for
 * checking signatures but not for making them.
 */
#include "fiscal_core/dfe_open_ssl.h"

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/arquivos.h"

namespace pdv {

namespace {

[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

const char* NomeDigestOpenSSL(TSSLDgst d) {
    switch (d) {
        case TSSLDgst::dgstMD2:
            return "md2";
        case TSSLDgst::dgstMD4:
            return "md4";
        case TSSLDgst::dgstMD5:
            return "md5";
        case TSSLDgst::dgstRMD160:
            return "rmd160";
        case TSSLDgst::dgstSHA:
            return "sha";  // the library's SHA, not SHA-1
        case TSSLDgst::dgstSHA1:
            return "sha1";
        case TSSLDgst::dgstSHA256:
            return "sha256";
        case TSSLDgst::dgstSHA512:
            return "sha512";
    }
    return "";
}

const EVP_MD* DigestPorNome(TSSLDgst d) {
    // Comes before the lookup, which can depend on the providers being loaded. A digest the
    // library lacks, such as MD2 in many builds, then raises "Erro ao carregar Digest: md2".
    ossl::GarantirProvedores();
    const char* nome = NomeDigestOpenSSL(d);
    const EVP_MD* md = EVP_get_digestbyname(nome);
    if (!md) Levantar(std::string("Erro ao carregar Digest: ") + nome);
    return md;
}

}  // namespace

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL* ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { Clear(); }

// Qualified because a destructor does not dispatch to a derived override; it names the version
// that runs.
TDFeOpenSSL::~TDFeOpenSSL() { TDFeOpenSSL::DescarregarCertificado(); }

PCertContext TDFeOpenSSL::ObterCertContextWinApi() {
    CarregarCertificadoSeNecessario();
    // Imported at the first request and kept, together with its store, until
    // DescarregarCertificado drops both.
    if (!FCertContextWinApi) {
        TPFXImportado imp = ImportarDadosPFX(FpDFeSSL->DadosPFX(), *Senha());
        FStoreWinApi = imp.store;
        FCertContextWinApi = imp.cert;
    }
    return FCertContextWinApi;
}

void TDFeOpenSSL::CarregarCertificado() {
    DescarregarCertificado();
    const std::string& arquivo = FpDFeSSL->ArquivoPFX();
    if (arquivo.empty() && FpDFeSSL->DadosPFX().empty()) {
        const std::string utilize = "\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\"";
        if (FpDFeSSL->NumeroSerie().empty()) Levantar("Certificado não informado." + utilize);
        Levantar("TDFeOpenSSL não suporta carga de Certificado pelo número de série." + utilize);
    }
    // An existing file wins and overwrites DadosPFX. If the path is set but the file is missing,
    // bytes already in DadosPFX are used, and it is an error only when they are empty too.
    const bool existe = !arquivo.empty() && ArquivoExiste(arquivo);
    if (!existe && FpDFeSSL->DadosPFX().empty())
        Levantar("Arquivo: " + arquivo + " não encontrado, e DadosPFX não informado");
    if (existe) {
        // Read at every load.
        FpDFeSSL->SetDadosPFX(LerArquivoBinario(arquivo));
    }
    if (FpDFeSSL->DadosPFX().empty()) Levantar("Erro ao Carregar Certificado");
    if (!LerPKCS12(FpDFeSSL->DadosPFX()))
        Levantar("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
    FpCertificadoLido = true;
}

void TDFeOpenSSL::DescarregarCertificado() {
    LiberarChavePrivada();
    LiberarCertificado();
    FCertContextWinApi.reset();
    FStoreWinApi.reset();
    TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::LerPKCS12(const std::string& dados_pfx) {
    LiberarChavePrivada();
    TConteudoPKCS12 c;
    const TLeituraPKCS12 r = pdv::LerPKCS12(dados_pfx, *Senha(), c);
    // The two failures differ: data that is no PKCS#12 costs the old key but leaves FCert, while
    // any later failure, such as a wrong password, has dropped both.
    if (r == TLeituraPKCS12::NaoEPKCS12) return false;
    LiberarCertificado();
    if (r != TLeituraPKCS12::Ok || !c.certificado) return false;
    FPrivKey = std::move(c.chave);
    FCert = std::move(c.certificado);
    LerDadosCertificado();
    return true;
}

void TDFeOpenSSL::LerDadosCertificado() {
    TDadosCertificado& d = FpDadosCertificado;
    d.Clear();
    d.SetNumeroSerie(NumeroSerieX509(FCert.get()));
    d.SetThumbPrint(ImpressaoDigitalX509(FCert.get()));
    d.SetSubjectName(NomeTitularX509(FCert.get()));
    // Has to follow SetSubjectName: a CNPJ already present by then is kept, and the extensions are
    // the fallback.
    if (d.CNPJ().empty()) d.SetCNPJ(CNPJDasExtensoesX509(FCert.get()));
    d.SetDataVenc(ValidadeX509(FCert.get()));
    d.SetIssuerName(NomeEmissorX509(FCert.get()));
    d.SetDERBase64(DERBase64DoX509(FCert.get()));
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    DescarregarCertificado();
    FCert = X509DeBase64(DadosX509Base64);
    if (!FCert) return false;
    LerDadosCertificado();
    return true;
}

std::string TDFeOpenSSL::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) {
    // A plain digest needs no certificate. Signing after CarregarCertificadoPublico finds no key,
    // so the PFX is loaded and replaces the public certificate.
    if (Assina && !FPrivKey) CarregarCertificado();
    const EVP_MD* md = DigestPorNome(Digest);
    std::string digest;
    if (!DigestDoStream(AStream, md, digest))
        Levantar(std::string("Erro ao carregar Digest: ") + NomeDigestOpenSSL(Digest));
    if (!Assina) return digest;
    try {
        // FPrivKey keeps its ownership; the signer gets a reference of its own. An ECertStore is
        // turned into this layer's exception, so callers have one type to catch.
        return NovaChaveSoftware(ossl::Referenciar(FPrivKey.get()))->Assinar(md, digest);
    } catch (const ECertStore& e) {
        Levantar(e.what());
    }
}

bool TDFeOpenSSL::ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash,
                              bool Assinado) {
    // Checking needs just the certificate, so one set by CarregarCertificadoPublico is used as it
    // is, without loading a PFX.
    if (Assinado && !FCert) CarregarCertificado();
    const EVP_MD* md = DigestPorNome(Digest);
    std::string digest;
    if (!DigestDoStream(AStream, md, digest))
        Levantar(std::string("Erro ao carregar Digest: ") + NomeDigestOpenSSL(Digest));
    // Hash is a signature here; in the unsigned case it must have the form that CalcHash returns
    // without Assina.
    if (Assinado) return VerificarAssinaturaDigest(FCert.get(), md, digest, Hash);
    // The exact digest: a Hash that merely holds it is no match.
    return digest == Hash;
}

}  // namespace pdv

/*
 * Reads names, serial, validity and tax number out of X.509 certificates, moves a certificate and
 * its key in and out of PFX bytes, hands PINs to key devices, and digests streams and verifies
 * signatures. The functions taking a handle turn an empty one into an empty result or an error,
 * then work on the X509 inside it, through the same X509 readers except for the serial and the
 * names, whose text differs. Key and PFX failures raise, while digest and verification report
 * false. Error texts without a code of their own take it from OpenSSL's last error, so several
 * quietly handled failures clear that queue.
 */
#include "fiscal_core/rotinas_certificado.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>

#include "platform/codificacao.h"
#include "platform/texto.h"

namespace pdv {

namespace {

const std::string kPFX = "PFXDataToCertContextWinApi: ";
const std::string kExport = "ExportCertStoreToPFXData: ";

// Being noreturn, it can end a switch case or a catch block below with no break or return after
// it.
[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

std::string Bytes(const unsigned char* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Windows' short names of the X.500 attributes; others print as "OID." and
// the dotted object identifier.
std::string NomeAtributoX500(const ASN1_OBJECT* obj) {
    switch (OBJ_obj2nid(obj)) {
        case NID_commonName:
            return "CN";
        case NID_organizationName:
            return "O";
        case NID_organizationalUnitName:
            return "OU";
        case NID_localityName:
            return "L";
        case NID_stateOrProvinceName:
            return "S";
        case NID_countryName:
            return "C";
        case NID_pkcs9_emailAddress:
            return "E";
        case NID_streetAddress:
            return "STREET";
        case NID_title:
            return "T";
        case NID_givenName:
            return "G";
        case NID_serialNumber:
            return "SERIALNUMBER";
        default:
            break;
    }
    char buf[128];
    // The final 1 asks for the dotted digits even when OpenSSL knows a name for the object. The
    // result is the full length of the text, which may exceed the buffer, or zero or less on
    // failure; the limit of 127 keeps the string inside buf, and a failure leaves just "OID.".
    int n = OBJ_obj2txt(buf, sizeof buf, obj, 1);
    return "OID." + std::string(buf, n > 0 ? static_cast<size_t>(std::min<int>(n, sizeof buf - 1)) : 0);
}

std::string TextoUTF8(const ASN1_STRING* s) {
    unsigned char* out = nullptr;
    // Converts from whatever string type the certificate uses. A negative length means the bytes
    // do not fit their declared type: they are then returned raw, and the queue is cleared so that
    // a later error text does not report this failure.
    int n = ASN1_STRING_to_UTF8(&out, s);
    if (n < 0) {
        ERR_clear_error();
        return Bytes(ASN1_STRING_get0_data(s), static_cast<size_t>(ASN1_STRING_length(s)));
    }
    std::string t = Bytes(out, static_cast<size_t>(n));
    // OpenSSL allocated the buffer, so it goes back through OPENSSL_free once the bytes are
    // copied.
    OPENSSL_free(out);
    return t;
}

// A value goes between double quotes (inner quotes doubled) when it holds a
// character that separates names or starts or ends with a blank.
std::string ValorX500(const std::string& v) {
    // An empty value stays unquoted, and the test for it must come first because front and back
    // need at least one character. Example: the value A "B", C holds a comma and quotes, and
    // becomes "A ""B"", C".
    bool aspas = !v.empty() && (v.front() == ' ' || v.back() == ' ');
    for (char c : v)
        if (std::string(",+=\"<>#;\n\r").find(c) != std::string::npos) aspas = true;
    if (!aspas) return v;
    std::string q = "\"";
    for (char c : v) {
        q += c;
        if (c == '"') q += '"';
    }
    return q + "\"";
}

std::string NomeX500Windows(const X509_NAME* nome) {
    std::string out;
    int ultimo_set = -1;
    for (int i = 0; i < X509_NAME_entry_count(nome); ++i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(nome, i);
        int set = X509_NAME_ENTRY_set(e);
        // Entries with the same set index form one multi-valued name part and are joined by " + ";
        // a new index starts a new part after ", ". With C=BR in set 0 and O=X and CN=Y both in
        // set 1, the result is "C=BR, O=X + CN=Y".
        if (i > 0) out += set == ultimo_set ? " + " : ", ";
        ultimo_set = set;
        out += NomeAtributoX500(X509_NAME_ENTRY_get_object(e)) + "=" +
               ValorX500(TextoUTF8(X509_NAME_ENTRY_get_data(e)));
    }
    return out;
}

// The value of an other name of the subject alternative name, when it is a
// string; ICP-Brasil certificates use several string types.
std::string ValorOutroNome(const OTHERNAME* on) {
    const ASN1_TYPE* v = on->value;
    if (!v) return {};
    // The value is a union, and asn1_string may be read only for string types, so the type is
    // checked first. Types outside this list count as no value, which lets the caller go on to its
    // next source.
    switch (v->type) {
        case V_ASN1_OCTET_STRING:
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_UTF8STRING:
        case V_ASN1_IA5STRING:
            return Bytes(ASN1_STRING_get0_data(v->value.asn1_string),
                         static_cast<size_t>(ASN1_STRING_length(v->value.asn1_string)));
        default:
            return {};
    }
}

// Opens the private key and turns the store's exception into this module's own, with the readable
// text for its code. ExportarDadosPFX does not use it because it must tell a missing key from
// other failures.
PChavePrivada Chave(const PCertContext& cert, const std::string& senha) {
    try {
        return cert->AdquirirChave(senha);
    } catch (const ECertStore& e) {
        Levantar(MsgErroProvedorCripto(e.codigo()));
    }
}

std::string Hex(const unsigned char* p, size_t n) { return ParaHex(Bytes(p, n), true); }

}  // namespace

std::string ErroUltimoComandoHex(std::uint32_t codigo) {
    if (codigo == 0) codigo = ossl::UltimoErro();
    char buf[16];
    // Padded with zeros to eight digits: 1008 gives "000003F0".
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(codigo));
    return buf;
}

std::string MsgErroProvedorCripto(std::uint32_t codigo) {
    // Settled before the switch, so that the case chosen and the number printed by the default
    // text come from the same code.
    if (codigo == 0) codigo = ossl::UltimoErro();
    switch (codigo) {
        case 0x80090019:
            return "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado";
        case 0x80090016:
            return "O recipiente da chave não pôde ser aberto";
        case 0x8009001A:
            return "Estrutura de Chave obtida no Provedor de Criptografia está corrompida";
        default:
            return "Falha em obter Provedor de Criptografia do Certificado. Erro: " +
                   ErroUltimoComandoHex(codigo);
    }
}

// --- X.509 readers -------------------------------------------------------

std::string NumeroSerieX509(const X509* cert) {
    if (!cert) return {};
    const ASN1_INTEGER* s = X509_get0_serialNumber(cert);
    // An ASN1_INTEGER keeps the magnitude apart from the sign, so the zero byte that DER puts
    // before a set top bit is not here: a serial encoded as 00 AB 12 reads as "AB12". Compare
    // serials only with others from the same reader.
    return Hex(ASN1_STRING_get0_data(s), static_cast<size_t>(ASN1_STRING_length(s)));
}

std::string ImpressaoDigitalX509(const X509* cert) {
    if (!cert) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // The digest covers the whole DER certificate; SHA-1 gives 20 bytes, hence 40 hexadecimal
    // digits.
    if (!X509_digest(cert, EVP_sha1(), md, &n)) return {};
    return Hex(md, n);
}

std::string NomeX509(const X509_NAME* nome) {
    if (!nome) return {};
    ossl::BIOPtr bio(BIO_new(BIO_s_mem()));
    // ", " between the parts, short names, stored order; names in other
    // string types (BMPString) come out as UTF-8.
    X509_NAME_print_ex(bio.get(), nome, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
    std::string texto;
    // BIO_gets fills at most 1024 characters and a terminator, so a longer name takes several
    // passes of the loop. The loop ends when the memory BIO is empty and the count is no longer
    // positive.
    char linha[1025];
    int n;
    while ((n = BIO_gets(bio.get(), linha, sizeof linha)) > 0) texto.append(linha, static_cast<size_t>(n));
    return texto;
}

std::string NomeTitularX509(const X509* cert) {
    return cert ? NomeX509(X509_get_subject_name(cert)) : std::string();
}
std::string NomeEmissorX509(const X509* cert) {
    return cert ? NomeX509(X509_get_issuer_name(cert)) : std::string();
}

TDateTime ValidadeX509(const X509* cert) {
    if (!cert) return {};
    std::tm utc{};
    if (!ASN1_TIME_to_tm(X509_get0_notAfter(cert), &utc)) return {};
    // The fields are in UTC, so timegm is needed here; mktime would read them as local time and
    // shift the result. At three hours behind UTC, a certificate ending on 1 January at 02:59:59
    // UTC is reported as ending on 31 December at 23:59:59.
    std::time_t t = timegm(&utc);
    std::tm local{};
    localtime_r(&t, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

std::string CNPJDasExtensoesX509(const X509* cert) {
    if (!cert) return {};
    int crit = -1;
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, &crit, nullptr));
    if (!nomes) {
        // With no names returned, crit tells why: it is negative when there is no single such
        // extension, which is an ordinary empty answer, and 0 or 1 when the extension exists but
        // could not be decoded, which raises.
        if (crit >= 0)
            Levantar("GetCertExtensionName: Falha ao executar \"CryptDecodeObject\". Erro:" +
                     ErroUltimoComandoHex());
        return {};
    }
    // Returns the trimmed value of the first other name with the given object identifier, or ""
    // when there is none. It reads nomes, so it must run before GENERAL_NAMES_free below.
    auto buscar = [&](const char* oid) -> std::string {
        ossl::Liberar<ASN1_OBJECT_free> liberar;
        ASN1_OBJECT* alvo = OBJ_txt2obj(oid, 1);
        std::string achado;
        for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
            const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
            if (g->type == GEN_OTHERNAME && OBJ_cmp(g->d.otherName->type_id, alvo) == 0) {
                achado = Trim(ValorOutroNome(g->d.otherName));
                break;
            }
        }
        liberar(alvo);
        return achado;
    };
    // The company number is tried first and cut to its 14 characters. The personal number is a
    // fallback, taken from position 9, just past the 8 characters of the birth date.
    std::string r = EsquerdaTexto(buscar("2.16.76.1.3.3"), 14);
    // Else the responsible person's data: birth date (8), CPF (11), ...
    if (r.empty()) r = CopiarTexto(buscar("2.16.76.1.3.1"), 9, 11);
    GENERAL_NAMES_free(nomes);
    return r;
}

std::string DERBase64DoX509(const X509* cert) {
    if (!cert) return {};
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, and it must be freed here after
    // the copy.
    int n = i2d_X509(cert, &der);
    if (n <= 0) return {};
    std::string b = Bytes(der, static_cast<size_t>(n));
    OPENSSL_free(der);
    return Base64Encode(b);
}

ossl::X509Ptr X509DeBase64(const std::string& der_base64) {
    std::string der;
    try {
        der = Base64Decode(der_base64);
    } catch (const EConvertError&) {
        return nullptr;
    }
    // d2i_X509 moves the pointer it is given, so it gets a separate one and der stays the owner of
    // the bytes.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    ossl::X509Ptr x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!x) ERR_clear_error();
    return x;
}

// --- handle readers ------------------------------------------------------

std::string NumeroSerieCertificado(const PCertContext& cert) {
    // Keeps the DER form, unlike NumeroSerieX509, so a leading "00" can appear. InfoProvedor
    // builds its container name from this text.
    return cert ? NumeroSerieDER(cert->Certificado()) : std::string();
}

std::string ImpressaoDigitalSHA1(const PCertContext& cert) {
    return cert ? ImpressaoDigitalX509(cert->Certificado()) : std::string();
}

std::string NomeTitular(const PCertContext& cert) {
    // Uses the Windows form built above, not NomeX509: attribute labels and quoting differ, so the
    // two texts should not be compared with each other.
    return cert ? NomeX500Windows(X509_get_subject_name(cert->Certificado())) : std::string();
}

std::string NomeEmissor(const PCertContext& cert) {
    return cert ? NomeX500Windows(X509_get_issuer_name(cert->Certificado())) : std::string();
}

TDateTime ValidadeCertificado(const PCertContext& cert) {
    return cert ? ValidadeX509(cert->Certificado()) : TDateTime();
}

std::string CNPJDasExtensoes(const PCertContext& cert) {
    return cert ? CNPJDasExtensoesX509(cert->Certificado()) : std::string();
}

std::string CertificadoDERBase64(const PCertContext& cert) {
    return cert ? DERBase64DoX509(cert->Certificado()) : std::string();
}

bool ChaveEmHardware(const PCertContext& cert, const std::string& senha) {
    if (!cert) return false;
    return Chave(cert, senha)->EmHardware();
}

TInfoProvedor InfoProvedor(const PCertContext& cert) {
    // Must precede the TemChave test, which goes through the handle.
    if (!cert) Levantar("GetProviderInfo: Erro obtendo BufferSize de \"CERT_KEY_PROV_INFO_PROP_ID\"");
    if (!cert->TemChave()) Levantar("GetProviderInfo: Erro obtendo CERT_KEY_PROV_INFO_PROP_ID");
    return {24, "Microsoft Enhanced RSA and AES Cryptographic Provider",
            "VIVa-" + NumeroSerieCertificado(cert)};
}

// --- PFX ------------------------------------------------------------------

TPFXImportado ImportarDadosPFX(const std::string& dados_pfx, const std::string& senha) {
    TConteudoPKCS12 c;
    // Every outcome but Ok raises, so below the switch the content has been read.
    switch (LerPKCS12(dados_pfx, senha, c)) {
        case TLeituraPKCS12::Ok:
            break;
        case TLeituraPKCS12::NaoEPKCS12:
            Levantar(kPFX + "DadosPFX informado não são válidos");
        case TLeituraPKCS12::SenhaErrada:
            Levantar(kPFX + "Senha informada está errada");
        case TLeituraPKCS12::Falha:
            Levantar(kPFX + "Falha em \"PFXImportCertStore\" Erro: " + ErroUltimoComandoHex());
    }
    TPFXImportado r;
    r.store = std::make_shared<TCertStore>();
    std::vector<ossl::X509Ptr> cadeia;
    // The chain is collected while c.outros still holds its certificates; the last loop moves them
    // out, so this has to come first.
    for (const auto& x : c.outros) cadeia.push_back(ossl::Referenciar(x.get()));
    if (c.certificado && c.chave) {
        r.cert = std::make_shared<TCertContext>(std::move(c.certificado), std::move(cadeia),
                                                FonteChaveDecifrada(std::move(c.chave)));
        r.store->Adicionar(r.cert);
    } else if (c.certificado) {
        // A certificate without its key still enters the store, but r.cert stays empty and the
        // function raises at the end.
        r.store->Adicionar(
            std::make_shared<TCertContext>(std::move(c.certificado), std::move(cadeia), nullptr));
    }
    for (auto& x : c.outros)
        r.store->Adicionar(
            std::make_shared<TCertContext>(std::move(x), std::vector<ossl::X509Ptr>{}, nullptr));
    if (!r.cert) Levantar(kPFX + "Falha ao localizar o Certificado com a Chave Privada.");
    return r;
}

std::string ExportarDadosPFX(const PCertContext& cert, const std::string& senha) {
    if (!cert) return {};
    PChavePrivada chave;
    try {
        chave = cert->AdquirirChave(senha);
    } catch (const ECertStore& e) {
        // A missing key is let through with chave still empty, so the test below reports it with
        // the same exception as a key that cannot be exported. Other store errors raise the
        // provider text.
        if (e.codigo() != CERT_ERRO_SEM_CHAVE) Levantar(MsgErroProvedorCripto(e.codigo()));
    }
    if (!chave || !chave->Exportavel() || !chave->PKey())
        throw DOREvEZaRererevozNoPrivateKey("Certificado não permite Exportar Chave Privada.");

    STACK_OF(X509)* ca = sk_X509_new_null();
    // The stack only borrows the chain's certificates, which still belong to the handle. That is
    // why sk_X509_free is used afterwards: it frees the stack alone, where sk_X509_pop_free would
    // also release the certificates.
    for (const auto& x : cert->Cadeia()) sk_X509_push(ca, x.get());
    PKCS12* p12 =
        PKCS12_create(senha.c_str(), nullptr, chave->PKey(), cert->Certificado(), ca, 0, 0, 0, 0, 0);
    sk_X509_free(ca);
    // Takes ownership before the checks that may throw, so the structure is freed on each way out.
    ossl::PKCS12Ptr guarda(p12);
    if (!p12) Levantar(kExport + "Falha em \"PFXExportCertStoreEx\" Erro: " + ErroUltimoComandoHex());
    unsigned char* der = nullptr;
    int n = i2d_PKCS12(p12, &der);
    if (n <= 0) Levantar(kExport + "Falha em calcular tamanho do buffer. Erro: " + ErroUltimoComandoHex());
    std::string r = Bytes(der, static_cast<size_t>(n));
    OPENSSL_free(der);
    return r;
}

void DefinirPINCartao(const PCertContext& cert, const std::string& pin, bool levantar_outros) {
    if (!cert) return;
    PChavePrivada chave = Chave(cert, pin);
    // Software keys have no device to receive a PIN, so the call ends quietly for them.
    if (!chave->EmHardware()) return;
    const std::uint32_t st = chave->DefinirPIN(pin);
    switch (st) {
        case 0:
        case 1008:
            return;
        case 0x8010006B:
            Levantar("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
        case 0x8010006C:
            Levantar(
                "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi "
                "atingido");
        default:
            // With the flag off, an unlisted status is dropped and the caller sees a normal
            // return.
            if (levantar_outros)
                Levantar("Falha ao Definir PIN do Certificado. Erro: " + ErroUltimoComandoHex(st));
    }
}

// --- digests and signatures ------------------------------------------

bool DigestDoStream(std::istream& s, const EVP_MD* md, std::string& digest) {
    ossl::GarantirProvedores();
    // An earlier read may have left the end-of-file or fail flag set, and seeking does not work on
    // a failed stream.
    s.clear();
    s.seekg(0, std::ios::end);
    const std::streamoff tamanho = s.tellg();
    s.seekg(0);
    ossl::EVP_MD_CTXPtr ctx(EVP_MD_CTX_new());
    if (!ctx || !md || EVP_DigestInit_ex(ctx.get(), md, nullptr) <= 0) return false;
    std::string bloco(32768, '\0');
    std::streamoff lidos = 0;
    while (lidos < tamanho) {
        s.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        // The last block is usually short and sets the stream's fail flag, so the count of bytes
        // is used and not the stream state. A stream of 70000 bytes is digested as 32768, 32768
        // and 4464.
        const std::streamsize n = s.gcount();
        if (n <= 0) break;
        if (EVP_DigestUpdate(ctx.get(), bloco.data(), static_cast<size_t>(n)) <= 0) return false;
        lidos += n;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &n) <= 0) return false;
    // Assigned only on success; after a false return the caller's digest is unchanged.
    digest = Bytes(out, n);
    return true;
}

bool VerificarAssinaturaDigest(const X509* cert, const EVP_MD* md, const std::string& digest,
                               const std::string& assinatura) {
    if (!cert) return false;
    EVP_PKEY* pub = X509_get0_pubkey(cert);
    ossl::EVP_PKEY_CTXPtr ctx(pub ? EVP_PKEY_CTX_new(pub, nullptr) : nullptr);
    bool ok = ctx && EVP_PKEY_verify_init(ctx.get()) > 0;
    // The padding setting exists for RSA keys only; on another key type the call would fail and
    // reject the signature.
    if (ok && EVP_PKEY_get_base_id(pub) == EVP_PKEY_RSA)
        ok = EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0;
    // The digest is already computed, so EVP_PKEY_verify is used and nothing is hashed again; md
    // names the hash that the signature must state. The result is 1 for a match, 0 for a mismatch
    // and negative for an error, so it is compared with 1, not tested as true.
    ok = ok && EVP_PKEY_CTX_set_signature_md(ctx.get(), md) > 0 &&
         EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()),
                         assinatura.size(), reinterpret_cast<const unsigned char*>(digest.data()),
                         digest.size()) == 1;
    if (!ok) ERR_clear_error();
    return ok;
}

}  // namespace pdv

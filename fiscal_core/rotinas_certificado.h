// Routines over one certificate of the store: the texts of key errors, the
// readers of the certificate data, PFX import and export and the smart-card
// PIN. The X.509 readers below them serve both certificate providers.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "fiscal_core/dfe_excecao.h"
#include "platform/cert_store.h"
#include "platform/data_hora.h"

namespace pdv {

// `codigo`, or the thread's last OpenSSL error when it is 0, as 8 upper-case
// hexadecimal digits.
std::string ErroUltimoComandoHex(std::uint32_t codigo = 0);
// The Portuguese text of a key-provider error code (0: the last error).
std::string MsgErroProvedorCripto(std::uint32_t codigo = 0);

// Readers of a certificate handle; an empty handle gives "", 0 or false.
std::string NumeroSerieCertificado(const PCertContext& cert);  // DER form, "00AB..." with the top bit set
std::string ImpressaoDigitalSHA1(const PCertContext& cert);
std::string NomeTitular(const PCertContext& cert);  // Windows X.500 form: "C=BR, O=..., CN=..."
std::string NomeEmissor(const PCertContext& cert);
TDateTime ValidadeCertificado(const PCertContext& cert);  // notAfter in local time
std::string CNPJDasExtensoes(const PCertContext& cert);
std::string CertificadoDERBase64(const PCertContext& cert);
// Whether the private key, opened with `senha`, lives in hardware. Raises
// when the key cannot be opened.
bool ChaveEmHardware(const PCertContext& cert, const std::string& senha);

// The key provider of a store entry: every key of the store answers as the
// enhanced RSA and AES provider (type 24), in a container named after the
// serial. No handle raises W7, a certificate without a key W8.
struct TInfoProvedor {
    int tipo = 0;
    std::string nome;
    std::string container;
};
TInfoProvedor InfoProvedor(const PCertContext& cert);

// Imports PFX bytes into a new memory store; `cert` is its certificate with a
// private key.
struct TPFXImportado {
    std::shared_ptr<TCertStore> store;
    PCertContext cert;
};
TPFXImportado ImportarDadosPFX(const std::string& dados_pfx, const std::string& senha);
// The certificate with its chain and private key (opened with `senha`) as
// PFX bytes protected by `senha`. A key that cannot leave its device raises
// DOREvEZaRererevozNoPrivateKey.
std::string ExportarDadosPFX(const PCertContext& cert, const std::string& senha);
// Hands `pin` to the device that holds the key (an empty PIN clears it).
// Wrong and blocked PINs always raise; other failures only with
// `levantar_outros`.
void DefinirPINCartao(const PCertContext& cert, const std::string& pin, bool levantar_outros);

// X.509 readers of the OpenSSL provider; the handle readers above use them
// where the two agree.
std::string NumeroSerieX509(const X509* cert);  // the magnitude only: "AB..."
std::string ImpressaoDigitalX509(const X509* cert);
std::string NomeX509(const X509_NAME* nome);  // OpenSSL's one-line form, UTF-8
std::string NomeTitularX509(const X509* cert);
std::string NomeEmissorX509(const X509* cert);
TDateTime ValidadeX509(const X509* cert);
std::string CNPJDasExtensoesX509(const X509* cert);
std::string DERBase64DoX509(const X509* cert);
// The certificate of a Base64 DER text; null when the text is none.
ossl::X509Ptr X509DeBase64(const std::string& der_base64);

// Digest of a stream from its start, read in blocks of 32 KiB; false when
// the digest fails.
bool DigestDoStream(std::istream& s, const EVP_MD* md, std::string& digest);
// Whether `assinatura` (PKCS#1 v1.5, most significant byte first) signs
// `digest` made with `md`, under the certificate's public key.
bool VerificarAssinaturaDigest(const X509* cert, const EVP_MD* md, const std::string& digest,
                               const std::string& assinatura);

}  // namespace pdv

// TDFeSSL: the one object through which the fiscal components reach the
// company's certificate, XML signing and schema validation, hashing and the
// HTTPS post of a SOAP request, over three interchangeable providers.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_core/dados_certificado.h"
#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/dfe_ssl_class.h"
#include "fiscal_core/senha_embaralhada.h"
#include "platform/cert_store.h"
#include "platform/tipo_ssl.h"

namespace pdv {

// Element order is the stored integer value.
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum class TSSLHashOutput { outHexa, outBase64, outBinary };

// A certificate serial as stored: without blanks, upper-cased, trimmed.
std::string NormalizarNumeroSerie(const std::string& v);

// Called before signing with a copy of the text; a handler that changes the
// text signs by itself, and its text is the result.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

class TDFeSSL {
  public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Every setting back to its initial value, base-class providers.
    void Clear();

    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode = "",
                        const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                        const std::string& IdAttr = "");
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                             const std::string& infElement = "", const std::string& SignatureNode = "",
                             const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                             const std::string& IdAttr = "");

    // Posts the text to AURL under the process-wide send lock, or on a send
    // thread with a polled deadline when TimeOutPorThread is on.
    std::string Enviar(std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                       const std::string& AMimeType = "");

    // Digest (or, with Assina, the signature of the digest) as upper-case
    // hex, Base64 or raw bytes.
    std::string CalcHash(std::istream* AStream, TSSLDgst Digest,
                         TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    std::string CalcHash(const std::string& BinaryString, TSSLDgst Digest,
                         TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    // A text list hashes as its saved text: each line followed by CR LF.
    std::string CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                         TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                                TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    // Hash is the raw digest, or with Assinado the signature bytes.
    bool ValidarHash(std::istream* AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado = false);
    bool ValidarHash(const std::string& BinaryString, TSSLDgst Digest, const std::string& Hash,
                     bool Assinado = false);
    bool ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, const std::string& Hash,
                     bool Assinado = false);
    // HMAC (RFC 2104) over the digest, as raw bytes.
    std::string CalcHMAC(const std::string& BinaryString, const std::string& AKey, TSSLDgst Digest);

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    // The serial chosen (the certificate is then loaded), "" on a cancel.
    std::string SelecionarCertificado();
    void LerCertificadosStore();
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
    // Raises when a document's CNPJ is not valid or is not the certificate
    // holder's company.
    void ValidarCNPJCertificado(const std::string& CNPJDocumento);

    // Certificate data, loading the certificate when needed.
    bool CertificadoLido() const { return FSSLCryptClass->CertificadoLido(); }
    PCertContext CertContextWinApi() { return FSSLCryptClass->ObterCertContextWinApi(); }
    std::string CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
    TDateTime CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
    std::string CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
    std::string CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
    std::string CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
    std::string CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
    std::string CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
    TSSLTipoCertificado CertTipo() { return FSSLCryptClass->CertTipo(); }
    TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
    TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

    // Settings.
    TDFeSSLAntesDeAssinar AntesDeAssinar;
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& v);
    const std::string& NameSpaceURI() const { return FNameSpaceURI; }
    void SetNameSpaceURI(const std::string& v) { FNameSpaceURI = v; }
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& v);
    std::string Senha() const;
    void SetSenha(const std::string& v);
    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& v) { FProxyHost = v; }
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& v) { FProxyPort = v; }
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& v) { FProxyUser = v; }
    const std::string& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string& v) { FProxyPass = v; }
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType v) { FSSLType = v; }
    TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
    void SetStoreLocation(TSSLStoreLocation v) { FStoreLocation = v; }
    const std::string& StoreName() const { return FStoreName; }
    void SetStoreName(const std::string& v) { FStoreName = v; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v) { FTimeOut = v; }
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool v) { FTimeOutPorThread = v; }
    bool UseCertificateHTTP() const { return FUseCertificateHTTP; }
    void SetUseCertificateHTTP(bool v) { FUseCertificateHTTP = v; }
    TSSLDgst SSLDgst() const { return FSSLDgst; }
    void SetSSLDgst(TSSLDgst v) { FSSLDgst = v; }

    TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }
    // Hand the facade a provider of the caller's making (simulated peers,
    // tests); the library choice stays as it is.
    void TrocarSSLHttpClass(std::unique_ptr<TDFeSSLHttpClass> p) { FSSLHttpClass = std::move(p); }
    void TrocarSSLXmlSignClass(std::unique_ptr<TDFeSSLXmlSignClass> p) { FSSLXmlSignClass = std::move(p); }

  private:
    void ApagarSenha();

    std::string FArquivoPFX;
    std::string FDadosPFX;
    std::string FNameSpaceURI;
    std::string FNumeroSerie;
    std::string FProxyHost, FProxyPass, FProxyPort, FProxyUser;
    TSenhaEmbaralhada FSenha;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    TSSLType FSSLType = TSSLType::LT_all;
    TSSLStoreLocation FStoreLocation = TSSLStoreLocation::slCurrentUser;
    std::string FStoreName = "My";
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    bool FUseCertificateHTTP = true;
    TSSLDgst FSSLDgst = TSSLDgst::dgstSHA1;
};

}  // namespace pdv

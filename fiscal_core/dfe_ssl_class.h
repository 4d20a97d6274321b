// The three provider base classes of the facade TDFeSSL: certificate and
// crypto, HTTP transport, XML signer and validator. Each operation a provider
// does not offer raises its message naming the class.
#pragma once

#include <istream>
#include <memory>
#include <string>

#include "fiscal_core/dados_certificado.h"
#include "fiscal_core/dfe_excecao.h"
#include "platform/cert_store.h"

namespace pdv {

class TDFeSSL;

// The element name of a digest ("dgstSHA256").
std::string NomeDgst(TSSLDgst d);

// The facade's password in clear for the length of one operation; the copy
// is wiped when it goes.
class TSenhaEmUso {
  public:
    explicit TSenhaEmUso(std::string senha) : senha_(std::move(senha)) {}
    ~TSenhaEmUso();
    TSenhaEmUso(const TSenhaEmUso&) = delete;
    TSenhaEmUso& operator=(const TSenhaEmUso&) = delete;
    const std::string& operator*() const { return senha_; }

  private:
    std::string senha_;
};

class TDFeSSLCryptClass {
  public:
    explicit TDFeSSLCryptClass(TDFeSSL* ADFeSSL);
    virtual ~TDFeSSLCryptClass() = default;
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    virtual const char* NomeClasse() const { return "TDFeSSLCryptClass"; }

    // The certificate handle for the store-based transports; none here.
    virtual PCertContext ObterCertContextWinApi() { return nullptr; }
    // PFX bytes of the loaded certificate; here the facade's DadosPFX.
    virtual std::string ObterCertPFXData();
    virtual void Clear();
    // Digest of the stream from its start, or with `Assina` its signature
    // with the certificate's key (most significant byte first).
    virtual std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina);
    virtual bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado);
    virtual void CarregarCertificado();
    virtual void DescarregarCertificado();
    // The serial number chosen, "" when the choice was cancelled.
    virtual std::string SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

    void CarregarCertificadoSeNecessario();
    bool CertificadoLido() const { return FpCertificadoLido; }
    TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
    TListaCertificados& ListaCertificados() { return FpListaCertificados; }

    // Readers that load the certificate first when its data is still empty.
    std::string CertNumeroSerie();
    std::string CertIssuerName();
    std::string CertCertificadora();
    TDateTime CertDataVenc();
    std::string CertSubjectName();
    std::string CertRazaoSocial();
    std::string CertCNPJ();
    TSSLTipoCertificado CertTipo();

  protected:
    [[noreturn]] void NaoSuportado(const std::string& operacao) const;
    TSenhaEmUso Senha() const;
    void GarantirDadosCertificado();

    TDFeSSL* FpDFeSSL;
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
    bool FpCertificadoLido = false;
};

class TDFeSSLHttpClass {
  public:
    explicit TDFeSSLHttpClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
    virtual ~TDFeSSLHttpClass() = default;
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual const char* NomeClasse() const { return "TDFeSSLHttpClass"; }
    // A new transport of the same class for `ADFeSSL` (the send thread's).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL* ADFeSSL) const;

    virtual int HTTPResultCode() const { return 0; }
    virtual int InternalErrorCode() const { return 0; }
    virtual void ConfigurarHTTP(const std::string& AURL, const std::string& ASoapAction,
                                const std::string& AMimeType);
    virtual std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                               const std::string& ASoapAction, const std::string& AMimeType);
    // Stops a running send (called from another thread).
    virtual void Abortar() {}

  protected:
    TDFeSSL* FpDFeSSL;
};

class TDFeSSLXmlSignClass {
  public:
    explicit TDFeSSLXmlSignClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
    virtual ~TDFeSSLXmlSignClass() = default;
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual const char* NomeClasse() const { return "TDFeSSLXmlSignClass"; }

    virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                const std::string& infElement, const std::string& SignatureNode,
                                const std::string& SelectionNamespaces, const std::string& IdSignature,
                                const std::string& IdAttr);
    virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                     const std::string& infElement, const std::string& SignatureNode,
                                     const std::string& SelectionNamespaces, const std::string& IdSignature,
                                     const std::string& IdAttr);

    // The digest of the first SignatureMethod of a signed text.
    static TSSLDgst ObterDigestDaAssinatura(const std::string& ConteudoXML);

    // The text up to the last end tag of docElement, the signature template
    // for the element's Id (with the facade's digest, and X509Data when
    // asked), then that end tag and nothing after it.
    std::string IncluirModeloAssinatura(const std::string& ConteudoXML, bool AddX509Data,
                                        const std::string& docElement, const std::string& IdSignature = "",
                                        const std::string& IdAttr = "");
    // A signer's output made even: a declaration other than UTF-8 dropped,
    // line breaks removed outside the signed element, the certificate element
    // rebuilt with X509Certificate (or only the last one kept), and no blanks
    // from the last SignatureValue to the next </KeyInfo>.
    static std::string NormalizarXMLAssinado(const std::string& ConteudoXML,
                                             const std::string& X509Certificate);

  protected:
    TDFeSSL* FpDFeSSL;
};

}  // namespace pdv

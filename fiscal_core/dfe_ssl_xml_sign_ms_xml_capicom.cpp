/*
 * Signs with MSXML using the key of the certificate the CAPICOM provider holds: PrepararAssinatura
 * of the base signer supplies the document and its signature element, and the CAPICOM certificate
 * supplies the provider and container names.
 */
#include "fiscal_core/dfe_ssl_xml_sign_ms_xml_capicom.h"

#include "fiscal_core/dfe_capicom.h"
#include "fiscal_core/dfe_ssl.h"
#include "platform/com.h"

namespace pdv {

namespace {

[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

}  // namespace

std::string TDFeSSLXmlSignMsXmlCapicom::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                                const std::string&, const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string& IdSignature, const std::string& IdAttr) {
    // A failed initialisation is not raised here: the provider's load says so.
    const TUsoCOM com;
    // The pointer form of the cast gives null for another provider, so the configuration error is
    // raised before a certificate is loaded.
    auto* capicom = dynamic_cast<TDFeCapicom*>(&FpDFeSSL->SSLCryptClass());
    if (!capicom) Levantar("Erro de configuração. SSLCryptClass não é TDFeCapicom");
    FpDFeSSL->CarregarCertificadoSeNecessario();
    TPreparo p;
    PrepararAssinatura(p, ConteudoXML, docElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr,
                       "É preciso carregar o template antes de assinar.");

    p.dsig->setStore(capicom->Store());
    msxml::PXMLDSigKey chave;
    // A missing certificate and a null key meet in the same error below; an exception from
    // createKeyFromCSP goes to the caller, with no second provider tried.
    if (capicom->Certificado()) {
        const capicom::TChavePrivadaInfo info = capicom->Certificado()->PrivateKey();
        chave = p.dsig->createKeyFromCSP(info.ProviderType, info.ProviderName, info.ContainerName, 0);
    }
    if (!chave) Levantar("Erro ao criar a chave do CSP.");
    if (!p.dsig->sign(chave, msxml::CERTIFICATES)) Levantar("Assinatura Falhou.");
    return NormalizarXMLAssinado(p.doc.xml(), "");
}

}  // namespace pdv

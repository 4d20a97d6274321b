// TDFeSSLXmlSignMsXml: the XML signer and schema validator of the facade over
// the MSXML objects. The signature element comes from the signer base's
// template and is completed by the digital-signature object with the key of
// the loaded certificate's key container.
#pragma once

#include <string>

#include "fiscal_core/dfe_ssl_class.h"
#include "fiscal_core/msxml.h"

namespace pdv {

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass {
  public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
    const char* NomeClasse() const override { return "TDFeSSLXmlSignMsXml"; }

    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode,
                        const std::string& SelectionNamespaces, const std::string& IdSignature,
                        const std::string& IdAttr) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr) override;

    // The default node ".//ds:Signature"; the ds declaration first in the
    // namespaces.
    static void AjustarParametrosMsXml(std::string& SignatureNode, std::string& SelectionNamespaces);

  protected:
    // The document loaded with the template where it needs one, and the
    // signature object on the node SignatureNode selects (`msgSemNo` when
    // none).
    struct TPreparo {
        msxml::TDOMDocument doc;
        std::unique_ptr<msxml::TXMLDigitalSignature> dsig;
    };
    void PrepararAssinatura(TPreparo& p, const std::string& ConteudoXML, const std::string& docElement,
                            std::string SignatureNode, std::string SelectionNamespaces,
                            const std::string& IdSignature, const std::string& IdAttr,
                            const std::string& msgSemNo);
};

}  // namespace pdv

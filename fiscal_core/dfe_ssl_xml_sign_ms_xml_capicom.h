// TDFeSSLXmlSignMsXmlCapicom: the MSXML signer with the key of the CAPICOM
// provider's certificate, found through its memory store.
#pragma once

#include "fiscal_core/dfe_ssl_xml_sign_ms_xml.h"

namespace pdv {

class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml {
  public:
    using TDFeSSLXmlSignMsXml::TDFeSSLXmlSignMsXml;
    const char* NomeClasse() const override { return "TDFeSSLXmlSignMsXmlCapicom"; }

    // Raises unless the facade's certificate provider is TDFeCapicom.
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode,
                        const std::string& SelectionNamespaces, const std::string& IdSignature,
                        const std::string& IdAttr) override;
};

}  // namespace pdv

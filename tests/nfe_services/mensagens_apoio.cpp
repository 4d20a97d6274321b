/*
 * Signs a message with the core signer and has the external xmlsec1 program judge the signature,
 * so the signer's output is not checked by its own code.
 */
#include "mensagens_apoio.h"

#include <gtest/gtest.h>

#include "fiscal_core/dfe_ssl.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"

namespace pdv::test {

std::string AssinarComNucleo(const std::string& xml, const std::string& docElement,
                             const std::string& infElement) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSenha(Senha());
    ssl.SetDadosPFX(Pfx());
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    return ssl.Assinar(xml, docElement, infElement);
}

void ConferirAssinaturaDe(const std::string& xml, const std::string& infElement) {
    std::string saida;
    // Without a DTD, xmlsec1 must be told which element's Id attribute the signature's reference
    // points to.
    const int status = RodarSobreXml(
        xml, "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() + "' --id-attr:Id " + infElement,
        "", &saida);
    EXPECT_EQ(status, 0) << saida << "\n" << xml;
}

}  // namespace pdv::test

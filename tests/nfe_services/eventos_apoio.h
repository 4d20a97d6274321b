// What the event suites share: signing an event through the core signer with
// the company certificate, and the independent checks of xmllint and xmlsec1.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fiscal_core/dfe_ssl.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"

namespace pdv::test {

// The event element of the text signed by its infEvento Id.
inline std::string AssinarEvento(const std::string& xml) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSenha(Senha());
    ssl.SetDadosPFX(Pfx());
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    return ssl.Assinar(xml, "evento", "infEvento");
}

// xmlsec1 must verify the text's signature against the test CA.
inline void ConferirAssinaturaEvento(const std::string& xml) {
    std::string saida;
    EXPECT_EQ(RodarSobreXml(xml, "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() +
                                     "' --id-attr:Id infEvento",
                            "", &saida),
              0)
        << saida << "\n" << xml;
}

// xmllint must accept the text against a schema of the events package.
inline void ConferirSchemaEvento(const std::string& xml, const std::string& arquivo) {
    ConferirXml(xml, "--schema '" + CaminhoSchema("events/" + arquivo) + "'");
}

}  // namespace pdv::test

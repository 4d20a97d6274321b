// What the event suites share: signing an event through the core signer with
// the company certificate, and the independent checks of xmllint and xmlsec1.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/fuso_horario.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"

namespace pdv::test {

// The offsets of the states' table while it lives (the shared setting is
// put back afterwards).
class FusoDosEstados {
  public:
    FusoDosEstados() {
        salvo_.Assign(TimeZoneConfPadrao());
        TimeZoneConfPadrao().DefinirModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    }
    ~FusoDosEstados() { TimeZoneConfPadrao().Assign(salvo_); }
    FusoDosEstados(const FusoDosEstados&) = delete;
    FusoDosEstados& operator=(const FusoDosEstados&) = delete;

  private:
    TTimeZoneConf salvo_;
};

// The text with its (first) evento element signed by the infEvento Id, as
// the event client signs each event: the element alone, put back in place.
inline std::string AssinarEvento(const std::string& xml) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSenha(Senha());
    ssl.SetDadosPFX(Pfx());
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    const std::size_t inicio = xml.find("<evento "), fim = xml.find("</evento>");
    if (inicio == std::string::npos || fim == std::string::npos)
        return ssl.Assinar(xml, "evento", "infEvento");
    std::string assinado = ssl.Assinar(xml.substr(inicio, fim + 9 - inicio), "evento", "infEvento");
    if (assinado.rfind("<?xml", 0) == 0) assinado.erase(0, assinado.find("?>") + 2);
    while (!assinado.empty() && (assinado.front() == '\n' || assinado.front() == '\r')) assinado.erase(0, 1);
    while (!assinado.empty() && (assinado.back() == '\n' || assinado.back() == '\r')) assinado.pop_back();
    return xml.substr(0, inicio) + assinado + xml.substr(fim + 9);
}

// xmlsec1 must verify the text's signature against the test CA.
inline void ConferirAssinaturaEvento(const std::string& xml) {
    std::string saida;
    EXPECT_EQ(
        RodarSobreXml(
            xml, "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() + "' --id-attr:Id infEvento",
            "", &saida),
        0)
        << saida << "\n"
        << xml;
}

// xmllint must accept the text against a schema of the events package.
inline void ConferirSchemaEvento(const std::string& xml, const std::string& arquivo) {
    ConferirXml(xml, "--schema '" + CaminhoSchema("events/" + arquivo) + "'");
}

}  // namespace pdv::test

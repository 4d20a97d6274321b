// The POS road with an A3 certificate: the company certificate on the
// per-run SoftHSM2 token, chosen by serial number, signing the NFC-e and
// authenticating the TLS connections to the simulated tax authority with the
// token's key.
#include <gtest/gtest.h>

#include "fiscal_core/texto_xml.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/web_services.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/nfe_services/nfe_sefaz_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

class CertificadoA3 : public NFeComSefaz {
  protected:
    CertificadoA3() {
        NomearModulosPKCS11(app_.path(), {kModuloSoftHSM});
        auto& c = nfe_.Configuracoes();
        c.Geral().SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        c.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        c.Certificados().SetDadosPFX("");
        c.Certificados().SetNumeroSerie(LerComOpenSSL(Cert("company.crt")).serial);
        c.Certificados().SetSenha(PinToken());
    }
};

TEST_F(CertificadoA3, SignsSendsAndQueriesWithTheTokensKey) {
    ASSERT_TRUE(nfe_.WebServices().StatusServico().Executar()) << nfe_.WebServices().StatusServico().Msg();
    EXPECT_EQ(nfe_.SSL().CertTipo(), TSSLTipoCertificado::tpcA3);

    NotaFiscal& n = NovaNFCe(nfe_);
    n.NFe().Ide.nNF = 501;
    n.Assinar();
    n.Validar();
    ASSERT_TRUE(nfe_.Enviar("1", false, true));
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
    const std::string nfe = "<NFe" + TextoEntreMarcas(n.XMLOriginal(), "<NFe", "</NFe>") + "</NFe>";
    std::string saida;
    EXPECT_EQ(RodarSobreXml(
                  nfe, "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() + "' --id-attr:Id infNFe",
                  "", &saida),
              0)
        << saida;

    // Every connection presented the token's certificate.
    const auto diario = Diario();
    ASSERT_GE(diario.size(), 2u);
    for (const auto& e : diario) {
        EXPECT_EQ(e["certificado.cnpj"], kCNPJCertificado) << e["servico"];
        EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());
    }
    // The PIN is in none of the files the program wrote.
    for (const std::string& arquivo : ArquivosEm(App())) {
        if (arquivo.find("/CERTIFICADOS/") == std::string::npos) {
            EXPECT_EQ(ReadFile(arquivo).find(PinToken()), std::string::npos) << arquivo;
        }
    }
}

}  // namespace
}  // namespace pdv

// The CAPICOM configurations end to end: the company certificate taken from
// the folder store by its serial, an NFC-e signed by the MSXML signer with
// CAPICOM's key, validated, checked, sent to the simulated authority through
// each configuration's transport and its answer applied.
#include <gtest/gtest.h>

#include "fiscal_core/rotinas_certificado.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/web_services.h"
#include "tests/nfe_services/mensagens_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/nfe_services/nfe_sefaz_teste.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// Runs once per SSL library value; the constructor moves the inherited component from certificate
// data to a certificate looked up by serial number.
class CapicomFimAFim : public NFeComSefaz, public ::testing::WithParamInterface<TSSLLib> {
  protected:
    CapicomFimAFim() {
        const TPFXImportado imp = ImportarDadosPFX(Pfx(), Senha());
        // The serial returned for the stored certificate is the one configured below, so the
        // lookup must find this entry.
        const std::string serie =
            TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(), *imp.cert);
        auto& c = nfe_.Configuracoes();
        c.Geral().SetSSLLib(GetParam());
        c.Certificados().SetDadosPFX("");
        c.Certificados().SetNumeroSerie(serie);
    }

    // As a member, it is constructed before the constructor's body runs, hence before the
    // certificate is stored.
    StoresTemporarios stores_;
};

TEST_P(CapicomFimAFim, SignedValidatedAndAuthorised) {
    TDFeSSL& ssl = nfe_.SSL();
    // Both configurations share the cryptography and signer classes; only the HTTP transport
    // differs.
    EXPECT_STREQ(ssl.SSLCryptClass().NomeClasse(), "TDFeCapicom");
    EXPECT_STREQ(ssl.SSLXmlSignClass().NomeClasse(), "TDFeSSLXmlSignMsXmlCapicom");
    EXPECT_STREQ(ssl.SSLHttpClass().NomeClasse(),
                 GetParam() == TSSLLib::libCapicom ? "TDFeHttpWinHttp" : "TDFeHttpIndy");

    NotaFiscal& n = NovaNFCe(nfe_);
    // Each configuration issues its own number, 401 or 402, so the two runs do not send the same
    // one.
    n.NFe().Ide.nNF = GetParam() == TSSLLib::libCapicom ? 401 : 402;
    n.Assinar();
    n.Validar();
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
    ConferirAssinaturaDe(n.XMLAssinado(), "infNFe");

    ASSERT_TRUE(nfe_.WebServices().Envia("1", true));
    const auto d = Diario();
    // Exactly one request must have been recorded; stopping here otherwise also protects the d[0]
    // reads below.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].TudoOk()) << ::testing::PrintToString(d[0].Verificacoes());
    // Looks for the signature check by name, so the test fails too if that check is absent from
    // the list.
    EXPECT_NE(::testing::PrintToString(d[0].Verificacoes()).find("assinatura=true"), std::string::npos);
    EXPECT_EQ(d[0]["certificado.cnpj"], kCNPJCertificado);
    EXPECT_EQ(nfe_.WebServices().Enviar().cStat(), 100);
    // The status must reach the document itself, not just the service's result.
    EXPECT_EQ(n.NFe().procNFe.cStat, 100);
}

INSTANTIATE_TEST_SUITE_P(SSLLib, CapicomFimAFim,
                         ::testing::Values(TSSLLib::libCapicom, TSSLLib::libCapicomSoap),
                         [](const auto& info) {
                             // GoogleTest needs these suffixes unique and made of letters, digits
                             // or underscores.
                             return std::string(info.param == TSSLLib::libCapicom ? "libCapicom"
                                                                                  : "libCapicomSoap");
                         });

}  // namespace
}  // namespace pdv

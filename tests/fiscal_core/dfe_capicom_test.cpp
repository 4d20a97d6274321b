// The CAPICOM certificate provider over the CAPICOM stand-in: its loads by
// serial and by file, its refusals and messages, its selection and the CNPJ
// it reads from the formatted extensions.
#include "fiscal_core/dfe_capicom.h"

#include <gtest/gtest.h>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/com.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// Puts the certificate, with its PFX bytes, in the current user's "My" store. The tests that call
// it declare a StoresTemporarios first.
void ImportarNoStore(const std::string& prefixo) {
    TPFXImportado imp = ImportarDadosPFX(Pfx(prefixo), Senha());
    TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(prefixo), *imp.cert);
}

// The serial as the providers report it. DER puts a zero byte before a positive integer whose top
// bit is set, so a serial starting "9A" becomes "009A" and one starting "7F" stays. The letters A
// to F compare above '8' too, which upper or lower case does not change.
std::string Serie(const std::string& prefixo) {
    const std::string s = LerComOpenSSL(Cert(prefixo + ".crt")).serial;
    return (s[0] >= '8' ? "00" : "") + s;
}

// The cast is to a reference, so it throws std::bad_cast if the session's provider is not the
// CAPICOM one.
TDFeCapicom& Capicom(TDFeSSL& ssl) { return dynamic_cast<TDFeCapicom&>(ssl.SSLCryptClass()); }

TEST(Capicom, LoadsBySerialAndByFileWithTheWindowsProvidersData) {
    StoresTemporarios stores;
    ImportarNoStore("company");
    ImportarNoStore("top-serial");
    for (const char* prefixo : {"company", "top-serial"}) {
        SCOPED_TRACE(prefixo);
        TDFeSSL win, cap;
        win.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        cap.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        // Both sessions get the same password and serial, so a difference in the data below can
        // come only from the provider.
        for (TDFeSSL* s : {&win, &cap}) {
            s->SetSenha(Senha());
            s->SetNumeroSerie(Serie(prefixo));
            s->CarregarCertificado();
        }
        const TDadosCertificado &w = win.DadosCertificado(), &c = cap.DadosCertificado();
        EXPECT_EQ(c.NumeroSerie(), w.NumeroSerie());
        EXPECT_EQ(c.SubjectName(), w.SubjectName());
        EXPECT_EQ(c.RazaoSocial(), w.RazaoSocial());
        EXPECT_EQ(c.CNPJ(), w.CNPJ());
        EXPECT_EQ(c.IssuerName(), w.IssuerName());
        EXPECT_EQ(c.Certificadora(), w.Certificadora());
        EXPECT_EQ(c.DataVenc(), w.DataVenc());
        EXPECT_EQ(c.ThumbPrint(), w.ThumbPrint());
        EXPECT_EQ(c.DERBase64(), w.DERBase64());
        EXPECT_EQ(c.Tipo(), TSSLTipoCertificado::tpcA1);
        EXPECT_TRUE(cap.CertificadoLido());
        // The CAPICOM handle, alone in its memory store.
        TDFeCapicom& p = Capicom(cap);
        ASSERT_TRUE(p.Certificado());
        EXPECT_EQ(p.Certificado()->SerialNumber(), w.NumeroSerie());
        ASSERT_TRUE(p.Store());
        EXPECT_EQ(p.Store()->Nome(), "VIVaStore");
        // The loaded certificate must be the only one in the memory store, not one among those of
        // the user's store. Item counts from 1.
        ASSERT_EQ(p.Store()->Count(), 1);
        EXPECT_EQ(p.Store()->Item(1), p.Certificado());
        // Back at zero, so the load has undone each COM initialisation it made.
        EXPECT_EQ(NivelCOM(), 0);
    }

    TDFeSSL cap;
    cap.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    cap.SetSenha(Senha());
    cap.SetArquivoPFX(Cert("company.p12").string());
    // No CarregarCertificado came before: asking for the serial is enough to load from the
    // configured file.
    EXPECT_EQ(cap.CertNumeroSerie(), Serie("company"));
    EXPECT_EQ(cap.CertCNPJ(), "12345678000195");
    EXPECT_EQ(Capicom(cap).Certificado()->PrivateKey().ProviderType, 24);
    // Unloading must release the CAPICOM certificate and its store together.
    cap.DescarregarCertificado();
    EXPECT_FALSE(Capicom(cap).Certificado());
    EXPECT_FALSE(Capicom(cap).Store());
}

TEST(Capicom, Messages) {
    StoresTemporarios stores;
    ImportarNoStore("company");
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    ssl.SetSenha(Senha());

    // Nothing configured: the Windows part answers first.
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX ou NumeroSerie não especificados !");

    // PFX bytes: the Windows part loads, CAPICOM refuses.
    ssl.SetDadosPFX(Pfx("company"));
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\nUtilize \"NumeroSerie\" ou "
              "\"ArquivoPFX\"");
    EXPECT_FALSE(ssl.CertificadoLido());
    // Without the bytes, the next loads go by the serial set below.
    ssl.SetDadosPFX("");

    // A serial the Windows part finds and CAPICOM does not see.
    ssl.SetNumeroSerie(Serie("company"));
    // The filter hides every certificate from the CAPICOM store only, so the Windows part still
    // finds the serial. It is set on the class and not on `ssl`, so it must be removed before a
    // later load can succeed.
    capicom::TStore::DefinirVisao([](const PCertContext&) { return false; });
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Certificado Digital não encontrado!");
    capicom::TStore::DefinirVisao(nullptr);
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(NivelCOM(), 0);

    // The serial stays configured through the failure, and the same session loads once COM works
    // again.
    DefinirFalhaCOM(true);
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Erro ao inicializar biblioteca COM");
    DefinirFalhaCOM(false);
    ssl.CarregarCertificado();
    EXPECT_TRUE(ssl.CertificadoLido());

    // Already initialised by the caller: initialised and undone once more.
    ASSERT_EQ(CoInitialize(), S_OK);
    ssl.CarregarCertificado();
    // The one level left belongs to the CoInitialize of this test. A load that undid too much
    // would give 0, and one that left its own behind would give 2.
    EXPECT_EQ(NivelCOM(), 1);
    CoUninitialize();
}

TEST(Capicom, SelectionCancelKeepsTheLoadedCertificate) {
    StoresTemporarios stores;
    ImportarNoStore("company");
    ImportarNoStore("top-serial");
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    ssl.SetSenha(Senha());
    ssl.SetNumeroSerie(Serie("company"));
    ssl.CarregarCertificado();

    std::string titulo, texto;
    std::vector<std::string> series;
    // An empty choice means cancel. The dialog below captures it by reference, so giving it a
    // value later changes the answer without installing the dialog again.
    std::optional<int> escolha;
    DefinirDialogoSelecaoCertificado(
        [&](const TListaCertificados& l, const std::string& t, const std::string& x) {
            titulo = t;
            texto = x;
            series.clear();
            for (const auto& d : l) series.push_back(d.NumeroSerie());
            return escolha;
        });
    // The first call cancels: it returns an empty serial, yet the dialog has recorded its texts
    // and the two certificates offered.
    EXPECT_EQ(ssl.SelecionarCertificado(), "");
    EXPECT_EQ(titulo, "Certificado(s) Digital(is) disponível(is)");
    EXPECT_EQ(texto, "Selecione o Certificado Digital para uso no aplicativo");
    EXPECT_EQ(series.size(), 2u);
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.DadosCertificado().NumeroSerie(), Serie("company"));

    // The order of the list is not assumed. The answer is an index from 0, and with two entries
    // the certificate is at 1 if it is not at 0.
    escolha = series[0] == Serie("top-serial") ? 0 : 1;
    EXPECT_EQ(ssl.SelecionarCertificado(), Serie("top-serial"));
    EXPECT_EQ(ssl.NumeroSerie(), Serie("top-serial"));
    // The dialog refers to local variables of this test, so it must be removed before they go out
    // of scope.
    DefinirDialogoSelecaoCertificado(nullptr);
}

TEST(Capicom, CnpjFromTheFormattedExtensions) {
    // These load from files, so no certificate store has to be prepared.
    for (const char* prefixo : {"company", "san-printable", "san-octet", "san-cpf", "san-none"}) {
        SCOPED_TRACE(prefixo);
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        ssl.SetSenha(Senha());
        ssl.SetArquivoPFX(Cert(std::string(prefixo) + ".p12").string());
        ssl.CarregarCertificado();
        // For "san-cpf" and "san-none" the reader must give an empty string, not fail.
        const std::string esperado =
            std::string(prefixo) == "san-cpf" || std::string(prefixo) == "san-none" ? "" : "12345678000195";
        EXPECT_EQ(Capicom(ssl).CNPJDasExtensoesCapicom(), esperado);
    }
    // The line it reads: the other name's DER bytes as hex pairs.
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    ssl.SetSenha(Senha());
    ssl.SetArquivoPFX(Cert("san-printable.p12").string());
    ssl.CarregarCertificado();
    const auto& c = *Capicom(ssl).Certificado();
    bool achou = false;
    for (int i = 1; i <= c.ExtensionsCount(); ++i)
        if (c.Extension(i).OID == "2.5.29.17") {
            achou = true;
            EXPECT_NE(c.Extension(i).EncodedDataFormatado.find(
                          "2.16.76.1.3.3=13 0e 31 32 33 34 35 36 37 38 30 30 30 31 39 35"),
                      std::string::npos)
                << c.Extension(i).EncodedDataFormatado;
        }
    EXPECT_TRUE(achou);
}

}  // namespace
}  // namespace pdv

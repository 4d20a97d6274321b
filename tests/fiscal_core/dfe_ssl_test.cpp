/*
 * Checks the TDFeSSL facade from certificate data and provider choice to signing, digest lookup
 * and sending. A signer double and a transport double, installed through the facade's Trocar
 * methods, stand where the test needs to see what reaches those layers; the certificate tests load
 * real test PFX data. All transport doubles of a test share one TRegistroEnvios, whose mutex and
 * condition variable are the meeting point between the test and the sending threads. The deadline
 * tests also install a test clock, and its sleep hook waits until the transport has been entered,
 * so their outcome does not hang on thread scheduling.
 */
#include "fiscal_core/dfe_ssl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "fiscal_core/dfe_send_thread.h"
#include "fiscal_core/viva_validador.h"
#include "platform/relogio.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// Fixes the exception type, so that a test compares the message text alone.
std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }
using Clock = std::chrono::steady_clock;

// --- doubles -------------------------------------------------------------

class TSignerDuplo : public TDFeSSLXmlSignClass {
  public:
    TSignerDuplo(TDFeSSL* ssl, std::string resposta)
        : TDFeSSLXmlSignClass(ssl), resposta_(std::move(resposta)) {}
    const char* NomeClasse() const override { return "TSignerDuplo"; }
    // Ignores the document and all options. The fixed answer lets a test tell text that came from
    // the signer apart from text that the facade added or kept.
    std::string Assinar(const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::string&, const std::string&, const std::string&) override {
        ++chamadas;
        return resposta_;
    }
    // Puts the schema path in MsgErro although it returns true, so a test can see which path
    // arrived and that the facade hands the message on even after success.
    bool Validar(const std::string&, const std::string& ArqSchema, std::string& MsgErro) override {
        MsgErro = "validado com " + ArqSchema;
        return true;
    }
    // Tells whether the facade reached the signer at all, which the returned text alone cannot
    // show when a handler supplies the result.
    int chamadas = 0;

  private:
    std::string resposta_;
};

// What every transport made from one double shares: its calls' times, and
// a gate that holds each call until the test opens it.
struct TRegistroEnvios {
    // Guards the fields below, which the test and the sending threads both touch; espera is the
    // exception.
    std::mutex mutex;
    std::condition_variable cv;
    // Entry and exit time of each call, appended when the call finishes, so the order is that of
    // finishing and not of starting.
    std::vector<std::pair<Clock::time_point, Clock::time_point>> chamadas;
    // Read without the mutex, so it must be set before the first send starts.
    std::chrono::milliseconds espera{0};
    // Open by default: a call then passes straight through. A test that closes it must call Abrir
    // later, or the held call never ends.
    bool portao_aberto = true;
    bool falhar = false;
    int abortados = 0;
    // Counted on arrival, before the delay and the gate. With terminados it separates "the
    // transport was called" from "the call is over".
    int entradas = 0;
    // Counts failed calls too, as it is raised before the double throws.
    int terminados = 0;
    std::string resposta = "<resposta/>";

    // Lets go all held calls at once and leaves the gate open for later ones.
    void Abrir() {
        std::lock_guard<std::mutex> l(mutex);
        portao_aberto = true;
        cv.notify_all();
    }
    // The limit is ten seconds of real time, not of the test clock, so a call that never comes
    // cannot hang the run.
    void EsperarTerminados(int n) {
        std::unique_lock<std::mutex> l(mutex);
        cv.wait_for(l, std::chrono::seconds(10), [&] { return terminados >= n; });
    }
};

class TTransporteDuplo : public TDFeSSLHttpClass {
  public:
    TTransporteDuplo(TDFeSSL* ssl, std::shared_ptr<TRegistroEnvios> r)
        : TDFeSSLHttpClass(ssl), r_(std::move(r)) {}
    const char* NomeClasse() const override { return "TTransporteDuplo"; }
    // The new instance gets the same record, so its calls are counted where the test looks,
    // whichever instance does the sending.
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL* ssl) const override {
        return std::make_unique<TTransporteDuplo>(ssl, r_);
    }
    // Constant, so the facade reports 200 even after a send that threw.
    int HTTPResultCode() const override { return 200; }
    // Announces its arrival, waits out the delay, waits at the gate, then records the call and
    // throws or answers. The request text is appended to the answer, so a test can see which
    // request an answer belongs to.
    std::string Enviar(const std::string& conteudo, const std::string&, const std::string&,
                       const std::string&) override {
        const auto entrada = Clock::now();
        {
            // The lock is given back before the sleep. Held throughout, it would make the double
            // itself queue the calls, and SendsNeverOverlap would pass whatever the facade did.
            std::lock_guard<std::mutex> l(r_->mutex);
            ++r_->entradas;
            r_->cv.notify_all();
        }
        std::this_thread::sleep_for(r_->espera);
        std::unique_lock<std::mutex> l(r_->mutex);
        // The wait releases the mutex while the gate is closed; otherwise Abrir and Abortar could
        // not get in.
        r_->cv.wait(l, [&] { return r_->portao_aberto; });
        r_->chamadas.emplace_back(entrada, Clock::now());
        ++r_->terminados;
        r_->cv.notify_all();
        if (r_->falhar) throw DOREvEZaRererevoz("falha do transporte");
        return r_->resposta + conteudo;  // under the lock: the test changes it
    }
    // Only counts. A call held at the gate stays there until the test opens it, which is how an
    // answer is made to come after the time-out.
    void Abortar() override {
        std::lock_guard<std::mutex> l(r_->mutex);
        ++r_->abortados;
    }

  private:
    // Shared ownership keeps the record alive for a transport that is still in use on a send
    // thread when the test body has ended.
    std::shared_ptr<TRegistroEnvios> r_;
};

// --- certificate data --------------------------------------------------

TEST(DadosCertificado, DerivationsFromSubjectAndIssuer) {
    // The CN may stand first, in the middle or last. It is cut at the colon:
    // "EMPRESA:12345678000100" gives the name "EMPRESA" even though the number fails its check
    // digits and leaves the document empty.
    struct Caso {
        const char* subject;
        const char* razao;
        const char* cnpj;
    } casos[] = {
        {"C=BR, O=ICP-Brasil, CN=EMPRESA TESTE LTDA:12345678000195, OU=A1", "EMPRESA TESTE LTDA",
         "12345678000195"},
        {"CN=JOSE DA SILVA:12345678909, OU=PF", "JOSE DA SILVA", "12345678909"},  // a CPF
        {"CN=EMPRESA:12345678000100, OU=X", "EMPRESA", ""},                       // neither valid
        {"C=BR, CN=SEM DOCUMENTO, O=Loja", "SEM DOCUMENTO", ""},
        {"C=BR, O=Loja", "", ""},
        {"CN=NO FIM", "NO FIM", ""},
    };
    for (const auto& c : casos) {
        TDadosCertificado d;
        d.SetSubjectName(c.subject);
        EXPECT_EQ(d.RazaoSocial(), c.razao) << c.subject;
        EXPECT_EQ(d.CNPJ(), c.cnpj) << c.subject;
    }
    // Blanks around the name go, "AC SERASA RFB v5" loses what follows "AC SERASA", and a CN that
    // does not begin with "AC" comes out whole.
    struct CasoEmissor {
        const char* issuer;
        const char* certificadora;
    } emissores[] = {
        {"C=BR, O=ICP-Brasil, CN=AC SERASA RFB v5", "AC SERASA"},
        {"C=BR, CN= AC Teste , O=PDV", "AC Teste"},
        {"C=BR, O=PDV Testes, CN=PDV Teste AC Raiz", "PDV Teste AC Raiz"},
    };
    for (const auto& e : emissores) {
        TDadosCertificado d;
        d.SetIssuerName(e.issuer);
        EXPECT_EQ(d.Certificadora(), e.certificadora) << e.issuer;
    }
    // An unchanged subject leaves derived fields as they were set.
    TDadosCertificado d;
    d.SetSubjectName(casos[0].subject);
    d.SetCNPJ("99");
    // Were the subject derived again here, the CNPJ would go back to 12345678000195 and the "99"
    // set by hand would be lost.
    d.SetSubjectName(casos[0].subject);
    EXPECT_EQ(d.CNPJ(), "99");
    d.Clear();
    EXPECT_TRUE(d.SubjectName().empty() && d.DataVenc().Vazio());
    EXPECT_EQ(d.Tipo(), TSSLTipoCertificado::tpcDesconhecido);
}

// --- writers ---------------------------------------------------------------

TEST(DFeSSL, CertificateSettingsUnloadOnlyWhenChanged) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_STREQ(ssl.SSLCryptClass().NomeClasse(), "TDFeOpenSSL");
    ssl.SetSenha(Senha());
    ssl.SetDadosPFX(Pfx());
    // ASSERT_TRUE in a lambda leaves the lambda only; the test itself goes on.
    auto carregar = [&] {
        ssl.CarregarCertificado();
        ASSERT_TRUE(ssl.CertificadoLido());
    };
    carregar();
    // Setting the values already held is no change, so the loaded certificate stays.
    ssl.SetDadosPFX(Pfx());
    ssl.SetSenha(Senha());
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), Senha());

    ssl.SetSenha("outra");
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), "outra");
    // The right password has to return before the next load, which would otherwise fail on the
    // PFX.
    ssl.SetSenha(Senha());

    carregar();
    // The serial number is kept without blanks and in upper case. It also displaces the PFX data,
    // so the next load needs its source set again.
    ssl.SetNumeroSerie(" ab 12 cd ");
    EXPECT_EQ(ssl.NumeroSerie(), "AB12CD");
    EXPECT_TRUE(ssl.DadosPFX().empty());
    EXPECT_FALSE(ssl.CertificadoLido());

    ssl.SetDadosPFX(Pfx());
    carregar();
    // The sources exclude one another here as well: a path empties the PFX bytes held in memory.
    ssl.SetArquivoPFX(Cert("company.p12").string());
    EXPECT_TRUE(ssl.DadosPFX().empty());
    EXPECT_FALSE(ssl.CertificadoLido());
    carregar();  // from the file
    ssl.SetDadosPFX(Pfx("company-legacy"));
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST(DFeSSL, ScrambledPasswordRoundTrips) {
    TDFeSSL ssl;
    // Digits meet the digits of the time-of-day key, byte for byte, in some
    // position most of the time.
    for (const std::string s : {"0123456789", "000000000000000000", "senha com acentuação", "9"}) {
        ssl.SetSenha(s);
        EXPECT_EQ(ssl.Senha(), s);
        // A scrambled byte that happens to be zero must neither cut the password short nor come
        // back as a NUL.
        EXPECT_EQ(ssl.Senha().find('\0'), std::string::npos);
    }
    ssl.Clear();
    EXPECT_EQ(ssl.Senha(), "");
}

TEST(DFeSSL, ProviderChoices) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_STREQ(ssl.SSLCryptClass().NomeClasse(), "TDFeWinCrypt");
    ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    EXPECT_STREQ(ssl.SSLCryptClass().NomeClasse(), "TDFeCapicom");
    // With no library chosen the facade still has a crypt object, the base class, so callers get a
    // message and not a null reference.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryNone);
    EXPECT_STREQ(ssl.SSLCryptClass().NomeClasse(), "TDFeSSLCryptClass");
    ssl.SetSSLHttpLib(TSSLHttpLib::httpNone);
    std::string xml = "<x/>";
    // Nothing is sent to the address: the base transport refuses the call.
    EXPECT_EQ(Erro([&] { ssl.Enviar(xml, "https://localhost/", ""); }),
              "Método \"Enviar\" não implementado em: TDFeSSLHttpClass");
    EXPECT_EQ(Erro([&] { ssl.SSLHttpClass().ConfigurarHTTP("u", "", ""); }),
              "Método \"ConfigurarHTTP\" não implementado em: TDFeSSLHttpClass");

    ssl.TrocarSSLXmlSignClass(std::make_unique<TSignerDuplo>(&ssl, "<assinado/>"));
    // The refused choice resets the library to xsNone but leaves the installed signer in place, as
    // the Assinar call below still gets the double's answer.
    EXPECT_EQ(Erro([&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec); }),
              "Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE "
              "DFE_SEM_XMLSEC}");
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(ssl.Assinar("<a/>", "a", "a"), "<assinado/>");
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_STREQ(ssl.SSLXmlSignClass().NomeClasse(), "TDFeSSLXmlSignLibXml2");
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
    EXPECT_STREQ(ssl.SSLXmlSignClass().NomeClasse(), "TDFeSSLXmlSignMsXml");
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
    EXPECT_STREQ(ssl.SSLXmlSignClass().NomeClasse(), "TDFeSSLXmlSignMsXmlCapicom");
}

// No provider is chosen, so a call either reaches a base class, which names itself in the message,
// or stops earlier at the facade's own parameter checks.
TEST(DFeSSL, BaseClassMessages) {
    TDFeSSL ssl;
    TempDir dir;
    const std::string xsd = (dir.path() / "a.xsd").string();
    // The file has to exist, because the facade looks for it before it passes the call to the
    // signer. The temporary stream closes, and so writes, at the end of this statement.
    std::ofstream(xsd) << "<xs:schema/>";
    // Starts non-empty, so the check after the loop proves that Validar or VerificarAssinatura
    // emptied it.
    std::string msg = "x";
    const std::string ns = " não suportado em: TDFeSSLCryptClass";
    struct Caso {
        std::function<void()> f;
        std::string esperado;
    } casos[] = {
        {[&] { ssl.CalcHash("abc", TSSLDgst::dgstSHA1); }, "\"CalcHash\"" + ns},
        {[&] { ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, "h"); }, "\"ValidarHash\"" + ns},
        {[&] { ssl.SelecionarCertificado(); }, "\"SelecionarCertificado\"" + ns},
        {[&] { ssl.LerCertificadosStore(); }, "\"LerCertificadosStore\"" + ns},
        {[&] { ssl.CarregarCertificadoPublico("QUJD"); }, "\"CarregarCertificadoPublico\"" + ns},
        {[&] { ssl.Validar("<a/>", xsd, msg); }, "\"Validar\" não suportado em: TDFeSSLXmlSignClass"},
        {[&] { ssl.VerificarAssinatura("<a/>", msg); },
         "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass"},
        {[&] { ssl.Validar("<a/>", "", msg); }, "Arquivo de Schema não especificado"},
        {[&] { ssl.Validar("<a/>", "/nao/existe.xsd", msg); },
         "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado"},
        {[&] { ssl.CalcHash(static_cast<std::istream*>(nullptr), TSSLDgst::dgstSHA1); }, "Stream inválido"},
        {[&] { ssl.CalcHash(std::string(), TSSLDgst::dgstSHA1); }, "Stream vazio"},
        {[&] { ssl.CalcHashArquivo("/nao/existe", TSSLDgst::dgstSHA1); }, "Stream inválido"},
        {[&] { ssl.ValidarHash(std::string(), TSSLDgst::dgstSHA1, "h"); }, "Stream vazio"},
        {[&] { ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, ""); }, "Hash vazio"},
    };
    for (const auto& c : casos) EXPECT_EQ(Erro(c.f), c.esperado);
    EXPECT_TRUE(msg.empty());
    // Empty text is answered with false before any provider is asked; "QUJD" above got as far as
    // the base class and raised.
    EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));
}

// --- signing -------------------------------------------------------------

TEST(DFeSSL, SignKeepsTheUtf8Declaration) {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // A UTF-8 declaration in the input comes back exactly once, whether the signer dropped it,
    // shortened it or kept it. An ISO-8859-1 one is not restored, and without one in the input the
    // signer's text passes unchanged.
    struct Caso {
        std::string entrada, saida_signer, esperado;
    } casos[] = {
        {decl + "<a/>", "<a><S/></a>", decl + "<a><S/></a>"},
        {decl + "<a/>", "<?xml version=\"1.0\"?><a><S/></a>", decl + "<a><S/></a>"},
        {decl + "<a/>", decl + "<a><S/></a>", decl + "<a><S/></a>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "<a><S/></a>", "<a><S/></a>"},
        {"<a/>", "<?xml version=\"1.0\"?><a><S/></a>", "<?xml version=\"1.0\"?><a><S/></a>"},
    };
    for (const auto& c : casos) {
        TDFeSSL ssl;
        ssl.TrocarSSLXmlSignClass(std::make_unique<TSignerDuplo>(&ssl, c.saida_signer));
        EXPECT_EQ(ssl.Assinar(c.entrada, "a", "a"), c.esperado) << c.entrada << " / " << c.saida_signer;
    }
}

TEST(DFeSSL, BeforeSignHandlerSignsOnlyWhenItChangesTheText) {
    TDFeSSL ssl;
    // The facade owns the double; this pointer only reads its counter and is valid until the
    // signer is replaced or the facade goes.
    auto* signer = new TSignerDuplo(&ssl, "<pelo-signer/>");
    ssl.TrocarSSLXmlSignClass(std::unique_ptr<TDFeSSLXmlSignClass>(signer));
    std::string visto;
    ssl.AntesDeAssinar = [&](std::string& xml, const std::string& doc, const std::string& inf,
                             const std::string&, const std::string&,
                             const std::string&) { visto = xml + doc + inf; };
    EXPECT_EQ(ssl.Assinar("<NFe/>", "NFe", "infNFe"), "<pelo-signer/>");
    EXPECT_EQ(visto, "<NFe/>NFeinfNFe");
    // The generic parameter pack takes the remaining arguments. As the handler changed the text,
    // that text is the result and the signer's counter stays at 1.
    ssl.AntesDeAssinar = [](std::string& xml, auto&&...) { xml = "<pela-aplicacao/>"; };
    EXPECT_EQ(ssl.Assinar("<NFe/>", "NFe", "infNFe"), "<pela-aplicacao/>");
    EXPECT_EQ(signer->chamadas, 1);

    std::string msg;
    TempDir dir;
    // The content does not matter, as the double never opens the file, but the facade requires
    // that it exists.
    std::ofstream(dir.path() / "s.xsd") << "x";
    EXPECT_TRUE(ssl.Validar("<a/>", (dir.path() / "s.xsd").string(), msg));
    EXPECT_EQ(msg, "validado com " + (dir.path() / "s.xsd").string());
}

TEST(DFeSSL, DigestOfTheSignature) {
    const std::string ds = "http://www.w3.org/2000/09/xmldsig#",
                      more = "http://www.w3.org/2001/04/xmldsig-more#";
    auto xml = [](const std::string& alg) {
        return "<Signature><SignedInfo><SignatureMethod Algorithm=\"" + alg + "\"/></SignedInfo></Signature>";
    };
    EXPECT_EQ(TDFeSSLXmlSignClass::ObterDigestDaAssinatura(xml(ds + "rsa-sha1")), TSSLDgst::dgstSHA1);
    // The algorithm name is matched without regard to case.
    EXPECT_EQ(TDFeSSLXmlSignClass::ObterDigestDaAssinatura(xml(more + "RSA-SHA256")), TSSLDgst::dgstSHA256);
    // A prefixed element, single quotes and a missing Signature parent are all accepted.
    EXPECT_EQ(TDFeSSLXmlSignClass::ObterDigestDaAssinatura("<ds:SignatureMethod Algorithm='" + more +
                                                           "rsa-sha512'/>"),
              TSSLDgst::dgstSHA512);
    // The message quotes only the part after the "#".
    EXPECT_EQ(Erro([&] { TDFeSSLXmlSignClass::ObterDigestDaAssinatura(xml(more + "rsa-md5")); }),
              "Digest Algorithm, \"rsa-md5\" não suportado");
    // A known algorithm name under a foreign namespace counts as none at all, so both texts give
    // the same message.
    for (const std::string& sem : {std::string("<a/>"), xml("urn:outro#rsa-sha1")})
        EXPECT_EQ(Erro([&] { TDFeSSLXmlSignClass::ObterDigestDaAssinatura(sem); }),
                  "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
}

TEST(DFeSSL, CompanyCnpjOfTheDocument) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSenha(Senha());
    ssl.SetDadosPFX(Pfx());                            // holder 12345678000195
    // Only the root counts: without punctuation both numbers begin with 12345678, so 0002-76
    // passes for the holder 0001-95, while 11222333 below does not.
    ssl.ValidarCNPJCertificado("12.345.678/0002-76");  // another branch of the company
    ssl.ValidarCNPJCertificado("123.456.789-09");      // a CPF: not checked
    EXPECT_EQ(Erro([&] { ssl.ValidarCNPJCertificado("11.222.333/0001-81"); }),
              "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    // The check digits are judged before the comparison: this number has the holder's root and is
    // refused all the same.
    EXPECT_EQ(Erro([&] { ssl.ValidarCNPJCertificado("12345678000100"); }),
              "Erro CNPJ Documento: " + ChecarCNPJ("12345678000100"));
    // A certificate without a CNPJ checks nothing.
    const std::string der =
        RunCommand("openssl x509 -in '" + Cert("server.crt").string() + "' -outform DER | base64 -w0");
    // The loader takes the DER bytes as Base64; "-w0" keeps them on one line.
    ASSERT_TRUE(ssl.CarregarCertificadoPublico(der));
    ssl.ValidarCNPJCertificado("11.222.333/0001-81");
}

// --- sending -------------------------------------------------------------

TEST(DFeSSL, SendsNeverOverlap) {
    auto reg = std::make_shared<TRegistroEnvios>();
    // Long enough that two sends without a common lock would overlap visibly.
    reg->espera = std::chrono::milliseconds(200);
    std::vector<std::thread> ts;
    std::vector<std::string> respostas(2);
    for (int i = 0; i < 2; ++i)
        ts.emplace_back([&, i] {
            // Each thread has a facade of its own, so the calls can only be kept apart by a lock
            // that all facades share.
            TDFeSSL ssl;
            ssl.SetUseCertificateHTTP(false);
            ssl.TrocarSSLHttpClass(std::make_unique<TTransporteDuplo>(&ssl, reg));
            std::string xml = "<env" + std::to_string(i) + "/>";
            // Each thread writes its own element and both are joined before the reads, so the
            // vector needs no lock.
            respostas[i] = ssl.Enviar(xml, "https://localhost/ws", "acao");
        });
    for (auto& t : ts) t.join();
    ASSERT_EQ(reg->chamadas.size(), 2u);
    EXPECT_GE(reg->chamadas[1].first, reg->chamadas[0].second);
    EXPECT_EQ(respostas[0].rfind("<resposta/>", 0), 0u);
}

TEST(DFeSSL, TransportErrorWithoutThreadPassesAndReleasesTheLock) {
    auto reg = std::make_shared<TRegistroEnvios>();
    reg->falhar = true;
    TDFeSSL ssl;
    ssl.SetUseCertificateHTTP(false);
    ssl.TrocarSSLHttpClass(std::make_unique<TTransporteDuplo>(&ssl, reg));
    std::string xml = "<e/>";
    EXPECT_EQ(Erro([&] { ssl.Enviar(xml, "https://localhost/ws", ""); }), "falha do transporte");
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    // A send that failed must leave the shared lock free, or the next send of any facade would
    // block.
    std::unique_lock<std::mutex> trava(TravaEnvioDFe(), std::try_to_lock);
    EXPECT_TRUE(trava.owns_lock());
}

// The deadline runs on the test clock: the double holds its call until the
// caller has given up, so only the clock decides.
TEST(DFeSSL, ThreadDeadlineInWholeSeconds) {
    // The time-out counts in whole seconds: 5999 ms is slept as 5000, and 999 ms leaves no full
    // second, so at most a short rest of 50 ms is allowed.
    struct Caso {
        int timeout;
        int64_t dormido_min, dormido_max;
    } casos[] = {{500, 0, 50}, {999, 0, 50}, {1000, 1000, 1000}, {5999, 5000, 5000}};
    for (const auto& c : casos) {
        TRelogioTeste relogio;
        TRelogioInstalado instalado(relogio);
        auto reg = std::make_shared<TRegistroEnvios>();
        reg->portao_aberto = false;
        TDFeSSL ssl;
        ssl.SetUseCertificateHTTP(false);
        ssl.SetTimeOutPorThread(true);
        ssl.SetTimeOut(c.timeout);
        ssl.TrocarSSLHttpClass(std::make_unique<TTransporteDuplo>(&ssl, reg));
        // Runs when the caller polls. Time moves on only after the transport was entered, so the
        // deadline meets a call that is really under way.
        relogio.AoDormir([&](int64_t) {
            std::unique_lock<std::mutex> l(reg->mutex);
            reg->cv.wait_for(l, std::chrono::seconds(10), [&] { return reg->entradas >= 1; });
        });
        std::string xml = "<e/>";
        EXPECT_EQ(Erro([&] { ssl.Enviar(xml, "https://localhost/ws", ""); }),
                  "Timeout - Não foi possível obter a resposta do servidor")
            << c.timeout;
        EXPECT_GE(relogio.TotalDormido(), c.dormido_min) << c.timeout;
        EXPECT_LE(relogio.TotalDormido(), c.dormido_max) << c.timeout;
        // Without a poll (below one second) the thread may not have begun:
        // then it never posts.
        reg->Abrir();
        // Waits for the released call to finish before the objects of this round go out of scope.
        if (relogio.TotalDormido() > 0) reg->EsperarTerminados(1);
    }
}

TEST(DFeSSL, ThreadAnswerErrorAndLateAnswer) {
    TRelogioTeste relogio;
    TRelogioInstalado instalado(relogio);
    auto reg = std::make_shared<TRegistroEnvios>();
    TDFeSSL ssl;
    ssl.SetUseCertificateHTTP(false);
    ssl.SetTimeOutPorThread(true);
    // A minute of the test clock, which costs no real waiting.
    ssl.SetTimeOut(60000);
    ssl.TrocarSSLHttpClass(std::make_unique<TTransporteDuplo>(&ssl, reg));
    // The first poll waits until the double has been called that many times.
    auto ate_chamado = [&](int n) {
        // n is copied, since the hook runs after this lambda has returned. The counter is never
        // reset, hence 1, 2 and 3 for the successive sends.
        relogio.AoDormir([&, n](int64_t) {
            std::unique_lock<std::mutex> l(reg->mutex);
            reg->cv.wait_for(l, std::chrono::seconds(10), [&] { return reg->entradas >= n; });
        });
    };

    ate_chamado(1);
    std::string xml = "<a/>";
    EXPECT_EQ(ssl.Enviar(xml, "https://localhost/ws", ""), "<resposta/><a/>");
    EXPECT_EQ(xml, "<a/>");

    // A transport error on the thread shows only as the time-out, after the
    // whole wait.
    reg->falhar = true;
    ssl.SetTimeOut(3000);
    ate_chamado(2);
    const int64_t antes = relogio.TotalDormido();
    std::string xml2 = "<b/>";
    EXPECT_EQ(Erro([&] { ssl.Enviar(xml2, "https://localhost/ws", ""); }),
              "Timeout - Não foi possível obter a resposta do servidor");
    EXPECT_EQ(relogio.TotalDormido() - antes, 3000);
    // The failed call must be over before the flags below change, or it could pick up the settings
    // meant for the third one.
    reg->EsperarTerminados(2);

    // The double still holds the third call when the time-out fires: the
    // caller aborts it.
    int abortados_antes = 0;
    {
        std::lock_guard<std::mutex> l(reg->mutex);
        // The earlier time-out may have aborted as well, so the test compares the difference and
        // not the total.
        abortados_antes = reg->abortados;
        reg->falhar = false;
        reg->portao_aberto = false;
        reg->resposta = "<tarde/>";
    }
    ate_chamado(3);
    std::string xml3 = "<c/>";
    EXPECT_EQ(Erro([&] { ssl.Enviar(xml3, "https://localhost/ws", ""); }),
              "Timeout - Não foi possível obter a resposta do servidor");
    {
        std::lock_guard<std::mutex> l(reg->mutex);
        EXPECT_EQ(reg->abortados, abortados_antes + 1);
    }
    {
        std::lock_guard<std::mutex> l(reg->mutex);
        reg->resposta = "<resposta/>";
    }
    reg->Abrir();
    reg->EsperarTerminados(3);

    // The facade goes on as before; nothing of the late answer shows.
    relogio.AoDormir(nullptr);
    ssl.SetTimeOutPorThread(false);
    std::string xml4 = "<d/>";
    // The echoed "<d/>" shows that this answer belongs to this request and not to the one that
    // timed out.
    EXPECT_EQ(ssl.Enviar(xml4, "https://localhost/ws", ""), "<resposta/><d/>");
    EXPECT_EQ(xml3, "<c/>");
}

TEST(DFeSSL, SendThreadRefusesMissingParameters) {
    TDFeSSL ssl;
    TDFeSSLHttpClass base(&ssl);
    // One parameter is missing in each round: the facade, the document, the address. The
    // init-captures are needed because a C++17 lambda cannot capture structured bindings by name.
    for (auto [s, xml, url] : {std::tuple<TDFeSSL*, std::string, std::string>{nullptr, "<a/>", "u"},
                               {&ssl, "", "u"},
                               {&ssl, "<a/>", ""}})
        EXPECT_EQ(Erro([&, s = s, xml = xml, url = url] { TDFeSendThread t(s, base, xml, url, "", ""); }),
                  "TDFeSendThread, parâmetros inválidos");
}

}  // namespace
}  // namespace pdv

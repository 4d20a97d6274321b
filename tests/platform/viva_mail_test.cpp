/*
 * Sends mails through TVIVaMail to a local SMTP test server, the sink, and compares what the sink
 * recorded with what was set on the mail. A test starts the sink first, then builds a TMailTeste
 * on its port, whose callback records the status events. Failures are read as text through Erro,
 * and the sink's message count shows whether something got through. The later tests repeat this
 * with a login, on a worker thread and over TLS, where a fixture sets the test CA as an extra root
 * around the test.
 */
#include "platform/viva_mail.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/envio_http.h"
#include "platform/texto.h"
#include "tests/support/smtp_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// Turns the outcome of f into text, so that one EXPECT can compare it. Only EVIVaMail is caught;
// another exception type escapes and fails the test. The marker for "nothing thrown" is not empty,
// so a check for a message also fails when no error came.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const EVIVaMail& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// A mail set for the sink, with its status events recorded.
struct TMailTeste {
    // The sink has to exist before this runs, because its port is read here.
    TMailTeste(const TServidorSMTPTeste& s) {
        mail.Host = "127.0.0.1";
        mail.Port = std::to_string(s.Porta());
        mail.From = "loja@exemplo.com.br";
        mail.FromName = "Loja Exemplo";
        mail.TimeOut = 10000;
        // The callback holds this, so a TMailTeste must stay where it was built. With UseThread it
        // runs on the worker, and AguardarEnvio has to come before the end of the test: mail is
        // declared first and destroyed last, after the vectors the callback writes to.
        mail.OnMailProcess = [this](const TVIVaMail&, TMailStatus st) {
            std::lock_guard l(mu);
            estados.push_back(std::string(NomeElemento(st)));
            threads.push_back(std::this_thread::get_id());
        };
    }
    // Returns a copy made under the lock, so the caller can compare it while events may still
    // arrive. Tests that touch estados or threads directly do so when no send is running.
    std::vector<std::string> Estados() {
        std::lock_guard l(mu);
        return estados;
    }
    TVIVaMail mail;
    std::mutex mu;
    std::vector<std::string> estados;
    std::vector<std::thread::id> threads;
};

TEST(Mail, MessageWithEverything) {
    TServidorSMTPTeste sink;
    TMailTeste t(sink);
    TempDir pasta;
    const std::string arquivo = pasta.str() + "/danfe.pdf";
    // The explicit length keeps the bytes after the NUL, where a plain C string would end at
    // "%PDF". The temporary stream closes at the end of the statement, so the file is complete on
    // disk before it is attached.
    std::ofstream(arquivo, std::ios::binary) << std::string("%PDF\0\xff binário", 14);
    auto& m = t.mail;
    m.AddAddress("cliente@exemplo.com", "José da Silva");
    m.AddCC("contador@exemplo.com");
    m.AddCC("fiscal@exemplo.com", "Fiscal \"Chefe\"");
    m.AddBCC("oculto@exemplo.com");
    m.AddReplyTo("resposta@exemplo.com.br", "Atendimento");
    m.Subject = "Nota Fiscal Eletrônica nº 123 — emissão de ação e operação";
    m.IsHTML = true;
    m.Body = {"<p>Olá, <b>José</b></p>", "<p>Segue a nota.</p>"};
    m.AltBody = {"Olá, José", "Segue a nota."};
    std::istringstream xml("<nfeProc>ç</nfeProc>");
    m.AddAttachment(xml, "35190212345678000195650010000001231000001234-nfe.xml");
    m.AddAttachment(arquivo);
    m.Send();

    const TMensagemSMTP r = sink.Mensagem();
    EXPECT_EQ(r.Um("mail_from"), "loja@exemplo.com.br");
    // The envelope names the blind copy too, in the order To, Cc, Bcc; it is in the headers that
    // it must not appear.
    EXPECT_EQ(r.Todos("rcpt"), (std::vector<std::string>{"cliente@exemplo.com", "contador@exemplo.com",
                                                         "fiscal@exemplo.com", "oculto@exemplo.com"}));
    // Cabecalho gives the header decoded, so this also proves that a long subject with accents and
    // a dash survives its encoding.
    EXPECT_EQ(r.Cabecalho("subject"), m.Subject);
    EXPECT_EQ(r.Cabecalho("from"), "\"Loja Exemplo\" <loja@exemplo.com.br>");
    // A name with accents stands without quotes, since an encoded word may not sit inside a quoted
    // string. ASCII names are quoted, with inner quotes escaped, and an address without a name is
    // left in its angle brackets.
    EXPECT_EQ(r.Cabecalho("to"), "José da Silva <cliente@exemplo.com>");
    EXPECT_EQ(r.Cabecalho("cc"), "<contador@exemplo.com>, \"Fiscal \\\"Chefe\\\"\" <fiscal@exemplo.com>");
    EXPECT_EQ(r.Cabecalho("reply-to"), "\"Atendimento\" <resposta@exemplo.com.br>");
    EXPECT_FALSE(r.Cabecalho("date").empty());
    EXPECT_FALSE(r.Cabecalho("message-id").empty());
    EXPECT_EQ(r.Todos("h:mime-version").size(), 1u);
    EXPECT_EQ(r.Bruto().find("oculto@"), std::string::npos);  // blind copies stay out of the headers
    EXPECT_EQ(r.Todos("multipart"), (std::vector<std::string>{"multipart/mixed", "multipart/alternative"}));

    const auto partes = r.Partes();
    // Two bodies and two attachments, the latter in the order they were added. The plain text
    // precedes the HTML because a mail reader takes the last alternative it can show.
    ASSERT_EQ(partes.size(), 4u);
    EXPECT_EQ(partes[0].tipo, "text/plain");
    EXPECT_EQ(partes[0].charset, "utf-8");
    // Body lines are joined by CRLF with no break after the last one.
    EXPECT_EQ(partes[0].conteudo, "Olá, José\r\nSegue a nota.");
    EXPECT_EQ(partes[1].tipo, "text/html");
    EXPECT_EQ(partes[1].conteudo, "<p>Olá, <b>José</b></p>\r\n<p>Segue a nota.</p>");
    EXPECT_EQ(partes[2].nome, "35190212345678000195650010000001231000001234-nfe.xml");
    EXPECT_EQ(partes[2].conteudo, "<nfeProc>ç</nfeProc>");
    EXPECT_EQ(partes[2].codificacao, "base64");
    EXPECT_EQ(partes[3].nome, "danfe.pdf");
    EXPECT_EQ(partes[3].conteudo, std::string("%PDF\0\xff binário", 14));

    // Recipients get one event apiece, hence pmsSendCC twice. pmsLoginSMTP is reported even though
    // this mail has no user name.
    EXPECT_EQ(t.Estados(),
              (std::vector<std::string>{"pmsStartProcess", "pmsConfigHeaders", "pmsLoginSMTP",
                                        "pmsStartSends", "pmsSendTo", "pmsSendCC", "pmsSendCC", "pmsSendBCC",
                                        "pmsSendReplyTo", "pmsSendData", "pmsLogoutSMTP", "pmsDone"}));
}

TEST(Mail, PlainTextAndCharsets) {
    TServidorSMTPTeste sink;
    TMailTeste t(sink);
    auto& m = t.mail;
    m.AddAddress("a@exemplo.com");
    m.Subject = "Ação";
    // IsHTML was not set, so text that looks like tags stays text/plain, and without AltBody or
    // attachments there is a single part.
    m.Body = {"texto com <tags> e acentuação"};
    m.Send();
    auto partes = sink.Mensagem(1).Partes();
    ASSERT_EQ(partes.size(), 1u);
    EXPECT_EQ(partes[0].tipo, "text/plain");
    EXPECT_EQ(partes[0].conteudo, "texto com <tags> e acentuação");

    // Texts handed over in Windows-1252 and sent in it.
    m.IDECharset = TMailCharset::CP1252;
    m.DefaultCharset = TMailCharset::CP1252;
    // In UTF-8 "Ação" takes 6 bytes, in Windows-1252 it takes 4, so a mail that misread its input
    // charset would show here. The subject is compared after decoding, the body in the bytes that
    // were sent.
    m.Subject = Utf8ParaWin1252("Ação");
    m.Body = {Utf8ParaWin1252("acentuação")};
    // The recipient of the first send is still on the mail, as Send does not clear it.
    m.Send();
    const auto r = sink.Mensagem(2);
    EXPECT_EQ(r.Cabecalho("subject"), "Ação");
    partes = r.Partes();
    EXPECT_EQ(partes[0].charset, "windows-1252");
    EXPECT_EQ(partes[0].conteudo, Utf8ParaWin1252("acentuação"));
}

TEST(Mail, LineBreaksInHeadersAreRefusedBeforeSending) {
    TServidorSMTPTeste sink;
    struct Caso {
        const char* nome;
        // Spoils one field of a mail that is otherwise ready to send. The cases cover CRLF, a lone
        // LF and a lone CR, so a check for the pair alone would not pass.
        std::function<void(TVIVaMail&)> estragar;
    } casos[] = {
        {"subject", [](TVIVaMail& m) { m.Subject = "Nota\r\nBcc: vitima@exemplo.com"; }},
        {"subject LF", [](TVIVaMail& m) { m.Subject = "Nota\nX: y"; }},
        {"address", [](TVIVaMail& m) { m.AddAddress("a@exemplo.com\r\nBcc: b@exemplo.com"); }},
        {"copy name", [](TVIVaMail& m) { m.AddCC("c@exemplo.com", "Nome\rX"); }},
        {"reply-to", [](TVIVaMail& m) { m.AddReplyTo("r@exemplo.com\n"); }},
        {"sender", [](TVIVaMail& m) { m.From = "loja@exemplo.com\r\nX: y"; }},
        {"sender name", [](TVIVaMail& m) { m.FromName = "Loja\nX: y"; }},
        {"attachment name",
         [](TVIVaMail& m) {
             std::istringstream s("x");
             m.AddAttachment(s, "a.xml\r\nX: y");
         }},
    };
    for (const auto& k : casos) {
        TMailTeste t(sink);
        t.mail.AddAddress("destino@exemplo.com");
        t.mail.Subject = "ok";
        k.estragar(t.mail);
        EXPECT_NE(Erro([&] { t.mail.Send(); }).find("quebra de linha"), std::string::npos) << k.nome;
        // Not even pmsStartProcess, the first event of a send, may have been reported: the refusal
        // comes before the process starts.
        EXPECT_TRUE(t.Estados().empty()) << k.nome;
    }
    TMailTeste t(sink);
    EXPECT_EQ(Erro([&] { t.mail.Send(); }), "Nenhum destinatário informado");
    // A missing file is raised by AddAttachment itself, not later by Send.
    EXPECT_EQ(Erro([&] { t.mail.AddAttachment("/nao/existe.pdf"); }),
              "Arquivo anexo não encontrado: /nao/existe.pdf");
    EXPECT_EQ(sink.Quantas(), 0);
}

TEST(Mail, LoginAndItsFailureWithoutThePassword) {
    TServidorSMTPTeste::TOpcoes o;
    o.usuario = "loja";
    o.senha = "s3nha-do-smtp";
    TServidorSMTPTeste sink(o);
    TMailTeste t(sink);
    t.mail.AddAddress("a@exemplo.com");
    t.mail.Username = "loja";
    t.mail.Password = "s3nha-do-smtp";
    t.mail.Send();
    EXPECT_EQ(sink.Mensagem(1).Um("login"), "loja");

    t.mail.Password = "errada-XYZ";
    // Drops the events of the successful send, so that the last one checked below belongs to the
    // failed send.
    t.estados.clear();
    const std::string erro = Erro([&] { t.mail.Send(); });
    // rfind with position 0 equals 0 only when the text starts with the prefix; what follows it is
    // left open here.
    EXPECT_EQ(erro.rfind("Erro ao enviar e-mail: ", 0), 0u) << erro;
    EXPECT_EQ(erro.find("errada-XYZ"), std::string::npos);
    EXPECT_EQ(t.mail.UltimoErro(), erro);
    EXPECT_EQ(t.Estados().back(), "pmsError");
    EXPECT_EQ(sink.Quantas(), 1);
}

TEST(Mail, OnAWorkerThread) {
    TServidorSMTPTeste sink;
    TMailTeste t(sink);
    t.mail.UseThread = true;
    t.mail.AddAddress("a@exemplo.com");
    t.mail.Subject = "em segundo plano";
    t.mail.Send();
    t.mail.Clear();  // the worker sends what was there at Send
    // Without this wait the checks below would race with the worker.
    t.mail.AguardarEnvio();
    EXPECT_EQ(sink.Mensagem(1).Cabecalho("subject"), "em segundo plano");
    EXPECT_EQ(t.Estados().back(), "pmsDone");
    EXPECT_NE(t.threads.back(), std::this_thread::get_id());

    // A failure on the worker is reported, not raised.
    TMailTeste f(sink);
    // This mail does not go to the sink's port but to one where the send fails.
    f.mail.Port = std::to_string(PortaLivre());
    f.mail.UseThread = true;
    f.mail.Attempts = 2;
    f.mail.AddAddress("a@exemplo.com");
    EXPECT_NO_THROW(f.mail.Send());
    f.mail.AguardarEnvio();
    EXPECT_EQ(f.Estados().back(), "pmsError");
    EXPECT_EQ(f.mail.UltimoErro().rfind("Erro ao enviar e-mail: ", 0), 0u);
}

// The test CA trusted through the extra-roots file, as the store's ICP-Brasil roots.
class MailTls : public ::testing::Test {
  protected:
    // The roots file is set by a free function and not on the mail, so TearDown has to undo it or
    // it would carry over to later tests.
    void SetUp() override { DefinirArquivoRaizesExtras((TestCertsDir() / "ca.crt").string()); }
    void TearDown() override { DefinirArquivoRaizesExtras(""); }
};

TEST_F(MailTls, StartTlsWithTheKnownCaAndALogin) {
    TServidorSMTPTeste::TOpcoes o;
    o.modo = "starttls";
    o.usuario = "loja";
    o.senha = "s3nha";
    TServidorSMTPTeste sink(o);
    TMailTeste t(sink);
    t.mail.SetTLS = true;
    t.mail.Username = "loja";
    t.mail.Password = "s3nha";
    t.mail.AddAddress("a@exemplo.com");
    t.mail.Subject = "com STARTTLS";
    t.mail.Send();
    const auto r = sink.Mensagem();
    EXPECT_EQ(r.Um("tls"), "1");
    EXPECT_EQ(r.Um("login"), "loja");

    // Without SetTLS the server, which demands it, refuses the message.
    t.mail.SetTLS = false;
    // The same sink and login as before, so the missing STARTTLS is the one difference. The count
    // stays at the first message.
    EXPECT_EQ(Erro([&] { t.mail.Send(); }).rfind("Erro ao enviar e-mail: ", 0), 0u);
    EXPECT_EQ(sink.Quantas(), 1);
}

TEST_F(MailTls, ServerCertificatesAreVerified) {
    struct Caso {
        const char* modo;
        const char* certificado;
        bool aceito;
    } casos[] = {
        {"starttls", "server", true},
        {"tls", "server", true},
        {"starttls", "server-ca-desconhecida", false},
        {"tls", "server-ca-desconhecida", false},
        {"starttls", "server-outro-host", false},
    };
    for (const auto& k : casos) {
        TServidorSMTPTeste::TOpcoes o;
        o.modo = k.modo;
        o.certificado = (TestCertsDir() / (std::string(k.certificado) + ".crt")).string();
        o.chave = (TestCertsDir() / (std::string(k.certificado) + ".key")).string();
        TServidorSMTPTeste sink(o);
        TMailTeste t(sink);
        // SetTLS upgrades a plain connection with STARTTLS, SetSSL speaks TLS from the first byte;
        // a case turns on exactly one of them.
        t.mail.SetTLS = std::string(k.modo) == "starttls";
        t.mail.SetSSL = std::string(k.modo) == "tls";
        t.mail.AddAddress("a@exemplo.com");
        if (k.aceito) {
            EXPECT_NO_THROW(t.mail.Send()) << k.modo << " " << k.certificado;
            EXPECT_EQ(sink.Mensagem().Um("tls"), "1");
        } else {
            EXPECT_EQ(Erro([&] { t.mail.Send(); }).rfind("Erro ao enviar e-mail: ", 0), 0u)
                << k.modo << " " << k.certificado;
            // The handshake fails before a message is handed over, so the sink has nothing to
            // count.
            EXPECT_EQ(sink.Quantas(), 0);
            EXPECT_EQ(t.Estados().back(), "pmsError");
        }
    }
}

}  // namespace
}  // namespace pdv

/*
 * Builds an e-mail and sends it over SMTP with libcurl. Send checks the fields and copies them
 * into a TMensagem, which Executar then transmits on the caller's thread or on a worker. While
 * curl talks to the server, Depurar turns its commands into the steps given to OnMailProcess. The
 * last error text is shared between threads under FMu, and there is one worker at most: a new Send
 * and the destructor both wait for the previous one.
 */
#include "platform/viva_mail.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <iterator>
#include <memory>
#include <sstream>

#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/data_hora.h"
#include "platform/envio_http.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

bool TemQuebra(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

void ChecarTexto(std::string_view valor, const char* oque) {
    if (TemQuebra(valor)) throw EVIVaMail(std::string(oque) + " com quebra de linha não é aceito");
}

void ChecarEmail(const std::string& email, const char* oque) {
    ChecarTexto(email, oque);
    if (Trim(email).empty()) throw EVIVaMail(std::string(oque) + " vazio");
}

bool SoAscii(std::string_view s) {
    // Read as unsigned char, because where char is signed a byte above 0x7F would be negative and
    // never reach 0x80.
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// RFC 2047 encoded words for a header text that is not plain ASCII; each
// word holds whole characters, at most 45 bytes of them.
std::string CodificarCabecalho(const std::string& texto, const std::string& charset) {
    if (SoAscii(texto)) return texto;
    std::string r;
    size_t i = 0;
    while (i < texto.size()) {
        size_t fim = std::min(texto.size(), i + 45);
        // A cut that would fall on a UTF-8 continuation byte moves back to the start of that
        // character: with a two-byte character at bytes 44 and 45, the first word ends before byte
        // 44.
        if (charset == "UTF-8")
            while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;
        // Decoders drop the space between two encoded words, so the text joins up again unchanged.
        if (!r.empty()) r += ' ';
        r += "=?" + charset + "?B?" + Base64Encode(std::string_view(texto).substr(i, fim - i)) + "?=";
        i = fim;
    }
    return r;
}

std::string FormatarEndereco(const TVIVaMail::TEndereco& e, const std::string& charset) {
    const std::string email = Trim(e.Email);
    if (e.Nome.empty()) return "<" + email + ">";
    std::string nome;
    // An ASCII name goes in quotes, with quotes and backslashes escaped, so a comma in it does not
    // split the address list. An encoded word is not recognised inside quotes, so the other branch
    // adds none.
    if (SoAscii(e.Nome)) {
        nome = "\"";
        for (char c : e.Nome) {
            if (c == '"' || c == '\\') nome += '\\';
            nome += c;
        }
        nome += "\"";
    } else {
        nome = CodificarCabecalho(e.Nome, charset);
    }
    return nome + " <" + email + ">";
}

std::string DataRFC5322(TDateTime agora, int offsetMinutos) {
    static const char* const dias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const TDataDecodificada d = DecodeDateTime(agora);
    // The sign is printed apart from the digits, so hours and minutes are taken from the absolute
    // value: -210 gives "-0330".
    const int abs = offsetMinutos < 0 ? -offsetMinutos : offsetMinutos;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", dias[DayOfWeek(agora) - 1],
                  d.Dia, meses[d.Mes - 1], d.Ano, d.Hora, d.Minuto, d.Segundo, offsetMinutos < 0 ? '-' : '+',
                  abs / 60, abs % 60);
    return buf;
}

const char* NomeCharset(TMailCharset c) {
    switch (c) {
        case TMailCharset::ISO_8859_1:
            return "ISO-8859-1";
        case TMailCharset::CP1252:
            return "windows-1252";
        default:
            return "UTF-8";
    }
}

// Owns a curl list. curl keeps only the pointer to a list given as an option, so the object must
// live until the transfer has ended.
struct CurlSlist {
    curl_slist* p = nullptr;
    ~CurlSlist() { curl_slist_free_all(p); }
    void Add(const std::string& s) { p = curl_slist_append(p, s.c_str()); }
};

}  // namespace

// What one send needs, copied when Send is called.
struct TVIVaMail::TMensagem {
    std::string url;
    bool starttls = false;
    std::string usuario, senha;
    int timeout = 60000;
    int tentativas = 1;
    std::string de;
    std::vector<std::pair<std::string, TMailStatus>> destinos;  // address, its step
    bool temResponderPara = false;
    std::vector<std::string> cabecalhos;
    bool html = false;
    std::string charset;
    std::string corpo, alternativo;
    std::vector<TAnexo> anexos;
};

TVIVaMail::TVIVaMail(TVIVaComponent* AOwner) : TVIVaComponent(AOwner) {}

// The worker uses this object, and destroying a std::thread that is still joinable would end the
// program.
TVIVaMail::~TVIVaMail() { AguardarEnvio(); }

void TVIVaMail::AddAddress(const std::string& email, const std::string& nome) {
    FTo.push_back({email, nome});
}
void TVIVaMail::AddCC(const std::string& email, const std::string& nome) { FCC.push_back({email, nome}); }
void TVIVaMail::AddBCC(const std::string& email, const std::string& nome) { FBCC.push_back({email, nome}); }
void TVIVaMail::AddReplyTo(const std::string& email, const std::string& nome) {
    FReplyTo.push_back({email, nome});
}

void TVIVaMail::AddAttachment(const std::string& arquivo, const std::string& nome) {
    // Only the path is stored here; the contents are read during the transfer, so the file must
    // stay in place until the send has finished.
    if (!ArquivoExiste(arquivo)) throw EVIVaMail("Arquivo anexo não encontrado: " + arquivo);
    std::string n = nome;
    if (n.empty()) {
        const size_t barra = arquivo.rfind('/');
        n = barra == std::string::npos ? arquivo : arquivo.substr(barra + 1);
    }
    FAnexos.push_back({n, arquivo, {}});
}

void TVIVaMail::AddAttachment(std::istream& dados, const std::string& nome) {
    // The stream is read to its end now, so the caller may discard it after this call.
    std::string bytes{std::istreambuf_iterator<char>(dados), std::istreambuf_iterator<char>()};
    FAnexos.push_back({nome, {}, std::move(bytes)});
}

void TVIVaMail::ClearAttachments() { FAnexos.clear(); }

// Empties recipients, texts and attachments; the sender, server and login settings stay for the
// next message.
void TVIVaMail::Clear() {
    FTo.clear();
    FCC.clear();
    FBCC.clear();
    FReplyTo.clear();
    Subject.clear();
    Body.clear();
    AltBody.clear();
    ClearAttachments();
}

std::string TVIVaMail::UltimoErro() const {
    std::lock_guard l(FMu);
    return FUltimoErro;
}

void TVIVaMail::AguardarEnvio() {
    if (FTrabalhador.joinable()) FTrabalhador.join();
}

// With UseThread the handler runs on the worker thread, not on the one that called Send.
void TVIVaMail::Status(TMailStatus s) const {
    if (OnMailProcess) OnMailProcess(*this, s);
}

// Invalid fields raise EVIVaMail here even with UseThread, before the previous error text is
// cleared. Later failures raise it only when the send runs on the caller's thread.
void TVIVaMail::Send() {
    // Everything that goes into a header is checked before anything is
    // sent: a line break would let a text add headers of its own.
    ChecarEmail(From, "Remetente");
    ChecarTexto(FromName, "Nome do remetente");
    ChecarTexto(Subject, "Assunto");
    if (FTo.empty() && FCC.empty() && FBCC.empty()) throw EVIVaMail("Nenhum destinatário informado");
    for (const auto* lista : {&FTo, &FCC, &FBCC, &FReplyTo})
        for (const auto& e : *lista) {
            ChecarEmail(e.Email, "Endereço");
            ChecarTexto(e.Nome, "Nome");
        }
    for (const auto& a : FAnexos) ChecarTexto(a.Nome, "Nome do anexo");
    ChecarTexto(Host, "Servidor");
    ChecarTexto(Port, "Porta");

    // Takes a text from IDECharset to DefaultCharset with UTF-8 as the middle step; when both are
    // UTF-8 the bytes stay as they are.
    const auto texto = [&](const std::string& s) {
        const std::string utf8 = IDECharset == TMailCharset::UTF_8 ? s : Win1252ParaUtf8(s);
        return DefaultCharset == TMailCharset::UTF_8 ? utf8 : Utf8ParaWin1252(utf8);
    };
    TMensagem m;
    m.charset = NomeCharset(DefaultCharset);
    m.url = std::string(SetSSL ? "smtps://" : "smtp://") + Trim(Host) + ":" +
            (Trim(Port).empty() ? "25" : Trim(Port));
    // With SetSSL the connection is encrypted from its first byte, so there is nothing left for
    // STARTTLS to upgrade.
    m.starttls = SetTLS && !SetSSL;
    m.usuario = Username;
    m.senha = Password;
    m.timeout = TimeOut;
    // Zero or a negative number still means one attempt, so the loop in Executar runs at least
    // once.
    m.tentativas = Attempts < 1 ? 1 : Attempts;
    m.de = Trim(From);
    for (const auto& e : FTo) m.destinos.push_back({Trim(e.Email), TMailStatus::pmsSendTo});
    for (const auto& e : FCC) m.destinos.push_back({Trim(e.Email), TMailStatus::pmsSendCC});
    // BCC recipients enter only this envelope list. No header is written for them below, so the
    // others cannot see them.
    for (const auto& e : FBCC) m.destinos.push_back({Trim(e.Email), TMailStatus::pmsSendBCC});
    m.temResponderPara = !FReplyTo.empty();

    const auto lista = [&](const std::vector<TEndereco>& v) {
        std::string r;
        for (const auto& e : v) {
            if (!r.empty()) r += ", ";
            r += FormatarEndereco({e.Email, texto(e.Nome)}, m.charset);
        }
        return r;
    };
    m.cabecalhos.push_back("Date: " + DataRFC5322(Agora(), OffsetUTCMinutos()));
    m.cabecalhos.push_back("From: " + FormatarEndereco({From, texto(FromName)}, m.charset));
    if (!FTo.empty()) m.cabecalhos.push_back("To: " + lista(FTo));
    if (!FCC.empty()) m.cabecalhos.push_back("Cc: " + lista(FCC));
    if (!FReplyTo.empty()) m.cabecalhos.push_back("Reply-To: " + lista(FReplyTo));
    m.cabecalhos.push_back("Subject: " + CodificarCabecalho(texto(Subject), m.charset));
    // The right side of the Message-ID is the sender's domain, or "localhost" when From has no
    // "@"; the random bytes make the left side unique.
    const size_t arroba = m.de.rfind('@');
    m.cabecalhos.push_back(
        "Message-ID: <" + ParaHex(BytesAleatorios(16)) + "@" +
        (arroba == std::string::npos ? std::string("localhost") : m.de.substr(arroba + 1)) + ">");
    m.html = IsHTML;
    m.corpo = texto(JuntarTexto(Body, "\r\n"));
    m.alternativo = texto(JuntarTexto(AltBody, "\r\n"));
    m.anexos = FAnexos;

    // Must come before the reset and the new thread: an earlier send could still write its error,
    // and assigning to a joinable std::thread ends the program.
    AguardarEnvio();
    {
        std::lock_guard l(FMu);
        FUltimoErro.clear();
    }
    if (!UseThread) {
        Executar(m);
        return;
    }
    // The lambda owns the message, so fields changed after Send do not affect it. An exception
    // leaving the thread function would end the program, hence the catch.
    FTrabalhador = std::thread([this, m = std::move(m)] {
        try {
            Executar(m);
        } catch (const std::exception&) {
            // Reported through pmsError and UltimoErro.
        }
    });
}

namespace {

// What Depurar needs during one attempt. The pointers refer to data of Executar and its message,
// which outlive the transfer.
struct TProgresso {
    const TVIVaMail* mail;
    const std::function<void(TMailStatus)>* status;
    const std::vector<std::pair<std::string, TMailStatus>>* destinos;
    bool temResponderPara;
    bool logou = false;
};

// Follows the SMTP commands curl sends to report the steps; only the verbs
// are looked at (the AUTH line carries the password).
int Depurar(CURL*, curl_infotype tipo, char* dados, size_t tamanho, void* p) {
    if (tipo != CURLINFO_HEADER_OUT) return 0;
    auto& g = *static_cast<TProgresso*>(p);
    // curl does not end this data with a zero byte, so its length must be used.
    const std::string_view linha(dados, tamanho);
    const auto comeca = [&](std::string_view v) {
        return linha.size() >= v.size() && IgualSemCaixa(linha.substr(0, v.size()), v);
    };
    if (comeca("EHLO") || comeca("HELO")) {
        // EHLO is sent again after STARTTLS; the flag keeps the login step to one report per
        // attempt.
        if (!g.logou) (*g.status)(TMailStatus::pmsLoginSMTP);
        g.logou = true;
    } else if (comeca("MAIL FROM")) {
        (*g.status)(TMailStatus::pmsStartSends);
    } else if (comeca("RCPT TO")) {
        // The angle brackets force a whole-address match, so "ana" is not found inside "joana". An
        // address in several lists reports the step of the first, in the order To, CC, BCC.
        const std::string_view resto = linha.substr(linha.find(':') + 1);
        for (const auto& d : *g.destinos)
            if (resto.find("<" + d.first + ">") != std::string_view::npos) {
                (*g.status)(d.second);
                break;
            }
    } else if (comeca("DATA")) {
        // Reply-To is only a header and has no SMTP command of its own, so its step is reported
        // when DATA begins.
        if (g.temResponderPara) (*g.status)(TMailStatus::pmsSendReplyTo);
        (*g.status)(TMailStatus::pmsSendData);
    }
    return 0;
}

CURLcode ConfigurarTls(CURL*, void* sslctx, void* store) {
    // set1 takes its own reference, so freeing the SSL context leaves the store valid for the
    // shared_ptr in Executar and for the next attempt.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslctx), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

}  // namespace

// Makes up to m.tentativas attempts, each with a new curl handle and with no pause between them.
// The first success returns; pmsError is reported only once, when the send is given up.
void TVIVaMail::Executar(const TMensagem& m) {
    const std::function<void(TMailStatus)> status = [this](TMailStatus s) { Status(s); };
    const auto falhar = [&](const std::string& erro) {
        {
            // The lock ends before pmsError is reported, so a handler can call UltimoErro, which
            // takes the same mutex, and find the new text.
            std::lock_guard l(FMu);
            FUltimoErro = erro;
        }
        status(TMailStatus::pmsError);
        throw EVIVaMail(erro);
    };
    status(TMailStatus::pmsStartProcess);
    status(TMailStatus::pmsConfigHeaders);

    std::string erroRaizes;
    std::shared_ptr<X509_STORE> raizes = RaizesConfiaveis(erroRaizes);
    if (!raizes) falhar("Erro ao enviar e-mail: " + erroRaizes);

    std::string ultimo;
    for (int tentativa = 1; tentativa <= m.tentativas; ++tentativa) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
        if (!c) falhar("Erro ao enviar e-mail: biblioteca de rede indisponível");
        CURL* h = c.get();
        char erro[CURL_ERROR_SIZE] = {};
        TProgresso progresso{this, &status, &m.destinos, m.temResponderPara};
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
        // Keeps curl from using signals for time-outs, which is not sound in a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_URL, m.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // ALL makes the transfer fail when the server offers no STARTTLS, instead of going on
        // unencrypted.
        if (m.starttls) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        // Without its default bundle and directory, curl relies on the store that ConfigurarTls
        // installs.
        curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, ConfigurarTls);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, raizes.get());
        if (!m.usuario.empty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, m.usuario.c_str());
            curl_easy_setopt(h, CURLOPT_PASSWORD, m.senha.c_str());
        }
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m.timeout));
        // There is no limit on the total time, so a large attachment may take long; the transfer
        // ends only when it stays below 1 byte per second for the time set next. That time is in
        // whole seconds and 0 would turn the check off, so 500 ms becomes 1 and 60000 ms becomes
        // 60.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(m.timeout < 1000 ? 1 : m.timeout / 1000));
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + m.de + ">").c_str());
        CurlSlist destinos, cabecalhos;
        for (const auto& d : m.destinos) destinos.Add("<" + d.first + ">");
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, destinos.p);
        for (const auto& l : m.cabecalhos) cabecalhos.Add(l);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.p);
        // curl calls Depurar only in verbose mode; without this the steps between pmsConfigHeaders
        // and pmsLogoutSMTP would not be reported.
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, Depurar);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &progresso);

        std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(h), curl_mime_free);
        const std::string tipoTexto = "text/plain; charset=" + m.charset;
        const std::string tipoHtml = "text/html; charset=" + m.charset;
        const auto parteTexto = [&](curl_mime* onde, const std::string& dados, const std::string& tipo) {
            curl_mimepart* p = curl_mime_addpart(onde);
            curl_mime_data(p, dados.data(), dados.size());
            curl_mime_type(p, tipo.c_str());
            curl_mime_encoder(p, "quoted-printable");
        };
        // The plain text goes first and the HTML last, because mail readers show the last
        // alternative they support. AltBody is used only with an HTML body.
        if (m.html && !m.alternativo.empty()) {
            curl_mime* alt = curl_mime_init(h);
            parteTexto(alt, m.alternativo, tipoTexto);
            parteTexto(alt, m.corpo, tipoHtml);
            curl_mimepart* p = curl_mime_addpart(mime.get());
            // Hands alt over to the part, which is why alt has no owner of its own and must not be
            // freed here.
            curl_mime_subparts(p, alt);
            curl_mime_type(p, "multipart/alternative");
        } else {
            parteTexto(mime.get(), m.corpo, m.html ? tipoHtml : tipoTexto);
        }
        for (const auto& a : m.anexos) {
            curl_mimepart* p = curl_mime_addpart(mime.get());
            if (!a.Arquivo.empty())
                curl_mime_filedata(p, a.Arquivo.c_str());
            else
                curl_mime_data(p, a.Dados.data(), a.Dados.size());
            curl_mime_filename(p, a.Nome.c_str());
            curl_mime_type(p, "application/octet-stream");
            curl_mime_encoder(p, "base64");
        }
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());

        const CURLcode rc = curl_easy_perform(h);
        if (rc == CURLE_OK) {
            // Cleaning up the handle closes the connection, so the logout step is reported before
            // the reset and pmsDone after it.
            status(TMailStatus::pmsLogoutSMTP);
            c.reset();
            status(TMailStatus::pmsDone);
            return;
        }
        // The buffer starts zeroed, so an empty one means curl gave no detail and its general text
        // is used. Each failed attempt replaces the text of the one before.
        ultimo = erro[0] ? erro : curl_easy_strerror(rc);
    }
    falhar("Erro ao enviar e-mail: " + ultimo);
}

}  // namespace pdv

// The e-mail component: one message (recipients, copies, reply-to, an HTML
// body with its plain-text alternative, attachments from files and memory)
// sent over SMTP, with implicit TLS or STARTTLS, the server's certificate
// always verified, on the caller's thread or on a worker of its own.
#pragma once

#include <functional>
#include <istream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/componente.h"
#include "platform/enumerado.h"
#include "platform/errors.h"

namespace pdv {

class EVIVaMail : public EVIVaException {
  public:
    using EVIVaException::EVIVaException;
};

// The steps of a send, in the order they happen; pmsDone or pmsError last.
PDV_ENUMERADO(TMailStatus, pmsStartProcess, pmsConfigHeaders, pmsLoginSMTP, pmsStartSends, pmsSendTo,
              pmsSendCC, pmsSendBCC, pmsSendReplyTo, pmsSendData, pmsLogoutSMTP, pmsDone, pmsError);

// Character sets of the message texts (DefaultCharset) and of the texts the
// program hands over (IDECharset); ISO-8859-1 is written as Windows-1252.
PDV_ENUMERADO(TMailCharset, UTF_8, ISO_8859_1, CP1252);

class TVIVaMail;
// Called on the sending thread (the worker's with UseThread).
using TVIVaMailProcess = std::function<void(const TVIVaMail& Mail, TMailStatus Status)>;

class TVIVaMail : public TVIVaComponent {
  public:
    explicit TVIVaMail(TVIVaComponent* AOwner = nullptr);
    // Waits for a send still running on the worker.
    ~TVIVaMail() override;

    // Server and sender.
    std::string From;
    std::string FromName;
    std::string Host;
    std::string Port = "25";
    std::string Username;
    std::string Password;
    // SetSSL: TLS from the first byte (smtps); SetTLS: STARTTLS required.
    bool SetSSL = false;
    bool SetTLS = false;
    // Body is HTML, sent with AltBody as its plain alternative.
    bool IsHTML = false;
    // Tries of one send (at least one).
    int Attempts = 1;
    TMailCharset DefaultCharset = TMailCharset::UTF_8;
    TMailCharset IDECharset = TMailCharset::UTF_8;
    bool UseThread = false;
    // Limit of the connection and of each wait for the server, in ms.
    int TimeOut = 60000;
    TVIVaMailProcess OnMailProcess;

    // The message.
    std::string Subject;
    std::vector<std::string> Body;
    std::vector<std::string> AltBody;
    void AddAddress(const std::string& email, const std::string& nome = "");
    void AddCC(const std::string& email, const std::string& nome = "");
    void AddBCC(const std::string& email, const std::string& nome = "");
    void AddReplyTo(const std::string& email, const std::string& nome = "");
    // A file, read when the message is sent; a missing file raises.
    void AddAttachment(const std::string& arquivo, const std::string& nome = "");
    // The whole content of the stream, under that name.
    void AddAttachment(std::istream& dados, const std::string& nome);
    void ClearAttachments();
    // Recipients, subject, bodies and attachments emptied; settings kept.
    void Clear();

    // Sends the message as it is now. Without UseThread it returns when the
    // message is delivered and raises EVIVaMail on a failure; with it the
    // send runs on a worker, which reports through OnMailProcess and
    // UltimoErro. Bad addresses, names or subject (line breaks) raise before
    // anything is sent, in both cases.
    void Send();
    // Waits for the worker's send, if one runs.
    void AguardarEnvio();
    // The failure of the last send, "" after a success.
    std::string UltimoErro() const;

    struct TEndereco {
        std::string Email, Nome;
    };
    struct TAnexo {
        std::string Nome;
        std::string Arquivo;  // read at send time, or
        std::string Dados;    // the bytes
    };
    const std::vector<TEndereco>& Destinatarios() const { return FTo; }
    const std::vector<TEndereco>& Copias() const { return FCC; }
    const std::vector<TEndereco>& CopiasOcultas() const { return FBCC; }
    const std::vector<TEndereco>& ResponderPara() const { return FReplyTo; }
    const std::vector<TAnexo>& Anexos() const { return FAnexos; }

  private:
    struct TMensagem;
    void Executar(const TMensagem& m);
    void Status(TMailStatus s) const;

    std::vector<TEndereco> FTo, FCC, FBCC, FReplyTo;
    std::vector<TAnexo> FAnexos;
    std::thread FTrabalhador;
    mutable std::mutex FMu;
    std::string FUltimoErro;
};

}  // namespace pdv

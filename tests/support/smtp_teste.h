// A loopback SMTP sink for the e-mail tests, run from
// tests/support/smtp_teste.py (Debian's python3-aiosmtpd): plain, STARTTLS
// or implicit TLS, with or without a login, and each message it receives
// decoded by Python's email package.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace pdv::test {

// One received message, as the sink summarised it.
struct TMensagemSMTP {
    std::vector<std::string> linhas;  // "name=value"

    // Every value of `nome`, in order; Um gives the first ("" when none).
    std::vector<std::string> Todos(std::string_view nome) const;
    std::string Um(std::string_view nome) const;
    // A decoded header ("subject", "reply-to" ...), "" when absent.
    std::string Cabecalho(std::string_view nome) const;
    // The raw message as it arrived.
    std::string Bruto() const;

    struct TParte {
        std::string tipo, charset, codificacao, nome, conteudo;
    };
    // The leaf parts, in order; `conteudo` decoded from its transfer encoding.
    std::vector<TParte> Partes() const;
};

class TServidorSMTPTeste {
  public:
    struct TOpcoes {
        std::string modo = "simples";    // simples, starttls, tls
        std::string certificado, chave;  // default: the loopback server's
        std::string usuario, senha;      // a login required when set
    };
    TServidorSMTPTeste();
    explicit TServidorSMTPTeste(TOpcoes opcoes);
    ~TServidorSMTPTeste();
    TServidorSMTPTeste(const TServidorSMTPTeste&) = delete;
    TServidorSMTPTeste& operator=(const TServidorSMTPTeste&) = delete;

    int Porta() const { return porta_; }
    // Messages received so far.
    int Quantas() const;
    // Waits up to 10 s for message `n` (from 1).
    TMensagemSMTP Mensagem(int n = 1) const;

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int porta_ = 0;
};

}  // namespace pdv::test

#include "tests/support/smtp_teste.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/codificacao.h"
#include "platform/texto.h"

extern char** environ;

namespace pdv::test {

std::vector<std::string> TMensagemSMTP::Todos(std::string_view nome) const {
    std::vector<std::string> r;
    // The equals sign is part of the prefix, so asking for "parte" does not match a longer name
    // that begins the same way.
    const std::string prefixo = std::string(nome) + "=";
    for (const auto& l : linhas)
        if (l.rfind(prefixo, 0) == 0) r.push_back(l.substr(prefixo.size()));
    return r;
}

std::string TMensagemSMTP::Um(std::string_view nome) const {
    auto v = Todos(nome);
    return v.empty() ? std::string() : v.front();
}

std::string TMensagemSMTP::Cabecalho(std::string_view nome) const {
    // Header lines are named "h:" plus the header's name and hold its value in Base64, which keeps
    // it on one line. The name must match in case as well.
    return Base64Decode(Um("h:" + std::string(nome)));
}

std::string TMensagemSMTP::Bruto() const { return Base64Decode(Um("bruto")); }

std::vector<TMensagemSMTP::TParte> TMensagemSMTP::Partes() const {
    std::vector<TParte> r;
    for (const auto& p : Todos("parte")) {
        // The line holds five fields: the first three are taken as they are, the last two are
        // decoded. Base64 has no semicolon, so encoded data cannot add a field.
        const auto c = DividirTexto(p, ";");
        if (c.size() != 5) throw std::runtime_error("parte malformada: " + p);
        r.push_back({c[0], c[1], c[2], Base64Decode(c[3]), Base64Decode(c[4])});
    }
    return r;
}

TServidorSMTPTeste::TServidorSMTPTeste() : TServidorSMTPTeste(TOpcoes{}) {}

TServidorSMTPTeste::TServidorSMTPTeste(TOpcoes o) {
    // The port is chosen before the child starts and passed as an argument, so Mensagem and the
    // tests need nothing from its standard output.
    porta_ = static_cast<int>(PortaLivre());
    // posix_spawn does not search PATH, hence the full path to the interpreter.
    std::vector<std::string> args{"/usr/bin/python3", PDV_SMTP_TESTE,         "--dir",  dir_.str(),
                                  "--porta",          std::to_string(porta_), "--modo", o.modo};
    if (o.modo != "simples") {
        args.insert(args.end(),
                    {"--certificado",
                     o.certificado.empty() ? (TestCertsDir() / "server.crt").string() : o.certificado,
                     "--chave", o.chave.empty() ? (TestCertsDir() / "server.key").string() : o.chave});
    }
    if (!o.usuario.empty()) args.insert(args.end(), {"--usuario", o.usuario, "--senha", o.senha});
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so nothing may be added to it from here on.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    const std::string erros = dir_.str() + "/erros.txt";
    posix_spawn_file_actions_addopen(&acoes, 2, erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0) throw std::runtime_error("cannot start the SMTP sink");
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!std::filesystem::exists(dir_.path() / "pronto")) {
        int status = 0;
        // WNOHANG only looks whether the child has ended. One that fails at the start is thus
        // reported at once, with its error output, instead of after 15 s.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped and its id may be reused, so it must not be signalled
            // again.
            pid_ = -1;
            throw std::runtime_error("the SMTP sink ended: " + ReadFile(erros));
        }
        if (std::chrono::steady_clock::now() > limite)
            throw std::runtime_error("the SMTP sink did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TServidorSMTPTeste::~TServidorSMTPTeste() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

int TServidorSMTPTeste::Quantas() const {
    // Messages are stored as "1.txt", "2.txt" and so on; the count stops at the first missing
    // number.
    int n = 0;
    while (std::filesystem::exists(dir_.path() / (std::to_string(n + 1) + ".txt"))) ++n;
    return n;
}

TMensagemSMTP TServidorSMTPTeste::Mensagem(int n) const {
    const auto arq = dir_.path() / (std::to_string(n) + ".txt");
    // Numbers start at 1. The file may appear only after the sender has finished, so it is polled
    // every 20 ms for up to 10 s before the test fails.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(arq)) {
        if (std::chrono::steady_clock::now() > limite)
            throw std::runtime_error("no message " + std::to_string(n) + " at the SMTP sink");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TMensagemSMTP m;
    m.linhas = DividirLinhas(ReadFile(arq));
    return m;
}

}  // namespace pdv::test

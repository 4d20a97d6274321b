// certificados: puts A1 certificates (PFX files) into the program's
// certificate store, lists them with the A3 certificates of its PKCS#11
// tokens, and removes them. This system has no certificate manager of its
// own; the program finds a certificate here by its serial number.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/dfe_win_crypt.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/arquivos.h"
#include "platform/cert_store.h"
#include "platform/data_hora.h"
#include "platform/texto.h"

namespace {

using namespace pdv;

// Goes to the error output whenever the arguments cannot be carried out, and the exit code is then
// 2.
const char* kUso =
    "Uso: certificados [--app-dir PASTA] COMANDO [opções]\n"
    "  importar ARQUIVO.pfx   importa o certificado A1 com sua chave; a senha é\n"
    "                         pedida no terminal (ou lida da entrada padrão)\n"
    "  listar                 mostra os certificados do store\n"
    "  remover NUMERO_SERIE   remove um certificado do store\n"
    "Opções:\n"
    "  --local CurrentUser|LocalMachine   (padrão CurrentUser)\n"
    "  --store NOME                       (padrão My)\n";

// The password from the terminal without echo, or the first line of the
// standard input when it is not a terminal. Never from the command line,
// where other users could see it.
std::string LerSenha() {
    std::string senha;
    if (isatty(STDIN_FILENO)) {
        std::cerr << "Senha do certificado: " << std::flush;
        termios antes{};
        tcgetattr(STDIN_FILENO, &antes);
        termios sem_eco = antes;
        // Only the echo flag is cleared; the terminal still delivers whole lines, so the user can
        // correct typing before Enter.
        sem_eco.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &sem_eco);
        std::getline(std::cin, senha);
        tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        // The user's Enter was not echoed either, so the line break is written here.
        std::cerr << "\n";
    } else {
        std::getline(std::cin, senha);
    }
    // Input piped from a file with CRLF line ends leaves a carriage return that getline keeps:
    // "abc\r" becomes "abc".
    if (!senha.empty() && senha.back() == '\r') senha.pop_back();
    return senha;
}

void Mostrar(const TDadosCertificado& d, bool a3) {
    std::cout << d.NumeroSerie() << "  válido até " << FormatDateTime("dd/mm/yyyy hh:nn", d.DataVenc())
              << "  " << d.RazaoSocial() << (d.CNPJ().empty() ? "" : "  CNPJ/CPF " + d.CNPJ()) << "  emissor "
              << d.Certificadora() << (a3 ? "  A3" : "  A1") << "\n";
}

// Parses the arguments, then runs one command. Options may stand anywhere; the first other
// argument is the command and the second its target. Returns 0 on success, 1 when the certificate
// to remove is not found and 2 when no command matches. Other failures leave as exceptions, which
// main turns into exit codes.
int Executar(const std::vector<std::string>& args) {
    std::string comando, alvo, store = "My";
    TSSLStoreLocation local = TSSLStoreLocation::slCurrentUser;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--app-dir") {
            // Skips the folder, which would otherwise be taken as the command. If nothing follows,
            // the index just passes the end and the loop stops.
            ++i;  // read by InicializarPathApp
        } else if (IniciaCom(a, "--app-dir=")) {
        } else if (a == "--local" && i + 1 < args.size()) {
            const std::string& l = args[++i];
            if (IgualSemCaixa(l, "LocalMachine"))
                local = TSSLStoreLocation::slLocalMachine;
            else if (!IgualSemCaixa(l, "CurrentUser"))
                throw std::invalid_argument("local desconhecido: " + l);
        } else if (a == "--store" && i + 1 < args.size()) {
            store = args[++i];
        } else if (comando.empty()) {
            comando = a;
        } else if (alvo.empty()) {
            alvo = a;
        } else {
            throw std::invalid_argument("argumento a mais: " + a);
        }
    }
    // The store name becomes part of a path, so it is checked before any command reads or writes
    // there.
    if (store.empty() || !NomeArquivoSeguro(store))
        throw std::invalid_argument("nome de store inválido: " + store);

    if (comando == "importar" && !alvo.empty()) {
        const std::string pfx = LerArquivoBinario(alvo);
        std::string senha = LerSenha();
        // The PFX is opened with the password before anything is stored, so an exception here
        // leaves the store as it was.
        TPFXImportado imp = ImportarDadosPFX(pfx, senha);
        std::fill(senha.begin(), senha.end(), '\0');
        TCertStore::Gravar(local, store, pfx, *imp.cert);
        std::cout << "Importado em " << TCertStore::Pasta(local).string() << "/" << store << ":\n";
        // Loads the certificate back from the store by its serial number, the way the program
        // finds it, so the line shown describes what was stored. Location, store name and serial
        // must be set before CarregarCertificado. An exception here comes after Gravar and does
        // not undo it.
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetStoreLocation(local);
        ssl.SetStoreName(store);
        ssl.SetNumeroSerie(NumeroSerieCertificado(imp.cert));
        ssl.CarregarCertificado();
        Mostrar(ssl.DadosCertificado(), false);
        return 0;
    }
    if (comando == "listar" && alvo.empty()) {
        const auto certificados = TCertStore::AbrirSistema(local, store);
        for (const auto& c : certificados->Certificados()) {
            TDadosCertificado d;
            PreencherDadosCertificado(d, c);
            Mostrar(d, c->ChaveEmHardware());
        }
        if (certificados->Certificados().empty()) std::cout << "Nenhum certificado.\n";
        // A token module that reported an error does not stop the listing: its message goes to the
        // error output and the exit code stays 0.
        for (const auto& m : certificados->ModulosToken())
            if (!m.erro.empty()) std::cerr << m.erro << "\n";
        return 0;
    }
    if (comando == "remover" && !alvo.empty()) {
        // Brings the typed serial to one form, without spaces and in capitals, so "0a 1b" is
        // looked up as "0A1B".
        std::string serie;
        for (char c : alvo)
            if (c != ' ') serie += c;
        serie = MaiusculasPt(serie);
        if (!TCertStore::Remover(local, store, serie)) {
            std::cerr << "Certificado \"" << serie << "\" não encontrado!\n";
            return 1;
        }
        std::cout << "Removido: " << serie << "\n";
        return 0;
    }
    // Reached with no command, an unknown one, a missing target, or a target given to listar.
    std::cerr << kUso;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before Executar, which skips the --app-dir option and relies on it having been handled
    // here.
    InicializarPathApp(argc, argv);
    try {
        return Executar(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        // This handler must precede the std::exception one, its base class; otherwise argument
        // errors would return 1 and print no usage.
        std::cerr << e.what() << "\n" << kUso;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

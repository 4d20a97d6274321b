// Set-up program for installation scripts.
//
//   proteger_segredo [--app-dir <folder>] < secret
//     reads one secret from standard input (up to the first line break) and
//     prints its protected form ("ENC1:...") with the key of the program's
//     folder, so that no secret is written into the database in clear text;
//   proteger_segredo --senha-supervisor < password
//     reads the supervisor password the same way and prints the line
//     "SenhaSupervisor=PBKDF2-SHA256$..." for section [CAIXA] of config.ini.
#include <cstring>
#include <iostream>
#include <string>

#include "app/core/aplicacao/senha_supervisor.h"
#include "platform/arquivos.h"
#include "platform/segredo.h"

namespace {

bool TemOpcao(int argc, char** argv, const char* opcao) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], opcao) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        pdv::InicializarPathApp(argc, argv);
        const bool supervisor = TemOpcao(argc, argv, "--senha-supervisor");
        std::string segredo;
        std::getline(std::cin, segredo);
        if (!segredo.empty() && segredo.back() == '\r') segredo.pop_back();
        if (segredo.empty()) {
            std::cerr << "proteger_segredo: nenhum segredo na entrada padrão\n";
            return 2;
        }
        if (supervisor)
            std::cout << "SenhaSupervisor=" << pdv::GerarHashSenha(segredo) << '\n';
        else
            std::cout << pdv::ProtegerSegredo(segredo) << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "proteger_segredo: " << e.what() << '\n';
        return 1;
    }
}

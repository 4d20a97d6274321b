// Set-up program: reads one secret from standard input (up to the first line
// break) and prints its protected form ("ENC1:...") with the key of the
// program's folder, so that installation scripts never write a secret into
// the database in clear text.
//
//   proteger_segredo [--app-dir <folder>] < secret
#include <iostream>
#include <string>

#include "platform/arquivos.h"
#include "platform/segredo.h"

int main(int argc, char** argv) {
    try {
        pdv::InicializarPathApp(argc, argv);
        std::string segredo;
        std::getline(std::cin, segredo);
        if (!segredo.empty() && segredo.back() == '\r') segredo.pop_back();
        if (segredo.empty()) {
            std::cerr << "proteger_segredo: nenhum segredo na entrada padrão\n";
            return 2;
        }
        std::cout << pdv::ProtegerSegredo(segredo) << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "proteger_segredo: " << e.what() << '\n';
        return 1;
    }
}

// Goes through the start-up of the program's folder: prints the folder and a
// key of its config.ini, and writes a log line there.
#include <iostream>

#include "platform/arquivos.h"
#include "platform/ini.h"
#include "platform/log.h"

int main(int argc, char** argv) {
    pdv::InicializarPathApp(argc, argv);
    pdv::TIniFile ini(pdv::PathApp() + "config.ini");
    std::cout << pdv::PathApp() << "\n" << ini.ReadInteger("CAIXA", "numero_caixa", 1) << "\n";
    pdv::GravarLog("sonda iniciada");
    return 0;
}

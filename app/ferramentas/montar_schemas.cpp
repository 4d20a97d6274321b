// Set-up program for installation scripts.
//
//   montar_schemas PACOTES DESTINO
//     fills the folder DESTINO (the SCHEMAS folder under the program's
//     folder) with the national schema packages found under PACOTES
//     (PL_009_V4/, PL_008i2/, events/), flat, as the program reads them.
#include <iostream>

#include "platform/pasta_schemas.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Uso: montar_schemas PACOTES DESTINO\n";
        return 2;
    }
    try {
        pdv::MontarPastaSchemas(argv[1], argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "montar_schemas: " << e.what() << '\n';
        return 1;
    }
}

// Prepares the state folder of the simulated SAT: the device's registration
// (activation, emitter, software house) as "chave=valor" lines on standard
// input, so that the codes never show on a command line. The codes are kept
// as salted digests. Also makes the device's key pair when it is missing.
//
//   sat_simulado_estado --pasta <folder> [--limpar] < valores
#include <dirent.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "nucleo.h"

namespace {

// Returning the status lets main end with "return Uso()", so a wrong command line stops before the
// state folder is created, locked or changed.
int Uso() {
    std::cerr << "uso: sat_simulado_estado --pasta <pasta> [--limpar] < linhas chave=valor\n";
    return 2;
}

// Neither chave.pem nor certificado.pem is in the list, so the device keeps its key pair through a
// --limpar. A listed file that is absent only makes unlink fail, and that result is ignored.
void Limpar(const satsim::PastaEstado& pasta) {
    for (const char* nome :
         {"estado.txt", "controle.txt", "log.txt", "ultima_chamada.txt", "rede.xml", "certificado_icp.txt"})
        ::unlink(pasta.Arquivo(nome).c_str());
    const std::string dir = pasta.Arquivo("sessoes");
    if (DIR* d = ::opendir(dir.c_str())) {
        // Skipping names that begin with a dot passes over the "." and ".." entries that readdir
        // returns; the folder itself stays.
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ::unlink((dir + "/" + e->d_name).c_str());
        ::closedir(d);
    }
}

}  // namespace

// Exit status: 0 when the registration is saved, 1 when an exception ends the work, 2 for a bad
// command line or a refused input line.
int main(int argc, char** argv) {
    std::string caminho;
    bool limpar = false;
    for (int i = 1; i < argc; ++i) {
        // A --pasta in last place has no value after it, fails this test and falls through to the
        // usage message.
        if (std::strcmp(argv[i], "--pasta") == 0 && i + 1 < argc)
            caminho = argv[++i];
        else if (std::strcmp(argv[i], "--limpar") == 0)
            limpar = true;
        else
            return Uso();
    }
    if (caminho.empty()) return Uso();

    // The name "sal" is left out on purpose: input that replaced the salt would make the stored
    // digests impossible to match.
    static const std::set<std::string> permitidas = {"ativado",
                                                     "codigo_ativacao",
                                                     "codigo_emergencia",
                                                     "cnpj",
                                                     "cuf",
                                                     "IE",
                                                     "xNome",
                                                     "xFant",
                                                     "xLgr",
                                                     "nro",
                                                     "xCpl",
                                                     "xBairro",
                                                     "xMun",
                                                     "CEP",
                                                     "numero_serie",
                                                     "cnpj_sh",
                                                     "assinatura_sh",
                                                     "bloqueio",
                                                     "proximo_cfe",
                                                     "ambiente",
                                                     "cRegTrib",
                                                     "versao_layout"};
    try {
        satsim::PastaEstado pasta(caminho);
        // The wipe must come before the read below; the other way round, the old registration
        // would be loaded and written back.
        if (limpar) Limpar(pasta);
        satsim::Valores estado = satsim::LerValores(pasta.Arquivo("estado.txt"));
        // An existing salt is kept from run to run, because code digests already in estado.txt
        // were made with it and may not be sent again this time.
        if (estado["sal"].empty()) {
            unsigned char b[16];
            RAND_bytes(b, sizeof b);
            estado["sal"] =
                satsim::Sha256Hex(std::string_view(reinterpret_cast<char*>(b), sizeof b)).substr(0, 32);
        }
        std::string linha;
        while (std::getline(std::cin, linha)) {
            // Input with CRLF line ends would otherwise leave a carriage return inside the value,
            // and so inside the digest of a code.
            if (!linha.empty() && linha.back() == '\r') linha.pop_back();
            if (satsim::Aparar(linha).empty()) continue;
            const auto p = linha.find('=');
            const std::string chave = p == std::string::npos ? linha : satsim::Aparar(linha.substr(0, p));
            if (p == std::string::npos || !permitidas.count(chave)) {
                // Stopping here, before GravarValores, means that none of the lines already read
                // reaches estado.txt.
                std::cerr << "sat_simulado_estado: chave desconhecida: " << chave << "\n";
                return 2;
            }
            // Only the first "=" separates, so "assinatura_sh=abc=" keeps the value "abc=". The
            // value is not trimmed, while the key is.
            std::string valor = linha.substr(p + 1);
            // The digest is SHA-256 of the salt followed by the code, and a check must join them
            // in that order. An empty value stays empty, which clears the code instead of storing
            // the digest of nothing.
            if (chave == "codigo_ativacao" || chave == "codigo_emergencia")
                valor = valor.empty() ? "" : satsim::Sha256Hex(estado["sal"] + valor);
            estado[chave] = valor;
        }
        satsim::GravarValores(pasta.Arquivo("estado.txt"), estado);
        // Built only for its effect: the constructor makes the key pair when it is absent. The
        // folder's lock is still held, since pasta outlives it.
        satsim::Chaves chaves(pasta);
    } catch (const std::exception& e) {
        std::cerr << "sat_simulado_estado: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

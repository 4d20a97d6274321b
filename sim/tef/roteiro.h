// The script and journal of the simulated payment libraries: the script is
// "key=value" lines in the file named by an environment variable (read
// again at every call that starts or confirms something), and every call is appended
// with its arguments as one line to the journal file the script names
// ("diario=", else the script's name + ".diario").
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define SIM_EXPORTA extern "C" __attribute__((visibility("default")))

namespace sim_tef {

struct Roteiro {
    std::map<std::string, std::string> valores;  // a key given again replaces the value
    std::vector<std::string> ordem;              // "key=value" lines in order

    std::string Texto(const std::string& chave, const std::string& padrao = "") const {
        auto it = valores.find(chave);
        return it == valores.end() ? padrao : it->second;
    }
    int Numero(const std::string& chave, int padrao) const {
        auto it = valores.find(chave);
        return it == valores.end() ? padrao : std::atoi(it->second.c_str());
    }
    std::vector<std::string> Todos(const std::string& chave) const {
        std::vector<std::string> r;
        for (const auto& l : ordem)
            if (l.compare(0, chave.size() + 1, chave + "=") == 0) r.push_back(l.substr(chave.size() + 1));
        return r;
    }
};

// "\n" is a line feed, "\xHH" a byte, "\\" a backslash.
inline std::string Decodificar(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            if (s[i + 1] == 'n') {
                r += '\n';
                ++i;
                continue;
            }
            if (s[i + 1] == '\\') {
                r += '\\';
                ++i;
                continue;
            }
            if (s[i + 1] == 'x' && i + 3 < s.size()) {
                r += static_cast<char>(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
                i += 3;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

inline std::string ArquivoRoteiro(const char* variavel) {
    const char* v = std::getenv(variavel);
    return v ? v : "";
}

inline Roteiro LerRoteiro(const char* variavel) {
    Roteiro r;
    const std::string nome = ArquivoRoteiro(variavel);
    std::ifstream f(nome);
    std::string linha;
    while (std::getline(f, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (linha.empty() || linha[0] == '#') continue;
        const auto igual = linha.find('=');
        if (igual == std::string::npos) continue;
        r.valores[linha.substr(0, igual)] = Decodificar(linha.substr(igual + 1));
        r.ordem.push_back(linha.substr(0, igual) + "=" + Decodificar(linha.substr(igual + 1)));
    }
    if (r.valores.find("diario") == r.valores.end()) r.valores.emplace("diario", nome + ".diario");
    return r;
}

// Appends one line; control bytes in it are written as "\xHH".
inline void Registrar(const Roteiro& r, const std::string& linha) {
    std::string limpa;
    for (unsigned char c : linha) {
        if (c < 32) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            limpa += hex;
        } else {
            limpa += static_cast<char>(c);
        }
    }
    std::ofstream f(r.Texto("diario"), std::ios::app | std::ios::binary);
    f << limpa << "\n";
}

inline std::string T(const char* s) { return s ? s : "(null)"; }

}  // namespace sim_tef

/*
 * Scrambles a password in memory and wipes it. Definir compares the new value in scrambled form,
 * then clears the old pair and stores it under a fresh key, which Valor needs to undo the
 * scrambling.
 */
#include "fiscal_core/senha_embaralhada.h"

#include <openssl/crypto.h>

#include "platform/data_hora.h"
#include "platform/relogio.h"

namespace pdv {

std::string EmbaralharSenha(const std::string& texto, const std::string& chave) {
    if (chave.empty()) return texto;
    std::string r = texto;
    for (size_t i = 0; i < r.size(); ++i) {
        const char k = chave[i % chave.size()];
        if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);
    }
    return r;
}

void ApagarTexto(std::string& s) {
    // The optimizer may drop a plain fill before clear(); it keeps this one.
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

std::string TSenhaEmbaralhada::Valor() const { return EmbaralharSenha(FSenha, FK); }

bool TSenhaEmbaralhada::Definir(const std::string& valor) {
    if (!FK.empty()) {
        std::string e = EmbaralharSenha(valor, FK);
        const bool igual = e == FSenha;
        ApagarTexto(e);
        if (igual) return false;
    }
    Limpar();
    // The key must be set first, since EmbaralharSenha returns the text in clear when the key is
    // empty.
    FK = FormatDateTime("hhnnsszzz", Agora());
    FSenha = EmbaralharSenha(valor, FK);
    return true;
}

void TSenhaEmbaralhada::Limpar() {
    ApagarTexto(FSenha);
    ApagarTexto(FK);
}

}  // namespace pdv

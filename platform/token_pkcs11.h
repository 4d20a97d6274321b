// The certificates of PKCS#11 tokens (smart cards, USB tokens) for the
// certificate store: the modules named in the store's module list, each
// loaded once per process, the certificates of their tokens, and keys that
// sign on the token once its PIN was presented.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cert_store.h"

namespace pdv {

// PathApp + "CERTIFICADOS/modulos-pkcs11.txt": one module path a line;
// blank lines and lines starting with "#" are skipped.
std::string ArquivoModulosPKCS11();

struct TCertificadosTokens {
    std::vector<PCertContext> certificados;
    std::vector<TModuloToken> modulos;
};
// The certificates of the tokens of every module of the list, in list and
// slot order (a token's authority certificates become its certificates'
// chain). No list file: nothing.
TCertificadosTokens LerCertificadosTokens();

// A PKCS#11 return value of a login in the card codes of the certificate
// routines: 0 for success (also when already logged in), 0x8010006B for a
// wrong PIN, 0x8010006C for a blocked one; any other value stays as it is.
std::uint32_t StatusPINPKCS11(unsigned long ckr);

}  // namespace pdv

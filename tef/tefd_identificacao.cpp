/*
 * Normalises the application's identification texts as they come in, so the getters can hand out
 * the stored strings as they are.
 */
#include "tef/tefd_identificacao.h"

#include "platform/texto.h"

namespace pdv {

void TVIVaTEFDIdentificacao::SetNomeAplicacao(const std::string& valor) { FNomeAplicacao = Trim(valor); }
void TVIVaTEFDIdentificacao::SetVersaoAplicacao(const std::string& valor) { FVersaoAplicacao = Trim(valor); }
void TVIVaTEFDIdentificacao::SetSoftwareHouse(const std::string& valor) {
    // Trimming comes first, so leading blanks use up none of the eight places.
    FSoftwareHouse = EsquerdaTexto(Trim(valor), 8);
}
void TVIVaTEFDIdentificacao::SetRazaoSocial(const std::string& valor) { FRazaoSocial = Trim(valor); }
void TVIVaTEFDIdentificacao::SetRegistroCertificacao(const std::string& valor) {
    FRegistroCertificacao = Trim(valor);
}

}  // namespace pdv

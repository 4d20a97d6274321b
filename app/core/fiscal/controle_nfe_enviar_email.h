// The logic of the e-mail dialog (TfrmNFeEnviarEmail, "Enviar NF-e por
// e-mail"): an issued document's XML (and, when asked, its receipt as PDF)
// sent to one address with the standard subject and body.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/fiscal/nota_eletronica.h"

namespace pdv {

struct TNFe;

class TControleNFeEnviarEmail {
  public:
    // The address comes trimmed into the field.
    TControleNFeEnviarEmail(TdtmNotaEletronica& nota, int ASerie, int ANumero, const std::string& AEmailDest);

    const int Serie, Numero;
    std::string EmailDest;
    // "Envidar PDF anexo?"
    bool EnviarPDF = false;
    std::function<void()> FocarEmail;

    // OK: checks the address, loads the stored document and sends it; true
    // when it was sent (the dialog closes with OK). Failures raise.
    bool Confirmar();

    // "Nota Eletrônica %9.9d/%3.3d - %s" with the issuer's name on one line.
    static std::string Assunto(int numero, int serie, const std::string& emitente);
    static std::vector<std::string> Corpo(const TNFe& nfe);

  private:
    TdtmNotaEletronica& nota_;
};

}  // namespace pdv

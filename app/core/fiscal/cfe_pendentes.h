// The CF-e documents the device gave that the database has not taken yet:
// an authorised CF-e, or a cancellation CF-e, each in a file of its own under
// DOCUMENTOS/PENDENTES/ of the program's folder, written (atomically) before
// the first try to store it and deleted once the database has it, so that a
// restart still finds it and the device is never asked for it again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/data_hora.h"

namespace pdv {

// A CF-e the device authorised, as the sale's TB_NFE row stores it.
struct TCFeAutorizado {
    int Serie = 0, Numero = 0;
    std::string Chave, XML, Mensagem;
    TDateTime Emissao;
    int Status = 0, NumeroCFe = 0, NumeroSerie = 0;
};

// A cancellation CF-e of the sale Serie/Numero.
struct TCancelamentoCFe {
    int Serie = 0, Numero = 0;
    std::string XML;
};

// Writing raises std::runtime_error when the file cannot be written.
void GuardarCFePendente(const TCFeAutorizado& cfe);
void GuardarCancelamentoPendente(const TCancelamentoCFe& cancelamento);
// The one of that sale; none when there is no file (or it cannot be read,
// which is logged).
std::optional<TCFeAutorizado> CFePendente(int serie, int numero);
std::optional<TCancelamentoCFe> CancelamentoPendente(int serie, int numero);
// Every authorised CF-e waiting, by series and number.
std::vector<TCFeAutorizado> CFesPendentes();
void RemoverCFePendente(int serie, int numero);
void RemoverCancelamentoPendente(int serie, int numero);

}  // namespace pdv

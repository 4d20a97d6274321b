// The situation of a sale (TB_NFE.SITUACAO) and its one conversion to and
// from the letter stored in the column.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdv {

enum class TSituacaoVenda {
    Aberta,     // "A": open at the register, not yet issued
    Emitida,    // "E": NFC-e authorised or denied, or CF-e accepted by the device
    OffLine,    // "O": issued in offline contingency, waiting to be sent
    Cancelada,  // "C": cancelled
    Denegada,   // "D": denied (no operation of the program stores it)
};

// The letter stored for the situation.
std::string LetraSituacaoVenda(TSituacaoVenda situacao);
// The situation of a stored letter, compared exactly (no trimming, case
// kept); none for any other text, which matches no situation.
std::optional<TSituacaoVenda> SituacaoVendaDaLetra(std::string_view letra);

}  // namespace pdv

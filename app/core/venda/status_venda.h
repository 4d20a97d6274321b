// The status line of the sale being paid: while the payment wizard is shown
// it registers itself here with the fiscal and TEF data modules, which write
// their progress into it instead of their own status windows.
#pragma once

#include <string>

namespace pdv {

class IStatusVenda {
  public:
    virtual ~IStatusVenda() = default;
    // Replaces the text shown; empty clears it.
    virtual void SetMensagemStatusNFe(const std::string& mensagem) = 0;
};

}  // namespace pdv

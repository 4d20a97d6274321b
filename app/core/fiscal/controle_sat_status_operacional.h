// The logic of the SAT status dialog (TfrmSatStatusOperacional, "Status
// Operacional"): the device's operating status and the network configuration
// of the SAT component as the memo's lines, secrets masked.
#pragma once

#include <string>
#include <vector>

#include "app/core/tef/tef_aguardar.h"

namespace pdv {

class TVIVaSAT;

class TControleSatStatusOperacional {
  public:
    // What the memo shows in place of the wireless key and the passwords,
    // whatever their length.
    static constexpr const char* kMascara = "********";

    explicit TControleSatStatusOperacional(TVIVaSAT& sat, ITEFAguardar& aguardar = TEFAguardar());

    const std::vector<std::string>& Linhas() const { return linhas_; }
    std::string Texto() const;

    // The show step: the memo emptied, the status asked under the wait
    // window; on code 10000 the status and network lines, else the raw answer.
    void FormShow();

    // The memo's lines for the status and network the component holds.
    static std::vector<std::string> LinhasStatus(TVIVaSAT& sat);

  private:
    TVIVaSAT& sat_;
    ITEFAguardar& aguardar_;
    std::vector<std::string> linhas_;
};

}  // namespace pdv

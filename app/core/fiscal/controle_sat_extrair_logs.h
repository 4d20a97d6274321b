// The logic of the SAT log dialog (TfrmSATExtrairLogs, "Extrair Logs do
// S@T"): the device's log read into the memo, and saved to a file the
// operator chooses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/tef/tef_aguardar.h"

namespace pdv {

class TVIVaSAT;

class TControleSATExtrairLogs {
  public:
    explicit TControleSATExtrairLogs(TVIVaSAT& sat, ITEFAguardar& aguardar = TEFAguardar());

    // The memo's lines; empty on creation.
    const std::vector<std::string>& Linhas() const { return linhas_; }
    // The memo's text: the lines joined with line feeds.
    std::string Texto() const;

    // "Extrair Logs": the device's log, decoded as the program reads text
    // (UTF-8 when valid, Windows-1252 otherwise), under the wait window.
    void ExtrairLogs();
    // The save dialog: the chosen file, empty when the operator gave up.
    std::function<std::string()> EscolherArquivo;
    // "Salvar...": extracts again, then writes the lines to the chosen file.
    void Salvar();

  private:
    TVIVaSAT& sat_;
    ITEFAguardar& aguardar_;
    std::vector<std::string> linhas_;
};

}  // namespace pdv

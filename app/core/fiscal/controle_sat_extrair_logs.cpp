#include "app/core/fiscal/controle_sat_extrair_logs.h"

#include "platform/arquivos.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"

namespace pdv {

TControleSATExtrairLogs::TControleSATExtrairLogs(TVIVaSAT& sat, ITEFAguardar& aguardar)
    : sat_(sat), aguardar_(aguardar) {}

std::string TControleSATExtrairLogs::Texto() const { return JuntarTexto(linhas_, "\n"); }

void TControleSATExtrairLogs::ExtrairLogs() {
    TAguardarEscopo janela(aguardar_, "Aguarde, obtendo logs...");
    linhas_.clear();
    std::vector<std::string> lista;
    // The component splits the log into lines after decoding its bytes by
    // the program's rule, so any byte the device writes reads.
    sat_.ExtrairLogs(lista);
    linhas_ = std::move(lista);
}

void TControleSATExtrairLogs::Salvar() {
    ExtrairLogs();
    const std::string arquivo = EscolherArquivo ? EscolherArquivo() : std::string();
    if (arquivo.empty()) return;
    std::string texto;
    for (const std::string& l : linhas_) texto += l + "\r\n";
    GravarArquivo(arquivo, texto);
}

}  // namespace pdv

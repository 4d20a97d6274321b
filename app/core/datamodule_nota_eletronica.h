// The fiscal data module: the terminal's NF-e and SAT work. Its sale
// numbering and the defaults of a new sale are the operations of
// TNumeracaoNFCe, offered here under their own names; its management
// printing prints the texts of the cash register and of TEF.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/conexao.h"
#include "app/core/config_ini.h"
#include "app/core/numeracao_nfce.h"

namespace pdv {

class TdtmNotaEletronica {
  public:
    TdtmNotaEletronica(TConexao& conexao, TConfigIni& config);
    ~TdtmNotaEletronica();
    TdtmNotaEletronica(const TdtmNotaEletronica&) = delete;
    TdtmNotaEletronica& operator=(const TdtmNotaEletronica&) = delete;

    int GetProximoNumeroNFCe(int serie) { return FNumeracao.GetProximoNumeroNFCe(serie); }
    bool AtualizaUltimoNumeroNFCe(int numero) { return FNumeracao.AtualizaUltimoNumeroNFCe(numero); }
    int IsNFCeAberta() { return FNumeracao.IsNFCeAberta(); }
    bool IsExisteNFCePendenteEnvio() { return FNumeracao.IsExisteNFCePendenteEnvio(); }
    int GetNumeroNFCeUltimoNumero() { return FNumeracao.GetNumeroNFCeUltimoNumero(); }
    int GetNumeroNFCeAtual() { return FNumeracao.GetNumeroNFCeAtual(); }
    std::string BuscaClientePadraoCFe(std::string_view id) { return FNumeracao.BuscaClientePadraoCFe(id); }
    std::string BuscaVendedorPadraoCFe(std::string_view id) { return FNumeracao.BuscaVendedorPadraoCFe(id); }

    // Management printing: the lines (with the receipt printer's formatting
    // tags) on the receipt printer when the terminal's IMPRESSORA is "ESCPOS
    // (COMUNICAÇÃO DIRETA)", else unchanged as plain text on the default
    // printer (ImprimirSpooler with no printer name). Printer errors raise.
    void ImprimirGerencial(const std::vector<std::string>& ATexto);
    // The receipt-printer branch of ImprimirGerencial: the lines joined with
    // CR LF, printed once with the tags decoded in the printer's code page
    // and no extra line feed. Set by the receipt printer's set-up; while it
    // is not, that branch raises.
    std::function<void(const std::string& texto)> ImprimirGerencialPosPrinter;

  private:
    TConexao& FConexao;
    TConfigIni& FConfig;
    TNumeracaoNFCe FNumeracao;
};

// The process-wide instance while it exists.
extern TdtmNotaEletronica* dtmNotaEletronica;

}  // namespace pdv

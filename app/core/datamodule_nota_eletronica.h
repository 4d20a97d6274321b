// The fiscal data module: the terminal's NF-e and SAT work. Its sale
// numbering and the defaults of a new sale are the operations of
// TNumeracaoNFCe, offered here under their own names.
#pragma once

#include <string>
#include <string_view>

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

  private:
    TNumeracaoNFCe FNumeracao;
};

// The process-wide instance while it exists.
extern TdtmNotaEletronica* dtmNotaEletronica;

}  // namespace pdv

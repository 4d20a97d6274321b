// The numbering of a terminal's sales and the back-office defaults of a new
// sale: plain reads and updates of TB_NFE, TB_CONFIGURACAO, parametros_cfe and
// parametros_dfe on a connection. It needs nothing of the fiscal data module,
// so the TEF module can ask for the open sale before that module exists.
#pragma once

#include <string>
#include <string_view>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/dados/conexao.h"
#include "app/core/venda/repositorio_venda.h"

namespace pdv {

class TNumeracaoNFCe {
  public:
    // The series is the register number of config.ini, read at each call.
    TNumeracaoNFCe(TConexao& conexao, TConfigIni& config)
        : FConexao(conexao), FVendas(conexao), FConfig(config) {}

    // The larger of the terminal row's NFCE_ULTIMO_NUMERO and the series'
    // highest NUMERO (each 0 when missing), plus 1. Inside a transaction both
    // reads lock, so the transaction that inserts the sale keeps the number.
    int GetProximoNumeroNFCe(int serie);
    // Stores the number as the terminal's last one, also when it is lower;
    // false when the terminal has no configuration row.
    bool AtualizaUltimoNumeroNFCe(int numero);
    // The lowest number of the series still open (situation "A"), or 0.
    int IsNFCeAberta();
    // Whether a sale of the series waits to be sent (situation "O").
    bool IsExisteNFCePendenteEnvio();
    // The terminal's NFCE_ULTIMO_NUMERO (0 without a row).
    int GetNumeroNFCeUltimoNumero();
    // The series' highest NUMERO in TB_NFE, 0 when none.
    int GetNumeroNFCeAtual();
    // ConsumidorFinal of parametros_cfe / VendedorPadrao of parametros_dfe
    // for that ID; empty without a row.
    std::string BuscaClientePadraoCFe(std::string_view id);
    std::string BuscaVendedorPadraoCFe(std::string_view id);

  private:
    int Serie() const { return FConfig.Caixa().NumeroCaixa(); }
    int UltimoNumero(int caixa, bool bloquear);
    std::string Texto(std::string_view sql, std::string_view id);

    TConexao& FConexao;
    TRepositorioVenda FVendas;
    TConfigIni& FConfig;
};

}  // namespace pdv

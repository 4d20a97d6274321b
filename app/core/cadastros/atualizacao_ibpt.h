// The full replacement of TB_IBPT by the tax-rate file of the company's state
// (TfrmIBPTAtualizar's OK): the file "ibpt/TabelaIBPTax" + UF + "15.2.A.csv"
// below the program's folder, read by the tax-rate table component, its NCM
// rows written in one transaction, the lines it reported listed in lstErro.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/conexao.h"
#include "fiscal_core/viva_ibptax.h"

namespace pdv {

class TAtualizacaoIBPT {
  public:
    // How the OK step ended.
    enum class TResultado {
        Nenhum,     // not confirmed, or a database error (shown): the dialog stays
        Sucesso,    // stored, no line reported: the dialog closes with OK
        ComErros,   // stored, some lines reported: the dialog shows "Erros"
        Cancelado,  // cancelled during the loop, rolled back: the dialog closes with Cancel
    };

    // `ufEmpresa` gives the UF of the company row (empty when none).
    TAtualizacaoIBPT(TConexao& conexao, IMensagens& mensagens, std::string pathApp,
                     std::function<std::string()> ufEmpresa);

    TVIVaIBPTax VIVaIBPTax;
    // Three entries per reported line: the line, the error text, "".
    std::vector<std::string> lstErro;
    bool FCancelar = false;

    // The progress bar: its maximum when the loop starts, then each step
    // (position, maximum) after a row is written; the view lets the window
    // process its messages there. False asks to cancel.
    std::function<void(int maximo)> AoIniciar;
    std::function<bool(int posicao, int maximo)> Progresso;
    // OK is disabled for the loop and enabled again on every path.
    std::function<void(bool)> HabilitarOk;

    // The file for that UF below `pathApp` as the name is built; a UF that
    // is not two letters A-Z counts as none.
    static std::string NomeArquivo(const std::string& pathApp, const std::string& uf);

    // The OK step. The missing or unreadable file raises EVIVaIBPTax before
    // anything changes.
    TResultado Executar();
    // "Cancelar": only sets the flag; the loop stops at its next row.
    void Cancelar() { FCancelar = true; }

  private:
    void Gravar(int& posicao);
    TConexao& conexao_;
    IMensagens& mensagens_;
    std::string pathApp_;
    std::function<std::string()> ufEmpresa_;
};

// The UF of the company row (GetDadosEmpresa), empty when there is none.
std::string UFDaEmpresa(TConexao& conexao);

}  // namespace pdv

// The invoicing form's logic (TFrmFatura, "Faturar CFe"): the searches of the
// back-office's open orders ("Pedidos") and finished service orders ("Ordem
// de Serviço"), and the choice of the one the open sale takes over. The sale
// screen reads the choice (FTipoOSPedido, FID) after the form closed.
#pragma once

#include <functional>
#include <string>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/query.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

enum class TAbaFatura { Pedidos = 0, OrdemServico = 1 };

// The searches: today's, by number, by customer, by dates.
enum class TTipoBuscaFatura { Hoje = 0, Numero = 1, Cliente = 2, Datas = 3 };

// What one tab's search fields hold.
struct TFiltroFatura {
    std::string Numero;   // "Pedido" / "OS"
    std::string Cliente;  // part of the name, nickname or CNPJ
    bool UsaDe = false, UsaAte = false;
    TDateTime De, Ate;
    bool ExibirFaturados = false;
};

// The result grid's footer.
struct TRodapeFatura {
    int Linhas = 0;
    Currency Produtos, Servicos, Desconto, Total;
};

// The text the grid shows for a result's Situacao ("5" open, "6" invoiced).
std::string TextoSituacaoFatura(const std::string& situacao);

class TControleFatura {
  public:
    // Sets the two base statements; nothing is read yet.
    explicit TControleFatura(TConexao& conexao, IMensagens& mensagens = Mensagens());

    std::string FSQLPED, FSQLOS;
    int FSerieCFE = 0, FNumeroCFE = 0;
    // "PED", "OS" or empty, and the chosen order's reference or service order's id.
    std::string FTipoOSPedido, FID;

    TAbaFatura Aba = TAbaFatura::Pedidos;
    TFiltroFatura FiltroPedido, FiltroOS;
    TFiltroFatura& Filtro() { return Aba == TAbaFatura::Pedidos ? FiltroPedido : FiltroOS; }

    // The rows found: xref, filial, local, Situacao, emissao, tipodesc,
    // Numero, nome, Apelido, Produtos, Servico, desconto, total,
    // dataalteracao, hora, cp (hidden).
    TQuery qryFatura;

    // The fields the form moves the focus to.
    enum class TCampo { Ate };
    std::function<void(TCampo)> Focar;

    // After the settings were restored: today's search on the active tab.
    void Iniciar() { Localizar(TTipoBuscaFatura::Hoje); }
    // The search of that kind on the active tab, with its own fields.
    void Localizar(TTipoBuscaFatura tipo);
    // Enter in the number field, in the customer field; "&Localizar".
    void EnterNumero();
    void EnterCliente();
    void LocalizarPorData();
    // Another tab: the results are closed.
    void MudarAba(TAbaFatura aba);

    TRodapeFatura Rodape() const;

    // "&Faturar", a double click or Enter on a row: true when the row was
    // chosen and the form closes; a refusal raises its message and keeps it
    // open.
    bool Faturar();
    // "Fe&char": nothing chosen.
    void Fechar();
    // The form closes: so do the results.
    void FormClose() { qryFatura.Close(); }

  private:
    IMensagens& FMensagens;
};

}  // namespace pdv

// The sale screen's logic (TfrmVendaCadastro): the open sale in three linked
// datasets (header, items, payments; every post and delete applied at once),
// the customer and the discount and surcharge pending for the next item, the
// thirteen actions, the entry field, the scale and the weighed-item label
// decoder, and what the screen shows. The Qt form binds its widgets to it;
// tests drive it without a screen. The payment wizard and the take-over of
// orders reach the open sale through it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/aplicacao/acao.h"
#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/mensagem_status.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/cadastros/pessoa_record.h"
#include "app/core/cadastros/produto_record.h"
#include "app/core/dados/client_dataset.h"
#include "app/core/venda/desconto_acrescimo.h"
#include "app/core/venda/numeracao_nfce.h"
#include "app/core/venda/venda_digitacao.h"
#include "app/core/venda/venda_item.h"
#include "app/core/venda/venda_servicos.h"
#include "printing/balanca.h"
#include "printing/in_store.h"

namespace pdv {

// The colours of the big product line.
enum class TCorProdutoVenda {
    Normal,  // the last item
    Livre,   // "VENDA LIVRE": green on white
    Fechado  // "CAIXA FECHADO": white on red
};

// One receipt line of the grid: the upper line ("001 000001 DESCRICAO") and
// the lower one (quantity, unit, "X", unit price, total, ICMS rate).
struct TLinhaGradeVenda {
    std::string Item, Produto, Descricao;
    std::string Quantidade, Unidade, ValorUnitario, ValorTotal, Aliquota;
};

// What the screen shows.
struct TTelaVenda {
    bool Vendendo = false;  // last-item panels, grid, sub-total and entry line shown
    std::string EmpresaFantasia, EmpresaDadosGerais, CaixaNumero;
    std::string ProdutoDescricao;
    TCorProdutoVenda CorProduto = TCorProdutoVenda::Normal;
    std::string ProdutoCodigo, ProdutoQuantidade, ProdutoValorUnitario, ProdutoValorTotal, SubTotal;
    std::string NFCeNumero, NFCeDataHora;
    std::string Mensagem;       // lblMensagem: the customer's name
    std::string ArquivoLogo;    // empty when none
    bool VendeOffLine = false;  // the switch shows "Off-Line" (it starts "On-Line" and disabled)
};

// How the controller changed the entry field's text.
enum class TAjusteDigitacao {
    Limpar,          // emptied (and focused)
    SelecionarTudo,  // the text stays, selected for correction
    CursorNoFim,     // a new text, the caret at its end
};

class TControleVenda {
  public:
    // Needs the connection data module: the services' one, else dtmConnection.
    explicit TControleVenda(TServicosVenda servicos, IMensagens& mensagens = Mensagens(),
                            IMensagemStatus& status = MensagemStatusAtual(),
                            TConfigIni& config = ConfigIni());
    ~TControleVenda();
    TControleVenda(const TControleVenda&) = delete;
    TControleVenda& operator=(const TControleVenda&) = delete;

    // The company with its city, the terminal's configuration row, and the
    // sale: header with its nested items and payments.
    TClientDataSet cdsEmpresa{"cdsEmpresa"}, cdsConfiguracao{"cdsConfiguracao"}, cdsNFe{"cdsNFe"};
    TClientDataSet& cdsNFeItem;
    TClientDataSet& cdsNFePagto;

    TPessoaRecord FCliente;
    TDescontoAcrescimo FDesconto, FAcrescimo;

    TVIVaBAL VIVaBAL1;
    TVIVaInStore VIVaInStore1;

    TAcao actVendaAbrirFechar{"actVendaAbrirFechar", "Abrir venda [F2]", "Venda", "F2"};
    TAcao actVendaCancelarItem{"actVendaCancelarItem", "Cancelar Item [Del] ", "Venda", "Del"};
    TAcao actVendaCancelar{"actVendaCancelar", "Cancelar Venda [Ctrl+Del]", "Venda", "Ctrl+Del"};
    TAcao actItemDesconto{"actItemDesconto", "Desconto Item", "Venda"};
    TAcao actItemAcrescimo{"actItemAcrescimo", "Acréscimo Item", "Venda"};
    TAcao actPesquisarProduto{"actPesquisarProduto", "Pesquisar Produto [F10] ", "Pesquisa", "F10"};
    TAcao actPesquisarCliente{"actPesquisarCliente", "Pesquisar Cliente [F11] ", "Pesquisa", "F11"};
    // Runs FaturarPedidoOS.
    TAcao ActFaturarPedido{"ActFaturarPedido", "Pedido/OS [F6]", "Venda", "F6"};
    TAcao actTEFAdministracao{"actTEFAdministracao", "Adm. TEF", "TEF"};
    TAcao actCaixaAbrir{"actCaixaAbrir", "Abrir Caixa", "Caixa"};
    TAcao actCaixaFechar{"actCaixaFechar", "Fechar Caixa", "Caixa"};
    TAcao actSuprimento{"actSuprimento", "Suprimento", "Caixa"};
    TAcao actSangria{"actSangria", "Sangria", "Caixa"};
    // The thirteen, in the order above.
    std::vector<TAcao*> Acoes();
    // The tag of actVendaAbrirFechar: 0 no sale open (F2 opens), 1 open (F2 closes).
    int TagAbrirFechar() const { return FTag; }

    const TTelaVenda& Tela() const { return FTela; }
    // The receipt lines of the items, in order.
    std::vector<TLinhaGradeVenda> LinhasGrade() const;
    // Something the screen shows changed.
    std::function<void()> OnTela;

    // The entry field's text, as the view holds it.
    const std::string& Digitacao() const { return FDigitacao; }
    void SetDigitacao(std::string texto) { FDigitacao = std::move(texto); }
    // The controller changed it: the view takes Digitacao() as it says.
    std::function<void(TAjusteDigitacao)> OnDigitacao;

    // The set-up when the screen is made: cleared, idle, logo, the fiscal
    // application set-up, the TEF set-up, the simulated printer free, "Adm.
    // TEF" only with a TEF client.
    void FormCreate();
    // Checks the company and the configuration row and takes up an open sale
    // of this register; raises EDatabaseError when the screen cannot run.
    void Iniciar();
    // Closing the screen: over an open sale asks, and on Yes deletes the
    // whole sale; false keeps the screen open.
    bool PodeFechar();
    // Releases the datasets.
    void FormClose();

    // A key typed into the entry field (see FiltrarTeclaDigitacao): Enter
    // sells, Esc clears, "/" reads the scale; the answer tells the view what
    // to do with the key itself.
    TResultadoTecla Tecla(char32_t tecla);

    // The actions' steps.
    void AbrirVenda();
    void FecharVenda();
    void VenderItem(const std::string& texto);
    // The last step of selling a text: a quantity with a fraction only for a
    // product that allows it ("Produto não permite a venda fracionada!").
    void VenderProduto(const TProdutoRecord& produto, const Currency& quantidade);
    void LerBalanca();
    void CancelarItem();
    void CancelarVenda();
    void PesquisarProduto();
    void PesquisarCliente();
    void Desconto();
    void Acrescimo();
    void AbrirCaixa();
    void FecharCaixa();
    void SuprimentoSangria(const std::string& tipo);
    void AdministracaoTEF();
    // The offline switch (disabled on the screen).
    void SetVendeOffLine(bool offLine);

    // An item of the product at its sale price; a taken-over order item at
    // the order's net unit price with the order item's discount. Both read
    // and clear the pending discount and surcharge and add to the header.
    void AdicionarItem(const TProdutoRecord& produto, const Currency& quantidade);
    void AdicionarItemPedidoOS(const TProdutoRecord& produto, const std::string& referencia,
                               const Currency& quantidade, const TDecimal10& valorUnitario,
                               const Currency& desconto, int itemPedido);
    // The F6 action: the invoicing form for the open sale, then the take-over
    // of what it chose (also when the form ended in an error, which follows).
    void FaturarPedidoOS();
    // The take-over of a back-office order (its reference) or service order
    // (its id): its material items, the link of TB_NFE_RELAC, then its
    // customer and seller in the header.
    void FaturarPedido(const std::string& xref);
    void FaturarOS(const std::string& id);
    // False, with the list shown, when a material item's product has no NCM.
    bool ValidarNCMPedido(const std::string& xref);
    bool ValidarNCMOS(const std::string& id);

    // The label decoder's unit-price request: the sale price of the product
    // the code names (its loader's errors reach the decoder).
    void VIVaInStore1GetPrecoUnitario(const std::string& codigo, double& precoUnitario);

    // The item grid's current row moved (0-based among the items).
    void SelecionarItem(int indice);

    // The sale's series (the register number) and number; 0 with none open.
    int Serie() const;
    int Numero() const;
    bool VendaAberta() const { return cdsNFe.Active() && !cdsNFe.IsEmpty(); }
    // The company's tax regime (1 Simples Nacional).
    int CRT() const;

    // The sale's header, items and payments read again from the database
    // (after a failed apply, a refusal or the payment wizard), the screen
    // following what is stored.
    void RecarregarVenda();

  private:
    void LimparTela();
    void AtualizarTela(bool vendendo);
    void AtualizarCabecalhoVenda();
    void ExibirUltimoItem();
    void AtualizarEstadoCaixa();
    void LabelsNumeroData();
    void AbrirNFe(int numero);
    void FecharNFe();
    void Esc();
    struct TFaturamento;
    static const TFaturamento kFaturarPedido, kFaturarOS;
    bool ValidarNCM(const TFaturamento& f, const std::string& id);
    void Faturar(const TFaturamento& f, const std::string& id);
    void AdicionarItemVenda(const TProdutoRecord& produto, const Currency& quantidade,
                            const TDecimal10& valorUnitario, const Currency& desconto,
                            const std::string* referencia, int itemPedido);
    // Decision on a sale that may hold an issued document; false refuses
    // (the message shown under `titulo`, the sale reloaded).
    bool DocumentoPermiteExcluir(const std::string& titulo);
    void AjustarDigitacao(std::string texto, TAjusteDigitacao ajuste);
    void Notificar();
    bool CaixaAberto();
    // A sale is shown and its header is still open.
    bool SituacaoAberta() const;

    TServicosVenda FServicos;
    TdtmConnection& FDtm;
    IMensagens& FMensagens;
    IMensagemStatus& FStatus;
    TConfigIni& FConfig;
    TNumeracaoNFCe FNumeracao;
    TTelaVenda FTela;
    std::string FDigitacao;
    int FTag = 0;
    bool FVendeOffLine = false;
};

// The sale screen shown now (set while ShowVenda runs), for the payment
// wizard and the invoicing of orders; null otherwise.
TControleVenda* VendaEmExibicao();
void DefinirVendaEmExibicao(TControleVenda* venda);

}  // namespace pdv

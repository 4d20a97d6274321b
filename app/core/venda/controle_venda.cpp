/*
 * Drives the sale screen: it opens, fills, pays and cancels one sale, held in a header dataset
 * with nested items and payments. Actions and keys call the methods here, which change the
 * datasets, rebuild the screen's picture in FTela and announce it through OnTela and OnDigitacao.
 * The header totals follow the items by adding or subtracting one item's share at a time, never by
 * summing again. Items can be added only once the datasets are open, through AbrirVenda or when
 * Iniciar finds an unfinished sale. When writing a sold or cancelled item's totals fails,
 * RecarregarVenda goes back to what is stored.
 */
#include "app/core/venda/controle_venda.h"

#include <filesystem>

#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/erro_banco.h"
#include "app/core/dados/transacao.h"
#include "app/core/fiscal/ajustes_nota_eletronica.h"
#include "app/core/venda/venda_exclusao.h"
#include "fiscal_core/viva_validador.h"
#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Points to the controller on display without owning it; the destructor clears it so that
// VendaEmExibicao does not return a dangling pointer.
TControleVenda* vendaEmExibicao = nullptr;

// The header's provider, set before its nested details are reached.
TClientDataSet& ComProvider(TClientDataSet& nfe, TDataSetProvider& provider) {
    // Returning the dataset lets the constructor set the provider and ask for the detail in a
    // single initialiser.
    nfe.SetProvider(provider);
    return nfe;
}

constexpr const char* kMascaraValor = ",0.00";

// The connection module the services name, else the process-wide one.
TdtmConnection& ModuloDe(const TServicosVenda& servicos) {
    return servicos.Conexao ? *servicos.Conexao : ModuloConexao();
}

std::string Valor(const TField& f) { return FormatarNumero(kMascaraValor, f.AsDecimal10()); }

Currency Soma(const TField& a, const TField& b) { return a.AsCurrency() + b.AsCurrency(); }

// The totals of the header row being shown.
TTotaisVenda TotaisDoCabecalho(const TDataSet& nfe) {
    TTotaisVenda t;
    t.VlBaseIcms = nfe.FieldByName("VL_BASE_ICMS").AsCurrency();
    t.VlIcms = nfe.FieldByName("VL_ICMS").AsCurrency();
    t.VlDesconto = nfe.FieldByName("VL_DESCONTO").AsCurrency();
    t.VlOutras = nfe.FieldByName("VL_OUTRAS").AsCurrency();
    t.VlPis = nfe.FieldByName("VL_PIS").AsCurrency();
    t.VlCofins = nfe.FieldByName("VL_COFINS").AsCurrency();
    t.VlProdutos = nfe.FieldByName("VL_PRODUTOS").AsCurrency();
    t.VlTotalNF = nfe.FieldByName("VL_TOTAL_NF").AsCurrency();
    return t;
}

// Writes back the same eight columns that TotaisDoCabecalho reads. A total added to one function
// has to be added to the other, and the header must be in edit or insert state.
void GravarTotais(TDataSet& nfe, const TTotaisVenda& t) {
    nfe.FieldByName("VL_BASE_ICMS").SetAsCurrency(t.VlBaseIcms);
    nfe.FieldByName("VL_ICMS").SetAsCurrency(t.VlIcms);
    nfe.FieldByName("VL_DESCONTO").SetAsCurrency(t.VlDesconto);
    nfe.FieldByName("VL_OUTRAS").SetAsCurrency(t.VlOutras);
    nfe.FieldByName("VL_PIS").SetAsCurrency(t.VlPis);
    nfe.FieldByName("VL_COFINS").SetAsCurrency(t.VlCofins);
    nfe.FieldByName("VL_PRODUTOS").SetAsCurrency(t.VlProdutos);
    nfe.FieldByName("VL_TOTAL_NF").SetAsCurrency(t.VlTotalNF);
}

// What the current item row adds to the header (NULL columns count as 0).
TParcelaItemVenda ParcelaDaLinha(const TDataSet& i) {
    // Has to mirror what ParcelaDoItem gave when the item was sold, otherwise cancelling it would
    // leave a remainder in the header. The item's own discount and its apportioned one count as
    // one amount: 1,00 and 0,50 give 1,50.
    TParcelaItemVenda p;
    p.IcmsVBase = i.FieldByName("ICMS_VBASE").AsCurrency();
    p.IcmsVImposto = i.FieldByName("ICMS_VIMPOSTO").AsCurrency();
    p.Desconto = Soma(i.FieldByName("VL_DESCONTO"), i.FieldByName("VL_DESCONTO_RATEIO"));
    p.Outros = Soma(i.FieldByName("VL_OUTROS"), i.FieldByName("VL_OUTROS_RATEIO"));
    p.PisVImposto = i.FieldByName("PIS_VIMPOSTO").AsCurrency();
    p.CofinsVImposto = i.FieldByName("COFINS_VIMPOSTO").AsCurrency();
    p.VlProduto = i.FieldByName("VL_PRODUTO").AsCurrency();
    p.VlTotal = i.FieldByName("VL_TOTAL").AsCurrency();
    return p;
}

// Keeps "no value" apart from zero: a missing amount is stored as NULL, which is how LinhasGrade
// can leave the rate blank.
void SetOpcional(TField& f, const std::optional<Currency>& v) {
    if (v)
        f.SetAsCurrency(*v);
    else
        f.Clear();
}

void Cancelar(TDataSet& ds) {
    // The guard lets FecharNFe call this for each dataset without knowing which of them are open.
    if (ds.Active()) ds.Cancel();
}

}  // namespace

TControleVenda* VendaEmExibicao() { return vendaEmExibicao; }
void DefinirVendaEmExibicao(TControleVenda* venda) { vendaEmExibicao = venda; }

// Members are initialised in the order the class declares them, not in the order written here.
// cdsNFe must therefore be declared before cdsNFeItem and cdsNFePagto, and FDtm before FNumeracao.
// ModuloDe reads the parameter, so it does not depend on FServicos being set yet.
TControleVenda::TControleVenda(TServicosVenda servicos, IMensagens& mensagens, IMensagemStatus& status,
                               TConfigIni& config)
    : cdsNFeItem(ComProvider(cdsNFe, ModuloDe(servicos).dspNFe).Detail("cdsNFeItem")),
      cdsNFePagto(cdsNFe.Detail("cdsNFePagto")),
      FServicos(servicos),
      FDtm(ModuloDe(servicos)),
      FMensagens(mensagens),
      FStatus(status),
      FConfig(config),
      FNumeracao(FDtm.ADConexaoBD, config) {
    TdtmConnection& dtm = FDtm;
    cdsEmpresa.SetProvider(dtm.dspEmpresa);
    cdsEmpresa.ReadOnly = true;
    cdsConfiguracao.SetProvider(dtm.dspConfiguracao);
    // AdicionarItemVenda derives the next item number from this maximum.
    cdsNFeItem.AddAggregate("MaxItem", TAggregateKind::agMax, "ITEM");
    cdsNFeItem.AddAggregate("CalcValorProdutos", TAggregateKind::agSum, "VL_PRODUTO");
    cdsNFeItem.AddAggregate("CalcValorNF", TAggregateKind::agSum, "VL_TOTAL");
    cdsNFePagto.AddAggregate("VlrTotalPago", TAggregateKind::agSum, "VALOR");

    VIVaBAL1.SetName("VIVaBAL1");
    VIVaInStore1.SetName("VIVaInStore1");
    // The label reader asks back for a unit price through this callback. It captures this object,
    // which is why the destructor removes it.
    VIVaInStore1.OnGetPrecoUnitario = [this](const std::string& codigo, double& preco) {
        VIVaInStore1GetPrecoUnitario(codigo, preco);
    };

    // One action serves both ways: FTag, which AtualizarTela sets, is 0 without a sale and 1
    // during one.
    actVendaAbrirFechar.OnExecute = [this] { FTag == 0 ? AbrirVenda() : FecharVenda(); };
    actVendaCancelarItem.OnExecute = [this] { CancelarItem(); };
    actVendaCancelar.OnExecute = [this] { CancelarVenda(); };
    actItemDesconto.OnExecute = [this] { Desconto(); };
    actItemAcrescimo.OnExecute = [this] { Acrescimo(); };
    actPesquisarProduto.OnExecute = [this] { PesquisarProduto(); };
    actPesquisarCliente.OnExecute = [this] { PesquisarCliente(); };
    ActFaturarPedido.OnExecute = [this] { FaturarPedidoOS(); };
    actTEFAdministracao.OnExecute = [this] { AdministracaoTEF(); };
    actCaixaAbrir.OnExecute = [this] { AbrirCaixa(); };
    actCaixaFechar.OnExecute = [this] { FecharCaixa(); };
    actSuprimento.OnExecute = [this] { SuprimentoSangria("+"); };
    actSangria.OnExecute = [this] { SuprimentoSangria("-"); };
}

TControleVenda::~TControleVenda() {
    // Clears the pointer only if it is still this controller, since another one may have taken its
    // place by now.
    if (vendaEmExibicao == this) vendaEmExibicao = nullptr;
    VIVaInStore1.OnGetPrecoUnitario = nullptr;
}

std::vector<TAcao*> TControleVenda::Acoes() {
    // The pointers lead to members, so they are valid only as long as this controller lives.
    return {&actVendaAbrirFechar, &actVendaCancelarItem, &actVendaCancelar,    &actItemDesconto,
            &actItemAcrescimo,    &actPesquisarProduto,  &actPesquisarCliente, &ActFaturarPedido,
            &actTEFAdministracao, &actCaixaAbrir,        &actCaixaFechar,      &actSuprimento,
            &actSangria};
}

bool TControleVenda::SituacaoAberta() const {
    // A loaded header is not enough: its SITUACAO must also be the open one. The field is read
    // only after VendaAberta has said yes.
    return VendaAberta() &&
           SituacaoVendaDaLetra(cdsNFe.FieldByName("SITUACAO").AsString()) == TSituacaoVenda::Aberta;
}

// Without a sale this gives 0, as Numero does, instead of reading a field of a closed dataset.
int TControleVenda::Serie() const { return VendaAberta() ? cdsNFe.FieldByName("SERIE").AsInteger() : 0; }

int TControleVenda::Numero() const { return VendaAberta() ? cdsNFe.FieldByName("NUMERO").AsInteger() : 0; }

int TControleVenda::CRT() const {
    // Gives 0 while no company row is loaded, so the comparisons with 1 elsewhere are simply
    // false.
    return cdsEmpresa.Active() && !cdsEmpresa.IsEmpty() ? cdsEmpresa.FieldByName("CRT").AsInteger() : 0;
}

bool TControleVenda::CaixaAberto() { return FServicos.Caixa.IsCaixaAberto(); }

void TControleVenda::Notificar() {
    if (OnTela) OnTela();
}

// The text comes by value, so a caller may pass FDigitacao itself, as VenderItem does to have the
// same text selected again.
void TControleVenda::AjustarDigitacao(std::string texto, TAjusteDigitacao ajuste) {
    FDigitacao = std::move(texto);
    if (OnDigitacao) OnDigitacao(ajuste);
}

// Set-up, start and close ------------------------------------------------------

void TControleVenda::FormCreate() {
    LimparTela();
    AtualizarTela(false);
    FTela.ArquivoLogo.clear();
    // The last existing one of the four is shown.
    for (const char* ext : {".png", ".jpeg", ".jpg", ".bmp"}) {
        // No break ends the loop, so with logo.png and logo.bmp both present the .bmp is shown.
        const std::string arquivo = PathApp() + "logo" + ext;
        if (std::filesystem::exists(arquivo)) FTela.ArquivoLogo = arquivo;
    }
    FServicos.Fiscal.ConfigurarAplicativo();
    FServicos.Tef.ConfigurarTEF();
    FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    // Asked after ConfigurarTEF, so that the administration action follows the configured model;
    // without one it is both disabled and hidden.
    const bool tef = FServicos.Tef.ModeloTEF() != TVIVaTEFDTipo::gpNenhum;
    actTEFAdministracao.SetEnabled(tef);
    actTEFAdministracao.SetVisible(tef);
    Notificar();
}

// Loads the company and the configuration, both required, then takes up a sale that was left
// unfinished, for example by a restart. Either one missing raises an error before any sale is
// looked for.
void TControleVenda::Iniciar() {
    cdsEmpresa.Close();
    cdsEmpresa.Open();
    if (cdsEmpresa.IsEmpty() || Trim(cdsEmpresa.FieldByName("RAZAO_SOCIAL").AsString()).empty())
        throw EDatabaseError("Não foram configurados os dados da empresa, não é possível continuar!");
    cdsConfiguracao.Close();
    cdsConfiguracao.Open();
    if (cdsConfiguracao.IsEmpty())
        throw EDatabaseError("Aplicativo não foi configurado, não é possível continuar!");
    const int n = FNumeracao.IsNFCeAberta();
    // IsNFCeAberta returns the number of the open sale; below 1 there is none and the register is
    // simply free.
    if (n < 1) {
        FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
        return;
    }
    AbrirNFe(n);
    FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsVenda);
    // Blanks the product lines, so ExibirUltimoItem has to come after it.
    AtualizarTela(VendaAberta());
    ExibirUltimoItem();
    LabelsNumeroData();
    Notificar();
}

// Returns true when the screen may close. An open sale is deleted first, after the user's consent
// and the check of its fiscal document; a refusal or a failed deletion keeps the screen open.
bool TControleVenda::PodeFechar() {
    if (!SituacaoAberta()) return true;
    if (!FMensagens.MsgConfirmar(
            "Venda aberta",
            "Existe uma venda ainda em aberto, deseja realmente cancelar a digitação e fechar a tela?",
            TBotaoPadrao::Segundo))
        return false;
    if (!DocumentoPermiteExcluir("Venda aberta")) return false;
    try {
        ExcluirVendaAberta(FDtm.Vendas, Serie(), Numero());
    } catch (const std::exception& e) {
        FMensagens.MsgErro("Erro", e.what());
        // The reload can fail for the same reason as the deletion, so it runs protected and the
        // method still gives its answer.
        ExecutarProtegido([this] { RecarregarVenda(); }, FMensagens);
        return false;
    }
    FecharNFe();
    FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    return true;
}

void TControleVenda::FormClose() {
    FecharNFe();
    cdsEmpresa.Close();
    cdsConfiguracao.Close();
}

// The screen --------------------------------------------------------------------

void TControleVenda::LimparTela() {
    // Read again each time, so the company texts below show the stored data even if it changed
    // since the last refresh.
    cdsEmpresa.Close();
    cdsEmpresa.Open();
    FTela.ProdutoDescricao.clear();
    FTela.ProdutoCodigo.clear();
    FTela.ProdutoQuantidade.clear();
    FTela.Mensagem.clear();
    FTela.ProdutoValorUnitario = FTela.ProdutoValorTotal = FTela.SubTotal = "0,00";
    // Padded to three digits: register 7 shows as "Caixa 007". AtualizarTela replaces this text
    // afterwards with the one for the cash register's state.
    FTela.CaixaNumero = "Caixa " + Int64ComZeros(FConfig.Caixa().NumeroCaixa(), 3);
    if (cdsEmpresa.IsEmpty()) {
        FTela.EmpresaFantasia.clear();
        FTela.EmpresaDadosGerais.clear();
        return;
    }
    auto campo = [this](const char* nome) { return cdsEmpresa.FieldByName(nome).AsString(); };
    FTela.EmpresaFantasia = campo("NOME_FANTASIA");
    FTela.EmpresaDadosGerais = "CNPJ: " + FormatarCNPJTexto(campo("CNPJ")) +
                               " - I.E.: " + FormatarIETexto(campo("IE"), campo("CIDADE_UF")) + "\n" +
                               campo("ENDERECO") + ", " + campo("NUMERO") + " " + campo("COMPLEMENTO") +
                               "\n" + campo("CIDADE_NOME") + "/" + campo("CIDADE_UF");
}

// Derives the whole state of the screen from two facts: whether a sale is running and whether the
// cash register is open. It starts by blanking the product lines, so callers that have a sale show
// its last item again afterwards.
void TControleVenda::AtualizarTela(bool vendendo) {
    LimparTela();
    const bool aberto = CaixaAberto();
    FTela.Vendendo = vendendo;
    // The message line names the sale's customer while it is open.
    if (vendendo && !Trim(FCliente.Nome).empty()) FTela.Mensagem = FCliente.Nome;
    // While the cash register is closed nothing new is sold (no order taken
    // over either); cancelling stays possible.
    ActFaturarPedido.SetEnabled(vendendo && aberto);
    // These depend on the sale alone and stay usable when the cash register was closed in the
    // middle of it.
    for (TAcao* a : {&actVendaCancelar, &actVendaCancelarItem, &actItemDesconto, &actItemAcrescimo})
        a->SetEnabled(vendendo);
    actPesquisarProduto.SetEnabled(true);
    actPesquisarCliente.SetEnabled(true);
    // These need an open cash register with or without a sale; a running sale cannot be closed
    // before the register is opened again.
    for (TAcao* a : {&actSuprimento, &actSangria, &actVendaAbrirFechar}) a->SetEnabled(aberto);
    FTela.CaixaNumero = aberto ? "Caixa " + Int64ComZeros(FServicos.Caixa.IdCaixa(), 3) : "Caixa ###";
    actCaixaAbrir.SetVisible(!aberto);
    actCaixaFechar.SetVisible(aberto);
    // Tecla and the open/close action decide by this value, so it has to change together with the
    // caption below.
    FTag = vendendo ? 1 : 0;
    actVendaAbrirFechar.SetCaption(vendendo ? "Fechar venda [F2]" : "Abrir venda [F2]");
    // A closed register is tested first, so its notice wins even while a sale is loaded.
    if (!aberto) {
        FTela.ProdutoDescricao = "CAIXA FECHADO";
        FTela.CorProduto = TCorProdutoVenda::Fechado;
    } else if (!vendendo) {
        FTela.ProdutoDescricao = "VENDA LIVRE";
        FTela.CorProduto = TCorProdutoVenda::Livre;
    } else {
        FTela.ProdutoDescricao.clear();
        FTela.CorProduto = TCorProdutoVenda::Normal;
    }
    Notificar();
}

void TControleVenda::AtualizarEstadoCaixa() {
    const bool vendendo = VendaAberta();
    AtualizarTela(vendendo);
    // The refresh above blanked the product lines; with a sale loaded they are filled again.
    if (vendendo) {
        ExibirUltimoItem();
        LabelsNumeroData();
    }
    Notificar();
}

void TControleVenda::LabelsNumeroData() {
    if (!VendaAberta()) {
        FTela.NFCeNumero.clear();
        FTela.NFCeDataHora.clear();
        return;
    }
    FTela.NFCeNumero = FormatarNumeroVenda(cdsNFe.FieldByName("NUMERO").AsInteger());
    FTela.NFCeDataHora = FormatarDataHoraVenda(cdsNFe.FieldByName("DT_EMISSAO").AsDateTime());
}

// Asks the numbering for the open sale instead of trusting the datasets, and brings screen and
// datasets in line with the answer. It serves after a sale was opened, finished or cancelled.
void TControleVenda::AtualizarCabecalhoVenda() {
    const int n = FNumeracao.IsNFCeAberta();
    AtualizarTela(n >= 1);
    if (n < 1) {
        FecharNFe();
        LabelsNumeroData();
    } else {
        // A header that is already open is kept, so the sale just inserted by AbrirVenda is not
        // read a second time.
        if (!cdsNFe.Active()) AbrirNFe(n);
        if (cdsNFeItem.Active()) ExibirUltimoItem();
        LabelsNumeroData();
    }
    Notificar();
    if (FTela.Vendendo) AjustarDigitacao({}, TAjusteDigitacao::Limpar);
}

void TControleVenda::ExibirUltimoItem() {
    if (!cdsNFeItem.Active()) return;
    // Also makes the last item the current row, which is the one CancelarItem removes unless the
    // user selects another.
    cdsNFeItem.Last();
    // While the cash register is closed the product line keeps saying so.
    if (CaixaAberto()) {
        FTela.ProdutoDescricao = cdsNFeItem.FieldByName("DESCRICAO").AsString();
        FTela.CorProduto = TCorProdutoVenda::Normal;
    }
    FTela.ProdutoCodigo = cdsNFeItem.FieldByName("CodigoBrivo").AsString();
    // Without items the quantity stays blank, while the amounts below still go through the number
    // format.
    FTela.ProdutoQuantidade = cdsNFeItem.IsEmpty()
                                  ? std::string()
                                  : QuantidadeTexto(cdsNFeItem.FieldByName("QUANTIDADE").AsCurrency());
    FTela.ProdutoValorUnitario = Valor(cdsNFeItem.FieldByName("VL_UNITARIO"));
    FTela.ProdutoValorTotal = Valor(cdsNFeItem.FieldByName("VL_TOTAL"));
    // The subtotal comes from the header's running total, so a header that was not updated would
    // show here.
    FTela.SubTotal = VendaAberta() ? Valor(cdsNFe.FieldByName("VL_TOTAL_NF")) : std::string("0,00");
    Notificar();
}

std::vector<TLinhaGradeVenda> TControleVenda::LinhasGrade() const {
    std::vector<TLinhaGradeVenda> linhas;
    if (!cdsNFeItem.Active()) return linhas;
    auto f = [this](const char* nome) -> const TField& { return cdsNFeItem.FieldByName(nome); };
    for (int i = 0; i < cdsNFeItem.RecordCount(); ++i) {
        // Values are fetched by row index, which leaves the current item where the user put it
        // while the grid is drawn.
        auto v = [&](const char* nome) { return cdsNFeItem.ValorNaLinha(i, f(nome)); };
        TLinhaGradeVenda l;
        l.Item = FormatarNumero("000", v("ITEM").AsLargeInt());
        l.Produto = FormatarNumero("000000", v("ID_PRODUTO").AsLargeInt());
        l.Descricao = v("DESCRICAO").AsString();
        l.Quantidade = FormatarQuantidadeGrade(v("QUANTIDADE").AsCurrency());
        l.Unidade = v("UND").AsString();
        l.ValorUnitario = FormatarNumero(kMascaraValor, v("VL_UNITARIO").AsDecimal10());
        l.ValorTotal = FormatarNumero(kMascaraValor, v("VL_TOTAL").AsCurrency());
        // A NULL rate shows as blank and a stored zero as "0,00", so the two can be told apart.
        l.Aliquota = v("ICMS_ALIQUOTA").IsNull()
                         ? std::string()
                         : FormatarNumero(kMascaraValor, v("ICMS_ALIQUOTA").AsCurrency());
        linhas.push_back(std::move(l));
    }
    return linhas;
}

void TControleVenda::SelecionarItem(int indice) {
    // The grid counts from 0 and the dataset from 1: index 0 selects record 1. An index outside
    // the rows is ignored.
    if (cdsNFeItem.Active() && indice >= 0 && indice < cdsNFeItem.RecordCount())
        cdsNFeItem.SetRecNo(indice + 1);
}

void TControleVenda::AbrirNFe(int numero) {
    cdsNFe.Close();
    // The series of a sale is the number of this cash register.
    cdsNFe.ParamByName("PSERIE") = FConfig.Caixa().NumeroCaixa();
    cdsNFe.ParamByName("PNUMERO") = numero;
    cdsNFe.Open();
}

void TControleVenda::FecharNFe() {
    if (!cdsNFe.Active()) return;
    // Pending changes are dropped before closing, the details before the header they belong to.
    Cancelar(cdsNFeItem);
    Cancelar(cdsNFePagto);
    Cancelar(cdsNFe);
    cdsNFe.Close();
}

// Discards local changes and reads the sale again from the database, then rebuilds the screen.
// This is the common way back after a failed write, when datasets and tables may differ.
void TControleVenda::RecarregarVenda() {
    const bool ativo = cdsNFe.Active();
    // Taken from the parameter and saved before closing, because the header row itself may hold
    // unsaved changes.
    const int numero = ativo ? cdsNFe.ParamByName("PNUMERO").AsInteger() : 0;
    FecharNFe();
    if (ativo) {
        AbrirNFe(numero);
        // The sale may be gone from the database by now; the datasets are then closed rather than
        // left open without a header.
        if (!VendaAberta()) FecharNFe();
    }
    AtualizarTela(VendaAberta());
    if (VendaAberta()) ExibirUltimoItem();
    LabelsNumeroData();
    Notificar();
}

// Opening and closing a sale -------------------------------------------------------

void TControleVenda::AbrirVenda() {
    // Before any payment is taken: such a terminal could not issue the sale.
    if (!cdsConfiguracao.Active()) cdsConfiguracao.Open();
    ChecarImpressoraNFCe(cdsConfiguracao.FieldByName("TIPO_APLICATIVO").AsString(),
                         cdsConfiguracao.FieldByName("IMPRESSORA").AsString());
    if (FServicos.Fiscal.UsaIntegradorCE()) {
        bool ativo = false;
        FStatus.MensagemStatus("Integrador MF-e", "Verificando se o Integrador está ativo...");
        // The status message is closed on both paths; otherwise it would stay on the screen when
        // the query fails.
        try {
            ativo = FServicos.Fiscal.IsIntegradorAtivo();
        } catch (...) {
            FStatus.Fechar();
            throw;
        }
        FStatus.Fechar();
        if (!ativo) throw std::runtime_error("Integrador não está ativo, impossível continuar com a venda!");
    }
    const int serie = FConfig.Caixa().NumeroCaixa();
    const int n = FNumeracao.IsNFCeAberta();
    if (n != 0) {
        // An unfinished sale is taken up again instead of starting a second one.
        AbrirNFe(n);
    } else {
        // The customer first: an unknown default customer leaves no header behind.
        const std::string cliente = FNumeracao.BuscaClientePadraoCFe(std::to_string(serie));
        const std::string vendedor = FNumeracao.BuscaVendedorPadraoCFe(std::to_string(serie));
        TPessoaRecord pessoa;
        pessoa.GetPessoaByCP(cliente);
        // Opened with number 0 only to have datasets to which the new header can be appended.
        AbrirNFe(0);
        TConexao& conexao = FDtm.ADConexaoBD;
        try {
            cdsNFe.Append();
            auto f = [this](const char* nome) -> TField& { return cdsNFe.FieldByName(nome); };
            f("SERIE").SetAsInteger(serie);
            f("ID_EMPRESA").SetValue(cdsEmpresa.FieldByName("ID_EMPRESA").Value());
            f("SITUACAO").SetAsString(LetraSituacaoVenda(TSituacaoVenda::Aberta));
            f("DT_EMISSAO").SetAsDateTime(Agora());
            f("TIPO_NFE").SetAsInteger(1);
            // SetVendeOffLine writes the same two values when the mode changes during a sale.
            f("TIPO_EMISSAO").SetAsInteger(FVendeOffLine ? 9 : 1);
            for (const char* total : {"VL_BASE_ICMS", "VL_ICMS", "VL_DESCONTO", "VL_PRODUTOS", "VL_OUTRAS",
                                      "VL_TOTAL_NF", "VL_PIS", "VL_COFINS", "VL_TROCO"})
                f(total).SetAsCurrency(Currency());
            f("VendedorBrivo").SetAsString(vendedor);
            f("CodigoBrivo").SetAsString(cliente);
            f("ID_PESSOA").SetAsInteger(pessoa.Id);
            f("ID_CAIXA_MOVIMENTO").SetAsInteger(FServicos.Caixa.IdCaixaMovimento());
            // The number is taken in the transaction that inserts the row,
            // so that no other terminal of the series can take it meanwhile.
            TTransacao transacao(conexao);
            const int numero = FNumeracao.GetProximoNumeroNFCe(serie);
            f("NUMERO").SetAsInteger(numero);
            cdsNFe.Post();
            transacao.Commit();
            // The datasets were opened with 0. RecarregarVenda takes the sale's number from this
            // parameter, so from here on it must name the new sale.
            cdsNFe.ParamByName("PNUMERO") = numero;
        } catch (...) {
            // The transaction object is already destroyed when this runs; closing drops the
            // appended header, so no half-made sale stays on the screen.
            FecharNFe();
            throw;
        }
        // Assigned only after the commit, so a failed opening leaves the previous customer
        // untouched.
        FCliente = pessoa;
    }
    FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsVenda);
    AtualizarCabecalhoVenda();
}

// Stamps the current cash opening on the sale and hands it to the payment step, then either clears
// everything for the next customer or returns to the sale. At least one item is required.
void TControleVenda::FecharVenda() {
    if (!cdsNFeItem.Active() || cdsNFeItem.IsEmpty())
        throw std::runtime_error("Nenhum item informado, não é possível iniciar o fechamento!");
    TdtmConnection& dtm = FDtm;
    dtm.qlkVendedor.Close();
    dtm.qlkVendedor.Open();
    // The opening that finishes the sale counts it (also for a sale taken up
    // after a restart); the wizard cannot change the opening while it is shown.
    try {
        cdsNFe.Edit();
        cdsNFe.FieldByName("ID_CAIXA_MOVIMENTO").SetAsInteger(FServicos.Caixa.IdCaixaMovimento());
        cdsNFe.Post();
    } catch (...) {
        RecarregarVenda();
        throw;
    }
    bool finalizada = false;
    try {
        // The payment step receives this controller itself and so works on the same sale; false
        // means it ended without finishing it.
        finalizada = FServicos.Pagamento.IniciarPagamento(*this);
    } catch (...) {
        RecarregarVenda();
        AtualizarCabecalhoVenda();
        throw;
    }
    if (finalizada) {
        FecharNFe();
        // Discount, surcharge and customer are forgotten only when the sale is finished; after an
        // abandoned payment they still apply.
        FDesconto.Clear();
        FAcrescimo.Clear();
        FCliente.Clear();
    } else {
        // The wizard deleted its payments in the database already: read the
        // sale again rather than delete rows that are gone.
        RecarregarVenda();
    }
    AtualizarCabecalhoVenda();
}

// The entry field ---------------------------------------------------------------

TResultadoTecla TControleVenda::Tecla(char32_t tecla) {
    // The filter is told whether selling is possible at all, which takes both a running sale and
    // an open cash register.
    const TResultadoTecla r = FiltrarTeclaDigitacao(FDigitacao, tecla, FTag == 1 && CaixaAberto());
    if (r.LimparCampo) AjustarDigitacao({}, TAjusteDigitacao::Limpar);
    switch (r.Acao) {
        case TAcaoTecla::Vender:
            if (!Trim(FDigitacao).empty()) VenderItem(FDigitacao);
            // Reached also after a product error, which VenderItem reports by itself. An invalid
            // quantity raises an exception instead and skips this line, so the text stays selected
            // for correction.
            if (FTela.Vendendo) AjustarDigitacao({}, TAjusteDigitacao::Limpar);
            break;
        case TAcaoTecla::Limpar:
            Esc();
            break;
        case TAcaoTecla::LerBalanca:
            LerBalanca();
            break;
        default:
            break;
    }
    return r;
}

void TControleVenda::Esc() {
    // Only the customer needs a confirmation; the pending discount, surcharge and typed text are
    // dropped whatever the answer.
    if (!Trim(FCliente.Nome).empty() &&
        FMensagens.MsgConfirmar("Limpar", "Deseja limpar o Cliente selecionado ?", TBotaoPadrao::Segundo)) {
        FCliente.Clear();
        FTela.Mensagem.clear();
        Notificar();
    }
    FDesconto.Clear();
    FAcrescimo.Clear();
    AjustarDigitacao({}, TAjusteDigitacao::Limpar);
}

// Reads the typed text in one of three ways: quantity and code, a scale label, or a plain code
// that sells one unit. The quantity form is tried first, so such a text is not examined as a
// label.
void TControleVenda::VenderItem(const std::string& texto) {
    if (!VendaAberta())
        throw std::runtime_error(
            "Venda ainda não foi aberta, por favor efetue a abertura da venda pressionando a tecla de atalho "
            "[F2] "
            "antes de continuar!");
    std::string codigo;
    Currency quantidade;
    // For example "3*100" sells three units of code 100.
    if (const auto qc = SepararQuantidade(texto)) {
        if (!QuantidadeValida(qc->Quantidade)) {
            AjustarDigitacao(FDigitacao, TAjusteDigitacao::SelecionarTudo);
            throw std::runtime_error("Quantidade digitada inválida!");
        }
        codigo = qc->Codigo;
        quantidade = qc->Quantidade;
    } else {
        // Set on each reading and before Prefixo is asked, so the label test follows the
        // configured mask.
        VIVaInStore1.SetCodificacao(FConfig.Caixa().MascaraBalanca());
        if (EhEtiquetaBalanca(texto, VIVaInStore1.Prefixo())) {
            VIVaInStore1.Desmembrar(Trim(texto));
            codigo = VIVaInStore1.Codigo();
            quantidade = QuantidadeDaEtiqueta(VIVaInStore1.Peso());
        } else {
            codigo = texto;
            quantidade = Currency(1);
        }
    }
    // From here on errors are shown and not passed on, including those of the fractional check and
    // of writing the item. The last stored item is then displayed again.
    try {
        TProdutoRecord produto;
        produto.GetProdutoByCodigoBrivo(Trim(codigo), CRT() == 1);
        VenderProduto(produto, quantidade);
    } catch (const std::exception& e) {
        FMensagens.MsgErro("Vender Item", e.what());
        ExibirUltimoItem();
    }
}

void TControleVenda::VenderProduto(const TProdutoRecord& produto, const Currency& quantidade) {
    // Raw counts ten-thousandths: 2 is 20000 and leaves no remainder, 1,5 is 15000, leaves 5000
    // and is refused.
    if (!produto.PermiteVendaFracionado && quantidade.Raw() % 10000 != 0)
        throw std::runtime_error("Produto não permite a venda fracionada!");
    AdicionarItem(produto, quantidade);
}

// Looks the product up exactly as VenderItem does, so the price used for the label and the item
// sold come from the same record.
void TControleVenda::VIVaInStore1GetPrecoUnitario(const std::string& codigo, double& precoUnitario) {
    TProdutoRecord produto;
    produto.GetProdutoByCodigoBrivo(Trim(codigo), CRT() == 1);
    precoUnitario = produto.ValorVenda.ToDouble();
}

void TControleVenda::LerBalanca() {
    const TVIVaBALModelo modelo = FConfig.Balanca().Modelo();
    if (modelo == TVIVaBALModelo::balNenhum) {
        FMensagens.MsgInformar("Balança", "Nenhuma balança configurada!");
        return;
    }
    const std::string porta = Trim(FConfig.Balanca().Porta());
    if (porta.empty()) throw std::runtime_error("Porta de conexão a balança não foi configurada!");
    const int velocidade = FConfig.Balanca().Velocidade();
    if (velocidade <= 0) throw std::runtime_error("Velocidade de conexão a balança não foi configurada!");
    // The scale must not be active while its model, port and speed are being changed.
    VIVaBAL1.Desativar();
    VIVaBAL1.SetModelo(modelo);
    VIVaBAL1.SetPorta(porta);
    VIVaBAL1.Device().SetBaud(velocidade);
    double peso = 0;
    // The inner handler closes the status message and the outer one releases the scale, so neither
    // stays open when activating or reading fails.
    try {
        VIVaBAL1.Ativar();
        FStatus.MensagemStatus("Balança", "Aguarde, lendo o peso da balança...");
        try {
            peso = VIVaBAL1.LePeso(10000);
        } catch (...) {
            FStatus.Fechar();
            throw;
        }
        FStatus.Fechar();
    } catch (...) {
        VIVaBAL1.Desativar();
        throw;
    }
    VIVaBAL1.Desativar();
    if (peso > 0) {
        // The weight only fills the entry field, with the cursor after it; nothing is sold until
        // the operator goes on.
        AjustarDigitacao(TextoPesoBalanca(peso), TAjusteDigitacao::CursorNoFim);
        return;
    }
    // Zero and negative readings are turned into a message; when there is no text for one, the
    // reading ends silently.
    const std::string mensagem = MensagemPesoBalanca(peso);
    if (!mensagem.empty()) FMensagens.MsgErro("Balança", mensagem);
}

// Items ----------------------------------------------------------------------------

void TControleVenda::AdicionarItem(const TProdutoRecord& produto, const Currency& quantidade) {
    // A typed item takes the product's own price, has no discount of its own and refers to no
    // order.
    AdicionarItemVenda(produto, quantidade, produto.ValorVenda, Currency(), nullptr, 0);
}

// Price and discount come from the order instead of the product record, and the reference ties the
// item to its origin. It does not pass through VenderProduto, so the fractional check made there
// does not apply.
void TControleVenda::AdicionarItemPedidoOS(const TProdutoRecord& produto, const std::string& referencia,
                                           const Currency& quantidade, const TDecimal10& valorUnitario,
                                           const Currency& desconto, int itemPedido) {
    AdicionarItemVenda(produto, quantidade, valorUnitario, desconto, &referencia, itemPedido);
}

// Stores the item first and then adds its share to the header. The order matters for recovery: a
// failed item has not touched the header yet, while a failed header needs the whole sale read
// again.
void TControleVenda::AdicionarItemVenda(const TProdutoRecord& produto, const Currency& quantidade,
                                        const TDecimal10& valorUnitario, const Currency& desconto,
                                        const std::string* referencia, int itemPedido) {
    if (!cdsNFeItem.Active()) throw EDatabaseError("Itens não estão ativos, verifique!");
    // What the row's columns hold, from which every amount is computed.
    TField& fQuantidade = cdsNFeItem.FieldByName("QUANTIDADE");
    TField& fUnitario = cdsNFeItem.FieldByName("VL_UNITARIO");
    // Quantity and price first take the form their columns can store; otherwise the computed total
    // could disagree with the stored quantity and price.
    const Currency q = fQuantidade.Converter(TValor(quantidade)).AsCurrency();
    const TDecimal10 unitario = fUnitario.Converter(TValor(valorUnitario)).AsDecimal10();
    const TItemVenda item = CalcularItemVenda({produto, q, unitario, desconto, FDesconto, FAcrescimo, CRT()});
    const TValor maior = cdsNFeItem.AggregateValue("MaxItem");
    // One above the highest number, not the count of rows: with items 1 and 3 left, the next is 4;
    // after cancelling the last of three, 3 is used again.
    const int numeroItem = maior.IsNull() ? 1 : maior.AsInteger() + 1;

    try {
        cdsNFeItem.Append();
        auto f = [this](const char* nome) -> TField& { return cdsNFeItem.FieldByName(nome); };
        // The item carries the header's series and number as its link to the sale.
        f("SERIE").SetValue(cdsNFe.FieldByName("SERIE").Value());
        f("NUMERO").SetValue(cdsNFe.FieldByName("NUMERO").Value());
        f("ITEM").SetAsInteger(numeroItem);
        f("ID_PRODUTO").SetAsInteger(produto.Id);
        f("CodigoBrivo").SetAsString(produto.CodigoBrivo);
        f("GTIN").SetAsString(produto.GTIN);
        f("DESCRICAO").SetAsString(produto.Descricao);
        f("CFOP").SetAsInteger(produto.CFOP);
        f("UND").SetAsString(produto.Unidade);
        fQuantidade.SetAsCurrency(item.Quantidade);
        fUnitario.SetAsDecimal10(item.VlUnitario);
        f("VL_DESCONTO_RATEIO").SetAsCurrency(item.VlDescontoRateio);
        f("VL_OUTROS_RATEIO").SetAsCurrency(item.VlOutrosRateio);
        f("VL_PRODUTO").SetAsCurrency(item.VlProduto);
        SetOpcional(f("VL_DESCONTO"), item.VlDesconto);
        SetOpcional(f("VL_OUTROS"), item.VlOutros);
        f("VL_TOTAL").SetAsCurrency(item.VlTotal);
        f("ORIGEM").SetAsInteger(produto.Origem);
        f("CST").SetAsString(produto.CST_CSOSN);
        f("NCM").SetAsString(produto.NCM);
        f("CEST").SetAsString(produto.CEST);
        f("EXTIPI").SetAsString(produto.ExTipi);
        for (const char* sn : {"SN_VBASE", "SN_ALIQCREDITO", "SN_VCREDITO"}) f(sn).SetAsCurrency(Currency());
        SetOpcional(f("ICMS_VBASE"), item.IcmsVBase);
        SetOpcional(f("ICMS_ALIQUOTA"), item.IcmsAliquota);
        SetOpcional(f("ICMS_VIMPOSTO"), item.IcmsVImposto);
        f("PIS_CST").SetAsString(produto.PisCST);
        f("PIS_VBASE").SetAsCurrency(item.PisVBase);
        f("PIS_ALIQUOTA").SetAsCurrency(item.PisAliquota);
        f("PIS_VIMPOSTO").SetAsCurrency(item.PisVImposto);
        f("COFINS_CST").SetAsString(produto.CofinsCST);
        f("COFINS_VBASE").SetAsCurrency(item.CofinsVBase);
        f("COFINS_ALIQUOTA").SetAsCurrency(item.CofinsAliquota);
        f("COFINS_VIMPOSTO").SetAsCurrency(item.CofinsVImposto);
        f("IN_ALIQ_FEDERAL").SetAsCurrency(item.InAliqFederal);
        f("IN_VL_FEDERAL").SetAsCurrency(item.InVlFederal);
        f("IN_ALIQ_ESTADUAL").SetAsCurrency(item.InAliqEstadual);
        f("IN_VL_ESTADUAL").SetAsCurrency(item.InVlEstadual);
        f("IN_ALIQ_MUNICIPAL").SetAsCurrency(item.InAliqMunicipal);
        f("IN_VL_MUNICIPAL").SetAsCurrency(item.InVlMunicipal);
        f("INF_ADICIONAL").Clear();
        // Only items taken over from an order or service order get this link.
        if (referencia) {
            f("PedOsXREF").SetAsString(*referencia);
            f("PedOSItem").SetAsInteger(itemPedido);
        }
        cdsNFeItem.Post();
    } catch (...) {
        // Cancelling the row is enough here, since the header is not being edited yet.
        cdsNFeItem.Cancel();
        throw;
    }

    try {
        cdsNFe.Edit();
        TTotaisVenda totais = TotaisDoCabecalho(cdsNFe);
        // Adds to what the header holds: with 10,00 in VL_TOTAL_NF and an item of 2,50 it becomes
        // 12,50.
        totais.Somar(ParcelaDoItem(item));
        GravarTotais(cdsNFe, totais);
        // TB_NFE and TB_NFE_ITEM fill no column themselves, the fields round
        // as the columns store, and while the sale is open only this screen
        // writes its header and items: what is written is what they hold.
        cdsNFe.PostSemReleitura();
    } catch (...) {
        // Shows what is stored; the pending discount and surcharge stay.
        RecarregarVenda();
        throw;
    }
    ExibirUltimoItem();
    // Cleared only after both writes succeeded: a discount or surcharge applies to one item, and a
    // failed one can be tried again with it.
    FDesconto.Clear();
    FAcrescimo.Clear();
}

void TControleVenda::CancelarItem() {
    if (!cdsNFeItem.Active() || cdsNFeItem.IsEmpty()) return;
    const std::string texto = "Confirma o cancelamento do item \"" +
                              Int64ComZeros(cdsNFeItem.FieldByName("ITEM").AsLargeInt(), 6) + " - " +
                              cdsNFeItem.FieldByName("CodigoBrivo").AsString() + " " +
                              cdsNFeItem.FieldByName("DESCRICAO").AsString() + "\"?";
    if (!FMensagens.MsgConfirmar("Cancelar Item", texto, TBotaoPadrao::Segundo)) return;
    try {
        cdsNFe.Edit();
        TTotaisVenda totais = TotaisDoCabecalho(cdsNFe);
        // Has to happen before Delete, because the share is read from the row about to be removed.
        totais.Subtrair(ParcelaDaLinha(cdsNFeItem));
        GravarTotais(cdsNFe, totais);
        cdsNFeItem.Delete();
        cdsNFe.Post();
    } catch (...) {
        // The item may already be deleted locally while the header still waits, so both are read
        // again together.
        RecarregarVenda();
        throw;
    }
    ExibirUltimoItem();
}

// Cancelling the sale -------------------------------------------------------------

bool TControleVenda::DocumentoPermiteExcluir(const std::string& titulo) {
    const int serie = Serie(), numero = Numero();
    if (!FServicos.Fiscal.DocumentoEmAberto(serie, numero)) return true;
    const TAcertoDocumento acerto = FServicos.Fiscal.AcertarDocumentoEmAberto(serie, numero);
    if (acerto == TAcertoDocumento::adDesconhecido) return true;
    // Settling the document may have changed the stored sale, so it is read again before the user
    // is told.
    RecarregarVenda();
    FMensagens.MsgAvisar(
        titulo, acerto == TAcertoDocumento::adEmitido
                    ? "O documento fiscal desta venda já foi emitido, pressione Finalizar para concluir!"
                : acerto == TAcertoDocumento::adAguardandoGravacao
                    ? kMsgCFeAguardandoGravacao
                    : "Não foi possível consultar a situação do documento fiscal desta venda, tente "
                      "novamente!");
    return false;
}

void TControleVenda::CancelarVenda() {
    // Tested before asking, so the user does not confirm the cancellation of a sale that is not
    // there.
    if (!SituacaoAberta()) throw EDatabaseError("Não existe venda aberta para cancelar!");
    if (!FMensagens.MsgConfirmar("Cancelar venda", "Confirma o cancelamento da venda em andamento?",
                                 TBotaoPadrao::Segundo))
        return;
    if (!DocumentoPermiteExcluir("Cancelar venda")) return;
    try {
        ExcluirVendaAberta(FDtm.Vendas, Serie(), Numero());
    } catch (...) {
        RecarregarVenda();
        throw;
    }
    // The rows no longer exist in the database; the datasets are closed before the screen looks
    // for an open sale again.
    FecharNFe();
    FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    AtualizarCabecalhoVenda();
}

// Searches, discount and surcharge ------------------------------------------------

void TControleVenda::PesquisarProduto() {
    const bool aberta = VendaAberta();
    // Without a sale the search still opens, but its answer is ignored below; -1 means nothing was
    // chosen.
    const int id = FServicos.Dialogos.BuscarProduto(!aberta);
    if (!aberta || id == -1) return;
    TProdutoRecord produto;
    produto.GetProdutoById(std::to_string(id));
    // A typed quantity is kept: "2*" and the code 100 give "2*100". Any other text is replaced by
    // the code.
    if (TerminaCom(FDigitacao, "*"))
        AjustarDigitacao(Trim(FDigitacao) + produto.CodigoBrivo, TAjusteDigitacao::CursorNoFim);
    else
        AjustarDigitacao(produto.CodigoBrivo, TAjusteDigitacao::CursorNoFim);
}

void TControleVenda::PesquisarCliente() {
    const bool aberta = VendaAberta();
    const int id = FServicos.Dialogos.BuscarPessoa(!aberta);
    if (!aberta || id == -1) return;
    // Only the customer in memory and the message line change; the stored header is not written
    // here.
    FCliente.GetPessoaById(id);
    if (!Trim(FCliente.Nome).empty()) FTela.Mensagem = FCliente.Nome;
    Notificar();
}

// The answer waits for the next item, which uses it up; calling again replaces it and Esc drops
// it.
void TControleVenda::Desconto() { FDesconto = FServicos.Dialogos.ShowDesconto(); }

void TControleVenda::Acrescimo() { FAcrescimo = FServicos.Dialogos.ShowAcrescimo(); }

// Cash register and TEF ------------------------------------------------------------

void TControleVenda::AbrirCaixa() {
    if (FServicos.Caixa.IniciarCaixaAbertura()) AtualizarEstadoCaixa();
}

void TControleVenda::FecharCaixa() {
    if (!FMensagens.MsgConfirmar("Fechar Caixa", "Deseja realmente fechar o caixa aberto nesse momento?",
                                 TBotaoPadrao::Segundo))
        return;
    try {
        FServicos.Caixa.FecharCaixaAberto();
    } catch (...) {
        // The screen is refreshed even when closing fails, so that it shows the state the register
        // is really in.
        AtualizarEstadoCaixa();
        throw;
    }
    AtualizarEstadoCaixa();
    // Printed last, so a printing error cannot keep the screen from showing the closed register.
    FServicos.Caixa.ImprimirResumoCaixa();
}

void TControleVenda::SuprimentoSangria(const std::string& tipo) {
    // The sign tells the two operations apart: "+" comes from actSuprimento and "-" from
    // actSangria.
    FServicos.Caixa.IniciarSuprimentoSangria(tipo);
}

void TControleVenda::AdministracaoTEF() {
    const TVIVaTEFDTipo tipo = FServicos.Tef.ModeloTEF();
    if (tipo == TVIVaTEFDTipo::gpNenhum) return;
    FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    if (FServicos.Tef.ADM(tipo)) {
        FServicos.Tef.ImprimirTEF();
        FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    }
}

void TControleVenda::SetVendeOffLine(bool offLine) {
    // Kept also without a sale, because AbrirVenda reads it for the next header; a sale already
    // open has its emission type rewritten below.
    FVendeOffLine = offLine;
    FTela.VendeOffLine = offLine;
    if (SituacaoAberta()) {
        try {
            cdsNFe.Edit();
            cdsNFe.FieldByName("TIPO_EMISSAO").SetAsInteger(offLine ? 9 : 1);
            cdsNFe.Post();
        } catch (...) {
            RecarregarVenda();
            throw;
        }
    }
    Notificar();
}

}  // namespace pdv

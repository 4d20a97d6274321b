/*
 * Takes the payment of an open sale and ends with its fiscal document issued or the payment
 * cancelled. IniciarPagamento builds the wizard over the caller's header and payment datasets,
 * registers it with the fiscal and TEF services and hands it to a view callback. PodeAvancar
 * guards the pages; AdicionarPagamento records amounts until the sale is covered and then runs
 * Finalizar, which issues and exports, while Cancelar deletes the payment rows and cancels pending
 * TEF transactions. FOcupado keeps these steps from starting inside one another. Whether a
 * document already exists is decided from the database, not from the datasets in memory.
 */
#include "app/core/venda/controle_venda_pagamento.h"

#include "app/core/dados/datamodule_conexao.h"
#include "fiscal_core/viva_validador.h"
#include "platform/ao_sair.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Not owned: it points at the local object inside IniciarPagamento and is valid just while that
// call runs.
TControleVendaPagamento* vendaPagamentoEmExibicao = nullptr;

constexpr const char* kTitulo = "Fechar Venda";
constexpr const char* kDocumentoEmitido =
    "O documento fiscal desta venda já foi emitido, pressione Finalizar para concluir!";
constexpr const char* kDocumentoInacessivel =
    "Não foi possível consultar a situação do documento fiscal desta venda, tente novamente!";
constexpr const char* kPagamentosPOS =
    "Os pagamentos feitos no POS nesta venda não são desfeitos automaticamente: estorne-os no próprio "
    "terminal POS!";

// The connection module the services name, else the process-wide one.
TdtmConnection& ModuloDe(const TServicosPagamento& servicos) {
    return servicos.Conexao ? *servicos.Conexao : ModuloConexao();
}

// Rounds to cents by NBR 5891, where an exact half goes to the even digit: 2.345 gives 2.34 and
// 2.355 gives 2.36.
Currency Centavos(const Currency& v) { return ArredondarNBR5891(v, 2); }

// Starts an edit just from the browse state, so calling it during an edit or insert keeps the
// values already pending in the row.
void Editar(TDataSet& ds) {
    if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
}

// The customer's id and the eleven destination fields of the header.
void CopiarCliente(TClientDataSet& nfe, const TPessoaRecord& p) {
    auto f = [&](const char* nome) -> TField& { return nfe.FieldByName(nome); };
    f("ID_PESSOA").SetAsInteger(p.Id);
    f("DEST_NOME").SetAsString(p.Nome);
    f("DEST_CNPJ_CPF").SetAsString(p.CnpjCpf);
    f("DEST_FONE").SetAsString(p.Fone);
    f("DEST_ENDERECO").SetAsString(p.Endereco);
    f("DEST_NUMERO").SetAsString(p.Numero);
    f("DEST_COMPLEMENTO").SetAsString(p.Complemento);
    f("DEST_BAIRRO").SetAsString(p.Bairro);
    f("DEST_CIDADE").SetAsInteger(p.CidadeIbge);
    f("DEST_CIDADE_DESCRICAO").SetAsString(p.CidadeDescricao);
    f("DEST_UF").SetAsString(p.UF);
    f("DEST_CEP").SetAsString(p.CEP);
}

// The same twelve fields CopiarCliente fills. A field added there belongs here too, or
// LimparCliente would leave the former customer's value in the header.
constexpr const char* kCamposDestino[] = {
    "ID_PESSOA",   "DEST_NOME",        "DEST_CNPJ_CPF", "DEST_FONE",   "DEST_ENDERECO",
    "DEST_NUMERO", "DEST_COMPLEMENTO", "DEST_BAIRRO",   "DEST_CIDADE", "DEST_CIDADE_DESCRICAO",
    "DEST_UF",     "DEST_CEP"};

}  // namespace

TControleVendaPagamento* VendaPagamentoEmExibicao() { return vendaPagamentoEmExibicao; }

// Members initialise in the order the class declares them, not the order written here, so those
// that read servicos must be declared before FServicos, which moves from it.
TControleVendaPagamento::TControleVendaPagamento(TClientDataSet& nfe, TClientDataSet& nfePagto,
                                                 TServicosPagamento servicos, IMensagens& mensagens,
                                                 IMensagemStatus& status)
    : cdsNFe(nfe),
      cdsNFePagto(nfePagto),
      cdsFormasPagto(ModuloDe(servicos).ADConexaoBD, "cdsFormasPagto"),
      cdsCidades(ModuloDe(servicos).ADConexaoBD, "cdsCidades"),
      listVendedor(ModuloDe(servicos).ADConexaoBD, "listVendedor"),
      FDtm(ModuloDe(servicos)),
      FServicos(std::move(servicos)),
      FMensagens(mensagens),
      FStatus(status) {
    // The order by TIPO, ID decides which method gets which function key in
    // CriarBotoesFormasPagamento.
    cdsFormasPagto.SetSQL("select ID, DESCRICAO from TB_FORMA_PAGAMENTO order by TIPO, ID");
    cdsCidades.SetSQL("select COD_IBGE, DESCRICAO, ID_UF from TB_CIDADE order by DESCRICAO");
    listVendedor.SetSQL(FDtm.qlkVendedor.SQL());
    VIVaTroco1.SetName("VIVaTroco1");
    VIVaTroco1.StrCedula = "Cédula";
    VIVaTroco1.StrMoeda = "Moeda";
}

// Covers an exit that did not pass through the guard in IniciarPagamento. The comparison with this
// keeps one wizard's end from clearing the pointer to another.
TControleVendaPagamento::~TControleVendaPagamento() {
    if (FStatusRegistrado) RegistrarStatusVenda(false);
    if (vendaPagamentoEmExibicao == this) vendaPagamentoEmExibicao = nullptr;
}

// Both services receive a bare pointer to this object, so it has to be withdrawn with nullptr
// before the object dies. FStatusRegistrado remembers that duty for the destructor.
void TControleVendaPagamento::RegistrarStatusVenda(bool registrar) {
    IStatusVenda* status = registrar ? this : nullptr;
    FServicos.Fiscal.DefinirStatusVenda(status);
    FServicos.Tef.DefinirStatusVenda(status);
    FStatusRegistrado = registrar;
}

bool TControleVendaPagamento::IniciarPagamento(TClientDataSet& cdsNFe, TClientDataSet& cdsNFePagto,
                                               const TPessoaRecord& cliente, TServicosPagamento servicos,
                                               const std::function<void(TControleVendaPagamento&)>& exibir,
                                               IMensagens& mensagens, IMensagemStatus& status) {
    // Without an identified customer (Id 0 or less) the destination fields keep what the header
    // already holds.
    if (cliente.Id > 0) {
        Editar(cdsNFe);
        CopiarCliente(cdsNFe, cliente);
        cdsNFe.Post();
    }
    TControleVendaPagamento w(cdsNFe, cdsNFePagto, std::move(servicos), mensagens, status);
    // Runs before the view receives the object, so no view callback is bound yet: the view has to
    // read the initial values itself once exibir calls it.
    w.FormCreate();
    vendaPagamentoEmExibicao = &w;
    w.RegistrarStatusVenda(true);
    // Declared after w, so it is destroyed first and still finds w alive, also when exibir throws.
    // The result is read in the return expression before this guard runs.
    TAoSair referencia([&w] {
        w.RegistrarStatusVenda(false);
        w.cdsCidades.Close();
        vendaPagamentoEmExibicao = nullptr;
    });
    w.cdsCidades.Open();
    exibir(w);
    return w.Resultado() == TResultadoPagamento::OK;
}

// Proposes the whole total as the first payment: for a sale of 80.00 the field starts at 80.00,
// the paid sum at zero and the remainder at 80.00.
void TControleVendaPagamento::FormCreate() {
    CriarBotoesFormasPagamento();
    if (!listVendedor.Active()) listVendedor.Open();
    SetMensagemStatusNFe("");
    edtValorPagamento = ValorTotalNF();
    FTotalPago = Currency();
    FRestante = ValorTotalNF();
    AtualizarTroco();
    Valores();
}

// Builds at most ten actions, one for each of F1 to F10; further methods get no button. The key
// follows the row's position while the tag holds its ID: a third row with ID 7 answers to F3 and
// calls AdicionarPagamento(7).
void TControleVendaPagamento::CriarBotoesFormasPagamento() {
    FAcoes.clear();
    cdsFormasPagto.Close();
    cdsFormasPagto.Open();
    cdsFormasPagto.First();
    for (int n = 1; n <= 10 && !cdsFormasPagto.Eof(); ++n, cdsFormasPagto.Next()) {
        const std::string tecla = "F" + std::to_string(n);
        const int id = cdsFormasPagto.FieldByName("ID").AsInteger();
        TAcaoFormaPagamento a;
        a.Tag = id;
        a.Acao = std::make_unique<TAcao>("actFormaPagamento" + std::to_string(n),
                                         tecla + " - " + cdsFormasPagto.FieldByName("DESCRICAO").AsString(),
                                         "actFormaPagamento", tecla);
        // The id is captured by value because the dataset's cursor moves on. The captured this
        // ties the actions to the life of this object.
        a.Acao->OnExecute = [this, id] { AdicionarPagamento(id); };
        FAcoes.push_back(std::move(a));
    }
}

Currency TControleVendaPagamento::ValorTotalNF() const {
    return cdsNFe.FieldByName("VL_TOTAL_NF").AsCurrency();
}

Currency TControleVendaPagamento::ValorPago() const {
    // The aggregate is null when it has no value, as with no payment rows, and that counts as
    // zero.
    const TValor v = cdsNFePagto.AggregateValue("VlrTotalPago");
    return v.IsNull() ? Currency() : v.AsCurrency();
}

int TControleVendaPagamento::Serie() const { return cdsNFe.FieldByName("SERIE").AsInteger(); }
int TControleVendaPagamento::Numero() const { return cdsNFe.FieldByName("NUMERO").AsInteger(); }

// What the database holds, not the header in memory: an earlier finishing
// may have stored the document and failed afterwards.
std::optional<TSituacaoVenda> TControleVendaPagamento::SituacaoGravada() const {
    // An empty result stands for both a header that was not found and one without a status, and it
    // compares unequal to every TSituacaoVenda value.
    const auto venda = FDtm.Vendas.CarregarCabecalho(Serie(), Numero());
    return venda ? venda->Situacao : std::nullopt;
}

void TControleVendaPagamento::Foco(TCampoPagamento campo) {
    if (OnFoco) OnFoco(campo);
}

void TControleVendaPagamento::Valores() {
    if (OnValores) OnValores();
}

// Posts just when an edit or insert is pending, but tells the view in either case.
void TControleVendaPagamento::PostarCabecalho() {
    if (cdsNFe.State() == TDataSetState::dsEdit || cdsNFe.State() == TDataSetState::dsInsert) cdsNFe.Post();
    if (OnCabecalho) OnCabecalho();
}

void TControleVendaPagamento::EntrarPagina(TPaginaPagamento pagina) {
    FPagina = pagina;
    if (pagina == TPaginaPagamento::pageFinalizar) SetMensagemStatusNFe("");
}

// Answers whether the current page may be left. Most refusals show a message and return false; a
// CPF or CNPJ that fails its check throws EVendaPagamento instead, after the focus has been moved,
// so callers must handle both.
bool TControleVendaPagamento::PodeAvancar() {
    switch (FPagina) {
        case TPaginaPagamento::pageVendedor:
            if (Trim(cdsNFe.FieldByName("VendedorBrivo").AsString()).empty()) {
                FMensagens.MsgInformar(kTitulo, "Selecione o Vendedor!");
                Foco(TCampoPagamento::listVendedor);
                return false;
            }
            return true;
        case TPaginaPagamento::pageCliente: {
            if (cdsNFe.FieldByName("DEST_CIDADE").IsNull() ||
                cdsNFe.FieldByName("DEST_CIDADE").AsString().empty()) {
                FMensagens.MsgAvisar(kTitulo, "Selecione a cidade!");
                Foco(TCampoPagamento::cbxCidade);
                return false;
            }
            const std::string documento = cdsNFe.FieldByName("DEST_CNPJ_CPF").AsString();
            // The document is optional: an empty one passes. Otherwise the length picks the check,
            // 11 characters for a CPF and 14 for a CNPJ, and any other length is refused before
            // either check runs.
            if (documento.empty()) return true;
            const std::size_t tamanho = TamanhoTexto(documento);
            if (tamanho != 11 && tamanho != 14) {
                FMensagens.MsgAvisar(kTitulo, "CPF/CNPJ incorreto!");
                Foco(TCampoPagamento::edtCnpjCpf);
                return false;
            }
            const std::string erro = tamanho == 11 ? ChecarCPF(documento) : ChecarCNPJ(documento);
            if (!erro.empty()) {
                Foco(TCampoPagamento::edtCnpjCpf);
                throw EVendaPagamento(erro);
            }
            return true;
        }
        case TPaginaPagamento::pageFormasPagamento:
            // Equality is enough: with a total of 50.00, payments of 50.00 pass and 49.99 are
            // refused.
            if (ValorTotalNF() > ValorPago()) {
                FMensagens.MsgErro("Formas de pagamento",
                                   "Total pago informado é inferior ao valor total da nota!");
                return false;
            }
            return true;
        default:
            return true;
    }
}

// Takes the ID of a payment method and the amount in edtValorPagamento. Validation comes first,
// then the electronic payment, then the row, so an exception in the first two leaves nothing
// recorded. The payment that covers the sale goes straight on to Finalizar without another
// confirmation.
void TControleVendaPagamento::AdicionarPagamento(int tag) {
    if (FOcupado) return;
    FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsPagamento);
    if (FPagina != TPaginaPagamento::pageFormasPagamento) return;

    TFormaPagamentoRecord forma;
    forma.GetById(tag);
    if (edtValorPagamento <= Currency()) {
        Foco(TCampoPagamento::edtValorPagamento);
        throw EVendaPagamento("Digite o valor do pagamento!");
    }
    // Only cash may exceed the remainder, since only cash gives change. With 50.00 left, a card
    // payment of 50.00 passes and 50.01 is refused, while 100.00 in cash is accepted. Both sides
    // are rounded so that a fraction of a cent does not cause a refusal.
    if (forma.Tipo != TTipoFormaPagamento::fpDinheiro &&
        ArredondarNBR5891(edtValorPagamento, 2) > ArredondarNBR5891(ValorRestante(), 2)) {
        Foco(TCampoPagamento::edtValorPagamento);
        throw EVendaPagamento(
            "Para finalizadoras que não são dinheiro o valor pago não pode ultrapassar o valor restante a "
            "pagar!");
    }
    // Without a TEF client, or without the MF-e, the method is recorded as it stands.
    if (forma.UsaTEF && FServicos.Tef.ModeloTEF() != TVIVaTEFDTipo::gpNenhum) PagamentoTEF(forma);
    if (forma.UsaPOS && FServicos.Fiscal.UsaIntegradorCE())
        FServicos.MFe.PagamentoPOS(forma, edtValorPagamento, Serie(), Numero(), ValorTotalNF());

    // Reached only after the electronic steps returned without an exception, so a refused TEF
    // payment never becomes a row.
    GravarPagamento(forma, Centavos(edtValorPagamento));

    // Proposes what is still missing as the next amount: with a total of 100.00, no discount or
    // surcharge and 30.00 paid, the field shows 70.00.
    edtValorPagamento = (ValorTotalNF() + ValorAcrescimo()) - (ValorPago() + ValorDesconto());
    FTotalPago = ValorPago();
    // Held at zero so that an overpayment in cash does not show as a negative remainder.
    FRestante = ValorRestante() <= Currency() ? Currency() : ValorRestante();
    Valores();
    if (ValorLiquido() > ValorPago()) {
        Foco(TCampoPagamento::edtValorPagamento);
        return;
    }
    edtValorPagamento = ValorTotalNF() - ValorDesconto();
    Valores();
    // EntrarPagina changes only the controller's state, so OnPagina must tell the view separately.
    // If Finalizar then throws, the payments stay recorded and the page remains pageFinalizar,
    // where AdicionarPagamento accepts no further amount.
    EntrarPagina(TPaginaPagamento::pageFinalizar);
    if (OnPagina) OnPagina(TPaginaPagamento::pageFinalizar);
    Finalizar();
}

// Runs the electronic payment through the MF-e or, without it, through the TEF client. Only the
// TEF client reports a refusal by its return value; on the MF-e route aprovado stays true, so an
// exception is what stops the payment there.
void TControleVendaPagamento::PagamentoTEF(const TFormaPagamentoRecord& forma) {
    bool aprovado = true;
    {
        // Busy for the length of the step; the flag drops on every way out.
        FOcupado = true;
        // The inner block makes the flag drop before the method returns. Were it still set, the
        // Finalizar that follows the last payment would return at once without issuing anything.
        TAoSair livre([this] { FOcupado = false; });
        if (OnHabilitarJanela) OnHabilitarJanela(false);
        try {
            if (FServicos.Fiscal.UsaIntegradorCE())
                FServicos.MFe.PagamentoTEF(forma, edtValorPagamento, Serie(), Numero(), ValorTotalNF());
            else
                aprovado = FServicos.Tef.CRT(edtValorPagamento, std::to_string(forma.CodigoNFe),
                                             std::to_string(Numero()), 0);
        } catch (...) {
            // The window must be usable again before the error travels on, or the operator would
            // be left with a disabled screen.
            if (OnHabilitarJanela) OnHabilitarJanela(true);
            throw;
        }
        if (OnHabilitarJanela) OnHabilitarJanela(true);
    }
    // Tested outside the block, when the window is enabled again and can take the focus.
    if (!aprovado) {
        Foco(TCampoPagamento::edtValorPagamento);
        throw EVendaPagamento("Transação TEF não realizada!");
    }
}

// The row of the method itself, by its key: two methods of one description
// keep their own rows and payment codes.
void TControleVendaPagamento::GravarPagamento(const TFormaPagamentoRecord& forma, const Currency& valor) {
    // Repeated payments by one method add up in one row: 20.00 and then 30.00 in cash give a
    // single row of 50.00.
    if (cdsNFePagto.Locate("FORMA_PAGAMENTO", TValor(static_cast<long long>(forma.Id)))) {
        cdsNFePagto.Edit();
        TField& v = cdsNFePagto.FieldByName("VALOR");
        v.SetAsCurrency(v.AsCurrency() + valor);
    } else {
        cdsNFePagto.Append();
        cdsNFePagto.FieldByName("FORMA_PAGAMENTO").SetAsInteger(forma.Id);
        cdsNFePagto.FieldByName("DESCRICAO").SetAsString(forma.Descricao);
        cdsNFePagto.FieldByName("VALOR").SetAsCurrency(valor);
    }
    cdsNFePagto.Post();
    Editar(cdsNFe);
    // The change goes into the header only after the payment row is posted, and AtualizarTroco
    // comes last because it reads VL_TROCO back from the header.
    cdsNFe.FieldByName("VL_TROCO").SetAsCurrency(Centavos(ValorTroco()));
    PostarCabecalho();
    AtualizarTroco();
}

// Rebuilds the note and coin breakdown from the stored change. The list is cleared first, so a
// sale without change shows no lines left from an earlier calculation.
void TControleVendaPagamento::AtualizarTroco() {
    VIVaTroco1.SetTroco(cdsNFe.FieldByName("VL_TROCO").AsCurrency());
    FDescricaoTroco.clear();
    if (VIVaTroco1.Troco() > Currency()) {
        FDescricaoTroco.push_back("**** DEMONSTRATIVO DE TROCO ****");
        FDescricaoTroco.push_back("");
        for (const TTroco& t : VIVaTroco1.TrocoList()) FDescricaoTroco.push_back(t.DescricaoCompleta());
    }
    Valores();
}

void TControleVendaPagamento::HabilitarBotoes(bool habilitar) {
    FBotoesHabilitados = habilitar;
    if (OnBotoes) OnBotoes(habilitar);
}

// Issues the document, or completes one already stored, then exports the sale and closes the
// wizard. A failure while issuing is passed on with the buttons enabled again and the wizard open,
// so it can be called once more; a second call during the work is ignored.
void TControleVendaPagamento::Finalizar() {
    if (FOcupado) return;
    FOcupado = true;
    TAoSair livre([this] { FOcupado = false; });
    SetMensagemStatusNFe("Preparando o envio do documento eletrônico...");
    HabilitarBotoes(false);
    int serie = 0, numero = 0;
    try {
        // The issuing calls receive just the series and number, so pending header changes are
        // posted before them.
        PostarCabecalho();
        serie = Serie();
        numero = Numero();
        // A document stored by an earlier attempt is not issued again: only
        // its TEF vouchers, the last step of issuing, may still be pending.
        if (SituacaoGravada() == TSituacaoVenda::Aberta) {
            if (FServicos.Fiscal.TipoAplicativo() == TTipoAplicativo::tpaSAT)
                FServicos.Fiscal.EnviarCFe(serie, numero);
            else
                FServicos.Fiscal.EnviarNFCe(serie, numero);
        } else {
            FServicos.Tef.ImprimirTEF();
        }
        SetMensagemStatusNFe("Terminado.");
        FResultado = TResultadoPagamento::OK;
    } catch (...) {
        // Repeats the clean-up that follows the try block, because the rethrow skips it. A change
        // to one of the two has to be made in both.
        HabilitarBotoes(true);
        FStatus.Fechar();
        SetMensagemStatusNFe("Terminado.TryFinally");
        throw;
    }
    HabilitarBotoes(true);
    FStatus.Fechar();
    SetMensagemStatusNFe("Terminado.TryFinally");

    // The document stands: an export that fails is shown and the sale
    // still ends finished.
    try {
        FServicos.Exportacao.ExportarVenda(serie, numero);
    } catch (const std::exception& e) {
        FMensagens.MsgErro("Erro", e.what());
    }
    // FOcupado is still set while OnFechar runs, so a handler that calls Cancelar or Finalizar
    // from there has no effect.
    Fechar(TResultadoPagamento::OK);
}

// Looks first at the stored status and asks the fiscal service only about a sale still open. A
// document found there may turn out to have been issued after all, and then its payments must
// stay.
bool TControleVendaPagamento::PodeCancelar() {
    const std::optional<TSituacaoVenda> situacao = SituacaoGravada();
    if (situacao == TSituacaoVenda::Emitida || situacao == TSituacaoVenda::OffLine) {
        FMensagens.MsgAvisar(kTitulo, kDocumentoEmitido);
        return false;
    }
    if (situacao == TSituacaoVenda::Aberta && FServicos.Fiscal.DocumentoEmAberto(Serie(), Numero())) {
        switch (FServicos.Fiscal.AcertarDocumentoEmAberto(Serie(), Numero())) {
            case TAcertoDocumento::adEmitido:
                FMensagens.MsgAvisar(kTitulo, kDocumentoEmitido);
                return false;
            case TAcertoDocumento::adInacessivel:
                FMensagens.MsgAvisar(kTitulo, kDocumentoInacessivel);
                return false;
            case TAcertoDocumento::adAguardandoGravacao:
                FMensagens.MsgAvisar(kTitulo, kMsgCFeAguardandoGravacao);
                return false;
            // The one outcome of this settlement that lets the cancelling go on.
            case TAcertoDocumento::adDesconhecido:
                break;
        }
    }
    return true;
}

// The sale's payment rows go; its MF-e payments stay with the sale, which
// the validator holds them for until the document's fiscal answers, and are
// told to the operator.
void TControleVendaPagamento::ExcluirPagamentos() {
    TConexao& conexao = FDtm.ADConexaoBD;
    TParams p;
    p.CreateParam("SERIE") = Serie();
    p.CreateParam("NUMERO") = Numero();
    // Asked before the deletion so that the operator is told about the payments that need
    // reversing at the terminal.
    const TResultadoSQL mfe = conexao.Executar(
        "select count(*) from TB_MFE_PAGAMENTO where CFE_SERIE = :SERIE and CFE_NUMERO = :NUMERO", p);
    if (!mfe.Linhas.empty() && mfe.Linhas[0][0].AsInteger() > 0)
        FMensagens.MsgAvisar(kTitulo, kPagamentosPOS);
    // Deletes by series and number through the connection module; this method leaves cdsNFePagto
    // alone, so the caller has to read the sale again to see the rows gone.
    FDtm.Vendas.ExcluirPagamentos(Serie(), Numero());
}

// The payment rows go before the TEF transactions are cancelled. If deleting them throws, the
// wizard stays open and no TEF transaction has been touched.
void TControleVendaPagamento::Cancelar() {
    if (FOcupado) return;
    if (!PodeCancelar()) return;
    ExcluirPagamentos();
    FResultado = TResultadoPagamento::Cancelado;
    try {
        FServicos.Tef.CancelarTransacoesPendentes();
        FServicos.Tef.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsVenda);
    } catch (...) {
        // The rows are already deleted at this point, so the wizard closes as cancelled even when
        // the TEF step fails, and the error follows.
        Fechar(TResultadoPagamento::Cancelado);
        throw;
    }
    Fechar(TResultadoPagamento::Cancelado);
}

// The result is stored before the callback, so a handler that reads it sees the final value.
void TControleVendaPagamento::Fechar(TResultadoPagamento resultado) {
    FResultado = resultado;
    if (OnFechar) OnFechar(resultado);
}

void TControleVendaPagamento::PesquisarCliente() {
    // No search callback and an id of zero or less both mean that nothing was chosen, and the
    // header stays as it is.
    const int id = FServicos.BuscarPessoa ? FServicos.BuscarPessoa() : 0;
    if (id <= 0) return;
    TPessoaRecord pessoa;
    pessoa.GetPessoaById(id);
    Editar(cdsNFe);
    CopiarCliente(cdsNFe, pessoa);
    // CopiarCliente does not carry this code, so it is set separately before the post.
    cdsNFe.FieldByName("CodigoBrivo").SetAsString(pessoa.CodigoBrivo);
    PostarCabecalho();
}

void TControleVendaPagamento::LimparCliente() {
    if (!FMensagens.MsgConfirmar("Remover Cliente", "Deseja realmente remover os dados do cliente digitado!",
                                 TBotaoPadrao::Segundo))
        return;
    Editar(cdsNFe);
    // This clears the city as well, so PodeAvancar refuses the customer page until a city is
    // chosen again.
    for (const char* campo : kCamposDestino) cdsNFe.FieldByName(campo).Clear();
    PostarCabecalho();
}

// Fills city code, name and state together from cdsCidades. An unknown code clears all three, so
// the header never keeps the name or state of a different city. The change is left unposted in the
// edit state; a later PostarCabecalho stores it.
void TControleVendaPagamento::SelecionarCidade(int codIbge) {
    if (!cdsCidades.Active()) cdsCidades.Open();
    Editar(cdsNFe);
    if (!cdsCidades.Locate("COD_IBGE", TValor(static_cast<long long>(codIbge)))) {
        cdsNFe.FieldByName("DEST_CIDADE").Clear();
        cdsNFe.FieldByName("DEST_CIDADE_DESCRICAO").Clear();
        cdsNFe.FieldByName("DEST_UF").Clear();
    } else {
        cdsNFe.FieldByName("DEST_CIDADE").SetAsInteger(codIbge);
        cdsNFe.FieldByName("DEST_CIDADE_DESCRICAO")
            .SetAsString(cdsCidades.FieldByName("DESCRICAO").AsString());
        cdsNFe.FieldByName("DEST_UF").SetAsString(cdsCidades.FieldByName("ID_UF").AsString());
    }
    if (OnCabecalho) OnCabecalho();
}

// Keeps the text as well as announcing it, so the last message is held even when no view is
// listening.
void TControleVendaPagamento::SetMensagemStatusNFe(const std::string& mensagem) {
    FMensagemStatus = mensagem;
    if (OnMensagemStatus) OnMensagemStatus(mensagem);
}

}  // namespace pdv

/*
 * Writes a closed sale into the back-office tables as one movement with its instalments, billed
 * orders, materials and fiscal document, and takes such a movement back when the sale is
 * cancelled. An export runs from RelancarVenda or ExportarLancamento through GravarCFeBrivo to
 * GravarLancamento, which reads the sale and set-up, reserves the reference and then writes the
 * rows in a single transaction. FTransacao and FReserva are shared by these steps: the inner
 * methods open the transaction and the outer ones commit or drop it. The materials collected in
 * mtProcMater on the way are handed to the stock service after the commit.
 */
#include "app/core/venda/exportacao_brivo.h"

#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "app/core/dados/erro_banco.h"
#include "app/core/dados/insercao_em_lote.h"
#include "app/core/dados/linha_sql.h"
#include "app/core/dados/sql_parametros.h"
#include "app/core/dados/transacao.h"
#include "platform/data_hora.h"
#include "platform/formatar_numero.h"
#include "platform/log.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

const char* const kFalha = "Falha ao criar lançamento no Brivo!";
const char* const kUsuarioJobs = "888";

// Builds a parameter list in the order given. Each name must match a placeholder of the statement,
// without its colon; a placeholder that occurs twice, such as :CP in the movement's insert, takes
// a single entry here.
TParams Parametros(std::initializer_list<std::pair<std::string_view, TValor>> valores) {
    TParams p;
    for (const auto& [nome, valor] : valores) p.CreateParam(nome) = valor;
    return p;
}

// The date comes as a TValor so that both callers fit: the export passes the sale's emission, the
// cancellation the raw column it read back from movimmater.
void AnexarMaterial(TMemTable& mt, const std::string& filial, const std::string& local,
                    const std::string& material, const TValor& data) {
    mt.Append();
    mt.FieldByName("Filial").SetAsString(filial);
    mt.FieldByName("Local").SetAsString(local);
    mt.FieldByName("Material").SetAsString(material);
    mt.FieldByName("Data").SetValue(data);
    mt.Post();
}

// In this format "nn" stands for minutes, since "mm" is the month. The clock is read at each call,
// unlike the export's own rows, which share one reading.
std::string Hora() { return FormatDateTime("hh:nn:ss", Agora()); }

// What an item's ICMS and PIS/COFINS definitions give its material row.
struct TBasesItem {
    // The order of these fields matters: BasesDoProduto fills the struct by position, so a field
    // moved or inserted here must be moved or inserted there as well.
    std::string CodTrib;
    Currency BaseReduzida;
    std::string CST, CSOSN, Natureza;
};

// Bounds the length of the "in" list and the number of its placeholders, which run from C0 to C99.
// LerProdutos also works out from it how many results to make room for.
constexpr size_t kProdutosPorSelect = 100;

// The payment's SAT code: 1 cash, 3 credit card, 4 debit card.
constexpr int kDinheiro = 1, kCredito = 3, kDebito = 4;

}  // namespace

TExportacaoBrivo::TExportacaoBrivo(TdtmConnection& dtm, IMensagens& mensagens, IServicosEstoque& estoque)
    : FDtm(dtm), FMensagens(mensagens), FEstoque(estoque) {}

// Used for codes that the back-office keeps at a fixed width, where a longer value must stay
// whole: "7" at width 3 becomes "007", while "1234" at width 3 stays "1234".
std::string TExportacaoBrivo::CompletarZerosEsquerda(std::string_view texto, int largura) {
    // The platform's padding cuts a longer text; this one never does.
    if (static_cast<long long>(TamanhoTexto(texto)) >= largura) return std::string(texto);
    return CompletarAEsquerda(texto, largura, U'0');
}

// Every text is passed through Win1252 and back before it is written, so that what reaches the
// tables is limited to characters of that code page. Numbers, dates and nulls go through
// unchanged. The list is taken by value, so the caller's own texts are not altered.
void TExportacaoBrivo::GravarBrivo(std::string_view sql, TParams params) {
    for (auto& p : params)
        if (p.Value.Is<std::string>()) p.Value = Win1252ParaUtf8(Utf8ParaWin1252(p.Value.AsString()));
    Conexao().ExecSQL(sql, params);
}

// Takes the next movement reference by inserting a row into auxmovim and using its generated id,
// padded to eight digits: id 1234 gives "00001234". The export passes "A" as `controle`;
// GravarDocumento later changes it to 'I', and DesfazerReserva deletes the row while it is still
// 'A'.
std::string TExportacaoBrivo::ReservarControleMovimento(const std::string& tipomov, const std::string& tipo,
                                                        const std::string& filial, const std::string& especie,
                                                        const std::string& serie, const std::string& nfiscal,
                                                        const std::string& UtilizaSerieSaida,
                                                        const std::string& sistema,
                                                        const std::string& controle) {
    // The row has to be committed on its own. Inside a transaction it would depend on that
    // transaction's end, and a rollback would take the reservation with it.
    if (Conexao().InTransaction())
        throw EDatabaseError(
            "O número de controle do movimento não pode ser reservado dentro de uma transação!");
    TParams p = Parametros({{"TIPOMOV", tipomov},
                            {"TIPO", tipo},
                            {"FILIAL", filial},
                            {"ESPECIE", especie},
                            {"SERIE", serie},
                            {"NFISCAL", nfiscal},
                            {"UTILIZASERIESAIDA", UtilizaSerieSaida},
                            {"SISTEMA", sistema},
                            {"CONTROLE", controle}});
    // The same narrowing to Win1252 as in GravarBrivo, done here because this statement goes
    // through Executar, whose result carries the generated id. All nine values are texts, so no
    // type test is needed.
    for (auto& x : p) x.Value = Win1252ParaUtf8(Utf8ParaWin1252(x.Value.AsString()));
    // Outside a transaction the statement commits by itself; the id is the
    // one this link generated.
    const TResultadoSQL r = Conexao().Executar(
        "insert into auxmovim (tipomov, tipo, filial, especie, serie, nfiscal, UtilizaSerieSaida, sistema, "
        "status, "
        "Controle) values (:TIPOMOV, :TIPO, :FILIAL, :ESPECIE, :SERIE, :NFISCAL, :UTILIZASERIESAIDA, "
        ":SISTEMA, 'N', "
        ":CONTROLE)",
        p);
    return CompletarZerosEsquerda(std::to_string(r.UltimoId), 8);
}

// Leaves `oXRef` empty and returns normally when the sale is not found, after telling the user; a
// failure while writing is raised instead. ExportarLancamento relies on this difference: an empty
// reference means that nothing was written and the stock jobs are not to run.
void TExportacaoBrivo::GravarCFeBrivo(const std::string& ASerie, const std::string& ANumero,
                                      std::string& oXRef) {
    oXRef.clear();
    const auto serie = TextoParaInteiro(ASerie), numero = TextoParaInteiro(ANumero);
    // A series or number that is not an integer is treated like a sale that does not exist. Just
    // the header is read here, as an existence check; LerLancamento loads the full sale
    // afterwards.
    if (!serie || !numero ||
        !FDtm.Vendas.CarregarCabecalho(static_cast<int>(*serie), static_cast<int>(*numero))) {
        FMensagens.MsgErro("Erro", "Lançamento TB_MFE não encontrado!");
        return;
    }
    // The transaction is not ended here. Whatever was opened stays in FTransacao, and
    // ExportarLancamento drops it when the wrapped error arrives.
    try {
        GravarLancamento(ASerie, ANumero, oXRef);
    } catch (const std::exception& e) {
        oXRef.clear();
        throw ErroAoGravar(kFalha, e);
    }
}

// What the steps of one export share: the sale, the back-office set-up it
// is written with, and the reference the movement takes.
struct TExportacaoBrivo::TLancamento {
    // Kept as texts because the set-up queries and the movement take them as such; Venda.Cabecalho
    // holds the same key as numbers.
    std::string Serie, Numero;  // the sale's key as texts
    TVenda Venda;
    TResultadoSQL MFe;  // the sale's MF-e payments
    // Filial and TipoLancamento come from the series' row in parametros_cfe, TipoFaturamento from
    // parametros, and Local and the two defaults from operation type '900'. CCusto is looked up in
    // ccustos through ContaPadrao, not through CCustoPadrao.
    std::string Filial, TipoLancamento, TipoFaturamento, Local, CCustoPadrao, ContaPadrao, CCusto;
    // Serie3 is the series padded to three digits, so 7 is written as "007". NumeroCFe is the
    // number of the fiscal document, which is distinct from Numero, the sale's own number.
    std::string Serie3, NumeroCFe;
    // Empty until the reservation returns; every row of the movement is then tied together by it.
    std::string XRef;
    // A single clock reading for the whole export, so that the header's date, its time and the
    // instalments' time stamp agree even if the writing crosses midnight.
    TDateTime Agora;
};

// Runs the export in a fixed order: read, reserve, open the transaction, write. It ends with the
// transaction still open, because the commit belongs to ExportarLancamento.
void TExportacaoBrivo::GravarLancamento(const std::string& serie, const std::string& numero,
                                        std::string& oXRef) {
    // Everything that can be found missing in the sale or the set-up raises here, before a
    // reference has been reserved and before there is anything to undo.
    TLancamento l = LerLancamento(serie, numero);
    const TValor comissao = ComissaoDoVendedor(l.Venda.Cabecalho.VendedorBrivo);
    l.XRef = ReservarControleMovimento("900", "S", l.Filial, "CFE", l.Serie3, l.NumeroCFe, "True", "E", "A");
    // Remembered at once, so that an error in any later step lets DesfazerReserva find the row to
    // delete.
    FReserva = l.XRef;
    // Opened after the reservation, which refuses to run inside a transaction. From here on all
    // rows stand or fall together.
    FTransacao.emplace(Conexao());
    l.Agora = Agora();
    GravarMovimento(l, comissao);
    GravarParcelas(l);
    // The whole sale total goes to one cost centre, that of the default account. The period is the
    // month of emission: a sale of 5 March 2024 is written under "03/2024".
    GravarBrivo(
        "insert into movimCcusto (xref, tipo, CCusto, Valor, Unidade, filial, competencia) "
        "values (:XREF, 'R', :CCUSTO, :VALOR, '1', '00', :COMPETENCIA)",
        Parametros({{"XREF", l.XRef},
                    {"CCUSTO", l.CCusto},
                    {"VALOR", l.Venda.Cabecalho.VlTotalNF},
                    {"COMPETENCIA", FormatDateTime("mm/yyyy", l.Venda.Cabecalho.Emissao)}}));
    GravarPedidos(l);
    GravarMateriais(l);
    GravarDocumento(l);
    // Must follow GravarMateriais, since it sums the rows that step has written to movimmater.
    TotalizarMovimento(l.XRef);
    // Marks each order or service order carried by the sale as invoiced by this movement. It is
    // part of the same transaction, so a failed export leaves them as they were. Relations of
    // another type are passed over.
    for (const TRelacaoVenda& r : l.Venda.Relacoes) {
        if (r.TipoFatur == "P")
            AtualizaStatus_PEDIDO(true, r.XRef, l.XRef);
        else if (r.TipoFatur == "O")
            AtualizaStatus_OS(true, r.XRef, l.XRef);
    }
    // Assigned last, so that the caller receives a reference after every step has succeeded and
    // not before.
    oXRef = l.XRef;
}

// Sends the batched inserts through GravarBrivo, so that their texts get the same Win1252
// narrowing as single statements. The function holds `this`, so a batch must not outlive the
// exporter.
TInsercaoEmLote::TGravar TExportacaoBrivo::GravarEmLote() {
    return [this](std::string_view sql, TParams params) { GravarBrivo(sql, std::move(params)); };
}

// The sale with its MF-e payments, and the back-office set-up of its series;
// raises when either is missing or a payment names no payment method.
TExportacaoBrivo::TLancamento TExportacaoBrivo::LerLancamento(const std::string& serie,
                                                              const std::string& numero) {
    TConexao& c = Conexao();
    TLancamento l;
    l.Serie = serie;
    l.Numero = numero;
    const auto s = TextoParaInteiro(serie), n = TextoParaInteiro(numero);
    std::optional<TVenda> venda;
    if (s && n) venda = FDtm.Vendas.Carregar(static_cast<int>(*s), static_cast<int>(*n));
    if (!venda) throw EDatabaseError("Lançamento TB_MFE não encontrado!");
    l.Venda = std::move(*venda);
    // A payment whose method is not registered could not be classified in GravarParcelas, which
    // needs the method's SAT code and back-office code. Stopping here avoids a movement with an
    // incomplete instalment.
    for (const TPagamentoVenda& pg : l.Venda.Pagamentos)
        if (!pg.FormaCadastrada)
            throw EDatabaseError("A forma de pagamento " + pg.FormaPagamento +
                                 " desta venda não existe no cadastro de formas de pagamento!");
    const TParams chave = Parametros({{"SERIE", serie}, {"NUMERO", numero}});
    // Ordered by id so that the rows come in a stable order. CodigosDoCartao later matches them to
    // the card instalments by amount, as nothing else in this result links the two.
    l.MFe = c.Executar(
        "select VALORPAGAMENTO, TIPO, CODIGOAUTORIZACAO from TB_MFE_PAGAMENTO "
        "where CFE_SERIE = :SERIE and CFE_NUMERO = :NUMERO order by ID_MFE_PAGAMENTO",
        chave);

    const TResultadoSQL rCfe =
        c.Executar("select Filial, ID_TipoLancamento from parametros_cfe where ID = :SERIE", chave);
    // The series and operation '900' are required, because the movement cannot be written without
    // a branch and a location. The general parameters and the cost centre are optional: when their
    // row is missing the text stays empty and the export goes on.
    if (rCfe.Linhas.empty()) throw EDatabaseError("Série " + serie + " não configurada - ParametrosCFe!");
    l.Filial = TLinhaSQL(rCfe, 0).Texto("Filial");
    l.TipoLancamento = TLinhaSQL(rCfe, 0).Texto("ID_TipoLancamento");
    const TResultadoSQL rPar = c.Executar("select TipoFaturamento from parametros order by ID limit 1");
    l.TipoFaturamento = rPar.Linhas.empty() ? std::string() : TLinhaSQL(rPar, 0).Texto("TipoFaturamento");
    const TResultadoSQL rOper =
        c.Executar("select Local, CCustoPadrao, ContaPadrao from tipooperacao where codigo = '900'");
    if (rOper.Linhas.empty()) throw EDatabaseError("Local não configurado - TipoOperacao900!");
    l.Local = TLinhaSQL(rOper, 0).Texto("Local");
    l.CCustoPadrao = TLinhaSQL(rOper, 0).Texto("CCustoPadrao");
    l.ContaPadrao = TLinhaSQL(rOper, 0).Texto("ContaPadrao");
    const TResultadoSQL rCc =
        c.Executar("select ccusto from ccustos where ID = :ID", Parametros({{"ID", l.ContaPadrao}}));
    l.CCusto = rCc.Linhas.empty() ? std::string() : TLinhaSQL(rCc, 0).Texto("ccusto");

    l.Serie3 = CompletarZerosEsquerda(serie, 3);
    l.NumeroCFe = l.Venda.Cabecalho.SatNumeroCFe;
    return l;
}

// The seller's commission; 0 without a seller or a commission.
TValor TExportacaoBrivo::ComissaoDoVendedor(const std::string& vendedor) {
    // ExportarLancamento has just reopened this look-up to see current commissions; opening it
    // here covers the case where it is closed.
    if (!FDtm.qlkVendedor.Active()) FDtm.qlkVendedor.Open();
    TValor comissao = FDtm.qlkVendedor.Lookup("codigo", {TValor(vendedor)}, "Comissao");
    // Both cases give a Currency zero in place of a null, so the movement's column always receives
    // a number, even if the look-up happens to hold a row with an empty code.
    if (comissao.IsNull() || vendedor.empty()) comissao = Currency(0);
    return comissao;
}

// The movement's header row.
void TExportacaoBrivo::GravarMovimento(const TLancamento& l, const TValor& comissao) {
    const TCabecalhoVenda& nfe = l.Venda.Cabecalho;
    const std::string descricao = "Venda CFE-" + l.Serie3 + "-" + l.NumeroCFe + " " + nfe.DestNome;
    // The header has room for one CFOP, so it takes the first item's, while each material row
    // keeps its own. A sale without items gives an empty text.
    const std::string cfopPrimeiro = l.Venda.Itens.empty() ? std::string() : l.Venda.Itens.front().CFOP;
    // The subtotal is the total with the discount added back: a total of 90.00 with a discount of
    // 10.00 is written as subtotal 100.00, discount 10.00 and total 90.00. GeraComissao and
    // atualiza_Financeiro share the :FATURAMENTO flag, "True" when TipoFaturamento is "0" and
    // "False" otherwise, including when no parameter row was found.
    GravarBrivo(
        "insert into movim (xref, filial, tipomov, tipo, local, cp, CpPagador, cfop, especie, serie, "
        "nfiscal, "
        "emissao, entradasaida, utilizaSerieSaida, Subtotal, subtotalBruto, total, desconto, condicaopagto, "
        "formapagto, historico, historicodescricao, vendedor, comissao, tabela, DataLancamento, "
        "DataAlteracao, "
        "`user`, hora, sistema, status, xref_import, movimento_import, xrefPedidoFatur, portador, "
        "SituacaoDefault, "
        "TipoParcelaDefault, CCustoDefault, ContaDefault, GeraComissao, atualiza_Financeiro, QtdeParcelas, "
        "TotalServico, BaseISS, ValorISS, ID_Tipolancamento, ID_Situacao, Obs_new, Finalizado, "
        "Movimenta_Estoque) "
        "values (:XREF, :FILIAL, '900', 'S', :LOCAL, :CP, :CP, :CFOP, 'CFE', :SERIE, :NFISCAL, :EMISSAO, "
        ":EMISSAO, "
        "'True', :SUBTOTAL, :SUBTOTAL, :TOTAL, :DESCONTO, '001', '002', '001', :DESCRICAO, :VENDEDOR, "
        ":COMISSAO, "
        "'', :HOJE, :HOJE, 'CFe', :HORA, 'E', 'N', 'CFe', 'CFe', :NUMERO, '001', 'FAT', '001', "
        ":CCUSTODEFAULT, "
        ":CONTADEFAULT, :FATURAMENTO, :FATURAMENTO, :PARCELAS, 0, 0, 0, :TIPOLANC, '22', '', 'Sim', 'True')",
        Parametros({{"XREF", l.XRef},
                    {"FILIAL", l.Filial},
                    {"LOCAL", l.Local},
                    {"CP", nfe.CodigoBrivo},
                    {"CFOP", cfopPrimeiro},
                    {"SERIE", l.Serie3},
                    {"NFISCAL", l.NumeroCFe},
                    {"EMISSAO", nfe.Emissao},
                    {"SUBTOTAL", nfe.VlTotalNF + nfe.VlDesconto},
                    {"TOTAL", nfe.VlTotalNF},
                    {"DESCONTO", nfe.VlDesconto},
                    {"DESCRICAO", descricao},
                    {"VENDEDOR", nfe.VendedorBrivo},
                    {"COMISSAO", comissao},
                    {"HOJE", DateOf(l.Agora)},
                    {"HORA", FormatDateTime("hh:nn:ss", l.Agora)},
                    {"NUMERO", l.Numero},
                    {"CCUSTODEFAULT", l.CCustoPadrao},
                    {"CONTADEFAULT", l.ContaPadrao},
                    {"FATURAMENTO", l.TipoFaturamento == "0" ? "True" : "False"},
                    {"PARCELAS", static_cast<int>(l.Venda.Pagamentos.size())},
                    {"TIPOLANC", l.TipoLancamento}}));
}

namespace {

// The authorisation code and type of the MF-e row with the amount of a card
// instalment; empty both unless exactly one MF-e row of the sale has it (a
// TEF card has none).
std::pair<std::string, std::string> CodigosDoCartao(const TResultadoSQL& mfe, const Currency& valor) {
    std::pair<std::string, std::string> codigos;
    int iguais = 0;
    for (size_t m = 0; m < mfe.Linhas.size(); ++m) {
        const TLinhaSQL linha(mfe, m);
        // Both amounts are rounded to cents before they are compared. The codes are taken at the
        // first match, and the count goes on so that a second match can be noticed.
        if (ArredondarNBR5891(linha.Valor("VALORPAGAMENTO"), 2) == ArredondarNBR5891(valor, 2) &&
            ++iguais == 1)
            codigos = {linha.Texto("CODIGOAUTORIZACAO"), linha.Texto("TIPO")};
    }
    // With two MF-e rows of 50.00, neither can be told apart for a card payment of 50.00, so no
    // code is given instead of perhaps the wrong one. No match gives the same empty pair.
    return iguais == 1 ? codigos : std::pair<std::string, std::string>();
}

}  // namespace

// One instalment per payment row, classified by its method's SAT code; a
// card row takes the codes of its MF-e row.
void TExportacaoBrivo::GravarParcelas(const TLancamento& l) {
    // movimdupls and movimduplsfpag receive one row each per payment, with the same duplicata and
    // parcela, which is how the two tables correspond. A change to the numbering below has to
    // reach both.
    TInsercaoEmLote dupls(
        "insert into movimdupls (xref, filial, tipodupl, duplicata, parcela, portador, especial, "
        "situacaocob, "
        "fpg, valor, dias, vencimento, vencoriginal, ParcelaDHUA) values ",
        "(:XREF, :FILIAL, 'S', :DUPLICATA, :PARCELA, '001', '001', 'FAT', :FPG, :VALOR, :DIAS, :VENCIMENTO, "
        ":VENCIMENTO, :AGORA)",
        GravarEmLote());
    TInsercaoEmLote fpag(
        "insert into movimduplsfpag (xref, filial, tipodupl, duplicata, parcela, fpagto, valor, CHValor, "
        "Vencimento, CHBompara, CHNumero, CHEmitente, CHBanco, CHConta) values ",
        "(:XREF, :FILIAL, 'S', :DUPLICATA, :PARCELA, :FPG, :VALOR, :VALOR, :VENCIMENTO, :VENCIMENTO, "
        ":CHNUMERO, "
        ":CHEMITENTE, :CHBANCO, :CHCONTA)",
        GravarEmLote());
    const TCabecalhoVenda& nfe = l.Venda.Cabecalho;
    for (size_t i = 0; i < l.Venda.Pagamentos.size(); ++i) {
        const TPagamentoVenda& pg = l.Venda.Pagamentos[i];
        const int n = static_cast<int>(i) + 1;
        const int codigoSat = pg.IdSat;
        const bool cartao = codigoSat == kCredito || codigoSat == kDebito;
        // The document number padded to eight digits and the instalment to two: number 1234 with
        // its second payment gives "00001234/02".
        const std::string duplicata =
            CompletarZerosEsquerda(l.NumeroCFe, 8) + "/" + CompletarZerosEsquerda(std::to_string(n), 2);
        // Credit card payments fall due 30 days after emission; debit, cash and every other method
        // fall due on the day of emission itself.
        const int dias = codigoSat == kCredito ? 30 : 0;
        const TDateTime vencimento = IncDay(nfe.Emissao, dias);
        Currency valor = pg.Valor;
        // The payment row holds what the customer handed over, whereas the instalment must hold
        // what the shop kept: 100.00 in cash with 12.50 of change is written as 87.50.
        if (codigoSat == kDinheiro && nfe.VlTroco > Currency(0)) valor -= nfe.VlTroco;
        std::string chNumero, chEmitente, chConta;
        if (cartao) {
            chConta = codigoSat == kCredito ? "Crédito" : "Débito";
            // Runs after `valor` has its final amount, because the amount is the key of the match.
            // For other methods both codes stay empty.
            std::tie(chNumero, chEmitente) = CodigosDoCartao(l.MFe, valor);
        }
        dupls.Adicionar(Parametros({{"XREF", l.XRef},
                                    {"FILIAL", l.Filial},
                                    {"DUPLICATA", duplicata},
                                    {"PARCELA", n},
                                    {"FPG", pg.FpgBrivo},
                                    {"VALOR", valor},
                                    {"DIAS", dias},
                                    {"VENCIMENTO", vencimento},
                                    {"AGORA", l.Agora}}));
        fpag.Adicionar(Parametros({{"XREF", l.XRef},
                                   {"FILIAL", l.Filial},
                                   {"DUPLICATA", duplicata},
                                   {"PARCELA", n},
                                   {"FPG", pg.FpgBrivo},
                                   {"VALOR", valor},
                                   {"VENCIMENTO", vencimento},
                                   {"CHNUMERO", chNumero},
                                   {"CHEMITENTE", chEmitente},
                                   {"CHBANCO", pg.FormaPagamento},
                                   {"CHCONTA", chConta}}));
    }
    // Ends the batches here, inside the transaction, with the instalments going before their
    // payment details.
    dupls.Gravar();
    fpag.Gravar();
}

// The billed orders and service orders the sale carries.
void TExportacaoBrivo::GravarPedidos(const TLancamento& l) {
    TInsercaoEmLote pedidos("insert into movimpedido (xref, xrefpedido) values ", "(:XREF, :XREFPEDIDO)",
                            GravarEmLote());
    TInsercaoEmLote pedidosOS("insert into movimpedidoOS (xref, xrefpedido) values ", "(:XREF, :XREFPEDIDO)",
                              GravarEmLote());
    // Type "P" goes to movimpedido and "O" to movimpedidoOS; other relations add no row.
    // OutroMovimentoFaturou later reads these tables to learn which movements billed an order.
    for (const TRelacaoVenda& r : l.Venda.Relacoes)
        if (r.TipoFatur == "P" || r.TipoFatur == "O")
            (r.TipoFatur == "P" ? pedidos : pedidosOS)
                .Adicionar(Parametros({{"XREF", l.XRef}, {"XREFPEDIDO", r.XRef}}));
    pedidos.Gravar();
    pedidosOS.Gravar();
}

namespace {

// Ends at "where p.Codigo " on purpose: the callers append "in (...)" or "= :CODIGO". The left
// join keeps a product that has no balance row for this branch and location; its cost and balance
// then come back null.
const char* const kSqlProduto =
    "select p.Codigo, p.pesoL, p.pesoB, p.Comissao, p.PrecoVenda, p.unidade, p.CSTIPIDefault, "
    "p.Desconto, "
    "p.DefinicaoBC, p.DefinicaoPisCofins, s.Custo_Atual, s.Saldo_Atual from produto p left join saldos s "
    "on s.Codigo = p.Codigo and s.Filial = :FILIAL and s.Local = :LOCAL where p.Codigo ";

// A material row's values: the item's quantities, prices and taxes, its
// product's weights, cost and balance, its tax definitions.
TParams ParametrosMaterial(const std::string& xref, const std::string& filial, const std::string& local,
                           TDateTime emissao, const TItemVendaGravado& it, const TLinhaSQL& prod,
                           const TBasesItem& base) {
    const Currency qtde = it.Quantidade;
    const Currency pesoL = prod.Valor("pesoL"), pesoB = prod.Valor("pesoB");
    const Currency saldo = prod.Valor("Saldo_Atual");
    // TOTAL adds the item's share of the discount back, and DESCONTOITEM records that share: a
    // VlTotal of 45.00 with a share of 5.00 is written as 50.00 and 5.00. SALDO is the balance
    // read minus the quantity sold, so 10 with 3 sold becomes 7. REQUERNATUREZA follows from
    // whether the revenue nature is blank.
    return Parametros({{"XREF", xref},
                       {"ITEM", it.Item},
                       {"FILIAL", filial},
                       {"LOCAL", local},
                       {"CODIGO", it.CodigoBrivo},
                       {"GTIN", it.GTIN},
                       {"QTDE", qtde},
                       {"UNITARIO", ArredondarNBR5891(it.VlUnitario, 6)},
                       {"TOTAL", it.VlTotal + it.VlDescontoRateio},
                       {"CODTRIB", base.CodTrib},
                       {"BASEREDUZIDA", base.BaseReduzida},
                       {"COMISSAO", prod.Valor("Comissao")},
                       {"PESOL", pesoL},
                       {"PESOB", pesoB},
                       {"PESOLT", pesoL * qtde},
                       {"PESOBT", pesoB * qtde},
                       {"DATA", emissao},
                       {"UNIDADE", prod.Texto("unidade")},
                       {"PRECOVENDA", prod["PrecoVenda"].AsDecimal10()},
                       {"CFOP", it.CFOP},
                       {"DESCONTOMAX", prod.Valor("Desconto")},
                       {"CUSTO", prod["Custo_Atual"].AsDecimal10()},
                       {"SALDOA", saldo},
                       {"SALDO", saldo - qtde},
                       {"CSTICMS", base.CST},
                       {"CSOSN", base.CSOSN},
                       {"ORIGEM", it.Origem},
                       {"CSTIPI", prod.Texto("CSTIPIDefault")},
                       {"CSTPIS", it.PisCST},
                       {"CSTCOFINS", it.CofinsCST},
                       {"BASEPIS", it.PisVBase},
                       {"ALIQPIS", it.PisAliquota},
                       {"VALORPIS", it.PisVImposto},
                       {"BASECOFINS", it.CofinsVBase},
                       {"ALIQCOFINS", it.CofinsAliquota},
                       {"VALORCOFINS", it.CofinsVImposto},
                       {"NATUREZA", base.Natureza},
                       {"REQUERNATUREZA", Trim(base.Natureza).empty() ? "Não" : "Sim"},
                       {"XREFPEDIDO", it.PedOsXRef},
                       {"DESCONTOITEM", it.VlDescontoRateio}});
}

// The item's product row: from the batch read, else (a code equal to the
// product's only under the column's collation) read on its own into
// `avulso`. A product that is missing raises, the connection module naming
// what is missing first.
TLinhaSQL ProdutoDoItem(TdtmConnection& dtm, const std::string& filial, const std::string& local,
                        const std::map<std::string, TLinhaSQL>& linhaDoProduto, const std::string& codigo,
                        TResultadoSQL& avulso) {
    // The map compares codes exactly, the database by its collation. If the sale has "abc1" and
    // the product is "ABC1", the batch query may find the row but files it under "ABC1", so the
    // search here misses and the single read below lets the database decide.
    const auto achado = linhaDoProduto.find(codigo);
    if (achado != linhaDoProduto.end()) return achado->second;
    // The result is stored in the caller's variable because the returned row refers to it; a local
    // one would be gone before the row is used.
    avulso = dtm.ADConexaoBD.Executar(std::string(kSqlProduto) + "= :CODIGO",
                                      Parametros({{"FILIAL", filial}, {"LOCAL", local}, {"CODIGO", codigo}}));
    if (avulso.Linhas.empty()) {
        dtm.AbreTabelasAuxEncerramentoVenda(codigo);
        throw EDatabaseError("Produto não encontrado! " + codigo);
    }
    return TLinhaSQL(avulso, 0);
}

// The ICMS and PIS/COFINS definitions of the product, read through the
// connection module once for each pair of definitions.
using TBasesPorDefinicao = std::map<std::pair<std::string, std::string>, TBasesItem>;

const TBasesItem& BasesDoProduto(TdtmConnection& dtm, TBasesPorDefinicao& bases, const TLinhaSQL& prod,
                                 const std::string& codigo) {
    // Products with the same two definitions share one entry, so fifty items under one pair open
    // the auxiliary tables once.
    const auto definicoes = std::make_pair(prod.Texto("DefinicaoBC"), prod.Texto("DefinicaoPisCofins"));
    auto b = bases.find(definicoes);
    if (b == bases.end()) {
        // Opens QBaseIcms and QBasePis for this product. Their values are copied straight away,
        // since the next call for another product replaces what these datasets hold.
        dtm.AbreTabelasAuxEncerramentoVenda(codigo);
        const TDataSet& icms = dtm.QBaseIcms;
        b = bases
                .emplace(definicoes, TBasesItem{icms.FieldByName("CodTrib").AsString(),
                                                icms.FieldByName("BaseReduzida").AsCurrency(),
                                                icms.FieldByName("cod_situacao_tributaria").AsString(),
                                                icms.FieldByName("CSOSN").AsString(),
                                                dtm.QBasePis.FieldByName("NaturezaReceita").AsString()})
                .first;
    }
    // The reference stays valid while further pairs are added, because inserting into a std::map
    // does not move its existing elements.
    return b->second;
}

}  // namespace

// The sale's products with their balances, a hundred at a time, each row
// under its code. The results are kept in `produtos`, which the rows point
// into.
std::map<std::string, TLinhaSQL> TExportacaoBrivo::LerProdutos(const TLancamento& l,
                                                               std::vector<TResultadoSQL>& produtos) {
    // Repeated products are asked for once. The vector keeps the order of the items, while the set
    // serves just to detect repeats.
    std::vector<std::string> codigos;
    std::set<std::string> vistos;
    for (const TItemVendaGravado& it : l.Venda.Itens)
        if (vistos.insert(it.CodigoBrivo).second) codigos.push_back(it.CodigoBrivo);
    // Needed for correctness, not just speed: the rows in the map point into these results, and a
    // vector that grew would move them. The count is rounded up, so 250 codes reserve (250 + 99) /
    // 100 = 3 results.
    produtos.reserve((codigos.size() + kProdutosPorSelect - 1) / kProdutosPorSelect);
    std::map<std::string, TLinhaSQL> linhaDoProduto;
    for (size_t ini = 0; ini < codigos.size(); ini += kProdutosPorSelect) {
        std::string lista;
        TParams p = Parametros({{"FILIAL", l.Filial}, {"LOCAL", l.Local}});
        for (size_t j = ini; j < codigos.size() && j < ini + kProdutosPorSelect; ++j) {
            // Numbering restarts with each batch, in step with the fresh parameter list made for
            // it.
            const std::string nome = "C" + std::to_string(j - ini);
            lista += (j > ini ? ", :" : ":") + nome;
            p.CreateParam(nome) = codigos[j];
        }
        const TResultadoSQL& r =
            produtos.emplace_back(Conexao().Executar(std::string(kSqlProduto) + "in (" + lista + ")", p));
        // Filed under the code as the product table spells it, which can differ from the item's
        // spelling; ProdutoDoItem deals with that case. The loop does not check for codes without
        // a row either, as that is also left to ProdutoDoItem.
        for (size_t k = 0; k < r.Linhas.size(); ++k)
            linhaDoProduto.emplace(TLinhaSQL(r, k).Texto("Codigo"), TLinhaSQL(r, k));
    }
    return linhaDoProduto;
}

// One material row per item, with its product, balance and tax definitions;
// each also goes into mtProcMater for the cost job.
void TExportacaoBrivo::GravarMateriais(const TLancamento& l) {
    // Declared before the map and kept until the end of the method, because the map's rows point
    // into it.
    std::vector<TResultadoSQL> produtos;
    const std::map<std::string, TLinhaSQL> linhaDoProduto = LerProdutos(l, produtos);
    TBasesPorDefinicao bases;
    TInsercaoEmLote materiais(
        "insert into movimmater (xref, item, filial, local, codigo, codigobarras, tipo, qtde, unitario, "
        "unitarioliquido, total, totalbruto, codigotributario, Basereduzuf, comissao, pesol, pesob, pesolt, "
        "pesobt, ccusto, data, unidadeteste, sistema, PrVendaDefault, CFOP_Mater, DesctoMaxDefault, "
        "PrecoCusto, "
        "CustoMedio, CustoMedioAnterior, Custoa, Custo, Saldoa, Saldo, CSTICMS, CSOSN, CST, CSTIPI, CSTPIS, "
        "CSTCOFINS, BasePis, AliqPis, ValorPis, BaseCofins, AliqCofins, ValorCofins, "
        "NaturezaReceitaPisCofins, "
        "RequerNatureza, XRefPedido, Movimenta_Estoque, DescontoItem) values ",
        "(:XREF, :ITEM, :FILIAL, :LOCAL, :CODIGO, :GTIN, 'S', :QTDE, :UNITARIO, :UNITARIO, :TOTAL, :TOTAL, "
        ":CODTRIB, :BASEREDUZIDA, :COMISSAO, :PESOL, :PESOB, :PESOLT, :PESOBT, '', :DATA, :UNIDADE, 'E', "
        ":PRECOVENDA, :CFOP, :DESCONTOMAX, :CUSTO, :CUSTO, :CUSTO, :CUSTO, :CUSTO, :SALDOA, :SALDO, "
        ":CSTICMS, "
        ":CSOSN, :ORIGEM, :CSTIPI, :CSTPIS, :CSTCOFINS, :BASEPIS, :ALIQPIS, :VALORPIS, :BASECOFINS, "
        ":ALIQCOFINS, "
        ":VALORCOFINS, :NATUREZA, :REQUERNATUREZA, :XREFPEDIDO, 'True', :DESCONTOITEM)",
        GravarEmLote());
    TMemTable& mt = FDtm.mtProcMater;
    const TDateTime emissao = l.Venda.Cabecalho.Emissao;
    for (const TItemVendaGravado& it : l.Venda.Itens) {
        // Fresh for each item and alive until the item's parameters are built, which is as long as
        // `prod` may refer to it.
        TResultadoSQL avulso;
        const TLinhaSQL prod = ProdutoDoItem(FDtm, l.Filial, l.Local, linhaDoProduto, it.CodigoBrivo, avulso);
        const TBasesItem& base = BasesDoProduto(FDtm, bases, prod, it.CodigoBrivo);
        materiais.Adicionar(ParametrosMaterial(l.XRef, l.Filial, l.Local, emissao, it, prod, base));
        // Fills the table during the transaction, though the cost job reads it after the commit.
        // ExportarLancamento empties it first, so it holds this export's materials alone. An item
        // repeated in the sale is added again, as there is no check for duplicates.
        AnexarMaterial(mt, l.Filial, l.Local, it.CodigoBrivo, emissao);
        Ponto("material");
    }
    materiais.Gravar();
}

// The reservation closed with the reference, the sale marked exported, and
// the fiscal document's rows of the movement.
void TExportacaoBrivo::GravarDocumento(const TLancamento& l) {
    const TCabecalhoVenda& nfe = l.Venda.Cabecalho;
    // The id is the reference read back as a number: "00001234" becomes 1234. Since this runs
    // inside the transaction, a rollback returns Controle to 'A', the value DesfazerReserva looks
    // for.
    GravarBrivo("update auxmovim set Controle = 'I', xref = :XREF, nfiscal = :NFISCAL where id_movim = :ID",
                Parametros({{"XREF", l.XRef}, {"NFISCAL", l.NumeroCFe}, {"ID", std::stoll(l.XRef)}}));
    // Records the reference on the sale in the same transaction as the movement. RelancarVenda
    // refuses a sale that has one, which is what prevents a second export.
    FDtm.Vendas.GravarXRef(nfe.Serie, nfe.Numero, l.XRef);
    GravarBrivo(
        "insert into movimnfe (Xref, WS, Emitente, SituacaoNFe, Especie, Serie, Emissao, Numero, "
        "TipoEmissao, "
        "Ambiente, Finalidade, presencial, Chave, email, NumeroNFSe, WsStatus, WsStatusDesc) values (:XREF, "
        "'1', 'P', "
        "'14', 'CFE', :SERIE, :EMISSAO, :NUMERO, '1', '1', '1', '1', :CHAVE, 'N', :NUMERONFSE, '14', 'CF-e "
        "OK')",
        Parametros({{"XREF", l.XRef},
                    {"SERIE", l.Serie3},
                    {"EMISSAO", nfe.Emissao},
                    {"NUMERO", l.NumeroCFe},
                    {"CHAVE", nfe.ChaveAcesso},
                    {"NUMERONFSE", l.Numero}}));
    // The document's XML goes into a table of its own; on a cancellation, CancelarCFeBrivo adds
    // the cancellation XML to this same row.
    GravarBrivo(
        "insert into movimnfexml (Xref, ID, WS, Serie, Numero, ProcNFe) values (:XREF, '1', '1', :SERIE, "
        ":NUMERO, "
        ":XML)",
        Parametros({{"XREF", l.XRef}, {"SERIE", l.Serie3}, {"NUMERO", l.NumeroCFe}, {"XML", nfe.XML}}));
}

// The movement's weights, quantities and taxes: the sums of its materials.
void TExportacaoBrivo::TotalizarMovimento(const std::string& xref) {
    TConexao& c = Conexao();
    const TParams pXref = Parametros({{"XREF", xref}});
    // A sum without "group by" returns exactly one row, so row 0 exists even when the movement has
    // no materials; the sums are then null and are written as null.
    const TResultadoSQL somaPeso = c.Executar(
        "select sum(pesolt) as PESOLT, sum(pesobt) as PESOBT, sum(qtde) as QTDE from movimmater where xref = "
        ":XREF",
        pXref);
    const TLinhaSQL sp(somaPeso, 0);
    c.ExecSQL(
        "update movim set PesoLt = :PESOLT, PesoBT = :PESOBT, QtdeTotal = :QTDE, QtdePecasTotal = :QTDE "
        "where xref = :XREF",
        Parametros(
            {{"PESOLT", sp["PESOLT"]}, {"PESOBT", sp["PESOBT"]}, {"QTDE", sp["QTDE"]}, {"XREF", xref}}));
    const TResultadoSQL somaImp = c.Executar(
        "select sum(BaseCOFINS) as BASECOFINS, sum(BasePIS) as BASEPIS, sum(ValorPIS) as VALORPIS, "
        "sum(ValorCOFINS) as VALORCOFINS, sum(BaseICMS) as BASEICMS, sum(ValorICMS) as VALORICMS "
        "from movimmater where xref = :XREF",
        pXref);
    const TLinhaSQL si(somaImp, 0);
    // Keeps the header equal to the sum of its material rows, as read back from the table, instead
    // of adding the items up a second time in memory.
    c.ExecSQL(
        "update movim set PIS = :PIS, COFINS = :COFINS, BaseICMS = :BASEICMS, ValorICMS = :VALORICMS "
        "where xref = :XREF",
        Parametros({{"PIS", si["VALORPIS"]},
                    {"COFINS", si["VALORCOFINS"]},
                    {"BASEICMS", si["BASEICMS"]},
                    {"VALORICMS", si["VALORICMS"]},
                    {"XREF", xref}}));
}

// Tells whether a movement other than `aXRef` still bills this order. Situation 7 is what
// CancelarCFeBrivo writes to a cancelled movement, so those do not count. The table name is chosen
// by the flag, and the values go as parameters.
bool TExportacaoBrivo::OutroMovimentoFaturou(bool os, const std::string& pedido, const std::string& aXRef) {
    const std::string sql = std::string("select count(*) from ") + (os ? "movimpedidoOS" : "movimpedido") +
                            " mp join movim m on m.xref = mp.xref "
                            "where mp.xrefpedido = :PEDIDO and mp.xref <> :XREF and m.ID_Situacao <> 7";
    const TResultadoSQL r = Conexao().Executar(sql, Parametros({{"PEDIDO", pedido}, {"XREF", aXRef}}));
    return r.Linhas[0][0].AsInteger() > 0;
}

// "Sim" and "Não" go as parameters like every other value.
void TExportacaoBrivo::AtualizaStatus_PEDIDO(bool Faturando, const std::string& aXrefPedido,
                                             const std::string& aXRef) {
    // An order billed by two movements stays invoiced when one of them is cancelled; it is
    // reopened when the last live one goes. When invoicing there is no such test, and the order
    // takes the newest reference.
    if (!Faturando && OutroMovimentoFaturou(false, aXrefPedido, aXRef)) return;
    // Situation 6 marks the order invoiced and 5 open again, with the reference emptied. The
    // condition on tipomov '010' keeps the update to orders, because they live in the same table
    // as the sale movements.
    GravarBrivo(
        "update movim set pedfaturado = :FATURADO, xrefpedidofatur = :XREF, ID_Situacao = :SITUACAO, "
        "dataalteracao = :HOJE, hora = :HORA where xref = :PEDIDO and tipomov = '010'",
        Parametros({{"FATURADO", Faturando ? "Sim" : "Não"},
                    {"XREF", Faturando ? aXRef : std::string()},
                    {"SITUACAO", Faturando ? 6 : 5},
                    {"HOJE", Hoje()},
                    {"HORA", Hora()},
                    {"PEDIDO", aXrefPedido}}));
}

// OS_FaturadoServico is the back-office's own: only the material flag changes.
void TExportacaoBrivo::AtualizaStatus_OS(bool Faturando, const std::string& aOS_ID,
                                         const std::string& aXRef) {
    // The same rule as for orders, checked against movimpedidoOS.
    if (!Faturando && OutroMovimentoFaturou(true, aOS_ID, aXRef)) return;
    // Reopening writes a null to os_xref, where AtualizaStatus_PEDIDO writes an empty text. The
    // situation is "F" when invoiced and "T" when reopened.
    GravarBrivo(
        "update movimos set os_xref = :XREF, OS_Situacao = :SITUACAO, OS_DataAlteracao = :HOJE, "
        "OS_HoraAlteracao = :HORA, OS_FaturadoMaterial = :FATURADO where OS_ID = :OS",
        Parametros({{"XREF", Faturando ? TValor(aXRef) : TValor()},
                    {"SITUACAO", Faturando ? "F" : "T"},
                    {"HOJE", Hoje()},
                    {"HORA", Hora()},
                    {"FATURADO", Faturando ? "Sim" : "Não"},
                    {"OS", aOS_ID}}));
}

// Marks the movement and its rows as cancelled instead of deleting them, and frees the orders it
// billed. On success it returns with FTransacao open for EstornarLancamento to commit; on failure
// the caller drops it.
void TExportacaoBrivo::CancelarCFeBrivo(const std::string& ASerie, const std::string& ANumero,
                                        const std::string& aXRef, const std::string& aXML) {
    try {
        TConexao& c = Conexao();
        FTransacao.emplace(c);
        const auto serie = TextoParaInteiro(ASerie), numero = TextoParaInteiro(ANumero);
        // The relations are found by the sale's key, everything else by `aXRef`. If the key is not
        // numeric, no order is reopened but the movement is still cancelled.
        if (serie && numero)
            for (const TRelacaoVenda& r :
                 FDtm.Vendas.Relacoes(static_cast<int>(*serie), static_cast<int>(*numero))) {
                if (r.TipoFatur == "P")
                    AtualizaStatus_PEDIDO(false, r.XRef, aXRef);
                else if (r.TipoFatur == "O")
                    AtualizaStatus_OS(false, r.XRef, aXRef);
            }
        const TParams p = Parametros({{"XREF", aXRef}});
        // Situation 7 also takes this movement out of OutroMovimentoFaturou's count for later
        // cancellations. In this run the order does not matter, because that query leaves `aXRef`
        // out anyway.
        c.ExecSQL("update movim set status = 'C', ID_Situacao = 7 where xref = :XREF", p);
        c.ExecSQL("update movimmater set status = 'C' where xref = :XREF", p);
        c.ExecSQL("update movimnfe set SituacaoNFe = 15 where Xref = :XREF", p);
        Ponto("cancelamento");
        GravarBrivo("update movimnfexml set ProcNFeCan = :XML where Xref = :XREF",
                    Parametros({{"XML", aXML}, {"XREF", aXRef}}));

        // The table is rebuilt from the rows the movement has in the database, since its earlier
        // content may belong to another export. The cost job then realigns the same materials the
        // sale had touched.
        TMemTable& mt = FDtm.mtProcMater;
        mt.Close();
        mt.CreateDataSet();
        const TResultadoSQL mats = c.Executar(
            "select filial, local, codigo, data from movimmater where xref = :XREF order by item", p);
        for (size_t i = 0; i < mats.Linhas.size(); ++i) {
            const TLinhaSQL m(mats, i);
            AnexarMaterial(mt, m.Texto("filial"), m.Texto("local"), m.Texto("codigo"), m["data"]);
        }
    } catch (const std::exception& e) {
        throw ErroAoGravar(kFalha, e);
    }
}

// Exports one sale and returns its reference, or an empty text when the sale was not found. Errors
// in reading or writing are raised after everything has been undone. The shared tables are reset
// first, so that neither materials nor commissions from an earlier run are used.
std::string TExportacaoBrivo::ExportarLancamento(int serie, int numero) {
    TMemTable& mt = FDtm.mtProcMater;
    mt.Close();
    mt.CreateDataSet();
    FDtm.qlkVendedor.Close();
    FDtm.qlkVendedor.Open();
    std::string xref;
    // A transaction of someone else's is refused by the reservation and
    // left to its owner; a missing sale begins none.
    FReserva.clear();
    try {
        GravarCFeBrivo(std::to_string(serie), std::to_string(numero), xref);
        // FTransacao is empty when the sale was not found, as GravarCFeBrivo then returns before
        // opening one.
        if (FTransacao) FTransacao->Commit();
        FTransacao.reset();
    } catch (...) {
        // The order matters: the transaction has to be gone first, so that auxmovim shows 'A'
        // again and the delete in DesfazerReserva takes effect by itself, outside any transaction.
        FTransacao.reset();
        DesfazerReserva();
        throw;
    }
    // The export is committed and the reservation is now part of it, so there is nothing left to
    // undo.
    FReserva.clear();
    if (xref.empty()) return xref;
    // The cost job copies the table before it returns, so the next export
    // may refill it at once.
    if (!mt.IsEmpty()) FEstoque.RealinharMaterialFull(xref, kUsuarioJobs, mt);
    // Runs after every export that wrote a movement, even one without materials. An error in
    // either stock job reaches the caller but does not undo the committed movement.
    FEstoque.AcertaReservasPrevisoes(kUsuarioJobs);
    return xref;
}

// The reservation was committed by itself before the export's transaction:
// a failed export takes its row away again, so that it leaves nothing in the
// back-office tables.
void TExportacaoBrivo::DesfazerReserva() {
    // The field is emptied before the delete is tried, so a second call finds nothing to do.
    const std::string reserva = std::exchange(FReserva, std::string());
    if (reserva.empty()) return;
    try {
        // The test on 'A' spares a row that has already been closed by GravarDocumento and
        // committed.
        Conexao().ExecSQL("delete from auxmovim where id_movim = :ID and Controle = 'A'",
                          Parametros({{"ID", std::stoll(reserva)}}));
    } catch (const std::exception& e) {
        // Logged instead of raised, because this runs while the export's own error is being
        // handled and that error is the one the caller must see.
        GravarLog("Reserva " + reserva + " do lançamento no Brivo não desfeita: " + e.what());
    }
}

// Exports again a sale that was issued but has no back-office reference yet. A sale that already
// has one, or whose situation does not allow it, raises. A sale that does not exist passes through
// to ExportarLancamento, which reports it and returns an empty text.
std::string TExportacaoBrivo::RelancarVenda(int serie, int numero, TTipoAplicativo tipo) {
    if (const auto v = FDtm.Vendas.CarregarCabecalho(serie, numero)) {
        if (!Trim(v->XRef).empty()) throw std::runtime_error("Cupom já lançado no Brivo.");
        const auto situacao = v->Situacao;
        // An offline sale counts as issued for NFC-e alone; for any other application type the
        // sale must be in situation Emitida.
        const bool emitida = situacao == TSituacaoVenda::Emitida ||
                             (tipo == TTipoAplicativo::tpaNFce && situacao == TSituacaoVenda::OffLine);
        if (!emitida) throw std::runtime_error("Não é possível efetuar o lançamento deste cupom.");
    }
    return ExportarLancamento(serie, numero);
}

// Cancels the movement `aXRef` of a sale, keeping `aXML` as its cancellation document. Either all
// of its updates are committed or none are, and the error is passed on.
void TExportacaoBrivo::EstornarLancamento(int serie, int numero, const std::string& aXRef,
                                          const std::string& aXML) {
    try {
        CancelarCFeBrivo(std::to_string(serie), std::to_string(numero), aXRef, aXML);
        // CancelarCFeBrivo opens the transaction as its first step or raises, so FTransacao is set
        // whenever this line is reached.
        FTransacao->Commit();
        FTransacao.reset();
    } catch (...) {
        FTransacao.reset();
        throw;
    }
    TMemTable& mt = FDtm.mtProcMater;
    // After the commit, as in the export, so that the stock service works on the cancelled state.
    // The materials are the ones CancelarCFeBrivo read back from the movement.
    if (!mt.IsEmpty()) FEstoque.RealinharMaterialFull(aXRef, kUsuarioJobs, mt);
    FEstoque.AcertaReservasPrevisoes(kUsuarioJobs);
}

}  // namespace pdv

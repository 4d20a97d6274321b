/*
 * Lists the cash openings of a register, operator and date range, and reprints their summaries.
 * The constructor wires a read-only query to the caller's dataset, Filtrar binds the parameters
 * and opens it, and the two print actions work on the rows then listed. Filtrar also remembers the
 * operator name and dates it used, so that the printouts describe the list shown even after the
 * filter fields were edited. The balance of each row and of the totals comes from SaldoDoCaixa.
 */
#include "app/core/caixa/controle_caixa_resumo.h"

#include <stdexcept>

#include "app/core/dados/datamodule_conexao.h"
#include "platform/relogio.h"

namespace pdv {

namespace {

// Column order is the grid's; SITUACAO and the id stay for the program.
constexpr const char* kSqlResumo =
    "select ID_CAIXA, ID_OPERADOR, ID_TURNO, DATA_ABERTURA, "
    "case SITUACAO when 'A' then 'Aberto' when 'F' then 'Fechado' else SITUACAO end as SITUACAO_DESCRICAO, "
    "DATA_FECHAMENTO, VL_VENDAS, VL_RECEBIDO, VL_DESCONTO, VL_SUPRIMENTO, VL_SANGRIA, VL_TROCO, "
    "ID_CAIXA_MOVIMENTO, SITUACAO "
    "from VW_RESUMO_CAIXA where ID_CAIXA = :ID_CAIXA and ID_OPERADOR between :ID_OPERADOR_I and "
    ":ID_OPERADOR_F "
    "and DATA_ABERTURA between :DATA_I and :DATA_F order by DATA_ABERTURA, ID_CAIXA_MOVIMENTO";

constexpr const char* kColunasValor[] = {"VL_VENDAS",     "VL_RECEBIDO", "VL_DESCONTO",
                                         "VL_SUPRIMENTO", "VL_SANGRIA",  "VL_TROCO"};

// Reads a cell by row number, so Totais can sum a const dataset without walking its cursor away
// from the selected row.
Currency Valor(const TDataSet& ds, int linha, const char* campo) {
    return ds.ValorNaLinha(linha, ds.FieldByName(campo)).AsCurrency();
}

}  // namespace

TControleCaixaResumoManutencao::TControleCaixaResumoManutencao(TClientDataSet& registros,
                                                               IMensagens& mensagens, TConfigIni& config)
    : TControleManutencao(registros, mensagens),
      dspResumo_(dtmConnection->ADConexaoBD, "dspResumoCaixa", kSqlResumo) {
    // These actions come from the base class and have no use on a list that cannot be edited.
    for (TAcao* a : {&actCadastroNovo, &actCadastroAlterar, &actCadastroExcluir}) a->SetVisible(false);
    dspResumo_.ReadOnly = true;
    // Declared as dates up front, in line with the whole dates that Filtrar binds to them.
    for (const char* p : {"DATA_I", "DATA_F"}) dspResumo_.Params.ParamByName(p).DataType = TFieldType::ftDate;

    TAjustesCampos& a = registros.Ajustes;
    const std::pair<const char*, const char*> rotulos[] = {
        {"ID_CAIXA", "Caixa"},
        {"ID_OPERADOR", "Operador"},
        {"ID_TURNO", "Turno"},
        {"DATA_ABERTURA", "Data Movimento"},
        {"SITUACAO_DESCRICAO", "Situação"},
        {"DATA_FECHAMENTO", "Data Fechamento"},
        {"VL_VENDAS", "Valor Venda"},
        {"VL_RECEBIDO", "Valor Recebido"},
        {"VL_DESCONTO", "Valor Desconto"},
        {"VL_SUPRIMENTO", "Valor Suprimento"},
        {"VL_SANGRIA", "Valor Sangria"},
        {"VL_TROCO", "Valor Troco"},
    };
    for (const auto& [campo, rotulo] : rotulos) a.Campo(campo).DisplayLabel = rotulo;
    for (const char* campo : kColunasValor) a.Campo(campo).DisplayFormat = "#0.00";
    for (const char* campo : {"ID_CAIXA_MOVIMENTO", "SITUACAO"}) a.Campo(campo).Visible = false;
    registros.SetProvider(dspResumo_);
    TField& saldo = registros.AddCalculatedField("VL_SALDO", TFieldType::ftBCD);
    saldo.DisplayLabel = "Valor Saldo";
    saldo.DisplayFormat = "###,##0.00";
    saldo.Scale = 2;
    // The view's columns listed here include no balance, so it is calculated for each row, with
    // the same function as the totals. A change to the formula then reaches both.
    registros.OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName("VL_SALDO")
            .SetAsCurrency(SaldoDoCaixa(
                ds.FieldByName("VL_SUPRIMENTO").AsCurrency(), ds.FieldByName("VL_RECEBIDO").AsCurrency(),
                ds.FieldByName("VL_TROCO").AsCurrency(), ds.FieldByName("VL_SANGRIA").AsCurrency()));
    };

    cdsCaixa.SetProvider(dtmConnection->dspCaixa);
    cdsCaixa.Open();
    cdsOperador.SetProvider(dtmConnection->dspOperador);
    cdsOperador.Open();
    const int caixa = config.Caixa().NumeroCaixa();
    // The configured register is kept when it exists, and also when the table holds no registers
    // at all. Otherwise the choice falls on the register of the dataset's current row: with 5
    // configured and only 1 and 2 stored, one of the stored ones is preselected.
    IdCaixa = cdsCaixa.Locate("ID_CAIXA", caixa) || cdsCaixa.IsEmpty()
                  ? caixa
                  : cdsCaixa.FieldByName("ID_CAIXA").AsInteger();
    DataInicial = DataFinal = Hoje();
    actResumoDia.OnExecute = [this] { ResumoDia(); };
    actResumoPeriodo.OnExecute = [this] { ResumoPeriodo(); };
}

TControleCaixaResumoManutencao::~TControleCaixaResumoManutencao() {
    // The dataset belongs to the caller and can outlive this object, while the provider it reads
    // from is a member here. The calculation is detached and the dataset closed before that
    // provider is destroyed.
    cdsRegistros.OnCalcFields = nullptr;
    if (cdsRegistros.Active()) cdsRegistros.Close();
}

std::vector<TOpcao> TControleCaixaResumoManutencao::Caixas() const {
    return OpcoesDe(cdsCaixa, "ID_CAIXA", "NOME");
}

std::vector<TOpcao> TControleCaixaResumoManutencao::Operadores() const {
    std::vector<TOpcao> r = OpcoesDe(cdsOperador, "ID_OPERADOR", "NOME");
    // The id -1 stands for no single operator; Filtrar turns it into a range before it reaches the
    // query.
    r.push_back({kTodos, "[TODOS]"});
    return r;
}

void TControleCaixaResumoManutencao::Filtrar() {
    // Ends in a throw, so the checks below need no return of their own, and the dates are
    // dereferenced only once both are known to be present.
    auto falhar = [this](TCampo campo, const char* texto) {
        if (Focar) Focar(campo);
        throw std::runtime_error(texto);
    };
    if (!DataInicial) falhar(TCampo::DataInicial, "Informe a data inicial antes de continuar!");
    if (!DataFinal) falhar(TCampo::DataFinal, "Informe a data final antes de continuar!");
    // Equal dates pass and list a single day.
    if (DateOf(*DataFinal) < DateOf(*DataInicial))
        falhar(TCampo::DataInicial, "A data inicial não pode ser maior que a final!");
    const bool todos = IdOperador == kTodos;
    // The parameters are bound while the dataset is closed, and Open then runs the query with
    // them. This comes after the checks, so a refused filter does not close the list on screen.
    cdsRegistros.Close();
    cdsRegistros.ParamByName("ID_CAIXA") = IdCaixa;
    // One query serves both cases: operator 7 becomes between 7 and 7, while kTodos becomes
    // between 1 and 999.
    cdsRegistros.ParamByName("ID_OPERADOR_I") = todos ? 1 : IdOperador;
    cdsRegistros.ParamByName("ID_OPERADOR_F") = todos ? 999 : IdOperador;
    cdsRegistros.ParamByName("DATA_I") = DateOf(*DataInicial);
    cdsRegistros.ParamByName("DATA_F") = DateOf(*DataFinal);
    cdsRegistros.Open();
    // Recorded only after Open went through, so these values belong to rows that were really
    // listed. The name is cleared first, so an id without an entry in the list leaves it empty
    // instead of keeping the previous operator's.
    operadorListado_.clear();
    for (const TOpcao& o : Operadores())
        if (o.Id == IdOperador) operadorListado_ = o.Nome;
    dataInicialListada_ = DateOf(*DataInicial);
    dataFinalListada_ = DateOf(*DataFinal);
}

TCaixaResumoRecord TControleCaixaResumoManutencao::Totais() const {
    TCaixaResumoRecord t;
    // Before the first Filtrar there are no rows to read, and the totals are all zero.
    if (!cdsRegistros.Active()) return t;
    for (int i = 0; i < cdsRegistros.RecordCount(); ++i) {
        t.Vl_Recebido += Valor(cdsRegistros, i, "VL_RECEBIDO");
        t.Vl_Vendas += Valor(cdsRegistros, i, "VL_VENDAS");
        t.Vl_Desconto += Valor(cdsRegistros, i, "VL_DESCONTO");
        t.Vl_Troco += Valor(cdsRegistros, i, "VL_TROCO");
        t.Vl_Suprimento += Valor(cdsRegistros, i, "VL_SUPRIMENTO");
        t.Vl_Sangria += Valor(cdsRegistros, i, "VL_SANGRIA");
    }
    // Taken from the sums rather than by adding up VL_SALDO. The result is the same, because the
    // formula only adds and subtracts: rows with balances of 50.00 and 30.00 give 80.00 either
    // way.
    t.Vl_Saldo = SaldoDoCaixa(t.Vl_Suprimento, t.Vl_Recebido, t.Vl_Troco, t.Vl_Sangria);
    return t;
}

bool TControleCaixaResumoManutencao::ListaVazia() const {
    // An inactive dataset counts as empty, so the print actions can be called before any filter.
    // The message is shown here, and the callers just return.
    if (cdsRegistros.Active() && !cdsRegistros.IsEmpty()) return false;
    mensagens_.MsgInformar("Informação", "Nenhum movimento de caixa selecionado!");
    return true;
}

void TControleCaixaResumoManutencao::ResumoDia() {
    if (ListaVazia()) return;
    if (!mensagens_.MsgConfirmar("Imprimir", "Deseja Imprimir o resumo de caixa selecionado?",
                                 TBotaoPadrao::Segundo))
        return;
    // A description of the chosen row only; the current cash opening stays as it is.
    TCaixaMovRecord caixa;
    // Only what identifies the opening is filled in. The amounts are read again from the view by
    // this id when printing, so they show the database as it is then, not as it was when the list
    // was made.
    caixa.Id_Caixa_Movimento = cdsRegistros.FieldByName("ID_CAIXA_MOVIMENTO").AsInteger();
    caixa.Id_Caixa = cdsRegistros.FieldByName("ID_CAIXA").AsInteger();
    caixa.Id_Turno = cdsRegistros.FieldByName("ID_TURNO").AsInteger();
    caixa.Nome_Operador = operadorListado_;
    TCaixaResumoRecord resumo;
    resumo.ImprimirResumoDeCaixa(caixa);
}

void TControleCaixaResumoManutencao::ResumoPeriodo() {
    if (ListaVazia()) return;
    if (!mensagens_.MsgConfirmar("Imprimir", "Deseja imprimir o resumo do período de caixa selecionado?",
                                 TBotaoPadrao::Segundo))
        return;
    // Unlike the day summary, this one prints the sums of the rows in the list, without a new
    // query.
    TCaixaResumoRecord totais = Totais();
    // The register is read from a listed row, not from IdCaixa, which may have been changed since.
    // Any row will do, as the query selects a single register.
    totais.ImprimirResumoTotalDeCaixa(dataInicialListada_, dataFinalListada_,
                                      cdsRegistros.FieldByName("ID_CAIXA").AsInteger(), operadorListado_);
}

}  // namespace pdv

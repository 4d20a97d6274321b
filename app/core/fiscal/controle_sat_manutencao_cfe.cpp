/*
 * Runs the list of issued CF-e and the actions on its current row. A date filter loads the list,
 * and the row's series, number, situation, XREF and stored XML drive the reprint, cancellation,
 * fiscal answer and export. Cancellation has the strictest order: the device cancels, the database
 * records it, and then the back-office movement is checked and reversed. The list is a dataset
 * shared with the form, so row values are copied before it is closed and read again.
 */
#include "app/core/fiscal/controle_sat_manutencao_cfe.h"

#include <stdexcept>

#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/venda/exportacao_brivo.h"
#include "platform/ao_sair.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"

namespace pdv {

namespace {

// The XREF travels as a bound parameter, so its text never becomes part of the SQL of the movement
// checks.
TParams ParamXRef(const std::string& xref) {
    TParams p;
    p.CreateParam("XREF") = xref;
    return p;
}

}  // namespace

// The list pulls its rows through dspBusca_, a member of this object. The date parameters get
// their type before the provider is attached, and today's date is put in both so that a later Open
// has values to bind. The series, number and XML columns are hidden but stay readable, since the
// row actions depend on them.
TControleSatManutencaoCFe::TControleSatManutencaoCFe(TClientDataSet& busca, TdtmNotaEletronica& nota,
                                                     TExportacaoBrivo& exportacao, TConexao& conexao,
                                                     IMensagens& mensagens, ITEFAguardar& aguardar)
    : cdsBusca(busca),
      nota_(nota),
      exportacao_(exportacao),
      conexao_(conexao),
      mensagens_(mensagens),
      aguardar_(aguardar),
      dspBusca_(conexao, "dspBusca", TRepositorioVenda::kSqlCFesEmitidos) {
    dspBusca_.ReadOnly = true;
    for (const char* p : {"DATA_INICIAL", "DATA_FINAL"})
        dspBusca_.Params.ParamByName(p).DataType = TFieldType::ftDate;
    TAjustesCampos& a = busca.Ajustes;
    const std::pair<const char*, const char*> rotulos[] = {
        {"SAT_NUMERO_CFE", "Número CF-e"}, {"DT_EMISSAO", "Data Emissão"}, {"VL_TOTAL_NF", "Valor Total"},
        {"DEST_CNPJ_CPF", "CNPJ/CPF"},     {"DEST_NOME", "Nome"},          {"SITUACAO", "Situação"},
    };
    for (const auto& [campo, rotulo] : rotulos) a.Campo(campo).DisplayLabel = rotulo;
    a.Campo("VL_TOTAL_NF").DisplayFormat = ",#0.00";
    for (const char* campo : {"SERIE", "NUMERO", "XML", "XML_CANCELAMENTO"}) a.Campo(campo).Visible = false;
    busca.ReadOnly = true;
    busca.SetProvider(dspBusca_);
    DataInicial = DataFinal = Hoje();
    cdsBusca.ParamByName("DATA_INICIAL") = *DataInicial;
    cdsBusca.ParamByName("DATA_FINAL") = *DataFinal;
}

TControleSatManutencaoCFe::~TControleSatManutencaoCFe() {
    // The destructor body runs before the members are destroyed, so an open list is closed while
    // its provider still exists.
    if (cdsBusca.Active()) cdsBusca.Close();
}

void TControleSatManutencaoCFe::FormCreate() {
    // ConfigurarSAT works out the Integrador flag again, so the button's visibility has to be read
    // after it.
    nota_.ConfigurarSAT();
    enviarRespostaVisivel_ = nota_.UsaIntegradorCE();
}

void TControleSatManutencaoCFe::FormShow() {
    DataInicial = DataFinal = Hoje();
    Filtrar();
}

void TControleSatManutencaoCFe::Filtrar() {
    auto falhar = [this](TCampo campo, const char* texto) {
        if (Focar) Focar(campo);
        throw std::runtime_error(texto);
    };
    // A blank box has no date to filter by; a date before the base day of
    // the calendar is refused as the original refuses a negative one.
    const auto negativa = [](const std::optional<TDateTime>& d) { return !d || d->Milissegundos() < 0; };
    if (negativa(DataInicial)) falhar(TCampo::DataInicial, "Data inicial deve ser informada!");
    if (negativa(DataFinal)) falhar(TCampo::DataFinal, "Data final deve ser informada!");
    // Only the days are compared: 10 March 18:00 to 10 March 08:00 passes as a one-day range. Both
    // dates hold a value here, because falhar raises for a blank one.
    if (DateOf(*DataInicial) > DateOf(*DataFinal))
        falhar(TCampo::DataInicial, "Data final deve ser maior ou igual a data inicial!");
    // The checks come before this Close, so a refused filter leaves the previous list on screen.
    cdsBusca.Close();
    cdsBusca.ParamByName("DATA_INICIAL") = DateOf(*DataInicial);
    cdsBusca.ParamByName("DATA_FINAL") = DateOf(*DataFinal);
    cdsBusca.Open();
    if (cdsBusca.IsEmpty()) cdsBusca.Close();
}

bool TControleSatManutencaoCFe::ReimprimirHabilitado() const {
    if (!cdsBusca.Active() || cdsBusca.IsEmpty()) return false;
    // A letter with no known situation gives an empty optional, which equals neither value and
    // leaves the button disabled.
    const auto s = Situacao();
    return s == TSituacaoVenda::Emitida || s == TSituacaoVenda::Cancelada;
}

bool TControleSatManutencaoCFe::CancelarHabilitado() const {
    return cdsBusca.Active() && !cdsBusca.IsEmpty() && Situacao() == TSituacaoVenda::Emitida;
}

std::optional<TSituacaoVenda> TControleSatManutencaoCFe::Situacao() const {
    return SituacaoVendaDaLetra(Campo("SITUACAO"));
}

std::string TControleSatManutencaoCFe::Campo(const char* nome) const {
    return cdsBusca.FieldByName(nome).AsString();
}

int TControleSatManutencaoCFe::Serie() const { return cdsBusca.FieldByName("SERIE").AsInteger(); }
int TControleSatManutencaoCFe::Numero() const { return cdsBusca.FieldByName("NUMERO").AsInteger(); }

// The parameters keep the dates of the last successful checks in Filtrar, even if the boxes have
// changed since. Series and number come in as plain integers because the current row is lost at
// Close.
void TControleSatManutencaoCFe::Reabrir(int serie, int numero) {
    cdsBusca.Close();
    cdsBusca.Open();
    if (cdsBusca.IsEmpty())
        cdsBusca.Close();
    else
        cdsBusca.Locate("SERIE;NUMERO", {TValor(serie), TValor(numero)});
}

void TControleSatManutencaoCFe::Reimprimir() {
    if (!ReimprimirHabilitado()) return;
    if (!mensagens_.MsgConfirmar("Reimprimir", "Confirmar reimpressão do comprovante?",
                                 TBotaoPadrao::Segundo))
        return;
    TVIVaSAT& sat = nota_.VIVaSAT1();
    sat.CFe().Clear();
    sat.CFe().SetXMLString(Campo("XML"));
    if (Situacao() != TSituacaoVenda::Cancelada) {
        sat.ImprimirExtrato();
        return;
    }
    // The cancellation receipt reads both documents: the sale and the
    // cancellation the device answered, as stored with the row.
    sat.CFeCanc().Clear();
    sat.CFeCanc().SetXMLString(Campo("XML_CANCELAMENTO"));
    sat.ImprimirExtratoCancelamento();
}

void TControleSatManutencaoCFe::CancelarCupom() {
    if (!cdsBusca.Active() || cdsBusca.IsEmpty() || Situacao() != TSituacaoVenda::Emitida)
        throw std::runtime_error("Não é possível efetuar o cancelamento deste cupom eletrônico");
    if (!mensagens_.MsgConfirmar("Cancelar", "Confirmar o cancelamento do documento fiscal?",
                                 TBotaoPadrao::Segundo))
        return;
    // The key and the XREF are copied now, since the row they come from is replaced when the list
    // is reopened.
    const int serie = Serie(), numero = Numero();
    const std::string xref = Trim(Campo("XREF"));
    TAguardarEscopo janela(aguardar_, "Aguardade, efetuando o cancelamento...");

    // A cancellation the device made whose storing failed is stored now;
    // the device would refuse to cancel the sale again.
    std::string xmlCancelamento = nota_.CancelamentoCFeRetido(serie, numero);
    if (xmlCancelamento.empty()) {
        TVIVaSAT& sat = nota_.VIVaSAT1();
        sat.CFe().Clear();
        sat.CFe().SetXMLString(Campo("XML"));
        sat.CancelarUltimaVenda();
        // Any code but 7000 counts as a refusal: the device's error number and message are raised
        // and nothing is stored.
        if (sat.Resposta().codigoDeRetorno() != 7000)
            throw std::runtime_error(IMensagens::FormatarMensagem(
                "%d - %s",
                {std::to_string(sat.Resposta().codigoDeErro()), sat.Resposta().mensagemRetorno()}));
        try {
            sat.ImprimirExtratoCancelamento();
        } catch (const std::exception&) {
            // The cancellation stands without its receipt; it can be reprinted.
        }
        // The cancellation text is taken from the component after the device accepted it, and is
        // both stored and handed to the reversal.
        xmlCancelamento = sat.CFeCanc().AsXMLString();
    }
    // The back-office is reversed only for a cancellation the row shows.
    if (!nota_.GravarCancelamentoCFe(serie, numero, xmlCancelamento))
        throw std::runtime_error(kMsgCancelamentoNaoGravado);

    // From here on the row is "C" whatever the back-office allows: the list
    // shows it so however the reversal ends.
    TAoSair reabrir([this, serie, numero] {
        // This runs on normal exit and while an exception unwinds, when a second exception
        // escaping would end the program. It is declared after janela, so it runs before the wait
        // window's scope ends.
        try {
            Reabrir(serie, numero);
        } catch (const std::exception&) {
            // The list stays as it was; the next "Filtrar" reads it again.
        }
    });
    // A failure in these checks stops the reversal and reaches the user, but the cancellation is
    // already stored.
    ConferirMovimento(xref);
    exportacao_.EstornarLancamento(serie, numero, xref, xmlCancelamento);
}

// The checks go from existence to state to money, and the first failure decides the message. A
// blank XREF is refused before any query is run.
void TControleSatManutencaoCFe::ConferirMovimento(const std::string& xref) {
    if (xref.empty()) throw std::runtime_error("CFe sem movimento no Brivo!");
    const TResultadoSQL movim =
        conexao_.Executar("select ID_Situacao from movim where xref = :XREF", ParamXRef(xref));
    if (movim.Linhas.empty()) throw std::runtime_error("Movimento não encontrado no Brivo!");
    if (movim.Linhas[0][0].IsNull() || movim.Linhas[0][0].AsInteger() != 22)
        throw std::runtime_error("CFe não encontra-se aprovado no Brivo!");
    // The coalesce turns a movement without instalments into 0, which passes. Any paid amount
    // blocks the reversal, so 0.01 is enough.
    const TResultadoSQL pago = conexao_.Executar(
        "select coalesce(sum(ValorPago), 0) from movimdupls where xref = :XREF", ParamXRef(xref));
    if (!pago.Linhas.empty() && pago.Linhas[0][0].AsCurrency() > Currency())
        throw std::runtime_error("CFe encontra-se Quitado no Brivo!");
    const TResultadoSQL boleto = conexao_.Executar(
        "select count(*) from movimdupls where xref = :XREF and bol_gerada = 'Sim'", ParamXRef(xref));
    if (!boleto.Linhas.empty() && boleto.Linhas[0][0].AsInteger() > 0)
        throw std::runtime_error("Boleto encontra-se Gerado no Brivo!");
}

void TControleSatManutencaoCFe::EnviarPagamentoVFPe() {
    if (!cdsBusca.Active() || cdsBusca.IsEmpty())
        throw std::runtime_error("Selecione primeiramente o Cupom.");
    if (!mensagens_.MsgConfirmar("Enviar", "Confirmar envio de resposta fiscal para o cupom escolhido?",
                                 TBotaoPadrao::Segundo))
        return;
    // The situation is not tested here, so a cancelled row can be sent too. The closing message
    // appears only if this call returns without raising.
    nota_.Tef().MFE_EnviarRespostaFiscalCupom(Serie(), Numero());
    mensagens_.MsgInformar("Informação", "Envio terminado!");
}

void TControleSatManutencaoCFe::ExportarBrivo() {
    if (!cdsBusca.Active() || cdsBusca.IsEmpty())
        throw std::runtime_error("Selecione primeiramente o Cupom.");
    // A filled XREF marks a sale that already has its movement. This is the reverse of
    // CancelarCupom, whose reversal needs one.
    if (!Trim(Campo("XREF")).empty()) throw std::runtime_error("Cupom já lançado no Brivo.");
    if (Situacao() != TSituacaoVenda::Emitida)
        throw std::runtime_error("Não é possível efetuar o lançamento deste cupom.");
    if (!mensagens_.MsgConfirmar("Gerar Lançamento", "Lançar upom no Brivo?", TBotaoPadrao::Segundo)) return;
    const int serie = Serie(), numero = Numero();
    // The export checks the row again as stored, commits (or rolls back
    // and raises) and starts the stock jobs.
    exportacao_.RelancarVenda(serie, numero, TTipoAplicativo::tpaSAT);
    // Reached only when the export did not raise; the new read brings the row's current XREF into
    // the list.
    Reabrir(serie, numero);
}

}  // namespace pdv

/*
 * Lists the sales of a date range and runs the operator's actions on the current row. The
 * constructor sets up columns, provider and action handlers, then filters once; each later filter
 * closes the dataset and opens it with new dates. Which actions are enabled follows from the row's
 * situation, its XML and its export mark. The offline send, the query and the export copy the
 * series and number first, work through the fiscal module or an installed callback, and then
 * reopen the list at the same sale.
 */
#include "app/core/fiscal/controle_nfe_manutencao.h"

#include <stdexcept>

#include "app/core/dados/erro_banco.h"
#include "app/core/fiscal/hora_local.h"
#include "fiscal_core/viva_dfe_util.h"
#include "fiscal_core/viva_validador.h"
#include "nfe_services/web_services.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// A function-local static is created on first use, so the callback exists whichever caller comes
// first during start-up.
std::function<void(int, int)>& Relancamento() {
    static std::function<void(int, int)> f;
    return f;
}

// Drops non-digits before grouping, so a letter prefix in a document's id stays out of the key
// shown.
std::string ChaveAgrupada(const std::string& chave) { return AgruparChaveAcesso(ExtrairDigitos(chave)); }

}  // namespace

// Each list copies the callback when it is constructed, so installing another one later does not
// change a list that already exists.
void DefinirRelancamento(std::function<void(int, int)> relancar) { Relancamento() = std::move(relancar); }

// value_or folds an unrecognised text into the Denegada case, whose break leads to the last
// return, which gives back the input itself.
std::string TControleNFeManutencao::TextoSituacao(const std::string& s) {
    // "D" and any other text are shown as they are.
    switch (SituacaoVendaDaLetra(s).value_or(TSituacaoVenda::Denegada)) {
        case TSituacaoVenda::Aberta:
            return "Aberta";
        case TSituacaoVenda::Emitida:
            return "Emitida";
        case TSituacaoVenda::Cancelada:
            return "Cancelada";
        case TSituacaoVenda::OffLine:
            return "Off-Line";
        case TSituacaoVenda::Denegada:
            break;
    }
    return s;
}

// Without a row the result is nullopt, which compares unequal to every situation, so callers can
// test it directly without checking for a row first.
std::optional<TSituacaoVenda> TControleNFeManutencao::SituacaoAtual() const {
    if (!cdsRegistros.Active() || cdsRegistros.IsEmpty()) return std::nullopt;
    return SituacaoVendaDaLetra(cdsRegistros.FieldByName("SITUACAO").AsString());
}

// Only 1 is normal emission; any other number, 9 for instance, is shown as offline, and null stays
// blank.
std::string TControleNFeManutencao::TextoTipoEmissao(const TValor& tipo) {
    if (tipo.IsNull()) return {};
    return tipo.AsInteger() == 1 ? "Normal" : "Off-Line";
}

std::string TControleNFeManutencao::TextoChaveAcesso(const TValor& chave) {
    return chave.IsNull() ? std::string() : AgruparChaveAcesso(chave.AsString());
}

// The choice is made on the digits alone, so a masked CNPJ still counts 14. Any other length goes
// to the CPF format.
std::string TControleNFeManutencao::TextoCNPJCPF(const TValor& documento) {
    if (documento.IsNull()) return {};
    const std::string d = ExtrairDigitos(documento.AsString());
    return d.size() == 14 ? FormatarCNPJTexto(d) : FormatarCPFTexto(d);
}

TControleNFeManutencao::TControleNFeManutencao(TClientDataSet& registros, IMensagens& mensagens,
                                               TdtmNotaEletronica& nota, TConexao& conexao)
    : TControleManutencao(registros, mensagens),
      Relancar(Relancamento()),
      nota_(nota),
      dspNFe_(conexao, "dspNFeEmitidas", TRepositorioVenda::kSqlNotasEmitidas) {
    dspNFe_.ReadOnly = true;
    // Typed as dates to match Filtrar, which assigns both values without a time of day.
    for (const char* p : {"DATA_I", "DATA_F"}) dspNFe_.Params.ParamByName(p).DataType = TFieldType::ftDate;
    // The inherited edit and delete commands are reused for the correction letter and the
    // cancellation. New has no use in this list and is hidden.
    actCadastroNovo.SetVisible(false);
    actCadastroAlterar.SetCaption("Carta de Correção");
    actCadastroExcluir.SetCaption("Cancelar");

    TAjustesCampos& a = registros.Ajustes;
    const struct {
        const char *campo, *rotulo, *formato;
    } colunas[] = {
        {"SERIE", "Série", "000"},
        {"NUMERO", "Número", "000,000,000"},
        {"SITUACAO", "Sit.", nullptr},
        {"CHAVE_ACESSO", "Chave de Acesso", nullptr},
        {"DT_EMISSAO", "Emissão", "dd/mm/yyyy"},
        {"TIPO_EMISSAO", "Tipo", nullptr},
        {"VL_PRODUTOS", "Produtos", ",#0.00"},
        {"VL_DESCONTO", "Descontos", ",#0.00"},
        {"VL_TOTAL_NF", "Total", ",#0.00"},
        {"PESSOA_NOME", "Cliente", nullptr},
        {"PESSOA_CNPJ_CPF", "CPF/CNPJ", nullptr},
    };
    for (const auto& c : colunas) {
        a.Campo(c.campo).DisplayLabel = c.rotulo;
        if (c.formato) a.Campo(c.campo).DisplayFormat = c.formato;
    }
    // Null is handled here because TextoSituacao takes a plain string and has no blank case of its
    // own.
    a.Campo("SITUACAO").OnGetText = [](const TValor& v) {
        return v.IsNull() ? std::string() : TextoSituacao(v.AsString());
    };
    a.Campo("TIPO_EMISSAO").OnGetText = TextoTipoEmissao;
    a.Campo("CHAVE_ACESSO").OnGetText = TextoChaveAcesso;
    a.Campo("PESSOA_CNPJ_CPF").OnGetText = TextoCNPJCPF;
    // Hidden but still needed in the query: AtualizarAcoes reads XML and XREF from the row, and
    // Reimprimir prints from XML.
    for (const char* oculto : {"TIPO_NFE", "XML", "XREF"}) a.Campo(oculto).Visible = false;
    registros.SetProvider(dspNFe_);

    // Does nothing until the view has set the dialog. Its result is not used and the list is not
    // read again, unlike after a cancellation.
    actCadastroAlterar.OnExecute = [this] {
        if (cdsRegistros.IsEmpty() || !CartaCorrecao) return;
        CartaCorrecao(SerieAtual(), NumeroAtual());
    };
    actCadastroExcluir.OnExecute = [this] {
        if (!cdsRegistros.Active() || cdsRegistros.IsEmpty())
            throw EDatabaseError("Não existem registros selecionados que se possa apagar!");
        // The list is refreshed only when the dialog reports a cancellation; a dismissed dialog
        // leaves the rows as they are.
        if (Cancelar && Cancelar(SerieAtual(), NumeroAtual())) Atualizar();
    };
    actReimprimir.OnExecute = [this] { Reimprimir(); };
    actEnviarOffLine.OnExecute = [this] { EnviarOffLine(); };
    actEnviarPorEmail.OnExecute = [this] {
        if (EnviarPorEmail && !cdsRegistros.IsEmpty()) EnviarPorEmail(SerieAtual(), NumeroAtual(), "");
    };
    actConsultarSituacao.OnExecute = [this] { ConsultarSituacao(); };
    actLancarBrivo.OnExecute = [this] { LancarBrivo(); };

    // The dates must be set before Filtrar, which raises without them, and the action states come
    // last because they depend on the row it loads.
    DataInicial = DataFinal = Hoje();
    Filtrar();
    AtualizarAcoes();
}

TControleNFeManutencao::~TControleNFeManutencao() {
    // The dataset was passed in, but its provider is a member of this object, so it is closed
    // before that member is destroyed.
    if (cdsRegistros.Active()) cdsRegistros.Close();
}

// Both read the row under the cursor, so callers that reopen the list copy the values beforehand.
int TControleNFeManutencao::SerieAtual() const { return cdsRegistros.FieldByName("SERIE").AsInteger(); }
int TControleNFeManutencao::NumeroAtual() const { return cdsRegistros.FieldByName("NUMERO").AsInteger(); }

void TControleNFeManutencao::Filtrar() {
    auto falhar = [this](TCampo campo, const char* texto) {
        if (Focar) Focar(campo);
        throw std::runtime_error(texto);
    };
    // The empty optional is tested before it is dereferenced, and a zero or negative date counts
    // as not informed.
    if (!DataInicial || DataInicial->Milissegundos() <= 0)
        falhar(TCampo::DataInicial, "Informe a data inicial antes de continuar!");
    if (!DataFinal || DataFinal->Milissegundos() <= 0)
        falhar(TCampo::DataFinal, "Informe a data final antes de continuar!");
    // Compared by day: from 18:00 to 09:00 of the same date passes as a one-day range.
    if (DateOf(*DataFinal) < DateOf(*DataInicial))
        falhar(TCampo::DataInicial, "A data inicial não pode ser maior que a final!");
    // Closed only after the checks have passed, so a refused filter leaves the previous list on
    // screen. The parameters take effect with the new Open.
    cdsRegistros.Close();
    cdsRegistros.ParamByName("DATA_I") = DateOf(*DataInicial);
    cdsRegistros.ParamByName("DATA_F") = DateOf(*DataFinal);
    cdsRegistros.Open();
}

void TControleNFeManutencao::AtualizarAcoes() {
    TControleManutencao::AtualizarAcoes();
    // Comes after the base class's update, so whatever state that gave New is overridden.
    actCadastroNovo.SetEnabled(false);
    const bool linha = cdsRegistros.Active() && !cdsRegistros.IsEmpty();
    const std::optional<TSituacaoVenda> situacao = SituacaoAtual();
    // The check on linha comes first and short-circuits, so no field is read without a row.
    const bool temXML = linha && !Trim(cdsRegistros.FieldByName("XML").AsString()).empty();
    const bool lancada = linha && !Trim(cdsRegistros.FieldByName("XREF").AsString()).empty();
    // Enabled for any row; Reimprimir itself refuses open sales and rows without XML.
    actReimprimir.SetEnabled(linha);
    actEnviarOffLine.SetEnabled(situacao == TSituacaoVenda::OffLine);
    actEnviarPorEmail.SetEnabled(situacao == TSituacaoVenda::Emitida);
    // An open sale's row holds a signed document once it was sent: the
    // authority may hold it although the answer never arrived.
    actConsultarSituacao.SetEnabled((situacao == TSituacaoVenda::Aberta && temXML) ||
                                    situacao == TSituacaoVenda::Emitida);
    // A filled XREF marks the sale as already exported, which keeps it from being launched twice
    // from here.
    actLancarBrivo.SetEnabled((situacao == TSituacaoVenda::Emitida || situacao == TSituacaoVenda::OffLine) &&
                              !lancada);
}

void TControleNFeManutencao::Reabrir(int serie, int numero) {
    cdsRegistros.Close();
    cdsRegistros.Open();
    // Reopening loses the position, so the sale is sought by its two keys. The result is not used:
    // if the sale is no longer listed, the actions follow whichever row is current.
    cdsRegistros.Locate("SERIE;NUMERO", {TValor(serie), TValor(numero)});
    AtualizarAcoes();
}

void TControleNFeManutencao::Reimprimir() {
    const bool linha = cdsRegistros.Active() && !cdsRegistros.IsEmpty();
    const std::string xml = linha ? cdsRegistros.FieldByName("XML").AsString() : "";
    // An open sale's XML is a signed document not yet issued: never a receipt.
    if (Trim(xml).empty() || SituacaoAtual() == TSituacaoVenda::Aberta)
        throw EDatabaseError("Nota fiscal não selecionada ou não possui um XML válido para reimpressão!");
    if (!mensagens_.MsgConfirmar("Reimprimir", "Deseja reimprimir a nota fiscal selecionada?",
                                 TBotaoPadrao::Segundo))
        return;
    nota_.ConfigurarNFe();
    // Checked before the preview setting is touched, so this failure has nothing to restore.
    if (!nota_.ImpressoraNFCeSuportada()) throw std::runtime_error(kMsgImpressoraNFCeNaoSuportada);
    TVIVaNFeDANFEClass& danfe = *nota_.VIVaNFe1.DANFE();
    // The print component is shared through the fiscal module, so the preview forced on here is
    // put back on both the normal and the failing path.
    const bool preview = danfe.MostrarPreview;
    danfe.MostrarPreview = true;
    try {
        TNotasFiscais& notas = nota_.VIVaNFe1.NotasFiscais();
        // Imprimir works on the component's whole list, so earlier documents are removed first.
        notas.Clear();
        if (!notas.LoadFromString(xml))
            throw std::runtime_error("Não foi possível carregar o XML da Nota Eletrônica informada!");
        notas.Imprimir();
    } catch (...) {
        danfe.MostrarPreview = preview;
        throw;
    }
    danfe.MostrarPreview = preview;
}

void TControleNFeManutencao::EnviarOffLine() {
    if (cdsRegistros.IsEmpty()) return;
    if (!mensagens_.MsgConfirmar("Enviar",
                                 "Deseja realmente enviar a nota transmitida em modo off-line agora",
                                 TBotaoPadrao::Segundo))
        return;
    // Copied before the send because Reabrir closes the dataset and still needs them to find the
    // sale.
    const int serie = SerieAtual(), numero = NumeroAtual();
    // The send shows its own error box when it fails.
    const bool enviada = nota_.EnviarNFCeOffLine(serie, numero);
    if (enviada) mensagens_.MsgAvisar("Enviar", "Nota fiscal transmitida com sucesso!");
    // Runs whether the send gave true or false, so the row shows what is now stored.
    Reabrir(serie, numero);
}

void TControleNFeManutencao::ConsultarSituacao() {
    if (cdsRegistros.IsEmpty()) return;
    if (!mensagens_.MsgConfirmar("Consultar NFC-e",
                                 "Deseja realmente consultar a situação da NFC-e junto a SEFAZ?",
                                 TBotaoPadrao::Segundo))
        return;
    const int serie = SerieAtual(), numero = NumeroAtual();
    // The situation before the query decides below whether the answer has to be stored or only
    // shown.
    const std::optional<TSituacaoVenda> situacao = SituacaoAtual();
    try {
        nota_.ConfigurarNFe();
        // The query works on the stored document, and loading it is what makes Items(0) below
        // available.
        nota_.CarregarXMLNFeFromDB(serie, numero);
        TVIVaNFe& nfe = nota_.VIVaNFe1;
        nfe.Consultar();
        const TNFeConsulta& consulta = nfe.WebServices().Consulta();
        NotaFiscal& documento = nfe.NotasFiscais().Items(0);
        const TProcNFe& prot = documento.NFe().procNFe;
        // Prefers the key in the authority's answer and falls back on the document's own id when
        // the answer has none.
        const std::string chave =
            ChaveAgrupada(consulta.NFeChave().empty() ? documento.NumID() : consulta.NFeChave());
        const int status = consulta.cStat();
        // Both codes mean authorised; 150 is the one for an authorisation granted late.
        if (status == 100 || status == 150) {
            // A sale already marked as issued is not written again. An open one, whose answer
            // never arrived, gets its key, protocol and local receipt time here.
            if (situacao != TSituacaoVenda::Emitida)
                nota_.GravarAutorizacao(serie, numero, ExtrairDigitos(prot.chNFe), prot.nProt,
                                        HoraLocal(prot.dhRecbto, prot.dhRecbtoOffsetMinutos),
                                        documento.XMLOriginal(), status, consulta.XMotivo());
            mensagens_.MsgInformar("Autorizada",
                                   "Nota fiscal autorizada para uso.\r\rChave de acesso: \r" + chave);
        } else if (TVIVaNFe::CstatCancelada(status)) {
            // Stored only when the sale was not yet cancelled here, so repeating the query just
            // shows the message.
            if (situacao != TSituacaoVenda::Cancelada)
                nota_.GravarCancelamento(serie, numero, documento.XMLOriginal());
            mensagens_.MsgInformar("Cancelada", "Nota fiscal cancelada.\r\rChave de acesso: \r" + chave);
        } else {
            // Any other status is only reported; the stored sale stays unchanged.
            mensagens_.MsgErro("Erro", "Ocorreu o seguinte erro ao consultar a nota fiscal eletrônica\r\n" +
                                           consulta.Msg() + "\r\nChave de acesso: \r\n" + chave);
        }
    } catch (...) {
        // The list is read again on failure too, since the error may come after something was
        // stored; the bare throw keeps the original exception.
        Reabrir(serie, numero);
        throw;
    }
    Reabrir(serie, numero);
}

void TControleNFeManutencao::LancarBrivo() {
    if (cdsRegistros.IsEmpty()) return;
    if (!mensagens_.MsgConfirmar("Gerar Lançamento", "Lançar a venda no Brivo?", TBotaoPadrao::Segundo))
        return;
    // Without an installed export the callback is empty, and calling it would raise
    // bad_function_call instead of this readable message.
    if (!Relancar) throw std::runtime_error("O lançamento no Brivo não está disponível neste terminal.");
    const int serie = SerieAtual(), numero = NumeroAtual();
    try {
        Relancar(serie, numero);
    } catch (...) {
        // Reopened before the error goes on, so that the row and its actions show the XREF now
        // stored.
        Reabrir(serie, numero);
        throw;
    }
    Reabrir(serie, numero);
}

}  // namespace pdv

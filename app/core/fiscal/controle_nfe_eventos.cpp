/*
 * Sends an event about an issued note, a cancellation or a correction letter, to the tax authority
 * and records the answer in the database. Each Confirmar checks the text, asks the user, calls the
 * common Enviar, judges the event's status and only then stores it. Enviar works on the NF-e
 * component shared through nota_, replacing its event list on each call. Once the authority has
 * registered the event there is no way back here, so a failed database write gets its own message
 * with the protocol number.
 */
#include "app/core/fiscal/controle_nfe_eventos.h"

#include <stdexcept>

#include "app/core/fiscal/hora_local.h"
#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/pcn_conversao.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "nfe_services/web_services.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr int kEventoRegistrado = 135;
// A cancellation registered after its term is still a cancellation.
constexpr int kCancelamentoForaDePrazo = 155;
constexpr int kMinimoTexto = 15;
constexpr int kLoteProcessado = 128;

// Outer blanks do not count: "ok" followed by twenty spaces still has a length of 2.
bool TextoCurto(const std::string& texto) { return TamanhoTexto(Trim(texto)) < kMinimoTexto; }

std::string Codigo(int cStat, const std::string& xMotivo) {
    return "Código:" + std::to_string(cStat) + "\r\nMotivo: " + xMotivo;
}

}  // namespace

// Keeps only the digits, so a stored "12.345/0001" yields "123450001". Without a company row the
// result is empty, not an error.
std::string CNPJEmpresa(TConexao& conexao) {
    const TResultadoSQL r = conexao.Executar("select CNPJ from TB_EMPRESA limit 1");
    return r.Linhas.empty() ? std::string() : ExtrairDigitos(r.Linhas[0][0].AsString());
}

// 5 March 2024 at 14:07 gives 2403051407 ("nn" is the minutes). That is already above the 32-bit
// limit of 2147483647, hence the 64-bit type.
std::int64_t LoteEvento(TDateTime agora) { return std::stoll(FormatDateTime("yymmddhhnn", agora)); }

TControleNfeEvento::TControleNfeEvento(TdtmNotaEletronica& nota, TConexao& conexao, int ASerie, int ANumero,
                                       IMensagens& mensagens)
    : Serie(ASerie), Numero(ANumero), nota_(nota), conexao_(conexao), mensagens_(mensagens) {}

std::string TControleNfeEvento::SerieTexto() const { return Int64ComZeros(Serie, 3); }
std::string TControleNfeEvento::NumeroTexto() const { return Int64ComZeros(Numero, 9); }

// Returns the authority's answer for one event, whether or not it was accepted; the caller must
// check cStat. It throws when the batch itself fails, using falhaLote as the start of the message,
// to which the batch number is appended directly.
TControleNfeEvento::TRegistro TControleNfeEvento::Enviar(TpcnTpEvento tipo, int sequencia,
                                                         const std::string& texto,
                                                         const std::string& falhaLote) {
    // The terminal's settings as they are now, not as the last document left them.
    nota_.ConfigurarNFe();
    TVIVaNFe& nfe = nota_.VIVaNFe1;
    // Has to follow ConfigurarNFe, since it copies the time zone setting of the component into the
    // program-wide default.
    TimeZoneConfPadrao().Assign(nfe.Configuracoes().WebServices().TimeZoneConf);
    // Read once, so the batch number and the event time kept in the record come from the same
    // moment.
    const TDateTime agora = Agora();
    const std::int64_t lote = LoteEvento(agora);
    const std::string cnpj = CNPJEmpresa(conexao_);
    nota_.CarregarXMLNFeFromDB(Serie, Numero);
    const NotaFiscal& documento = nfe.NotasFiscais().Items(0);

    TEventoNFe& eventos = nfe.EventoNFe();
    // The component outlives this call. Without clearing, an event from an earlier call would stay
    // in the batch, and Evento[0] below would be that old one.
    eventos.Evento.Clear();
    eventos.idLote = lote;
    TInfEvento& e = eventos.Evento.Add().InfEvento;
    e.CNPJ = cnpj;
    e.chNFe = documento.NumID();
    // The state is taken from the access key, so the event carries the local time and offset of
    // the state that issued the note, even if the terminal's clock is set to another zone.
    const TDataHoraISO hora =
        AgoraNaUF(nfe.Configuracoes().WebServices().TimeZoneConf, UFCodigoParaSigla(UFDaChave(e.chNFe)));
    e.dhEvento = hora.DataHora;
    e.dhEventoOffsetMinutos = hora.OffsetMinutos;
    e.tpEvento = tipo;
    e.nSeqEvento = sequencia;
    // The layout's text type has no blanks around: the text as checked.
    if (tipo == TpcnTpEvento::teCancelamento) {
        // A cancellation quotes the protocol of the note's authorisation, which comes from the XML
        // just loaded from the database.
        e.detEvento.nProt = documento.NFe().procNFe.nProt;
        e.detEvento.xJust = Trim(texto);
    } else {
        e.detEvento.xCorrecao = Trim(texto);
        e.detEvento.SetxCondUso("");  // the layout's standard conditions of use
    }

    TNFeEnvEvento& envio = nfe.WebServices().EnvEvento();
    // Captures by reference and reads the answer only when called, so the message shows the batch
    // answer as it stands at the moment of failure.
    auto recusaDoLote = [&] {
        const TRetEventoNFe& r = envio.EventoRetorno();
        return std::runtime_error(falhaLote + std::to_string(r.idLote) + "\r\nAmbiente: " +
                                  TipoAmbienteParaTexto(r.tpAmb) + "\r\nOrgao: " + std::to_string(r.cOrgao) +
                                  "\r\n\r\nStatus: " + std::to_string(r.cStat) + "\r\nMotivo: " + r.xMotivo);
    };
    bool processado = false;
    try {
        processado = nfe.EnviarEvento(lote);
    } catch (const std::exception&) {
        // An answered batch that was not processed is reported from its
        // answer; with no answer read, the cause goes on as it is.
        if (const int s = envio.EventoRetorno().cStat; s != 0 && s != kLoteProcessado) throw recusaDoLote();
        throw;
    }
    // Reached when the client reports failure without throwing; the batch answer is then the only
    // explanation available.
    if (!processado) throw recusaDoLote();

    const auto& respostas = envio.EventoRetorno().retEvento;
    // A processed batch may still carry no reply for the event, and without one there is no status
    // to judge.
    if (respostas.Count() == 0) throw recusaDoLote();
    // The answer the client matched to this event, never merely the first.
    const TRetInfEvento& r = eventos.Evento[0].RetInfEvento;
    TRegistro reg;
    reg.cStat = r.cStat;
    reg.xMotivo = r.xMotivo;
    reg.nProt = r.nProt;
    reg.XML = r.XML;
    // This is the terminal's own clock reading, not the state's time sent in the event. The
    // registration time below is converted from the authority's offset so that both are stored as
    // local time.
    reg.dhEvento = agora;
    reg.dhRegEvento = HoraLocal(r.dhRegEvento, r.dhRegEventoOffsetMinutos);
    return reg;
}

// Never returns normally. It is meant for the point where the authority already holds the event,
// so the cause passed in should say so and give the protocol.
void TControleNfeEvento::FalharGravacao(const std::string& causa) {
    throw std::runtime_error("Ocorreram erros ao gravar o evento no banco de dados\r\n" + causa);
}

// Returns false only when the user declines, before anything is sent; all other failures throw.
bool TControleNfeCancelar::Confirmar() {
    if (TextoCurto(Justificativa)) {
        if (FocarTexto) FocarTexto();
        throw std::runtime_error("A justificativa deve ter ao menos 15 caracteres!");
    }
    if (!mensagens_.MsgConfirmar("Cancelamento", "Deseja realmente cancelar a nota fiscal escolhida?",
                                 TBotaoPadrao::Segundo))
        return false;
    const TRegistro r = Enviar(TpcnTpEvento::teCancelamento, 1, Justificativa,
                               "Ocorreram erros ao tentar efetuar o cancelamento:\r\nLote: ");
    // This is the status of the event itself; Enviar has already dealt with the status of the
    // batch around it.
    if (r.cStat != kEventoRegistrado && r.cStat != kCancelamentoForaDePrazo)
        throw std::runtime_error("Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:\r\n" +
                                 Codigo(r.cStat, r.xMotivo));
    // Both writes run before either result is tested, so the event row is still attempted when
    // marking the note as cancelled fails.
    const bool cancelada = nota_.GravarCancelamento(Serie, Numero, r.XML);
    const bool evento =
        nota_.GravarEvento(Serie, Numero, "CANC", "Cancelamento", 1, r.dhEvento, r.dhRegEvento, r.nProt,
                           r.cStat, r.xMotivo, Trim(Justificativa), r.XML);
    if (!cancelada || !evento)
        FalharGravacao(
            "O cancelamento foi registrado na SEFAZ (protocolo " + r.nProt +
            "), mas a nota fiscal não foi gravada como cancelada. Use \"Consultar\" na lista de notas "
            "emitidas para registrá-lo.");
    mensagens_.MsgInformar("Cancelamento", "Cancelamento efetuado com sucesso!");
    return true;
}

// Adjacent literals join into one text, so only the commas separate the three entries. Losing one
// would merge two notes and leave the last pointer null.
const char* const TControleNfeCartaCorrecao::kNotas[3] = {
    "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970 e "
    "pode "
    "ser utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro não "
    "esteja "
    "relacionado com:",
    "I - as variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, diferença de "
    "preço, "
    "quantidade, valor da operação ou da prestação;\r\nII - a correção de dados cadastrais que implique "
    "mudança do "
    "remetente ou do destinatário;\r\nIII - a data de emissão ou de saída.",
    "O registro de uma nova Carta de Correção substituiu a Carta de Correção anterior, assim a nova Carta de "
    "Correção deve conter todas as correções a serem consideradas.",
};

TControleNfeCartaCorrecao::TControleNfeCartaCorrecao(TdtmNotaEletronica& nota, TConexao& conexao, int ASerie,
                                                     int ANumero, IMensagens& mensagens)
    : TControleNfeEvento(nota, conexao, ASerie, ANumero, mensagens) {}

// Call before showing the text for editing. It starts from the last letter's text because a new
// letter replaces the earlier one and must repeat its corrections; after sequence 3 the next is 4.
void TControleNfeCartaCorrecao::Preparar() {
    const TCCeUltima u = nota_.GetCCETextoUltima(Serie, Numero);
    Correcao = u.Texto;
    Sequencia = u.Sequencia + 1;
}

bool TControleNfeCartaCorrecao::Confirmar() {
    if (TextoCurto(Correcao)) {
        if (FocarTexto) FocarTexto();
        throw std::runtime_error("A correção deve ter ao menos 15 caracteres!");
    }
    // Letter 20 may still be sent; after it Preparar yields 21, which is refused here before the
    // user is asked or the network used.
    if (Sequencia > 20)
        throw std::runtime_error(
            "Sequência da Carta de Correção não pode ser maior que 20, não é possível continuar!");
    if (!mensagens_.MsgConfirmar("Carta de Correção",
                                 "Deseja realmente enviar a correção para a nota fiscal escolhida?",
                                 TBotaoPadrao::Segundo))
        return false;
    const TRegistro r = Enviar(TpcnTpEvento::teCCe, Sequencia, Correcao,
                               "Ocorreram erros ao tentar efetuar a Carta de Correção:\r\nLote: ");
    // Only the plain registered status counts here; the late-registration status that a
    // cancellation also accepts is an error for a letter.
    if (r.cStat != kEventoRegistrado)
        throw std::runtime_error("Ocorreu o seguinte erro enviar a correção da nota fiscal eletrônica:\r\n" +
                                 Codigo(r.cStat, r.xMotivo));
    // Stores the same sequence and trimmed text that were sent, so the database row matches the
    // registered event and Preparar can continue from it.
    if (!nota_.GravarEvento(Serie, Numero, "CCE", "Carta de Correção", Sequencia, r.dhEvento, r.dhRegEvento,
                            r.nProt, r.cStat, r.xMotivo, Trim(Correcao), r.XML))
        FalharGravacao("A Carta de Correção foi registrada na SEFAZ (protocolo " + r.nProt +
                       "), mas não foi gravada.");
    // Sequencia is not advanced here, so another letter from this object needs Preparar again
    // first.
    mensagens_.MsgInformar("Carta de Correção", "Carta de Correção efetuada com sucesso!");
    return true;
}

}  // namespace pdv

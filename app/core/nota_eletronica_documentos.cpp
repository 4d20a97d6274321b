// Stored documents: loading an NFC-e back into the NF-e component, the
// cancellation, event and voiding rows, and the correction letters.
#include "app/core/datamodule_nota_eletronica.h"
#include "app/core/erro_banco.h"
#include "app/core/parametros_nota.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "platform/log.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Picks the latest correction letter: with sequences 1, 2 and 3 stored, the descending order and
// the limit leave only 3. GetCCETextoUltima and ImprimirCCE read the columns by position (0
// sequence, 1 text, 2 XML), so their order here must not change.
const char* const kSqlUltimaCCe =
    "select SEQUENCIA, OBSERVACAO, XML from TB_NFE_EVENTO "
    "where SERIE = :SERIE and NUMERO = :NUMERO and TIPO = 'CCE' order by SEQUENCIA desc limit 1";

}  // namespace

// Reports failure by raising, unlike the Gravar methods below, which show a message and return
// false.
void TdtmNotaEletronica::CarregarXMLNFeFromDB(int ASerie, int ANumero) {
    const TResultadoSQL r =
        FConexao.Executar("select XML from TB_NFE where SERIE = :SERIE and NUMERO = :NUMERO", ParamsNota(ASerie, ANumero));
    if (r.Linhas.empty())
        throw EDatabaseError("Nota Fiscal Eletrônica \"" + Int64ComZeros(ANumero, 9) + "/" + Int64ComZeros(ASerie, 3) +
                             "\" não encontrada na base de dados!");
    // The missing-row check comes first, so an unknown number leaves the component's loaded notes
    // alone. From here on they are gone, even if the load below fails.
    VIVaNFe1.NotasFiscais().Clear();
    bool carregou = false;
    // A load that raises and one that returns false end in the same error below.
    try {
        carregou = VIVaNFe1.NotasFiscais().LoadFromString(r.Linhas[0][0].AsString());
    } catch (const std::exception&) {
        carregou = false;
    }
    if (!carregou) throw std::runtime_error("Não foi possível carregar o XML da Nota Eletrônica informada!");
}

// True only when a row was changed. An update that matches no row returns false without a message,
// while a database error shows one and also returns false.
bool TdtmNotaEletronica::GravarCancelamento(int ASerie, int ANumero, const std::string& AXML) {
    return GravarOuAvisar("Ocorreu o seguinte erro ao gravar o cancelamento da NF-e:", [&] {
        TParams p = ParamsNota(ASerie, ANumero);
        p.CreateParam("XML_CANCELAMENTO") = AXML;
        return FConexao.ExecSQL("update TB_NFE set SITUACAO = 'C', XML_CANCELAMENTO = :XML_CANCELAMENTO "
                                "where SERIE = :SERIE and NUMERO = :NUMERO",
                                p) > 0;
    });
}

// Keeps the cancellation XML in up to three places: the pending file first, then the TB_NFE row,
// and memory if the row could not be written. CancelamentoCFeRetido gives it back while the row
// lacks it.
bool TdtmNotaEletronica::GravarCancelamentoCFe(int ASerie, int ANumero, const std::string& AXML) {
    // On disk before the store: the device cancels a sale once only.
    try {
        GuardarCancelamentoPendente({ASerie, ANumero, AXML});
    } catch (const std::exception& e) {
        // A file that cannot be written is only logged. The cancellation has already happened, so
        // the row must still be tried.
        GravarLog("Cancelamento do CF-e da venda " + std::to_string(ASerie) + "/" + std::to_string(ANumero) +
                  " sem arquivo pendente: " + e.what());
    }
    const bool gravou = GravarCancelamento(ASerie, ANumero, AXML);
    // The other copies are dropped only once the row holds the XML. On failure the copy in memory
    // makes up for a pending file that may not have been written either.
    if (gravou) {
        FCancelamentosCFeRetidos.erase({ASerie, ANumero});
        RemoverCancelamentoPendente(ASerie, ANumero);
    } else {
        FCancelamentosCFeRetidos[{ASerie, ANumero}] = AXML;
    }
    return gravou;
}

// Looks in memory first and then at the pending file. An empty string means that neither holds a
// cancellation for this sale.
std::string TdtmNotaEletronica::CancelamentoCFeRetido(int ASerie, int ANumero) const {
    const auto it = FCancelamentosCFeRetidos.find({ASerie, ANumero});
    if (it != FCancelamentosCFeRetidos.end()) return it->second;
    const auto pendente = CancelamentoPendente(ASerie, ANumero);
    return pendente ? pendente->XML : std::string();
}

// Adds a row on each call and returns true unless the insert raises. The type is stored as given;
// a correction letter must come with 'CCE', or kSqlUltimaCCe will not find it.
bool TdtmNotaEletronica::GravarEvento(int ASerie, int ANumero, const std::string& ATipo,
                                      const std::string& ADescricao, int ASequencia, TDateTime ADtHrEvento,
                                      TDateTime ADtHrProtocolo, const std::string& AProtocolo, int AStatus,
                                      const std::string& AMotivo, const std::string& AObservacao,
                                      const std::string& AXML) {
    return GravarOuAvisar("Ocorreu o seguinte erro ao gravar o evento:", [&] {
        TParams p = ParamsNota(ASerie, ANumero);
        p.CreateParam("DTHR_EVENTO") = DataOuNulo(ADtHrEvento);
        p.CreateParam("TIPO") = ATipo;
        p.CreateParam("DESCRICAO") = ADescricao;
        p.CreateParam("SEQUENCIA") = ASequencia;
        p.CreateParam("PROTOCOLO") = AProtocolo;
        p.CreateParam("DTHRRECBTO") = DataOuNulo(ADtHrProtocolo);
        p.CreateParam("CSTAT") = AStatus;
        p.CreateParam("XMOTIVO") = AMotivo;
        p.CreateParam("OBSERVACAO") = AObservacao;
        p.CreateParam("XML") = AXML;
        FConexao.ExecSQL(
            "insert into TB_NFE_EVENTO (SERIE, NUMERO, DTHR_EVENTO, TIPO, DESCRICAO, SEQUENCIA, PROTOCOLO, "
            "DTHRRECBTO, CSTAT, XMOTIVO, OBSERVACAO, XML) values (:SERIE, :NUMERO, :DTHR_EVENTO, :TIPO, "
            ":DESCRICAO, :SEQUENCIA, :PROTOCOLO, :DTHRRECBTO, :CSTAT, :XMOTIVO, :OBSERVACAO, :XML)",
            p);
        return true;
    });
}

// Voids a range of numbers, from ANumInicial to ANumFinal, in one row. It belongs to no single
// note, so the parameters start empty instead of coming from ParamsNota. The registration time is
// the database's own clock, while the protocol time is the caller's.
bool TdtmNotaEletronica::GravarInutilizacao(int AAno, int ANumInicial, int ANumFinal, int ASerie,
                                            const std::string& AJustificativa, const std::string& AProtocolo,
                                            TDateTime ADtHrProtocolo, const std::string& AXML) {
    return GravarOuAvisar("Ocorreu o seguinte erro ao gravar a inutilização:", [&] {
        TParams p;
        p.CreateParam("ANO") = AAno;
        p.CreateParam("NUM_INICIAL") = ANumInicial;
        p.CreateParam("NUM_FINAL") = ANumFinal;
        p.CreateParam("SERIE") = ASerie;
        p.CreateParam("PROTOCOLO") = AProtocolo;
        p.CreateParam("DTHRRECBTO") = DataOuNulo(ADtHrProtocolo);
        p.CreateParam("JUSTIFICATIVA") = AJustificativa;
        p.CreateParam("XML") = AXML;
        FConexao.ExecSQL(
            "insert into TB_NFE_INUTILIZACAO (DTHR_CADASTRO, ANO, NUM_INICIAL, NUM_FINAL, SERIE, PROTOCOLO, "
            "DTHRRECBTO, JUSTIFICATIVA, XML) values (CURRENT_TIMESTAMP, :ANO, :NUM_INICIAL, :NUM_FINAL, :SERIE, "
            ":PROTOCOLO, :DTHRRECBTO, :JUSTIFICATIVA, :XML)",
            p);
        return true;
    });
}

// A note without a letter is no error here: the result is the default TCCeUltima. ImprimirCCE
// treats the same case as a failure.
TCCeUltima TdtmNotaEletronica::GetCCETextoUltima(int ASerie, int ANumero) {
    const TResultadoSQL r = FConexao.Executar(kSqlUltimaCCe, ParamsNota(ASerie, ANumero));
    TCCeUltima u;
    if (!r.Linhas.empty()) {
        // A null sequence counts as 0, so a caller that adds one for the next letter starts at 1.
        u.Sequencia = r.Linhas[0][0].IsNull() ? 0 : r.Linhas[0][0].AsInteger();
        u.Texto = r.Linhas[0][1].AsString();
    }
    return u;
}

// Prints the latest letter from the note and the event loaded together. The note is loaded first,
// then the event.
void TdtmNotaEletronica::ImprimirCCE(int ASerie, int ANumero) {
    const TResultadoSQL r = FConexao.Executar(kSqlUltimaCCe, ParamsNota(ASerie, ANumero));
    // A missing letter and a letter stored without XML give the same error, raised before the
    // component's loaded notes are replaced.
    if (r.Linhas.empty() || r.Linhas[0][2].IsNull())
        throw EDatabaseError("Nota Fiscal não possui Carta de Correção!");
    const std::string xmlEvento = r.Linhas[0][2].AsString();
    CarregarXMLNFeFromDB(ASerie, ANumero);
    // Events left from earlier use are removed, so the print covers only the letter read here.
    VIVaNFe1.EventoNFe().Evento.Clear();
    VIVaNFe1.EventoNFe().LerXMLFromString(xmlEvento);
    if (!VIVaNFe1.DANFE()) throw std::runtime_error("Componente DANFE não associado.");
    VIVaNFe1.DANFE()->ImprimirEVENTO();
}

// Turns each stage of the sending into a status text. The two final stages show a message box
// instead and leave the text empty, which closes the status window below once the operator has
// answered the box.
void TdtmNotaEletronica::VIVaMail1MailProcess(TMailStatus AStatus) {
    std::string texto;
    switch (AStatus) {
        case TMailStatus::pmsStartProcess: texto = "Iniciando envio..."; break;
        // "STMP" as the operators have always read it.
        case TMailStatus::pmsLoginSMTP: texto = "Efetuando login no servidor STMP..."; break;
        case TMailStatus::pmsStartSends: texto = "Iniciando o envio do email..."; break;
        case TMailStatus::pmsSendData: texto = "Enviando dados..."; break;
        case TMailStatus::pmsLogoutSMTP: texto = "Desconectando do servidor SMTP..."; break;
        case TMailStatus::pmsDone: Msgs().MsgInformar("Email", "Email enviado com sucesso."); break;
        case TMailStatus::pmsError: Msgs().MsgErro("Email", "Erro ao enviar e-mail."); break;
        default: break;
    }
    // Empty text stands for "nothing more to show", so a stage not listed above closes the window
    // as well.
    if (texto.empty()) Status().Fechar();
    else Status().MensagemStatus("E-mail", texto);
}

}  // namespace pdv

// Stored documents: loading an NFC-e back into the NF-e component, the
// cancellation, event and voiding rows, and the correction letters.
#include "app/core/dados/erro_banco.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "platform/log.h"
#include "platform/texto.h"

namespace pdv {

// Brings stored documents back into the NF-e component and records what happens to them later:
// cancellations, events, voided ranges and correction letters. Loading replaces whatever VIVaNFe1
// held, so ImprimirCCE loads the sale's document first and then reads the event. The writes run
// inside GravarOuAvisar, which turns an exception into a message and a false result. A CF-e
// cancellation is also kept as a pending file and, after a failed write, in
// FCancelamentosCFeRetidos until its row is stored. The mail handler turns the component's states
// into status texts and messages.
void TdtmNotaEletronica::CarregarXMLNFeFromDB(int ASerie, int ANumero) {
    const std::optional<TCabecalhoVenda> venda = FVendas.CarregarCabecalho(ASerie, ANumero);
    if (!venda)
        throw EDatabaseError("Nota Fiscal Eletrônica \"" + Int64ComZeros(ANumero, 9) + "/" +
                             Int64ComZeros(ASerie, 3) + "\" não encontrada na base de dados!");
    VIVaNFe1.NotasFiscais().Clear();
    bool carregou = false;
    try {
        carregou = VIVaNFe1.NotasFiscais().LoadFromString(venda->XML);
    } catch (const std::exception&) {
        carregou = false;
    }
    if (!carregou) throw std::runtime_error("Não foi possível carregar o XML da Nota Eletrônica informada!");
}

bool TdtmNotaEletronica::GravarCancelamento(int ASerie, int ANumero, const std::string& AXML) {
    // An update that touches no row gives false without a message, because GravarOuAvisar reports
    // exceptions only. The caller has to look at the result.
    return GravarOuAvisar("Ocorreu o seguinte erro ao gravar o cancelamento da NF-e:",
                          [&] { return FVendas.GravarCancelamento(ASerie, ANumero, AXML) > 0; });
}

bool TdtmNotaEletronica::GravarCancelamentoCFe(int ASerie, int ANumero, const std::string& AXML) {
    // On disk before the store: the device cancels a sale once only.
    try {
        // Failing to write the file is logged and does not stop the store. If the store then fails
        // too, the copy in FCancelamentosCFeRetidos is the one left, and it lasts only as long as
        // this object.
        GuardarCancelamentoPendente({ASerie, ANumero, AXML});
    } catch (const std::exception& e) {
        GravarLog("Cancelamento do CF-e da venda " + std::to_string(ASerie) + "/" + std::to_string(ANumero) +
                  " sem arquivo pendente: " + e.what());
    }
    const bool gravou = GravarCancelamento(ASerie, ANumero, AXML);
    if (gravou) {
        // Both copies are dropped only once the row is written. Erasing a key that is not in the
        // map does nothing, so a first attempt that succeeds needs no test.
        FCancelamentosCFeRetidos.erase({ASerie, ANumero});
        RemoverCancelamentoPendente(ASerie, ANumero);
    } else {
        // A repeated failure for the same sale replaces the XML held before.
        FCancelamentosCFeRetidos[{ASerie, ANumero}] = AXML;
    }
    return gravou;
}

std::string TdtmNotaEletronica::CancelamentoCFeRetido(int ASerie, int ANumero) const {
    // Memory is looked at first, then the pending file, which can still be there after a restart.
    // An empty string means that neither holds a cancellation.
    const auto it = FCancelamentosCFeRetidos.find({ASerie, ANumero});
    if (it != FCancelamentosCFeRetidos.end()) return it->second;
    const auto pendente = CancelamentoPendente(ASerie, ANumero);
    return pendente ? pendente->XML : std::string();
}

bool TdtmNotaEletronica::GravarEvento(int ASerie, int ANumero, const std::string& ATipo,
                                      const std::string& ADescricao, int ASequencia, TDateTime ADtHrEvento,
                                      TDateTime ADtHrProtocolo, const std::string& AProtocolo, int AStatus,
                                      const std::string& AMotivo, const std::string& AObservacao,
                                      const std::string& AXML) {
    return GravarOuAvisar("Ocorreu o seguinte erro ao gravar o evento:", [&] {
        // The values follow the row's order, not the parameters': the event time comes before the
        // type, and the protocol number before its time.
        FVendas.InserirEvento({ASerie, ANumero, ADtHrEvento, ATipo, ADescricao, ASequencia, AProtocolo,
                               ADtHrProtocolo, AStatus, AMotivo, AObservacao, AXML});
        // True means only that the insert raised nothing.
        return true;
    });
}

bool TdtmNotaEletronica::GravarInutilizacao(int AAno, int ANumInicial, int ANumFinal, int ASerie,
                                            const std::string& AJustificativa, const std::string& AProtocolo,
                                            TDateTime ADtHrProtocolo, const std::string& AXML) {
    return GravarOuAvisar("Ocorreu o seguinte erro ao gravar a inutilização:", [&] {
        FVendas.InserirInutilizacao(
            {AAno, ANumInicial, ANumFinal, ASerie, AJustificativa, AProtocolo, ADtHrProtocolo, AXML});
        return true;
    });
}

TCCeUltima TdtmNotaEletronica::GetCCETextoUltima(int ASerie, int ANumero) {
    TCCeUltima u;
    // Without a stored letter, u goes back with its default values and nothing is raised, unlike
    // in ImprimirCCE.
    if (const auto cce = FVendas.UltimaCCe(ASerie, ANumero)) {
        u.Sequencia = cce->Sequencia;
        u.Texto = cce->Observacao;
    }
    return u;
}

void TdtmNotaEletronica::ImprimirCCE(int ASerie, int ANumero) {
    const auto cce = FVendas.UltimaCCe(ASerie, ANumero);
    // A letter whose row has no XML is treated like no letter at all, since printing works from
    // the XML.
    if (!cce || !cce->XML) throw EDatabaseError("Nota Fiscal não possui Carta de Correção!");
    const std::string xmlEvento = *cce->XML;
    CarregarXMLNFeFromDB(ASerie, ANumero);
    // Events left in the component by earlier work are removed, so that they are not printed along
    // with this letter.
    VIVaNFe1.EventoNFe().Evento.Clear();
    VIVaNFe1.EventoNFe().LerXMLFromString(xmlEvento);
    if (!VIVaNFe1.DANFE()) throw std::runtime_error("Componente DANFE não associado.");
    VIVaNFe1.DANFE()->ImprimirEVENTO();
}

void TdtmNotaEletronica::VIVaMail1MailProcess(TMailStatus AStatus) {
    std::string texto;
    switch (AStatus) {
        case TMailStatus::pmsStartProcess:
            texto = "Iniciando envio...";
            break;
        // "STMP" as the operators have always read it.
        case TMailStatus::pmsLoginSMTP:
            texto = "Efetuando login no servidor STMP...";
            break;
        case TMailStatus::pmsStartSends:
            texto = "Iniciando o envio do email...";
            break;
        case TMailStatus::pmsSendData:
            texto = "Enviando dados...";
            break;
        case TMailStatus::pmsLogoutSMTP:
            texto = "Desconectando do servidor SMTP...";
            break;
        case TMailStatus::pmsDone:
            Msgs().MsgInformar("Email", "Email enviado com sucesso.");
            break;
        case TMailStatus::pmsError:
            Msgs().MsgErro("Email", "Erro ao enviar e-mail.");
            break;
        default:
            break;
    }
    // An empty text means that sending has ended, well or badly, or that the state has no text
    // here; the status window is then closed. For the two endings the message comes first.
    if (texto.empty())
        Status().Fechar();
    else
        Status().MensagemStatus("E-mail", texto);
}

}  // namespace pdv

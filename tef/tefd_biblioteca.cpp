/*
 * Gives the library-based clients their shared steps and offers two free functions, one that
 * registers a payment on the fiscal printer and one that prints a management report. An approved
 * response is backed up, copied into the owner's pending list and only then paid on the printer,
 * so a failure can still be undone from that list. Entry points are looked up on demand, and the
 * library is loaded at the first lookup or when its path has changed.
 */
#include "tef/tefd_biblioteca.h"

#include "platform/fixed.h"
#include "platform/relogio.h"

namespace pdv {

bool RegistrarPagamentoECF(IVIVaTEFDDono& dono, TVIVaTEFDResp& pendente, const std::string& IndiceFPG_ECF,
                           const Currency& Valor, const std::string& perguntaRepetir, bool metadePar) {
    // Without automatic payment there is nothing to do here, and the caller is told that the
    // payment counts as registered.
    if (!dono.AutoEfetuarPagamento()) return true;
    TVIVaTEFDRespostasPendentes& pendentes = dono.RespostasPendentes();
    bool registrado = false;
    try {
        for (;;) {
            try {
                dono.ECFPagamento(IndiceFPG_ECF, Valor);
                const Currency saldo = pendentes.SaldoAPagar - Valor;
                // The two modes differ only on an exact half cent: 10.125 becomes 10.12 with
                // metadePar and 10.13 without it.
                pendentes.SaldoAPagar =
                    metadePar ? ArredondarNBR5891(saldo, 2) : ArredondarMeioAfastado(saldo, 2);
                pendente.SetOrdemPagamento(pendentes.Count() + 1);
                registrado = true;
                break;
            } catch (const EVIVaTEFDECF&) {
                if (dono.DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmYesNo, perguntaRepetir) == mrYes) continue;
                // The printer has already failed, so an error from the cancellation is swallowed;
                // otherwise it would reach the outer handler in place of the normal refusal.
                try {
                    dono.ComandarECF(TVIVaTEFDOperacaoECF::opeCancelaCupom);
                } catch (...) {
                }
                break;
            }
        }
    } catch (...) {
        // Errors other than EVIVaTEFDECF are not offered for a retry: the transactions are undone
        // and the error goes on to the caller.
        dono.CancelarTransacoesPendentes();
        throw;
    }
    if (!registrado) dono.CancelarTransacoesPendentes();
    return registrado;
}

void ImprimirRelatorioGerencial(IVIVaTEFDDono& dono, const std::vector<std::string>& imagem, bool comAviso) {
    using Msg = TVIVaTEFDOperacaoMensagem;
    using Ecf = TVIVaTEFDOperacaoECF;
    if (comAviso) dono.BloquearMouseTeclado(true);
    bool impresso = false, falhou = false;
    try {
        while (!impresso) {
            try {
                // Only a repeated round checks the printer, to close or cancel what the failed one
                // left open. The check sits inside the inner try, so a busy printer leads back to
                // the question instead of ending the function.
                if (falhou) {
                    switch (dono.EstadoECF()) {
                        case 'C':
                            dono.ComandarECF(Ecf::opeFechaVinculado);
                            break;
                        case 'G':
                        case 'R':
                            dono.ComandarECF(Ecf::opeFechaGerencial);
                            break;
                        case 'P':
                        case 'V':
                            dono.ComandarECF(Ecf::opeCancelaCupom);
                            break;
                        default:
                            break;
                    }
                    if (dono.EstadoECF() != 'L') throw EVIVaTEFDECF("ECF não está LIVRE");
                }
                const int64_t inicio = TickMs();
                if (comAviso) dono.DoExibeMsg(Msg::opmExibirMsgOperador, "IMPRIMINDO...");
                try {
                    if (!imagem.empty()) {
                        dono.ComandarECF(Ecf::opeAbreGerencial);
                        dono.ECFImprimeVia(TVIVaTEFDTipoRelatorio::trGerencial, 1, imagem);
                        // Set before the report is closed, but the handler below resets it, so a
                        // failed close also counts as a failed round.
                        impresso = true;
                        dono.ComandarECF(Ecf::opeFechaGerencial);
                    }
                    // Whole seconds are compared, so the loop ends once 5 full seconds have passed
                    // since the message went up; printing time counts towards them.
                    if (impresso && comAviso)
                        while ((TickMs() - inicio) / 1000 <= 4) dono.Aguardar(dono.EsperaSleep());
                } catch (...) {
                    if (comAviso) dono.DoExibeMsg(Msg::opmRemoverMsgOperador, "");
                    throw;
                }
                if (comAviso) dono.DoExibeMsg(Msg::opmRemoverMsgOperador, "");
            } catch (const EVIVaTEFDECF&) {
                impresso = false;
            }
            if (!impresso) {
                falhou = true;
                if (dono.DoExibeMsg(Msg::opmYesNo, kImpressoraNaoResponde) != mrYes) break;
            }
        }
    } catch (...) {
        if (comAviso) dono.BloquearMouseTeclado(false);
        throw;
    }
    if (comAviso) dono.BloquearMouseTeclado(false);
}

TVIVaTEFDClassBiblioteca::TVIVaTEFDClassBiblioteca(TVIVaComponent* AOwner, const std::string& nomeDLL)
    : TVIVaTEFDClass(AOwner), NomeDLL(nomeDLL) {}

// "/opt/tef" and "/opt/tef/" give the same file, since a slash is added only when it is lacking.
std::string TVIVaTEFDClassBiblioteca::ArquivoDLL() const {
    if (PathDLL.empty()) return NomeDLL;
    return PathDLL.back() == '/' ? PathDLL + NomeDLL : PathDLL + "/" + NomeDLL;
}

void* TVIVaTEFDClassBiblioteca::Simbolo(const char* nome) {
    const std::string arquivo = ArquivoDLL();
    void* p = nullptr;
    try {
        // A changed PathDLL or NomeDLL takes effect here, at the next lookup. A load error is only
        // logged; p stays null, so it ends in the same exception as a missing function.
        if (!FBiblioteca.Carregada() || FBiblioteca.Arquivo() != arquivo) FBiblioteca.Carregar(arquivo);
        p = FBiblioteca.SimboloOpcional(nome);
    } catch (const EBibliotecaErro& e) {
        GravaLog(Name() + " " + e.what());
    }
    if (!p) throw EVIVaTEFDErro(std::string("Erro ao carregar a função:") + nome + " de: " + arquivo);
    return p;
}

bool TVIVaTEFDClassBiblioteca::DocumentoProcessado(const std::string& Documento) const {
    if (Documento.empty()) return false;
    // Bars on both sides force a whole match: with "12|34|" stored, document "2" is not found,
    // because "|2|" does not occur in "|12|34|".
    return ("|" + FDocumentosProcessados).find("|" + Documento + "|") != std::string::npos;
}

bool TVIVaTEFDClassBiblioteca::RegistrarPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor,
                                                  std::unique_ptr<TVIVaTEFDResp> copia,
                                                  const std::string& perguntaRepetir) {
    IVIVaTEFDDono& dono = Dono();
    Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
    // The backup is written before the printer is used, so an interruption during the payment
    // leaves a file to recover from.
    CopiarResposta();
    copia->Assign(Resp());
    TVIVaTEFDRespostasPendentes& pendentes = dono.RespostasPendentes();
    TVIVaTEFDResp& pendente = pendentes.Add(std::move(copia));

    const bool registrado =
        RegistrarPagamentoECF(dono, pendente, IndiceFPG_ECF, Valor, perguntaRepetir, false);
    // The sale is closed only when this payment was registered and nothing remains to be paid.
    if (registrado && pendentes.SaldoRestante() <= Currency() && dono.AutoFinalizarCupom()) {
        dono.FinalizarCupom(false);
        dono.ImprimirTransacoesPendentes();
    }
    return true;
}

void TVIVaTEFDClassBiblioteca::ImprimirRespostaAdministrativa(std::unique_ptr<TVIVaTEFDResp> copia) {
    Dono().SetEstadoResp(TVIVaTEFDRespEstado::respProcessando);
    if (Resp().QtdLinhasComprovante <= 0) return;
    TVIVaTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
    copia->Assign(Resp());
    TVIVaTEFDResp& adicionada = pendentes.Add(std::move(copia));
    // Only this copy leaves the list: the sale's approved cards stay pending.
    try {
        ImprimirRelatorio();
        if (const auto& ev = Dono().EventoDepoisConfirmarTransacoes()) ev(pendentes);
    } catch (...) {
        pendentes.Remove(adicionada);
        throw;
    }
    pendentes.Remove(adicionada);
}

}  // namespace pdv

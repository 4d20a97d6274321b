#include "tef/tefd_biblioteca.h"

#include "platform/fixed.h"

namespace pdv {

TVIVaTEFDClassBiblioteca::TVIVaTEFDClassBiblioteca(TVIVaComponent* AOwner, const std::string& nomeDLL)
    : TVIVaTEFDClass(AOwner), NomeDLL(nomeDLL) {}

std::string TVIVaTEFDClassBiblioteca::ArquivoDLL() const {
    if (PathDLL.empty()) return NomeDLL;
    return PathDLL.back() == '/' ? PathDLL + NomeDLL : PathDLL + "/" + NomeDLL;
}

void* TVIVaTEFDClassBiblioteca::Simbolo(const char* nome) {
    const std::string arquivo = ArquivoDLL();
    void* p = nullptr;
    try {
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
    return ("|" + FDocumentosProcessados).find("|" + Documento + "|") != std::string::npos;
}

bool TVIVaTEFDClassBiblioteca::RegistrarPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor,
                                                  std::unique_ptr<TVIVaTEFDResp> copia,
                                                  const std::string& perguntaRepetir) {
    IVIVaTEFDDono& dono = Dono();
    Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
    CopiarResposta();
    copia->Assign(Resp());
    TVIVaTEFDRespostasPendentes& pendentes = dono.RespostasPendentes();
    TVIVaTEFDResp& pendente = pendentes.Add(std::move(copia));

    bool registrado = true;
    if (dono.AutoEfetuarPagamento()) {
        registrado = false;
        try {
            for (;;) {
                try {
                    dono.ECFPagamento(IndiceFPG_ECF, Valor);
                    pendentes.SaldoAPagar = ArredondarMeioAfastado(pendentes.SaldoAPagar - Valor, 2);
                    pendente.SetOrdemPagamento(pendentes.Count() + 1);
                    registrado = true;
                    break;
                } catch (const EVIVaTEFDECF&) {
                    if (dono.DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmYesNo, perguntaRepetir) == mrYes) continue;
                    try {
                        dono.ComandarECF(TVIVaTEFDOperacaoECF::opeCancelaCupom);
                    } catch (...) {
                    }
                    break;
                }
            }
        } catch (...) {
            dono.CancelarTransacoesPendentes();
            throw;
        }
        if (!registrado) dono.CancelarTransacoesPendentes();
    }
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

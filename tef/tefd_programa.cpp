/*
 * Exchanges files with a card program and turns its answer into a pending payment.
 * PrepararOperacao clears the way for a request and PublicarPedido hands it over. Once the answer
 * is in Resp(), ProcessarRespostaPagamento backs it up, adds a copy to the owner's pending
 * responses and registers the payment on that copy. Backups still on disk are read back into the
 * same Resp() and confirmed by ConfirmarEReimprimirTransacoesPendentes.
 */
#include "tef/tefd_programa.h"

#include <cstdio>

#include "platform/arquivos.h"
#include "tef/tefd_biblioteca.h"

namespace pdv {

bool TVIVaTEFDClassPrograma::CHQ(const Currency&, const std::string&, const std::string&, const std::string&,
                                 char, const std::string&, TDateTime, const std::string&, const std::string&,
                                 const std::string&, const std::string&, const std::string&,
                                 const std::string&, const std::string&, const std::string&) {
    return false;
}

void TVIVaTEFDClassPrograma::NCN(std::string Rede, std::string NSU, std::string, Currency Valor,
                                 std::string) {
    AvisarTransacaoNaoDesfeita(Rede, NSU, Valor);
}

std::string TVIVaTEFDClassPrograma::ArquivoNaoEncontrado(const std::string& nome) {
    return "Arquivo: \r\n" + nome + "\r\n" + "não encontrado";
}

void TVIVaTEFDClassPrograma::PrepararOperacao() {
    // The status and response files go too, so a leftover answer cannot be taken for the answer to
    // the next request.
    for (const std::string& n : {FArqTemp, FArqReq, FArqSTS, FArqResp}) ApagarArquivo(n);
    if (FAguardandoResposta) throw EVIVaTEFDErro("Requisição anterior não concluida");
}

void TVIVaTEFDClassPrograma::PublicarPedido(const std::string& dados) {
    GravarArquivo(FArqTemp, dados);
    // The rename comes after the whole text is written, so a program waiting for ArqReq does not
    // meet a half-written request. Where rename does not replace an existing file, ArqReq must
    // already be gone, which PrepararOperacao sees to.
    if (std::rename(FArqTemp.c_str(), FArqReq.c_str()) != 0)
        throw EVIVaTEFDArquivo("Erro ao Renomear:\r\n" + FArqTemp + "para:" + "\r\n" + FArqReq);
}

bool TVIVaTEFDClassPrograma::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF,
                                                        const Currency& Valor) {
    IVIVaTEFDDono& dono = Dono();
    // Set before the copy is made: the setter also writes field 899-002, and Assign takes over the
    // content.
    Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
    CopiarResposta();
    std::unique_ptr<TVIVaTEFDResp> copia = NovaResposta();
    copia->Assign(Resp());
    TVIVaTEFDRespostasPendentes& pendentes = dono.RespostasPendentes();
    TVIVaTEFDResp& pendente = pendentes.Add(std::move(copia));
    // The move left copia empty, so work goes on with the reference to the list's own element.
    RegistrarPagamentoECF(dono, pendente, IndiceFPG_ECF, Valor, kImpressoraNaoResponde, true);
    // The sale closes once paid, also after an unregistered payment.
    if (pendentes.SaldoRestante() <= Currency() && dono.AutoFinalizarCupom()) {
        dono.FinalizarCupom(false);
        dono.ImprimirTransacoesPendentes();
    }
    return true;
}

void TVIVaTEFDClassPrograma::ConfirmarEReimprimirTransacoesPendentes() {
    const std::vector<std::string> arquivos = ListarBackups();
    std::string nsus;
    for (const std::string& arq : arquivos) {
        if (!ArquivoExiste(arq)) continue;
        TentarComRepeticao(Dono(), [&] {
            Resp().LeArquivo(arq);
            const std::string nsu = Resp().NSU;
            CNF(Resp().Rede, nsu, "", "");
            if (!nsu.empty()) nsus += "\r\nNSU: " + nsu;
            // Deleted last: an exception while reading or confirming leaves the backup on disk.
            ApagarArquivo(arq);
        });
    }
    if (!arquivos.empty())
        Dono().DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmOK,
                          "Transação TEF efetuada.\r\nFavor Re-Imprimir Ultimo Cupom " + nsus);
}

}  // namespace pdv

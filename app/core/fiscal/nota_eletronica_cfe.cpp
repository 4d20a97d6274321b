// Issuing the CF-e of a sale through the SAT (or the MF-e): send the fill,
// keep the authorised CF-e on disk, store it before anything is printed, and
// keep it waiting when the store fails so that finishing again (or the next
// start) stores it rather than issuing another.
#include <optional>
#include <stdexcept>

#include "app/core/dados/transacao.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "platform/log.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"

namespace pdv {

namespace {

constexpr int kCFeAutorizado = 6000;

std::string ErroMensagem(const TVIVaSATResposta& r) {
    return std::to_string(r.codigoDeErro()) + " - " + r.mensagemRetorno();
}

std::string Venda(int serie, int numero) { return std::to_string(serie) + "/" + std::to_string(numero); }

}  // namespace

bool TdtmNotaEletronica::GravarDadosCFe(int ASerie, int ANumero, int ANumeroCFe, int ANumeroSerie) {
    return GravarOuAvisar("Ocorreu o seguinte erro ao gravar os dados do CF-e:", [&] {
        return FVendas.GravarDadosCFe(ASerie, ANumero, ANumeroCFe, ANumeroSerie) > 0;
    });
}

bool TdtmNotaEletronica::GravarCFe(const TCFeAutorizado& c) {
    std::optional<TTransacao> transacao;
    if (!GravarOuAvisar(kErroGravarSituacao, [&] {
            transacao.emplace(FConexao);
            return true;
        }))
        return false;
    return GravarSituacao(TSituacaoVenda::Emitida, c.Serie, c.Numero, c.Chave, "", c.Emissao, c.XML, c.Status,
                          c.Mensagem) &&
           GravarDadosCFe(c.Serie, c.Numero, c.NumeroCFe, c.NumeroSerie) &&
           GravarOuAvisar(kErroGravarSituacao, [&] {
               transacao->Commit();
               return true;
           });
}

void TdtmNotaEletronica::ConcluirCFe(const TCFeAutorizado& c) {
    Tef().SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    Tef().MFE_EnviarRespostaFiscalCupom(c.Serie, c.Numero);
    // The CF-e is stored: a receipt that does not print is reprinted from
    // the SAT maintenance, it does not undo the sale.
    try {
        VIVaSAT1().ImprimirExtrato();
    } catch (const std::exception& e) {
        GravarLog("Extrato do CF-e " + c.Chave + " não impresso: " + e.what());
    }
}

std::optional<TCFeAutorizado> TdtmNotaEletronica::CFeRetido(int ASerie, int ANumero) const {
    if (FCFeRetido && FCFeRetido->Serie == ASerie && FCFeRetido->Numero == ANumero) return FCFeRetido;
    return CFePendente(ASerie, ANumero);
}

bool TdtmNotaEletronica::GravarCFeRetido(const TCFeAutorizado& c) {
    if (!GravarCFe(c)) return false;
    RemoverCFePendente(c.Serie, c.Numero);
    if (FCFeRetido && FCFeRetido->Serie == c.Serie && FCFeRetido->Numero == c.Numero) FCFeRetido.reset();
    // The component may hold another document by now: the receipt is the
    // held CF-e's.
    TVIVaSAT& sat = VIVaSAT1();
    if (sat.CFe().AsXMLString() != c.XML) sat.CFe().SetXMLString(c.XML);
    ConcluirCFe(c);
    return true;
}

std::vector<std::pair<int, int>> TdtmNotaEletronica::GravarCFePendentes() {
    std::vector<std::pair<int, int>> gravadas;
    for (const TCFeAutorizado& c : CFesPendentes()) {
        try {
            // A program stopped between the commit and the file's deletion
            // left a CF-e the row already has: the sale was closed then.
            const auto venda = FVendas.CarregarCabecalho(c.Serie, c.Numero);
            if (venda && venda->Situacao == TSituacaoVenda::Emitida && venda->ChaveAcesso == c.Chave) {
                RemoverCFePendente(c.Serie, c.Numero);
                continue;
            }
            if (GravarCFeRetido(c)) {
                gravadas.emplace_back(c.Serie, c.Numero);
                GravarLog("CF-e " + c.Chave + " da venda " + Venda(c.Serie, c.Numero) +
                          " gravado do arquivo pendente.");
            }
        } catch (const std::exception& e) {
            GravarLog("CF-e " + c.Chave + " da venda " + Venda(c.Serie, c.Numero) + ": " + e.what());
        }
    }
    return gravadas;
}

void TdtmNotaEletronica::EnviarCFe(int ASerie, int ANumero) {
    if (const auto retido = CFeRetido(ASerie, ANumero)) {
        if (!GravarCFeRetido(*retido)) throw std::runtime_error(kMsgCFeAguardandoGravacao);
        Tef().ImprimirTEF();
        return;
    }

    PreencherCFe(ASerie, ANumero);
    TVIVaSAT& sat = VIVaSAT1();
    try {
        sat.EnviarDadosVenda();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Ocorreu o seguinte erro ao tentar enviar o CF-e:\r\n") +
                                 e.what() + "\r\n\r\n" + ErroMensagem(sat.Resposta()));
    }
    if (sat.Resposta().codigoDeRetorno() != kCFeAutorizado)
        throw std::runtime_error(ErroMensagem(sat.Resposta()));

    const pcnCFe::TCFe& cfe = sat.CFe();
    TCFeAutorizado c;
    c.Serie = ASerie;
    c.Numero = ANumero;
    c.Chave = ExtrairDigitos(cfe.infCFe.ID);
    c.Emissao = cfe.ide.DataHoraEmissao();
    c.XML = sat.CFe().AsXMLString();
    c.Status = sat.Resposta().codigoDeRetorno();
    c.Mensagem = sat.Resposta().mensagemRetorno();
    c.NumeroCFe = cfe.ide.nCFe;
    c.NumeroSerie = cfe.ide.nserieSAT;
    // On disk first, then stored before anything is printed: a printer that
    // hangs or fails, a database that refuses it or a program that stops
    // must not cost the device's authorised CF-e, nor let the sale be issued
    // a second time.
    try {
        GuardarCFePendente(c);
    } catch (const std::exception& e) {
        GravarLog("CF-e " + c.Chave + " da venda " + Venda(ASerie, ANumero) +
                  " sem arquivo pendente: " + e.what());
    }
    if (!GravarCFe(c)) {
        FCFeRetido = c;
        throw std::runtime_error(kMsgCFeNaoGravado);
    }
    RemoverCFePendente(ASerie, ANumero);
    ConcluirCFe(c);
    Tef().ImprimirTEF();
}

}  // namespace pdv

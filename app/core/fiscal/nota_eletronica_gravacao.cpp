// Storing the outcome of an NFC-e in the sale's header.
#include "app/core/fiscal/nota_eletronica.h"

namespace pdv {

// Writes a sale's outcome, issued, off-line or denied, into its row and tells the card payment
// side about it. GravarAutorizacao, GravarOffLine and GravarDenegacao choose the situation and
// share GravarSituacao, whose update runs inside GravarOuAvisar. A false result is therefore
// either an exception already shown to the operator or an update that matched no row, of which no
// message was given. Tef() answers with one static stand-by object when FTef is null, so its
// callers need no null test.
ITefNotaEletronica& TdtmNotaEletronica::Tef() const {
    static TTefNotaEletronicaNulo nulo;
    return FTef ? *FTef : nulo;
}

bool TdtmNotaEletronica::GravarOuAvisar(const char* erro, const std::function<bool()>& gravar) {
    try {
        // Only exceptions derived from std::exception become a message; anything else passes
        // through to the caller.
        return gravar();
    } catch (const std::exception& e) {
        Msgs().MsgErro("Erro", std::string(erro) + "\r\n" + e.what());
        return false;
    }
}

bool TdtmNotaEletronica::GravarSituacao(TSituacaoVenda ASituacao, int ASerie, int ANumero,
                                        const std::string& AChave, const std::string& ANumeroProtocolo,
                                        TDateTime ADataHoraRecto, const std::string& AXML, int AStatus,
                                        const std::string& AMensagem) {
    return GravarOuAvisar(kErroGravarSituacao, [&] {
        const uint64_t linhas = FVendas.GravarSituacao(ASerie, ANumero, ASituacao, AChave, ANumeroProtocolo,
                                                       ADataHoraRecto, AXML, AStatus, AMensagem);
        // The last number used moves on for issued and off-line sales, not for denied ones. It is
        // part of the guarded step, so an exception here also gives false.
        if (ASituacao == TSituacaoVenda::Emitida || ASituacao == TSituacaoVenda::OffLine)
            AtualizaUltimoNumeroNFCe(ANumero);
        return linhas > 0;
    });
}

bool TdtmNotaEletronica::GravarAutorizacao(int ASerie, int ANumero, const std::string& AChave,
                                           const std::string& ANumeroProtocolo, TDateTime ADataHoraRecto,
                                           const std::string& AXML, int AStatus,
                                           const std::string& AMensagem) {
    const bool ok = GravarSituacao(TSituacaoVenda::Emitida, ASerie, ANumero, AChave, ANumeroProtocolo,
                                   ADataHoraRecto, AXML, AStatus, AMensagem);
    // Done whatever ok says: the simulated state is set back even when the row could not be
    // stored.
    Tef().SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    Tef().MFE_EnviarRespostaFiscalCupom(ASerie, ANumero);
    return ok;
}

bool TdtmNotaEletronica::GravarOffLine(int ASerie, int ANumero, const std::string& AXML) {
    // An off-line document has no key, protocol or receipt time to store yet, and -1 takes the
    // place of the authority's status.
    const bool ok = GravarSituacao(TSituacaoVenda::OffLine, ASerie, ANumero, "", "", TDateTime(), AXML, -1,
                                   "Nota Fiscal emitida em modo Off-line");
    Tef().SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    return ok;
}

bool TdtmNotaEletronica::GravarDenegacao(int ASerie, int ANumero, const std::string& AChave,
                                         const std::string& ANumeroProtocolo, TDateTime ADataHoraRecto,
                                         const std::string& AXML, int AStatus, const std::string& AMensagem) {
    return GravarSituacao(TSituacaoVenda::Denegada, ASerie, ANumero, AChave, ANumeroProtocolo, ADataHoraRecto,
                          AXML, AStatus, AMensagem);
}

}  // namespace pdv

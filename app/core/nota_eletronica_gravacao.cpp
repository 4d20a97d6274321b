// Storing the outcome of an NFC-e in the sale's TB_NFE row.
#include "app/core/datamodule_nota_eletronica.h"
#include "app/core/parametros_nota.h"

namespace pdv {

// Gives callers something to call even when no TEF module is linked, so they need no null test.
// The null module has no data, and one static instance can serve them all.
ITefNotaEletronica& TdtmNotaEletronica::Tef() const {
    static TTefNotaEletronicaNulo nulo;
    return FTef ? *FTef : nulo;
}

// Runs a storing step and turns any standard exception into a message and false. Callers therefore
// have only the return value to go by; the heading in erro tells the operator which step failed.
bool TdtmNotaEletronica::GravarOuAvisar(const char* erro, const std::function<bool()>& gravar) {
    try {
        return gravar();
    } catch (const std::exception& e) {
        Msgs().MsgErro("Erro", std::string(erro) + "\r\n" + e.what());
        return false;
    }
}

// Updates the sale's existing row and never creates one. False means either a database error,
// already shown, or that no row matched, which shows nothing.
bool TdtmNotaEletronica::GravarSituacao(const std::string& ASituacao, int ASerie, int ANumero,
                                        const std::string& AChave, const std::string& ANumeroProtocolo,
                                        TDateTime ADataHoraRecto, const std::string& AXML, int AStatus,
                                        const std::string& AMensagem) {
    return GravarOuAvisar(kErroGravarSituacao, [&] {
        TParams p = ParamsNota(ASerie, ANumero);
        p.CreateParam("SITUACAO") = ASituacao;
        p.CreateParam("CHAVE_ACESSO") = AChave;
        p.CreateParam("DHRECBTO") = DataOuNulo(ADataHoraRecto);
        p.CreateParam("NPROT") = ANumeroProtocolo;
        p.CreateParam("CSTAT") = AStatus;
        p.CreateParam("XMOTIVO") = AMensagem;
        // The XML is kept as the UTF-8 text it is: a code-page conversion
        // would lose characters and break the signature.
        p.CreateParam("XML") = AXML;
        const uint64_t linhas = FConexao.ExecSQL(
            "update TB_NFE set SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE_ACESSO, DHRECBTO = :DHRECBTO, "
            "NPROT = :NPROT, CSTAT = :CSTAT, XMOTIVO = :XMOTIVO, XML = :XML "
            "where SERIE = :SERIE and NUMERO = :NUMERO",
            p);
        // Issued ("E") and off-line ("O") documents move the last used number on; a denial ("D")
        // does not. This runs inside the guard, so a failure here also ends in a message and
        // false.
        if (ASituacao == "E" || ASituacao == "O") AtualizaUltimoNumeroNFCe(ANumero);
        return linhas > 0;
    });
}

bool TdtmNotaEletronica::GravarAutorizacao(int ASerie, int ANumero, const std::string& AChave,
                                           const std::string& ANumeroProtocolo, TDateTime ADataHoraRecto,
                                           const std::string& AXML, int AStatus, const std::string& AMensagem) {
    const bool ok =
        GravarSituacao("E", ASerie, ANumero, AChave, ANumeroProtocolo, ADataHoraRecto, AXML, AStatus, AMensagem);
    // Done even when the row could not be stored: the document is already authorised, so the
    // simulated printer must be free and the payments must get their fiscal answer. Only ok tells
    // the caller about the storing.
    Tef().SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    Tef().MFE_EnviarRespostaFiscalCupom(ASerie, ANumero);
    return ok;
}

// There is no authority answer yet, so key, protocol and receipt time go in empty and the status
// is -1. The printer is freed as for an authorised document, but no fiscal answer is sent for the
// MF-e payments.
bool TdtmNotaEletronica::GravarOffLine(int ASerie, int ANumero, const std::string& AXML) {
    const bool ok = GravarSituacao("O", ASerie, ANumero, "", "", TDateTime(), AXML, -1,
                                   "Nota Fiscal emitida em modo Off-line");
    Tef().SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsLivre);
    return ok;
}

// Stores the denial only. The simulated printer keeps its state and the payments get no answer,
// since no document was issued.
bool TdtmNotaEletronica::GravarDenegacao(int ASerie, int ANumero, const std::string& AChave,
                                         const std::string& ANumeroProtocolo, TDateTime ADataHoraRecto,
                                         const std::string& AXML, int AStatus, const std::string& AMensagem) {
    return GravarSituacao("D", ASerie, ANumero, AChave, ANumeroProtocolo, ADataHoraRecto, AXML, AStatus,
                          AMensagem);
}

}  // namespace pdv

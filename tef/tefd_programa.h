// What the clients of the card programs that answer in files of their own
// share (Banese, TicketCar): the four exchange files, the payment step of
// an approved answer, the recovery of backups, and the operations these
// programs do not offer (cheques; undoing and cancelling, which only tell
// the operator).
#pragma once

#include <memory>
#include <string>

#include "platform/fixed.h"
#include "tef/tefd_class.h"

namespace pdv {

class TVIVaTEFDClassPrograma : public TVIVaTEFDClass {
  public:
    explicit TVIVaTEFDClassPrograma(TVIVaComponent* AOwner) : TVIVaTEFDClass(AOwner) {}

    using TVIVaTEFDClass::CNC;
    using TVIVaTEFDClass::CNF;
    using TVIVaTEFDClass::NCN;

    // The program's files (the base's stay empty); trimmed, and Windows
    // names become the paths here.
    const std::string& ArqTemp() const { return FArqTemp; }
    void SetArqTemp(const std::string& v) { FArqTemp = NomeArquivoLocal(v); }
    const std::string& ArqReq() const { return FArqReq; }
    void SetArqReq(const std::string& v) { FArqReq = NomeArquivoLocal(v); }
    const std::string& ArqSTS() const { return FArqSTS; }
    void SetArqSTS(const std::string& v) { FArqSTS = NomeArquivoLocal(v); }
    const std::string& ArqResp() const { return FArqResp; }
    void SetArqResp(const std::string& v) { FArqResp = NomeArquivoLocal(v); }

    void VerificaAtivo() override {}
    bool CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", const std::string& CMC7 = "", char TipoPessoa = ' ',
             const std::string& DocumentoPessoa = "", TDateTime DataCheque = TDateTime(),
             const std::string& Banco = "", const std::string& Agencia = "",
             const std::string& AgenciaDC = "", const std::string& Conta = "",
             const std::string& ContaDC = "", const std::string& Cheque = "",
             const std::string& ChequeDC = "", const std::string& Compensacao = "") override;
    // The program confirms by itself or not at all. Undoing is left to the
    // operator, who is told so; cancelling does nothing and succeeds, so a
    // confirmed backup is let go at recovery.
    bool CNC(std::string, std::string, TDateTime, Currency) override { return true; }
    void NCN(std::string Rede, std::string NSU, std::string Finalizacao, Currency Valor = Currency(),
             std::string DocumentoVinculado = "") override;
    // Backup, a copy in the pending responses, the payment on the fiscal
    // printer with AutoEfetuarPagamento (the balance rounded halves to
    // even), and the closing of a paid sale. Always true.
    bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) override;
    // Confirms the backups an interrupted run left (a file whose
    // confirmation keeps failing stays on disk and is skipped) and asks for
    // the last coupon to be printed again.
    void ConfirmarEReimprimirTransacoesPendentes();

  protected:
    // An empty response of the client's class.
    virtual std::unique_ptr<TVIVaTEFDResp> NovaResposta() const = 0;
    // Deletes the four files ("Erro ao apagar o arquivo:" when one stays)
    // and refuses to start while a wait is on.
    void PrepararOperacao();
    // Writes `dados` under ArqTemp and renames it to ArqReq.
    void PublicarPedido(const std::string& dados);
    static std::string ArquivoNaoEncontrado(const std::string& nome);

  private:
    std::string FArqTemp, FArqReq, FArqSTS, FArqResp;
};

}  // namespace pdv

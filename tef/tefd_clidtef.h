// The client of the payment-terminal driver library: one blocking library
// call per numbered function (card and cheque sales, cancellation, reprint,
// sales summary, instalment query, prize redemption). Afterwards it reads
// the receipt file the library left and the library's short and extended
// logs of the transaction into response lines, and confirms a card sale
// later with the confirmation call of its card type.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fixed.h"
#include "tef/tefd_biblioteca.h"
#include "tef/tefd_resp_clisitef.h"

namespace pdv {

class TVIVaTEFD;

// The administrative menu: ItemSelecionado starts -1 (none).
using TVIVaTEFDCliDTEFExibeMenu =
    std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                       int& ItemSelecionado, bool& VoltarMenu)>;
// The card type: a function number for a sale, a confirmation type at the
// finalisation.
using TVIVaTEFDCliDTEFObtemInformacao = std::function<void(int& ItemSelecionado)>;

class TVIVaTEFDCliDTEF : public TVIVaTEFDClassBiblioteca {
  public:
    explicit TVIVaTEFDCliDTEF(TVIVaTEFD& dono);
    ~TVIVaTEFDCliDTEF() override;

    using TVIVaTEFDClass::CNC;
    using TVIVaTEFDClass::CNF;
    using TVIVaTEFDClass::NCN;

    // Put directly in front of the library's receipt file names (a folder
    // ending in "/", or empty for the current folder); trimmed. The base's
    // exchange file names stay empty.
    const std::string& ArqResp() const { return FArqResp; }
    void SetArqResp(const std::string& valor);
    // Extension of the per-transaction receipt file.
    std::string NumeroTerminal;
    TVIVaTEFDCliDTEFExibeMenu OnExibeMenu;
    TVIVaTEFDCliDTEFObtemInformacao OnObtemInformacao;
    // Emptied at every finalisation.
    std::vector<std::string>& Respostas() { return FRespostas; }

    void Inicializar() override;
    void DesInicializar() override;
    void AtivarGP() override;
    void VerificaAtivo() override {}

    bool ADM() override;
    bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", int Moeda = 0) override;
    bool CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", const std::string& CMC7 = "", char TipoPessoa = ' ',
             const std::string& DocumentoPessoa = "", TDateTime DataCheque = TDateTime(),
             const std::string& Banco = "", const std::string& Agencia = "",
             const std::string& AgenciaDC = "", const std::string& Conta = "",
             const std::string& ContaDC = "", const std::string& Cheque = "",
             const std::string& ChequeDC = "", const std::string& Compensacao = "") override;
    void CNF(std::string Rede, std::string NSU, std::string Finalizacao,
             std::string DocumentoVinculado = "") override;
    void NCN(std::string Rede, std::string NSU, std::string Finalizacao, Currency Valor = Currency(),
             std::string DocumentoVinculado = "") override;
    // A confirmed card transaction cannot be cancelled from here: the
    // operator is told to cancel it in the administrative menu. False.
    bool CNC(std::string Rede, std::string NSU, TDateTime DataHoraTransacao, Currency Valor) override;

    void FinalizarTransacao(const std::string& Rede, bool Confirma, const std::string& NSU,
                            const std::string& DocumentoVinculado);
    // Confirms the backups an interrupted run left and asks for the last
    // coupon to be printed again.
    void ConfirmarEReimprimirTransacoesPendentes();

    bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) override;

  private:
    using TSemArgumentos = void (*)();
    using TIdentificacao = void (*)(const char*, const char*, const char*);
    using TVenda = int32_t (*)(const char*, const char*, char*);
    using TCheque = int32_t (*)(const char*, const char*, char*, const char*, const char*, const char*,
                                const char*);
    using TControle = int32_t (*)(char*);
    using TSimples = int32_t (*)();
    using TResgate = int32_t (*)(const char*, char*);
    using TConfirma = int32_t (*)(const char*);
    using TObtemLog = void (*)(char*);

    void CarregarFuncoesDLL();
    int IniciarFuncao(int Funcao, const std::string& Operacao, const Currency& Valor,
                      const std::string& Documento);
    // The response lines of the library's logs and the receipt lines.
    std::vector<std::string> LerLogEstendido(const std::string& NumeroControle,
                                             const std::vector<std::string>& Comprovante);
    void ImprimirComprovante(const std::vector<std::string>& Linhas);
    // Undoes the library transaction that was approved and raises
    // "Transação não efetuada." with the reason.
    [[noreturn]] void DesfazerAprovada(const std::string& motivo);

    TIdentificacao xIdentificacaoAutomacaoComercial = nullptr;
    TResgate xTransacaoResgatePremio = nullptr;
    TCheque xTransacaoCheque = nullptr;
    TVenda xTransacaoCartaoCredito = nullptr;
    TConfirma xConfirmaCartaoCredito = nullptr;
    TVenda xTransacaoCartaoDebito = nullptr;
    TConfirma xConfirmaCartaoDebito = nullptr;
    TVenda xTransacaoCartaoVoucher = nullptr;
    TConfirma xConfirmaCartaoVoucher = nullptr;
    TVenda xTransacaoCartaoFrota = nullptr;
    TConfirma xConfirmaCartaoFrota = nullptr;
    TControle xTransacaoCancelamentoPagamento = nullptr;
    TVenda xTransacaoPreAutorizacaoCartaoCredito = nullptr;
    TControle xTransacaoConsultaParcelas = nullptr;
    TControle xTransacaoResumoVendas = nullptr;
    TSimples xTransacaoReimpressaoCupom = nullptr;
    TConfirma xConfirmaCartao = nullptr;
    TSimples xFinalizaTransacao = nullptr;
    TObtemLog xObtemLogUltimaTransacao = nullptr;
    TSemArgumentos xInicializaDPOS = nullptr;
    TSemArgumentos xFinalizaDPOS = nullptr;

    std::string FArqResp;
    std::vector<std::string> FRespostas;
};

}  // namespace pdv

// The MF-e card payments of a sale whose fiscal calls go through the
// Integrador: a payment on a stand-alone POS terminal and a TEF payment,
// each announced to the payment validator (VFP-e) and recorded in
// TB_MFE_PAGAMENTO; the fiscal answers that tie them to the issued document;
// and the Integrador's liveness check.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/tef/mfe_pagamento_record.h"
#include "app/core/venda/venda_pagamento_servicos.h"
#include "sat/viva_integrador.h"
#include "tef/tefd_resp.h"

namespace pdv {

class TConexao;

// The three dialogs of a POS payment.
class IMFeDialogosPOS {
  public:
    virtual ~IMFeDialogosPOS() = default;
    // The terminal chosen; an empty SerialPOS when the choice was cancelled.
    virtual TPOSR SelecionarPOS() = 0;
    // True when the operator confirmed that the terminal approved.
    virtual bool AguardarPOS(const std::string& ADescricaoPOS, const std::string& ANumeroSeriePOS,
                             const Currency& AValor) = 0;
    // The card data typed by hand (the dialog closes only when complete).
    virtual TPOSDigitado ShowDigitacaoPOS(const Currency& AValor) = 0;
};

// What the flows take from the fiscal data module.
struct TContextoMFe {
    std::string ChaveAcessoValidador;
    std::string CNPJEstabelecimento;
    // The register number of config.ini.
    int NumeroCaixa = 0;
    // Whether the fiscal calls go through the Integrador: without it a sale
    // has no fiscal answers to send.
    bool UsaIntegradorCE = true;
};

// The five characters of the CNPJ that end one before its last (a 14-digit
// CNPJ's four branch digits and first check digit).
std::string GetMFeEstabelecimento(std::string_view cnpj);
// "PDV_" + the register number as "%4.3d" (1 gives "PDV_ 001").
std::string GetMFEOrigPagamento(int numeroCaixa);
// The fiscal print as a CDATA section; every "]]>" of the text is split so
// that it cannot end the section.
std::string ImpressaoFiscalEmCDATA(const std::string& texto);
// The Integrador is alive when ConsultarSAT (through it) answers "08000" in
// its second field. No answer in time raises "Sem reposta do Integrador, ...";
// any other failure gives false.
bool IsIntegradorAtivo(const std::function<void()>& ConsultarSAT, const TVIVaIntegrador& integrador);

class TMFePagamentos : public IMFePagamento {
  public:
    TMFePagamentos(TConexao& conexao, TVIVaIntegrador& integrador, IMensagens& mensagens,
                   IMFeDialogosPOS& dialogos, ITefPagamento& tef, std::function<TContextoMFe()> contexto);

    // The newest pending TEF response, null when none.
    std::function<const TVIVaTEFDResp*()> UltimaRespostaTEF;
    // The MF-e fiscal print of the CF-e loaded in the SAT component; empty
    // when none is loaded (an NFC-e sale). A failure is shown like a refused
    // answer.
    std::function<std::string()> ImpressaoFiscalMFe;
    // A new GUID for the request key of a TEF payment.
    std::function<std::string()> NovoGUID;

    void PagamentoTEF(const TFormaPagamentoRecord& forma, const Currency& valor, int serie, int numero,
                      const Currency& valorTotalNF) override;
    void PagamentoPOS(const TFormaPagamentoRecord& forma, Currency& valor, int serie, int numero,
                      const Currency& valorTotalNF) override;

    // The pending fiscal answers of the sale, in payment-id order, while the
    // fiscal calls go through the Integrador; a refused one is shown and
    // stays pending, never raised.
    void MFE_EnviarRespostaFiscalCupom(int ASerie, int ANumero);
    void MFE_EnviarRespostaFiscal(int AIDPagamento, const std::string& ANsu, const std::string& AChaveAcesso,
                                  const std::string& ANumeroDocumento, const std::string& AAdquirente,
                                  const std::string& ABandeira, const std::string& ANumerodeAprovacao);

  private:
    // The Integrador's error of the last exchange raised as its text.
    void ChecarErro();
    TEnviarPagamento NovoPagamento(const Currency& valor, const Currency& valorTotalNF);

    TConexao& FConexao;
    TVIVaIntegrador& FIntegrador;
    IMensagens& FMensagens;
    IMFeDialogosPOS& FDialogos;
    ITefPagamento& FTef;
    std::function<TContextoMFe()> FContexto;
};

}  // namespace pdv

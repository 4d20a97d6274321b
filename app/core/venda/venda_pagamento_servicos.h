// What the payment wizard uses of the modules around it, each reached
// through the few operations it calls: the fiscal data module, the TEF data
// module with its TEF component, the MF-e card flows, the export of the sale
// into the back-office tables and the customer search.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "app/core/aplicacao/tipo_aplicativo.h"
#include "app/core/cadastros/forma_pagamento_record.h"
#include "app/core/fiscal/acerto_documento.h"
#include "app/core/tef/estado_ecf_simulado.h"
#include "app/core/venda/status_venda.h"
#include "platform/fixed.h"
#include "tef/tefd_tipos.h"

namespace pdv {

class TdtmConnection;

class IFiscalPagamento {
  public:
    virtual ~IFiscalPagamento() = default;
    virtual TTipoAplicativo TipoAplicativo() = 0;
    // Whether the fiscal calls go through the MF-e Integrador.
    virtual bool UsaIntegradorCE() = 0;
    // Issue the sale's document; raise when it was not issued.
    virtual void EnviarNFCe(int serie, int numero) = 0;
    virtual void EnviarCFe(int serie, int numero) = 0;
    // Whether the open sale may already hold an issued document, and the
    // settling of such a document with the authority.
    virtual bool DocumentoEmAberto(int serie, int numero) = 0;
    virtual TAcertoDocumento AcertarDocumentoEmAberto(int serie, int numero) = 0;
    // The wizard's status line while it is shown (not owned), null after it
    // closed; a module with no progress to tell ignores it.
    virtual void DefinirStatusVenda(IStatusVenda*) {}
};

class ITefPagamento {
  public:
    virtual ~ITefPagamento() = default;
    // The configured TEF client; gpNenhum when none.
    virtual TVIVaTEFDTipo ModeloTEF() = 0;
    virtual void SetEstadoSimuladoEcf(TEstadoEcfSimulado estado) = 0;
    // A card sale: amount, payment index, linked document and currency
    // code; true when approved (it then waits, pending, for its vouchers).
    virtual bool CRT(const Currency& valor, const std::string& indiceFPG,
                     const std::string& documentoVinculado, int moeda) = 0;
    // Undoes every approved transaction still pending.
    virtual void CancelarTransacoesPendentes() = 0;
    // Prints the vouchers the TEF operations left.
    virtual void ImprimirTEF() = 0;
    // As IFiscalPagamento::DefinirStatusVenda.
    virtual void DefinirStatusVenda(IStatusVenda*) {}
};

// The two card flows of a sale whose fiscal calls go through the MF-e.
class IMFePagamento {
  public:
    virtual ~IMFePagamento() = default;
    // The TEF transaction announced to the payment validator; raises when
    // the payment is not to be recorded.
    virtual void PagamentoTEF(const TFormaPagamentoRecord& forma, const Currency& valor, int serie,
                              int numero, const Currency& valorTotalNF) = 0;
    // A payment on a stand-alone terminal; may lower `valor` to what the
    // terminal charged. Raises when the payment is not to be recorded.
    virtual void PagamentoPOS(const TFormaPagamentoRecord& forma, Currency& valor, int serie, int numero,
                              const Currency& valorTotalNF) = 0;
};

// The export of an issued sale into the back-office tables, with the stock
// jobs it starts; raises (after rolling its transaction back) on failure.
class IExportacaoVenda {
  public:
    virtual ~IExportacaoVenda() = default;
    virtual void ExportarVenda(int serie, int numero) = 0;
};

// No TEF client: nothing pending, nothing to print.
class TTefPagamentoNulo : public ITefPagamento {
  public:
    TVIVaTEFDTipo ModeloTEF() override { return TVIVaTEFDTipo::gpNenhum; }
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado) override {}
    bool CRT(const Currency&, const std::string&, const std::string&, int) override { return false; }
    void CancelarTransacoesPendentes() override {}
    void ImprimirTEF() override {}
};

// No MF-e card flows: a card payment through the MF-e is refused.
class TMFePagamentoNulo : public IMFePagamento {
  public:
    void PagamentoTEF(const TFormaPagamentoRecord&, const Currency&, int, int, const Currency&) override {
        throw std::runtime_error(kMsgMFeIndisponivel);
    }
    void PagamentoPOS(const TFormaPagamentoRecord&, Currency&, int, int, const Currency&) override {
        throw std::runtime_error(kMsgMFeIndisponivel);
    }

  private:
    static constexpr const char* kMsgMFeIndisponivel =
        "O pagamento com cartão pelo MF-e não está disponível neste terminal.";
};

struct TServicosPagamento {
    IFiscalPagamento& Fiscal;
    ITefPagamento& Tef;
    IMFePagamento& MFe;
    IExportacaoVenda& Exportacao;
    // The customer search: the chosen id, or 0 or less when none.
    std::function<int()> BuscarPessoa;
    // The connection data module (with the sale's repository); the
    // process-wide one when not given.
    TdtmConnection* Conexao = nullptr;
};

}  // namespace pdv

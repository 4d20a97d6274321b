// What the sale screen uses of the modules around it, each reached through
// the few operations it calls: the fiscal data module, the TEF data module,
// the current cash opening with its dialogs, the payment wizard and the
// screen's own dialogs. The null modules stand for an NFC-e terminal without
// TEF and without the MF-e until the real ones replace them.
#pragma once

#include <string>

#include "app/core/fiscal/acerto_documento.h"
#include "app/core/tef/estado_ecf_simulado.h"
#include "app/core/venda/desconto_acrescimo.h"
#include "tef/tefd_tipos.h"

namespace pdv {

class TControleVenda;
class TdtmConnection;

class IFiscalVenda {
  public:
    virtual ~IFiscalVenda() = default;
    // The NF-e or SAT set-up of the terminal (run when the screen is made).
    virtual void ConfigurarAplicativo() = 0;
    // Whether the fiscal calls go through the MF-e Integrador.
    virtual bool UsaIntegradorCE() = 0;
    // Whether the open sale of that series and number may already hold an
    // issued document (a signed NFC-e whose answer was lost, a held CF-e).
    virtual bool DocumentoEmAberto(int serie, int numero) = 0;
    // Settles such a document with the authority.
    virtual TAcertoDocumento AcertarDocumentoEmAberto(int serie, int numero) = 0;
    // Whether the MF-e Integrador answers (asked before a sale is opened
    // while the fiscal calls go through it).
    virtual bool IsIntegradorAtivo() = 0;
};

class ITefVenda {
  public:
    virtual ~ITefVenda() = default;
    virtual void ConfigurarTEF() = 0;
    // The configured TEF client; gpNenhum when none.
    virtual TVIVaTEFDTipo ModeloTEF() = 0;
    virtual TEstadoEcfSimulado EstadoSimuladoEcf() = 0;
    virtual void SetEstadoSimuladoEcf(TEstadoEcfSimulado estado) = 0;
    // The administrative operation of that client; true when it succeeded.
    virtual bool ADM(TVIVaTEFDTipo tipo) = 0;
    // Prints the vouchers the TEF operations left.
    virtual void ImprimirTEF() = 0;
};

// The current cash opening, and the cash dialogs the "Caixa" menu runs.
class ICaixaVenda {
  public:
    virtual ~ICaixaVenda() = default;
    virtual bool IsCaixaAberto() = 0;
    // The register and the opening of the current cash opening.
    virtual int IdCaixa() = 0;
    virtual int IdCaixaMovimento() = 0;
    // The opening dialog; true when the cash register was opened.
    virtual bool IniciarCaixaAbertura() = 0;
    // Closes the current opening; then its summary is printed.
    virtual void FecharCaixaAberto() = 0;
    virtual void ImprimirResumoCaixa() = 0;
    // The supply ("+") or withdrawal ("-") dialog.
    virtual void IniciarSuprimentoSangria(const std::string& tipo) = 0;
};

// The payment wizard: true when the sale was finished.
class IPagamentoVenda {
  public:
    virtual ~IPagamentoVenda() = default;
    virtual bool IniciarPagamento(TControleVenda& venda) = 0;
};

// What the invoicing form chose: "PED" with an order's reference, "OS" with
// a service order's id, or nothing (empty).
struct TResultadoFatura {
    std::string TipoOSPedido;
    std::string ID;
};

// The screen's own dialogs.
class IDialogosVenda {
  public:
    virtual ~IDialogosVenda() = default;
    virtual TDescontoAcrescimo ShowDesconto() = 0;
    virtual TDescontoAcrescimo ShowAcrescimo() = 0;
    // The chosen id, or -1; `consulta` only shows.
    virtual int BuscarProduto(bool consulta) = 0;
    virtual int BuscarPessoa(bool consulta) = 0;
    // The invoicing form for the open sale of that series and number, shown
    // modally; `resultado` holds the choice also when the form ends in an
    // error.
    virtual void ShowFatura(int serie, int numero, TResultadoFatura& resultado) = 0;
};

struct TServicosVenda {
    IFiscalVenda& Fiscal;
    ITefVenda& Tef;
    ICaixaVenda& Caixa;
    IPagamentoVenda& Pagamento;
    IDialogosVenda& Dialogos;
    // The connection data module (with the sale's repository); the
    // process-wide one when not given.
    TdtmConnection* Conexao = nullptr;
};

// An NFC-e terminal without the MF-e and without an open fiscal document.
class TFiscalVendaNulo : public IFiscalVenda {
  public:
    void ConfigurarAplicativo() override {}
    bool UsaIntegradorCE() override { return false; }
    bool DocumentoEmAberto(int, int) override { return false; }
    TAcertoDocumento AcertarDocumentoEmAberto(int, int) override { return TAcertoDocumento::adDesconhecido; }
    bool IsIntegradorAtivo() override { return true; }
};

// No TEF client.
class TTefVendaNulo : public ITefVenda {
  public:
    void ConfigurarTEF() override {}
    TVIVaTEFDTipo ModeloTEF() override { return TVIVaTEFDTipo::gpNenhum; }
    TEstadoEcfSimulado EstadoSimuladoEcf() override { return FEstado; }
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado estado) override { FEstado = estado; }
    bool ADM(TVIVaTEFDTipo) override { return false; }
    void ImprimirTEF() override {}

  private:
    TEstadoEcfSimulado FEstado = TEstadoEcfSimulado::tpsLivre;
};

// The modules the program's sale screen works with. The start-up installs
// each real one as it exists; until then the null modules stand in. No cash
// module: the screen's own, over the current cash opening and its dialogs.
struct TModulosVenda {
    IFiscalVenda* Fiscal;
    ITefVenda* Tef;
    ICaixaVenda* Caixa;
    IPagamentoVenda* Pagamento;
};
TModulosVenda& ModulosVenda();

}  // namespace pdv

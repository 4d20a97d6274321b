// The fiscal data module: the terminal's NF-e and SAT work. It owns the
// NF-e component, its ESC/POS receipt, the receipt printer and the e-mail
// component, drives the SAT and the MF-e Integrador through the links it is
// given, and sets them all up again from the terminal's configuration row
// and the company row before each document. Its sale numbering and the
// defaults of a new sale are the operations of TNumeracaoNFCe, offered here
// under their own names; its management printing prints the texts of the
// cash register and of TEF.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/mensagem_status.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/aplicacao/tipo_aplicativo.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/query.h"
#include "app/core/fiscal/acerto_documento.h"
#include "app/core/fiscal/ajustes_nota_eletronica.h"
#include "app/core/fiscal/cfe_pendentes.h"
#include "app/core/fiscal/sat_nota_eletronica.h"
#include "app/core/fiscal/tef_nota_eletronica.h"
#include "app/core/venda/numeracao_nfce.h"
#include "app/core/venda/repositorio_venda.h"
#include "app/core/venda/status_venda.h"
#include "fiscal_core/dfe_integrador.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/viva_nfe.h"
#include "nfe_services/viva_nfe_danfe_class.h"
#include "platform/viva_mail.h"
#include "printing/pos_printer.h"
#include "printing/viva_nfe_danfe_escpos.h"

namespace pdv {

// The last correction letter of a document: its sequence (0 when none) and text.
struct TCCeUltima {
    int Sequencia = 0;
    std::string Texto;
};

class TdtmNotaEletronica {
  public:
    // Reads nothing yet: the start-up runs ConfigurarAplicativo right after
    // the creation, so that a set-up message (no company or terminal row)
    // leaves the module in place, unconfigured.
    TdtmNotaEletronica(TConexao& conexao, TConfigIni& config);
    // The same over the sale repository the program shares (not owned),
    // on its connection.
    TdtmNotaEletronica(TRepositorioVenda& vendas, TConfigIni& config);
    ~TdtmNotaEletronica();
    TdtmNotaEletronica(const TdtmNotaEletronica&) = delete;
    TdtmNotaEletronica& operator=(const TdtmNotaEletronica&) = delete;

    // Components, with their fixed design values. Declared before the NF-e
    // component that links them, so they outlive it.
    TVIVaMail VIVaMail1;
    TVIVaPosPrinter VIVaPosPrinter1;
    // The NFC-e receipt on the receipt printer.
    TVIVaNFeDANFeESCPOS VIVaNFeDANFeESCPOS1;
    TVIVaNFe VIVaNFe1;

    // The MF-e Integrador client that the NF-e component of a company in
    // Ceará sends through (not owned; none until linked).
    void DefinirIntegrador(TDFeIntegrador* integrador) { FIntegrador = integrador; }
    // The SAT component and its Integrador (not owned; none until linked).
    // Linking hands over the Integrador's exchange folders.
    void DefinirSAT(ISATNotaEletronica* sat);

    // The Integrador's exchange folders; default PathApp + "Integrador/Input/"
    // and "Integrador/Output/".
    std::string PastaInputIntegrador;
    std::string PastaOutputIntegrador;
    // The web services' time-out in ms; tests shorten it.
    int TimeOutWebServices = 18000;

    // The operator's message boxes and the status box; the process-wide
    // ones when not given (not owned).
    void DefinirMensagens(IMensagens* mensagens) { FMensagens = mensagens; }
    void DefinirMensagemStatus(IMensagemStatus* status) { FStatus = status; }
    // The payment wizard's status line while it is shown (not owned; null
    // when none): the progress texts go there instead of the status box.
    void DefinirStatusVenda(IStatusVenda* status) { FStatusVenda = status; }
    // The TEF data module's part in issuing (not owned; the null one when none).
    void DefinirTef(ITefNotaEletronica* tef) { FTef = tef; }
    ITefNotaEletronica& Tef() const;
    // The SAT component linked; raises when none is.
    TVIVaSAT& VIVaSAT1();

    // Whether the MF-e Integrador answers the MF-e's status query (the sale
    // screen asks before it opens a sale while UsaIntegradorCE). An NFC-e
    // terminal has no SAT set-up: the SAT component is first started on the
    // MF-e model, linked to the Integrador. No answer in time raises
    // "Sem reposta do Integrador, ..."; any other failure gives false.
    bool IsIntegradorAtivo();

    // Set-up.
    void ConfigurarAplicativo();
    void ConfigurarNFe();
    void ConfigurarSAT();
    void ConfigurarPastas();
    void ConfigurarEmail();
    void ConfigurarPosPrinter();

    // The SAT component's CF-e filled from the stored sale (after
    // ConfigurarSAT); refusals name the item, a missing sale raises
    // EDatabaseError. Nothing is written.
    void PreencherCFe(int ASerie, int ANumero);
    // Issuing the CF-e of a sale. Code 6000 stores the authorised CF-e first
    // ("E" with its number and the device's serial, in one transaction),
    // then frees the simulated printer state, answers the MF-e payments,
    // prints the receipt (a print failure is ignored) and the TEF vouchers.
    // Any other answer raises "%d - %s" and the row stays "A". The
    // authorised CF-e is written to its pending file before the store: a
    // failed store raises kMsgCFeNaoGravado and the CF-e waits there (and in
    // the module) for that sale; the next EnviarCFe of it stores the waiting
    // one, the device is not asked again, and raises kMsgCFeAguardandoGravacao
    // while the database still refuses it.
    void EnviarCFe(int ASerie, int ANumero);
    // SAT_NUMERO_CFE and SAT_NUMERO_SERIE of the row; never raises (a
    // database error shows its box and gives false).
    bool GravarDadosCFe(int ASerie, int ANumero, int ANumeroCFe, int ANumeroSerie);
    static constexpr const char* kMsgCFeNaoGravado =
        "O CF-e foi autorizado pelo SAT, mas não foi possível gravá-lo no banco de dados. Finalize a venda "
        "novamente para registrá-lo.";

    // Routines.
    static std::string PathApp();
    static std::string PathLog();
    static std::optional<TVIVaPosPrinterModelo> StrToModeloPosPrinter(std::string_view nome) {
        return pdv::StrToModeloPosPrinter(nome);
    }
    static std::optional<TVIVaPosPaginaCodigo> StrToPaginaCodigo(std::string_view nome) {
        return pdv::StrToPaginaCodigo(nome);
    }
    static std::optional<TVIVaSATModelo> StrToModeloSAT(std::string_view nome) {
        return pdv::StrToModeloSAT(nome);
    }
    static TSatModelo GetModeloSAT(std::string_view fabricante) { return pdv::GetModeloSAT(fabricante); }
    static std::string GetModelosSATSuportados() { return pdv::GetModelosSATSuportados(); }
    static std::string GetGUID();

    // State.
    TTipoAplicativo TipoAplicativo() const { return FTipoAplicativo; }
    bool UsaIntegradorCE() const { return FUsaIntegradorCE; }
    const std::string& ChaveAcessoValidador() const { return FChaveAcessoValidador; }
    const std::string& CNPJEstabelecimento() const { return FCNPJEstabelecimento; }
    const TPastasFiscais& Pastas() const { return FPastas; }
    // What the SAT's requests for the activation code and the software-house
    // signature answer with (secrets: never logged nor shown).
    const std::string& SATChaveAtivacao() const { return FSATChaveAtivacao; }
    const std::string& SATAssinaturaDesenvolvedor() const { return FSATAssinaturaDesenvolvedor; }
    // The SAT component's two questions: those values as Windows-1252 bytes,
    // the 8-bit text the device library takes.
    std::string VIVaSAT1GetcodigoDeAtivacao() const;
    std::string VIVaSAT1GetsignAC() const;
    // Issuing and reprinting refuse a terminal whose printer is a system
    // printer with this text, as the sale screen does when a sale is opened.
    // The last NF-e set-up linked the ESC/POS receipt (false for a system
    // printer, and before any set-up).
    bool ImpressoraNFCeSuportada() const { return FImpressoraNFCeSuportada; }

    // Datasets. cdsNFe has the parameters SERIE and NUMERO; the items and
    // the payments take the same two.
    TQuery cdsNFe;
    TQuery cdsNFeItem;
    TQuery cdsNFePagto;
    // The terminal's row (register number of config.ini) and the company row.
    TQuery cdsConfiguracao;
    TQuery cdsEmpresa;

    // The sale's statements, on the module's connection.
    TRepositorioVenda& Vendas() { return FVendas; }

    int GetProximoNumeroNFCe(int serie) { return FNumeracao.GetProximoNumeroNFCe(serie); }
    bool AtualizaUltimoNumeroNFCe(int numero) { return FNumeracao.AtualizaUltimoNumeroNFCe(numero); }
    int IsNFCeAberta() { return FNumeracao.IsNFCeAberta(); }
    bool IsExisteNFCePendenteEnvio() { return FNumeracao.IsExisteNFCePendenteEnvio(); }
    int GetNumeroNFCeUltimoNumero() { return FNumeracao.GetNumeroNFCeUltimoNumero(); }
    int GetNumeroNFCeAtual() { return FNumeracao.GetNumeroNFCeAtual(); }
    std::string BuscaClientePadraoCFe(std::string_view id) { return FNumeracao.BuscaClientePadraoCFe(id); }
    std::string BuscaVendedorPadraoCFe(std::string_view id) { return FNumeracao.BuscaVendedorPadraoCFe(id); }

    // Filling the NFC-e: the single document of VIVaNFe1.NotasFiscais from
    // the stored sale; raises on a refused code, writing nothing.
    void PreencherNFe(int ASerie, int ANumero);

    // Issuing. EnviarNFCe raises when the document was not issued (the row
    // then stays "A"); a stored authorisation, denial or contingency ends it
    // normally, also when printing failed.
    void EnviarNFCe(int ASerie, int ANumero);
    // Sends a document issued offline; true exactly when the row became "E".
    bool EnviarNFCeOffLine(int ASerie, int ANumero);
    void ConsultarStatus();
    // The NF-e component's progress, into the wizard's status line while the
    // wizard is shown, else into the status box.
    void VIVaNFe1StatusChange();
    // Whether the open sale's row holds a signed document written before it
    // was sent, or its authorised CF-e waits for the database, and the
    // settling of such a document (with the authority; a waiting CF-e is
    // stored and printed, or gives adAguardandoGravacao).
    bool DocumentoEmAberto(int ASerie, int ANumero);
    TAcertoDocumento AcertarDocumentoEmAberto(int ASerie, int ANumero);
    // The start-up's part: stores every authorised CF-e that waits in its
    // pending file (each then closed as EnviarCFe closes it: printer state,
    // MF-e answers, receipt). The sales stored, by series and number, for
    // their back-office export. Waiting cancellations stay for their next
    // "Cancelar CF-e", which reverses the back-office movement with them.
    std::vector<std::pair<int, int>> GravarCFePendentes();

    // Storing the outcome. Never raises: a database error shows its box and
    // gives false.
    bool GravarSituacao(TSituacaoVenda ASituacao, int ASerie, int ANumero, const std::string& AChave,
                        const std::string& ANumeroProtocolo, TDateTime ADataHoraRecto,
                        const std::string& AXML, int AStatus, const std::string& AMensagem);
    bool GravarAutorizacao(int ASerie, int ANumero, const std::string& AChave,
                           const std::string& ANumeroProtocolo, TDateTime ADataHoraRecto,
                           const std::string& AXML, int AStatus, const std::string& AMensagem);
    bool GravarOffLine(int ASerie, int ANumero, const std::string& AXML);
    // Stores "D"; no operation of the program calls it (a denial is stored
    // as issued by GravarAutorizacao).
    bool GravarDenegacao(int ASerie, int ANumero, const std::string& AChave,
                         const std::string& ANumeroProtocolo, TDateTime ADataHoraRecto,
                         const std::string& AXML, int AStatus, const std::string& AMensagem);

    // Stored documents, events and voidings.
    void CarregarXMLNFeFromDB(int ASerie, int ANumero);
    bool GravarCancelamento(int ASerie, int ANumero, const std::string& AXML);
    // GravarCancelamento of a CF-e the device has cancelled, written to its
    // pending file first. When the row does not take it, the cancellation
    // waits there (and in the module) for that row (the device will not
    // cancel the sale twice), so that the row's next cancellation, also
    // after a restart, stores the waiting one; a stored one is let go.
    bool GravarCancelamentoCFe(int ASerie, int ANumero, const std::string& AXML);
    // The cancellation waiting for the row; empty when none.
    std::string CancelamentoCFeRetido(int ASerie, int ANumero) const;
    bool GravarEvento(int ASerie, int ANumero, const std::string& ATipo, const std::string& ADescricao,
                      int ASequencia, TDateTime ADtHrEvento, TDateTime ADtHrProtocolo,
                      const std::string& AProtocolo, int AStatus, const std::string& AMotivo,
                      const std::string& AObservacao, const std::string& AXML);
    // The registration time is the database server's.
    bool GravarInutilizacao(int AAno, int ANumInicial, int ANumFinal, int ASerie,
                            const std::string& AJustificativa, const std::string& AProtocolo,
                            TDateTime ADtHrProtocolo, const std::string& AXML);
    TCCeUltima GetCCETextoUltima(int ASerie, int ANumero);
    void ImprimirCCE(int ASerie, int ANumero);
    // The e-mail component's progress, in the status box under "E-mail".
    void VIVaMail1MailProcess(TMailStatus AStatus);

    // Management printing: the lines (with the receipt printer's formatting
    // tags) on the receipt printer when the terminal's IMPRESSORA is "ESCPOS
    // (COMUNICAÇÃO DIRETA)", else unchanged as plain text on the default
    // printer (ImprimirSpooler with no printer name). Printer errors raise.
    void ImprimirGerencial(const std::vector<std::string>& ATexto);
    // The receipt-printer branch of ImprimirGerencial: the lines joined with
    // CR LF, printed once on VIVaPosPrinter1 with the tags decoded in the
    // printer's code page and no extra line feed.
    std::function<void(const std::string& texto)> ImprimirGerencialPosPrinter;

  private:
    // `vendas` null: a repository of the module's own on `conexao`.
    TdtmNotaEletronica(TConexao& conexao, TRepositorioVenda* vendas, TConfigIni& config);

    IMensagens& Msgs() const { return FMensagens ? *FMensagens : Mensagens(); }
    IMensagemStatus& Status() const { return FStatus ? *FStatus : MensagemStatusAtual(); }
    // One progress text: the wizard's status line, else the status box.
    void Progresso(const std::string& titulo, const std::string& texto);
    // Runs `gravar` and answers what it answers; when it raises, the error
    // box shows `erro`, a line break and the cause, and the answer is false.
    bool GravarOuAvisar(const char* erro, const std::function<bool()>& gravar);
    static constexpr const char* kErroGravarSituacao =
        "Ocorreu o seguinte erro ao gravar a situação da NF-e:";

    // Issuing steps (nota_eletronica_emissao.cpp).
    void AssinarEValidar(NotaFiscal& nota);
    bool GravarXMLPrevio(int ASerie, int ANumero, const std::string& AChave, const std::string& AXML);
    void LimparXMLPrevio(int ASerie, int ANumero);
    void ImprimirContingencia(int ASerie, int ANumero);
    void ImprimirViaConsumidor();
    // GravarAutorizacao of the loaded document with its protocol; raises
    // when it was not stored.
    void GravarEmitida(int AStatus, const std::string& AMotivo);
    // Queries the loaded document at the authority: its status and reason;
    // raises when the authority cannot be asked.
    void ConsultarNFe(int& AStatus, std::string& AMotivo);
    // Stores an authorised CF-e in one transaction; false (rolled back) when
    // it was not.
    bool GravarCFe(const TCFeAutorizado& cfe);
    // What follows a stored CF-e: the printer state, the MF-e answers and
    // the receipt of the loaded CF-e, whose errors are ignored.
    void ConcluirCFe(const TCFeAutorizado& cfe);
    // The authorised CF-e of the sale that waits for the database: the one
    // the module holds, else its pending file.
    std::optional<TCFeAutorizado> CFeRetido(int ASerie, int ANumero) const;
    // The waiting CF-e stored, its pending file deleted and the sale closed
    // (ConcluirCFe); false (still waiting) when the store failed again.
    bool GravarCFeRetido(const TCFeAutorizado& cfe);

    // The signed document the sale's open row holds; empty when none.
    std::string XMLPrevio(int ASerie, int ANumero);

    // The rows as the set-up reads them, the secrets unprotected; none when
    // the row is missing. Each opens its dataset and closes it again.
    std::optional<TLinhaConfiguracaoFiscal> LerConfiguracao();
    std::optional<TLinhaEmpresaFiscal> LerEmpresa();
    // Opens the terminal's row (the caller closes it).
    void AbrirConfiguracao();
    void AplicarPosPrinter(const TAjustesPosPrinter& a);

    TConexao& FConexao;
    std::optional<TRepositorioVenda> FVendasProprio;
    TRepositorioVenda& FVendas;
    TConfigIni& FConfig;
    IMensagens* FMensagens = nullptr;
    IMensagemStatus* FStatus = nullptr;
    IStatusVenda* FStatusVenda = nullptr;
    ITefNotaEletronica* FTef = nullptr;
    TNumeracaoNFCe FNumeracao;
    TDFeIntegrador* FIntegrador = nullptr;
    ISATNotaEletronica* FSAT = nullptr;
    // What waits for the database, also when its pending file could not be
    // written.
    std::map<std::pair<int, int>, std::string> FCancelamentosCFeRetidos;
    std::optional<TCFeAutorizado> FCFeRetido;

    std::string FSATChaveAtivacao;
    std::string FSATAssinaturaDesenvolvedor;
    TTipoAplicativo FTipoAplicativo = TTipoAplicativo::tpaNFce;
    TPastasFiscais FPastas;
    std::string FChaveAcessoValidador;
    bool FUsaIntegradorCE = false;
    std::string FCNPJEstabelecimento;
    bool FImpressoraNFCeSuportada = false;
};

// The process-wide instance while it exists.
extern TdtmNotaEletronica* dtmNotaEletronica;

}  // namespace pdv

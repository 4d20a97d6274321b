// TVIVaNFe: the NF-e/NFC-e component the application drives. It owns the NF-e
// configuration and the objects of the services, reports its status, links a
// receipt printer, and gives the clients and documents what they need of it:
// the endpoint lookup by layout, the schema of a service or a text, and the
// status codes that count as authorised, processed or cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "fiscal_core/viva_dfe.h"
#include "nfe_services/nfe_configuracoes.h"
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/pcn_dist_dfe_int.h"
#include "nfe_services/pcn_download_nfe.h"
#include "nfe_services/pcn_inut_nfe.h"
#include "platform/fixed.h"

namespace pdv {

class TVIVaNFeDANFEClass;
class TNotasFiscais;
class TCartaCorrecao;
class TDownload;
class TEventoNFe;
struct TNFe;
class TWebServices;

class TVIVaNFe : public TVIVaDFe {
  public:
    explicit TVIVaNFe(TVIVaComponent* AOwner = nullptr);
    ~TVIVaNFe() override;

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TVIVaDFe::Configuracoes()); }

    // The linked receipt printer (not owned); linking either side links
    // both, and a partner left behind on either side is unlinked.
    TVIVaNFeDANFEClass* DANFE() const { return FDANFE; }
    void DefinirDANFE(TVIVaNFeDANFEClass* AValue);

    // The documents of the component.
    TNotasFiscais& NotasFiscais() const { return *FNotasFiscais; }
    // The web-service clients.
    TWebServices& WebServices() const { return *FWebServices; }
    // The voiding request, for loading a stored voiding document back.
    TinutNFe& InutNFe() { return FInutNFe; }
    // The stand-alone correction letters, owned as a component of this one.
    TCartaCorrecao& CartaCorrecao() const { return *FCartaCorrecao; }
    // The event batch.
    TEventoNFe& EventoNFe() const { return *FEventoNFe; }
    // The download request, and an answer of the component's own.
    TDownload& DownloadNFe() const { return *FDownloadNFe; }
    TRetDownloadNFe& RetDownloadNFe() { return FRetDownloadNFe; }
    // A distribution answer of the component's own.
    TRetDistDFeInt& RetDistDFeInt() { return FRetDistDFeInt; }

    // Sends the loaded documents as one batch: clears the reception and
    // receipt clients, refuses an empty list and more than 50 documents,
    // signs and validates them, sends (TWebServices::Envia) and, with
    // Imprimir, prints the confirmed ones on the linked receipt printer (only
    // the first on a printer of the class "TVIVaNFeDANFERaveCB", which
    // prints the batch at once).
    // Failures raise; the clients keep their partial answers.
    bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Enviar(int ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    // The situation of the document of a key (the list is emptied first),
    // or of each loaded document when the key is empty; the answer stays in
    // WebServices.Consulta. Always true; transport failures raise.
    bool Consultar(const std::string& AChave = "");

    // The NFC-e QR-code text of a document, by the QR-code version its
    // layout version and the configuration give. Raises without a CSC.
    std::string GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                             const std::string& Destinatario, TDateTime DataHoraEmissao,
                             const Currency& ValorTotalNF, const Currency& ValorTotalICMS,
                             const std::string& DigestValue, double Versao);
    // The address where a consumer looks the NFC-e up by its key.
    std::string GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao);
    // Layout 4.00: veqr200 when so configured, else veqr100; older: veqr000.
    static TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML);
    // The 36-digit contingency key of a document.
    static std::string GerarChaveContingencia(const TNFe& FNFe);

    // --- whole tasks (failures raise through GerarException) ---
    // A situation query and a cancellation batch for each loaded document.
    bool Cancelamento(const std::string& AJustificativa, int ALote = 0);
    // Sends the event batch (1 to 20), completed from the loaded documents;
    // a batch not processed raises with the client's Msg, its answer still
    // in WebServices().EnvEvento().EventoRetorno().
    bool EnviarEvento(std::int64_t idLote);
    // The stand-alone correction letters, sent as the event batch.
    bool EnviarCartaCorrecao(std::int64_t idLote);
    // Voids a range of numbers of the configured model.
    bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                    int ANumInicial, int ANumFinal);
    bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                         const std::string& ANSU, const std::string& AchNFe);
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);
    bool AdministrarCSC(const std::string& ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                        const std::string& ACodigoCSC);
    // Retired by the authorities: they always raise.
    bool ConsultaNFeDest(const std::string& CNPJ, TpcnIndicadorNFe IndNFe, TpcnIndicadorEmissor IndEmi,
                         const std::string& ultNSU);
    bool Download();
    // Through the linked DANFE, which takes what it prints from this
    // component; without one they raise "Componente DANFE não associado.".
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    // The event batch's PDF, named by the first event's Id, by e-mail.
    void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem = nullptr,
                           const std::vector<std::string>* sCC = nullptr,
                           const std::vector<std::string>* Anexos = nullptr,
                           const std::vector<std::string>* sReplyTo = nullptr);

    // stIdle at rest; each client sets its own while it runs.
    TStatusVIVaNFe Status() const { return FStatus; }
    // Fires OnStatusChange only when the status changes. Its handler must
    // not start another operation of this component.
    void SetStatus(TStatusVIVaNFe stNewStatus);

    // The base's send with the status stNFeEmail, back to stIdle even when
    // it raises.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>* sMensagem = nullptr,
                     const std::vector<std::string>* sCC = nullptr,
                     const std::vector<std::string>* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                     const std::string& NomeArq = "",
                     const std::vector<std::string>* sReplyTo = nullptr) override;

    // The schema a document or event text is checked with.
    TSchemaNFe IdentificaSchema(const std::string& AXML);
    // The schema file of a layout for the highest version not above
    // VersaoServico; empty when none.
    std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    using TVIVaDFe::LerServicoDeParams;
    using TVIVaDFe::LerVersaoDeParams;
    // The version of a service for the configured model, state, environment
    // and layout version, as "4.00".
    std::string LerVersaoDeParams(TLayOut LayOutServico);
    // The endpoint of a service; in SVC contingency the "SVC-AN" or "SVC-RS"
    // section stands for the state.
    void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    // The authorisation service (not the old batch reception) serves the version.
    bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) const;
    // 100, 110, 150, 301, 302, 303.
    static bool CstatConfirmada(int AValue);
    static bool CstatProcessado(int AValue);
    // 101, 151, 155.
    static bool CstatCancelada(int AValue);

    std::string SchemaDoServico(const std::string& NomeServico) override;
    // "NFe" or "NFCe" by the configured model.
    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override;

  protected:
    std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override;
    // Clears the DANFE link when the linked printer goes.
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

  private:
    TVIVaNFeDANFEClass& DANFEExigido();

    TVIVaNFeDANFEClass* FDANFE = nullptr;
    // The same link as a component, taken while it was alive: a removal
    // notice arrives from a printer already half destroyed.
    TVIVaComponent* FDANFEComponente = nullptr;
    TStatusVIVaNFe FStatus = TStatusVIVaNFe::stIdle;

    // Owned objects, made in this order and so destroyed in the reverse one:
    // the web-service clients, which point at the document list and the
    // event batch, go before them.
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    TinutNFe FInutNFe;
    std::unique_ptr<TDownload> FDownloadNFe;
    TRetDistDFeInt FRetDistDFeInt;
    std::unique_ptr<TWebServices> FWebServices;  // WebServices (the clients)
    TRetDownloadNFe FRetDownloadNFe;
};

}  // namespace pdv

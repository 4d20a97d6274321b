// The terminal configuration's logic (TfrmEmpresaConfiguracao, "Configuração
// do Caixa"): the terminal's TB_CONFIGURACAO row (created with its defaults
// when missing), the lists its editors offer, the tab and printer rules, the
// certificate chooser and refresh, the logo chooser and the TEF check of OK.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/cadastros/controle_cadastro.h"
#include "app/core/dados/client_dataset.h"
#include "app/core/dados/mem_table.h"

namespace pdv {

class TDFeSSL;

class TControleEmpresaConfiguracao {
  public:
    // What the form reaches outside the database; the view sets the
    // system's, tests their fakes.
    struct TServicos {
        // The fiscal component's certificate facade (none: no certificate work).
        TDFeSSL* SSL = nullptr;
        // The serial devices found among the first `maximo`.
        std::function<void(std::vector<std::string>& portas, int maximo)> AcharPortasSeriais;
        // The system's printer queues.
        std::function<std::vector<std::string>()> Impressoras;
    };

    // Opens the states, builds the environments and opens the terminal's row
    // (config.ini's register number), appending it with the defaults when
    // missing; fills the lists.
    explicit TControleEmpresaConfiguracao(TServicos servicos, TConfigIni& config = ConfigIni());
    ~TControleEmpresaConfiguracao();
    TControleEmpresaConfiguracao(const TControleEmpresaConfiguracao&) = delete;
    TControleEmpresaConfiguracao& operator=(const TControleEmpresaConfiguracao&) = delete;

    TClientDataSet cdsUF{"cdsUF"};
    // "P" "Produção", "H" "Homologação".
    TMemTable cdsAmbiente{"cdsAmbiente"};
    TClientDataSet cdsConfiguracao{"cdsConfiguracao"};

    // The lists.
    std::vector<std::string> Impressoras;        // "ESCPOS (COMUNICAÇÃO DIRETA)", then the queues
    std::vector<std::string> ModelosImpressora;  // the seven printer models
    std::vector<std::string> PaginasCodigo;      // the seven code pages
    std::vector<std::string> ModelosSAT;         // the SAT makers
    std::vector<std::string> Portas;             // serial devices, then the queues
    std::vector<std::string> ModelosTEF;         // the sixteen TEF types
    static const std::vector<int>& Velocidades();

    // Tabs by the application type shown (TIPO_APLICATIVO).
    bool AbaSATVisivel() const;
    bool AbaNFCeVisivel() const;
    // The printer rule: with the ESC/POS printer the model, port, speed,
    // one-line and code-page editors are enabled and the print format is
    // not; with any other printer the reverse.
    bool EditoresESCPOSHabilitados() const;
    // Called whenever the type, the printer or the certificate number
    // changes, and when the row is read (the view applies the rules).
    std::function<void()> AoMudar;

    // The certificate boxes: expiry "dd/mm/yyyy", holder and CNPJ.
    std::string CertificadoValidade, CertificadoTitular, CertificadoCNPJ;
    // "procurar...": the row edited and the chooser opened; the chosen
    // serial becomes CERTIFICADO_NUMERO (a cancel changes nothing).
    void ProcurarCertificado();
    // The boxes cleared, then filled from the certificate of the number
    // (which the fiscal component keeps); any failure leaves them empty.
    void AtualizarCertificado();

    // The logo chooser: title and filter; the chosen file's full path, none
    // when cancelled.
    std::function<std::optional<std::string>(const std::string& titulo, const std::string& filtro)>
        EscolherArquivo;
    void ProcurarLogo();

    // The show step: certificate refresh and printer rule.
    void Mostrar();

    // Shows the "TEF" tab and focuses its list (set by the view).
    std::function<void()> MostrarAbaTEF;
    // Focuses the editor of a field that failed the required-field check.
    std::function<void(const TField&)> Focar;
    // OK: the TEF type must be one of the list (letter case ignored), then
    // the framework's save.
    void VerificarTEF();
    TResultadoModal Salvar(TControleCadastro& cadastro);

  private:
    void NovoRegistro(TDataSet& ds);
    void Mudou();
    TServicos servicos_;
    TConfigIni& config_;
    int observador_ = 0;
};

}  // namespace pdv

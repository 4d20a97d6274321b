// What the fiscal data module sets on its components, worked out from the
// terminal's configuration row and the company row without touching any
// component: folders and log names, the NF-e component and its receipt,
// the receipt printer, the e-mail component and the SAT. The module's
// appliers then hand these values to the components in their fixed order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal_core/pcn_conversao.h"
#include "platform/data_hora.h"
#include "printing/pos_printer_tipos.h"
#include "sat/viva_sat.h"

namespace pdv {

// The receipt printer named in IMPRESSORA that prints through the ESC/POS
// printer component; any other text names a system printer.
inline constexpr std::string_view kImpressoraESCPOS = "ESCPOS (COMUNICAÇÃO DIRETA)";
inline bool ImpressoraESCPOS(std::string_view impressora) { return impressora == kImpressoraESCPOS; }

// No NFC-e receipt exists for a system printer: an NFC-e terminal (TIPO_APLICATIVO
// "NFCE") whose IMPRESSORA is not the ESC/POS printer cannot issue.
inline constexpr const char* kMsgImpressoraNFCeNaoSuportada =
    "Impressora da NFC-e não suportada: selecione \"ESCPOS (COMUNICAÇÃO DIRETA)\" na configuração do "
    "terminal.";
// Raises std::runtime_error with that text for such a terminal.
void ChecarImpressoraNFCe(std::string_view tipoAplicativo, std::string_view impressora);

// The program's name on the receipts (the README's title).
inline constexpr std::string_view kSistema = "PDV — frente de caixa";

// Fixed texts of the NF-e component and of the receipts.
inline constexpr const char* kFormatoAlertaNFe = "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%";
inline constexpr const char* kMascaraDANFe = "###,###,###,##0.00";
inline constexpr const char* kMaskqComSAT = ",0.0000";
inline constexpr const char* kMaskvUnComSAT = ",0.000";
inline constexpr const char* kMsgAppQRCode =
    "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore "
    "(Android)";

// The columns of the terminal's TB_CONFIGURACAO row that the set-up reads;
// the six secrets already unprotected. Null columns read empty (or 0).
struct TLinhaConfiguracaoFiscal {
    std::string TIPO_APLICATIVO;
    std::string IMPRESSORA;
    std::string LOGOMARCA;
    std::string WEBSITE;
    std::string EMAIL;
    std::string CERTIFICADO_NUMERO;
    std::string CERTIFICADO_SENHA;
    std::string WS_TIPO_AMBIENTE;
    std::string WS_UF_DESTINO;
    std::string WS_PROXY_HOST;
    std::string WS_PROXY_PORTA;  // as text, empty when null
    std::string WS_PROXY_USUARIO;
    std::string WS_PROXY_SENHA;
    std::string SMTP_SERVIDOR;
    std::string SMTP_PORTA;  // as text, empty when null
    std::string SMTP_USUARIO;
    std::string SMTP_SENHA;
    std::string SMTP_SSL;
    std::string SMTP_TLS;
    std::string NFCE_TOKEN_ID;
    std::string NFCE_TOKEN_NUMERO;
    std::string IMP_MODELO;
    std::string IMP_PORTA;
    int IMP_VELOCIDADE = 0;
    std::string IMP_UMA_LINHA;
    std::string IMP_PAGINA_CODIGO;
    std::string SAT_MODELO;
    std::string SAT_COD_ATIVACAO;
    std::string SAT_SH_CNPJ;
    std::string SAT_SH_ASSINATURA;
    std::string MFE_CHAVE_ACESSO;
};

// The company row (TB_EMPRESA 1 with its city) as the set-up reads it.
struct TLinhaEmpresaFiscal {
    int CRT = 0;
    std::string NOME_FANTASIA;
    std::string CNPJ;
    std::string IE;
    std::string IM;
    std::string CIDADE_NOME;
    std::string CIDADE_UF;
};

// The document folders (each ending in "/") and the three daily log files.
struct TPastasFiscais {
    std::string PathSchemas;
    std::string PathArqDFe;
    std::string PathPDF;
    std::string PathArquivos;
    std::string PathTmp;
    std::string ArqLogSAT;
    std::string ArqLogIntegrador;
    std::string ArqLogPosPrinter;
};
// `pathApp` ends in "/", `pathLog` too; the log names take the date of `hoje`.
// Creates nothing.
TPastasFiscais CalcularPastasFiscais(const std::string& pathApp, const std::string& pathLog, TDateTime hoje);

// A supported SAT library: its maker, kind, answer encoding and file name.
struct TSatModelo {
    std::string Fabricante;
    TVIVaSATModelo Tipo = TVIVaSATModelo::satNenhum;
    bool UTF8 = true;
    int PaginaCodigo = 0;
    std::string NomeDll;

    void Clear() { *this = TSatModelo(); }
    // pathApp + "SAT_DLL/" + maker + "/" + library file.
    std::string PathDll(const std::string& pathApp) const;
};
// The eight supported makers, in their fixed order.
const std::vector<TSatModelo>& ModelosSAT();
// The maker's row, letter case ignored; a cleared record when none.
TSatModelo GetModeloSAT(std::string_view fabricante);
// Every maker in order, each followed by CR LF.
std::string GetModelosSATSuportados();

// Stored element names back to their element; none (the "-1" of the stored
// data) for a text that names no element. Letter case counts.
std::optional<TVIVaPosPrinterModelo> StrToModeloPosPrinter(std::string_view nome);
std::optional<TVIVaPosPaginaCodigo> StrToPaginaCodigo(std::string_view nome);
std::optional<TVIVaSATModelo> StrToModeloSAT(std::string_view nome);

// The receipt printer's channel for IMP_PORTA: a serial or parallel port, a
// file or a network printer as written; any other text is a printer queue,
// "RAW:" + the name (a text already naming a queue with "RAW:" is kept).
std::string PortaPosPrinter(const std::string& IMP_PORTA);

struct TAjustesPosPrinter {
    // Unknown: the plain-text command set.
    std::optional<TVIVaPosPrinterModelo> Modelo;
    // Unknown: the printer gets "no code page".
    std::optional<TVIVaPosPaginaCodigo> PaginaDeCodigo;
    int Baud = 0;
    std::string Porta;
};
TAjustesPosPrinter AjustesPosPrinter(const TLinhaConfiguracaoFiscal& cfg);

struct TAjustesEmail {
    std::string From;
    std::string FromName;
    std::string Host;
    std::string Port;
    std::string Username;
    std::string Password;
    bool SetSSL = false;
    bool SetTLS = false;
};
TAjustesEmail AjustesEmail(const TLinhaConfiguracaoFiscal& cfg, const TLinhaEmpresaFiscal& empresa);

struct TAjustesNFe {
    // A company in Ceará: calls go through the MF-e Integrador.
    bool UsaIntegrador = false;
    std::string ChaveAcessoValidador;
    // Files.
    std::string PathNFe;  // also PathInu and PathEvento
    std::string PathSalvar;
    std::string PathSchemas;
    // General.
    std::string IdCSC;
    std::string CSC;
    // Certificate.
    std::string NumeroSerie;
    std::string Senha;
    // Web services.
    std::string UF;
    TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao;
    std::string ProxyHost;
    std::string ProxyPort;
    std::string ProxyUser;
    std::string ProxyPass;
    // Receipt: the ESC/POS one, or a system printer (no receipt printer for it).
    bool DANFeESCPOS = false;
    std::string Impressora;  // the system printer's name
    bool ImprimeEmUmaLinha = false;
    std::string PathPDF;
    std::string Logo;
    std::string Site;
    std::string Email;
};
TAjustesNFe AjustesNFe(const TLinhaConfiguracaoFiscal& cfg, const TLinhaEmpresaFiscal& empresa,
                       const TPastasFiscais& pastas);

struct TAjustesSAT {
    TSatModelo Modelo;
    std::string NomeDLL;
    // The MF-e model: calls go through the Integrador.
    bool UsaIntegrador = false;
    std::string ChaveAcessoValidador;
    // Config.
    int ide_numeroCaixa = 0;
    std::string ide_CNPJ;
    std::string emit_CNPJ;
    std::string emit_IE;
    std::string emit_IM;
    // None: the regime set before stays (a CRT other than 1, 2 or 3).
    std::optional<TpcnRegTrib> emit_cRegTrib;
    TpcnRegTribISSQN emit_cRegTribISSQN = TpcnRegTribISSQN::RTISSMicroempresaMunicipal;
    TpcnindRatISSQN emit_indRatISSQN = TpcnindRatISSQN::irSim;
    int PaginaDeCodigo = 0;
    bool EhUTF8 = false;
    double infCFe_versaoDadosEnt = 0.07;
    // ConfigArquivos: sales and cancellations saved, sent data not, by CNPJ
    // and month; the CF-e model written without indentation.
    bool SalvarCFe = true;
    bool SalvarCFeCanc = true;
    bool SalvarEnvio = false;
    bool SepararPorCNPJ = true;
    bool SepararPorMes = true;
    std::string PastaCFeVenda;  // also PastaCFeCancelamento
    std::string PastaEnvio;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    // Receipt: the ESC/POS one, or the report on a named printer.
    bool ExtratoESCPOS = false;
    bool ImprimeEmUmaLinha = false;
    std::string PrinterName;
    // The report's logo file, empty when neither file exists.
    std::string Logo;
};
TAjustesSAT AjustesSAT(const TLinhaConfiguracaoFiscal& cfg, const TLinhaEmpresaFiscal& empresa,
                       const TPastasFiscais& pastas, const std::string& pathApp, int numeroCaixa);

}  // namespace pdv

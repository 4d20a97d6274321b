/*
 * Sets up the fiscal components from the terminal's configuration and the company's data, prints
 * management texts and fills the CF-e of a stored sale. The rows are read into plain structures,
 * turned into settings by helper functions and then applied to the NFC-e, SAT, e-mail and printer
 * components. ConfigurarAplicativo chooses the NFC-e or the SAT path, and both renew the folders
 * and the Integrador flag. The SAT component is attached from outside and may be absent, so the
 * set-up tests it before use. PreencherCFe configures the SAT again before it reads the sale.
 */
#include "app/core/fiscal/nota_eletronica.h"

#include <stdexcept>

#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/erro_banco.h"
#include "app/core/fiscal/imprimir_spooler.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"

namespace pdv {

// Points to the module constructed last; it is null before the first one and after that one is
// destroyed.
TdtmNotaEletronica* dtmNotaEletronica = nullptr;

namespace {

std::string Texto(const TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsString(); }
// For columns stored protected: the plain text exists only in the structure being filled.
std::string Segredo(const TDataSet& ds, const char* campo) { return DesprotegerSegredo(Texto(ds, campo)); }
// An integer column as text, empty when null.
std::string NumeroTexto(const TDataSet& ds, const char* campo) {
    // Null and zero stay distinct: a null port gives an empty text, a stored 0 gives "0".
    const TField& f = ds.FieldByName(campo);
    return f.IsNull() ? std::string() : std::to_string(f.AsInteger());
}

}  // namespace

TdtmNotaEletronica::TdtmNotaEletronica(TConexao& conexao, TConfigIni& config)
    : TdtmNotaEletronica(conexao, nullptr, config) {}

TdtmNotaEletronica::TdtmNotaEletronica(TRepositorioVenda& vendas, TConfigIni& config)
    : TdtmNotaEletronica(vendas.Conexao(), &vendas, config) {}

// Both public constructors end here. Without a repository from the caller the module builds its
// own in FVendasProprio, and FVendas refers to whichever applies. Members are initialised in
// declaration order, so FVendasProprio has to be declared before FVendas.
TdtmNotaEletronica::TdtmNotaEletronica(TConexao& conexao, TRepositorioVenda* vendas, TConfigIni& config)
    : cdsNFe(conexao, "cdsNFe"),
      cdsNFeItem(conexao, "cdsNFeItem"),
      cdsNFePagto(conexao, "cdsNFePagto"),
      cdsConfiguracao(conexao, "cdsConfiguracao"),
      cdsEmpresa(conexao, "cdsEmpresa"),
      FConexao(conexao),
      FVendasProprio(vendas ? std::nullopt : std::make_optional<TRepositorioVenda>(conexao)),
      FVendas(vendas ? *vendas : *FVendasProprio),
      FConfig(config),
      FNumeracao(conexao, config) {
    VIVaMail1.SetName("VIVaMail1");
    VIVaMail1.Attempts = 3;
    VIVaMail1.DefaultCharset = TMailCharset::UTF_8;
    // The program hands its texts over in UTF-8, as it holds them.
    VIVaMail1.IDECharset = TMailCharset::UTF_8;

    VIVaPosPrinter1.SetName("VIVaPosPrinter1");
    VIVaPosPrinter1.ConfigQRCode.SetTipo(2);
    VIVaPosPrinter1.ConfigQRCode.SetLarguraModulo(4);
    VIVaPosPrinter1.ConfigQRCode.SetErrorLevel(0);

    VIVaNFeDANFeESCPOS1.SetName("VIVaNFeDANFeESCPOS1");
    // The receipt prints through this same printer object, so the port and model set later by
    // AplicarPosPrinter apply to it as well.
    VIVaNFeDANFeESCPOS1.DefinirPosPrinter(&VIVaPosPrinter1);
    VIVaNFeDANFeESCPOS1.NumCopias = 1;
    VIVaNFeDANFeESCPOS1.ViaConsumidor = true;
    VIVaNFeDANFeESCPOS1.ImprimirTotalLiquido = true;
    VIVaNFeDANFeESCPOS1.ImprimirDescPorc = false;
    VIVaNFeDANFeESCPOS1.ImprimeNomeFantasia = false;
    VIVaNFeDANFeESCPOS1.UsaCodigoEanImpressao = true;
    VIVaNFeDANFeESCPOS1.CasasDecimais.Set_qCom(2);
    VIVaNFeDANFeESCPOS1.CasasDecimais.Set_vUnCom(2);
    VIVaNFeDANFeESCPOS1.CasasDecimais._Mask_qCom = kMascaraDANFe;
    VIVaNFeDANFeESCPOS1.CasasDecimais._Mask_vUnCom = kMascaraDANFe;

    VIVaNFe1.SetName("VIVaNFe1");
    VIVaNFe1.SetMAIL(&VIVaMail1);
    VIVaNFe1.Configuracoes().Geral().ValidarDigest = false;
    VIVaNFe1.Configuracoes().Geral().VersaoQRCode = TpcnVersaoQrCode::veqr000;
    VIVaNFe1.Configuracoes().WebServices().QuebradeLinha = "|";
    // Both handlers capture this module, so they are valid only while it lives.
    VIVaNFe1.OnStatusChange = [this](TVIVaDFe&) { VIVaNFe1StatusChange(); };
    VIVaMail1.OnMailProcess = [this](const TVIVaMail&, TMailStatus status) { VIVaMail1MailProcess(status); };

    // The qualified name calls the free function, not the member PathApp. The folders must be set
    // here because DefinirSAT passes them on to the component.
    PastaInputIntegrador = pdv::PathApp() + "Integrador/Input/";
    PastaOutputIntegrador = pdv::PathApp() + "Integrador/Output/";

    // Only the SQL is assigned here; the queries are opened by the methods that need their rows.
    cdsNFe.SetSQL(TRepositorioVenda::kSqlNotaFiscal);
    cdsNFeItem.SetSQL(TRepositorioVenda::kSqlItens);
    cdsNFePagto.SetSQL(TRepositorioVenda::kSqlPagamentos);
    cdsConfiguracao.SetSQL(kSqlConfiguracao);
    cdsEmpresa.SetSQL(kSqlEmpresa);

    // The set-up leaves the port to the printer (ControlePorta false): it is
    // opened at the first print and stays open.
    ImprimirGerencialPosPrinter = [this](const std::string& texto) {
        if (!VIVaPosPrinter1.Ativo()) VIVaPosPrinter1.Ativar();
        VIVaPosPrinter1.Imprimir(texto, false, true, true, 1);
    };
    // Published as the last step, when the components and queries are set up.
    dtmNotaEletronica = this;
}

TdtmNotaEletronica::~TdtmNotaEletronica() {
    // The pointer is cleared only if it still names this module, so destroying an older one leaves
    // a newer one published.
    if (dtmNotaEletronica == this) dtmNotaEletronica = nullptr;
}

// The text is held in UTF-8 and converted at each call, so a later ConfigurarAplicativo takes
// effect at once. An "é" held as the bytes C3 A9 is returned as the single byte E9.
std::string TdtmNotaEletronica::VIVaSAT1GetcodigoDeAtivacao() const {
    return Utf8ParaWin1252(FSATChaveAtivacao);
}

std::string TdtmNotaEletronica::VIVaSAT1GetsignAC() const {
    return Utf8ParaWin1252(FSATAssinaturaDesenvolvedor);
}

// Null detaches the component. The later set-up calls then still work out the settings but have no
// device to apply them to.
void TdtmNotaEletronica::DefinirSAT(ISATNotaEletronica* sat) {
    FSAT = sat;
    if (FSAT) FSAT->IntegradorPastas(PastaInputIntegrador, PastaOutputIntegrador);
}

// ---- rows ----

void TdtmNotaEletronica::AbrirConfiguracao() {
    // Closed first so that Open runs the query again with this terminal's number and reads the
    // stored values afresh.
    cdsConfiguracao.Close();
    cdsConfiguracao.ParamByName("numero_caixa") = FConfig.Caixa().NumeroCaixa();
    cdsConfiguracao.Open();
}

std::optional<TLinhaConfiguracaoFiscal> TdtmNotaEletronica::LerConfiguracao() {
    // The guard is declared before the query is opened, so the query is closed on the empty
    // result, on the normal return and when a read raises. The caller gets copies and needs no
    // open query.
    TFecharAoSair fechar{cdsConfiguracao};
    AbrirConfiguracao();
    if (cdsConfiguracao.IsEmpty()) return std::nullopt;
    const TDataSet& d = cdsConfiguracao;
    TLinhaConfiguracaoFiscal c;
    c.TIPO_APLICATIVO = Texto(d, "TIPO_APLICATIVO");
    c.IMPRESSORA = Texto(d, "IMPRESSORA");
    c.LOGOMARCA = Texto(d, "LOGOMARCA");
    c.WEBSITE = Texto(d, "WEBSITE");
    c.EMAIL = Texto(d, "EMAIL");
    c.CERTIFICADO_NUMERO = Texto(d, "CERTIFICADO_NUMERO");
    // The passwords, the activation code, the NFC-e token number and the MF-e access key go
    // through Segredo. The other texts, the software house signature among them, are read as
    // stored.
    c.CERTIFICADO_SENHA = Segredo(d, "CERTIFICADO_SENHA");
    c.WS_TIPO_AMBIENTE = Texto(d, "WS_TIPO_AMBIENTE");
    c.WS_UF_DESTINO = Texto(d, "WS_UF_DESTINO");
    c.WS_PROXY_HOST = Texto(d, "WS_PROXY_HOST");
    c.WS_PROXY_PORTA = NumeroTexto(d, "WS_PROXY_PORTA");
    c.WS_PROXY_USUARIO = Texto(d, "WS_PROXY_USUARIO");
    c.WS_PROXY_SENHA = Segredo(d, "WS_PROXY_SENHA");
    c.SMTP_SERVIDOR = Texto(d, "SMTP_SERVIDOR");
    c.SMTP_PORTA = NumeroTexto(d, "SMTP_PORTA");
    c.SMTP_USUARIO = Texto(d, "SMTP_USUARIO");
    c.SMTP_SENHA = Segredo(d, "SMTP_SENHA");
    c.SMTP_SSL = Texto(d, "SMTP_SSL");
    c.SMTP_TLS = Texto(d, "SMTP_TLS");
    c.NFCE_TOKEN_ID = Texto(d, "NFCE_TOKEN_ID");
    c.NFCE_TOKEN_NUMERO = Segredo(d, "NFCE_TOKEN_NUMERO");
    c.IMP_MODELO = Texto(d, "IMP_MODELO");
    c.IMP_PORTA = Texto(d, "IMP_PORTA");
    c.IMP_VELOCIDADE = d.FieldByName("IMP_VELOCIDADE").AsInteger();
    c.IMP_UMA_LINHA = Texto(d, "IMP_UMA_LINHA");
    c.IMP_PAGINA_CODIGO = Texto(d, "IMP_PAGINA_CODIGO");
    c.SAT_MODELO = Texto(d, "SAT_MODELO");
    c.SAT_COD_ATIVACAO = Segredo(d, "SAT_COD_ATIVACAO");
    c.SAT_SH_CNPJ = Texto(d, "SAT_SH_CNPJ");
    c.SAT_SH_ASSINATURA = Texto(d, "SAT_SH_ASSINATURA");
    c.MFE_CHAVE_ACESSO = Segredo(d, "MFE_CHAVE_ACESSO");
    return c;
}

std::optional<TLinhaEmpresaFiscal> TdtmNotaEletronica::LerEmpresa() {
    // Works as in LerConfiguracao: the values are copied out, and no row gives an empty optional
    // for the caller to judge.
    TFecharAoSair fechar{cdsEmpresa};
    cdsEmpresa.Close();
    cdsEmpresa.Open();
    if (cdsEmpresa.IsEmpty()) return std::nullopt;
    const TDataSet& d = cdsEmpresa;
    TLinhaEmpresaFiscal e;
    e.CRT = d.FieldByName("CRT").AsInteger();
    e.NOME_FANTASIA = Texto(d, "NOME_FANTASIA");
    e.CNPJ = Texto(d, "CNPJ");
    e.IE = Texto(d, "IE");
    e.IM = Texto(d, "IM");
    e.CIDADE_NOME = Texto(d, "CIDADE_NOME");
    e.CIDADE_UF = Texto(d, "CIDADE_UF");
    return e;
}

// ---- set-up ----

void TdtmNotaEletronica::ConfigurarAplicativo() {
    const auto cfg = LerConfiguracao();
    // A missing row gives an empty type, which matches neither branch: no component is set up and
    // FTipoAplicativo keeps its value.
    const std::string tipo = cfg ? cfg->TIPO_APLICATIVO : std::string();
    if (tipo == "NFCE") {
        FTipoAplicativo = TTipoAplicativo::tpaNFce;
        ConfigurarNFe();
    } else if (tipo == "SAT") {
        FTipoAplicativo = TTipoAplicativo::tpaSAT;
        // The code and the signature are stored before ConfigurarSAT starts the component, because
        // the two SAT getters answer from these fields.
        FSATChaveAtivacao = cfg->SAT_COD_ATIVACAO;
        FSATAssinaturaDesenvolvedor = cfg->SAT_SH_ASSINATURA;
        ConfigurarSAT();
    }
    // Reached for every application type, provided the set-up above did not raise. Without a
    // company row the CNPJ becomes empty rather than keeping an older value.
    const auto empresa = LerEmpresa();
    FCNPJEstabelecimento = empresa ? empresa->CNPJ : std::string();
}

void TdtmNotaEletronica::ConfigurarPastas() {
    // The paths are worked out for the current day, so they are renewed whenever the SAT or NFC-e
    // set-up runs.
    FPastas = CalcularPastasFiscais(PathApp(), PathLog(), Hoje());
    // These folders are ensured before the components receive paths under the same set-up.
    for (const std::string* p : {&FPastas.PathPDF, &FPastas.PathArquivos, &FPastas.PathTmp})
        GarantirPasta(*p);
    VIVaPosPrinter1.ArqLOG = FPastas.ArqLogPosPrinter;
    if (FSAT) {
        FSAT->ArqLOG(FPastas.ArqLogSAT);
        FSAT->IntegradorArqLOG(FPastas.ArqLogIntegrador);
    }
}

void TdtmNotaEletronica::ConfigurarNFe() {
    // Both rows are required and read before anything is changed, so a missing one leaves the
    // component with its former settings.
    const auto empresa = LerEmpresa();
    if (!empresa) throw std::runtime_error("Dados da empresa não foram informados, favor corrigir!");
    const auto cfg = LerConfiguracao();
    if (!cfg) throw std::runtime_error("Configuração do aplicativo ainda não foi feita, favor corrigir!");

    // The MF-e routing follows the configuration: a changed company state
    // must not keep the calls on the Integrador until a restart.
    FUsaIntegradorCE = false;
    FChaveAcessoValidador.clear();
    VIVaNFe1.SetIntegrador(nullptr);
    // FPastas is an input of AjustesNFe, so the folders have to be renewed first.
    ConfigurarPastas();
    const TAjustesNFe a = AjustesNFe(*cfg, *empresa, FPastas);
    // The routing was cleared above, so it is switched on only when the present settings ask for
    // it.
    if (a.UsaIntegrador) {
        VIVaNFe1.SetIntegrador(FIntegrador);
        FUsaIntegradorCE = true;
        FChaveAcessoValidador = a.ChaveAcessoValidador;
    }

    auto& conf = VIVaNFe1.Configuracoes();
    auto& arq = conf.Arquivos();
    arq.AdicionarLiteral = true;
    arq.EmissaoPathNFe = true;
    arq.SetSepararPorMes(true);
    arq.SepararPorCNPJ = true;
    arq.SepararPorModelo = true;
    arq.Salvar = true;
    // Notes, number voiding and events share one base folder; the separation by month, CNPJ and
    // model is left to the component.
    arq.PathNFe = a.PathNFe;
    arq.PathInu = a.PathNFe;
    arq.PathEvento = a.PathNFe;
    arq.SetPathSalvar(a.PathSalvar);
    arq.SetPathSchemas(a.PathSchemas);

    auto& geral = conf.Geral();
    geral.FormaEmissao = TpcnTipoEmissao::teNormal;
    geral.Salvar = true;
    geral.DefinirModeloDF(TpcnModeloDF::moNFCe);
    geral.DefinirVersaoDF(TpcnVersaoDF::ve400);
    geral.DefinirIdCSC(a.IdCSC);
    geral.DefinirCSC(a.CSC);
    geral.SetSSLLib(TSSLLib::libWinCrypt);
    geral.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    auto& ws = conf.WebServices();
    ws.SetSSLType(TSSLType::LT_TLSv1_2);
    geral.ExibirErroSchema = false;
    geral.SetFormatoAlerta(kFormatoAlertaNFe);

    conf.Certificados().SetNumeroSerie(a.NumeroSerie);
    conf.Certificados().SetSenha(a.Senha);

    // Document times carry the offset of the company's state, not the
    // machine's, also in the QR code.
    ws.TimeZoneConf.DefinirModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    // TimeOutWebServices is read at this point, so a change to it reaches the component at the
    // next set-up.
    ws.SetTimeOut(TimeOutWebServices);
    ws.AguardarConsultaRet = 5000;
    ws.SetIntervaloTentativas(3000);
    ws.SetTentativas(10);
    ws.AjustaAguardaConsultaRet = true;
    ws.SetUF(a.UF);
    ws.Visualizar = false;
    ws.Ambiente = a.Ambiente;
    ws.SetProxyHost(a.ProxyHost);
    ws.SetProxyPort(a.ProxyPort);
    ws.SetProxyUser(a.ProxyUser);
    ws.SetProxyPass(a.ProxyPass);

    // No report-style NFC-e receipt exists here: a system printer leaves the
    // component without a receipt, and issuing refuses such a terminal.
    FImpressoraNFCeSuportada = a.DANFeESCPOS;
    if (a.DANFeESCPOS) {
        // The receipt object is linked before the block below asks for DANFE(), which then applies
        // the common settings to it.
        VIVaNFe1.DefinirDANFE(&VIVaNFeDANFeESCPOS1);
        VIVaNFeDANFeESCPOS1.ImprimeEmUmaLinha = a.ImprimeEmUmaLinha;
        VIVaNFeDANFeESCPOS1.ImprimeDescAcrescItem = true;
        ConfigurarPosPrinter();
    } else {
        VIVaNFe1.DefinirDANFE(nullptr);
    }
    // With a system printer the link is null, and the receipt settings are skipped.
    if (TVIVaNFeDANFEClass* danfe = VIVaNFe1.DANFE()) {
        danfe->DefinirPathPDF(a.PathPDF);
        danfe->TipoDANFE = TpcnTipoImpressao::tiNFCe;
        danfe->Sistema = std::string(kSistema);
        danfe->Logo = a.Logo;
        danfe->Site = a.Site;
        danfe->Email = a.Email;
        danfe->MostrarPreview = danfe->Impressora.empty();
    }
    ConfigurarEmail();
}

void TdtmNotaEletronica::ConfigurarEmail() {
    const auto cfg = LerConfiguracao();
    const auto empresa = LerEmpresa();
    // Missing rows are replaced by default structures, so the e-mail set-up raises no error of its
    // own for them. The callers that need those rows check them before coming here.
    const TAjustesEmail a =
        AjustesEmail(cfg.value_or(TLinhaConfiguracaoFiscal()), empresa.value_or(TLinhaEmpresaFiscal()));
    VIVaMail1.IsHTML = false;
    VIVaMail1.From = a.From;
    VIVaMail1.FromName = a.FromName;
    VIVaMail1.Host = a.Host;
    VIVaMail1.Port = a.Port;
    VIVaMail1.Username = a.Username;
    VIVaMail1.Password = a.Password;
    VIVaMail1.SetSSL = a.SetSSL;
    VIVaMail1.SetTLS = a.SetTLS;
}

void TdtmNotaEletronica::ConfigurarPosPrinter() {
    const auto cfg = LerConfiguracao();
    // Without a configuration row the printer gets the settings that a blank row would give.
    AplicarPosPrinter(AjustesPosPrinter(cfg.value_or(TLinhaConfiguracaoFiscal())));
}

void TdtmNotaEletronica::AplicarPosPrinter(const TAjustesPosPrinter& a) {
    TVIVaPosPrinter& p = VIVaPosPrinter1;
    // The component does not manage the port itself: it is opened at the first management print,
    // and closed here when the port changes.
    p.ControlePorta = false;
    p.CortaPapel = true;
    // An unrecognised model falls back to the plain text model instead of stopping the set-up.
    p.SetModelo(a.Modelo.value_or(TVIVaPosPrinterModelo::ppTexto));
    // The port of an open device cannot change: close it first.
    if (p.Ativo() && p.Porta() != a.Porta) p.Desativar();
    p.SetPorta(a.Porta);
    p.Device().SetBaud(a.Baud);
    // Ten seconds, given in milliseconds.
    p.Device().SetTimeOutMilissegundos(10000);
    // The printer takes a value outside its code pages as "no code page".
    p.PaginaDeCodigo = a.PaginaDeCodigo.value_or(static_cast<TVIVaPosPaginaCodigo>(-1));
    p.SetIgnorarTags(false);
    p.LinhasBuffer = 5;
    p.LinhasEntreCupons = 7;
}

void TdtmNotaEletronica::ConfigurarSAT() {
    // The folders come first because AjustesSAT takes its paths from FPastas. The two rows are
    // then checked before the SAT is stopped, so a missing one does not leave a working device
    // shut down.
    ConfigurarPastas();
    const auto cfg = LerConfiguracao();
    if (!cfg) throw std::runtime_error("Módulo DF-e ainda não foi configurado, impossível continuar!");
    const auto empresa = LerEmpresa();
    if (!empresa) throw std::runtime_error("Dados da empresa não foram configurados, impossível continuar!");
    const TAjustesSAT a = AjustesSAT(*cfg, *empresa, FPastas, PathApp(), FConfig.Caixa().NumeroCaixa());

    ConfigurarEmail();
    if (FSAT) {
        FSAT->MAIL(&VIVaMail1);
        // The component refuses a model change while started.
        FSAT->DesInicializar();
    }
    // Cleared and then set from the current settings, also without a component, since
    // UsaIntegradorCE is asked by the CF-e list as well.
    FUsaIntegradorCE = false;
    FChaveAcessoValidador.clear();
    if (FSAT) FSAT->Integrador(false);
    if (a.UsaIntegrador) {
        if (FSAT) FSAT->Integrador(true);
        FUsaIntegradorCE = true;
        FChaveAcessoValidador = a.ChaveAcessoValidador;
    }
    if (FSAT) {
        // The model, library and settings are handed over between the stop above and Inicializar,
        // which starts the device with them. Moving the start earlier would run it on the previous
        // settings.
        FSAT->Modelo(a.Modelo.Tipo);
        FSAT->NomeDLL(a.NomeDLL);
        FSAT->Config(a);
        FSAT->ConfigArquivos(a);
        FSAT->Inicializar();
    }
    // The receipt output follows the configured printer: a system printer by name, or the shared
    // ESC/POS printer, which then needs its own set-up too.
    if (!a.ExtratoESCPOS) {
        if (FSAT) FSAT->ExtratoFortes(a.PrinterName, a.Logo);
    } else {
        if (FSAT) FSAT->ExtratoESCPOS(VIVaPosPrinter1, a.ImprimeEmUmaLinha);
        ConfigurarPosPrinter();
    }
    if (FSAT) FSAT->LimparSoftwareHouseSite();
}

// ---- routines ----

std::string TdtmNotaEletronica::PathApp() { return GarantirPasta(pdv::PathApp()); }

// "LOG" is appended without a separator, so the path from PathApp has to end in one.
std::string TdtmNotaEletronica::PathLog() { return GarantirPasta(PathApp() + "LOG"); }

std::string TdtmNotaEletronica::GetGUID() { return NovoGUID(); }

// ---- management printing ----

void TdtmNotaEletronica::ImprimirGerencial(const std::vector<std::string>& ATexto) {
    // The printer name is copied and the query closed by the inner block, before any printing
    // starts. With no configuration row the name stays empty and the text goes to the spooler.
    std::string impressora;
    {
        TFecharAoSair fechar{cdsConfiguracao};
        AbrirConfiguracao();
        if (!cdsConfiguracao.IsEmpty()) impressora = cdsConfiguracao.FieldByName("IMPRESSORA").AsString();
    }
    if (impressora == kImpressoraESCPOS) {
        // The print step is a replaceable function, so it may have been left empty; that is
        // reported here instead of failing inside the call.
        if (!ImprimirGerencialPosPrinter)
            throw std::runtime_error("A impressora ESC/POS do terminal não está ligada ao módulo fiscal!");
        ImprimirGerencialPosPrinter(JuntarTexto(ATexto, "\r\n"));
    } else {
        // The empty name makes the spooler use its default destination. The configured name only
        // decides between the two ways of printing.
        ImprimirSpooler(ATexto, "");
    }
}

// ---- the CF-e of a sale ----

TVIVaSAT& TdtmNotaEletronica::VIVaSAT1() {
    // For callers that cannot go on without a device, unlike the set-up methods, which skip their
    // SAT steps when it is absent.
    if (!FSAT) throw std::runtime_error("Componente SAT não associado ao módulo fiscal");
    return FSAT->VIVaSAT();
}

void TdtmNotaEletronica::PreencherCFe(int ASerie, int ANumero) {
    // The device is set up again before filling, since the tax regime tested further down comes
    // from its configuration. This also raises early when the configuration or company row is
    // missing.
    ConfigurarSAT();
    TVIVaSAT& sat = VIVaSAT1();
    // The three queries share the same key. They are closed before it is bound, so the Open calls
    // below read this sale and not the one filled before.
    for (TQuery* q : {&cdsNFe, &cdsNFeItem, &cdsNFePagto}) {
        q->Close();
        q->ParamByName("SERIE") = ASerie;
        q->ParamByName("NUMERO") = ANumero;
    }
    TFecharAoSair fecharVenda{cdsNFe};
    cdsNFe.Open();
    // The key is shown padded: number 12 of series 1 appears as "000000012 / 001". The check comes
    // before InicializaCFe, so an unknown sale does not clear the CF-e already in the component.
    if (cdsNFe.IsEmpty())
        throw EDatabaseError("Nota fiscal número \"" + Int64ComZeros(ANumero, 9) + " / " +
                             Int64ComZeros(ASerie, 3) + "\" não foi encontrada, verifique.");
    // These guards close the queries on every way out, including the exceptions raised for an
    // invalid tax code in the middle of the items.
    TFecharAoSair fecharItens{cdsNFeItem};
    TFecharAoSair fecharPagamentos{cdsNFePagto};
    cdsNFeItem.Open();
    cdsNFePagto.Open();

    sat.InicializaCFe();
    pcnCFe::TCFe& cfe = sat.CFe();
    cfe.ide.numeroCaixa = FConfig.Caixa().NumeroCaixa();
    cfe.Dest.CNPJCPF = cdsNFe.FieldByName("PESSOA_CNPJ_CPF").AsString();
    cfe.Dest.xNome = cdsNFe.FieldByName("PESSOA_NOME").AsString();
    cfe.Entrega.Clear();

    // The regime decides which tax code an item carries, so it is read once for the whole sale.
    const bool regimeNormal = sat.Config().emit_cRegTrib == TpcnRegTrib::RTRegimeNormal;
    const auto texto = [this](const char* campo) { return cdsNFeItem.FieldByName(campo).AsString(); };
    const auto valor = [this](const char* campo) { return cdsNFeItem.FieldByName(campo).AsCurrency(); };
    // A rate in percent with two decimals as a fraction with four, exactly.
    const auto fracao = [](const Currency& percentual) { return Currency::FromRaw(percentual.Raw() / 100); };
    Currency descontoItens;
    int contador = 0;
    for (cdsNFeItem.First(); !cdsNFeItem.Eof(); cdsNFeItem.Next()) {
        const std::string item = "\"" + texto("ID_PRODUTO") + " - " + texto("DESCRICAO") + "\"";
        pcnCFe::TDetCollectionItem& det = cfe.Det.Add();
        // Items are numbered from 1 in the order the query returns them.
        det.nItem = ++contador;
        pcnCFe::TProd& p = det.Prod;
        p.cProd = texto("CodigoBrivo");
        p.cEAN.clear();
        p.xProd = texto("DESCRICAO");
        p.NCM = texto("NCM");
        p.CFOP = std::to_string(cdsNFeItem.FieldByName("CFOP").AsInteger());
        p.uCom = texto("UND");
        // Tells the component to truncate the item's value instead of rounding it.
        p.indRegra = TpcnindRegra::irTruncamento;
        p.qCom = valor("QUANTIDADE");
        p.vUnCom = cdsNFeItem.FieldByName("VL_UNITARIO").AsDecimal10();
        p.vDesc = valor("VL_DESCONTO");
        p.vOutro = valor("VL_OUTROS");
        p.CEST.clear();
        det.infAdProd.clear();
        // Summed for the subtotal after the loop: a header discount of 10.00 with item discounts
        // of 3.00 and 2.00 leaves 5.00 for the subtotal.
        descontoItens = descontoItens + p.vDesc;

        pcnCFe::TImposto& imp = det.Imposto;
        bool ok = false;
        const int origem = cdsNFeItem.FieldByName("ORIGEM").AsInteger();
        // The converter reports through ok whether it knew the code. An unknown one raises with
        // the item's name, so the user can find the product to correct.
        imp.ICMS.orig = TextoParaOrigemMercadoria(ok, std::to_string(origem));
        if (!ok)
            throw std::runtime_error("Código origem \"" + std::to_string(origem) +
                                     "\" inválida para o item " + item);
        const std::string cst = texto("CST");
        // The CST column is read as a CST in the normal regime and as a CSOSN otherwise. The ICMS
        // rate is filled only in the first case.
        if (regimeNormal) {
            imp.ICMS.CST = TextoParaCSTIcms(ok, cst);
            if (!ok) throw std::runtime_error("Código do CST \"" + cst + "\" inválido para o item " + item);
            imp.ICMS.pICMS = valor("ICMS_ALIQUOTA");
        } else {
            imp.ICMS.CSOSN = TextoParaCSOSNIcms(ok, cst);
            if (!ok) throw std::runtime_error("Código do CSOSN \"" + cst + "\" inválido para o item " + item);
        }

        // Decided once for PIS and COFINS, so the two cannot differ. Outside the normal regime
        // both take code 49 and the item's own PIS and COFINS codes are not read.
        const bool cst49 = imp.ICMS.CSOSN == TpcnCSOSNIcms::csosn500 || !regimeNormal;
        if (cst49) {
            imp.PIS.CST = TpcnCstPis::pis49;
        } else {
            imp.PIS.CST = TextoParaCstPis(ok, texto("PIS_CST"));
            if (!ok)
                throw std::runtime_error("Código CST do Pis \"" +
                                         std::to_string(cdsNFeItem.FieldByName("PIS_CST").AsInteger()) +
                                         "\" inválido para o item " + item);
        }
        const Currency aliquotaPis = valor("PIS_ALIQUOTA");
        // Without a positive rate both the base and the rate are zero, whatever base the row
        // holds.
        imp.PIS.vBC = aliquotaPis > Currency() ? valor("PIS_VBASE") : Currency();
        // A rate of 1.65 is held as 16500 ten-thousandths; divided by 100 it becomes 165, which is
        // 0.0165.
        imp.PIS.pPIS = aliquotaPis > Currency() ? fracao(aliquotaPis) : Currency();
        imp.PIS.qBCProd = imp.PIS.vAliqProd = Currency();

        if (cst49) {
            imp.COFINS.CST = TpcnCstCofins::cof49;
        } else {
            imp.COFINS.CST = TextoParaCstCofins(ok, texto("COFINS_CST"));
            if (!ok)
                throw std::runtime_error("Código CST do Cofins \"" +
                                         std::to_string(cdsNFeItem.FieldByName("COFINS_CST").AsInteger()) +
                                         "\" inválido para o item " + item);
        }
        // Same rule as for PIS: a rate of 3.00 becomes 0.0300, and a zero rate also clears the
        // base.
        const Currency aliquotaCofins = valor("COFINS_ALIQUOTA");
        imp.COFINS.vBC = aliquotaCofins > Currency() ? valor("COFINS_VBASE") : Currency();
        imp.COFINS.pCOFINS = aliquotaCofins > Currency() ? fracao(aliquotaCofins) : Currency();
        imp.COFINS.vAliqProd = imp.COFINS.qBCProd = Currency();

        // The item's approximate tax is the sum of its federal, state and municipal parts.
        imp.vItem12741 = valor("IN_VL_FEDERAL") + valor("IN_VL_ESTADUAL") + valor("IN_VL_MUNICIPAL");
    }

    // The header's discount holds the items' own discounts too: only the
    // rest is the subtotal's, or the CF-e would count them twice.
    cfe.Total.DescAcrEntr.vDescSubtot = cdsNFe.FieldByName("VL_DESCONTO").AsCurrency() - descontoItens;
    // The total comes from the sale's header and is not summed from the items, so any difference
    // between the two is carried into the CF-e.
    cfe.Total.vCFeLei12741 = cdsNFe.FieldByName("VL_IN_FEDERAL").AsCurrency() +
                             cdsNFe.FieldByName("VL_IN_ESTADUAL").AsCurrency() +
                             cdsNFe.FieldByName("VL_IN_MUNICIPAL").AsCurrency();

    for (cdsNFePagto.First(); !cdsNFePagto.Eof(); cdsNFePagto.Next()) {
        pcnCFe::TMPCollectionItem& mp = cfe.Pagto.Add();
        mp.vMP = cdsNFePagto.FieldByName("VALOR").AsCurrency();
        bool ok = false;
        // The code is padded to two digits before the lookup, so 1 is searched as "01". An unknown
        // one becomes "others" instead of raising, so an unmapped payment method does not stop the
        // sale as an invalid item code does.
        mp.cMP = TextoParaCodigoMP(ok, Int64ComZeros(cdsNFePagto.FieldByName("ID_SAT").AsInteger(), 2));
        if (!ok) mp.cMP = TpcnCodigoMP::mpOutros;
    }
}

}  // namespace pdv

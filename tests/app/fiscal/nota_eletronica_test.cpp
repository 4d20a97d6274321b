// The fiscal data module's set-up on a real database: the configuration and
// company rows of one terminal turned into the settings of the real NF-e,
// receipt-printer and e-mail components, the SAT half against a recording
// stand-in, missing rows, secrets, the certificate, folders and printing.
#include "app/core/fiscal/nota_eletronica.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "app/core/aplicacao/inicializacao.h"
#include "app/core/dados/query.h"
#include "app/core/fiscal/nota_eletronica_venda.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "sat/viva_sat.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// The number goes both to ConfigTeste and into the NUMERO_CAIXA column of the row that Terminal()
// writes, and the SAT case expects it back as ide_numeroCaixa. The two uses must stay equal, or
// the row and the configured terminal no longer belong together.
constexpr int kCaixa = 3;
// IBGE city codes, whose first two digits are the state: 3550308 lies in 35 (SP) and 2304400 in 23
// (CE). The state is what switches the Integrador routing in these tests, and the dataset test
// expects 35 and 23 back.
constexpr int kSaoPaulo = 3550308;
constexpr int kFortaleza = 2304400;

// Records the SAT operations in their order, and keeps what they were given.
class TSATGravador : public ISATNotaEletronica {
  public:
    // Tests compare this list as a whole, so adding, dropping or moving a SAT operation in the
    // module means changing the expected lists too. A test that wants one set-up alone clears it
    // just before the call.
    std::vector<std::string> Chamadas;
    std::string PastaInput, PastaOutput, ArqLogIntegrador, ArqLog, NomeDll, PrinterName, Logo;
    TVIVaMail* Mail = nullptr;
    bool IntegradorLigado = false;
    TVIVaSATModelo ModeloSAT = TVIVaSATModelo::satNenhum;
    // An optional, so that "Config was not called" differs from "Config was called with default
    // values"; the checks assert that it holds something before they read it.
    std::optional<TAjustesSAT> UltimoConfig;
    // As the component's Config: a regime not given stays.
    TpcnRegTrib Regime = TpcnRegTrib::RTSimplesNacional;
    // A borrowed pointer, like Mail: the recorder keeps the address it was given, so that a test
    // can check it is the module's own printer. It stays null until ExtratoESCPOS is called, as
    // happens with a report receipt.
    TVIVaPosPrinter* Impressora = nullptr;
    bool UmaLinha = false;

    void IntegradorPastas(const std::string& in, const std::string& out) override {
        Chamadas.push_back("IntegradorPastas");
        PastaInput = in;
        PastaOutput = out;
    }
    void IntegradorArqLOG(const std::string& a) override {
        Chamadas.push_back("IntegradorArqLOG");
        ArqLogIntegrador = a;
    }
    void ArqLOG(const std::string& a) override {
        Chamadas.push_back("ArqLOG");
        ArqLog = a;
    }
    void MAIL(TVIVaMail* m) override {
        Chamadas.push_back("MAIL");
        Mail = m;
    }
    void DesInicializar() override { Chamadas.push_back("DesInicializar"); }
    // On and off leave different texts in the log, so an expected list also pins the value passed:
    // the plain SAT set-up has to switch the Integrador off explicitly, not just leave the call
    // out.
    void Integrador(bool ligado) override {
        Chamadas.push_back(ligado ? "Integrador(ligado)" : "Integrador(nenhum)");
        IntegradorLigado = ligado;
    }
    void Modelo(TVIVaSATModelo m) override {
        Chamadas.push_back("Modelo");
        ModeloSAT = m;
    }
    void NomeDLL(const std::string& n) override {
        Chamadas.push_back("NomeDLL");
        NomeDll = n;
    }
    // Regime changes just when the settings carry one, then goes into the real component's
    // configuration, where the filling of the CF-e can find it. After a company with CRT 3,
    // settings without a regime leave RTRegimeNormal in place; resetting it here would break the
    // carry-over test.
    void Config(const TAjustesSAT& a) override {
        Chamadas.push_back("Config");
        UltimoConfig = a;
        if (a.emit_cRegTrib) Regime = *a.emit_cRegTrib;
        SAT->Config().emit_cRegTrib = Regime;
    }
    void ConfigArquivos(const TAjustesSAT&) override { Chamadas.push_back("ConfigArquivos"); }
    void Inicializar() override { Chamadas.push_back("Inicializar"); }
    void ExtratoESCPOS(TVIVaPosPrinter& p, bool umaLinha) override {
        Chamadas.push_back("ExtratoESCPOS");
        Impressora = &p;
        UmaLinha = umaLinha;
    }
    void ExtratoFortes(const std::string& nome, const std::string& logo) override {
        Chamadas.push_back("ExtratoFortes");
        PrinterName = nome;
        Logo = logo;
    }
    void LimparSoftwareHouseSite() override { Chamadas.push_back("LimparSoftwareHouseSite"); }
    // Hands out the real component, so PreencherCFe writes into the same object that
    // CFeVendaTeste::CFe() reads. Since it is held by a shared_ptr, assigning a new TSATGravador
    // swaps in a fresh component together with an empty log.
    TVIVaSAT& VIVaSAT() override { return *SAT; }
    // The component whose CF-e the sale fills (no device).
    std::shared_ptr<TVIVaSAT> SAT = std::make_shared<TVIVaSAT>();
};

// An Integrador client that only stands there to be linked.
class TIntegradorParado : public TDFeIntegrador {
  public:
    void Clear() override {}
    std::vector<std::string>& Parametros() override { return FParametros; }
    // Sends nothing and answers with empty text. The tests need just the object's address, to see
    // whether the NF-e component was linked to it or unlinked again.
    std::string Enviar(bool) override { return {}; }
    const std::vector<std::string>& Respostas() const override { return FRespostas; }

  private:
    std::vector<std::string> FParametros, FRespostas;
};

// The columns of the terminal's row; secrets are given clear and stored
// protected unless a test says otherwise.
using TColunas = std::map<std::string, std::optional<std::string>>;

// Used twice: Terminal() protects these columns before storing them, and the secrets test searches
// the terminal's files for their clear values. A new secret column has to be added here as well,
// or it is stored clear and left out of that search.
const char* const kSecretos[] = {"CERTIFICADO_SENHA", "WS_PROXY_SENHA",   "SMTP_SENHA",
                                 "NFCE_TOKEN_NUMERO", "SAT_COD_ATIVACAO", "MFE_CHAVE_ACESSO"};

// The secrets all differ from one another, so two columns read in the wrong place would show up.
// WS_TENTATIVAS holds 77 while the mapping test expects 10 attempts, which proves that this column
// is not the source of the value.
TColunas ColunasBase() {
    return {
        {"TIPO_APLICATIVO", "NFCE"},
        {"IMPRESSORA", "ESCPOS (COMUNICAÇÃO DIRETA)"},
        {"LOGOMARCA", "/opt/logo.png"},
        {"WEBSITE", "www.loja.example"},
        {"EMAIL", "nfce@loja.example"},
        {"CERTIFICADO_NUMERO", "0A1B2C"},
        {"CERTIFICADO_SENHA", "senha-do-certificado-1"},
        {"WS_TIPO_AMBIENTE", "H"},
        {"WS_UF_DESTINO", "SP"},
        {"WS_PROXY_HOST", "proxy.loja.example"},
        {"WS_PROXY_PORTA", "3128"},
        {"WS_PROXY_USUARIO", "proxyuser"},
        {"WS_PROXY_SENHA", "senha-do-proxy-2"},
        {"WS_TIMEOUT", "99999"},
        {"WS_TENTATIVAS", "77"},
        {"SMTP_SERVIDOR", "smtp.loja.example"},
        {"SMTP_PORTA", "587"},
        {"SMTP_USUARIO", "smtpuser"},
        {"SMTP_SENHA", "senha-do-smtp-3"},
        {"SMTP_SSL", "N"},
        {"SMTP_TLS", "S"},
        {"NFCE_TOKEN_ID", "000002"},
        {"NFCE_TOKEN_NUMERO", "CSC-SECRETO-4"},
        {"IMP_MODELO", "ppEscPosEpson"},
        {"IMP_PORTA", "COM3"},
        {"IMP_VELOCIDADE", "19200"},
        {"IMP_UMA_LINHA", "S"},
        {"IMP_PAGINA_CODIGO", "pc860"},
        {"SAT_MODELO", "Emulador"},
        {"SAT_COD_ATIVACAO", "ativacao-sat-5"},
        {"SAT_SH_CNPJ", "16716114000172"},
        {"SAT_SH_ASSINATURA", "ASSINATURA-AC"},
        {"MFE_CHAVE_ACESSO", "chave-validador-6"},
    };
}

// Members are destroyed in reverse order of declaration: nota goes before the connection and the
// configuration it was built from, and relogioInstalado goes before the clock it was given. Keep
// that order when adding members.
struct NotaEletronicaTeste : ::testing::Test {
    TestDatabase db;
    std::unique_ptr<ConfigTeste> cfg;
    std::unique_ptr<TConexaoTeste> con;
    std::unique_ptr<TdtmNotaEletronica> nota;
    TRelogioTeste relogio{EncodeDateTime(2026, 3, 9, 10, 0, 0)};
    std::unique_ptr<TRelogioInstalado> relogioInstalado;
    TSATGravador sat;
    TIntegradorParado integrador;

    // The order matters: the schema must exist before rows are written, and the test clock is
    // installed before the module is built, so dated log names come out as 20260309. The rows are
    // in place before a test asks for a set-up.
    void SetUp() override {
        db.LoadSchema(false);
        cfg = std::make_unique<ConfigTeste>(db, "", "", kCaixa);
        con = std::make_unique<TConexaoTeste>(db);
        relogioInstalado = std::make_unique<TRelogioInstalado>(relogio);
        Empresa(1, kSaoPaulo);
        Terminal(ColunasBase());
        nota = std::make_unique<TdtmNotaEletronica>(*con, *cfg->ini);
        nota->TimeOutWebServices = 1000;
        // Handing over the recorder already makes the module call IntegradorPastas on it. That is
        // why the folder call heads the list in the mapping test, yet is missing where a test
        // clears the list before ConfigurarSAT.
        nota->DefinirSAT(&sat);
        nota->DefinirIntegrador(&integrador);
    }

    // Ends with the path separator, so expected paths are formed by plain joining, as in App() +
    // "LOG/".
    std::string App() const { return IncluirBarra(cfg->dir.str()); }

    // Replaces the company but keeps ID_EMPRESA 1, the id the sale rows refer to, so a test may
    // change the regime or the city after a sale has been stored. A set-up that has already run
    // doesn't notice until it is run again.
    void Empresa(int crt, int cidade) {
        db.Exec("delete from TB_EMPRESA");
        TQuery q(*con);
        q.SetSQL(
            "insert into TB_EMPRESA (ID_EMPRESA, CRT, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, IE, IM, CIDADE) "
            "values (1, :crt, 'LOJA TESTE LTDA', 'LOJA AÇAÍ', '27418596000109', '110120231018', '40512345', "
            ":cidade)");
        q.ParamByName("crt") = crt;
        q.ParamByName("cidade") = cidade;
        q.ExecSQL();
    }

    // Replaces the terminal's row; `protegidos` stores the secrets protected.
    void Terminal(const TColunas& colunas, bool protegidos = true) {
        // The old row goes first, so one configuration row exists at a time and no column value
        // survives from an earlier call. Columns not in the map are not named in the insert and
        // take the table's default.
        db.Exec("delete from TB_CONFIGURACAO");
        // The column list and the parameter list grow side by side from the same map. With just
        // IMP_PORTA given they become "NUMERO_CAIXA, IMP_PORTA" and ":NUMERO_CAIXA, :IMP_PORTA".
        // Names are joined into the SQL as text, while values go through parameters.
        std::string nomes = "NUMERO_CAIXA", valores = ":NUMERO_CAIXA";
        for (const auto& [c, v] : colunas) {
            nomes += ", " + c;
            valores += ", :" + c;
        }
        TQuery q(*con);
        q.SetSQL("insert into TB_CONFIGURACAO (" + nomes + ") values (" + valores + ")");
        q.ParamByName("NUMERO_CAIXA") = kCaixa;
        for (const auto& [c, v] : colunas) {
            bool secreto = false;
            // The comparison is by text, because c is a std::string and s a plain C string.
            for (const char* s : kSecretos) secreto = secreto || c == s;
            // An empty optional is stored as NULL, which is not the same as storing "". The
            // application type test uses both.
            if (!v)
                q.ParamByName(c).Clear();
            else
                q.ParamByName(c) = secreto && protegidos ? ProtegerSegredo(*v) : *v;
        }
        q.ExecSQL();
    }

    // Starts from ColunasBase() on each call, so changes from an earlier call are not kept: a test
    // that needs two changes must give both together. A braced list picks this overload, a ready
    // TColunas the other one. Secrets are stored protected here.
    void Terminal(std::initializer_list<std::pair<const std::string, std::optional<std::string>>> mudancas) {
        TColunas c = ColunasBase();
        for (const auto& [k, v] : mudancas) c[k] = v;
        Terminal(c);
    }

    // Looks the component up through nota at the time of the call, so it stays right after a test
    // replaces the module. A reference kept from an earlier call would dangle after nota.reset().
    TConfiguracoesNFe& Conf() { return nota->VIVaNFe1.Configuracoes(); }
};

// ---- the mapping table -----------------------------------------------------

struct CasoMapeamento {
    const char* nome;
    // Laid over ColunasBase() by the loop, so a case names just the columns that differ from the
    // standard terminal. An empty map means the standard terminal itself.
    TColunas mudancas;
    int crt = 1;
    int cidade = kSaoPaulo;
    // Receives the fixture instead of capturing the module, because the loop builds a new module
    // after the table has been made. The check thus reads the nota and the recorder of its own
    // case.
    std::function<void(NotaEletronicaTeste&)> confere;
};

TEST_F(NotaEletronicaTeste, MappingTable) {
    using TA = TTipoAplicativo;
    // The maker's name serves as the folder under SAT_DLL. The same path is expected when the row
    // says "eMULADOR", so the spelling in the path must not be copied from the row, which would
    // matter on file systems that tell case apart.
    const std::string esperadoDll = App() + "SAT_DLL/Emulador/SAT.so";
    const CasoMapeamento casos[] = {
        {"NFCE",
         {},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             auto& n = *t.nota;
             EXPECT_EQ(n.TipoAplicativo(), TA::tpaNFce);
             auto& c = t.Conf();
             EXPECT_EQ(c.Geral().ModeloDF(), TpcnModeloDF::moNFCe);
             EXPECT_EQ(c.Geral().VersaoDF(), TpcnVersaoDF::ve400);
             EXPECT_EQ(c.Geral().IdCSC(), "000002");
             EXPECT_EQ(c.Geral().CSC(), "CSC-SECRETO-4");
             EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libWinCrypt);
             EXPECT_EQ(c.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
             EXPECT_EQ(c.Geral().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
             EXPECT_EQ(c.Geral().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
             EXPECT_FALSE(c.Geral().ExibirErroSchema);
             EXPECT_FALSE(c.Geral().ValidarDigest);
             EXPECT_EQ(c.Geral().FormatoAlerta(), "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
             EXPECT_EQ(c.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
             EXPECT_EQ(c.WebServices().UF(), "SP");
             // The letter H in WS_TIPO_AMBIENTE gives the test environment; the two cases further
             // down cover P and p.
             EXPECT_EQ(c.WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
             // The fixed web-service values, whatever the columns say.
             EXPECT_EQ(c.WebServices().Tentativas(), 10);
             EXPECT_EQ(c.WebServices().IntervaloTentativas(), 3000u);
             EXPECT_EQ(c.WebServices().AguardarConsultaRet, 5000u);
             EXPECT_TRUE(c.WebServices().AjustaAguardaConsultaRet);
             EXPECT_EQ(c.WebServices().ProxyHost(), "proxy.loja.example");
             EXPECT_EQ(c.WebServices().ProxyPort(), "3128");
             EXPECT_EQ(c.WebServices().ProxyUser(), "proxyuser");
             EXPECT_EQ(c.WebServices().ProxyPass(), "senha-do-proxy-2");
             EXPECT_EQ(c.WebServices().QuebradeLinha, "|");
             EXPECT_EQ(c.Certificados().NumeroSerie(), "0A1B2C");
             EXPECT_EQ(c.Certificados().Senha(), "senha-do-certificado-1");
             EXPECT_EQ(c.Arquivos().PathNFe, t.App() + "DOCUMENTOS/ARQUIVOS/");
             EXPECT_EQ(c.Arquivos().PathInu, t.App() + "DOCUMENTOS/ARQUIVOS/");
             EXPECT_EQ(c.Arquivos().PathEvento, t.App() + "DOCUMENTOS/ARQUIVOS/");
             EXPECT_EQ(c.Arquivos().PathSalvar(), t.App() + "DOCUMENTOS/TMP/");
             EXPECT_EQ(c.Arquivos().PathSchemas(), t.App() + "SCHEMAS/");
             EXPECT_TRUE(c.Arquivos().SepararPorMes() && c.Arquivos().SepararPorCNPJ &&
                         c.Arquivos().SepararPorModelo && c.Arquivos().AdicionarLiteral &&
                         c.Arquivos().EmissaoPathNFe && c.Arquivos().Salvar);
             // The ESC/POS receipt.
             ASSERT_EQ(n.VIVaNFe1.DANFE(), &n.VIVaNFeDANFeESCPOS1);
             EXPECT_TRUE(n.ImpressoraNFCeSuportada());
             const auto& d = n.VIVaNFeDANFeESCPOS1;
             EXPECT_TRUE(d.ImprimeEmUmaLinha);
             EXPECT_TRUE(d.ImprimeDescAcrescItem);
             EXPECT_EQ(d.TipoDANFE, TpcnTipoImpressao::tiNFCe);
             EXPECT_EQ(d.PathPDF(), t.App() + "DOCUMENTOS/PDF/");
             EXPECT_EQ(d.Sistema, "PDV — frente de caixa");
             EXPECT_EQ(d.Logo, "/opt/logo.png");
             EXPECT_EQ(d.Site, "www.loja.example");
             EXPECT_EQ(d.Email, "nfce@loja.example");
             EXPECT_TRUE(d.MostrarPreview);
             EXPECT_EQ(d.CasasDecimais._Mask_qCom, "###,###,###,##0.00");
             EXPECT_EQ(d.PosPrinter(), &n.VIVaPosPrinter1);
             // The printer and the e-mail.
             auto& p = n.VIVaPosPrinter1;
             EXPECT_EQ(p.Modelo(), TVIVaPosPrinterModelo::ppEscPosEpson);
             EXPECT_EQ(p.PaginaDeCodigo, TVIVaPosPaginaCodigo::pc860);
             // Stored as the text "19200" and expected here as a number.
             EXPECT_EQ(p.Device().Baud(), 19200);
             EXPECT_EQ(p.Porta(), "COM3");
             EXPECT_EQ(p.Device().DeviceType(), TVIVaDeviceType::dtSerial);
             EXPECT_EQ(p.LinhasBuffer, 5);
             EXPECT_EQ(p.LinhasEntreCupons, 7);
             EXPECT_TRUE(p.CortaPapel);
             EXPECT_FALSE(p.ControlePorta);
             EXPECT_EQ(p.ConfigQRCode.Tipo(), 2);
             EXPECT_EQ(p.ConfigQRCode.LarguraModulo(), 4);
             EXPECT_EQ(p.ConfigQRCode.ErrorLevel(), 0);
             auto& m = n.VIVaMail1;
             EXPECT_EQ(n.VIVaNFe1.MAIL(), &m);
             EXPECT_EQ(m.From, "nfce@loja.example");
             EXPECT_EQ(m.FromName, "LOJA AÇAÍ");
             EXPECT_EQ(m.Host, "smtp.loja.example");
             EXPECT_EQ(m.Port, "587");
             EXPECT_EQ(m.Username, "smtpuser");
             EXPECT_EQ(m.Password, "senha-do-smtp-3");
             EXPECT_FALSE(m.SetSSL);
             EXPECT_TRUE(m.SetTLS);
             EXPECT_EQ(m.Attempts, 3);
             // Texts are handed over as the program holds them, in UTF-8.
             EXPECT_EQ(m.IDECharset, TMailCharset::UTF_8);
             EXPECT_FALSE(n.UsaIntegradorCE());
             EXPECT_EQ(n.VIVaNFe1.Integrador(), nullptr);
             EXPECT_EQ(n.CNPJEstabelecimento(), "27418596000109");
             // The SAT got its folders and log names only.
             EXPECT_EQ(t.sat.Chamadas,
                       (std::vector<std::string>{"IntegradorPastas", "ArqLOG", "IntegradorArqLOG"}));
         }},
        {"SAT",
         {{"TIPO_APLICATIVO", "SAT"}},
         1,
         kSaoPaulo,
         [esperadoDll](NotaEletronicaTeste& t) {
             auto& n = *t.nota;
             EXPECT_EQ(n.TipoAplicativo(), TA::tpaSAT);
             // The activation code is stored protected and must come out clear, while the
             // developer's signature beside it is stored as it is.
             EXPECT_EQ(n.SATChaveAtivacao(), "ativacao-sat-5");
             EXPECT_EQ(n.SATAssinaturaDesenvolvedor(), "ASSINATURA-AC");
             EXPECT_EQ(t.sat.ModeloSAT, TVIVaSATModelo::satDinamico_stdcall);
             EXPECT_EQ(t.sat.NomeDll, esperadoDll);
             ASSERT_TRUE(t.sat.UltimoConfig);
             const TAjustesSAT& a = *t.sat.UltimoConfig;
             EXPECT_EQ(a.ide_numeroCaixa, kCaixa);
             EXPECT_EQ(a.ide_CNPJ, "16716114000172");
             EXPECT_EQ(a.emit_CNPJ, "27418596000109");
             EXPECT_EQ(a.emit_IE, "110120231018");
             EXPECT_EQ(a.emit_IM, "40512345");
             EXPECT_EQ(a.PastaCFeVenda, t.App() + "DOCUMENTOS/ARQUIVOS/");
             EXPECT_EQ(a.PastaEnvio, t.App() + "DOCUMENTOS/TMP/");
             // A known maker gets its texts in another encoding than UTF-8. The unknown maker
             // below ends with true, so this flag depends on the maker that was found, not on the
             // application type.
             EXPECT_FALSE(a.EhUTF8);
             EXPECT_EQ(t.sat.Mail, &n.VIVaMail1);
             EXPECT_EQ(t.sat.Impressora, &n.VIVaPosPrinter1);
             EXPECT_TRUE(t.sat.UmaLinha);
             EXPECT_FALSE(t.sat.IntegradorLigado);
             EXPECT_FALSE(n.UsaIntegradorCE());
             // The NF-e component was left alone.
             EXPECT_EQ(t.Conf().Geral().ModeloDF(), TpcnModeloDF::moNFe);
             // The receipt printer is shared by both document types: its port is set on the SAT
             // path too, because IMPRESSORA names the ESC/POS printer. With a report printer the
             // port stays empty.
             EXPECT_EQ(n.VIVaPosPrinter1.Porta(), "COM3");
         }},
        {"ambiente P",
         {{"WS_TIPO_AMBIENTE", "P"}},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             EXPECT_EQ(t.Conf().WebServices().Ambiente, TpcnTipoAmbiente::taProducao);
         }},
        {"ambiente p",
         {{"WS_TIPO_AMBIENTE", "p"}},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             // A lower-case p does not count as P and ends in the test environment, so a badly
             // written value cannot make the terminal issue real documents.
             EXPECT_EQ(t.Conf().WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
         }},
        {"CE company",
         {},
         1,
         kFortaleza,
         [](NotaEletronicaTeste& t) {
             // Nothing but the company's city differs from the first case. The city in Ceará alone
             // links the Integrador to the NF-e component and makes the validator key available.
             EXPECT_TRUE(t.nota->UsaIntegradorCE());
             EXPECT_EQ(t.nota->VIVaNFe1.Integrador(), &t.integrador);
             EXPECT_EQ(t.nota->ChaveAcessoValidador(), "chave-validador-6");
         }},
        {"SAT maker in other case",
         {{"TIPO_APLICATIVO", "SAT"}, {"SAT_MODELO", "eMULADOR"}},
         1,
         kSaoPaulo,
         [esperadoDll](NotaEletronicaTeste& t) {
             EXPECT_EQ(t.sat.ModeloSAT, TVIVaSATModelo::satDinamico_stdcall);
             EXPECT_EQ(t.sat.NomeDll, esperadoDll);
         }},
        {"unknown SAT maker",
         {{"TIPO_APLICATIVO", "SAT"}, {"SAT_MODELO", "Epson"}},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             // A maker that is not found gives no model and also empty folder and file names, so
             // the path keeps its bare separators: "SAT_DLL/" + "" + "/" + "" becomes "SAT_DLL//".
             // The set-up still goes on as far as Config.
             EXPECT_EQ(t.sat.ModeloSAT, TVIVaSATModelo::satNenhum);
             EXPECT_EQ(t.sat.NomeDll, t.App() + "SAT_DLL//");
             ASSERT_TRUE(t.sat.UltimoConfig);
             EXPECT_TRUE(t.sat.UltimoConfig->EhUTF8);
         }},
        {"MF-e maker",
         {{"TIPO_APLICATIVO", "SAT"}, {"SAT_MODELO", "MF-e Integrador"}},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             // Here the maker turns the Integrador on although the company is in São Paulo. On the
             // SAT path the maker decides this, whereas on the NF-e path it is the company's city.
             EXPECT_EQ(t.sat.ModeloSAT, TVIVaSATModelo::mfe_Integrador_XML);
             EXPECT_TRUE(t.sat.IntegradorLigado);
             EXPECT_TRUE(t.nota->UsaIntegradorCE());
             EXPECT_EQ(t.nota->ChaveAcessoValidador(), "chave-validador-6");
         }},
        {"unknown printer model and code page",
         {{"IMP_MODELO", "ppEpsonX"}, {"IMP_PAGINA_CODIGO", "pc999"}},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             // The two settings treat an unknown name differently: the model falls back to plain
             // text, but the code page becomes ordinal -1, which belongs to no code page. Code
             // that uses PaginaDeCodigo as an index must reckon with that.
             EXPECT_EQ(t.nota->VIVaPosPrinter1.Modelo(), TVIVaPosPrinterModelo::ppTexto);
             EXPECT_EQ(Ordinal(t.nota->VIVaPosPrinter1.PaginaDeCodigo), -1);
         }},
        {"system printer",
         {{"IMPRESSORA", "Bobina"}},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             // A printer name other than the ESC/POS one leaves the NF-e component without a
             // receipt. As the module is new for this case, the empty port below proves that the
             // receipt printer's set-up was skipped, not that it was undone.
             EXPECT_EQ(t.nota->VIVaNFe1.DANFE(), nullptr);
             EXPECT_FALSE(t.nota->ImpressoraNFCeSuportada());
             // The receipt printer is left as it was (not configured).
             EXPECT_EQ(t.nota->VIVaPosPrinter1.Porta(), "");
         }},
        {"SMTP SSL s",
         {{"SMTP_SSL", "s"}, {"SMTP_TLS", "N"}, {"IMP_UMA_LINHA", "s"}},
         1,
         kSaoPaulo,
         [](NotaEletronicaTeste& t) {
             // The yes/no columns count as yes with a capital S; a small s reads as no, both for
             // the e-mail and for the one-line receipt.
             EXPECT_FALSE(t.nota->VIVaMail1.SetSSL);
             EXPECT_FALSE(t.nota->VIVaMail1.SetTLS);
             EXPECT_FALSE(t.nota->VIVaNFeDANFeESCPOS1.ImprimeEmUmaLinha);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Empresa(c.crt, c.cidade);
        TColunas colunas = ColunasBase();
        for (const auto& [k, v] : c.mudancas) colunas[k] = v;
        Terminal(colunas);
        // The old module is destroyed before the recorder is emptied and the next module is built,
        // so two never exist together; the global dtmNotaEletronica can name just one. A new
        // module per case also keeps the SAT regime or an Integrador link from leaking into the
        // next case.
        nota.reset();
        sat = TSATGravador();
        nota = std::make_unique<TdtmNotaEletronica>(*con, *cfg->ini);
        nota->DefinirSAT(&sat);
        nota->DefinirIntegrador(&integrador);
        nota->ConfigurarAplicativo();
        c.confere(*this);
    }
}

// A type that is not recognised changes nothing: the previous type stays, and neither the SAT nor
// the NF-e component is set up.
TEST_F(NotaEletronicaTeste, ApplicationTypeIsComparedExactly) {
    Terminal({{"TIPO_APLICATIVO", "SAT"}});
    nota->ConfigurarAplicativo();
    // Starting from SAT gives the loop its meaning. If "nfce" were taken for NFCE, or a bad value
    // fell back to NFC-e, the type would visibly move away from tpaSAT.
    ASSERT_EQ(nota->TipoAplicativo(), TTipoAplicativo::tpaSAT);
    for (const char* tipo : {"nfce", "Sat", "", "NFC-e"}) {
        Terminal({{"TIPO_APLICATIVO", tipo}});
        sat.Chamadas.clear();
        nota->ConfigurarAplicativo();
        EXPECT_EQ(nota->TipoAplicativo(), TTipoAplicativo::tpaSAT) << tipo;
        EXPECT_TRUE(sat.Chamadas.empty()) << tipo;
        EXPECT_EQ(Conf().Geral().ModeloDF(), TpcnModeloDF::moNFe) << tipo;
    }
    // NULL must act like any other unknown text: no exception and no change of type.
    Terminal({{"TIPO_APLICATIVO", std::nullopt}});
    nota->ConfigurarAplicativo();
    EXPECT_EQ(nota->TipoAplicativo(), TTipoAplicativo::tpaSAT);
    // The company's CNPJ is kept on every path.
    EXPECT_EQ(nota->CNPJEstabelecimento(), "27418596000109");
}

TEST_F(NotaEletronicaTeste, MfeRoutingFollowsTheConfiguration) {
    Empresa(1, kFortaleza);
    // The sale screen's set-up goes through the module.
    TFiscalVendaNotaEletronica venda(*nota);
    // Before the first set-up the answer is no, even though the company is already in Ceará: the
    // flag is worked out during the set-up, not when it is asked for.
    EXPECT_FALSE(venda.UsaIntegradorCE());
    venda.ConfigurarAplicativo();
    EXPECT_TRUE(venda.UsaIntegradorCE());
    nota->ConfigurarNFe();
    ASSERT_TRUE(nota->UsaIntegradorCE());
    ASSERT_EQ(nota->VIVaNFe1.Integrador(), &integrador);
    // The way back matters as much: after the company moves to São Paulo, the same module must
    // unlink the Integrador and drop the validator key. Otherwise documents would still be routed
    // through it.
    Empresa(1, kSaoPaulo);
    nota->ConfigurarNFe();
    EXPECT_FALSE(nota->UsaIntegradorCE());
    EXPECT_EQ(nota->VIVaNFe1.Integrador(), nullptr);
    EXPECT_EQ(nota->ChaveAcessoValidador(), "");

    // The company is in São Paulo by now, so the yes that follows comes from the maker alone.
    // Changing to another maker then has to switch the recorder's Integrador off and clear the key
    // again.
    Terminal({{"TIPO_APLICATIVO", "SAT"}, {"SAT_MODELO", "MF-e Integrador"}});
    nota->ConfigurarSAT();
    ASSERT_TRUE(sat.IntegradorLigado);
    ASSERT_TRUE(nota->UsaIntegradorCE());
    Terminal({{"TIPO_APLICATIVO", "SAT"}, {"SAT_MODELO", "Tanca"}});
    nota->ConfigurarSAT();
    EXPECT_FALSE(sat.IntegradorLigado);
    EXPECT_FALSE(nota->UsaIntegradorCE());
    EXPECT_EQ(nota->ChaveAcessoValidador(), "");
}

TEST_F(NotaEletronicaTeste, CompanyRegimeCarriesOverForOtherCrt) {
    Terminal({{"TIPO_APLICATIVO", "SAT"}});
    // The order of the pairs is part of the test, because one module and one recorder serve all of
    // them. CRT 7 gives no regime, so it shows the one before it: normal after 3, Simples Nacional
    // after 2. Sorting the list would break the expected values.
    const std::pair<int, TpcnRegTrib> casos[] = {
        {3, TpcnRegTrib::RTRegimeNormal},    {7, TpcnRegTrib::RTRegimeNormal},  // left as it was
        {1, TpcnRegTrib::RTSimplesNacional}, {3, TpcnRegTrib::RTRegimeNormal},
        {2, TpcnRegTrib::RTSimplesNacional}, {7, TpcnRegTrib::RTSimplesNacional},
    };
    for (const auto& [crt, regime] : casos) {
        Empresa(crt, kSaoPaulo);
        nota->ConfigurarSAT();
        EXPECT_EQ(sat.Regime, regime) << crt;
    }
}

TEST_F(NotaEletronicaTeste, ReceiptPrinterPorts) {
    // Serial names, FILE: and TCP: ports pass unchanged, while other names get "RAW:" in front and
    // go to a system printer. IMPRESSORA_COMPRAS contains the letters COM in its middle, so the
    // serial test must look at the start of the name.
    const std::tuple<const char*, const char*, TVIVaDeviceType> casos[] = {
        {"COM3", "COM3", TVIVaDeviceType::dtSerial},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", TVIVaDeviceType::dtSerial},
        {"FILE:x.prn", "FILE:x.prn", TVIVaDeviceType::dtFile},
        {"TCP:127.0.0.1:9100", "TCP:127.0.0.1:9100", TVIVaDeviceType::dtTCP},
        {"Bobina", "RAW:Bobina", TVIVaDeviceType::dtRawPrinter},
        {"IMPRESSORA_COMPRAS", "RAW:IMPRESSORA_COMPRAS", TVIVaDeviceType::dtRawPrinter},
    };
    for (const auto& [imp, porta, tipo] : casos) {
        Terminal({{"IMP_PORTA", imp}});
        nota->ConfigurarPosPrinter();
        EXPECT_EQ(nota->VIVaPosPrinter1.Porta(), porta) << imp;
        EXPECT_EQ(nota->VIVaPosPrinter1.Device().DeviceType(), tipo) << imp;
    }
}

// ---- missing rows ----------------------------------------------------------

TEST_F(NotaEletronicaTeste, MissingRowsRaiseTheirMessages) {
    // The configuration row is still there, so the missing company is the sole cause. The NF-e and
    // the SAT set-up word the same lack differently, which is why both are run; the second half
    // does this for the missing configuration row.
    db.Exec("delete from TB_EMPRESA");
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->ConfigurarNFe(); }),
              "Dados da empresa não foram informados, favor corrigir!");
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->ConfigurarSAT(); }),
              "Dados da empresa não foram configurados, impossível continuar!");
    Empresa(1, kSaoPaulo);
    db.Exec("delete from TB_CONFIGURACAO");
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->ConfigurarNFe(); }),
              "Configuração do aplicativo ainda não foi feita, favor corrigir!");
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->ConfigurarSAT(); }),
              "Módulo DF-e ainda não foi configurado, impossível continuar!");
    // Nothing stays open after a failure.
    EXPECT_FALSE(nota->cdsConfiguracao.Active());
    // Both datasets must be closed on the way out of the exception too, so that the next set-up
    // starts from a fresh read and not from rows left open.
    EXPECT_FALSE(nota->cdsEmpresa.Active());
}

TEST_F(NotaEletronicaTeste, StartUpShowsTheMessageAndGoesOn) {
    db.Exec("delete from TB_EMPRESA");
    nota.reset();
    TMensagensRoteiro msgs;
    bool depois = false;
    const std::vector<TEtapaInicializacao> etapas = {
        {"dtmNotaEletronica",
         [&] {
             // The module is stored in nota before the set-up that throws, so it outlives the
             // failed stage and can be set up again later. Were building and set-up a single
             // expression, nota would stay null here.
             nota = std::make_unique<TdtmNotaEletronica>(*con, *cfg->ini);
             nota->ConfigurarAplicativo();
         },
         false},
        {"frmPrincipal", [&] { depois = true; }, false},
    };
    // An empty result means that no stage stopped the start-up. The exception of the first stage
    // has been turned into one message, and the second stage still ran, which depois shows.
    EXPECT_FALSE(CriarModulos(etapas, msgs).has_value());
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Dados da empresa não foram informados, favor corrigir!");
    EXPECT_TRUE(depois);
    ASSERT_TRUE(nota);
    EXPECT_EQ(dtmNotaEletronica, nota.get());
    EXPECT_EQ(nota->TipoAplicativo(), TTipoAplicativo::tpaNFce);
    // Once the company exists, the next document's set-up works.
    Empresa(1, kSaoPaulo);
    nota->ConfigurarNFe();
    EXPECT_EQ(Conf().Geral().ModeloDF(), TpcnModeloDF::moNFCe);
}

// ---- secrets ---------------------------------------------------------------

TEST_F(NotaEletronicaTeste, ProtectedAndClearSecretsConfigureAlikeAndNeverReachFiles) {
    // Gathers the six secrets as the components ended up with them, so that two set-ups can be
    // compared with a single ==. A new secret needs a member here to be covered.
    struct Visto {
        std::string certificado, proxy, smtp, csc, ativacao, validador;
        bool operator==(const Visto&) const = default;
    };
    // On the NF-e path the validator key is handed out just for a company in Ceará; with São Paulo
    // it would be empty and its check would prove nothing.
    Empresa(1, kFortaleza);
    // Stores the row, runs the set-up and reads the secrets back from where they are used. The
    // e-mail is set up once more by itself, so the SMTP password is known to come from this row on
    // both paths.
    auto ler = [&](bool protegidos, const char* tipo) {
        TColunas c = ColunasBase();
        c["TIPO_APLICATIVO"] = tipo;
        Terminal(c, protegidos);
        nota->ConfigurarAplicativo();
        nota->ConfigurarEmail();
        return Visto{Conf().Certificados().Senha(), Conf().WebServices().ProxyPass(),
                     nota->VIVaMail1.Password,      Conf().Geral().CSC(),
                     nota->SATChaveAtivacao(),      nota->ChaveAcessoValidador()};
    };
    const Visto nfceProtegido = ler(true, "NFCE");
    const Visto nfceClaro = ler(false, "NFCE");
    // Equality alone would also hold if both readings failed in the same way, so the next checks
    // compare with the actual texts.
    EXPECT_EQ(nfceProtegido, nfceClaro);
    EXPECT_EQ(nfceClaro.certificado, "senha-do-certificado-1");
    EXPECT_EQ(nfceClaro.validador, "chave-validador-6");
    // The SAT path leaves the NF-e component alone, so the certificate, proxy and CSC values in
    // these two readings are those left by the NFCE readings before. What the SAT path adds to the
    // check is the activation code.
    const Visto satProtegido = ler(true, "SAT");
    const Visto satClaro = ler(false, "SAT");
    EXPECT_EQ(satProtegido.ativacao, "ativacao-sat-5");
    EXPECT_EQ(satProtegido, satClaro);

    // The stored row really held the protected form.
    Terminal(ColunasBase(), true);
    TQuery q(*con);
    q.SetSQL("select SMTP_SENHA from TB_CONFIGURACAO");
    q.Open();
    EXPECT_TRUE(SegredoProtegido(q.FieldByName("SMTP_SENHA").AsString()));

    // Walks through the whole terminal folder, logs and settings included, and looks in each
    // regular file for the clear text of each secret column. A log line that prints a password
    // during the set-ups above makes this fail and names the file and the column.
    for (const auto& e : fs::recursive_directory_iterator(cfg->dir.path())) {
        if (!e.is_regular_file()) continue;
        const std::string conteudo = ReadFile(e.path());
        for (const auto& [coluna, valor] : ColunasBase()) {
            bool secreto = false;
            for (const char* s : kSecretos) secreto = secreto || coluna == s;
            if (secreto) {
                EXPECT_EQ(conteudo.find(*valor), std::string::npos) << e.path() << " " << coluna;
            }
        }
    }
}

// ---- the SAT half ----------------------------------------------------------

TEST_F(NotaEletronicaTeste, SatSetUpRunsInItsOrderAndRestartsEachTime) {
    Terminal({{"TIPO_APLICATIVO", "SAT"}});
    // Removes the IntegradorPastas call that the fixture caused by handing over the recorder, so
    // the list below starts with the set-up itself.
    sat.Chamadas.clear();
    nota->ConfigurarSAT();
    // The component is shut down before its model, library and settings change and is started
    // again after the last of them, since a running one would keep the old library. The receipt
    // comes after the restart.
    const std::vector<std::string> ordem = {"ArqLOG",
                                            "IntegradorArqLOG",
                                            "MAIL",
                                            "DesInicializar",
                                            "Integrador(nenhum)",
                                            "Modelo",
                                            "NomeDLL",
                                            "Config",
                                            "ConfigArquivos",
                                            "Inicializar",
                                            "ExtratoESCPOS",
                                            "LimparSoftwareHouseSite"};
    EXPECT_EQ(sat.Chamadas, ordem);
    sat.Chamadas.clear();
    // The second run must give the same list, shutdown and restart included: the set-up does not
    // skip steps because it has already been done once.
    nota->ConfigurarSAT();
    EXPECT_EQ(sat.Chamadas, ordem);
    // The receipt printer was set up for the ESC/POS receipt.
    EXPECT_EQ(nota->VIVaPosPrinter1.Porta(), "COM3");
    // The date comes from the test clock, 9 March 2026, and not from the computer's.
    EXPECT_EQ(sat.ArqLog, App() + "LOG/SAT_20260309.TXT");
    EXPECT_EQ(sat.ArqLogIntegrador, App() + "LOG/INTEGRADOR_20260309.TXT");
    EXPECT_EQ(sat.PastaInput, App() + "Integrador/Input/");
    EXPECT_EQ(sat.PastaOutput, App() + "Integrador/Output/");
}

TEST_F(NotaEletronicaTeste, SatQuestionsAreAnsweredInWindows1252) {
    Terminal({{"TIPO_APLICATIVO", "SAT"},
              {"SAT_COD_ATIVACAO", "ativação-7"},
              {"SAT_SH_ASSINATURA", "ASSINATURA-AÇ"}});
    nota->ConfigurarAplicativo();
    // The row holds UTF-8, where ç and ã take two bytes each; the answer must carry the single
    // bytes E7 and E3. The escape \xE3 ends before the o because o is not a hexadecimal digit; a
    // following letter from a to f would be swallowed into it.
    EXPECT_EQ(nota->VIVaSAT1GetcodigoDeAtivacao(), "ativa\xE7\xE3o-7");
    EXPECT_EQ(nota->VIVaSAT1GetsignAC(), "ASSINATURA-A\xC7");
}

TEST_F(NotaEletronicaTeste, SatReportReceiptTakesTheLogoFileThatExists) {
    Terminal({{"TIPO_APLICATIVO", "SAT"}, {"IMPRESSORA", "Laser Escritório"}});
    nota->ConfigurarSAT();
    // The last call is LimparSoftwareHouseSite, as in the order test, so the one before it is the
    // receipt. ExtratoFortes therefore stands in the place of ExtratoESCPOS.
    EXPECT_EQ(sat.Chamadas.at(sat.Chamadas.size() - 2), "ExtratoFortes");
    EXPECT_EQ(sat.PrinterName, "Laser Escritório");
    // LOGOMARCA still says /opt/logo.png, but the report receipt does not use that column: it
    // looks for a logo file in the program folder, and none exists yet.
    EXPECT_EQ(sat.Logo, "");
    EXPECT_EQ(nota->VIVaPosPrinter1.Porta(), "");  // not set up for a report receipt
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the set-up looks for it.
    std::ofstream(cfg->dir.path() / "logomarca.jpg") << "jpg";
    nota->ConfigurarSAT();
    EXPECT_EQ(sat.Logo, App() + "logomarca.jpg");
    // Now both files exist and the .bmp wins over the .jpg. The choice is made anew at each
    // set-up, so a logo added later is picked up without building a new module.
    std::ofstream(cfg->dir.path() / "logomarca.bmp") << "bmp";
    nota->ConfigurarSAT();
    EXPECT_EQ(sat.Logo, App() + "logomarca.bmp");
}

// ---- certificate, folders, printing ---------------------------------------

TEST_F(NotaEletronicaTeste, ConfiguredSerialNumberFindsItsCertificate) {
    StoresTemporarios stores;
    // Both certificates are stored before the first search, and both carry the same CNPJ, so the
    // serial number is what has to tell them apart.
    for (const char* prefixo : {"company", "top-serial"}) {
        TPFXImportado imp = ImportarDadosPFX(Pfx(prefixo), Senha());
        TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(prefixo), *imp.cert);
    }
    for (const char* prefixo : {"company", "top-serial"}) {
        // The serial is in hexadecimal without a sign byte. If its first digit is 8 or higher, the
        // top bit is set and "00" goes in front: 8F12 would become 008F12, while 7A12 stays.
        // Letters pass the test too, as they sort after the digits.
        const std::string magnitude = LerComOpenSSL(Cert(std::string(prefixo) + ".crt")).serial;
        // The Windows form of a serial keeps the sign byte of a top-bit number.
        const std::string serie = (magnitude[0] >= '8' ? "00" : "") + magnitude;
        Terminal({{"CERTIFICADO_NUMERO", serie}, {"CERTIFICADO_SENHA", Senha()}});
        nota->ConfigurarNFe();
        TDFeSSL& ssl = nota->VIVaNFe1.SSL();
        EXPECT_EQ(ssl.CertNumeroSerie(), serie) << prefixo;
        EXPECT_EQ(ssl.CertCNPJ(), "12345678000195") << prefixo;
        EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1) << prefixo;
    }
}

TEST_F(NotaEletronicaTeste, FoldersAndLogNamesUnderTheProgramFolder) {
    nota->ConfigurarNFe();
    const TPastasFiscais& p = nota->Pastas();
    EXPECT_EQ(p.PathArqDFe, App() + "DOCUMENTOS/");
    // These four folders are created for the terminal. SCHEMAS is just named in the settings and
    // must not appear, as the check below shows.
    for (const char* pasta : {"DOCUMENTOS/PDF", "DOCUMENTOS/ARQUIVOS", "DOCUMENTOS/TMP", "LOG"})
        EXPECT_TRUE(fs::is_directory(cfg->dir.path() / pasta)) << pasta;
    EXPECT_FALSE(fs::exists(cfg->dir.path() / "SCHEMAS"));
    EXPECT_EQ(nota->VIVaPosPrinter1.ArqLOG, App() + "LOG/POSPRINTER_20260309.TXT");
    // One second past midnight of the next day. The same module must now name a new log file, so
    // the date is read at each set-up and not kept from the first one.
    relogio.Definir(EncodeDateTime(2026, 3, 10, 0, 0, 1));
    nota->ConfigurarNFe();
    EXPECT_EQ(nota->VIVaPosPrinter1.ArqLOG, App() + "LOG/POSPRINTER_20260310.TXT");
    EXPECT_EQ(TdtmNotaEletronica::PathLog(), App() + "LOG/");
    EXPECT_EQ(TdtmNotaEletronica::PathApp(), App());
}

TEST_F(NotaEletronicaTeste, ManagementTextReachesTheReceiptPrinter) {
    // With a FILE: port the printer's output lands in this file, so the printed bytes can be read
    // back without a device.
    const std::string saida = (cfg->dir.path() / "bobina.prn").string();
    Terminal({{"IMP_PORTA", "FILE:" + saida}, {"IMP_MODELO", "ppTexto"}, {"IMP_PAGINA_CODIGO", "pcUTF8"}});
    nota->ConfigurarAplicativo();
    nota->ImprimirGerencial({"<n>SUPRIMENTO</n>", "VALOR: R$ 10,00"});
    const std::string impresso = ReadFile(saida);
    EXPECT_NE(impresso.find("SUPRIMENTO"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("VALOR: R$ 10,00"), std::string::npos) << impresso;
    // The <n> tag is an instruction to the printer component, so it must be used up on the way and
    // must not appear on the paper.
    EXPECT_EQ(impresso.find("<n>"), std::string::npos) << impresso;
}

TEST_F(NotaEletronicaTeste, SaleDatasetsJoinCompanyCustomerItemsAndPayments) {
    // Two sales share series 3. The second one, number 11, is there to be left out: a query that
    // filtered by series alone would mix its values into the sums.
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, ID_EMPRESA, SITUACAO, DEST_NOME, DEST_CIDADE, DEST_UF, "
        "VL_TOTAL_NF) "
        "values (3, 10, 1, 'A', 'CLIENTE', 2304400, 'CE', 12.34), (3, 11, 1, 'A', null, null, null, 1)");
    // For sale 10 the sums are 1.11 + 0.05 = 1.16 federal, 2.22 + 0 = 2.22 state and 0.01 + NULL =
    // 0.01 municipal, so a NULL counts as nothing and does not void the sum. If the item of sale
    // 11 slipped in, the federal sum would be 10.16.
    db.Exec(
        "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, IN_VL_FEDERAL, IN_VL_ESTADUAL, "
        "IN_VL_MUNICIPAL) "
        "values (3, 10, 1, 7, 1.11, 2.22, 0.01), (3, 10, 2, 8, 0.05, 0, null), (3, 11, 1, 9, 9, 9, 9)");
    db.Exec("insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, DESCRICAO) values (1, 'S', 1, 'DINHEIRO')");
    db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (3, 10, 1, 12.34)");
    // The three datasets share the key parameters SERIE and NUMERO; both must be set before Open.
    for (TQuery* q : {&nota->cdsNFe, &nota->cdsNFeItem, &nota->cdsNFePagto}) {
        q->ParamByName("SERIE") = 3;
        q->ParamByName("NUMERO") = 10;
        q->Open();
    }
    const TDataSet& n = nota->cdsNFe;
    ASSERT_FALSE(n.IsEmpty());
    // Approximate-tax sums carry four decimals, money two.
    for (const char* campo : {"VL_IN_FEDERAL", "VL_IN_ESTADUAL", "VL_IN_MUNICIPAL"})
        EXPECT_EQ(n.FieldByName(campo).Scale, 4) << campo;
    EXPECT_EQ(n.FieldByName("VL_TOTAL_NF").Scale, 2);
    EXPECT_EQ(n.FieldByName("VL_IN_FEDERAL").AsCurrency(), Currency::FromString("1.16"));
    EXPECT_EQ(n.FieldByName("VL_IN_ESTADUAL").AsCurrency(), Currency::FromString("2.22"));
    EXPECT_EQ(n.FieldByName("VL_IN_MUNICIPAL").AsCurrency(), Currency::FromString("0.01"));
    EXPECT_EQ(n.FieldByName("VL_TOTAL_NF").AsCurrency(), Currency::FromString("12.34"));
    EXPECT_EQ(n.FieldByName("EMPRESA_CNPJ").AsString(), "27418596000109");
    // The company row stores just the city code. The name, the state and the state code 35 have to
    // come from the join on that code, as does 23 for the customer's city.
    EXPECT_EQ(n.FieldByName("EMPRESA_CIDADE").AsString(), "São Paulo");
    EXPECT_EQ(n.FieldByName("EMPRESA_UF").AsString(), "SP");
    EXPECT_EQ(n.FieldByName("EMPRESA_UF_IBGE").AsInteger(), 35);
    EXPECT_EQ(n.FieldByName("PESSOA_NOME").AsString(), "CLIENTE");
    EXPECT_EQ(n.FieldByName("PESSOA_CIDADE_IBGE").AsInteger(), kFortaleza);
    EXPECT_EQ(n.FieldByName("PESSOA_UF_IBGE").AsInteger(), 23);
    // These columns need only be present in the result; some are NULL for this sale, so their
    // values are not compared.
    for (const char* campo :
         {"CodigoBrivo", "SAT_NUMERO_CFE", "XML_CANCELAMENTO", "EMPRESA_CRT", "PESSOA_UF"})
        EXPECT_NE(n.FindField(campo), nullptr) << campo;
    EXPECT_EQ(nota->cdsNFeItem.RecordCount(), 2);
    EXPECT_EQ(nota->cdsNFePagto.FieldByName("DESCRICAO").AsString(), "DINHEIRO");
    EXPECT_EQ(nota->cdsNFePagto.FieldByName("VALOR").AsCurrency(), Currency::FromString("12.34"));
}

// ---- the CF-e of a sale --------------------------------------------------

struct CFeVendaTeste : NotaEletronicaTeste {
    // A sale of series 3, number 20: two items with their own discounts and
    // a third with the apportioned share of the header discount only.
    void Venda(const std::string& itens, const std::string& descontoCabecalho = "3.00") {
        // The items and the header discount are joined into the SQL as text, so itens must be
        // complete value lists in the order of the columns named below. The sale is fixed at 3/20:
        // calling this twice without deleting the rows would repeat the same keys.
        db.Exec(
            "insert into TB_NFE (SERIE, NUMERO, ID_EMPRESA, SITUACAO, DEST_NOME, DEST_CNPJ_CPF, VL_DESCONTO, "
            "VL_TOTAL_NF) values (3, 20, 1, 'A', ' MARIA ', '12345678909', " +
            descontoCabecalho + ", 0)");
        db.Exec(
            "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, DESCRICAO, CFOP, UND, "
            "QUANTIDADE, VL_UNITARIO, VL_DESCONTO, VL_OUTROS, ORIGEM, CST, NCM, ICMS_ALIQUOTA, PIS_CST, "
            "PIS_VBASE, PIS_ALIQUOTA, COFINS_CST, COFINS_VBASE, COFINS_ALIQUOTA, IN_VL_FEDERAL, "
            "IN_VL_ESTADUAL, "
            "IN_VL_MUNICIPAL) values " +
            itens);
        // ID_SAT is the code that decides the payment kind in the CF-e. TIPO is 1 in all four
        // rows, so a mapping that read TIPO instead would give four equal kinds.
        db.Exec(
            "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, DESCRICAO, ID_SAT) values (1, 'S', 1, "
            "'DINHEIRO', 1), "
            "(2, 'S', 1, 'CREDITO', 3), (3, 'S', 1, 'OUTRA', 0), (4, 'S', 1, 'PIX', 7)");
        db.Exec(
            "insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (3, 20, 1, 10), "
            "(3, 20, 2, 5.5), (3, 20, 3, 1), (3, 20, 4, 2)");
    }
    static constexpr const char* kItens =
        "(3, 20, 1, 7, 'BR-7', 'ARROZ', 5102, 'UN', 2.0000, 12.3456789012, 1.00, 0.00, 0, '102', '10063021', "
        "18, "
        "'01', 24.69, 1.65, '01', 24.69, 7.60, 1.23, 0.50, 0.00), "
        "(3, 20, 2, 8, 'BR-8', 'FEIJAO', 5102, 'KG', 0.7500, 9.99, 0.50, 0.25, 1, '500', '07133319', 0, "
        "'01', 7.49, 0, '01', 7.49, 0, 0.10, 0.10, 0.10), "
        "(3, 20, 3, 9, 'BR-9', 'SAL', 5102, 'UN', 1.0000, 3.50, 0.00, 0.00, 0, '102', '25010020', 0, "
        "'04', 0, 0, '04', 0, 0, 0, 0, 0)";

    // Reads the component inside the recorder, the same one the module gets through VIVaSAT().
    pcnCFe::TCFe& CFe() { return sat.SAT->CFe(); }
};

TEST_F(CFeVendaTeste, TheSaleBecomesTheCFeModel) {
    Terminal({{"TIPO_APLICATIVO", "SAT"}});
    nota->ConfigurarAplicativo();
    // The header discount is the default 3.00 and the items bring 1.00 and 0.50 of their own. What
    // remains for the subtotal is 3.00 - 1.50 = 1.50, the value expected further down.
    Venda(kItens);
    // Emptied so that the calls recorded from here on belong to PreencherCFe alone, which runs the
    // SAT set-up itself before it fills the sale.
    sat.Chamadas.clear();
    nota->PreencherCFe(3, 20);
    // The SAT set-up ran first.
    EXPECT_EQ(sat.Chamadas.at(3), "DesInicializar");
    const pcnCFe::TCFe& c = CFe();
    EXPECT_EQ(c.ide.numeroCaixa, kCaixa);
    // The blanks around the name are kept in the model as they are stored.
    EXPECT_EQ(c.Dest.xNome, " MARIA ");
    EXPECT_EQ(c.Dest.CNPJCPF, "12345678909");
    ASSERT_EQ(c.Det.Count(), 3);
    const pcnCFe::TDetCollectionItem& d = c.Det[0];
    EXPECT_EQ(d.nItem, 1);
    EXPECT_EQ(d.Prod.cProd, "BR-7");
    EXPECT_EQ(d.Prod.cEAN, "");
    EXPECT_EQ(d.Prod.CFOP, "5102");
    EXPECT_EQ(d.Prod.uCom, "UN");
    // The unit price keeps ten decimals. A Currency holds four and would make 12.3457 of it, which
    // changes the item's total for larger quantities.
    EXPECT_EQ(d.Prod.vUnCom, TDecimal10::FromString("12.3456789012"));
    EXPECT_EQ(d.Prod.indRegra, TpcnindRegra::irTruncamento);
    // The CST column has two readings: under Simples Nacional "102" is a CSOSN, under the normal
    // regime the same column holds a CST.
    EXPECT_EQ(d.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
    // The item's approximate taxes added up: 1.23 federal + 0.50 state + 0.00 municipal.
    EXPECT_EQ(d.Imposto.vItem12741, Currency::FromString("1.73"));
    // Simples Nacional: PIS and COFINS 49 whatever is stored; the rates as
    // fractions.
    EXPECT_EQ(d.Imposto.PIS.CST, TpcnCstPis::pis49);
    // Stored as the percentage 1.65 and sent as 1.65 / 100.
    EXPECT_EQ(d.Imposto.PIS.pPIS, Currency::FromString("0.0165"));
    EXPECT_EQ(d.Imposto.PIS.vBC, Currency::FromString("24.69"));
    EXPECT_EQ(d.Imposto.COFINS.pCOFINS, Currency::FromString("0.0760"));
    EXPECT_EQ(c.Det[1].Imposto.PIS.vBC, Currency());  // rate 0: base 0 too
    EXPECT_EQ(c.Det[1].Prod.qCom, Currency::FromString("0.75"));
    // The sum over the items: 1.73 for the first, 0.10 + 0.10 + 0.10 = 0.30 for the second and 0
    // for the third.
    EXPECT_EQ(c.Total.vCFeLei12741, Currency::FromString("2.03"));

    // Paid 10 (code 1), 5.50 (3), 1 (0) and 2 (7): unknown codes are "99".
    ASSERT_EQ(c.Pagto.Count(), 4);
    EXPECT_EQ(c.Pagto[0].cMP, TpcnCodigoMP::mpDinheiro);
    EXPECT_EQ(c.Pagto[1].cMP, TpcnCodigoMP::mpCartaodeCredito);
    EXPECT_EQ(c.Pagto[2].cMP, TpcnCodigoMP::mpOutros);
    EXPECT_EQ(c.Pagto[3].cMP, TpcnCodigoMP::mpOutros);
    EXPECT_EQ(c.Pagto[1].vMP, Currency::FromString("5.5"));

    // The discount counted once: the items' own and the subtotal's rest
    // make the header's.
    EXPECT_EQ(c.Total.DescAcrEntr.vDescSubtot, Currency::FromString("1.50"));
    // The sale data written for the device: no EAN, the "T"/"A" rule by
    // the writer, the two-digit payment codes.
    const std::string xml = CFe().GerarXML(true);
    EXPECT_EQ(xml.find("<cEAN>"), std::string::npos);
    EXPECT_NE(xml.find("<indRegra>A</indRegra>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cMP>03</cMP>"), std::string::npos);
    EXPECT_NE(xml.find("<cMP>99</cMP>"), std::string::npos);
    EXPECT_NE(xml.find("<vDescSubtot>1.50</vDescSubtot>"), std::string::npos) << xml;
}

TEST_F(CFeVendaTeste, RegimeNormalSendsTheStoredCodes) {
    Terminal({{"TIPO_APLICATIVO", "SAT"}});
    // The regime has to change before the set-up, because the filling goes by what the SAT
    // configuration received. CRT 3 makes the codes of the row go out as stored, instead of the
    // fixed 49.
    Empresa(3, kSaoPaulo);
    nota->ConfigurarAplicativo();
    Venda(
        "(3, 20, 1, 7, 'BR-7', 'ARROZ', 5102, 'UN', 1, 10, 0, 0, 0, '00', '10063021', 18, '01', 10, 1.65, "
        "'02', "
        "10, 7.6, 0, 0, 0)",
        "0");
    nota->PreencherCFe(3, 20);
    const pcnCFe::TDetCollectionItem& d = CFe().Det[0];
    EXPECT_EQ(d.Imposto.ICMS.CST, TpcnCSTIcms::cst00);
    // The ICMS rate stays a percentage, 18 and not 0.18, unlike the PIS and COFINS rates, which
    // are sent as fractions.
    EXPECT_EQ(d.Imposto.ICMS.pICMS, Currency::FromString("18"));
    // Never set under regime normal: it cannot read as 500.
    EXPECT_EQ(d.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosnVazio);
    // PIS and COFINS are stored with different codes, 01 and 02, so a mix-up of the two columns
    // would show.
    EXPECT_EQ(d.Imposto.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(d.Imposto.COFINS.CST, TpcnCstCofins::cof02);
}

TEST_F(CFeVendaTeste, EachRefusalNamesTheItem) {
    Terminal({{"TIPO_APLICATIVO", "SAT"}});
    nota->ConfigurarAplicativo();
    // No sale has been stored yet. The message pads the number to nine digits and the series to
    // three, so 20 and 3 read "000000020 / 003".
    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { nota->PreencherCFe(3, 20); }),
              "Nota fiscal número \"000000020 / 003\" não foi encontrada, verifique.");
    struct Caso {
        bool normal;
        const char* item;
        const char* mensagem;
    };
    // Each row has one wrong code and valid ones around it, so the message can come from that
    // check alone. The item is named by product id and description, "7 - ARROZ", and not by its
    // line number in the sale.
    const Caso casos[] = {
        {false,
         "(3, 20, 1, 7, 'B', 'ARROZ', 5102, 'UN', 1, 1, 0, 0, 9, '102', '1', 0, '01', 0, 0, '01', 0, 0, 0, "
         "0, 0)",
         "Código origem \"9\" inválida para o item \"7 - ARROZ\""},
        {false,
         "(3, 20, 1, 7, 'B', 'ARROZ', 5102, 'UN', 1, 1, 0, 0, 0, '999', '1', 0, '01', 0, 0, '01', 0, 0, 0, "
         "0, 0)",
         "Código do CSOSN \"999\" inválido para o item \"7 - ARROZ\""},
        {true,
         "(3, 20, 1, 7, 'B', 'ARROZ', 5102, 'UN', 1, 1, 0, 0, 0, '77', '1', 0, '01', 0, 0, '01', 0, 0, 0, 0, "
         "0)",
         "Código do CST \"77\" inválido para o item \"7 - ARROZ\""},
        {true,
         "(3, 20, 1, 7, 'B', 'ARROZ', 5102, 'UN', 1, 1, 0, 0, 0, '00', '1', 0, '88', 0, 0, '01', 0, 0, 0, 0, "
         "0)",
         "Código CST do Pis \"88\" inválido para o item \"7 - ARROZ\""},
        {true,
         "(3, 20, 1, 7, 'B', 'ARROZ', 5102, 'UN', 1, 1, 0, 0, 0, '00', '1', 0, '01', 0, 0, '87', 0, 0, 0, 0, "
         "0)",
         "Código CST do Cofins \"87\" inválido para o item \"7 - ARROZ\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // The rows that refer to the sale go before the sale itself, and the payment kinds go as
        // well, since Venda() inserts the same keys again for the next case.
        for (const char* t : {"TB_NFE_PAGAMENTO", "TB_FORMA_PAGAMENTO", "TB_NFE_ITEM", "TB_NFE"})
            db.Exec(std::string("delete from ") + t);
        Venda(c.item, "0");
        // Changing the company after the set-up is enough here, because PreencherCFe runs the SAT
        // set-up again and so picks up the new regime.
        Empresa(c.normal ? 3 : 1, kSaoPaulo);
        EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { nota->PreencherCFe(3, 20); }), c.mensagem);
    }
}

}  // namespace
}  // namespace pdv

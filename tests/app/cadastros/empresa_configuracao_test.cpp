// The terminal configuration form's logic, headless on the demo database,
// with fake printer and port lists and a certificate store in a temporary
// folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/aplicacao/form_basico.h"
#include "app/core/cadastros/controle_empresa_configuracao.h"
#include "app/core/fiscal/ajustes_nota_eletronica.h"
#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/dfe_win_crypt.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/arquivos.h"
#include "platform/texto.h"
#include "tests/app/apoio/cadastro_teste.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using C = TControleEmpresaConfiguracao;

// Terminal 9 has no row in the demo data.
struct Configuracao : test::TCadastroTeste {
    // The number goes into config.ini as numero_caixa, so each controller built on cfg->ini looks
    // for terminal 9's row. A test that needs a stored row must insert or save one first.
    Configuracao() : test::TCadastroTeste(9) {}
    TDFeSSL ssl;
    // Controllers built from this keep working on the fixture's one ssl component. Two controllers
    // in the same test therefore share it, and neither may outlive the fixture.
    C::TServicos Servicos() {
        C::TServicos s;
        s.SSL = &ssl;
        // The list skips COM2, so ports made up by counting would not match what the tests expect.
        // The check on 64 pins the upper limit the controller asks for.
        s.AcharPortasSeriais = [](std::vector<std::string>& portas, int maximo) {
            EXPECT_EQ(maximo, 64);
            portas = {"COM1", "COM3"};
        };
        s.Impressoras = [] { return std::vector<std::string>{"Balcao", "Escritorio"}; };
        return s;
    }
    // The base SetUp comes first because it loads the schema and makes the config.ini and data
    // modules that the controllers need.
    void SetUp() override {
        test::TCadastroTeste::SetUp();
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    }
    // Reads the stored value with the test's own SQL, past the form's dataset, so unsaved edits do
    // not show. The text is pasted into the select, so an expression such as "SITEF_PORTAPINPAD +
    // 0" works as well as a plain column name.
    std::string Coluna(const std::string& coluna, int caixa = 9) {
        return db.Scalar("select " + coluna +
                         " from TB_CONFIGURACAO where NUMERO_CAIXA = " + std::to_string(caixa));
    }
};

TEST_F(Configuracao, LinhaAusenteAbreComOsPadroes) {
    C f(Servicos(), *cfg->ini);
    TDataSet& ds = f.cdsConfiguracao;
    // With no row to edit, the controller starts an insert by itself. The defaults below live only
    // in the dataset until a save.
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    const std::pair<const char*, const char*> esperados[] = {
        {"NUMERO_CAIXA", "9"},
        {"NFCE_ULTIMO_NUMERO", "0"},
        {"TIPO_APLICATIVO", "NFCE"},
        {"WS_TIPO_AMBIENTE", "P"},
        {"SMTP_SSL", "N"},
        {"SMTP_TLS", "N"},
        {"SAT_VERSAO_XML", "0.06"},
        {"SAT_COD_ATIVACAO", ""},
        {"SAT_GRAVAR_LOG", "S"},
        {"SAT_SH_CNPJ", ""},
        {"SAT_SH_ASSINATURA", ""},
        {"IMPRESSORA_FORMATO", "0"},
        {"IMP_MODELO", ""},
        {"IMP_PORTA", "COM1"},
        {"IMP_VELOCIDADE", "9600"},
        {"IMP_UMA_LINHA", "S"},
        {"IMP_IGNORA_FORMATACAO", "S"},
        {"IMP_PAGINA_CODIGO", "pc1252"},
        {"WS_TIMEOUT", "20000"},
        {"WS_TENTATIVAS", "5000"},
        {"WS_INTERVALO_TENTATIVAS", "5000"},
        {"WS_TEMPO_CONS_RET", "5000"},
        {"WS_AJUSTA_CONS_RET", "S"},
    };
    for (const auto& [campo, valor] : esperados) EXPECT_EQ(ds.FieldByName(campo).AsString(), valor) << campo;
    // The TEF type has no default. A save with it still null is refused, so tests that save must
    // choose one first.
    EXPECT_TRUE(ds.FieldByName("TEF_TIPO").IsNull());
    EXPECT_TRUE(f.AbaNFCeVisivel());
    EXPECT_FALSE(f.AbaSATVisivel());
    EXPECT_EQ(f.cdsAmbiente.RecordCount(), 2);
    EXPECT_EQ(f.cdsAmbiente.Lookup("ID", {TValor("H")}, "DESCRICAO").AsString(), "Homologação");
}

// Three saves run on the same pending insert: no type, an unknown type, then a known one in other
// letter case. A refused save leaves the record open, so the next attempt only corrects the field.
TEST_F(Configuracao, TipoDeTEFVerificadoSemCaixaEGravadoComoDigitado) {
    C f(Servicos(), *cfg->ini);
    TControleCadastro cadastro(f.cdsConfiguracao, msgs);
    bool abaTEF = false;
    f.MostrarAbaTEF = [&] { abaTEF = true; };
    // A bad TEF type leaves Salvar as an EDatabaseError, not as a message box with mrNone. The
    // callback that shows the TEF tab has already run when the exception gets out.
    EXPECT_EQ(
        test::MensagemDe<EDatabaseError>([&] { f.Salvar(cadastro); }),
        "Tipo de TEF configurado não é reconhecido como válido, escolha algum da lista de TEF disponíveis!");
    EXPECT_TRUE(abaTEF);
    f.cdsConfiguracao.FieldByName("TEF_TIPO").SetAsString("gpTefXYZ");
    EXPECT_THROW(f.Salvar(cadastro), EDatabaseError);
    // Neither refused save may leave a partial row behind.
    EXPECT_EQ(db.Scalar("select count(*) from TB_CONFIGURACAO where NUMERO_CAIXA = 9"), "0");
    // The look-up ignores case but the text is stored as typed, so "GPCLISITEF" stays in capitals
    // in the table and still converts to gpCliSiTef.
    f.cdsConfiguracao.FieldByName("TEF_TIPO").SetAsString("GPCLISITEF");
    f.cdsConfiguracao.FieldByName("SITEF_PORTAPINPAD").SetAsString("3");
    f.cdsConfiguracao.FieldByName("SITEF_MSGPINPAD").SetAsString("MERCADO|BOAS COMPRAS");
    ASSERT_EQ(f.Salvar(cadastro), TResultadoModal::mrOk) << UltimoErro();
    EXPECT_EQ(Coluna("TEF_TIPO"), "GPCLISITEF");
    EXPECT_EQ(StrToModeloTEF(Coluna("TEF_TIPO")), TVIVaTEFDTipo::gpCliSiTef);
    // Adding 0 makes the server return a number, so the check does not depend on how the column
    // pads or formats the 3.
    EXPECT_EQ(Coluna("SITEF_PORTAPINPAD + 0"), "3");
    EXPECT_EQ(Coluna("SITEF_MSGPINPAD"), "MERCADO|BOAS COMPRAS");
}

TEST_F(Configuracao, AbasEImpressoraSeguemOQueEstaEscolhido) {
    C f(Servicos(), *cfg->ini);
    int avisos = 0;
    f.AoMudar = [&] { ++avisos; };
    TDataSet& ds = f.cdsConfiguracao;
    struct Aba {
        const char* tipo;
        bool sat, nfce;
    } abas[] = {{"SAT", true, false}, {"NFCE", false, true}, {"", false, false}};
    // Visibility follows the field at once, with no save or refresh between the assignment and the
    // checks. An empty type hides both tabs.
    for (const Aba& a : abas) {
        ds.FieldByName("TIPO_APLICATIVO").SetAsString(a.tipo);
        EXPECT_EQ(f.AbaSATVisivel(), a.sat) << a.tipo;
        EXPECT_EQ(f.AbaNFCeVisivel(), a.nfce) << a.tipo;
    }
    struct Impressora {
        const char* nome;
        bool escpos;
    } impressoras[] = {
        {"ESCPOS (COMUNICAÇÃO DIRETA)", true}, {"Balcao", false}, {"ESCPOS", false}, {"", false}};
    // The whole entry text must match to enable the ESC/POS editors: the short "ESCPOS" counts as
    // an ordinary printer name, and so does an empty one.
    for (const Impressora& i : impressoras) {
        ds.FieldByName("IMPRESSORA").SetAsString(i.nome);
        EXPECT_EQ(f.EditoresESCPOSHabilitados(), i.escpos) << i.nome;
    }
    // Three type changes and four printer changes give 7 notifications. The bound is a minimum, so
    // a change may notify more than once.
    EXPECT_GE(avisos, 7);
    // A stored row is read with its own type.
    db.Exec(
        "insert into TB_CONFIGURACAO (NUMERO_CAIXA, TIPO_APLICATIVO, IMPRESSORA) values (9, 'SAT', "
        "'Balcao')");
    // A second controller for the same terminal finds the inserted row and opens in browse, while
    // f still holds its own unsaved insert.
    C lida(Servicos(), *cfg->ini);
    EXPECT_EQ(lida.cdsConfiguracao.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(lida.AbaSATVisivel());
    EXPECT_FALSE(lida.EditoresESCPOSHabilitados());
}

TEST_F(Configuracao, ListasOferecidasGravadasELidasDeVolta) {
    C f(Servicos(), *cfg->ini);
    // The direct ESC/POS entry comes before the installed printers. The port list puts the serial
    // ports first and then repeats the printers, without that entry.
    EXPECT_EQ(f.Impressoras,
              (std::vector<std::string>{std::string(kImpressoraESCPOS), "Balcao", "Escritorio"}));
    EXPECT_EQ(f.Portas, (std::vector<std::string>{"COM1", "COM3", "Balcao", "Escritorio"}));
    ASSERT_EQ(f.ModelosImpressora.size(), 7u);
    ASSERT_EQ(f.PaginasCodigo.size(), 7u);
    ASSERT_EQ(f.ModelosTEF.size(), 16u);
    ASSERT_EQ(f.ModelosSAT.size(), ModelosSAT().size());
    EXPECT_EQ(f.ModelosTEF.front(), "gpNenhum");
    EXPECT_EQ(C::Velocidades(), (std::vector<int>{9600, 115200}));

    TControleCadastro cadastro(f.cdsConfiguracao, msgs);
    TDataSet& ds = f.cdsConfiguracao;
    // The longest list sets the number of rounds and the shorter ones wrap round, so each entry of
    // the four lists is saved at least once. In round 9, for example, the printer model and code
    // page use index 9 % 7 = 2 while the TEF type uses index 9.
    const size_t n = std::max(
        {f.ModelosImpressora.size(), f.PaginasCodigo.size(), f.ModelosTEF.size(), f.ModelosSAT.size()});
    for (size_t i = 0; i < n; ++i) {
        const std::string modelo = f.ModelosImpressora[i % 7], pagina = f.PaginasCodigo[i % 7],
                          tef = f.ModelosTEF[i % 16], sat = f.ModelosSAT[i % f.ModelosSAT.size()];
        // The first round is still in the opening insert. Each successful save ends in browse, so
        // later rounds must enter edit before they assign fields.
        if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
        ds.FieldByName("IMP_MODELO").SetAsString(modelo);
        ds.FieldByName("IMP_PAGINA_CODIGO").SetAsString(pagina);
        ds.FieldByName("TEF_TIPO").SetAsString(tef);
        ds.FieldByName("SAT_MODELO").SetAsString(sat);
        ASSERT_EQ(f.Salvar(cadastro), TResultadoModal::mrOk) << UltimoErro();
        // The casts tie list positions to enum values: entry i must convert back to the enumerator
        // numbered i. Reordering a list or its enum alone breaks these checks.
        EXPECT_EQ(StrToModeloPosPrinter(Coluna("IMP_MODELO")), static_cast<TVIVaPosPrinterModelo>(i % 7));
        EXPECT_EQ(StrToPaginaCodigo(Coluna("IMP_PAGINA_CODIGO")), static_cast<TVIVaPosPaginaCodigo>(i % 7));
        EXPECT_EQ(StrToModeloTEF(Coluna("TEF_TIPO")), static_cast<TVIVaTEFDTipo>(i % 16));
        EXPECT_EQ(GetModeloSAT(Coluna("SAT_MODELO")).Fabricante,
                  ModelosSAT()[i % ModelosSAT().size()].Fabricante);
    }
}

TEST_F(Configuracao, LogomarcaEscolhida) {
    C f(Servicos(), *cfg->ini);
    std::string titulo, filtro;
    // Empty stands for a cancelled file dialog. The callback captures this variable by reference,
    // so assigning it later changes the next answer.
    std::optional<std::string> escolha;
    f.EscolherArquivo = [&](const std::string& t, const std::string& x) {
        titulo = t;
        filtro = x;
        return escolha;
    };
    f.cdsConfiguracao.FieldByName("TEF_TIPO").SetAsString("gpNenhum");
    // Posting leaves the dataset in browse, so a later dsEdit can come only from ProcurarLogo.
    f.cdsConfiguracao.Post();
    f.ProcurarLogo();
    EXPECT_EQ(titulo, "Procurar imagem");
    EXPECT_EQ(filtro, "Arquivo de imagem|*.jpg");
    EXPECT_EQ(f.cdsConfiguracao.State(), TDataSetState::dsBrowse);
    escolha = "/srv/loja/logo.jpg";
    f.ProcurarLogo();
    // A chosen file puts the dataset in edit and fills the field but does not post, so the user
    // can still cancel the change.
    EXPECT_EQ(f.cdsConfiguracao.State(), TDataSetState::dsEdit);
    EXPECT_EQ(f.cdsConfiguracao.FieldByName("LOGOMARCA").AsString(), "/srv/loja/logo.jpg");
}

struct ConfiguracaoCertificados : Configuracao {
    test::StoresTemporarios stores;
    std::string serieEmpresa, serieTopo;
    // Puts two certificates in the current user's "My" store. The PFX is opened with the test
    // password to get the certificate, and that certificate is then written together with the
    // original PFX.
    void SetUp() override {
        Configuracao::SetUp();
        for (const char* prefixo : {"company", "top-serial"}) {
            TPFXImportado imp = ImportarDadosPFX(test::Pfx(prefixo), test::Senha());
            TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", test::Pfx(prefixo), *imp.cert);
        }
        // The expected serial is read from the .crt by a separate OpenSSL helper, not by the store
        // code being tested.
        serieEmpresa = test::LerComOpenSSL(test::Cert("company.crt")).serial;
        serieTopo = "00" + test::LerComOpenSSL(test::Cert("top-serial.crt")).serial;
    }
    // The dialog is installed globally and its lambda refers to locals of the test body. It must
    // be removed before another test could call it.
    void TearDown() override { DefinirDialogoSelecaoCertificado(nullptr); }
};

TEST_F(ConfiguracaoCertificados, ProcurarPoeOSegundoNumeroECancelarNaoMuda) {
    C f(Servicos(), *cfg->ini);
    f.cdsConfiguracao.FieldByName("TEF_TIPO").SetAsString("gpNenhum");
    f.cdsConfiguracao.Post();
    std::vector<std::string> listados;
    // The answer is a zero-based index into the offered list, so 1 picks the second certificate,
    // checked below as listados[1]. nullopt means the dialog was cancelled.
    std::optional<int> escolha = 1;
    DefinirDialogoSelecaoCertificado(
        [&](const TListaCertificados& l, const std::string&, const std::string&) {
            // The dialog opens twice in this test. Without the clear, the second opening would
            // append to the first list.
            listados.clear();
            for (const auto& d : l) listados.push_back(d.NumeroSerie());
            return escolha;
        });
    f.ProcurarCertificado();
    ASSERT_EQ(listados.size(), 2u);
    EXPECT_EQ(f.cdsConfiguracao.State(), TDataSetState::dsEdit);
    EXPECT_EQ(f.cdsConfiguracao.FieldByName("CERTIFICADO_NUMERO").AsString(), listados[1]);
    EXPECT_FALSE(f.CertificadoValidade.empty());

    escolha = std::nullopt;
    f.ProcurarCertificado();
    // The cancelled search must keep the number chosen before, not blank it.
    EXPECT_EQ(f.cdsConfiguracao.FieldByName("CERTIFICADO_NUMERO").AsString(), listados[1]);
}

TEST_F(ConfiguracaoCertificados, AtualizacaoMostraValidadeTitularECNPJ) {
    C f(Servicos(), *cfg->ini);
    // Assigning the field is enough to look up the certificate and fill the boxes; no search
    // method is called.
    f.cdsConfiguracao.FieldByName("CERTIFICADO_NUMERO").SetAsString(serieEmpresa);
    // "dd/mm/yyyy" of the certificate's expiry.
    ASSERT_EQ(f.CertificadoValidade.size(), 10u);
    EXPECT_EQ(f.CertificadoValidade.substr(2, 1) + f.CertificadoValidade.substr(5, 1), "//");
    EXPECT_TRUE(ContemSoDigitos(f.CertificadoValidade.substr(0, 2) + f.CertificadoValidade.substr(3, 2) +
                                f.CertificadoValidade.substr(6)))
        << f.CertificadoValidade;
    EXPECT_THAT(f.CertificadoTitular, ::testing::HasSubstr(":12345678000195"));
    // The tax number is the 14 digits after the colon in the holder's name, punctuated:
    // 12345678000195 becomes 12.345.678/0001-95.
    EXPECT_EQ(f.CertificadoCNPJ, "12.345.678/0001-95");
    // The component holds the normalised form of the serial, so the expected value goes through
    // the same normalisation before the comparison.
    EXPECT_EQ(ssl.NumeroSerie(), NormalizarNumeroSerie(serieEmpresa));

    // A number the store does not hold: empty boxes, no message.
    f.cdsConfiguracao.FieldByName("CERTIFICADO_NUMERO").SetAsString("0102AB");
    // The joined text is empty only if all three boxes are.
    EXPECT_EQ(f.CertificadoValidade + f.CertificadoTitular + f.CertificadoCNPJ, "");
    EXPECT_TRUE(msgs.Vistas.empty());
    // The component keeps the last number, also after a cancel.
    f.cdsConfiguracao.Cancel();
    EXPECT_EQ(ssl.NumeroSerie(), "0102AB");
}

// Covers both ways a secret reaches the table, typed in the form or already there in clear text,
// and then searches the log files for each value.
TEST_F(Configuracao, SegredosGravadosProtegidosESemLog) {
    C f(Servicos(), *cfg->ini);
    TControleCadastro cadastro(f.cdsConfiguracao, msgs);
    const std::pair<const char*, const char*> segredos[] = {
        {"CERTIFICADO_SENHA", "senha-do-certificado"},
        {"WS_PROXY_SENHA", "senha-do-proxy"},
        {"SMTP_SENHA", "senha-do-smtp"},
        {"NFCE_TOKEN_NUMERO", "CSC-0123456789ABCDEF"},
        {"SAT_COD_ATIVACAO", "ativacao-do-sat"},
        {"MFE_CHAVE_ACESSO", "chave-do-validador"},
    };
    TDataSet& ds = f.cdsConfiguracao;
    ds.FieldByName("TEF_TIPO").SetAsString("gpNenhum");
    for (const auto& [campo, valor] : segredos) ds.FieldByName(campo).SetAsString(valor);
    ASSERT_EQ(f.Salvar(cadastro), TResultadoModal::mrOk) << UltimoErro();
    // Each secret is checked three ways: the stored text starts with the ENC1: mark, the clear
    // value appears nowhere in it, and the dataset still hands the form the clear value.
    for (const auto& [campo, valor] : segredos) {
        const std::string gravado = Coluna(campo);
        EXPECT_EQ(gravado.rfind("ENC1:", 0), 0u) << campo;
        EXPECT_EQ(gravado.find(valor), std::string::npos) << campo;
        EXPECT_EQ(ds.FieldByName(campo).AsString(), valor) << campo;
    }
    // A clear value of older data is protected at the next save.
    db.Exec("update TB_CONFIGURACAO set SMTP_SENHA = 'antiga' where NUMERO_CAIXA = 9");
    C g(Servicos(), *cfg->ini);
    TControleCadastro cadastro2(g.cdsConfiguracao, msgs);
    // A value without the ENC1: mark is read as it stands, so rows holding clear text still open.
    EXPECT_EQ(g.cdsConfiguracao.FieldByName("SMTP_SENHA").AsString(), "antiga");
    g.cdsConfiguracao.Edit();
    // Only the e-mail changes, yet the save must also rewrite the untouched password in protected
    // form.
    g.cdsConfiguracao.FieldByName("EMAIL").SetAsString("loja@example.com.br");
    ASSERT_EQ(g.Salvar(cadastro2), TResultadoModal::mrOk) << UltimoErro();
    EXPECT_EQ(Coluna("SMTP_SENHA").rfind("ENC1:", 0), 0u);

    const std::filesystem::path log = std::filesystem::path(PathApp()) / "LOG";
    // The fixture's temporary folder may have no LOG folder; then there is nothing to search and
    // the test passes on the table checks alone.
    if (std::filesystem::exists(log))
        for (const auto& e : std::filesystem::recursive_directory_iterator(log)) {
            if (!e.is_regular_file()) continue;
            const std::string texto = LerArquivoBinario(e.path().string());
            for (const auto& [campo, valor] : segredos)
                EXPECT_EQ(texto.find(valor), std::string::npos) << campo;
            EXPECT_EQ(texto.find("antiga"), std::string::npos);
        }
}

}  // namespace
}  // namespace pdv

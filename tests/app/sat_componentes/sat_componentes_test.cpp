// The fiscal module's SAT set-up on the real components: the simulated SAT
// library placed under SAT_DLL/<maker>/ starts and restarts, a missing one
// names its path, the MF-e takes the Integrador and its folders, the receipt
// linked is the one asked for, and the questions get the module's answers.
#include "app/sat_componentes/sat_componentes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/arquivos.h"
#include "printing/pos_printer.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

class SatComponentesTeste : public ::testing::Test {
  protected:
    SatComponentesTeste() {
        DefinirPathApp(app_.str() + "/");
        dll_ = app_.str() + "/SAT_DLL/Emulador/SAT.so";
        fs::create_directories(fs::path(dll_).parent_path());
        fs::copy_file(PDV_SAT_SIMULADO, dll_);
        fs::create_directories(app_.path() / "LOG");  // as the module makes it
        a_.Modelo.Fabricante = "Emulador";
        a_.Modelo.Tipo = TVIVaSATModelo::satDinamico_stdcall;
        a_.NomeDLL = dll_;
        a_.ide_numeroCaixa = 3;
        a_.ide_CNPJ = "16716114000172";
        a_.emit_CNPJ = "27418596000109";
        a_.emit_IE = "110120231018";
        a_.emit_IM = "40512345";
        a_.emit_cRegTrib = TpcnRegTrib::RTRegimeNormal;
        a_.PastaCFeVenda = app_.str() + "/DOCUMENTOS/ARQUIVOS/CFe/";
        a_.PastaEnvio = app_.str() + "/DOCUMENTOS/ARQUIVOS/Envio/";
    }

    // ConfigurarSAT's steps on the components, in its order.
    void Configurar() {
        s_.ArqLOG(app_.str() + "/LOG/SAT_20261221.TXT");
        s_.MAIL(nullptr);
        s_.DesInicializar();
        s_.Integrador(a_.UsaIntegrador);
        s_.Modelo(a_.Modelo.Tipo);
        s_.NomeDLL(a_.NomeDLL);
        s_.Config(a_);
        s_.ConfigArquivos(a_);
        s_.Inicializar();
    }

    test::TempDir app_;
    std::string dll_;
    TAjustesSAT a_;
    TSATComponentes s_{[] { return std::string("ativa\xE7\xE3o-7"); },
                       [] { return std::string("ASSINATURA"); }};
};

TEST_F(SatComponentesTeste, StartsAndRestartsTheSimulatedLibrary) {
    Configurar();
    TVIVaSAT& sat = s_.VIVaSAT1;
    EXPECT_TRUE(sat.Inicializado());
    EXPECT_EQ(sat.NomeDLL(), dll_);
    EXPECT_EQ(sat.Config().ide_numeroCaixa, 3);
    EXPECT_EQ(sat.Config().emit_CNPJ, "27418596000109");
    EXPECT_EQ(sat.Config().emit_IM, "40512345");
    EXPECT_EQ(sat.Config().emit_cRegTrib, TpcnRegTrib::RTRegimeNormal);
    EXPECT_TRUE(sat.ConfigArquivos().SalvarCFe);
    EXPECT_EQ(sat.ConfigArquivos().PrefixoArqCFe, "AD");
    EXPECT_EQ(sat.codigoDeAtivacao(), "ativa\xE7\xE3o-7");
    EXPECT_EQ(sat.signAC(), "ASSINATURA");

    // A regime not given stays; the set-up stops and starts the SAT again.
    a_.emit_cRegTrib.reset();
    Configurar();
    EXPECT_TRUE(sat.Inicializado());
    EXPECT_EQ(sat.Config().emit_cRegTrib, TpcnRegTrib::RTRegimeNormal);
    const std::string log = test::ReadFile(app_.path() / "LOG/SAT_20261221.TXT");
    EXPECT_NE(log.find("VIVaSAT.Inicializado"), std::string::npos) << log;
    EXPECT_NE(log.find("VIVaSAT.DesInicializado"), std::string::npos) << log;
    EXPECT_EQ(log.find("ativa"), std::string::npos);

    // A maker whose library is not there: the loader names the whole path.
    a_.NomeDLL = app_.str() + "/SAT_DLL/Tanca/SAT.so";
    try {
        Configurar();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(a_.NomeDLL), std::string::npos) << e.what();
    }
    EXPECT_FALSE(sat.Inicializado());
}

TEST_F(SatComponentesTeste, TheMfeTakesTheIntegradorAndItsFolders) {
    s_.IntegradorPastas(app_.str() + "/Integrador/Input/", app_.str() + "/Integrador/Output/");
    s_.IntegradorArqLOG(app_.str() + "/LOG/INTEGRADOR.TXT");
    s_.Integrador(true);
    s_.Modelo(TVIVaSATModelo::mfe_Integrador_XML);
    EXPECT_EQ(s_.VIVaSAT1.Integrador(), &s_.VIVaIntegrador1);
    EXPECT_EQ(s_.VIVaSAT1.Modelo(), TVIVaSATModelo::mfe_Integrador_XML);
    EXPECT_EQ(s_.VIVaIntegrador1.PastaInput(), app_.str() + "/Integrador/Input/");
    EXPECT_EQ(s_.VIVaIntegrador1.PastaOutput(), app_.str() + "/Integrador/Output/");
    EXPECT_EQ(s_.VIVaIntegrador1.ArqLOG, app_.str() + "/LOG/INTEGRADOR.TXT");
    s_.Modelo(TVIVaSATModelo::satDinamico_stdcall);
    s_.Integrador(false);
    EXPECT_EQ(s_.VIVaSAT1.Integrador(), nullptr);
}

TEST_F(SatComponentesTeste, TheReceiptAskedForIsLinked) {
    TVIVaPosPrinter impressora;
    s_.ExtratoESCPOS(impressora, true);
    s_.LimparSoftwareHouseSite();
    const TVIVaSATExtratoESCPOS& escpos = s_.VIVaSATExtratoESCPOS1;
    EXPECT_EQ(s_.VIVaSAT1.Extrato(), &escpos);
    EXPECT_EQ(escpos.PosPrinter(), &impressora);
    EXPECT_TRUE(escpos.ImprimeEmUmaLinha);
    EXPECT_FALSE(escpos.ImprimeDescAcrescItem);
    EXPECT_TRUE(escpos.UsaCodigoEanImpressao);
    EXPECT_EQ(escpos.Mask_qCom, ",0.0000");
    EXPECT_EQ(escpos.SoftwareHouse, "");

    const std::string logo = app_.str() + "/logomarca.bmp";
    GravarArquivo(logo, std::string("BM") + std::string(60, '\0'));
    s_.ExtratoFortes("Laser Escritório", logo);
    const TVIVaSATExtratoFortes& fortes = s_.VIVaSATExtratoFortes1;
    EXPECT_EQ(s_.VIVaSAT1.Extrato(), &fortes);
    EXPECT_EQ(escpos.VIVaSAT(), nullptr);
    EXPECT_EQ(fortes.PrinterName, "Laser Escritório");
    EXPECT_EQ(fortes.PictureLogo().Formato, TVIVaSATExtratoLogo::TFormato::BMP);
    EXPECT_EQ(fortes.SoftwareHouse, "Zidizaz EVEd");
    s_.LimparSoftwareHouseSite();
    EXPECT_EQ(fortes.SoftwareHouse, "");
    s_.ExtratoFortes("Laser Escritório", "");
    EXPECT_TRUE(fortes.PictureLogo().Vazio());
}

// The MF-e fiscal print of a fiscal answer: none without a loaded CF-e;
// made by the ESC/POS receipt while the report is the linked one, which
// stays linked.
TEST_F(SatComponentesTeste, FiscalPrintOfTheMFeByTheEscPosReceipt) {
    TVIVaPosPrinter impressora;
    s_.ExtratoFortes("", "");
    EXPECT_EQ(s_.ImpressaoFiscalMFe(impressora), "");
    s_.VIVaSAT1.CFe().SetXMLString(test::ReadFile(fs::path(PDV_PRINTING_TEST_DATA) / "cfe_extrato.xml"));
    const std::string texto = s_.ImpressaoFiscalMFe(impressora);
    EXPECT_NE(texto.find("MERCADO EXEMPLO"), std::string::npos) << texto;
    EXPECT_EQ(s_.VIVaSAT1.Extrato(), &s_.VIVaSATExtratoFortes1);
    EXPECT_EQ(s_.VIVaSATExtratoFortes1.VIVaSAT(), &s_.VIVaSAT1);
    EXPECT_EQ(s_.VIVaSATExtratoESCPOS1.VIVaSAT(), nullptr);
}

}  // namespace
}  // namespace pdv

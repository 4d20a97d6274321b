// The SAT configuration objects: defaults and Clear, the code page, the
// coupled folder rules, the folders and CalcPath, the XML library and the
// owner check.
#include "sat/viva_sat_config.h"

#include <gtest/gtest.h>

#include <optional>

#include "fiscal_core/dfe_excecao.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "sat/viva_sat_config_arquivos.h"
#include "sat/viva_sat_erro.h"
#include "tests/sat/sat_teste.h"

namespace pdv {
namespace {

using namespace test;

// Changes fields away from their defaults before calling Clear, so a field that Clear skipped
// would show up. The code page is the exception: 1252 must survive.
TEST(SatConfig, ClearVoltaAosPadroesMenosAPaginaDeCodigo) {
    TDonoSATTeste dono;
    TVIVaSATConfig& c = dono.Config();
    EXPECT_DOUBLE_EQ(c.infCFe_versaoDadosEnt, 0.07);
    EXPECT_EQ(c.ide_tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.emit_cRegTribISSQN, TpcnRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(c.PaginaDeCodigo(), 0);

    c.infCFe_versaoDadosEnt = 0.08;
    c.ide_CNPJ = kCnpjSoftwareHouseSAT;
    c.ide_numeroCaixa = 2;
    c.ide_tpAmb = TpcnTipoAmbiente::taProducao;
    c.emit_CNPJ = kCnpjContribuinteSAT;
    c.emit_IE = "110120231018";
    c.emit_cRegTrib = TpcnRegTrib::RTRegimeNormal;
    c.emit_indRatISSQN = TpcnindRatISSQN::irNao;
    c.ArqSchema = "CFe.xsd";
    c.SetPaginaDeCodigo(1252);
    c.Clear();
    EXPECT_DOUBLE_EQ(c.infCFe_versaoDadosEnt, 0.07);
    EXPECT_EQ(c.ide_CNPJ, "");
    EXPECT_EQ(c.ide_numeroCaixa, 0);
    EXPECT_EQ(c.ide_tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.emit_CNPJ, "");
    EXPECT_EQ(c.emit_IE, "");
    EXPECT_EQ(c.emit_cRegTrib, TpcnRegTrib::RTSimplesNacional);
    EXPECT_EQ(c.emit_indRatISSQN, TpcnindRatISSQN::irSim);
    EXPECT_EQ(c.ArqSchema, "");
    EXPECT_EQ(c.PaginaDeCodigo(), 1252);
}

// Turning UTF-8 off acts only when the page is 65001, which then becomes 0. With 1252 selected the
// same call changes nothing, so a chosen code page is not lost.
TEST(SatConfig, EhUTF8SoDesfazOUTF8) {
    TDonoSATTeste dono;
    TVIVaSATConfig& c = dono.Config();
    c.SetEhUTF8(true);
    EXPECT_EQ(c.PaginaDeCodigo(), 65001);
    EXPECT_TRUE(c.EhUTF8());
    c.SetEhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo(), 0);
    c.SetPaginaDeCodigo(1252);
    c.SetEhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo(), 1252);
    EXPECT_FALSE(c.EhUTF8());
    c.SetPaginaDeCodigo(65001);
    EXPECT_TRUE(c.EhUTF8());
}

// The setter hands the value to the owner's SSL, and the stored value must change only if that
// succeeds. Storing it first would leave the two disagreeing after a refusal.
TEST(SatConfig, XmlSignLibPassaPeloSSLDoDonoEUmaRecusaNaoMudaOValor) {
    TDonoSATTeste dono;
    TVIVaSATConfig& c = dono.Config();
    c.SetXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(dono.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(c.XmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_THROW(c.SetXmlSignLib(TSSLXmlSignLib::xsXmlSec), DOREvEZaRererevoz);
    EXPECT_EQ(c.XmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(dono.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    // Clear does not reach the owner's SSL (it runs before the owner has one).
    c.Clear();
    EXPECT_EQ(c.XmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(dono.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
}

// Both configuration classes check their owner at construction, rejecting a null one as well as a
// component of another kind, and both raise the same text, which names TVIVaSATConfig.
TEST(SatConfig, SoOComponenteSATPodeSerDono) {
    // Declared outside the loop so that its child count can be read after both constructors have
    // failed.
    TVIVaComponent outro;
    for (TVIVaComponent* dono : {static_cast<TVIVaComponent*>(nullptr), &outro}) {
        try {
            // If the constructor throws, the object's own destructor does not run, but its base is
            // still destroyed; that has to be enough to remove it from the owner's children.
            TVIVaSATConfig c(dono);
            FAIL() << "aceitou um dono que não é o SAT";
        } catch (const EVIVaSATErro& e) {
            EXPECT_STREQ(e.what(), "Dono de TVIVaSATConfig deve ser TVIVaSAT");
        }
        try {
            TVIVaSATConfigArquivos c(dono);
            FAIL() << "aceitou um dono que não é o SAT";
        } catch (const EVIVaSATErro& e) {
            EXPECT_STREQ(e.what(), "Dono de TVIVaSATConfig deve ser TVIVaSAT");
        }
    }
    // The refused object did not stay among the other component's children.
    EXPECT_EQ(outro.ComponentCount(), 0);
}

class SatConfigArquivos : public ::testing::Test {
  protected:
    // The members, arq included, are built before SetUp runs, so the program path is set after
    // construction. Default folders must therefore be worked out when they are read.
    void SetUp() override { DefinirPathApp(app.str()); }
    test::TempDir app;
    TDonoSATTeste dono;
    // Declared after dono, whose address it receives; the owner has to be fully built by then
    // because the constructor checks it.
    TVIVaSATConfigArquivos* arq = new TVIVaSATConfigArquivos(&dono);
};

// A day folder needs a month folder: enabling the day enables the month, and disabling the month
// disables the day. Enabling the month again does not bring the day back, and the year is
// independent of both.
TEST_F(SatConfigArquivos, RegrasDeDiaEMesAndamJuntas) {
    arq->SetSepararPorDia(true);
    EXPECT_TRUE(arq->SepararPorMes());
    EXPECT_TRUE(arq->SepararPorDia());
    arq->SetSepararPorMes(false);
    EXPECT_FALSE(arq->SepararPorMes());
    EXPECT_FALSE(arq->SepararPorDia());
    arq->SetSepararPorMes(true);
    EXPECT_FALSE(arq->SepararPorDia());
    arq->SepararPorAno = true;
    arq->SetSepararPorMes(false);
    EXPECT_TRUE(arq->SepararPorAno);
}

TEST_F(SatConfigArquivos, PastasVaziasViramAsDoProgramaEGravadasPerdemOSeparadorFinal) {
    EXPECT_EQ(arq->PastaCFeVenda(), PathApp() + "Vendas");
    EXPECT_EQ(arq->PastaCFeCancelamento(), PathApp() + "Cancelamentos");
    EXPECT_EQ(arq->PastaEnvio(), PathApp() + "Enviado");
    // Blanks are trimmed first, then the whole run of trailing slashes and backslashes is cut,
    // leaving "/dados/vendas".
    arq->SetPastaCFeVenda("  /dados/vendas//\\ ");
    EXPECT_EQ(arq->PastaCFeVenda(), "/dados/vendas");
    arq->SetPastaEnvio("/dados/envio/");
    EXPECT_EQ(arq->PastaEnvio(), "/dados/envio");
    // Storing an empty folder goes back to the default rather than keeping an empty path.
    arq->SetPastaCFeVenda("");
    EXPECT_EQ(arq->PastaCFeVenda(), PathApp() + "Vendas");
}

// Sets every option to a non-default value so that the two survivors, PastaEnvio and
// SepararPorAno, stand out from those that Clear resets. The prefixes return to "AD" and "ADC",
// not to empty.
TEST_F(SatConfigArquivos, ClearGuardaPastaEnvioESepararPorAno) {
    arq->SalvarCFe = arq->SalvarCFeCanc = arq->SalvarEnvio = true;
    arq->SepararPorCNPJ = arq->SepararPorModelo = arq->SepararPorAno = true;
    arq->SetSepararPorDia(true);
    arq->SetPastaCFeVenda("/v");
    arq->SetPastaCFeCancelamento("/c");
    arq->SetPastaEnvio("/e");
    arq->PrefixoArqCFe = "X";
    arq->PrefixoArqCFeCanc = "Y";
    arq->Clear();
    EXPECT_FALSE(arq->SalvarCFe || arq->SalvarCFeCanc || arq->SalvarEnvio);
    EXPECT_FALSE(arq->SepararPorCNPJ || arq->SepararPorModelo || arq->SepararPorMes() ||
                 arq->SepararPorDia());
    EXPECT_TRUE(arq->SepararPorAno);
    EXPECT_EQ(arq->PastaEnvio(), "/e");
    EXPECT_EQ(arq->PastaCFeVenda(), PathApp() + "Vendas");
    EXPECT_EQ(arq->PastaCFeCancelamento(), PathApp() + "Cancelamentos");
    EXPECT_EQ(arq->PrefixoArqCFe, "AD");
    EXPECT_EQ(arq->PrefixoArqCFeCanc, "ADC");
}

// One row holds the arguments, the rules in force, and two outcomes: the path returned, and the
// CNPJ and date that the event receives.
struct CasoCalcPath {
    const char* nome;
    const char* pasta;  // APath; nullptr: the sale folder, written as "/base/vendas/"
    const char* cnpj;
    bool dataZero;
    bool porCNPJ, porModelo, porAno, porMes, porDia;
    const char* esperado;
    const char* cnpjDoEvento;
    bool eventoComAgora;  // else the given date (or 0)
};

TEST_F(SatConfigArquivos, CalcPathMontaOsNiveisDasRegras) {
    // The clock is fixed at 15 January 2026, far from the February 2019 argument, so the resulting
    // folders reveal which date was used.
    TRelogioTeste relogio(EncodeDateTime(2026, 1, 15, 10, 0, 0));
    TRelogioInstalado instalado(relogio);
    const TDateTime fevereiro2019 = EncodeDateTime(2019, 2, 10, 14, 30, 0);
    // Written with punctuation to show that the fallback CNPJ is also reduced to digits before it
    // becomes a folder.
    dono.Config().emit_CNPJ = "11.222.333/0001-81";
    // Levels are added in the order CNPJ, model, year, month, day. The month is written "201902"
    // when there is no year level and "01" below "2026". A zero date becomes the current time only
    // when a date level needs it; otherwise the event gets zero. Likewise the CNPJ is reduced to
    // digits only when its level is in use.
    const CasoCalcPath casos[] = {
        {"cnpj e mês", "/base", "27.418.596/0001-09", false, true, false, false, true, false,
         "/base/27418596000109/201902/", "27418596000109", false},
        {"sem CNPJ cai no do emitente; data 0 fica 0", "/base", "", true, true, false, false, false, false,
         "/base/11222333000181/", "11222333000181", false},
        {"pasta vazia é a de vendas, gravada com separador", nullptr, kCnpjContribuinteSAT, false, true,
         false, false, false, false, "/base/vendas/27418596000109/", kCnpjContribuinteSAT, false},
        {"modelo, ano, mês e dia com a data de agora", "/base", "x", true, false, true, true, true, true,
         "/base/CFe/2026/01/15/", "x", true},
        {"só o dia liga o mês", "/base", "", false, false, false, false, false, true, "/base/201902/10/", "",
         false},
        {"só o ano", "/base/", "", false, false, false, true, false, false, "/base/2019/", "", false},
        {"nenhuma regra: a pasta com separador; o CNPJ intacto", " /base ", "27.418.596/0001-09", false,
         false, false, false, false, false, "/base/", "27.418.596/0001-09", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        arq->SetPastaCFeVenda("/base/vendas/");
        arq->SepararPorCNPJ = c.porCNPJ;
        arq->SepararPorModelo = c.porModelo;
        arq->SepararPorAno = c.porAno;
        // The month must be set before the day. In the day-only row the reverse order would let
        // the month's false switch the day off again, and "/base/201902/10/" would become
        // "/base/".
        arq->SetSepararPorMes(c.porMes);
        arq->SetSepararPorDia(c.porDia);
        // An optional tells an event that did not fire from one that received an empty CNPJ, which
        // some rows expect.
        std::optional<std::string> cnpjEvento;
        TDateTime dataEvento;
        dono.OnCalcPath = [&](std::string&, const std::string& cnpj, TDateTime data) {
            cnpjEvento = cnpj;
            dataEvento = data;
        };
        const TDateTime data = c.dataZero ? TDateTime() : fevereiro2019;
        EXPECT_EQ(arq->CalcPath(c.pasta ? c.pasta : "", c.cnpj, data), c.esperado);
        ASSERT_TRUE(cnpjEvento.has_value());
        EXPECT_EQ(*cnpjEvento, c.cnpjDoEvento);
        EXPECT_EQ(dataEvento, c.eventoComAgora ? relogio.Agora() : data);
    }
}

// The event sees the folder without its final separator and may replace it. The replacement is
// trimmed and given a "/", but a cleared one stays empty.
TEST_F(SatConfigArquivos, OnCalcPathPodeTrocarAPasta) {
    arq->SepararPorCNPJ = true;
    dono.OnCalcPath = [](std::string& pasta, const std::string&, TDateTime) {
        EXPECT_EQ(pasta, "/base/27418596000109");
        pasta = "  /outra/pasta  ";
    };
    EXPECT_EQ(arq->CalcPath("/base", kCnpjContribuinteSAT, TDateTime()), "/outra/pasta/");
    dono.OnCalcPath = [](std::string& pasta, const std::string&, TDateTime) { pasta.clear(); };
    EXPECT_EQ(arq->CalcPath("/base", kCnpjContribuinteSAT, TDateTime()), "");
    // With no handler the computed folder is used. The CNPJ rule is still on here, yet with no
    // CNPJ in the argument or the configuration no level is added.
    dono.OnCalcPath = nullptr;
    EXPECT_EQ(arq->CalcPath("/base", "", TDateTime()), "/base/");
}

}  // namespace
}  // namespace pdv

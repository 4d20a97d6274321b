/*
 * Checks the configuration tree that a TVIVaDFe owns: its defaults and corrected values, the way
 * its setters pass settings on to the component's SSL facade, the folders it builds, and its
 * copying and INI storage. Tests take the tree from a component through Configuracoes(), write
 * through its groups (Geral, WebServices, Certificados, Arquivos) and read back either the same
 * group or SSL(). The fixture first points the application path and the secret key file into a
 * temporary folder, so default paths and protected passwords depend on nothing else on the
 * machine. The INI round trip writes with one component and reads with another, which works
 * because both use the same key file.
 */
#include "fiscal_core/dfe_configuracoes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fiscal_core/viva_dfe.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/recursos.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// Fixes the exception type in one place, so the tests below compare just the message text that f
// raises.
std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// A configuration with an INI section, as the document kinds give theirs.
class TConfiguracoesComSecao : public TConfiguracoes {
  public:
    // The section name has to be there before LerIni or GravarIni runs, as it decides whether the
    // keys of the document kind are read and written at all.
    explicit TConfiguracoesComSecao(TVIVaComponent* AOwner) : TConfiguracoes(AOwner) { FSessaoIni = "NFe"; }
};

class TDFeComSecao : public TVIVaDFe {
  protected:
    // The hook by which a component supplies its own kind of tree; the caller owns the result. The
    // component passes itself as owner, which the tree's constructor accepts because this is a
    // TVIVaDFe.
    std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override {
        return std::make_unique<TConfiguracoesComSecao>(this);
    }
};

class Configuracoes : public ::testing::Test {
  protected:
    // Both settings go through free functions and not through a component, so they must be in
    // place before a test reads PathApp() or protects a password.
    void SetUp() override {
        DefinirPathApp(app_.str());
        DefinirArquivoChaveSegredo(app_.str() + "/chave.bin");
    }
    // TearDown runs before the fixture's members are destroyed, so the key path is withdrawn
    // before app_ goes.
    void TearDown() override { DefinirArquivoChaveSegredo(""); }
    TempDir app_;
};

// An unacceptable value does not raise in these setters: it either leaves the old value in place
// or is replaced by a default, and the cases below show which of the two applies.
TEST_F(Configuracoes, DefaultsAndCorrections) {
    TVIVaDFe dfe;
    auto& c = dfe.Configuracoes();
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libNone);
    EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_EQ(c.WebServices().UF(), "SP");
    EXPECT_EQ(c.WebServices().UFCodigo(), 35);
    EXPECT_EQ(c.WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(c.WebServices().QuebradeLinha, "|");
    EXPECT_EQ(c.WebServices().ResourceName, "VIVaServicos");
    EXPECT_TRUE(c.Certificados().VerificarValidade);
    EXPECT_TRUE(c.Arquivos().Salvar);

    // Only the 27 abbreviations in upper case change the state.
    for (const char* uf : {"XX", "sp", "", "ce"}) c.WebServices().SetUF(uf);
    // All four refused values left SP in place. "ce" is refused although "CE" is accepted next, so
    // the setter does no case folding and the caller must pass upper case.
    EXPECT_EQ(c.WebServices().UF(), "SP");
    c.WebServices().SetUF("CE");
    EXPECT_EQ(c.WebServices().UFCodigo(), 23);

    // Zero and a negative count are replaced by 5, while 1 and 10 are kept as given, so the lower
    // limit lies at 1.
    struct {
        int dado, esperado;
    } tentativas[] = {{-1, 5}, {0, 5}, {1, 1}, {10, 10}};
    for (auto t : tentativas) {
        c.WebServices().SetTentativas(t.dado);
        EXPECT_EQ(c.WebServices().Tentativas(), t.esperado) << t.dado;
    }
    // The interval has a floor of 1000: 999 is raised to it, while 1001 stays 1001, so it is a
    // minimum and not a rounding step.
    struct {
        unsigned dado, esperado;
    } intervalos[] = {{0, 1000}, {999, 1000}, {1000, 1000}, {1001, 1001}, {3000, 3000}};
    for (auto t : intervalos) {
        c.WebServices().SetIntervaloTentativas(t.dado);
        EXPECT_EQ(c.WebServices().IntervaloTentativas(), t.esperado) << t.dado;
    }

    // Day folders presuppose month folders. Switching the day on therefore switches the month on,
    // and switching the month off takes the day with it, so the order of the two calls matters.
    auto& a = c.Arquivos();
    a.SetSepararPorDia(true);
    EXPECT_TRUE(a.SepararPorMes());
    a.SetSepararPorMes(false);
    EXPECT_FALSE(a.SepararPorDia());

    auto& g = c.Geral();
    // A text without the marks gives way to the default format. %MSG% alone is enough for a text
    // to be kept, so the other mark, %TAG%, is optional.
    g.SetFormatoAlerta("sem marcas");
    EXPECT_EQ(g.FormatoAlerta(), kFormatoAlertaPadrao);
    g.SetFormatoAlerta("%MSG%");
    EXPECT_EQ(g.FormatoAlerta(), "%MSG%");
    g.SetFormatoAlerta("");
    EXPECT_EQ(g.FormatoAlerta(), kFormatoAlertaPadrao);
}

// The owner is checked at construction: a component of another type raises, while null is accepted
// and gives a tree that stands alone and still keeps its values.
TEST_F(Configuracoes, OwnerMustBeADocumentComponent) {
    TVIVaComponent outro;
    EXPECT_EQ(Erro([&] { TConfiguracoes c(&outro); }), "Owner de TConfiguracoes deve ser do tipo TVIVaDFe");
    TConfiguracoes solta(nullptr);
    solta.WebServices().SetTimeOut(100);  // no facade to reach
    EXPECT_EQ(solta.WebServices().TimeOut(), 100);
}

// SSLLib is a name for a set of three choices: crypt, HTTP and signer. Setting it sets all three,
// and changing one of them recomputes it: libWinCrypt stands for cryWinCrypt, httpWinHttp and
// xsLibXml2, so putting httpWinINet in place of httpWinHttp matches no named set and gives
// libCustom.
TEST_F(Configuracoes, LibraryCombinations) {
    TVIVaDFe dfe;
    auto& g = dfe.Configuracoes().Geral();
    g.SetSSLLib(TSSLLib::libWinCrypt);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_EQ(dfe.SSL().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(dfe.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    g.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
    g.SetSSLLib(TSSLLib::libNone);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libNone);
    g.SetSSLLib(TSSLLib::libCustom);  // sets no choice
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
    // The choice is still the one that libNone made two calls earlier, so libCustom can be set by
    // name without any of the three having changed.
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryNone);

    // The facade refuses xsXmlSec: the first two choices are made, SSLLib
    // and the signer stay, and the recomputation works again afterwards.
    g.SetSSLLib(TSSLLib::libNone);
    const std::string msg = Erro([&] { g.SetSSLLib(TSSLLib::libOpenSSL); });
    EXPECT_NE(msg.find("xsXmlSec"), std::string::npos) << msg;
    EXPECT_EQ(g.SSLLib(), TSSLLib::libNone);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    // The failed call left cryOpenSSL and httpOpenSSL behind; with xsLibXml2 they match no named
    // set, hence libCustom. Had the failure left the recomputation switched off, SSLLib would
    // still say libNone here.
    g.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
}

// Each setter stores its value in the tree and hands it to the facade in the same call, so no
// separate step is needed before a send.
TEST_F(Configuracoes, WritersReachTheFacade) {
    TVIVaDFe dfe;
    auto& c = dfe.Configuracoes();
    auto& ssl = dfe.SSL();
    c.WebServices().SetProxyHost("proxy.local");
    c.WebServices().SetProxyPort("3128");
    c.WebServices().SetProxyUser("u");
    c.WebServices().SetProxyPass("p");
    c.WebServices().SetTimeOut(18000);
    c.WebServices().SetTimeOutPorThread(true);
    c.WebServices().SetSSLType(TSSLType::LT_TLSv1_2);
    c.Certificados().SetArquivoPFX("/tmp/a.pfx");
    // The serial number is normalised on its way in: spaces are dropped and letters raised, so "
    // ab 12 cd " becomes "AB12CD" in the tree and in the facade alike.
    c.Certificados().SetNumeroSerie(" ab 12 cd ");
    c.Certificados().SetSenha("segredo");
    EXPECT_EQ(ssl.ProxyHost(), "proxy.local");
    EXPECT_EQ(ssl.ProxyPort(), "3128");
    EXPECT_EQ(ssl.ProxyUser(), "u");
    EXPECT_EQ(ssl.ProxyPass(), "p");
    EXPECT_EQ(ssl.TimeOut(), 18000);
    EXPECT_TRUE(ssl.TimeOutPorThread());
    EXPECT_EQ(ssl.SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/a.pfx");
    EXPECT_EQ(c.Certificados().NumeroSerie(), "AB12CD");
    EXPECT_EQ(ssl.NumeroSerie(), "AB12CD");
    EXPECT_EQ(c.Certificados().Senha(), "segredo");
    EXPECT_EQ(ssl.Senha(), "segredo");
    c.Certificados().SetDadosPFX("bytes");
    EXPECT_EQ(ssl.DadosPFX(), "bytes");
}

// A derived component's namespace and its configuration class answer,
// though the configuration is made by the base.
class TDFeComNamespace : public TDFeComSecao {
  public:
    std::string GetNameSpaceURI() override { return "http://exemplo/ns"; }
};

// A virtual call made in a base constructor does not reach the derived override. Both answers
// below come from overrides, so the base has to ask for the tree and the namespace after
// construction, not during it.
TEST_F(Configuracoes, DerivedComponentMakesItsOwnTree) {
    TDFeComNamespace dfe;
    EXPECT_EQ(dfe.Configuracoes().SessaoIni(), "NFe");
    EXPECT_EQ(dfe.SSL().NameSpaceURI(), "http://exemplo/ns");
}

TEST_F(Configuracoes, PathReadersFillTheirDefaults) {
    TVIVaDFe dfe;
    auto& a = dfe.Configuracoes().Arquivos();
    EXPECT_EQ(a.PathSalvar(), PathApp() + "Docs/");
    EXPECT_EQ(a.PathSchemas(), PathApp() + "Schemas/");
    EXPECT_EQ(a.IniServicos(), PathApp() + "VIVaServicos.ini");
    dfe.Configuracoes().WebServices().ResourceName = "VIVaNFeServicos";
    // The same default was already read once under the old ResourceName. It follows the new name,
    // so a first read must not freeze it.
    EXPECT_EQ(a.IniServicos(), PathApp() + "VIVaNFeServicos.ini");
    // Outer spaces are trimmed and the closing separator is added, so callers can append a file
    // name directly.
    a.SetPathSalvar("  /tmp/xyz ");
    EXPECT_EQ(a.PathSalvar(), "/tmp/xyz/");
}

TEST_F(Configuracoes, GetPathBuildsTheDocumentFolder) {
    TVIVaDFe dfe;
    auto& a = dfe.Configuracoes().Arquivos();
    // OrdenacaoPath is left empty here, so the first GetPath derives the order of the pieces from
    // these switches: CNPJ, model, date, literal.
    a.SepararPorCNPJ = true;
    a.SepararPorModelo = true;
    a.SetSepararPorMes(true);
    a.AdicionarLiteral = true;
    const std::string base = app_.str() + "/docs/";
    const TDateTime fev = EncodeDate(2019, 2, 15);
    // The CNPJ is reduced to its digits, as its slash would otherwise split the folder in two.
    // With the month on and the year off, the date is one folder, 201902.
    const std::string r = a.GetPath(base, "Evento", "12.345.678/0001-95", fev, "NFCe");
    EXPECT_EQ(r, base + "12345678000195/NFCe/201902/Evento");
    // GetPath creates the whole chain of folders besides returning its name.
    EXPECT_TRUE(std::filesystem::is_directory(r));

    // The order is kept once made: later switches add nothing.
    a.SepararPorAno = true;
    // The date piece is already in the order, so the year switch changes how it is written: 201902
    // becomes 2019/02.
    EXPECT_EQ(a.GetPath(base, "Evento", "12345678000195", fev, "NFCe"),
              base + "12345678000195/NFCe/2019/02/Evento");
    // Switching the CNPJ off does not take its piece out of the order already made, so 123 still
    // comes first. The empty literal adds neither a name nor a closing separator.
    a.SepararPorCNPJ = false;
    EXPECT_EQ(a.GetPath(base, "", "123", fev, "NFCe"), base + "123/NFCe/2019/02");
}

TEST_F(Configuracoes, GetPathPieces) {
    const TDateTime fev = EncodeDate(2019, 2, 15);
    // Each case gives the order of the pieces itself, so none is derived from the switches; ano,
    // mes and dia then decide just how the date piece is written.
    struct Caso {
        const char* nome;
        std::vector<TTagOrdenacaoPath> ordem;
        bool ano, mes, dia;
        // esperado follows the base without its closing separator, so "/" alone means that nothing
        // was added.
        std::string literal, cnpj, modelo, esperado;
    } casos[] = {
        {"nothing added keeps the base", {}, false, false, false, "", "", "", "/"},
        {"month alone", {TTagOrdenacaoPath::opData}, false, true, false, "", "", "", "/201902"},
        {"year and month", {TTagOrdenacaoPath::opData}, true, true, false, "", "", "", "/2019/02"},
        {"month and day", {TTagOrdenacaoPath::opData}, false, true, true, "", "", "", "/201902/15"},
        {"year alone", {TTagOrdenacaoPath::opData}, true, false, false, "", "", "", "/2019"},
        {"empty model adds the separator",
         {TTagOrdenacaoPath::opCNPJ, TTagOrdenacaoPath::opModelo},
         false,
         false,
         false,
         "",
         "1",
         "",
         "/1/"},
        {"literal already at the end",
         {TTagOrdenacaoPath::opLiteral, TTagOrdenacaoPath::opLiteral},
         false,
         false,
         false,
         "Inu",
         "",
         "",
         "/Inu"},
        {"no CNPJ and a certificate without one",
         {TTagOrdenacaoPath::opCNPJ},
         false,
         false,
         false,
         "",
         "",
         "",
         "/"},
    };
    // A new component for each case, because an order once filled would stay for the next one.
    for (const auto& k : casos) {
        TVIVaDFe dfe;
        auto& a = dfe.Configuracoes().Arquivos();
        for (auto t : k.ordem) a.OrdenacaoPath.Add().Item = t;
        // An empty order would be filled from the switches at the first GetPath, so the case
        // without pieces holds a single opNenhum, which adds nothing.
        if (k.ordem.empty()) a.OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opNenhum;
        a.SepararPorAno = k.ano;
        a.SetSepararPorMes(k.mes);
        a.SetSepararPorDia(k.dia);
        const std::string base = app_.str() + "/p/";
        // For 15 February 2019 the month folder carries the year when the year has no folder of
        // its own: 201902 against 2019/02. A literal that the path already ends with is not added
        // twice, while an empty model still adds its separator, giving "/1/".
        EXPECT_EQ(a.GetPath(base, k.literal, k.cnpj, fev, k.modelo), app_.str() + "/p" + k.esperado)
            << k.nome;
    }
}

// Values such as CE, taProducao and %MSG% differ from the defaults checked above, so a field that
// Assign left out would show up as its default.
TEST_F(Configuracoes, AssignCopiesTheTree) {
    TVIVaDFe de, para;
    auto& o = de.Configuracoes();
    o.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    o.Geral().FormaEmissao = TpcnTipoEmissao::teOffLine;
    o.Geral().SetFormatoAlerta("%MSG%");
    o.WebServices().SetUF("CE");
    o.WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    o.WebServices().SetProxyPass("pp");
    o.WebServices().SetTimeOut(9000);
    o.WebServices().Params = {"[X]", "a=b"};
    o.WebServices().TimeZoneConf.DefinirModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    o.WebServices().TimeZoneConf.DefinirTimeZoneStr("-04:00");
    o.Certificados().SetNumeroSerie("abc");
    o.Certificados().SetSenha("s3");
    o.Arquivos().SetSepararPorDia(true);
    o.Arquivos().OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opLiteral;

    auto& d = para.Configuracoes();
    // Each component has its own tree and facade, so nothing set on de can appear in para without
    // this call.
    d.Assign(o);
    EXPECT_EQ(d.Geral().SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_EQ(d.Geral().FormaEmissao, TpcnTipoEmissao::teOffLine);
    EXPECT_EQ(d.Geral().FormatoAlerta(), "%MSG%");
    EXPECT_EQ(d.WebServices().UFCodigo(), 23);
    EXPECT_EQ(d.WebServices().Ambiente, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(d.WebServices().Params, o.WebServices().Params);
    EXPECT_EQ(d.WebServices().TimeZoneConf.TimeZoneStr(), "-04:00");
    EXPECT_EQ(d.Certificados().Senha(), "s3");
    // The source set just the day, which switched its month on too; the copy has to hold both.
    EXPECT_TRUE(d.Arquivos().SepararPorMes());
    EXPECT_TRUE(d.Arquivos().SepararPorDia());
    EXPECT_EQ(d.Arquivos().OrdenacaoPath, o.Arquivos().OrdenacaoPath);
    // ...and the copied settings reach the facade of the destination.
    EXPECT_EQ(para.SSL().ProxyPass(), "pp");
    EXPECT_EQ(para.SSL().TimeOut(), 9000);
    EXPECT_EQ(para.SSL().NumeroSerie(), "ABC");
    EXPECT_EQ(para.SSL().Senha(), "s3");
    EXPECT_EQ(para.SSL().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
}

TEST_F(Configuracoes, IniRoundTripKeepsNoPasswordInClear) {
    const std::string arquivo = app_.str() + "/dfe.ini";
    {
        TDFeComSecao dfe;
        auto& c = dfe.Configuracoes();
        c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
        c.Geral().Salvar = false;
        c.Geral().SetFormatoAlerta("[%TAG%] %MSG%");
        c.WebServices().SetUF("RJ");
        c.WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
        c.WebServices().SetProxyHost("proxy");
        c.WebServices().SetProxyPass("senha-do-proxy");
        c.WebServices().SetTimeOut(18000);
        c.WebServices().SetTentativas(10);
        c.WebServices().SetIntervaloTentativas(3000);
        c.WebServices().AguardarConsultaRet = 5000;
        c.WebServices().SetSSLType(TSSLType::LT_TLSv1_2);
        c.WebServices().QuebradeLinha = ";";
        c.WebServices().TimeZoneConf.DefinirModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        c.WebServices().TimeZoneConf.DefinirTimeZoneStr("-05:00");
        // The length is given because the data holds a zero byte: without it, the string would end
        // after the first two bytes.
        c.Certificados().SetDadosPFX(std::string("\x30\x82\x00\xff", 4));
        c.Certificados().SetSenha("senha-do-certificado");
        c.Certificados().SetNumeroSerie("0A1B");
        c.Certificados().VerificarValidade = false;
        c.Arquivos().SetPathSalvar(app_.str() + "/salvar");
        c.Arquivos().SepararPorCNPJ = true;
        c.Arquivos().SetSepararPorDia(true);
        // The writer ends with this block, before the file is read back, so the reader shares
        // nothing with it but the file and the key.
        TIniFile ini(arquivo);
        c.GravarIni(ini);
    }
    const std::string texto = ReadFile(arquivo);
    // Both passwords begin with "senha-do-", so one search covers the two.
    EXPECT_EQ(texto.find("senha-do-"), std::string::npos) << texto;
    {
        TIniFile ini(arquivo);
        EXPECT_TRUE(SegredoProtegido(ini.ReadString("DFe", "Senha", "")));
        EXPECT_TRUE(SegredoProtegido(ini.ReadString("DFe", "Proxy.Pass", "")));
        // Raw bytes do not fit in a line of text, so they are stored in Base64: 30 82 00 FF
        // becomes "MIIA/w==".
        EXPECT_EQ(ini.ReadString("DFe", "DadosPFX", ""), Base64Encode(std::string("\x30\x82\x00\xff", 4)));
        // Choices and switches are stored as numbers. These texts pin them, since a change would
        // make existing files read differently.
        EXPECT_EQ(ini.ReadString("DFe", "SSLCryptLib", ""), "3");
        EXPECT_EQ(ini.ReadString("NFe", "SalvarGer", ""), "0");
        EXPECT_EQ(ini.ReadString("NFe", "Ambiente", ""), "0");
    }

    // A second component starts from the defaults, so a value such as RJ can have come just from
    // the file.
    TDFeComSecao lido;
    TIniFile ini(arquivo);
    auto& c = lido.Configuracoes();
    c.LerIni(ini);
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_FALSE(c.Geral().Salvar);
    EXPECT_EQ(c.Geral().FormatoAlerta(), "[%TAG%] %MSG%");
    EXPECT_EQ(c.WebServices().UF(), "RJ");
    EXPECT_EQ(c.WebServices().Ambiente, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(c.WebServices().ProxyPass(), "senha-do-proxy");
    EXPECT_EQ(c.WebServices().TimeOut(), 18000);
    EXPECT_EQ(c.WebServices().Tentativas(), 10);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 3000u);
    EXPECT_EQ(c.WebServices().AguardarConsultaRet, 5000u);
    EXPECT_EQ(c.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(c.WebServices().QuebradeLinha, ";");
    EXPECT_EQ(c.WebServices().TimeZoneConf.ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
    EXPECT_EQ(c.WebServices().TimeZoneConf.TimeZoneStr(), "-05:00");
    EXPECT_EQ(c.Certificados().DadosPFX(), std::string("\x30\x82\x00\xff", 4));
    EXPECT_EQ(c.Certificados().Senha(), "senha-do-certificado");
    EXPECT_EQ(c.Certificados().NumeroSerie(), "0A1B");
    EXPECT_FALSE(c.Certificados().VerificarValidade);
    // The path was set without a closing separator; it gains one, and the trip through the file
    // does not double it.
    EXPECT_EQ(c.Arquivos().PathSalvar(), app_.str() + "/salvar/");
    EXPECT_TRUE(c.Arquivos().SepararPorCNPJ);
    EXPECT_TRUE(c.Arquivos().SepararPorDia());
    // The passwords reach the facade like every other setting.
    EXPECT_EQ(lido.SSL().Senha(), "senha-do-certificado");
    EXPECT_EQ(lido.SSL().ProxyPass(), "senha-do-proxy");
}

TEST_F(Configuracoes, IniWithoutSectionAndOlderClearValues) {
    const std::string arquivo = app_.str() + "/velho.ini";
    // Senha is in clear here, and LerIni must take it as it stands. SalvarGer sits in a section
    // that this component does not read.
    std::ofstream(arquivo) << "[DFe]\nSenha=antiga\nUF=MG\n[NFe]\nSalvarGer=0\n";
    TVIVaDFe dfe;  // no INI section: only the "DFe" keys
    auto& c = dfe.Configuracoes();
    // Set beforehand so that the empty result below shows LerIni replacing the old value, not
    // leaving it alone.
    c.WebServices().SetProxyPass("vai-sumir");
    TIniFile ini(arquivo);
    c.LerIni(ini);
    EXPECT_EQ(c.Certificados().Senha(), "antiga");
    EXPECT_EQ(c.WebServices().UF(), "MG");
    EXPECT_EQ(c.WebServices().ProxyPass(), "");  // a missing Proxy.Pass reads as empty
    // SalvarGer=0 under [NFe] was not applied: without a section name, the default stays.
    EXPECT_TRUE(c.Geral().Salvar);

    TIniFile saida(app_.str() + "/saida.ini");
    c.GravarIni(saida);
    EXPECT_FALSE(saida.SectionExists("NFe"));
    EXPECT_TRUE(saida.ValueExists("DFe", "SSLCryptLib"));
}

TEST_F(Configuracoes, ParamsFromAFileOrTheBuiltInTable) {
    TVIVaDFe dfe;
    auto& c = dfe.Configuracoes();
    const std::string faltando = app_.str() + "/nao-existe.ini";
    EXPECT_EQ(Erro([&] { c.LerParams(faltando); }), "Arquivo de Parâmetro não encontrado: " + faltando);
    const std::string arq = app_.str() + "/params.ini";
    std::ofstream(arq) << "[NFe_SP_P]\r\nNfeStatusServico_4.00=https://x/?a=b;c\r\n";
    c.LerParams(arq);
    // The line breaks, CR included, are gone, but each line is kept whole: the second "=" and the
    // ";" in the address do not cut it.
    EXPECT_EQ(c.WebServices().Params,
              (std::vector<std::string>{"[NFe_SP_P]", "NfeStatusServico_4.00=https://x/?a=b;c"}));

    // "VIVaServicos" has no table of its own.
    EXPECT_EQ(MensagemErro<EResNotFound>([&] { c.WebServices().LerParams(); }),
              "Resource VIVaServicos not found");
    // ResourceName picks the built-in table, so it has to be set before LerParams() is called.
    c.WebServices().ResourceName = "VIVaNFeServicos";
    c.WebServices().LerParams();
    // Stops the test if nothing was loaded, as front() on an empty vector is undefined.
    ASSERT_FALSE(c.WebServices().Params.empty());
    EXPECT_EQ(c.WebServices().Params.front(), ";;;;;;;;;;;;;; ENDERECOS DA NFe ;;;;;;;;;;;;;;;;");
    // A file under IniServicos replaces it.
    c.Arquivos().SetIniServicos(arq);
    c.WebServices().LerParams();
    // Two lines, the section and its one key: the file's content takes the place of the built-in
    // lines and is not appended to them.
    EXPECT_EQ(c.WebServices().Params.size(), 2u);
}

}  // namespace
}  // namespace pdv

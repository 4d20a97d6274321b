/*
 * Checks the NF-e configuration tree: its defaults and normalising setters, the copy made by
 * Assign, the trip through an ini file and the folders it builds for documents and events. The
 * configuration tests fill a tree with Preencher, move it by Assign or by GravarIni and LerIni,
 * and compare the texts Valores makes of both sides. LidoPeloPython and ChavesNFe look at the
 * written file through a second parser, so a mistake shared by writer and reader does not cancel
 * out. The folder tests build components through the Pastas fixture and compare whole paths below
 * the test's own folder.
 */
#include "nfe_services/nfe_configuracoes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nfe_services/viva_nfe.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "tests/nfe_services/nfe_teste.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

using Configuracao = NFeTeste;

// Long and distinctive, so finding it in a file or in an error message can only mean that the code
// got there in clear.
const char* const kCSC = "Segredo-CSC-0123456789ABCDEF";

// Every NF-e value of the tree, with the base values its keys share names
// with, one "name=value" per line: two trees compare as one text.
std::string Valores(TConfiguracoesNFe& c) {
    auto& g = c.Geral();
    auto& a = c.Arquivos();
    std::ostringstream o;
    // The CSC goes in as its getter returns it, so equal texts after a round trip show that the
    // protected value was opened again, not merely carried along. The two Salvar flags are
    // separate settings and get the names SalvarGer and SalvarArq to keep them apart.
    o << "FormaEmissao=" << Ordinal(g.FormaEmissao) << "\nSalvarGer=" << g.Salvar << "\nIdCSC=" << g.IdCSC()
      << "\nCSC=" << g.CSC() << "\nModeloDF=" << Ordinal(g.ModeloDF())
      << "\nModeloDFCodigo=" << g.ModeloDFCodigo() << "\nVersaoDF=" << Ordinal(g.VersaoDF())
      << "\nAtualizarXMLCancelado=" << g.AtualizarXMLCancelado << "\nVersaoQRCode=" << Ordinal(g.VersaoQRCode)
      << "\nCamposFatObrigatorios=" << g.CamposFatObrigatorios << "\nPathSalvar=" << a.PathSalvar()
      << "\nSalvarArq=" << a.Salvar << "\nAdicionarLiteral=" << a.AdicionarLiteral
      << "\nSalvarEvento=" << a.SalvarEvento
      << "\nSalvarApenasNFeProcessadas=" << a.SalvarApenasNFeProcessadas
      << "\nEmissaoPathNFe=" << a.EmissaoPathNFe << "\nNormatizarMunicipios=" << a.NormatizarMunicipios
      << "\nPathNFe=" << a.PathNFe << "\nPathInu=" << a.PathInu << "\nPathEvento=" << a.PathEvento
      << "\nPathArquivoMunicipios=" << a.PathArquivoMunicipios
      << "\nDownload.PathDownload=" << a.DownloadNFe.PathDownload
      << "\nDownload.SepararPorNome=" << a.DownloadNFe.SepararPorNome << "\n";
    return o.str();
}

// Every NF-e value away from its default.
void Preencher(TConfiguracoesNFe& c, const std::string& raiz) {
    // A value equal to its default would hide a field that Assign or the ini code forgets, because
    // the untouched tree would show the same text. A new setting therefore needs a line here and
    // one in Valores.
    auto& g = c.Geral();
    g.FormaEmissao = TpcnTipoEmissao::teOffLine;
    g.Salvar = false;
    g.DefinirIdCSC("2");
    g.DefinirCSC(kCSC);
    g.DefinirModeloDF(TpcnModeloDF::moNFCe);
    g.DefinirVersaoDF(TpcnVersaoDF::ve400);
    g.AtualizarXMLCancelado = true;
    g.VersaoQRCode = TpcnVersaoQrCode::veqr200;
    g.CamposFatObrigatorios = false;
    auto& a = c.Arquivos();
    // The folder names are appended with no separator between, so raiz has to end with one, as
    // App() does.
    a.SetPathSalvar(raiz + "docs");
    a.Salvar = false;
    a.AdicionarLiteral = true;
    a.SalvarEvento = true;
    a.SalvarApenasNFeProcessadas = true;
    a.EmissaoPathNFe = true;
    a.NormatizarMunicipios = true;
    a.PathNFe = raiz + "nfe";
    a.PathInu = raiz + "inu";
    a.PathEvento = raiz + "evento";
    a.PathArquivoMunicipios = raiz + "mun";
    a.DownloadNFe.PathDownload = raiz + "down";
    a.DownloadNFe.SepararPorNome = true;
}

// What python's configparser, which shares no code with ours, reads from
// the file: the keys of section NFe in order, then "CSC=" and its value.
std::string LidoPeloPython(const std::string& arquivo) {
    // The path sits between single quotes in a shell command, so it must not contain one. Setting
    // optionxform to str keeps the case of the keys, which configparser would otherwise lower, and
    // strict=True turns a section or key written twice into an error. The value goes on a second
    // line, which is why callers search for "CSC=" with a line break before it.
    return RunCommand(
        "python3 -c 'import configparser,sys\n"
        "p=configparser.RawConfigParser(strict=True)\n"
        "p.optionxform=str\n"
        "p.read(sys.argv[1],encoding=\"utf-8\")\n"
        "print(\" \".join(p[\"NFe\"].keys()))\n"
        "print(\"CSC=\"+p[\"NFe\"][\"CSC\"])' '" +
        arquivo + "'");
}

// The keys of this list, in file order, out of all the section's.
std::string ChavesNFe(const std::string& lidas) {
    static const char* const nossas[] = {"FormaEmissao",
                                         "SalvarGer",
                                         "IdCSC",
                                         "CSC",
                                         "ModeloDF",
                                         "VersaoDF",
                                         "AtualizarXMLCancelado",
                                         "VersaoQRCode",
                                         "CamposFatObrigatorios",
                                         "PathSalvar",
                                         "SalvarArq",
                                         "SalvarEvento",
                                         "SalvarApenasNFeProcessadas",
                                         "EmissaoPathNFe",
                                         "NormatizarMunicipios",
                                         "PathNFe",
                                         "PathInu",
                                         "PathEvento",
                                         "PathArquivoMunicipios",
                                         "Download.PathDownload",
                                         "Download.SepararPorNome"};
    // Only the first line holds keys; the second is the CSC value. If there is no line break, find
    // returns npos and substr takes the whole text.
    std::istringstream linha(lidas.substr(0, lidas.find('\n')));
    std::string r, k;
    // The outer loop runs over the keys as read, so the result shows the order of the file and not
    // that of the list. Each match adds a space after itself, hence the space that ends the
    // expected text.
    while (linha >> k)
        for (const char* n : nossas)
            if (k == n) r += k + " ";
    return r;
}

// Every file under the folder holding `texto`.
std::vector<std::string> ArquivosCom(const fs::path& pasta, const std::string& texto) {
    std::vector<std::string> r;
    // Returning the paths instead of a yes or no makes a failed comparison print which files hold
    // the text.
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        if (e.is_regular_file() && ReadFile(e.path()).find(texto) != std::string::npos)
            r.push_back(e.path().string());
    return r;
}

TEST_F(Configuracao, DefaultsAndSetters) {
    TVIVaNFe nfe;
    TConfiguracoesNFe& c = nfe.Configuracoes();
    EXPECT_EQ(c.SessaoIni(), "NFe");
    EXPECT_EQ(c.WebServices().ResourceName, "VIVaNFeServicos");
    auto& g = c.Geral();
    EXPECT_EQ(g.ModeloDF(), TpcnModeloDF::moNFe);
    EXPECT_EQ(g.ModeloDFCodigo(), 55);
    EXPECT_EQ(g.VersaoDF(), TpcnVersaoDF::ve310);
    EXPECT_EQ(g.VersaoQRCode, TpcnVersaoQrCode::veqr000);
    // The untouched value is an empty text, while setting an empty text gives "000000" in the
    // table below, so the two states can be told apart.
    EXPECT_EQ(g.IdCSC(), "");
    EXPECT_EQ(g.CSC(), "");
    EXPECT_FALSE(g.AtualizarXMLCancelado);
    EXPECT_TRUE(g.CamposFatObrigatorios);
    auto& a = c.Arquivos();
    EXPECT_FALSE(a.EmissaoPathNFe || a.SalvarEvento || a.SalvarApenasNFeProcessadas ||
                 a.NormatizarMunicipios || a.DownloadNFe.SepararPorNome);
    // The joined text is empty only if each of the five folders is.
    EXPECT_EQ(a.PathNFe + a.PathInu + a.PathEvento + a.PathArquivoMunicipios + a.DownloadNFe.PathDownload,
              "");

    // Six digits come out of each of these inputs. "7" is padded on the left to "000007",
    // "1234567" keeps its first six digits, blanks around "42" are dropped, and text that is not a
    // number, a negative number or nothing gives "000000".
    struct {
        const char* valor;
        const char* idCSC;
    } ids[] = {
        {"7", "000007"},      {"1234567", "123456"}, {"ab", "000000"}, {" 42 ", "000042"},
        {"000001", "000001"}, {"-5", "000000"},      {"", "000000"},
    };
    for (const auto& k : ids) {
        g.DefinirIdCSC(k.valor);
        EXPECT_EQ(g.IdCSC(), k.idCSC) << k.valor;
        // Feeding the getter's result back must change nothing, because reading an ini file passes
        // an already padded value through the setter.
        g.DefinirIdCSC(g.IdCSC());
        EXPECT_EQ(g.IdCSC(), k.idCSC) << k.valor << " again";
    }

    g.DefinirCSC("  ABC123  ");
    EXPECT_EQ(g.CSC(), "ABC123");
    g.DefinirCSC("ABC123");
    EXPECT_EQ(g.CSC(), "ABC123");

    g.DefinirModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_EQ(g.ModeloDFCodigo(), 65);
    // The model set in the configuration also decides the name the component reports, so both have
    // to follow the same setter.
    EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFCe");
    g.DefinirModeloDF(TpcnModeloDF::moNFe);
    EXPECT_EQ(g.ModeloDFCodigo(), 55);
}

TEST_F(Configuracao, AssignCopiesTheNFeGroups) {
    TVIVaNFe de, para;
    // The target keeps its defaults until Assign, so a field that Assign skipped would differ
    // between the two texts.
    Preencher(de.Configuracoes(), App());
    para.Configuracoes().Assign(de.Configuracoes());
    EXPECT_EQ(Valores(para.Configuracoes()), Valores(de.Configuracoes()));
}

TEST_F(Configuracao, IniRoundTripKeepsTheCSCProtected) {
    const std::string arquivo = App() + "nfe.ini";
    TVIVaNFe de;
    Preencher(de.Configuracoes(), App());
    {
        // The braces end this ini object before another opens the same path, so the reading
        // component starts from what reached the disk.
        TIniFile ini(arquivo);
        de.Configuracoes().GravarIni(ini);
    }

    TVIVaNFe para;
    {
        TIniFile ini(arquivo);
        para.Configuracoes().LerIni(ini);
    }
    EXPECT_EQ(Valores(para.Configuracoes()), Valores(de.Configuracoes()));

    const std::string lidas = LidoPeloPython(arquivo);
    // Compares both the presence and the order of the keys. Keys of the section that are not in
    // the list of ChavesNFe are ignored, so settings that belong to other groups can change
    // without touching this text.
    EXPECT_EQ(
        ChavesNFe(lidas),
        "FormaEmissao SalvarGer IdCSC CSC ModeloDF VersaoDF AtualizarXMLCancelado VersaoQRCode "
        "CamposFatObrigatorios PathSalvar SalvarArq SalvarEvento SalvarApenasNFeProcessadas EmissaoPathNFe "
        "NormatizarMunicipios PathNFe PathInu PathEvento PathArquivoMunicipios Download.PathDownload "
        "Download.SepararPorNome ");
    EXPECT_NE(lidas.find("\nCSC=ENC1:"), std::string::npos) << lidas;
    TIniFile ini(arquivo);
    // Enumerations are stored by ordinal: moNFCe as 1, ve400 as 3, veqr200 as 2. Reordering the
    // members of such an enumeration would change the meaning of files already saved.
    EXPECT_EQ(ini.ReadString("NFe", "ModeloDF", ""), "1");
    EXPECT_EQ(ini.ReadString("NFe", "VersaoDF", ""), "3");
    EXPECT_EQ(ini.ReadString("NFe", "VersaoQRCode", ""), "2");
    EXPECT_EQ(ini.ReadString("NFe", "IdCSC", ""), "000002");

    // Something has to be logged while the CSC is configured, or the search below could pass just
    // because no log existed.
    GravarLog("dia com CSC configurado");
    EXPECT_TRUE(fs::is_directory(PastaLog()));
    EXPECT_EQ(ArquivosCom(app_.path(), kCSC), std::vector<std::string>{});
}

TEST_F(Configuracao, ClearCSCOfAnOlderFileIsProtectedAtTheNextSave) {
    const std::string arquivo = App() + "antigo.ini";
    std::ofstream(arquivo) << "[NFe]\nCSC=" << kCSC << "\nIdCSC=15\n";
    TVIVaNFe nfe;
    {
        TIniFile ini(arquivo);
        nfe.Configuracoes().LerIni(ini);
    }
    // A value without the "ENC1:" prefix is taken as clear text, and "15" goes through the same
    // padding as in the setter.
    EXPECT_EQ(nfe.Configuracoes().Geral().CSC(), kCSC);
    EXPECT_EQ(nfe.Configuracoes().Geral().IdCSC(), "000015");
    {
        TIniFile ini(arquivo);
        nfe.Configuracoes().GravarIni(ini);
    }
    // Both checks are needed: the clear code could also vanish because the key was dropped, and
    // the prefix alone would not show that the old text was replaced.
    EXPECT_EQ(ReadFile(arquivo).find(kCSC), std::string::npos);
    EXPECT_NE(LidoPeloPython(arquivo).find("\nCSC=ENC1:"), std::string::npos);
}

TEST_F(Configuracao, ProtectedCSCThatDoesNotOpenIsRefused) {
    const std::string arquivo = App() + "nfe.ini";
    {
        TVIVaNFe de;
        de.Configuracoes().Geral().DefinirCSC(kCSC);
        TIniFile ini(arquivo);
        de.Configuracoes().GravarIni(ini);
    }
    const std::string protegido = TIniFile(arquivo).ReadString("NFe", "CSC", "");
    ASSERT_TRUE(IniciaCom(protegido, "ENC1:"));
    std::string adulterado = protegido;
    // Swaps one character near the end for 'A', or for 'B' if it already is 'A', so the text
    // always changes while its length and prefix stay the same.
    adulterado[adulterado.size() - 3] = adulterado[adulterado.size() - 3] == 'A' ? 'B' : 'A';

    // The first case breaks the text under the usual key; the second keeps the text intact and
    // changes the key file.
    struct {
        const char* nome;
        std::string valor;
        std::string chave;  // another installation's key file
    } casos[] = {
        {"tampered", adulterado, ""},
        {"other installation", protegido, App() + "outra_chave.bin"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        TIniFile(arquivo).WriteString("NFe", "CSC", k.valor);
        DefinirArquivoChaveSegredo(k.chave);
        TVIVaNFe para;
        // An earlier value is set so that a refused read can be seen to leave it in place instead
        // of clearing it or storing the protected text.
        para.Configuracoes().Geral().DefinirCSC("ANTIGO");
        TIniFile ini(arquivo);
        const std::string msg = MensagemDe<ESegredoErro>([&] { para.Configuracoes().LerIni(ini); });
        EXPECT_FALSE(msg.empty());
        EXPECT_EQ(msg.find(kCSC), std::string::npos);
        EXPECT_EQ(para.Configuracoes().Geral().CSC(), "ANTIGO");
        // The key file is set by a free function and not on the component, so it would stay in
        // force for the next case and test. The checks above are EXPECT and not ASSERT, so a
        // failed one still reaches this line.
        DefinirArquivoChaveSegredo("");
    }
}

TEST_F(Configuracao, IniWithoutTheNFeKeysLeavesEveryValue) {
    const std::string arquivo = App() + "outro.ini";
    // Section Outro has keys of the same names with other values, and section NFe is present but
    // empty. Reading a key from the wrong section, or taking a missing one as empty, would change
    // the text of Valores.
    std::ofstream(arquivo) << "[Outro]\nModeloDF=0\nCSC=x\n[NFe]\n";
    TVIVaNFe nfe;
    Preencher(nfe.Configuracoes(), App());
    const std::string antes = Valores(nfe.Configuracoes());
    TIniFile ini(arquivo);
    nfe.Configuracoes().LerIni(ini);
    EXPECT_EQ(Valores(nfe.Configuracoes()), antes);

    // Ordinals outside their enumerations leave the values too.
    TMemIniFile fora("[NFe]\nModeloDF=2\nVersaoDF=9\nVersaoQRCode=-1\n");
    // Preencher left the ordinals 1, 3 and 2 for these keys, none of them the default, so falling
    // back to the defaults would show here.
    nfe.Configuracoes().LerIni(fora);
    EXPECT_EQ(Valores(nfe.Configuracoes()), antes);
}

// --- folder builders -----------------------------------------------------

class Pastas : public NFeTeste {
  protected:
    // A component with the company certificate, saving under docs/ by CNPJ,
    // model, year and month, with literals as asked.
    std::unique_ptr<TVIVaNFe> Componente(bool literal, TpcnModeloDF modelo = TpcnModeloDF::moNFe) {
        auto nfe = std::make_unique<TVIVaNFe>();
        auto& c = nfe->Configuracoes();
        c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        c.Geral().DefinirModeloDF(modelo);
        c.Certificados().SetSenha(Senha());
        c.Certificados().SetDadosPFX(Pfx());
        auto& a = c.Arquivos();
        a.SetPathSalvar(Docs());
        // Each of these flags adds one folder level, in the order CNPJ, model, year, month, as in
        // 12345678000195/NFe/2026/03.
        a.SepararPorCNPJ = true;
        a.SepararPorModelo = true;
        a.SepararPorAno = true;
        a.SetSepararPorMes(true);
        a.AdicionarLiteral = literal;
        return nfe;
    }
    std::string Docs() const { return App() + "docs/"; }
};

// Expected wherever a call passes an empty CNPJ, since the folder then takes the one of the
// certificate.
const char* const kCNPJCert = "12345678000195";

TEST_F(Pastas, DocumentFolders) {
    const TDateTime fev19 = EncodeDate(2019, 2, 15);
    // An empty date gives March 2026 and model 0 gives the configured model. A model passed in the
    // call wins over the configured one, so 65 on an NF-e component gives NFCe both as folder and
    // as literal. The punctuation of "98.765.432/0001-98" is dropped before it becomes a folder
    // name.
    struct {
        TpcnModeloDF configurado;
        int modelo;
        const char* cnpj;
        TDateTime data;
        std::string esperado;  // below docs/
    } casos[] = {
        {TpcnModeloDF::moNFe, 65, "", {}, std::string(kCNPJCert) + "/NFCe/2026/03/NFCe"},
        {TpcnModeloDF::moNFe, 55, "", {}, std::string(kCNPJCert) + "/NFe/2026/03/NFe"},
        {TpcnModeloDF::moNFe, 0, "", {}, std::string(kCNPJCert) + "/NFe/2026/03/NFe"},
        {TpcnModeloDF::moNFCe, 0, "", {}, std::string(kCNPJCert) + "/NFCe/2026/03/NFCe"},
        // No literal; the model folder is the configured model's.
        {TpcnModeloDF::moNFCe, 59, "", {}, std::string(kCNPJCert) + "/NFCe/2026/03"},
        {TpcnModeloDF::moNFe, 55, "98.765.432/0001-98", fev19, "98765432000198/NFe/2019/02/NFe"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.esperado);
        auto nfe = Componente(true, k.configurado);
        const std::string p = nfe->Configuracoes().Arquivos().GetPathNFe(k.data, k.cnpj, k.modelo);
        EXPECT_EQ(p, Docs() + k.esperado);
        // Asking for the path also creates the folder, so callers can write to it at once.
        EXPECT_TRUE(fs::is_directory(p));
    }

    auto nfe = Componente(false);
    // A base folder of its own replaces docs/, but the levels for CNPJ, model, year and month are
    // still added below it. Without literals the path ends at the month.
    nfe->Configuracoes().Arquivos().PathNFe = App() + "nfe";
    const std::string p = nfe->Configuracoes().Arquivos().GetPathNFe({}, "", 65);
    EXPECT_EQ(p, App() + "nfe/" + kCNPJCert + "/NFCe/2026/03");
    EXPECT_TRUE(fs::is_directory(p));
}

TEST_F(Pastas, VoidingEventAndDownloadFolders) {
    const std::string cnpj = kCNPJCert;
    // The literal adds Inu, Evento or Down after the month, and events get one more folder named
    // after their type. Without it that type folder goes too, so a cancellation ends at 2026/03.
    struct {
        const char* nome;
        bool literal;
        std::function<std::string(TArquivosConfNFe&)> pasta;
        std::string esperado;
    } casos[] = {
        {"voiding", true, [](TArquivosConfNFe& a) { return a.GetPathInu(); }, cnpj + "/NFe/2026/03/Inu"},
        {"voiding, no literal", false, [](TArquivosConfNFe& a) { return a.GetPathInu("11222333000181"); },
         "11222333000181/NFe/2026/03"},
        {"cancellation", true,
         [](TArquivosConfNFe& a) { return a.GetPathEvento(TpcnTpEvento::teCancelamento); },
         cnpj + "/NFe/2026/03/Evento/Cancelamento"},
        {"correction letter of 2019", true,
         [](TArquivosConfNFe& a) { return a.GetPathEvento(TpcnTpEvento::teCCe, "", EncodeDate(2019, 2, 1)); },
         cnpj + "/NFe/2019/02/Evento/CCe"},
        {"cancellation, no literal", false,
         [](TArquivosConfNFe& a) { return a.GetPathEvento(TpcnTpEvento::teCancelamento); },
         cnpj + "/NFe/2026/03"},
        {"download", true, [](TArquivosConfNFe& a) { return a.GetPathDownload("", "11222333000181"); },
         "11222333000181/NFe/2026/03/Down"},
        {"download by name", true,
         [](TArquivosConfNFe& a) {
             // The name folder comes before the CNPJ and keeps only plain letters and digits:
             // "José Ltda. & Cia 2" becomes "JosLtdaCia2", with the accented letter dropped and
             // not replaced.
             a.DownloadNFe.SepararPorNome = true;
             return a.GetPathDownload("José Ltda. & Cia 2", "");
         },
         "JosLtdaCia2/" + cnpj + "/NFe/2026/03/Down"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // A new component for each case keeps the flag that one of the lambdas sets from reaching
        // the others.
        auto nfe = Componente(k.literal);
        const std::string p = k.pasta(nfe->Configuracoes().Arquivos());
        EXPECT_EQ(p, Docs() + k.esperado);
        EXPECT_TRUE(fs::is_directory(p));
    }

    // The download folder takes the save folder for good, and its own base
    // folder once set.
    auto nfe = Componente(false);
    auto& a = nfe->Configuracoes().Arquivos();
    // Called for its side effect: with no download folder set, the call stores the save folder in
    // PathDownload. That is why the later change of the save folder does not move the downloads.
    a.GetPathDownload();
    EXPECT_EQ(a.DownloadNFe.PathDownload, Docs());
    a.SetPathSalvar(App() + "outra");
    EXPECT_EQ(a.GetPathDownload(), Docs() + cnpj + "/NFe/2026/03");
    a.PathEvento = App() + "eventos";
    EXPECT_EQ(a.GetPathEvento(TpcnTpEvento::teCCe), App() + "eventos/" + cnpj + "/NFe/2026/03");
}

TEST_F(Configuracao, FolderOfADocumentWithoutAComponent) {
    TConfiguracoesNFe c(nullptr);
    c.Arquivos().SetPathSalvar(App() + "docs");
    c.Arquivos().SepararPorModelo = true;
    c.Arquivos().AdicionarLiteral = true;
    // The literal is not repeated right after the model folder of its name.
    EXPECT_EQ(c.Arquivos().GetPathNFe(), App() + "docs/NFe");
}

}  // namespace
}  // namespace pdv

// The identification and party groups: ide with its referenced documents,
// emit, dest and the places, their addresses and the count limits.
#include <gtest/gtest.h>

#include <fstream>

#include "nfe_w_apoio.h"
#include "platform/texto.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using test::Compacto;
using test::Elemento;

// Fills a model document, writes it through TNFeW and compares single groups of the XML, in a
// compact "tag(child=value ...)" form, with expected text. SetUp fills the fixture's document, a
// test changes it, Grupo hands it to a writer and cuts one element out of the result, and Gerar
// collects the alerts. The writer works on the caller's document rather than a private copy, so
// changes it makes while writing can be read back from nfe. Options belong to the writer and must
// be set before the write. Loops inside a test keep earlier changes unless the case overwrites
// them.
const std::string kFormatoCurto = "%ID%/%TAG%: %MSG%";

// GoogleTest builds a new fixture for each TEST_F, so what one test does to nfe does not reach the
// next.
class Partes : public ::testing::Test {
  protected:
    // Declared before nfe, so it is built first and destroyed last. The expected date-times carry
    // the offset -03:00.
    test::FusoPCN fuso;
    TNFe nfe;
    // The starting point is an NFC-e. Tests about model 55 have to change the model or refill the
    // document.
    void SetUp() override { test::PreencherNFCe(nfe); }

    // Writes the document; the alerts in the short form.
    std::string Gerar(TNFeW& w) {
        // Set on each call, so a writer passed in by a test also reports as "C17/IE: message".
        // CountLimits calls GerarXml itself and so sees the default format.
        w.Gerador.Opcoes.FormatoAlerta = kFormatoCurto;
        w.GerarXml();
        return test::Alertas(w);
    }
    // Writes the whole document and returns one group of it. The alerts are those of the whole
    // document too: asking for enderEmit also brings the alerts of retirada. Pass escritor when
    // options must be set beforehand or when further groups are to be read from the same run.
    std::string Grupo(const std::string& tag, std::string* alertas = nullptr, TNFeW* escritor = nullptr) {
        TNFeW local(nfe);
        // A reference, not a copy: the caller's writer holds the XML after the call.
        TNFeW& w = escritor ? *escritor : local;
        // Has to come before the read of ArquivoFormatoXML below, which it fills.
        std::string a = Gerar(w);
        // Replaces the caller's text, so one string can serve several calls.
        if (alertas) *alertas = a;
        return Compacto(Elemento(w.Gerador.ArquivoFormatoXML, tag));
    }
};

// One NFref of each kind in one entry, in the document's version.
void PreencherReferencias(TNFe& nfe) {
    // The five kinds share one entry, which makes the test cover their order inside a single
    // NFref.
    TNFrefCollectionItem& r = nfe.Ide.NFref.Add();
    // The expected text calls ChaveValida with the same 43 digits, so the two sides agree without
    // spelling out the finished key.
    r.refNFe = test::ChaveValida("3526121122233300018155001000000001100000001");
    // Model 1 comes out padded as mod=01, while series 2 and number 300 are written as they are.
    r.RefNF = {35, "2611", "11222333000181", 1, 2, 300};
    // The 11 digits make this a CPF tag instead of a CNPJ one, and model "4" is padded to 04.
    r.RefNFP = {35, "2610", "11144477735", "110042490114", "4", 3, 400};
    r.refCTe = test::ChaveValida("3526121122233300018157001000000001100000001");
    // Both numbers are padded with zeros: "5" becomes nECF=005 and "1234" becomes nCOO=001234.
    r.RefECF = {TpcnECFModRef::ECFModRef2D, "5", "1234"};
}

// One document goes through three layouts. 4.00 drops indPag from ide; 3.10 has it and, like 4.00,
// writes date-times with an offset; 2.00 splits date and time, lacks idDest, indFinal and indPres,
// and puts the references before tpImp instead of at the end.
TEST_F(Partes, IdeInEachLayout) {
    TNFe nfe55;
    test::PreencherNFe(nfe55);
    // The document started as an NFC-e; as model 55 it takes the recipient of the NF-e sample, and
    // no layout may raise an alert.
    nfe.Dest = nfe55.Dest;
    nfe.Ide.modelo = 55;
    // Written as a single dhSaiEnt in 3.10 and 4.00, and as dSaiEnt plus hSaiEnt in 2.00.
    nfe.Ide.dSaiEnt = EncodeDateTime(2026, 12, 21, 11, 0, 0);
    nfe.Ide.hSaiEnt = EncodeTime(11, 0, 0);
    nfe.Ide.dhCont = EncodeDateTime(2026, 12, 21, 9, 0, 0);
    nfe.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
    // Written as indPag=1, in the 2.00 and 3.10 layouts only.
    nfe.Ide.indPag = TpcnIndicadorPagamento::ipPrazo;
    PreencherReferencias(nfe);
    // Shared by the three layouts, since the content of NFref is the same in each and only its
    // place in ide moves.
    const std::string refs =
        "NFref(refNFe=" + test::ChaveValida("3526121122233300018155001000000001100000001") +
        " refNF(cUF=35 AAMM=2611 CNPJ=11222333000181 "
        "mod=01 serie=2 nNF=300) refNFP(cUF=35 AAMM=2610 CPF=11144477735 IE=110042490114 mod=04 serie=3 "
        "nNF=400) "
        "refCTe=" +
        test::ChaveValida("3526121122233300018157001000000001100000001") +
        " refECF(mod=2D nECF=005 nCOO=001234))";
    struct {
        double versao;
        std::string ide;
    } casos[] = {
        {4.0,
         "ide(cUF=35 cNF=00030517 natOp=VENDA AO CONSUMIDOR mod=55 serie=1 nNF=123 "
         "dhEmi=2026-12-21T10:30:15-03:00 dhSaiEnt=2026-12-21T11:00:00-03:00 tpNF=1 idDest=1 cMunFG=3550308 "
         "tpImp=4 tpEmis=1 cDV=%D tpAmb=2 finNFe=1 indFinal=1 indPres=1 procEmi=0 verProc=PDV 1.0 "
         "dhCont=2026-12-21T09:00:00-03:00 xJust=FALHA NA COMUNICACAO COM A SEFAZ " +
             refs + ")"},
        {3.1,
         "ide(cUF=35 cNF=00030517 natOp=VENDA AO CONSUMIDOR indPag=1 mod=55 serie=1 nNF=123 "
         "dhEmi=2026-12-21T10:30:15-03:00 dhSaiEnt=2026-12-21T11:00:00-03:00 tpNF=1 idDest=1 cMunFG=3550308 "
         "tpImp=4 tpEmis=1 cDV=%D tpAmb=2 finNFe=1 indFinal=1 indPres=1 procEmi=0 verProc=PDV 1.0 "
         "dhCont=2026-12-21T09:00:00-03:00 xJust=FALHA NA COMUNICACAO COM A SEFAZ " +
             refs + ")"},
        {2.0,
         "ide(cUF=35 cNF=00030517 natOp=VENDA AO CONSUMIDOR indPag=1 mod=55 serie=1 nNF=123 dEmi=2026-12-21 "
         "dSaiEnt=2026-12-21 hSaiEnt=11:00:00 tpNF=1 cMunFG=3550308 " +
             refs +
             " tpImp=4 tpEmis=1 cDV=%D tpAmb=2 finNFe=1 procEmi=0 verProc=PDV 1.0 dhCont=2026-12-21T09:00:00 "
             "xJust=FALHA NA COMUNICACAO COM A SEFAZ)"},
    };
    for (const auto& c : casos) {
        nfe.infNFe.Versao = c.versao;
        std::string alertas;
        const std::string ide = Grupo("ide", &alertas);
        // The check digit is read from the model after the write and put in place of %D, so the
        // expected text needs no fixed digit.
        EXPECT_EQ(ide, SubstituirTexto(c.ide, "%D", std::to_string(nfe.Ide.cDV))) << c.versao;
        // The 2.00 referenced invoice of model 2 is refused only before 4.00.
        EXPECT_EQ(alertas, "") << c.versao;
    }
    // An NFC-e carries no dhSaiEnt; an empty NFref entry is an empty group.
    nfe.Ide.modelo = 65;
    // The loop left the version at 2.00. The check on the ending below relies on NFref closing the
    // group, which is so in 4.00.
    nfe.infNFe.Versao = 4.0;
    nfe.Ide.NFref.Add();
    const std::string ide = Grupo("ide");
    EXPECT_EQ(ide.find("dhSaiEnt"), std::string::npos);
    EXPECT_TRUE(TerminaCom(ide, refs + " NFref=)")) << ide;
}

// Each wrong value gives its own alert, and the alerts come in the order in which the fields are
// written. The refused fields do not stop the write, so one run reports them all.
TEST_F(Partes, IdeChecks) {
    nfe.Ide.cUF = 99;
    nfe.Ide.cMunFG = 1234567;
    TNFrefCollectionItem& r = nfe.Ide.NFref.Add();
    // The letter is dropped before the length is checked: the alert shows the 43 digits left. The
    // same key then fails the content check as well, hence two alerts for one field.
    r.refNFe = "3526121122233300018155001000000001100000001X";
    // State 99, month 13, a CNPJ whose last check digit should be 1, and model 3: four alerts from
    // one reference.
    r.RefNF = {99, "2613", "11222333000182", 3, 1, 1};
    std::string alertas;
    Grupo("ide", &alertas);
    EXPECT_EQ(
        alertas,
        "B02/cUF: Conteúdo inválido | B12/cMunFG: Conteúdo inválido | B13/refNFe: Tamanho menor que o mínimo "
        "permitido [3526121122233300018155001000000001100000001] | B13/refNFe: Conteúdo inválido | B15/cUF: "
        "Conteúdo inválido | B16/AAMM: Periodo inválido | B17/CNPJ: Conteúdo inválido | B18/mod: Modelo de "
        "documento inválido");
}

// Punctuation is stripped from the IE and the word ISENTO is kept. With AjustarTagNro on, a house
// number made only of digits is padded to three places: "5" gives 005 and "12" gives 012, while
// "5A" and "1234" stay as they are.
TEST_F(Partes, IssuerIEAndNumberPadding) {
    struct {
        const char* ie;
        const char* nro;
        bool ajustar;
        const char* esperadoIE;
        const char* esperadoNro;
    } casos[] = {
        {"ISENTO", "5", true, "ISENTO", "005"},
        {"110.042.490.114", "12", true, "110042490114", "012"},
        {"110042490114", "5", false, "110042490114", "5"},
        {"110042490114", "5A", true, "110042490114", "5A"},
        {"110042490114", "1234", true, "110042490114", "1234"},
    };
    for (const auto& c : casos) {
        nfe.Emit.IE = c.ie;
        nfe.Emit.EnderEmit.nro = c.nro;
        // A new writer for each case, because the option under test is stored in the writer.
        TNFeW w(nfe);
        w.Opcoes.AjustarTagNro = c.ajustar;
        const std::string emit = Grupo("emit", nullptr, &w);
        // The blanks around the text make the whole tag and value match: "nro=5" would otherwise
        // also be found in "nro=5A".
        EXPECT_NE(emit.find(std::string(" IE=") + c.esperadoIE + " "), std::string::npos) << emit;
        EXPECT_NE(emit.find(std::string(" nro=") + c.esperadoNro + " "), std::string::npos) << emit;
    }
    // The issuer is always Brazilian.
    nfe.Emit.EnderEmit.cPais = 0;
    // nro=1234 is what the last case of the loop left in the document. The stored country 0 is
    // written as 1058 BRASIL.
    EXPECT_EQ(Grupo("enderEmit"),
              "enderEmit(xLgr=RUA DAS FLORES nro=1234 xBairro=CENTRO cMun=3550308 xMun=SAO PAULO UF=SP "
              "CEP=01001000 "
              "cPais=1058 xPais=BRASIL fone=1133334444)");
}

// An empty IE and a malformed one give different messages. With procEmi set to peAvulsaFisco the
// malformed "123" passes without an alert.
TEST_F(Partes, IssuerIEValidation) {
    // The tuples must deduce to one type, or the braced list cannot be looped over; keep literals
    // and enum values in the same positions.
    for (auto [ie, procEmi, esperado] :
         {std::tuple{"", TpcnProcessoEmissao::peAplicativoContribuinte, "C17/IE: Nenhum valor informado"},
          std::tuple{"123", TpcnProcessoEmissao::peAplicativoContribuinte, "C17/IE: Conteúdo inválido"},
          std::tuple{"123", TpcnProcessoEmissao::peAvulsaFisco, ""},
          std::tuple{"110042490114", TpcnProcessoEmissao::peAplicativoContribuinte, ""}}) {
        nfe.Emit.IE = ie;
        nfe.Ide.procEmi = procEmi;
        TNFeW w(nfe);
        w.Opcoes.ValidarInscricoes = true;
        EXPECT_EQ(Gerar(w), esperado) << ie;
    }
}

// The recipient and its address, by model, country and identification.
TEST_F(Partes, RecipientVariants) {
    // Starts from a fresh NF-e sample for each case and then replaces the fixture's document, so
    // changes made by one case do not leak into the next.
    auto com = [this](std::function<void(TNFe&)> f) {
        TNFe n;
        test::PreencherNFe(n);
        f(n);
        nfe = n;
    };
    const std::string endRJ =
        "enderDest(xLgr=AV RIO BRANCO nro=156 xCpl=SALA 1 xBairro=CENTRO cMun=3304557 xMun=RIO DE JANEIRO "
        "UF=RJ "
        "CEP=20040003 cPais=1058 xPais=BRASIL fone=2122223333)";
    // Abroad, the municipality and state give way to 9999999, EXTERIOR and EX, while street, CEP
    // and phone stay as stored. %P stands for the country code, which differs by case.
    const std::string endEX =
        "enderDest(xLgr=AV RIO BRANCO nro=156 xCpl=SALA 1 xBairro=CENTRO cMun=9999999 xMun=EXTERIOR UF=EX "
        "CEP=20040003 cPais=%P xPais=BRASIL fone=2122223333)";
    // The country steers two things separately. Code 1600 in 4.00 gives an empty idEstrangeiro and
    // a foreign address; in 2.00 the CNPJ stays. Code 0 also gives the foreign address, but keeps
    // the CNPJ and leaves cPais out.
    struct {
        const char* nome;
        std::function<void(TNFe&)> f;
        std::string dest;
    } casos[] = {
        {"NF-e no Brasil", [](TNFe&) {},
         "dest(CNPJ=12345678000195 xNome=DISTRIBUIDORA CLIENTE SA " + endRJ + " indIEDest=9)"},
        {"NF-e no exterior", [](TNFe& n) { n.Dest.EnderDest.cPais = 1600; },
         "dest(idEstrangeiro= xNome=DISTRIBUIDORA CLIENTE SA " + SubstituirTexto(endEX, "%P", "1600") +
             " indIEDest=9)"},
        {"país 0", [](TNFe& n) { n.Dest.EnderDest.cPais = 0; },
         "dest(CNPJ=12345678000195 xNome=DISTRIBUIDORA CLIENTE SA " +
             SubstituirTexto(SubstituirTexto(endEX, "cPais=%P ", ""), "%P", "") + " indIEDest=9)"},
        {"NF-e 2.00 no exterior",
         [](TNFe& n) {
             // The 2.00 layout has no indIEDest and writes IE even when it is empty.
             n.infNFe.Versao = 2.0;
             n.Dest.EnderDest.cPais = 1600;
             n.Dest.IE = "123";
         },
         "dest(CNPJ=12345678000195 xNome=DISTRIBUIDORA CLIENTE SA " + SubstituirTexto(endEX, "%P", "1600") +
             " IE=123)"},
        {"NF-e 2.00 sem IE", [](TNFe& n) { n.infNFe.Versao = 2.0; },
         "dest(CNPJ=12345678000195 xNome=DISTRIBUIDORA CLIENTE SA " + endRJ + " IE=)"},
        {"isento com IE",
         [](TNFe& n) {
             // An exempt recipient is written without IE, though the model holds one.
             n.Dest.indIEDest = TpcnindIEDest::inIsento;
             n.Dest.IE = "86234145";
         },
         "dest(CNPJ=12345678000195 xNome=DISTRIBUIDORA CLIENTE SA " + endRJ + " indIEDest=2)"},
        {"IE ISENTO e pontuada",
         [](TNFe& n) {
             n.Dest.indIEDest = TpcnindIEDest::inContribuinte;
             // Written without the dots, as 86234145. ISUF, IM and email follow it in that order.
             n.Dest.IE = "86.234.145";
             n.Dest.ISUF = "123456789";
             n.Dest.IM = "IM1";
             n.Dest.Email = "a@b.c";
         },
         "dest(CNPJ=12345678000195 xNome=DISTRIBUIDORA CLIENTE SA " + endRJ +
             " indIEDest=1 IE=86234145 ISUF=123456789 IM=IM1 email=a@b.c)"},
        {"NF-e com IE em branco", [](TNFe& n) { n.Dest.IE = "  "; },
         "dest(CNPJ=12345678000195 xNome=DISTRIBUIDORA CLIENTE SA " + endRJ + " indIEDest=9 IE=)"},
        {"NFC-e com CPF sem endereço",
         [](TNFe& n) {
             n.Ide.modelo = 65;
             // Clears the address as well, so no enderDest is expected.
             n.Dest = TDest();
             n.Dest.CNPJCPF = "11144477735";
             n.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
             // A blank IE leaves no tag in an NFC-e, whereas the NF-e case above gets an empty IE.
             n.Dest.IE = "   ";
         },
         "dest(CPF=11144477735 indIEDest=9)"},
        {"NFC-e em homologação",
         [](TNFe& n) {
             n.Ide.modelo = 65;
             // In this environment the stored name is replaced by the fixed text.
             n.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
             // Without a street the NFC-e leaves out the whole address, though the other address
             // fields are still filled.
             n.Dest.EnderDest.xLgr.clear();
         },
         "dest(CNPJ=12345678000195 xNome=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL "
         "indIEDest=9)"},
    };
    for (const auto& c : casos) {
        com(c.f);
        std::string alertas;
        // The alerts are not compared here; they are only printed when the group differs.
        EXPECT_EQ(Grupo("dest", &alertas), c.dest) << c.nome << "\n" << alertas;
    }
    // Before 3.10 the indicator is forced in the model.
    com([](TNFe& n) { n.infNFe.Versao = 2.0; });
    // Called for its effect on the model; the returned text is not needed.
    Grupo("dest");
    // The sample itself holds the indicator written as 9, so this value can only come from the
    // write.
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
}

// Dots in the IE and the word ISENTO are accepted. The short ISUF "12" fails both on length and on
// content, while an empty one raises nothing.
TEST_F(Partes, RecipientIEValidation) {
    // Replaces the NFC-e that SetUp put there.
    test::PreencherNFe(nfe);
    nfe.Dest.indIEDest = TpcnindIEDest::inContribuinte;
    for (auto [ie, suframa, esperado] :
         {std::tuple{"86.234.149", "", ""}, std::tuple{"ISENTO", "", ""},
          std::tuple{
              "12345", "12",
              "E17/IE: Conteúdo inválido | E18/ISUF: Tamanho menor que o mínimo permitido [12] | E18/ISUF: "
              "Conteúdo inválido"}}) {
        nfe.Dest.IE = ie;
        nfe.Dest.ISUF = suframa;
        TNFeW w(nfe);
        w.Opcoes.ValidarInscricoes = true;
        EXPECT_EQ(Gerar(w), esperado) << ie;
    }
}

TEST_F(Partes, PlacesAndTheirChecks) {
    // Fourteen digits give a CNPJ tag and eleven, in the delivery place, a CPF tag. The empty
    // complement leaves xCpl out. The number 7 becomes 007 without any option being set.
    nfe.Retirada = {"11222333000181", "RUA DA RETIRADA", "7", "", "BRAS", 3550308, "SAO PAULO", "SP"};
    // Municipality and state are both wrong on purpose: they are written as stored and alert as
    // G07 and G09.
    nfe.Entrega = {"11144477735", "RUA DA ENTREGA", "20", "CASA 2", "MOOCA", 1234567, "SAO PAULO", "XX"};
    std::string alertas;
    // A writer of its own lets both places be read from one run.
    TNFeW w(nfe);
    Grupo("retirada", &alertas, &w);
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(
        Compacto(Elemento(xml, "retirada")),
        "retirada(CNPJ=11222333000181 xLgr=RUA DA RETIRADA nro=007 xBairro=BRAS cMun=3550308 xMun=SAO PAULO "
        "UF=SP)");
    EXPECT_EQ(Compacto(Elemento(xml, "entrega")),
              "entrega(CPF=11144477735 xLgr=RUA DA ENTREGA nro=020 xCpl=CASA 2 xBairro=MOOCA cMun=1234567 "
              "xMun=SAO PAULO UF=XX)");
    EXPECT_EQ(alertas, "G07/cMun: Conteúdo inválido | G09/UF: Conteúdo inválido");
    // The pick-up place follows the issuer's country; delivery is as stored.
    nfe.Emit.EnderEmit.cPais = 1600;
    // The same invalid delivery data is still written unchanged after the issuer's country
    // changes.
    EXPECT_EQ(
        Grupo("retirada"),
        "retirada(CNPJ=11222333000181 xLgr=RUA DA RETIRADA nro=007 xBairro=BRAS cMun=9999999 xMun=EXTERIOR "
        "UF=EX)");
    EXPECT_NE(Grupo("entrega").find("cMun=1234567 xMun=SAO PAULO UF=XX"), std::string::npos);
}

// Municipality names and codes filled from the statistics institute's files.
TEST_F(Partes, NormalizedMunicipalities) {
    test::TempDir pasta;
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the writer looks for it. Binary mode keeps the \r\n endings as typed on each platform.
    std::ofstream(pasta.str() + "/MunIBGE-UF35.txt", std::ios::binary)
        << "3550308 São Paulo\r\n3548500 Santos\r\n";
    // The two places test opposite directions: here the code is found from the name, in retirada
    // the name is found from the code. The name comes out without its accent, as Sao Paulo.
    nfe.Emit.EnderEmit.cMun = 0;
    nfe.Emit.EnderEmit.xMun = "Santos";
    nfe.Retirada = {"11222333000181", "RUA DA RETIRADA", "7", "", "BRAS", 3550308, "", "SP"};
    TNFeW w(nfe);
    w.Opcoes.NormatizarMunicipios = true;
    w.Opcoes.PathArquivoMunicipios = pasta.str();
    std::string alertas;
    EXPECT_NE(Grupo("enderEmit", &alertas, &w).find("cMun=3548500 xMun=Santos"), std::string::npos);
    EXPECT_NE(Compacto(Elemento(w.Gerador.ArquivoFormatoXML, "retirada")).find("cMun=3550308 xMun=Sao Paulo"),
              std::string::npos);
    EXPECT_EQ(alertas, "");
    // Without the file the code stays 0 and the name empty, and both alert.
    w.Opcoes.PathArquivoMunicipios = pasta.str() + "/nenhuma";
    // The same document and writer again. That both alerts appear shows that what the first run
    // found was not stored in the model.
    Grupo("enderEmit", &alertas, &w);
    EXPECT_EQ(alertas, "C10/cMun: Conteúdo inválido | F08/xMun: Nenhum valor informado");
    // With the option off nothing is looked up.
    w.Opcoes.NormatizarMunicipios = false;
    // The folder is valid again, so only the switched-off option can explain the alerts.
    w.Opcoes.PathArquivoMunicipios = pasta.str();
    Grupo("enderEmit", &alertas, &w);
    EXPECT_EQ(alertas, "C10/cMun: Conteúdo inválido | F08/xMun: Nenhum valor informado");
}

// Count limits with the exact alert text under the default format.
TEST_F(Partes, CountLimits) {
    // Each limit is tried at the last allowed count and one above it: 10 and 11 for autXML, 500
    // and 501 for NFref.
    struct {
        const char* nome;
        int limite;
        std::function<void(TNFe&)> adicionar;
        const char* grupo;
        std::string alerta;
    } casos[] = {
        {"autXML", 10, [](TNFe& n) { n.autXML.Add().CNPJCPF = "12345678000195"; }, "autXML",
         "TAG: ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."},
        {"NFref", 500,
         [](TNFe& n) {
             // The same key is repeated 500 times without an alert, so duplicates do not disturb
             // the count.
             n.Ide.NFref.Add().refNFe = test::ChaveValida("3526121122233300018155001000000001100000001");
         },
         "NFref",
         "TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo "
         "permitido - Máximo 500."},
    };
    for (const auto& c : casos) {
        for (int n : {c.limite, c.limite + 1}) {
            // Built anew for each count, otherwise the entries of the previous round would add up.
            TNFe doc;
            test::PreencherNFCe(doc);
            for (int k = 0; k < n; ++k) c.adicionar(doc);
            TNFeW w(doc);
            const bool ok = w.GerarXml();
            // Holds on both sides of the limit: the surplus entry is still written and only raises
            // an alert.
            EXPECT_EQ(test::Contar(w.Gerador.ArquivoFormatoXML, c.grupo), n) << c.nome;
            if (n == c.limite) {
                EXPECT_TRUE(ok) << c.nome << ": " << test::Alertas(w);
            } else {
                // ASSERT leaves the test when the count is wrong, which protects the index 0
                // below.
                ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 1u) << c.nome;
                EXPECT_EQ(w.Gerador.ListaDeAlertas[0], c.alerta);
            }
        }
    }
}

}  // namespace
}  // namespace pdv

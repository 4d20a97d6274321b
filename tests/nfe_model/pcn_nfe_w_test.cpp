// The writer's frame: options, the document identity written back into the
// model, the roots, the order and conditions of the infNFe children, the
// NFC-e supplement, the signature block and the authorised-document wrapper.
#include "nfe_model/pcn_nfe_w.h"

#include <gtest/gtest.h>

#include "fiscal_core/dfe_excecao.h"
#include "nfe_w_apoio.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"

namespace pdv {
namespace {

using test::Elemento;
using test::Esqueleto;

// Shortens alerts to ID, tag and message, as in "B09/dhEmi: Nenhum valor informado", so the
// expected strings don't depend on the element path.
const std::string kFormatoCurto = "%ID%/%TAG%: %MSG%";

// The test's own modulo-11 check digit of the 43 first digits of a key.
int DigitoMod11(const std::string& chave43) {
    // Weights run 2 to 9 from the rightmost digit and then start again at 2, so the eighth digit
    // from the right gets 9 and the ninth gets 2.
    int soma = 0, peso = 2;
    for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0. A
    // remainder of 4 gives 7.
    return resto < 2 ? 0 : 11 - resto;
}

// The writer refers to the fixture's nfe and does not copy it, so a test may change the model
// after constructing TNFeW and the next GerarXml sees the change. The member fuso lives as long as
// the test and so covers its GerarXml calls.
class NFeW : public ::testing::Test {
  protected:
    test::FusoPCN fuso;
    TNFe nfe;
    void SetUp() override { test::PreencherNFCe(nfe); }
};

TEST_F(NFeW, OptionsDefaultsAndTagPathExclusions) {
    TNFeW w(nfe);
    EXPECT_TRUE(w.Opcoes.AjustarTagNro);
    EXPECT_TRUE(w.Opcoes.GerarTagIPIparaNaoTributado);
    EXPECT_FALSE(w.Opcoes.GerarTXTSimultaneamente);
    EXPECT_FALSE(w.Opcoes.NormatizarMunicipios);
    EXPECT_EQ(w.Opcoes.PathArquivoMunicipios, "");
    EXPECT_EQ(w.Opcoes.GerarTagAssinatura, TpcnTagAssinatura::taSomenteSeAssinada);
    EXPECT_FALSE(w.Opcoes.ValidarInscricoes);
    EXPECT_FALSE(w.Opcoes.ValidarListaServicos);
    EXPECT_TRUE(w.Opcoes.CamposFatObrigatorios);
    // The exact text matters: entries sit between bars, and an element named here is left out of
    // the path that alerts show. RootsCarryTheirAttributesInOrder depends on nfeProc being absent
    // from it.
    EXPECT_EQ(w.Gerador.IgnorarTagNivel, "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
    // Comparing addresses proves that the writer works on the caller's object. Writing ID, cNF and
    // cDV back into the model depends on this.
    EXPECT_EQ(&w.NFe, &nfe);
}

// Both 0 and -1 ask for a random code, -2 asks for eight zeros, and a positive number is padded
// with zeros to eight digits.
TEST_F(NFeW, KeyTableWritesTheIdentityBackAndKeepsIt) {
    struct {
        int cNF;
        const char* codigo;  // the key's eight digits, "" for a random one
    } casos[] = {{0, ""}, {-1, ""}, {-2, "00000000"}, {30517, "00030517"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cNF);
        // Set again for each case because a random code is written back into the model, so the
        // previous case may have left its own number here.
        nfe.Ide.cNF = c.cNF;
        TNFeW w(nfe);
        ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
        const std::string id = nfe.infNFe.ID;
        // Three letters "NFe" plus the 44 digits of the key.
        ASSERT_EQ(id.size(), 47u);
        const std::string chave = id.substr(3);
        // Counting from 0, digits 35 to 42 of the key are the code and digit 43 is the check
        // digit. For 30517 this cuts out "00030517".
        const std::string codigo = chave.substr(35, 8);
        if (*c.codigo) {
            EXPECT_EQ(codigo, c.codigo);
        } else {
            // The conversion drops leading zeros, so the comparison with the integer in the model
            // works for short codes too. The bounds leave out all zeros and all nines.
            const int n = std::stoi(codigo);
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 99999998);
            EXPECT_EQ(nfe.Ide.cNF, n);
        }
        // The check digit is recomputed here from the first 43 digits, so the writer's own
        // arithmetic is not used to confirm itself.
        EXPECT_EQ(nfe.Ide.cDV, DigitoMod11(chave.substr(0, 43)));
        EXPECT_EQ(chave.back() - '0', nfe.Ide.cDV);
        // The element carries the padded eight digits, not the plain integer held in the model.
        EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<cNF>" + codigo + "</cNF>"), std::string::npos);
        EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<cDV>" + std::to_string(nfe.Ide.cDV) + "</cDV>"),
                  std::string::npos);
        // A second generation (after signing) keeps the key.
        ASSERT_TRUE(w.GerarXml());
        EXPECT_EQ(nfe.infNFe.ID, id);
        EXPECT_EQ(w.ObterNomeArquivo(), chave + "-nfe.xml");
    }
    // The last case had an explicit code, which generation leaves unchanged in the model.
    EXPECT_EQ(nfe.Ide.cNF, 30517);
    // The model must keep -2 even though the key holds zeros. Writing 0 back would make the next
    // generation draw a random code and change the key.
    nfe.Ide.cNF = -2;
    TNFeW w(nfe);
    w.GerarXml();
    EXPECT_EQ(nfe.Ide.cNF, -2);
}

// The code is checked before any output is touched: after the exception the XML, the TXT and the
// ID are still those of the last good generation.
TEST_F(NFeW, InvalidNumericCodeRaisesAndLeavesThePreviousOutput) {
    TNFeW w(nfe);
    w.Opcoes.GerarTXTSimultaneamente = true;
    ASSERT_TRUE(w.GerarXml());
    const std::string xml = w.Gerador.ArquivoFormatoXML, id = nfe.infNFe.ID;
    // A marker set by hand shows that the text was left alone, whatever the first generation put
    // there.
    w.Gerador.ArquivoFormatoTXT = "TXT anterior";
    nfe.Ide.cNF = -3;
    try {
        w.GerarXml();
        FAIL() << "no exception";
    } catch (const DOREvEZaRererevoz& e) {
        EXPECT_STREQ(e.what(), "Código Numérico inválido, Chave não Gerada");
    }
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, xml);
    EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, "TXT anterior");
    EXPECT_EQ(nfe.infNFe.ID, id);
}

TEST_F(NFeW, TaxOfficeIssuerReplacesTheIssuerInTheKey) {
    nfe.Avulsa.CNPJ = "12345678000195";
    nfe.Avulsa.xOrgao = "POSTO FISCAL";
    nfe.Avulsa.matr = "1";
    nfe.Avulsa.xAgente = "AGENTE";
    nfe.Avulsa.UF = "SP";
    nfe.Avulsa.repEmi = "REP";
    TNFeW w(nfe);
    ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
    // The offset skips the three letters of "NFe" and the six digits for state, year and month;
    // the next fourteen are the issuer's number, here taken from Avulsa instead of the issuer.
    EXPECT_EQ(nfe.infNFe.ID.substr(3 + 6, 14), "12345678000195");
    EXPECT_EQ(Esqueleto(Elemento(w.Gerador.ArquivoFormatoXML, "infNFe"), 2),
              "infNFe(ide emit avulsa det total transp pag)");
}

TEST_F(NFeW, VersionAttributeAndRateKind) {
    struct {
        double versao;
        const char* atributo;
        bool de4;
    } casos[] = {{0, "versao=\"2.00\"", false},
                 {2.0, "versao=\"2.00\"", false},
                 {3.1, "versao=\"3.10\"", true},
                 {4.0, "versao=\"4.00\"", true}};
    for (const auto& c : casos) {
        nfe.infNFe.Versao = c.versao;
        TNFeW w(nfe);
        w.GerarXml();
        EXPECT_EQ(w.Usar_tcDe4, c.de4) << c.versao;
        // The prefix versao=" is eight characters long, so the four that follow are the bare
        // version, such as "3.10".
        EXPECT_EQ(w.Versao, std::string(c.atributo).substr(8, 4));
        EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<infNFe " + std::string(c.atributo) + " Id=\"NFe"),
                  std::string::npos);
    }
}

// The children of infNFe and the roots, as element skeletons.
TEST_F(NFeW, FrameSkeletons) {
    auto mudar = [](std::function<void(TNFe&)> f) { return f; };
    // The rows come in contrasting pairs. An NFC-e gets dest only when the recipient has an
    // idEstrangeiro or the UF "EX", while model 55 writes it with the same data. The pag group is
    // missing only for model 55 in 3.10; an NFC-e of that version still has it.
    struct {
        const char* nome;
        std::function<void(TNFe&)> preparar;
        const char* esqueleto;
    } casos[] = {
        {"NFC-e anônima", mudar([](TNFe&) {}), "NFe(infNFe(ide emit det total transp pag))"},
        {"NFC-e com idEstrangeiro", mudar([](TNFe& n) { n.Dest.idEstrangeiro = "AB123"; }),
         "NFe(infNFe(ide emit dest det total transp pag))"},
        {"NFC-e com UF EX", mudar([](TNFe& n) { n.Dest.EnderDest.UF = "EX"; }),
         "NFe(infNFe(ide emit dest det total transp pag))"},
        {"NF-e 4.00", mudar([](TNFe& n) { n.Ide.modelo = 55; }),
         "NFe(infNFe(ide emit dest det total transp pag))"},
        {"NF-e 3.10 sem pag", mudar([](TNFe& n) { n.Ide.modelo = 55, n.infNFe.Versao = 3.1; }),
         "NFe(infNFe(ide emit dest det total transp))"},
        {"NFC-e 3.10 com pag", mudar([](TNFe& n) { n.infNFe.Versao = 3.1; }),
         "NFe(infNFe(ide emit det total transp pag))"},
        {"retirada, entrega e autXML", mudar([](TNFe& n) {
             // One filled street is enough for the whole address group to be written.
             n.Retirada.xLgr = "RUA A";
             n.Entrega.xLgr = "RUA B";
             n.autXML.Add().CNPJCPF = "12345678000195";
         }),
         "NFe(infNFe(ide emit retirada entrega autXML det total transp pag))"},
        {"QR em 4.00", mudar([](TNFe& n) {
             n.infNFeSupl = {std::string(100, 'q'), "https://consulta.example"};
         }),
         "NFe(infNFe(ide emit det total transp pag) infNFeSupl(qrCode urlChave))"},
        {"QR em 3.10", mudar([](TNFe& n) {
             // The same two values as in the row before, but 3.10 writes only qrCode and ignores
             // urlChave.
             n.infNFe.Versao = 3.1;
             n.infNFeSupl = {std::string(100, 'q'), "https://consulta.example"};
         }),
         "NFe(infNFe(ide emit det total transp pag) infNFeSupl(qrCode))"},
        {"autorizada", mudar([](TNFe& n) { n.procNFe.nProt = "135260000012345"; }),
         "nfeProc(NFe(infNFe(ide emit det total transp pag)) protNFe(infProt(tpAmb verAplic chNFe dhRecbto "
         "nProt "
         "digVal cStat xMotivo)))"},
    };
    for (const auto& c : casos) {
        // A new model for each row keeps one row's changes out of the next.
        TNFe n;
        test::PreencherNFCe(n);
        c.preparar(n);
        TNFeW w(n);
        w.GerarXml();
        // Only the name "autorizada" starts with a small "a". Its nfeProc root adds a level, so
        // the skeleton must go one deeper to reach the same children.
        EXPECT_EQ(Esqueleto(w.Gerador.ArquivoFormatoXML, c.nome[0] == 'a' ? 4 : 3), c.esqueleto) << c.nome;
    }
}

TEST_F(NFeW, RootsCarryTheirAttributesInOrder) {
    // A filled protocol number is what makes the writer put nfeProc around the NFe.
    nfe.procNFe.nProt = "135260000012345";
    TNFeW w(nfe);
    w.Gerador.Opcoes.FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%";
    // An empty natOp gives exactly one alert, whose path is then compared. GerarXml returns false,
    // yet the document is still written and can be examined.
    nfe.Ide.natOp.clear();
    EXPECT_FALSE(w.GerarXml());
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(IniciaCom(xml,
                          "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe "
                          "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe"))
        << xml;
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
    // nfeProc is not excluded from the alert path; NFe and infNFe are.
    ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(w.Gerador.ListaDeAlertas[0],
              "TAG:<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><ide> ID:B04");
    // A later generation starts from an empty path.
    w.GerarXml();
    // The count is still 1 because the second run replaces the alerts of the first instead of
    // adding to them.
    ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(w.Gerador.ListaDeAlertas[0],
              "TAG:<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><ide> ID:B04");
}

TEST_F(NFeW, InlineProtocolText) {
    TProcNFe& p = nfe.procNFe;
    p.tpAmb = TpcnTipoAmbiente::taHomologacao;
    p.verAplic = "SP_NFCE<1>";
    p.chNFe = "35261211222333000181650010000001231000305175";
    p.dhRecbto = EncodeDateTime(2026, 12, 21, 10, 30, 20);
    p.nProt = "135260000012345";
    p.digVal = "q1w2e3r4=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e & cia";
    // %V stands for the version and %O for the offset of dhRecbto, both filled in for each pass of
    // the loop. The values with angle brackets and an ampersand are expected in escaped form.
    const std::string prot =
        "<protNFe versao=\"%V\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE&lt;1&gt;</verAplic><chNFe>"
        "35261211222333000181650010000001231000305175</chNFe><dhRecbto>2026-12-21T10:30:20%O</"
        "dhRecbto><nProt>"
        "135260000012345</nProt><digVal>q1w2e3r4=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
        "NF-e "
        "&amp; cia</xMotivo></infProt></protNFe></nfeProc>";
    // Version 2.00 writes the time without an offset; the later versions append -03:00.
    for (auto [versao, texto, offset] : {std::tuple{4.0, "4.00", "-03:00"}, std::tuple{3.1, "3.10", "-03:00"},
                                         std::tuple{2.0, "2.00", ""}}) {
        nfe.infNFe.Versao = versao;
        TNFeW w(nfe);
        // With indentation on, the protocol must still be a single line, with line breaks only
        // before protNFe and after the closing nfeProc.
        w.Gerador.Opcoes.IdentarXML = true;
        w.GerarXml();
        std::string esperado = SubstituirTexto(SubstituirTexto(prot, "%V", texto), "%O", offset);
        EXPECT_TRUE(TerminaCom(w.Gerador.ArquivoFormatoXML, "</NFe>\r\n" + esperado + "\r\n"))
            << w.Gerador.ArquivoFormatoXML;
    }
}

TEST_F(NFeW, SupplementRowsAndSizes) {
    const std::string url = "https://www.fazenda.example/consulta";
    // The shortest accepted qrCode: 88 characters plus the twelve of the CDATA markers make 100.
    // The 87 used further down make 99 and raise the alert.
    nfe.infNFeSupl = {std::string(88, 'q'), url};
    TNFeW w(nfe);
    w.Gerador.Opcoes.FormatoAlerta = kFormatoCurto;
    EXPECT_TRUE(w.GerarXml()) << test::Alertas(w);
    EXPECT_EQ(Elemento(w.Gerador.ArquivoFormatoXML, "infNFeSupl"),
              "<infNFeSupl><qrCode><![CDATA[" + std::string(88, 'q') + "]]></qrCode><urlChave>" + url +
                  "</urlChave></infNFeSupl>");
    nfe.infNFeSupl.qrCode = std::string(87, 'q');
    nfe.infNFeSupl.urlChave = std::string(86, 'u');
    EXPECT_FALSE(w.GerarXml());
    EXPECT_EQ(test::Alertas(w), "ZX02/qrCode: Tamanho menor que o mínimo permitido [<![CDATA[" +
                                    std::string(87, 'q') +
                                    "]]>] | ZX03/urlChave: Tamanho maior que o máximo "
                                    "permitido [" +
                                    std::string(86, 'u') + "]");
    // In 4.00 an empty urlChave raises an alert but does not drop the element, which is written
    // empty. The qrCode is made long enough again so that this is the only alert.
    nfe.infNFeSupl.urlChave.clear();
    nfe.infNFeSupl.qrCode = std::string(100, 'q');
    EXPECT_FALSE(w.GerarXml());
    EXPECT_EQ(test::Alertas(w), "ZX03/urlChave: Nenhum valor informado");
    EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<urlChave/></infNFeSupl>"), std::string::npos);
}

// The four modes, with none, two or all three signature values filled.
TEST_F(NFeW, SignatureModes) {
    using enum TpcnTagAssinatura;
    // Two of three values count as neither signed nor unsigned: taSomenteSeAssinada needs all
    // three and taSomenteParaNaoAssinada needs none, so both leave the block out.
    struct {
        TpcnTagAssinatura modo;
        bool nenhum, dois, tres;
    } casos[] = {{taNunca, false, false, false},
                 {taSempre, true, true, true},
                 {taSomenteSeAssinada, false, false, true},
                 {taSomenteParaNaoAssinada, true, false, false}};
    for (const auto& c : casos) {
        for (int preenchidos : {0, 2, 3}) {
            TNFe n;
            test::PreencherNFCe(n);
            if (preenchidos >= 2) n.signature.DigestValue = "ZGlnZXN0";
            if (preenchidos >= 2) n.signature.SignatureValue = "c2lnbmF0dXJl";
            if (preenchidos == 3) n.signature.X509Certificate = "Y2VydA==";
            TNFeW w(n);
            w.Opcoes.GerarTagAssinatura = c.modo;
            ASSERT_TRUE(w.GerarXml());
            const bool esperado = preenchidos == 0 ? c.nenhum : preenchidos == 2 ? c.dois : c.tres;
            const std::string& xml = w.Gerador.ArquivoFormatoXML;
            SCOPED_TRACE(std::to_string(static_cast<int>(c.modo)) + "/" + std::to_string(preenchidos));
            EXPECT_EQ(test::Contar(xml, "Signature"), esperado ? 1 : 0);
            if (!esperado) continue;
            const std::string chave = ExtrairDigitos(n.infNFe.ID);
            // The model receives the bare digits of the key as URI, while the document shows them
            // behind "#NFe", matching the Id of infNFe.
            EXPECT_EQ(n.signature.URI, chave);
            EXPECT_NE(xml.find("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
                      std::string::npos);
            EXPECT_NE(xml.find("<Reference URI=\"#NFe" + chave + "\">"), std::string::npos);
            EXPECT_TRUE(TerminaCom(xml, "</Signature></NFe>"));
        }
    }
}

TEST_F(NFeW, UnsetIssueDateIsAMissingValue) {
    nfe.Ide.dEmi = TDateTime();
    // A filled xJust makes dhCont due as well, so the one missing date is reported twice, under
    // B09 and B28.
    nfe.Ide.xJust = "SEM CONEXAO";
    TNFeW w(nfe);
    w.Gerador.Opcoes.FormatoAlerta = kFormatoCurto;
    EXPECT_FALSE(w.GerarXml());
    EXPECT_EQ(test::Alertas(w), "B09/dhEmi: Nenhum valor informado | B28/dhCont: Nenhum valor informado");
    EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<dhEmi/>"), std::string::npos);
    EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<dhCont/><xJust>SEM CONEXAO</xJust>"), std::string::npos);
}

// Values that would break the markup come back from the written document as
// they are in the model.
TEST_F(NFeW, HostileValuesStayWellFormedAndParseBackEqual) {
    TobsContCollectionItem& oc = nfe.InfAdic.obsCont.Add();
    // The trailing space is deliberate: obsCont keeps it in xCampo, whereas obsFisco is compared
    // with its trimmed value below.
    oc.xCampo = "a\"b<c&d ";
    oc.xTexto = "texto";
    TobsFiscoCollectionItem& of = nfe.InfAdic.obsFisco.Add();
    of.xCampo = " <x>&\"y\" ";
    of.xTexto = "texto";
    // The text holds "]]>" twice, the sequence that ends a CDATA section. It raises the one alert
    // of this test, but the value must still read back unchanged.
    nfe.infNFeSupl.qrCode = "https://qr.example/?p=1&q=2]]>" + std::string(80, 'z') + "]]>fim";
    nfe.infNFeSupl.urlChave = "https://consulta.example/?a=1&b=2<3>";
    // All three signature values are filled, so the default mode writes the block and its escaping
    // can be checked.
    nfe.signature.DigestValue = "</DigestValue><x>";
    nfe.signature.SignatureValue = "a&b";
    nfe.signature.X509Certificate = "\"'<>";
    TNFeW w(nfe);
    w.Gerador.Opcoes.FormatoAlerta = kFormatoCurto;
    w.GerarXml();
    EXPECT_EQ(test::Alertas(w), "ZX02/qrCode: Conteúdo inválido");
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    test::ConferirXml(xml, "");
    // The elements are in a default namespace, which a plain XPath name would not match, so the
    // paths compare local-name() instead.
    auto valor = [&](const std::string& caminho) { return test::XPathTexto(xml, caminho); };
    EXPECT_EQ(valor("//*[local-name()='obsCont']/@xCampo"), oc.xCampo);
    EXPECT_EQ(valor("//*[local-name()='obsFisco']/@xCampo"), Trim(of.xCampo));
    EXPECT_EQ(valor("//*[local-name()='qrCode']"), nfe.infNFeSupl.qrCode);
    EXPECT_EQ(valor("//*[local-name()='urlChave']"), nfe.infNFeSupl.urlChave);
    EXPECT_EQ(valor("//*[local-name()='DigestValue']"), nfe.signature.DigestValue);
    EXPECT_EQ(valor("//*[local-name()='SignatureValue']"), nfe.signature.SignatureValue);
    EXPECT_EQ(valor("//*[local-name()='X509Certificate']"), nfe.signature.X509Certificate);
}

TEST_F(NFeW, TxtStaysEmptyWithoutTheOptionOrATable) {
    TNFeW w(nfe);
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, "");
    EXPECT_TRUE(w.Gerador.LayoutArquivoTXT.empty());
    w.Opcoes.GerarTXTSimultaneamente = true;
    // The option is on now, but this version has no layout table, so the text stays empty.
    nfe.infNFe.Versao = 9.99;
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, "");
}

}  // namespace
}  // namespace pdv

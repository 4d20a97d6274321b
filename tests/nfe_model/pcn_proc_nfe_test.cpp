// The authorised-document builder: text mode, the three file modes, its
// alerts, and the signed document kept byte for byte inside nfeProc.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_core/texto_xml.h"
#include "nfe_documentos.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_w_apoio.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

// The two keys belong to consecutive documents of one issuer and differ only in the last digit of
// the number and in the check digit. The second stands for another document's answer.
const std::string kChave = "35261211222333000181650010000001231123456783";
const std::string kOutraChave = "35261211222333000181650010000001241123456780";
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The expected results join the declaration and this opening tag directly, so even a line break
// between them would fail the comparison.
const std::string kAbertura = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

// The complete NFC-e with the given nature of operation (accents kept),
// signed by xmlsec1, behind an XML declaration and followed by a line break.
std::string NFCeAssinada(const std::string& natOp) {
    test::FusoPCN fuso;
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    // Declared after the clock it installs, so it is destroyed first and never outlives it.
    TRelogioInstalado instalado{relogio};
    auto nfe = std::make_unique<TNFe>();
    test::MontarNFCeCompleta(*nfe);
    nfe->Ide.natOp = natOp;
    TNFeW w(*nfe);
    // Without this the writer may strip accents, and the UTF-8 test needs them in the signed text.
    w.Gerador.Opcoes.RetirarAcentos = false;
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taNunca;
    w.GerarXml();
    test::PreencherQrCode(*nfe);
    // The model has no signature values yet, so the default mode would omit the block. taSempre
    // writes it empty for xmlsec1 to fill.
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    w.GerarXml();
    // Declared as UTF-8, xmlsec1 keeps the characters as they are.
    std::string assinada = test::Assinar(kDeclaracao + "\n" + w.Gerador.ArquivoFormatoXML);
    // Guarantees text after the closing tag, so the tests also prove that the builder leaves it
    // out.
    if (!TerminaCom(assinada, "\n")) assinada += "\n";
    return assinada;
}

// The NFe element of a text, as it stands.
std::string ElementoNFe(const std::string& texto) {
    const std::size_t inicio = texto.find("<NFe xmlns");
    const std::size_t fim = texto.find("</NFe>");
    if (inicio == std::string::npos || fim == std::string::npos) return {};
    // Adds the six characters of the closing tag: a start at 40 and an end marker at 100 give 66
    // characters, up to and including the tag.
    return texto.substr(inicio, fim + 6 - inicio);
}

// Only the key and the number vary, and the number also forms the Id. There is no xmlns, so inside
// nfeProc the element takes the wrapper's namespace.
std::string Protocolo(const std::string& chave, const std::string& nProt) {
    return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt +
           "\"><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic>"
           "<chNFe>" +
           chave + "</chNFe><dhRecbto>2026-12-21T10:30:20-03:00</dhRecbto><nProt>" + nProt +
           "</nProt><digVal>ZGln</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
           "</infProt></protNFe>";
}

// A builder whose alerts read "ID/TAG(DESCRIPTION): MESSAGE".
struct Construtor {
    TProcNFe p;
    Construtor() {
        p.Versao = "4.00";
        p.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%(%DESCRICAO%): %MSG%";
    }
    const std::vector<std::string>& Alertas() const { return p.Gerador.ListaDeAlertas; }
    const std::string& Xml() const { return p.Gerador.ArquivoFormatoXML; }
};

std::string Gravar(const test::TempDir& dir, const std::string& nome, const std::string& texto) {
    return test::GravarXml(dir, nome, texto);
}

TEST(ProcNFe, TextModeWrapsTheSignedDocumentByteForByte) {
    const std::string assinada = NFCeAssinada("VENDA AO CONSUMIDOR");
    const std::string elemento = ElementoNFe(assinada);
    ASSERT_FALSE(elemento.empty()) << assinada;
    // The key is read back from the signed text because its code may be random and is not known
    // beforehand.
    const std::string chave = TextoEntreMarcas(assinada, "Id=\"NFe", "\"");

    Construtor c;
    c.p.XML_NFe = assinada;  // with its own declaration and a line break after the element
    c.p.XML_prot = Protocolo(chave, "135260000012345");
    ASSERT_TRUE(c.p.GerarXML());
    EXPECT_TRUE(c.Alertas().empty());
    // The input's own declaration and its final line break are gone, and one new declaration opens
    // the result. Between the tags nothing is added.
    EXPECT_EQ(c.Xml(), kDeclaracao + kAbertura + elemento + c.p.XML_prot + "</nfeProc>");
    test::ConferirSchema(c.Xml(), "procNFe_v4.00.xsd");
    test::ConferirAssinatura(c.Xml());
}

// An authority's nfeProc often leaves the namespace declaration to the
// wrapper: the NFe is found all the same and wrapped as it stands.
TEST(ProcNFe, AnNFeTakingItsNamespaceFromItsWrapperIsWrappedAsItStands) {
    const std::string assinada = NFCeAssinada("VENDA AO CONSUMIDOR");
    const std::string chave = TextoEntreMarcas(assinada, "Id=\"NFe", "\"");
    // Removes the declaration from the NFe tag only; the nfeProc put around it below supplies the
    // same namespace.
    const std::string elemento =
        SubstituirTexto(ElementoNFe(assinada), "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", "<NFe>");
    // Confirms that the replacement took effect. Otherwise the test would pass on an element that
    // still declares its namespace.
    ASSERT_TRUE(IniciaCom(elemento, "<NFe><infNFe")) << elemento.substr(0, 60);

    Construtor c;
    // The input wrapper already holds a protocol with a different number. It must be dropped with
    // the wrapper, leaving only the one from XML_prot in the result.
    c.p.XML_NFe = kDeclaracao + kAbertura + elemento + Protocolo(chave, "135260000000001") + "</nfeProc>";
    c.p.XML_prot = Protocolo(chave, "135260000012345");
    ASSERT_TRUE(c.p.GerarXML()) << (c.Alertas().empty() ? "" : c.Alertas()[0]);
    EXPECT_EQ(c.Xml(), kDeclaracao + kAbertura + elemento + c.p.XML_prot + "</nfeProc>");
    test::ConferirSchema(c.Xml(), "procNFe_v4.00.xsd");
    // The signature still verifies because the same namespace is in scope for the element, so the
    // canonical form that was signed does not change.
    test::ConferirAssinatura(c.Xml());
}

TEST(ProcNFe, NothingToWrapFailsAndLeavesNoText) {
    // The tag of the alert shows where a build stopped: PROTOCOLO or NFE for a part that is
    // missing or not usable, NFEPROC when the protocol is malformed. An NFe without any namespace
    // in scope counts as missing, unlike one that inherits it from a wrapper.
    struct Caso {
        const char* nome;
        std::string nfe, prot;
        const char* alerta;  // the start of the one alert
    };
    const std::string prot = Protocolo(kChave, "1");
    const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><a/></NFe>";
    for (const Caso& caso : {
             Caso{"sem protocolo", nfe, "", "XR01/PROTOCOLO(PROTOCOLO): Nenhum valor"},
             Caso{"sem NFe", "", prot, "XR01/NFE(NFE): Nenhum valor"},
             Caso{"sem namespace", "<NFe><infNFe/></NFe>", prot, "XR01/NFE(NFE): Nenhum valor"},
             Caso{"outro namespace", "<NFe xmlns=\"x\"><infNFe/></NFe>", prot, "XR01/NFE(NFE): Nenhum valor"},
             Caso{"elemento vazio", "<NFe xmlns</NFe>", prot, "XR01/NFE(NFE): "},
             Caso{"NFe mal formada", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe></NFe>", prot,
                  "XR01/NFE(NFE): "},
             Caso{"protocolo mal formado", nfe, "<protNFe><infProt></protNFe>", "XR01/NFEPROC(NFEPROC): "},
         }) {
        Construtor c;
        // An earlier build's text is never left for this one.
        c.p.Gerador.ArquivoFormatoXML = "<anterior/>";
        c.p.XML_NFe = caso.nfe;
        c.p.XML_prot = caso.prot;
        EXPECT_FALSE(c.p.GerarXML()) << caso.nome;
        ASSERT_EQ(c.Alertas().size(), 1u) << caso.nome;
        // Only the start is compared, since for malformed input the rest of the message is not
        // fixed here.
        EXPECT_TRUE(IniciaCom(c.Alertas()[0], caso.alerta)) << caso.nome << ": " << c.Alertas()[0];
        EXPECT_EQ(c.Xml(), "") << caso.nome;
    }
}

TEST(ProcNFe, ReceiptAnswerTakesTheProtocolOfTheDocumentsKey) {
    test::TempDir dir;
    const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave +
                            "\" versao=\"4.00\"/></NFe>";
    const std::string arquivoNFe = Gravar(dir, "nfe.xml", nfe);
    const std::string segunda = Protocolo(kChave, "135260000000002");
    // Three protocols in a row: one for the other key, then two for the right key. The first match
    // wins, so number ...002 is expected and ...003 is ignored.
    const std::string resposta = "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat>" +
                                 Protocolo(kOutraChave, "135260000000001") + segunda +
                                 Protocolo(kChave, "135260000000003") + "</retConsReciNFe>";
    const std::string arquivoResposta = Gravar(dir, "reci.xml", resposta);

    Construtor c;
    c.p.PathNFe = arquivoNFe;
    c.p.PathRetConsReciNFe = arquivoResposta;
    ASSERT_TRUE(c.p.GerarXML()) << (c.Alertas().empty() ? "" : c.Alertas()[0]);
    EXPECT_TRUE(c.Alertas().empty());  // the first protNFe's alert is cleared
    // Neither the key nor the number was set by the test: the build fills the key and takes the
    // number from the chosen protNFe.
    EXPECT_EQ(c.p.chNFe, kChave);
    EXPECT_EQ(c.p.nProt, "135260000000002");
    // The protocol is copied from the answer as it stands, not composed again from its values.
    EXPECT_EQ(c.p.XML_prot, segunda);
    EXPECT_EQ(c.p.XML_NFe, nfe);
    EXPECT_EQ(c.Xml(), kDeclaracao + kAbertura + nfe + segunda + "</nfeProc>");

    // A protocol number set beforehand attaches no other document's protocol.
    const std::string outras = Gravar(
        dir, "outras.xml",
        "<retConsReciNFe>" + Protocolo(kOutraChave, "9") + Protocolo(kOutraChave, "8") + "</retConsReciNFe>");
    Construtor d;
    d.p.PathNFe = arquivoNFe;
    d.p.PathRetConsReciNFe = outras;
    // A number is already present, so a builder that looked only at nProt would go on. Neither
    // protNFe matches the key, each leaves its alert, and the build fails.
    d.p.nProt = "135260000000099";
    EXPECT_FALSE(d.p.GerarXML());
    EXPECT_EQ(d.Alertas(), std::vector<std::string>(2,
                                                    "XR01/PROTOCOLO/NFe(Numero do protocolo): Nenhum valor "
                                                    "informado"));
    EXPECT_EQ(d.Xml(), "");
    EXPECT_EQ(d.p.XML_prot, "");

    // A matching protNFe without a number is no protocol either.
    const std::string semNumero = Gravar(dir, "semnumero.xml",
                                         "<retConsReciNFe><protNFe><infProt><chNFe>" + kChave +
                                             "</chNFe><nProt> </nProt></infProt></protNFe></retConsReciNFe>");
    Construtor e;
    e.p.PathNFe = arquivoNFe;
    e.p.PathRetConsReciNFe = semNumero;
    EXPECT_FALSE(e.p.GerarXML());
    EXPECT_EQ(e.Alertas().size(), 1u);

    Construtor f;
    f.p.PathNFe = arquivoNFe;
    f.p.PathRetConsReciNFe = dir.str() + "/nenhum.xml";
    EXPECT_FALSE(f.p.GerarXML());
    // A path that was given but does not exist is reported under PROTOCOLO for a receipt answer
    // and under SITUAÇÃO for a situation answer.
    EXPECT_EQ(f.Alertas(), std::vector<std::string>{"XR06/PROTOCOLO(PROTOCOLO): Arquivo não encontrado"});
}

TEST(ProcNFe, SituationAnswerRebuildsTheProtocolOrTheVoiding) {
    test::TempDir dir;
    const std::string arquivoNFe =
        Gravar(dir, "nfe.xml",
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave +
                   "\" versao=\"4.00\"/></NFe>");
    const std::string cabecalho =
        "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic>";
    // The reason differs between the answer itself and its infProt, and infProt has no Id, so the
    // result shows which value was taken from where.
    const std::string autorizada =
        cabecalho + "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF><chNFe>" +
        kChave +
        "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><chNFe>" +
        kChave +
        "</chNFe><dhRecbto>2026-12-21T10:30:20-03:00</dhRecbto><nProt>135260000000007</nProt>"
        "<digVal>ZGln</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
        "</retConsSitNFe>";
    Construtor a;
    a.p.PathNFe = arquivoNFe;
    a.p.PathRetConsSitNFe = Gravar(dir, "sit.xml", autorizada);
    ASSERT_TRUE(a.p.GerarXML());
    // Here the protocol is rebuilt, not copied: the Id is made from the number, and xMotivo comes
    // from the outer answer, "Autorizado o uso da NF-e", not from the inner "Autorizado".
    EXPECT_EQ(a.p.XML_prot,
              "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000007\"><tpAmb>2</tpAmb>"
              "<verAplic>SP_NFE_PL009</verAplic><chNFe>" +
                  kChave +
                  "</chNFe><dhRecbto>2026-12-21T10:30:20-03:00</dhRecbto><nProt>135260000000007</nProt>"
                  "<digVal>ZGln</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                  "</infProt></protNFe>");

    // The number and the time appear twice with different values, in protNFe (...007) and in
    // infCanc (...008), so the test can tell them apart.
    const std::string cancelada =
        cabecalho + "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><chNFe>" + kChave +
        "</chNFe><protNFe versao=\"4.00\"><infProt><nProt>135260000000007</nProt><digVal>ZGln</digVal>"
        "<dhRecbto>2026-12-21T10:30:20-03:00</dhRecbto></infProt></protNFe>"
        "<retCancNFe versao=\"2.00\"><infCanc Id=\"ID135260000000008\"><tpAmb>2</tpAmb><cStat>101</cStat>"
        "<chNFe>" +
        kChave +
        "</chNFe><dhRecbto>2026-12-22T08:00:00-03:00</dhRecbto>"
        "<nProt>135260000000008</nProt></infCanc></retCancNFe></retConsSitNFe>";
    Construtor b;
    b.p.PathNFe = arquivoNFe;
    b.p.PathRetConsSitNFe = Gravar(dir, "canc.xml", cancelada);
    ASSERT_TRUE(b.p.GerarXML());
    // Number, time and Id are those of the voiding, ...008, with status 101, while digVal still
    // comes from the original protNFe because infCanc has none.
    EXPECT_EQ(b.p.XML_prot,
              "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000008\"><tpAmb>2</tpAmb>"
              "<verAplic>SP_NFE_PL009</verAplic><chNFe>" +
                  kChave +
                  "</chNFe><dhRecbto>2026-12-22T08:00:00-03:00</dhRecbto><nProt>135260000000008</nProt>"
                  "<digVal>ZGln</digVal><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
                  "</infProt></protNFe>");

    // Another document's answer is not taken.
    Construtor o;
    o.p.PathNFe = arquivoNFe;
    // The replacement changes the key everywhere in the answer, so nothing in it matches the NFe
    // file any more.
    o.p.PathRetConsSitNFe = Gravar(dir, "outra.xml", SubstituirTexto(autorizada, kChave, kOutraChave));
    EXPECT_FALSE(o.p.GerarXML());
    EXPECT_EQ(o.Alertas().size(), 1u);

    Construtor m;
    m.p.PathNFe = arquivoNFe;
    m.p.PathRetConsSitNFe = dir.str() + "/nenhum.xml";
    EXPECT_FALSE(m.p.GerarXML());
    EXPECT_EQ(m.Alertas(), std::vector<std::string>{"XR06/SITUAÇÃO(SITUAÇÃO): Arquivo não encontrado"});
}

// With no answer file given, protNFe is composed from the fields of the builder, while the key
// still comes from the NFe file.
TEST(ProcNFe, ProtocolFromTheFields) {
    test::FusoPCN fuso;
    test::TempDir dir;
    struct Caso {
        const char* nome;
        std::string chave, verAplic, nProt, versao, xMotivo;
        TDateTime recebido;
        std::string id, dhRecbto, motivoEscrito;
    };
    // Keys of São Paulo (35) and Amazonas (13).
    const std::string chaveAM = "13" + kChave.substr(2);
    // São Paulo had daylight saving time in December 2018 but no longer has it in 2026, so the
    // same hour is written with -02:00 and with -03:00.
    const TDateTime verao2018 = EncodeDateTime(2018, 12, 21, 10, 30, 20);
    const TDateTime dez2026 = EncodeDateTime(2026, 12, 21, 10, 30, 20);
    // The third row shows that the offset follows the state in the key: 13 gives -04:00 although
    // verAplic names another system. The last row has a summer time like the first, but version
    // 2.00 writes no offset.
    for (const Caso& c : {
             Caso{"SP no horário de verão", kChave, "SP_NFE_PL009", "135180000000001", "4.00", "Autorizado",
                  verao2018, "ID135180000000001", "2018-12-21T10:30:20-02:00", "Autorizado"},
             Caso{"SP", kChave, "SP_NFE_PL009", "135260000000001", "3.10", "Autorizado", dez2026,
                  "ID135260000000001", "2026-12-21T10:30:20-03:00", "Autorizado"},
             Caso{"SV pela chave", chaveAM, "SVRS202612", "ID113260000000001", "4.00", "A & B <C>", dez2026,
                  "ID113260000000001", "2026-12-21T10:30:20-04:00", "A &amp; B &lt;C&gt;"},
             Caso{"2.00 sem fuso", kChave, "SP_NFE_PL006", "135090000000001", "2.00", "Autorizado", verao2018,
                  "ID135090000000001", "2018-12-21T10:30:20", "Autorizado"},
         }) {
        SCOPED_TRACE(c.nome);
        const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" +
                                c.chave + "\" versao=\"4.00\"/></NFe>";
        Construtor k;
        // The same file name is used in each pass, so every build reads the key of its own row.
        k.p.PathNFe = Gravar(dir, "nfe.xml", nfe);
        k.p.Versao = c.versao;
        k.p.tpAmb = TpcnTipoAmbiente::taHomologacao;
        k.p.verAplic = c.verAplic;
        k.p.nProt = c.nProt;
        k.p.dhRecbto = c.recebido;
        k.p.digVal = "ZGln";
        k.p.cStat = 100;
        k.p.xMotivo = c.xMotivo;
        ASSERT_TRUE(k.p.GerarXML()) << (k.Alertas().empty() ? "" : k.Alertas()[0]);
        EXPECT_EQ(k.p.XML_prot, "<protNFe versao=\"" + c.versao + "\"><infProt Id=\"" + c.id +
                                    "\"><tpAmb>2</tpAmb><verAplic>" + c.verAplic + "</verAplic><chNFe>" +
                                    c.chave + "</chNFe><dhRecbto>" + c.dhRecbto + "</dhRecbto><nProt>" +
                                    c.nProt + "</nProt><digVal>ZGln</digVal><cStat>100</cStat><xMotivo>" +
                                    c.motivoEscrito + "</xMotivo></infProt></protNFe>");
        test::ConferirXml(k.Xml(), "");
    }

    // The offset read with the time is the one written back.
    Construtor r;
    r.p.PathNFe = Gravar(dir, "nfe.xml",
                         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave +
                             "\" versao=\"4.00\"/></NFe>");
    r.p.verAplic = "SP_NFE";
    r.p.nProt = "1";
    r.p.dhRecbto = dez2026;
    // Minus 270 minutes is four and a half hours, written as -04:30. It takes precedence over the
    // -03:00 that the key's state would give.
    r.p.dhRecbtoOffsetMinutos = -270;
    ASSERT_TRUE(r.p.GerarXML());
    EXPECT_NE(r.p.XML_prot.find("<dhRecbto>2026-12-21T10:30:20-04:30</dhRecbto>"), std::string::npos)
        << r.p.XML_prot;
}

TEST(ProcNFe, MissingDocumentWithoutAnswerGivesThreeAlertsInOrder) {
    Construtor c;
    c.p.PathNFe = "/nao/existe/nfe.xml";
    c.p.Gerador.ArquivoFormatoXML = "<anterior/>";
    EXPECT_FALSE(c.p.GerarXML());
    // The three alerts follow one another: the file is missing, so there is no key to read, and no
    // answer file was named either. The build goes on collecting them instead of stopping at the
    // first.
    EXPECT_EQ(c.Alertas(), (std::vector<std::string>{
                               "XR04/NFE(NFE): Arquivo não encontrado",
                               "XR01/ID/NFE(Numero da chave da NFe): Nenhum valor informado",
                               "XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO): Arquivo não encontrado",
                           }));
    EXPECT_EQ(c.Xml(), "");
    EXPECT_EQ(c.p.XML_NFe, "");
    EXPECT_EQ(c.p.XML_prot, "");

    // After a build, the default alert format carries no group of it in its path.
    TProcNFe d;
    d.Versao = "4.00";
    d.XML_NFe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><a/></NFe>";
    d.XML_prot = Protocolo(kChave, "1");
    ASSERT_TRUE(d.GerarXML());
    // Both texts must be emptied, or the second call would wrap them again instead of turning to
    // the file paths.
    d.XML_NFe = d.XML_prot = "";
    d.PathNFe = "/nao/existe/nfe.xml";
    EXPECT_FALSE(d.GerarXML());
    EXPECT_EQ(d.Gerador.ListaDeAlertas[0], "TAG: ID:XR04/NFE(NFE) - Arquivo não encontrado.");
}

TEST(ProcNFe, Utf8FileKeepsItsBytesAndItsSignature) {
    const std::string assinada = NFCeAssinada("VENDA Nº 1 ÁGUA");
    // Makes sure the accents survived the writer and the signing; otherwise the comparisons below
    // would say nothing about UTF-8.
    ASSERT_NE(assinada.find("VENDA Nº 1 ÁGUA"), std::string::npos);
    test::TempDir dir;
    Construtor c;
    c.p.PathNFe = Gravar(dir, "nfe.xml", assinada);  // UTF-8, no byte-order mark
    c.p.tpAmb = TpcnTipoAmbiente::taHomologacao;
    c.p.verAplic = "SP_NFCE_PL009_V400";
    c.p.nProt = "135260000012345";
    c.p.dhRecbto = EncodeDateTime(2026, 12, 21, 10, 30, 20);
    // Uses the digest from the document's own signature, so the protocol refers to the very
    // document it is attached to.
    c.p.digVal = TextoEntreMarcas(assinada, "<DigestValue>", "</DigestValue>");
    c.p.cStat = 100;
    c.p.xMotivo = "Autorizado o uso da NF-e";
    // Must be in place before GerarXML, which writes dhRecbto with an offset.
    test::FusoPCN fuso;
    ASSERT_TRUE(c.p.GerarXML()) << (c.Alertas().empty() ? "" : c.Alertas()[0]);
    // XML_NFe holds the whole file, declaration and final line break included, while the result
    // takes only the NFe element out of it.
    EXPECT_EQ(c.p.XML_NFe, assinada);
    EXPECT_NE(c.Xml().find(ElementoNFe(assinada)), std::string::npos);
    // The protocol composed from the fields is a valid one.
    test::ConferirSchema(c.Xml(), "procNFe_v4.00.xsd");
    test::ConferirAssinatura(c.Xml());
}

}  // namespace
}  // namespace pdv

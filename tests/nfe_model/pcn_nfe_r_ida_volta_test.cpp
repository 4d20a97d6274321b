// Written, read back into a fresh document and written again, a document
// gives the same text; and the states the layout cannot carry read as the
// reader's rules say.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "nfe_documentos.h"
#include "nfe_model/pcn_nfe_r.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_w_apoio.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {
namespace {

Currency C(const char* t) { return Currency::FromString(t); }

// The members are built in this order and destroyed in reverse: instalado takes relogio, so
// relogio must stay declared before it.
class IdaVolta : public ::testing::Test {
  protected:
    test::FusoPCN fuso;
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    TRelogioInstalado instalado{relogio};
};

// acentos is the reverse of the writer's RetirarAcentos: by default accents are removed, and true
// keeps them. The result of GerarXml is not checked here, so callers that need a complete text
// assert on it themselves.
std::string Escrever(TNFe& nfe, bool identar = false, bool acentos = false) {
    TNFeW w(nfe);
    w.Gerador.Opcoes.IdentarXML = identar;
    w.Gerador.Opcoes.RetirarAcentos = !acentos;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// Signs the document as the component does: written with the signature
// template, signed, and its signature values taken into the model.
void AssinarModelo(TNFe& nfe, bool nfce) {
    TNFeW w(nfe);
    // The first pass leaves the signature out and only has to succeed without alerts; the QR code
    // is filled after it and before the second pass, so that the text to be signed already holds
    // it.
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taNunca;
    // A failed ASSERT leaves only this function, not the test that called it, which is why the
    // caller checks SignatureValue afterwards.
    ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
    if (nfce) test::PreencherQrCode(nfe);
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    w.GerarXml();
    test::LerAssinatura(test::Assinar(w.Gerador.ArquivoFormatoXML), nfe);
}

// Written, read into a fresh document, written again: the same text.
void ConferirIdaVolta(TNFe& nfe, bool acentos = false) {
    // Texts are compared, not models: a field the writer leaves out would pass unnoticed, and such
    // fields are the matter of EstadosPerdidos further down.
    const std::string escrito = Escrever(nfe, false, acentos);
    auto lido = std::make_unique<TNFe>();
    lido->SetXMLString(escrito);
    EXPECT_EQ(Escrever(*lido, false, acentos), escrito);

    // An indented text reads as the plain one.
    auto identado = std::make_unique<TNFe>();
    // Only the input is indented. The second writing is plain again, so any line break or blank
    // taken into a field would show as a difference.
    identado->SetXMLString(Escrever(nfe, true, acentos));
    EXPECT_EQ(Escrever(*identado, false, acentos), escrito);
}

// The name becomes part of the test name, so it must be unique in the table and hold only letters,
// digits and underscores.
struct TCaso {
    const char* nome;
    std::function<void(TNFe&)> montar;
    // Decides whether AssinarModelo fills the QR code.
    bool nfce;
};
// Found by the test library through the argument's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const TCaso& c, std::ostream* os) { *os << c.nome; }

void NFCe310(TNFe& nfe) {
    test::MontarNFCeCompleta(nfe);
    nfe.infNFe.Versao = 3.10;
}

// In this layout the exit date and the exit time are two separate fields, so both are set.
void NFe200(TNFe& nfe) {
    test::MontarNFeCompleta(nfe);
    nfe.infNFe.Versao = 2.00;
    nfe.Ide.dSaiEnt = EncodeDate(2026, 12, 22);
    nfe.Ide.hSaiEnt = EncodeTime(8, 15, 0);
}

const TCaso kCasos[] = {
    {"NFCe", test::MontarNFCeCompleta, true},
    {"NFe", test::MontarNFeCompleta, false},
    {"RegimeNormal", test::MontarCatalogoRegimeNormal, false},
    {"Simples", test::MontarCatalogoSimples, false},
    {"NFCe310", NFCe310, true},
    {"NFe200", NFe200, false},
};

// WithParamInterface adds the parameter to the plain fixture, which lets both tables and the
// single tests share the same clock and time-zone setup.
class IdaVoltaDocumentos : public IdaVolta, public ::testing::WithParamInterface<TCaso> {};

TEST_P(IdaVoltaDocumentos, SignedAndAuthorisedDocumentsReadBackExactly) {
    auto nfe = std::make_unique<TNFe>();
    GetParam().montar(*nfe);
    AssinarModelo(*nfe, GetParam().nfce);
    // Stops the test when AssinarModelo gave up early. With the next line it makes sure there is a
    // signature to lose: two texts without one would also be equal.
    ASSERT_FALSE(nfe->signature.SignatureValue.empty());
    ASSERT_NE(Escrever(*nfe).find("<SignatureValue>"), std::string::npos);
    {
        SCOPED_TRACE("assinado");
        ConferirIdaVolta(*nfe);
    }
    // Done after the signed text has been checked, so the bare NFe and the one wrapped in nfeProc
    // each go through the round trip.
    test::Autorizar(*nfe);
    {
        SCOPED_TRACE("autorizado");
        ASSERT_TRUE(IniciaCom(Escrever(*nfe), "<nfeProc"));
        ConferirIdaVolta(*nfe);
    }
}

INSTANTIATE_TEST_SUITE_P(Documentos, IdaVoltaDocumentos, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// An authorised document written in another zone: each date-time is read
// with its offset beside the wall time and written back as it stands.
TEST_F(IdaVolta, DateTimesKeepTheOffsetTheyWereWrittenWith) {
    auto base = std::make_unique<TNFe>();
    test::MontarNFeCompleta(*base);
    // These fields, the contingency ones included, are set so that all four elements named in tags
    // are present in the text.
    base->Ide.dSaiEnt = EncodeDateTime(2026, 12, 21, 11, 0, 0);
    base->Ide.tpEmis = TpcnTipoEmissao::teSVCAN;
    base->Ide.dhCont = EncodeDateTime(2026, 12, 21, 9, 0, 0);
    base->Ide.xJust = "Falha de comunicacao com a autorizadora";
    test::Autorizar(*base);
    const std::string deSaoPaulo = Escrever(*base);
    const char* const tags[] = {"dhEmi", "dhSaiEnt", "dhCont", "dhRecbto"};
    // The replacements below rely on this: a find that fails returns npos, and replace would then
    // throw.
    for (const char* tag : tags)
        ASSERT_NE(deSaoPaulo.find("-03:00</" + std::string(tag) + ">"), std::string::npos) << tag;

    struct {
        std::string lido, escrito;
        int minutos;
    } casos[] = {
        {"-02:00", "-02:00", -120}, {"-03:00", "-03:00", -180},
        {"-04:00", "-04:00", -240}, {"-05:00", "-05:00", -300},
        {"+01:00", "+01:00", 60},   {"-00:00", "-00:00", kOffsetMenosZero},  // UTC, written as it was read
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lido);
        std::string fixture = deSaoPaulo, esperado = deSaoPaulo;
        for (const char* tag : tags) {
            // The closing tag is part of the search, so each replacement hits its own element. The
            // 6 is the length of "-03:00".
            const std::string fim = "</" + std::string(tag) + ">";
            fixture.replace(fixture.find("-03:00" + fim), 6, c.lido);
            esperado.replace(esperado.find("-03:00" + fim), 6, c.escrito);
        }
        auto lido = std::make_unique<TNFe>();
        lido->SetXMLString(fixture);
        const TIde& ide = lido->Ide;
        // Changing the offset must not move the clock: dSaiEnt stays 11:00:00 with -05:00 as with
        // +01:00.
        EXPECT_EQ(ide.dEmi, base->Ide.dEmi);
        EXPECT_EQ(ide.dSaiEnt, base->Ide.dSaiEnt);
        EXPECT_EQ(ide.dhCont, base->Ide.dhCont);
        EXPECT_EQ(lido->procNFe.dhRecbto, base->procNFe.dhRecbto);
        // The fields are optional, and an empty one equals no number, so an offset that was not
        // read fails here too.
        for (const std::optional<int>& offset :
             {ide.dEmiOffsetMinutos, ide.dSaiEntOffsetMinutos, ide.dhContOffsetMinutos,
              lido->procNFe.dhRecbtoOffsetMinutos})
            EXPECT_EQ(offset, c.minutos);
        EXPECT_EQ(Escrever(*lido), esperado);
    }
}

TEST_F(IdaVolta, MarkupCharactersQuotesAndAccentsReadBackExactly) {
    auto nfe = std::make_unique<TNFe>();
    test::MontarNFeCompleta(*nfe);
    nfe->Ide.natOp = "VENDA & <REMESSA> \"A\" 'B'";
    nfe->Emit.xNome = "AÇÚCAR & CAFÉ LTDA";
    nfe->Dest.xNome = "JOSÉ D'ÁVILA";
    nfe->Det[0].Prod.xProd = "PARAFUSO 1/4\" & PORCA <M6>";
    // This text already looks like an entity. It has to be written with its own '&' escaped and
    // decoded exactly once, or it would come back as "<".
    nfe->Det[0].infAdProd = "literal &lt; escrito assim";
    nfe->InfAdic.infCpl = "Pedido \"4711\" & 'entrega' > hoje; &amp; literal";
    nfe->InfAdic.obsCont[0].xCampo = "Campo \"X\" & 'Y'";
    nfe->InfAdic.obsCont[0].xTexto = "ÁÉÍÓÚ ãõç";
    nfe->Transp.Transporta.xNome = "TRANSPORTES <NORTE> & SUL";
    AssinarModelo(*nfe, false);
    // Written with accents kept, since the default of Escrever would remove them and the next
    // check would fail.
    const std::string escrito = Escrever(*nfe, false, true);
    ASSERT_NE(escrito.find("AÇÚCAR &amp; CAFÉ"), std::string::npos) << escrito;
    ConferirIdaVolta(*nfe, true);

    auto lido = std::make_unique<TNFe>();
    lido->SetXMLString(escrito);
    // Equal texts alone would not show a character lost in the first writing, so the fields are
    // also compared with what was put in.
    EXPECT_EQ(lido->Ide.natOp, nfe->Ide.natOp);
    EXPECT_EQ(lido->Det[0].infAdProd, "literal &lt; escrito assim");
    EXPECT_EQ(lido->InfAdic.obsCont[0].xCampo, "Campo \"X\" & 'Y'");
    EXPECT_EQ(lido->InfAdic.infCpl, nfe->InfAdic.infCpl);
}

// ---------------------------------------------------------------------------
// What the layout cannot carry: each state, written and read back, reads as
// the reader's rules say.

struct TCasoPerda {
    // preparar changes the complete document before it is written, and conferir looks at the copy
    // read back. There is no second writing, as these states are expected to change on the way.
    const char* nome;
    std::function<void(TNFe&)> preparar;
    std::function<void(const TNFe& lido)> conferir;
};
void PrintTo(const TCasoPerda& c, std::ostream* os) { *os << c.nome; }

class EstadosPerdidos : public IdaVolta, public ::testing::WithParamInterface<TCasoPerda> {};

TEST_P(EstadosPerdidos, ReadAsTheReaderSays) {
    auto nfe = std::make_unique<TNFe>();
    test::MontarNFeCompleta(*nfe);
    GetParam().preparar(*nfe);
    auto lido = std::make_unique<TNFe>();
    lido->SetXMLString(Escrever(*nfe));
    GetParam().conferir(*lido);
}

// Item 0 must exist, which MontarNFeCompleta provides before preparar runs.
TICMS& PrimeiroICMS(TNFe& nfe) { return nfe.Det[0].Imposto.ICMS; }

INSTANTIATE_TEST_SUITE_P(
    Tabela, EstadosPerdidos,
    ::testing::Values(
        TCasoPerda{"PaisZeroDoDestinatario", [](TNFe& n) { n.Dest.EnderDest.cPais = 0; },
                   [](const TNFe& l) {
                       // Written as abroad without a country code, read back as Brazil.
                       EXPECT_EQ(l.Dest.EnderDest.UF, "EX");
                       EXPECT_EQ(l.Dest.EnderDest.cMun, 9999999);
                       EXPECT_EQ(l.Dest.EnderDest.cPais, 1058);
                       EXPECT_EQ(l.Dest.EnderDest.xPais, "BRASIL");
                   }},
        TCasoPerda{"xCampoComBrancoNoFim", [](TNFe& n) { n.InfAdic.obsCont[0].xCampo = "Vendedor "; },
                   [](const TNFe& l) { EXPECT_EQ(l.InfAdic.obsCont[0].xCampo, "Vendedor"); }},
        TCasoPerda{"Repasse60Em310",
                   [](TNFe& n) {
                       // cstRep60 and cst60 share the code 60; in this layout the distinction is
                       // lost on the way and the plain situation comes back.
                       n.infNFe.Versao = 3.10;
                       PrimeiroICMS(n).CST = TpcnCSTIcms::cstRep60;
                   },
                   [](const TNFe& l) { EXPECT_EQ(l.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cst60); }},
        TCasoPerda{"OutraUFEm310",
                   [](TNFe& n) {
                       // The same kind of loss: the situation for another state comes back as the
                       // plain cst90.
                       n.infNFe.Versao = 3.10;
                       PrimeiroICMS(n).CST = TpcnCSTIcms::cstICMSOutraUF;
                   },
                   [](const TNFe& l) { EXPECT_EQ(l.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cst90); }},
        TCasoPerda{"PISSTNasDuasFormas",
                   [](TNFe& n) {
                       TPISST& st = n.Det[0].Imposto.PISST;
                       // In order: base 10, rate 1.65, quantity 2, value per unit 0.5, and the
                       // amount 1, which is 2 times 0.5. The amount belongs to both forms, so it
                       // survives when the quantity form does not.
                       st = {C("10"), C("1.65"), C("2"), C("0.5"), C("1")};
                   },
                   [](const TNFe& l) {
                       // The rate form is written; the quantity form is lost.
                       const TPISST& st = l.Det[0].Imposto.PISST;
                       EXPECT_EQ(st.vBc, C("10"));
                       EXPECT_EQ(st.pPis, C("1.65"));
                       EXPECT_EQ(st.qBCProd, Currency(0));
                       EXPECT_EQ(st.vAliqProd, Currency(0));
                       EXPECT_EQ(st.vPIS, C("1"));
                   }},
        TCasoPerda{"PagamentosEm200", [](TNFe& n) { n.infNFe.Versao = 2.00; },
                   [](const TNFe& l) { EXPECT_EQ(l.pag.Count(), 0); }},
        TCasoPerda{"NFrefDeVariosTipos",
                   [](TNFe& n) {
                       // The groups get different values on purpose, 33 against 35 and 300 against
                       // 400, so each check below shows which group a value was read from.
                       TNFrefCollectionItem& r = n.Ide.NFref.Add();
                       r.refNFe = "35261211222333000181550010000001001000000010";
                       r.RefNF = {33, "2611", "11222333000181", 1, 2, 300};
                       r.RefNFP = {35, "2610", "11144477735", "110042490114", "04", 3, 400};
                       r.RefECF = {TpcnECFModRef::ECFModRef2D, "5", "1234"};
                   },
                   [](const TNFe& l) {
                       // Every kind is written in the one NFref; each group then
                       // reads the NFref's first cUF, CNPJ, mod and nNF.
                       ASSERT_EQ(l.Ide.NFref.Count(), 1);
                       const TNFrefCollectionItem& r = l.Ide.NFref[0];
                       EXPECT_EQ(r.refNFe, "35261211222333000181550010000001001000000010");
                       EXPECT_EQ(r.RefNF.cUF, 33);
                       EXPECT_EQ(r.RefNF.nNF, 300);
                       EXPECT_EQ(r.RefNFP.cUF, 33);
                       EXPECT_EQ(r.RefNFP.CNPJCPF, "11222333000181");
                       EXPECT_EQ(r.RefNFP.modelo, "1");
                       EXPECT_EQ(r.RefNFP.nNF, 300);
                       // The first mod in the NFref is that of RefNF, which is no ECF model, so
                       // the 2D set above is not found.
                       EXPECT_EQ(r.RefECF.modelo, TpcnECFModRef::ECFModRefVazio);
                       // Only the ECF group has these two elements, so they keep their own values,
                       // padded with zeros to three and six digits: "5" to "005", "1234" to
                       // "001234".
                       EXPECT_EQ(r.RefECF.nECF, "005");
                       EXPECT_EQ(r.RefECF.nCOO, "001234");
                   }}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace pdv

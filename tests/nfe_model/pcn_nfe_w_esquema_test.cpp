// Whole documents written, signed by xmlsec1, written again from the model
// with the signature values, and checked against the national schemas and by
// xmlsec1's verification.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "nfe_documentos.h"
#include "nfe_w_apoio.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using test::Assinar;
using test::ConferirAssinatura;
using test::ConferirSchema;
using test::Elemento;
using test::LerAssinatura;
using test::MontarCatalogoRegimeNormal;
using test::MontarCatalogoSimples;
using test::MontarNFCeCompleta;
using test::MontarNFeCompleta;
using test::PreencherQrCode;

// One document to run: montar fills an empty model, nome becomes part of the test name, and nfce
// marks the document that needs its QR code filled in before the XML to sign is taken.
struct TCasoDocumento {
    const char* nome;
    std::function<void(TNFe&)> montar;
    bool nfce;
};

// Pairs a document case with a flag for indented output, so both layouts of the text go through
// signing. The member order matters: instalado is built from relogio, so the clock has to be
// declared first and is destroyed last.
class DocumentoCompleto : public ::testing::TestWithParam<std::tuple<TCasoDocumento, bool>> {
  protected:
    test::FusoPCN fuso;
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    TRelogioInstalado instalado{relogio};
};

// The writer runs four times over one model. The first run comes before the QR code, the second
// yields the XML to sign, the third repeats it with the signature values read back, and the fourth
// adds the protocol. A signature made over one text must hold for another, which works only if
// infNFe comes out identical.
TEST_P(DocumentoCompleto, SignsValidatesAndRegeneratesTheSignedPart) {
    const auto& [caso, identar] = GetParam();
    TNFe nfe;
    caso.montar(nfe);
    TNFeW w(nfe);
    w.Gerador.Opcoes.IdentarXML = identar;
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taNunca;
    ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
    if (caso.nfce) PreencherQrCode(nfe);

    // xmlsec1 fills in a signature template that is already in the document, so this run writes
    // the Signature element although the model has no signature values yet.
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
    const std::string modelo = w.Gerador.ArquivoFormatoXML;
    const std::string assinado = Assinar(modelo);
    LerAssinatura(assinado, nfe);

    // With this option the Signature depends on the model being signed, so the count of one below
    // also shows that LerAssinatura put the values there.
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
    ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
    const std::string final = w.Gerador.ArquivoFormatoXML;
    // The digest was computed over the infNFe of modelo. A changed character, including
    // indentation when identar is set, would break the verification below.
    EXPECT_EQ(Elemento(final, "infNFe"), Elemento(modelo, "infNFe"));
    EXPECT_EQ(test::Contar(final, "Signature"), 1);
    ConferirSchema(final, "nfe_v4.00.xsd");
    ConferirAssinatura(final);

    // Authorised: the wrapper with the protocol, still verifiable.
    test::Autorizar(nfe);
    ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
    const std::string proc = w.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(IniciaCom(proc, "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"))
        << proc;
    EXPECT_EQ(Elemento(proc, "infNFe"), Elemento(modelo, "infNFe"));
    ConferirSchema(proc, "procNFe_v4.00.xsd");
    ConferirAssinatura(proc);
}

const TCasoDocumento kDocumentos[] = {
    {"NFCe", MontarNFCeCompleta, true},
    {"NFe", MontarNFeCompleta, false},
    {"RegimeNormal", MontarCatalogoRegimeNormal, false},
    {"Simples", MontarCatalogoSimples, false},
};

INSTANTIATE_TEST_SUITE_P(Documentos, DocumentoCompleto,
                         ::testing::Combine(::testing::ValuesIn(kDocumentos), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).nome) +
                                    (std::get<1>(info.param) ? "Identado" : "Linha");
                         });

// The two catalogues are written one after the other into a single string, so a group passes when
// either of them contains it.
TEST(DocumentoCatalogo, CoversEveryGroupTheWritersEmit) {
    test::FusoPCN fuso;
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    TRelogioInstalado instalado{relogio};
    std::string xml;
    for (auto montar : {MontarCatalogoRegimeNormal, MontarCatalogoSimples}) {
        TNFe nfe;
        montar(nfe);
        TNFeW w(nfe);
        ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
        xml += w.Gerador.ArquivoFormatoXML;
    }
    for (const char* g :
         {"ICMS00",     "ICMS10",    "ICMS20",     "ICMS30",       "ICMS40",     "ICMS51",    "ICMS60",
          "ICMS70",     "ICMS90",    "ICMSPart",   "ICMSST",       "ICMSSN101",  "ICMSSN102", "ICMSSN201",
          "ICMSSN202",  "ICMSSN500", "ICMSSN900",  "IPINT",        "II",         "PISAliq",   "PISQtde",
          "PISNT",      "PISOutr",   "PISST",      "COFINSAliq",   "COFINSQtde", "COFINSNT",  "COFINSOutr",
          "COFINSST",   "ISSQN",     "ICMSUFDest", "impostoDevol", "DI",         "adi",       "detExport",
          "exportInd",  "rastro",    "veicProd",   "med",          "arma",       "comb",      "CIDE",
          "encerrante", "ISSQNtot"})
        EXPECT_GE(test::Contar(xml, g), 1) << g;
    // IPITrib in both forms.
    EXPECT_NE(xml.find("<IPITrib><CST>50</CST><vBC>"), std::string::npos);
    // Both searches expect the tags to follow one another with no white space, so they depend on
    // the unindented output that the default options give here.
    EXPECT_NE(xml.find("<IPITrib><CST>00</CST><qUnid>"), std::string::npos);
}

// The normal-regime catalogue as layout 3.10: what 3.10 lacks is dropped by
// the writer, and the result is valid against the 3.10 schema.
TEST(DocumentoCatalogo, RegimeNormalAsLayout310MatchesItsSchema) {
    test::FusoPCN fuso;
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    TRelogioInstalado instalado{relogio};
    TNFe nfe;
    MontarCatalogoRegimeNormal(nfe);
    nfe.infNFe.Versao = 3.10;
    TNFeW w(nfe);
    w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    ASSERT_TRUE(w.GerarXml()) << test::Alertas(w);
    const std::string assinado = Assinar(w.Gerador.ArquivoFormatoXML);
    // Counts cannot be negative, so a sum of zero means that none of the three elements was
    // written.
    EXPECT_EQ(
        test::Contar(assinado, "rastro") + test::Contar(assinado, "pag") + test::Contar(assinado, "vBCFCP"),
        0);
    std::string saida;
    const std::string pasta = test::CaminhoSchema("PL_008i2");
    ASSERT_TRUE(std::filesystem::exists(pasta)) << pasta;
    // Exit status 0 means that the document is valid; what xmllint prints goes to saida and is
    // shown on failure.
    EXPECT_EQ(test::RodarSobreXml(assinado, "cd '" + pasta + "' && xmllint --noout --schema nfe_v3.10.xsd",
                                  "", &saida),
              0)
        << saida;
    ConferirAssinatura(assinado);
}

}  // namespace
}  // namespace pdv

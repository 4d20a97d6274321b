/*
 * Exercises a list of fiscal documents and its items from creation to e-mail: presets, printing,
 * signing, validation, loading, file names, saving and the PDF folder. A test configures a
 * TVIVaNFe component on the test's application folder, takes documents from its list, and compares
 * texts, files and messages with expected ones. Signatures and schemas are also checked with
 * xmlsec1 and xmllint, so the code under test is not its own judge. Lista holds the component and
 * its log, and Carga adds XML samples generated by a second component. Clearing the list leaves
 * the component's settings as they were, so loops and later steps of a test set again what an
 * earlier case changed.
 */
#include "nfe_services/notas_fiscais.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "fiscal_core/texto_xml.h"
#include "nfe_services/viva_nfe_danfe_class.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "platform/viva_mail.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/smtp_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The component is a fixture member, so it outlives the locals of a test body. A printer or mailer
// declared in a test is therefore detached with nullptr before the test ends, which leaves nfe_
// with no pointer to a destroyed object.
class Lista : public NFeTeste {
  protected:
    Lista() {
        ConfigurarComponente(nfe_, App());
        // Log messages gather in one string, so a test can search the whole log for text that must
        // not be there. The bool argument is left as the caller set it.
        nfe_.OnGerarLog = [this](const std::string& m, bool&) { log_ += m + "\n"; };
    }

    TNotasFiscais& Notas() { return nfe_.NotasFiscais(); }
    std::string Docs() const { return App() + "docs/"; }

    TVIVaNFe nfe_;
    std::string log_;
};

// --- presets and the list ----------------------------------------------------

TEST_F(Lista, PresetsOfANewDocument) {
    // The reference is kept on purpose: after the Insert further down, its address is compared
    // with that of the item now at index 1.
    NotaFiscal& n = Notas().Add();
    const TNFe& d = n.NFe();
    EXPECT_EQ(d.Ide.modelo, 65);
    EXPECT_EQ(d.infNFe.Versao, 4.0);
    EXPECT_EQ(d.Ide.verProc, "VIVaNFe");
    EXPECT_EQ(d.Ide.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(d.Ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(d.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(d.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(d.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(d.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(d.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(d.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_TRUE(n.XMLOriginal().empty());

    // The linked printer's form of DANFE; an NF-e of the configured model.
    TVIVaNFeDANFEClass danfe;
    danfe.TipoDANFE = TpcnTipoImpressao::tiPaisagem;
    nfe_.DefinirDANFE(&danfe);
    // Model and version are set before Insert because the presets are taken when the document is
    // created. Here moNFe gives 55 and ve310 gives 3.1, against 65 and 4.0 for the first document.
    nfe_.Configuracoes().Geral().DefinirModeloDF(TpcnModeloDF::moNFe);
    nfe_.Configuracoes().Geral().DefinirVersaoDF(TpcnVersaoDF::ve310);
    const TNFe& e = Notas().Insert(0).NFe();
    EXPECT_EQ(e.Ide.tpImp, TpcnTipoImpressao::tiPaisagem);
    EXPECT_EQ(e.Ide.modelo, 55);
    EXPECT_EQ(e.infNFe.Versao, 3.1);
    // Inserting at 0 moves the first document to index 1, but the object itself stays at the same
    // address. Tests that hold a NotaFiscal reference while the list grows depend on this.
    EXPECT_EQ(&Notas().Items(1), &n);
    nfe_.DefinirDANFE(nullptr);
}

TEST_F(Lista, OwnerIndexesAndPrinting) {
    TVIVaComponent outro;
    // The constructor itself raises, so no list is ever built. A component of the wrong type and a
    // null owner give the same message.
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { TNotasFiscais l(&outro); }),
              "AOwner deve ser do tipo TVIVaNFe");
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { TNotasFiscais l(nullptr); }),
              "AOwner deve ser do tipo TVIVaNFe");

    EXPECT_THROW(Notas().Items(0), EListError);
    // On an empty list position 1 lies past the end, so Insert raises rather than leaving a gap.
    EXPECT_THROW(Notas().Insert(1), EListError);
    NotaFiscal& n = Notas().Add();
    EXPECT_THROW(Notas().Items(-1), EListError);
    EXPECT_THROW(Notas().Items(1), EListError);

    // Without a printer every print raises; with one, each goes to it.
    const std::string kSemDANFE = "Componente DANFE não associado.";
    // The lambdas capture by reference and run only when called, so one table serves both halves:
    // first with no printer, then with one. Their order must match the list of expected calls at
    // the end of the test.
    const std::vector<std::function<void()>> impressoes = {
        [&] { n.Imprimir(); },
        [&] { n.ImprimirPDF(); },
        [&] { Notas().Imprimir(); },
        [&] { Notas().ImprimirCancelado(); },
        [&] { Notas().ImprimirResumido(); },
        [&] { Notas().ImprimirPDF(); },
        [&] { Notas().ImprimirResumidoPDF(); },
    };
    for (const auto& f : impressoes) EXPECT_EQ(MensagemErro<EVIVaNFeException>(f), kSemDANFE);

    // Records which printer method ran and whether it was handed a document. An item's print
    // passes its own document and gives "(nota)"; a list's print passes null and gives "()".
    struct TDANFEContador : TVIVaNFeDANFEClass {
        std::vector<std::string> chamadas;
        void Anotar(const char* o, const TNFe* d) {
            chamadas.push_back(std::string(o) + (d ? "(nota)" : "()"));
        }
        void ImprimirDANFE(const TNFe* d) override { Anotar("DANFE", d); }
        void ImprimirDANFECancelado(const TNFe* d) override { Anotar("Cancelado", d); }
        void ImprimirDANFEResumido(const TNFe* d) override { Anotar("Resumido", d); }
        void ImprimirDANFEPDF(const TNFe* d) override { Anotar("PDF", d); }
        void ImprimirDANFEResumidoPDF(const TNFe* d) override { Anotar("ResumidoPDF", d); }
    } danfe;
    // From here the same seven calls that raised must reach the printer, once each and in table
    // order.
    nfe_.DefinirDANFE(&danfe);
    for (const auto& f : impressoes) f();
    EXPECT_EQ(danfe.chamadas, (std::vector<std::string>{"DANFE(nota)", "PDF(nota)", "DANFE()", "Cancelado()",
                                                        "Resumido()", "PDF()", "ResumidoPDF()"}));
    nfe_.DefinirDANFE(nullptr);
}

// --- signing -----------------------------------------------------------------

// What Assinar leaves: the signed text passes xmlsec1 and the document
// schema, with the QR code and consultation address as the kind asks.
TEST_F(Lista, SignedNFCeAndNFePassTheIndependentChecks) {
    // A null schema skips the schema check for that case. The two flags are the expected presence
    // of each element: version 3.10 of the NFC-e has the QR code but no consultation address, and
    // the NF-e has neither.
    struct {
        const char* nome;
        int modelo;
        TpcnVersaoDF versao;
        bool qrCode, urlChave;
        const char* schema;
    } casos[] = {
        {"NFC-e 4.00", 65, TpcnVersaoDF::ve400, true, true, "nfe_v4.00.xsd"},
        {"NF-e 4.00", 55, TpcnVersaoDF::ve400, false, false, "nfe_v4.00.xsd"},
        {"NFC-e 3.10", 65, TpcnVersaoDF::ve310, true, false, nullptr},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        Notas().Clear();
        NotaFiscal& n = k.modelo == 65 ? NovaNFCe(nfe_) : NovaNFe(nfe_);
        // The version is changed on the document itself, so the component's settings play no part
        // in this case.
        if (k.versao == TpcnVersaoDF::ve310) {
            n.NFe().infNFe.Versao = 3.1;
            n.NFe().pag.vTroco = Currency();
        }
        n.Assinar();
        const std::string& xml = n.XMLAssinado();
        EXPECT_TRUE(IniciaCom(xml, kDeclaracao));
        // Signing replaces the original text too, so both getters give the same bytes afterwards.
        EXPECT_EQ(xml, n.XMLOriginal());
        ConferirAssinatura(xml);
        if (k.schema) ConferirSchema(xml, k.schema);
        // An exact count also catches a group written twice, which could happen because the
        // NFC-e's closing groups are written again after the signing.
        EXPECT_EQ(Contar(xml, "qrCode"), k.qrCode ? 1 : 0);
        EXPECT_EQ(Contar(xml, "urlChave"), k.urlChave ? 1 : 0);
        EXPECT_EQ(Contar(xml, "Signature"), 1);
        // The model keeps what was read back from the signature.
        EXPECT_FALSE(n.NFe().signature.DigestValue.empty());
        // The reference URI carries a prefix before the access key. Keeping just its digits leaves
        // the key, which must be the document's own.
        EXPECT_EQ(ExtrairDigitos(n.NFe().signature.URI), n.NumID());
        EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
        if (k.qrCode) {
            // The QR code's date-time is the document's dhEmi, byte for byte.
            const std::string dhEmi = XPathTexto(xml, "//*[local-name()='dhEmi']");
            // The model holds the plain value. The comparison at the end of this block uses the
            // parsed value of the element, so the way the text escapes the ampersands does not
            // matter.
            const std::string qr = n.NFe().infNFeSupl.qrCode;
            if (k.versao == TpcnVersaoDF::ve310) {
                // Builds the expected parameter: each byte of dhEmi becomes two hex digits, high
                // half first. For example '2' is 0x32 and gives "32", and '-' is 0x2D and gives
                // "2d". The unsigned char keeps the shift and the index from going negative.
                std::string hex;  // SP writes it in lower case
                for (unsigned char c : dhEmi) {
                    static const char* const d = "0123456789abcdef";
                    hex += d[c >> 4];
                    hex += d[c & 15];
                }
                // 25 characters are 19 for date and time plus 6 for the zone offset, as in
                // 2026-12-21T10:30:00-03:00. In hex that makes 50 digits.
                EXPECT_EQ(dhEmi.size(), 25u);
                EXPECT_NE(qr.find("&dhEmi=" + hex + "&"), std::string::npos) << dhEmi << "\n" << qr;
            }
            EXPECT_EQ(XPathTexto(xml, "//*[local-name()='qrCode']"), qr);
        }
    }
}

// The QR code takes the digest, so an NFC-e's groups after infNFe are
// written once more after the signing: the text is still the writer's whole
// document (not the signer's serialisation, which writes quotes bare) with
// its alerts.
TEST_F(Lista, ASignedNFCeIsTheDocumentTheWriterWritesWhole) {
    // Each entry prepares the document before it is signed: untouched, with characters that need
    // escaping, with an overlong product name, already signed, authorised, and with indentation
    // on. The index matters, since entry 2, the 130-character name, is the one that must raise an
    // alert.
    const std::function<void(NotaFiscal&)> casos[] = {
        [](NotaFiscal&) {},
        [](NotaFiscal& n) { AdicionarItem(n.NFe()).Prod.xProd = "COPO \"GRANDE\" D'AGUA & CIA <X>"; },
        [](NotaFiscal& n) { AdicionarItem(n.NFe()).Prod.xProd = std::string(130, 'A'); },
        [](NotaFiscal& n) { n.Assinar(); },
        [](NotaFiscal& n) { Autorizar(n.NFe()); },
        [this](NotaFiscal&) { nfe_.Configuracoes().Geral().IdentarXML = true; },
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(i);
        Notas().Clear();
        // Put back on each pass because a case may turn it on, and Clear empties the list without
        // touching the settings.
        nfe_.Configuracoes().Geral().IdentarXML = false;
        NotaFiscal& n = NovaNFCe(nfe_);
        casos[i](n);
        n.Assinar();
        // Both are copies, taken before GerarXML below replaces the document's text and alerts.
        const std::string xml = n.XMLAssinado(), alertas = n.Alertas();
        EXPECT_EQ(alertas.empty(), i != 2) << alertas;
        // A full generation from the model must give the same bytes and the same alerts as the
        // signing did. A difference would mean that the groups rewritten after signing are not
        // what the writer produces for the whole document.
        n.GerarXML();
        EXPECT_EQ(n.XMLOriginal(), xml);
        EXPECT_EQ(n.Alertas(), alertas);
        EXPECT_EQ(Contar(xml, "infNFeSupl"), 1);
        ConferirAssinatura(xml);
    }
}

// Indentation is for what is not signed: a signed text must stay as signed.
TEST_F(Lista, IndentedSettingLeavesTheSignedTextVerifiable) {
    NotaFiscal& n = NovaNFCe(nfe_);
    EXPECT_EQ(n.GerarXML().find("\n"), std::string::npos);
    nfe_.Configuracoes().Geral().IdentarXML = true;
    EXPECT_NE(n.GerarXML().find("\n"), std::string::npos);
    // The setting is still on here. Line breaks added inside the signed element would change its
    // digest, so signing has to write the text without them.
    n.Assinar();
    ConferirAssinatura(n.XMLAssinado());
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
    // Generating again with indentation on must not reformat a document that already carries a
    // signature.
    n.GerarXML();
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
}

TEST_F(Lista, TheCertificateOfAnotherCompanyWritesNothing) {
    NotaFiscal& n = NovaNFCe(nfe_);
    // The issuer's CNPJ no longer matches the test certificate's. The refusal has to come before
    // the text is stored or a file is written, which the next checks confirm.
    n.NFe().Emit.CNPJCPF = "11222333000181";
    EXPECT_THROW(n.Assinar(), std::exception);
    EXPECT_TRUE(n.XMLOriginal().empty());
    EXPECT_TRUE(ArquivosEm(Docs()).empty());

    // An application that signs by itself is not checked.
    nfe_.SetOnAntesDeAssinar([](std::string& xml, const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&) {
        // The handler edits the text in place, putting its own block just before the closing NFe
        // tag. The block is only a marker that the test can find again, not a computed signature.
        xml = SubstituirTexto(xml, "</NFe>",
                              "<Signature><SignedInfo/><SignatureValue>QUJD</SignatureValue>"
                              "<KeyInfo/></Signature></NFe>");
    });
    // Model 55 carries no QR code, so nothing here needs the digest that the handler's block
    // lacks. The issuer's CNPJ is still the other company's, and this time signing goes through.
    n.NFe().Ide.modelo = 55;
    n.Assinar();
    EXPECT_NE(n.XMLAssinado().find("QUJD"), std::string::npos);
}

TEST_F(Lista, SavingAtSigning) {
    // Signing writes a file only when Salvar is on and SalvarApenasNFeProcessadas is off. With
    // both on nothing is written, because a document that has just been signed has not been
    // processed yet.
    struct {
        bool salvar, apenasProcessadas;
        bool grava;
    } casos[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(std::to_string(k.salvar) + std::to_string(k.apenasProcessadas));
        // The folder is removed first so that the file count below belongs to this case alone.
        fs::remove_all(Docs());
        Notas().Clear();
        nfe_.Configuracoes().Arquivos().Salvar = k.salvar;
        nfe_.Configuracoes().Arquivos().SalvarApenasNFeProcessadas = k.apenasProcessadas;
        NotaFiscal& n = NovaNFCe(nfe_);
        n.Assinar();
        const auto arquivos = ArquivosEm(Docs());
        if (!k.grava) {
            EXPECT_TRUE(arquivos.empty());
            continue;
        }
        ASSERT_EQ(arquivos.size(), 1u);
        EXPECT_EQ(fs::path(arquivos[0]).filename().string(), n.NumID() + "-nfe.xml");
        EXPECT_EQ(ReadFile(arquivos[0]), n.XMLAssinado());
        // Signing saves without taking the name.
        EXPECT_TRUE(n.NomeArq().empty());
    }

    // A set name is where it goes, and it stays.
    Notas().Clear();
    // The last case left both settings on, and this one alone would still keep signing from
    // writing a file.
    nfe_.Configuracoes().Arquivos().SalvarApenasNFeProcessadas = false;
    NotaFiscal& n = NovaNFCe(nfe_);
    n.GerarXML();  // the key is made: the name no longer follows it
    n.SetNomeArq(App() + "fixo/nota.xml");
    n.Assinar();
    EXPECT_EQ(ReadFile(App() + "fixo/nota.xml"), n.XMLAssinado());
    EXPECT_EQ(n.NomeArq(), App() + "fixo/nota.xml");
}

// Each signing writes the signature block anew: its one alert (the
// certificate is longer than the field's maximum) is given once, however
// often the document is signed again.
TEST_F(Lista, SigningAgainKeepsTheBlocksAlerts) {
    // Saving is turned off because the loop below signs the same document nearly two thousand
    // times.
    nfe_.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal& n = NovaNFCe(nfe_);
    n.Assinar();
    // A reference to the live block, so the checks after the loop see its current state. The
    // alerts, level and text taken below are copies of the state after the first signing.
    const TGerador& bloco = n.NFe().signature.Gerador;
    const std::vector<std::string> alertas = bloco.ListaDeAlertas;
    ASSERT_EQ(alertas.size(), 1u);
    EXPECT_NE(alertas[0].find("X509Certificate"), std::string::npos) << alertas[0];
    const std::string nivel = bloco.TagNivel();
    const std::string xml = n.XMLAssinado();
    // With the signing above this makes 2000 in all. Anything that grew by one entry or one
    // character per signing, be it alerts, nesting level or text, would differ by 1999 at the end.
    // The size is asserted before element 0 is read again.
    for (int i = 1; i < 2000; ++i) n.Assinar();
    ASSERT_EQ(bloco.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(bloco.ListaDeAlertas[0], alertas[0]);
    EXPECT_EQ(bloco.TagNivel().size(), nivel.size());
    EXPECT_EQ(n.XMLAssinado().size(), xml.size());
}

TEST_F(Lista, ReadingTheSignedTextSignsFirst) {
    NotaFiscal& n = NovaNFCe(nfe_);
    n.GerarXML();
    EXPECT_EQ(n.XMLOriginal().find("<Signature"), std::string::npos);
    // XMLAssinado is not a plain getter: on a document that is generated but unsigned it signs
    // first, which also adds the QR code. The result is copied because the original text is
    // replaced just below.
    const std::string assinado = n.XMLAssinado();
    EXPECT_NE(assinado.find("<Signature"), std::string::npos);
    EXPECT_NE(assinado.find("<qrCode>"), std::string::npos);

    // Setting the original text follows its signature.
    n.SetXMLOriginal("<NFe/>");
    EXPECT_EQ(n.XMLOriginal(), kDeclaracao + "<NFe/>");
    n.SetXMLOriginal(assinado);
    EXPECT_EQ(n.XMLOriginal(), assinado);
    // The text set above already carries a signature, so reading the signed text returns it as it
    // is instead of signing anew.
    EXPECT_EQ(n.XMLAssinado(), assinado);
}

// The CSC stays in the digest: no NFC-e without one, and the code appears
// neither in the log nor in what is saved.
TEST_F(Lista, NoCSCNoNFCeAndTheCodeIsNeverWritten) {
    nfe_.Configuracoes().Geral().DefinirCSC("");
    NotaFiscal& n = NovaNFCe(nfe_);
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { n.Assinar(); }),
              "CSC não informado para a emissão de NFC-e");
    // The refusal leaves nothing half done: no text in the document and no file on disk.
    EXPECT_TRUE(n.XMLOriginal().empty());
    EXPECT_TRUE(ArquivosEm(Docs()).empty());

    nfe_.Configuracoes().Geral().DefinirCSC(kCSCTeste);
    n.Assinar();
    // These three calls put an XML and two TXT files on disk, so the search below has each kind of
    // output to look through.
    n.GravarXML();
    n.GravarTXT();
    Notas().GravarTXT();
    EXPECT_NO_THROW(n.Validar());
    EXPECT_EQ(n.XMLAssinado().find(kCSCTeste), std::string::npos);
    EXPECT_EQ(log_.find(kCSCTeste), std::string::npos);
    // Counts the files read, so the test cannot pass merely because the search found no files.
    int lidos = 0;
    for (const auto& a : ArquivosEm(App())) {
        ++lidos;
        EXPECT_EQ(ReadFile(a).find(kCSCTeste), std::string::npos) << a;
    }
    EXPECT_GE(lidos, 3);
}

// --- validation --------------------------------------------------------------

// Validar and xmllint agree on a valid document, a broken one and one
// inside nfeProc.
TEST_F(Lista, ValidarAgreesWithXmllint) {
    // With this off, Validar raises the short message. It is turned on further down to get the
    // message with the schema's details.
    nfe_.Configuracoes().Geral().ExibirErroSchema = false;
    NotaFiscal& n = NovaNFCe(nfe_);
    n.Assinar();
    const std::string valido = n.XMLAssinado();
    const std::string schema = (fs::path(PastaSchemas()) / "nfe_v4.00.xsd").string();
    // Returns the command's exit status, which is 0 when the text is valid. Changing to the schema
    // folder first lets the schema be named without a path.
    const auto xmllint = [&](const std::string& xml) {
        return RodarSobreXml(xml, "cd '" + PastaSchemas() + "' && xmllint --noout --schema nfe_v4.00.xsd",
                             "");
    };
    EXPECT_NO_THROW(n.Validar());
    EXPECT_EQ(xmllint(valido), 0);

    // Broken: a CFOP out of the schema's pattern, with the signature kept.
    const std::string quebrado = SubstituirTexto(valido, "<CFOP>5102</CFOP>", "<CFOP>51O2</CFOP>");
    ASSERT_NE(quebrado, valido);
    EXPECT_NE(xmllint(quebrado), 0);
    n.SetXMLAssinado(quebrado);
    // The short message is made of the document's number, here 123, a line break and its alerts.
    const std::string esperado = "Falha na validação dos dados da nota: 123\r\n" + n.Alertas();
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { n.Validar(); }), esperado);
    EXPECT_EQ(n.ErroValidacao(), esperado);
    EXPECT_TRUE(IniciaCom(n.ErroValidacaoCompleto(), esperado + "\r\n"));
    // The full text is the short one, a two-character line break and then the details. Being
    // longer than size plus 2 shows that the details are not empty.
    EXPECT_GT(n.ErroValidacaoCompleto().size(), esperado.size() + 2);
    nfe_.Configuracoes().Geral().ExibirErroSchema = true;
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { n.Validar(); }), n.ErroValidacaoCompleto());
    // A passing check keeps the last failure's text.
    n.SetXMLAssinado(valido);
    EXPECT_NO_THROW(n.Validar());
    EXPECT_EQ(n.ErroValidacao(), esperado);

    // The signature check of a changed text.
    const std::string alterado =
        SubstituirTexto(valido, "<xNome>MERCADO EXEMPLO LTDA</xNome>", "<xNome>MERCADO EXEMPLO LTDB</xNome>");
    ASSERT_NE(alterado, valido);
    // One letter of the issuer's name differs, so the digest computed from this text no longer
    // matches the one in the signature.
    n.SetXMLAssinado(alterado);
    EXPECT_FALSE(n.VerificarAssinatura());
    EXPECT_TRUE(IniciaCom(n.ErroValidacao(), "Falha na validação da assinatura da nota: 123\r\n"))
        << n.ErroValidacao();

    // Inside nfeProc: the NFe element alone is validated, as xmllint sees it.
    n.SetXMLAssinado(valido);
    // Authorising changes the model only. The next GerarXML then writes the nfeProc wrapper with
    // the protocol around the NFe.
    Autorizar(n.NFe());
    const std::string proc = n.GerarXML();
    ASSERT_NE(proc.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xmllint(proc), 0);  // no schema element for nfeProc in the document schema
    // Cuts the NFe out of the wrapper for xmllint. The helper returns what lies between the two
    // marks without the marks themselves, so both are put back around it.
    EXPECT_EQ(xmllint(kDeclaracao + "<NFe xmlns" + TextoEntreMarcas(proc, "<NFe xmlns", "</NFe>") + "</NFe>"),
              0);
    EXPECT_NO_THROW(n.Validar());
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();

    std::string erros;
    EXPECT_TRUE(Notas().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "");
    Notas().Clear();
    // An empty list counts as a failure with its own message, not as a success for lack of
    // documents to check.
    EXPECT_FALSE(Notas().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFe carregada");
}

// --- loading -----------------------------------------------------------------

class Carga : public Lista {
  protected:
    // Two documents' XML as generated, without the declaration.
    Carga() {
        // A separate component builds the samples, so nfe_ starts each test with an empty list.
        // The samples are strings and outlive this local.
        TVIVaNFe outro;
        ConfigurarComponente(outro, App());
        NotaFiscal& a = NovaNFCe(outro);
        a_ = XMLSemDeclaracao(a.GerarXML());
        NotaFiscal& b = NovaNFCe(outro);
        // A number and code of its own give the second document a different access key, so the
        // tests can tell the two apart.
        b.NFe().Ide.nNF = 124;
        b.NFe().Ide.cNF = 40123;
        b_ = XMLSemDeclaracao(b.GerarXML());
        // b_ is taken before this point, so b_ and bProc_ hold the same document, bare and inside
        // nfeProc.
        Autorizar(b.NFe());
        bProc_ = XMLSemDeclaracao(b.GerarXML());
    }
    std::string a_, b_, bProc_;
};

TEST_F(Carga, LoadFromStringSplitsTheDocuments) {
    // Takes the protocol out of the generated nfeProc and puts its tags back, so the procNFe
    // wrapper below can be built by hand around the same document.
    const std::string protocolo = "<protNFe versao=\"4.00\">" +
                                  TextoEntreMarcas(bProc_, "<protNFe versao=\"4.00\">", "</protNFe>") +
                                  "</protNFe>";
    const std::string procAntigo = "<procNFe>" + b_ + protocolo + "</procNFe>";
    struct {
        const char* nome;
        std::string texto;
        std::vector<std::string> pecas;
    } casos[] = {
        {"one", kDeclaracao + a_, {a_}},
        {"back to back", a_ + b_, {a_, b_}},
        {"NFe then nfeProc", a_ + "\r\n" + bProc_, {a_, bProc_}},
        {"nfeProc then NFe", bProc_ + a_, {bProc_, a_}},
        {"procNFe", procAntigo + "\n" + a_, {procAntigo, a_}},
        {"blanks between", "  \r\n" + a_ + " \r\n\t\n " + b_ + "\r\n  ", {a_, b_}},
        {"nothing", "<html>sem nota</html>", {}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        Notas().Clear();
        // The second argument false leaves the text as read instead of generating it anew, so each
        // piece can be compared byte for byte. The result is true when the list holds documents
        // after the call, so it is false for the last case.
        EXPECT_EQ(Notas().LoadFromString(k.texto, false), !k.pecas.empty());
        // Asserted before the loop because Items raises for an index outside the list.
        ASSERT_EQ(Notas().Count(), static_cast<int>(k.pecas.size()));
        for (size_t i = 0; i < k.pecas.size(); ++i)
            EXPECT_EQ(Notas().Items(static_cast<int>(i)).XMLOriginal(), kDeclaracao + k.pecas[i]) << i;
    }

    // Read into the model; documents already there count for the result.
    Notas().Clear();
    ASSERT_TRUE(Notas().LoadFromString(a_ + bProc_));
    EXPECT_EQ(Notas().Items(0).NFe().Ide.nNF, 123);
    EXPECT_EQ(Notas().Items(1).NFe().Ide.nNF, 124);
    EXPECT_EQ(Notas().Items(1).NFe().procNFe.nProt, "135260000012345");
    EXPECT_TRUE(Notas().Items(1).Confirmada());
    // This text adds nothing, yet the call returns true because the two documents from before are
    // still in the list.
    EXPECT_TRUE(Notas().LoadFromString("nada"));
    EXPECT_EQ(Notas().Count(), 2);
}

TEST_F(Carga, EscapedTextIsDecodedOnceAndPlainTextNever) {
    NotaFiscal& n = Notas().Add();
    // A literal "&lt;" in a field stays as written.
    const std::string comEntidade =
        SubstituirTexto(a_, "<xNome>MERCADO EXEMPLO LTDA</xNome>", "<xNome>A &amp;lt; B</xNome>");
    ASSERT_NE(comEntidade, a_);
    // The XML parser turns "&amp;lt;" into "&lt;". Decoding it a second time would give "<" and
    // change the name.
    n.LerXML(comEntidade);
    EXPECT_EQ(n.NFe().Emit.xNome, "A &lt; B");
    // Here the tags themselves are escaped, so the text has to be decoded once before it can be
    // read as XML. Replacing "<" first is harmless, because "&lt;" contains no ">".
    n.LerXML(SubstituirTexto(SubstituirTexto(a_, "<", "&lt;"), ">", "&gt;"));
    EXPECT_EQ(n.NFe().Emit.xNome, "MERCADO EXEMPLO LTDA");
    EXPECT_EQ(n.NFe().Ide.nNF, 123);
}

// A UTF-8 file with accents comes out of loading and saving as it went in.
TEST_F(Carga, Utf8FileSurvivesLoadAndSave) {
    NotaFiscal& n = NovaNFCe(nfe_);
    // Turned off so that the accents reach the signed text; the test is about them coming back
    // unchanged.
    nfe_.Configuracoes().Geral().RetirarAcentos = false;
    n.NFe().Emit.xNome = "PADARIA SÃO JOÃO AÇÚCAR & CIA";
    n.NFe().InfAdic.infCpl = "Obrigado pela preferência, volte sempre";
    n.Assinar();
    const std::string original = App() + "entrada/nota.xml";
    fs::create_directories(App() + "entrada");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. Binary mode keeps the bytes exactly as signed.
    std::ofstream(original, std::ios::binary) << n.XMLAssinado();

    Notas().Clear();
    ASSERT_TRUE(Notas().LoadFromFile(original, false));
    ASSERT_EQ(Notas().Count(), 1);
    NotaFiscal& lida = Notas().Items(0);
    EXPECT_EQ(lida.NomeArq(), original);
    EXPECT_EQ(lida.NFe().Emit.xNome, "PADARIA SÃO JOÃO AÇÚCAR & CIA");
    ASSERT_TRUE(Notas().GravarXML(App() + "saida/nota.xml"));
    EXPECT_EQ(ReadFile(App() + "saida/nota.xml"), ReadFile(original));

    // Through a stream, and generated anew: the same signed text again.
    std::stringstream s(ReadFile(original));
    // Clear destroys the document that lida refers to, so from here on items are fetched from the
    // list again.
    Notas().Clear();
    ASSERT_TRUE(Notas().LoadFromStream(s));
    EXPECT_EQ(Notas().Items(0).XMLOriginal(), ReadFile(original));
    EXPECT_TRUE(Notas().Items(0).VerificarAssinatura()) << Notas().Items(0).ErroValidacao();
    std::stringstream saida;
    EXPECT_TRUE(Notas().Items(0).GravarStream(saida));
    EXPECT_EQ(saida.str(), ReadFile(original));

    // LoadFromFile names only the documents it added.
    Notas().Clear();
    Notas().Add().SetNomeArq("antes.xml");
    ASSERT_TRUE(Notas().LoadFromFile(original));
    EXPECT_EQ(Notas().Items(0).NomeArq(), "antes.xml");
    EXPECT_EQ(Notas().Items(1).NomeArq(), original);
}

// --- documents signed and authorised elsewhere ---------------------------------

// An authorised document as it is stored: signed, then written inside
// nfeProc with its protocol. The list is left empty.
std::string NFeProcAssinada(TVIVaNFe& nfe, bool nfce) {
    NotaFiscal& n = nfce ? NovaNFCe(nfe) : NovaNFe(nfe);
    // Signing comes first and the protocol is added afterwards, so the signed NFe sits unchanged
    // inside the wrapper that GerarXML writes.
    n.Assinar();
    Autorizar(n.NFe());
    const std::string proc = n.GerarXML();
    // The text is copied before this call, which destroys the document n refers to.
    nfe.NotasFiscais().Clear();
    return proc;
}

// The NFe start tag as the writer gives it, used below as the mark to replace when a test needs
// another namespace form.
const std::string kNFeComNamespace = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

// Signing a loaded authorised document signs its NFe: the signature is the
// NFe's last child and the protocol follows it as it was.
TEST_F(Carga, SigningALoadedAuthorisedDocumentSignsItsNFe) {
    for (const bool nfce : {false, true}) {
        SCOPED_TRACE(nfce ? "NFC-e" : "NF-e");
        const std::string proc = NFeProcAssinada(nfe_, nfce);
        // NFeProcAssinada leaves the list empty, so the loaded document is item 0.
        ASSERT_TRUE(Notas().LoadFromString(proc));
        NotaFiscal& n = Notas().Items(0);
        n.Assinar();
        const std::string xml = n.XMLAssinado();
        ConferirSchema(xml, "procNFe_v4.00.xsd");
        ConferirAssinatura(xml);
        // Asks for the name of the last child of the NFe, which sits one level below the root. A
        // signature placed after the NFe, beside the protocol, would not be found here.
        EXPECT_EQ(XPathTexto(xml, "local-name(/*/*[local-name()='NFe']/*[last()])"), "Signature");
        EXPECT_EQ(Contar(xml, "Signature"), 1);
        EXPECT_EQ(Elemento(xml, "protNFe"), Elemento(proc, "protNFe"));
        EXPECT_NO_THROW(n.Validar());
        EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
        Notas().Clear();
    }
}

// Most authorities write the NFe inside nfeProc with no namespace
// declaration of its own: both forms validate and verify, as with xmllint
// and xmlsec1.
TEST_F(Carga, AnNFeTakingItsNamespaceFromNfeProcValidatesAndVerifies) {
    const std::string proprio = NFeProcAssinada(nfe_, false);
    // An element without its own xmlns takes the default namespace of the element around it. Both
    // forms therefore name the same elements, and the signature made on the first has to hold for
    // the second.
    const std::string herdado = SubstituirTexto(proprio, kNFeComNamespace, "<NFe>");
    ASSERT_NE(herdado, proprio);
    for (const std::string& proc : {proprio, herdado}) {
        SCOPED_TRACE(proc == herdado ? "inherited" : "declared");
        ConferirSchema(proc, "procNFe_v4.00.xsd");
        ConferirAssinatura(proc);
        // Loaded without generating, since a new generation could write the namespace declaration
        // back and hide the inherited form.
        ASSERT_TRUE(Notas().LoadFromString(proc, false));
        NotaFiscal& n = Notas().Items(0);
        EXPECT_NO_THROW(n.Validar());
        EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
        std::string erros;
        EXPECT_TRUE(Notas().VerificarAssinatura(erros)) << erros;
        Notas().Clear();
    }
    // An NFe of another namespace is no NF-e.
    ASSERT_TRUE(Notas().LoadFromString(
        SubstituirTexto(proprio, kNFeComNamespace, "<NFe xmlns=\"urn:outro\">"), false));
    // The element's local name is still NFe, so validation has to look at the namespace as well to
    // refuse it.
    EXPECT_THROW(Notas().Items(0).Validar(), EVIVaNFeException);
}

// Every element value of the form "12.00" written as "12".
std::string SemDecimaisZero(const std::string& xml) {
    std::string r;
    // Position of the first character not yet copied to the result. Text is copied only when a
    // value is shortened, and the rest is added at the end, so XML with nothing to shorten comes
    // back whole.
    size_t copiado = 0;
    // Only text straight after a '>' is looked at, so attribute values such as versao="4.00" stay
    // as they are.
    for (size_t p = xml.find('>'); p != std::string::npos; p = xml.find('>', p + 1)) {
        size_t q = p + 1;
        while (q < xml.size() && std::isdigit(static_cast<unsigned char>(xml[q]))) ++q;
        // Skips what does not start with digits followed by a point: empty elements, names, whole
        // numbers and nested tags.
        if (q == p + 1 || q >= xml.size() || xml[q] != '.') continue;
        size_t z = q + 1;
        while (z < xml.size() && xml[z] == '0') ++z;
        // Needs at least one zero after the point and then the end of the value. In "12.50" the
        // scan stops at the 5, so that value is kept.
        if (z == q + 1 || z >= xml.size() || xml[z] != '<') continue;
        // Copies up to the point and resumes at the '<'. For "<vST>0.00</vST>" the digits end at
        // the point, the zeros end at '<', and the result is "<vST>0</vST>".
        r.append(xml, copiado, q - copiado);
        copiado = z;
    }
    return r + xml.substr(copiado);
}

// Looked for inside the alerts rather than compared with them, since a document can have other
// alerts as well.
const char* const kAlertaLido =
    "O XML gerado de novo não confere com a assinatura do documento lido: mantido o XML como foi lido";

// A document signed by another program whose values the writer writes
// otherwise (integral unit prices and zero totals without decimals): loaded
// and generated anew, the text read is what is saved, streamed and signed.
TEST_F(Carga, ASignedTextTheWriterWouldChangeIsKeptAsRead) {
    NotaFiscal& origem = NovaNFe(nfe_);
    TProd& prod = origem.NFe().Det[0].Prod;
    // A whole price leaves only zeros after the point, which is what SemDecimaisZero can remove. A
    // price with other decimals would be left as the writer gave it.
    prod.vUnCom = TDecimal10::FromString("2");
    prod.vUnTrib = TDecimal10::FromString("2");
    const std::string escrito = SemDecimaisZero(origem.GerarXML());
    ASSERT_NE(escrito.find("<vUnCom>2</vUnCom>"), std::string::npos);
    ASSERT_NE(escrito.find("<vST>0</vST>"), std::string::npos);
    // Signs the shortened text directly through SSL(). Going through the document's Assinar would
    // write the values in the writer's own form again.
    const std::string assinado = nfe_.SSL().Assinar(escrito, "NFe", "infNFe");
    ConferirAssinatura(assinado);
    Notas().Clear();

    // Loading generates anew by default. The writer's form of the values would not match the
    // signature, so the text read is kept and an alert says so.
    ASSERT_TRUE(Notas().LoadFromString(assinado));
    NotaFiscal& n = Notas().Items(0);
    EXPECT_NE(n.Alertas().find(kAlertaLido), std::string::npos) << n.Alertas();
    EXPECT_EQ(n.XMLOriginal(), assinado);
    EXPECT_EQ(n.XMLAssinado(), assinado);
    ASSERT_TRUE(n.GravarXML("lida.xml", App() + "saida"));
    const std::string gravado = ReadFile(App() + "saida/lida.xml");
    EXPECT_EQ(gravado, assinado);
    ConferirAssinatura(gravado);
    std::stringstream stream;
    n.GravarStream(stream);
    EXPECT_EQ(stream.str(), assinado);
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();

    // The model is the one read without generating.
    ASSERT_TRUE(Notas().LoadFromString(assinado, false));
    EXPECT_EQ(Notas().Items(1).GerarNFeIni(), n.GerarNFeIni());
    EXPECT_EQ(Notas().Items(1).Alertas(), "");

    // A document signed here is written again as the writer wrote it.
    Notas().Clear();
    NotaFiscal& propria = NovaNFe(nfe_);
    propria.Assinar();
    const std::string daqui = propria.XMLAssinado();
    Notas().Clear();
    ASSERT_TRUE(Notas().LoadFromString(daqui));
    NotaFiscal& relida = Notas().Items(0);
    EXPECT_EQ(relida.Alertas().find(kAlertaLido), std::string::npos) << relida.Alertas();
    const std::string regerado = relida.XMLOriginal();
    // Generating once more must reach the same text, so that what is saved below does not depend
    // on how often it was generated.
    EXPECT_EQ(relida.GerarXML(), regerado);
    ASSERT_TRUE(relida.GravarXML("propria.xml", App() + "saida"));
    EXPECT_EQ(ReadFile(App() + "saida/propria.xml"), regerado);
    ConferirAssinatura(regerado);
}

// A document that declares UTF-8 and holds a byte that is not: refused,
// with the byte's position, from a text, a file and a stream alike.
TEST_F(Carga, BadBytesInADeclaredUtf8DocumentAreAnErrorNamingThePosition) {
    NotaFiscal& n = NovaNFCe(nfe_);
    n.Assinar();
    std::string xml = n.XMLAssinado();
    ASSERT_TRUE(IniciaCom(xml, kDeclaracao));
    // A zero-based offset, while the message counts from one, hence the p + 1 below. The byte 0xE7
    // opens a three-byte UTF-8 sequence, and the '<' that follows it cannot continue one.
    const size_t p = xml.find("</xNome>");
    xml.insert(p, "\xE7");
    const std::string erro =
        "Texto declarado como UTF-8 com byte inválido na posição " + std::to_string(p + 1) + " (0xE7)";
    const std::string arquivo = App() + "ruim.xml";
    std::ofstream(arquivo, std::ios::binary) << xml;
    std::stringstream s(xml);
    // The stream is read by one lambda only, because reading consumes it.
    for (const auto& carregar : std::vector<std::function<void()>>{[&] { Notas().LoadFromString(xml); },
                                                                   [&] { Notas().LoadFromFile(arquivo); },
                                                                   [&] { Notas().LoadFromStream(s); }}) {
        Notas().Clear();
        EXPECT_EQ(MensagemErro<EConvertError>(carregar), erro);
        // The refused document must not stay in the list as an empty entry.
        EXPECT_EQ(Notas().Count(), 0);
    }
}

// --- file names and saving ---------------------------------------------------

TEST_F(Lista, FileNames) {
    NotaFiscal& n = NovaNFCe(nfe_);
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { n.CalcularNomeArquivoCompleto(); }),
              "ID Inválido. Impossível Salvar XML");
    // Only an access key names a file.
    n.NFe().infNFe.ID = "NFe3526121234";
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { n.CalcularNomeArquivoCompleto(); }),
              "ID Inválido. Impossível Salvar XML");
    EXPECT_EQ(n.CalcularNomeArquivoCompleto("nota.xml", "/tmp/x"), "/tmp/x/nota.xml");
    // The short ID is removed so that GerarXML makes a full key.
    n.NFe().infNFe.ID.clear();
    n.GerarXML();
    const std::string chave = n.NumID();
    ASSERT_EQ(chave.size(), 44u);
    auto& arq = nfe_.Configuracoes().Arquivos();
    arq.SepararPorCNPJ = true;
    arq.EmissaoPathNFe = true;
    // An empty name becomes the key plus "-nfe.xml". An absolute name ignores the given folder,
    // and a relative name with its own folder is kept when none is given. A bare name without a
    // folder goes to the document folder, under the issuer's CNPJ because SepararPorCNPJ is on.
    struct {
        std::string nome, pasta, esperado;
    } casos[] = {
        {"", "/tmp/x", "/tmp/x/" + chave + "-nfe.xml"},
        {"", "/tmp/x/", "/tmp/x/" + chave + "-nfe.xml"},
        {"nota.xml", "/tmp/x", "/tmp/x/nota.xml"},
        {"/outra/nota.xml", "/tmp/x", "/outra/nota.xml"},
        {"sub/nota.xml", "", "sub/nota.xml"},
        {"nota.xml", "", Docs() + kCNPJCertificado + "/nota.xml"},
        {"", "", Docs() + kCNPJCertificado + "/" + chave + "-nfe.xml"},
    };
    for (const auto& k : casos)
        EXPECT_EQ(n.CalcularNomeArquivoCompleto(k.nome, k.pasta), k.esperado) << k.nome << " | " << k.pasta;

    // GravarXML takes the name; a new key moves it to the same folder.
    ASSERT_TRUE(n.GravarXML("", App() + "xml"));
    EXPECT_EQ(n.NomeArq(), App() + "xml/" + chave + "-nfe.xml");
    EXPECT_EQ(ReadFile(n.NomeArq()), n.XMLOriginal());
    // The number is part of the access key, so the next generation makes a new key and the derived
    // file name follows it.
    n.NFe().Ide.nNF = 999;
    n.GerarXML();
    EXPECT_NE(n.NumID(), chave);
    EXPECT_EQ(n.NomeArq(), App() + "xml/" + n.NumID() + "-nfe.xml");

    // GravarTXT swaps the extension.
    ASSERT_TRUE(n.GravarTXT("nota.xml", App() + "txt"));
    // The document records the XML name even though the file written is the .txt one and no XML
    // file appears.
    EXPECT_EQ(n.NomeArq(), App() + "txt/nota.xml");
    EXPECT_TRUE(fs::exists(App() + "txt/nota.txt"));
    EXPECT_FALSE(fs::exists(App() + "txt/nota.xml"));
}

TEST_F(Lista, ListTXTStartsWithTheCount) {
    // With nothing in the list the call returns false and does not create a file.
    EXPECT_FALSE(Notas().GravarTXT(App() + "vazio.txt"));
    EXPECT_FALSE(fs::exists(App() + "vazio.txt"));
    NotaFiscal& n = NovaNFCe(nfe_);
    // Without a name the list goes to NFe.TXT in the document folder.
    ASSERT_TRUE(Notas().GravarTXT());
    const std::string txt = ReadFile(Docs() + "NFe.TXT");
    EXPECT_TRUE(IniciaCom(txt, "NOTA FISCAL|1\r\n")) << txt.substr(0, 40);
    EXPECT_NE(txt.find(n.GerarTXT()), std::string::npos);
    // The XML is written alongside.
    EXPECT_NE(n.XMLOriginal().find("<infNFe"), std::string::npos);

    NovaNFe(nfe_);
    // The folder lote does not exist yet, so saving has to create it.
    ASSERT_TRUE(Notas().GravarTXT(App() + "lote/duas.txt"));
    EXPECT_TRUE(IniciaCom(ReadFile(App() + "lote/duas.txt"), "NOTA FISCAL|2\r\n"));
}

TEST_F(Lista, ListSavesEachDocumentByItsOwnName) {
    NovaNFCe(nfe_);
    NotaFiscal& b = NovaNFCe(nfe_);
    // A different number gives the second document its own key. With equal keys both documents
    // would be saved under one name.
    b.NFe().Ide.nNF = 124;
    Notas().GerarNFe();
    // Called without a name, so each document goes to the document folder under its own key.
    ASSERT_TRUE(Notas().GravarXML());
    for (int i = 0; i < 2; ++i) {
        const NotaFiscal& n = Notas().Items(i);
        EXPECT_TRUE(IniciaCom(n.NomeArq(), Docs())) << n.NomeArq();
        EXPECT_TRUE(TerminaCom(n.NomeArq(), n.NumID() + "-nfe.xml"));
        EXPECT_EQ(ReadFile(n.NomeArq()), n.XMLOriginal());
    }
    EXPECT_TRUE(Notas().Count() == 2 && Notas().Items(0).NumID() != Notas().Items(1).NumID());
}

// --- the PDF folder and e-mail -----------------------------------------------

TEST_F(Lista, PDFFolderFollowsTheFirstDocument) {
    TVIVaNFeDANFEClass danfe;
    danfe.DefinirPathPDF(App() + "pdf");
    nfe_.DefinirDANFE(&danfe);
    auto& arq = nfe_.Configuracoes().Arquivos();
    arq.SepararPorCNPJ = true;
    arq.SepararPorModelo = true;
    arq.SepararPorAno = true;
    arq.SetSepararPorMes(true);
    arq.AdicionarLiteral = true;
    // The separators set above have no effect yet: UsarSeparadorPathPDF has not been turned on and
    // the list is empty. Turning it on alone changes nothing either, as the next check shows.
    EXPECT_EQ(danfe.PathPDF(), App() + "pdf/");  // no document yet

    danfe.UsarSeparadorPathPDF = true;
    EXPECT_EQ(danfe.PathPDF(), App() + "pdf/");
    NotaFiscal& n = NovaNFCe(nfe_);  // emitted 2026-12-21; the clock says 2026-03-09
    // The levels come in the order CNPJ, model, year, month, literal. Model and literal are both
    // NFCe here, which is why the name appears twice.
    const std::string porRelogio = App() + "pdf/" + kCNPJCertificado + "/NFCe/2026/03/NFCe/";
    EXPECT_EQ(danfe.PathPDF(), porRelogio);
    // Asking for the path also creates the folder.
    EXPECT_TRUE(fs::is_directory(porRelogio));
    // The year and month now come from the first document's emission date instead of the clock, so
    // 2026/03 becomes 2026/12.
    arq.EmissaoPathNFe = true;
    EXPECT_EQ(danfe.PathPDF(), App() + "pdf/" + kCNPJCertificado + "/NFCe/2026/12/NFCe/");
    EXPECT_TRUE(fs::is_directory(App() + "pdf/" + kCNPJCertificado + "/NFCe/2026/12/NFCe/"));
    // The path is worked out at each call, so a changed date shows at once as 2025/07.
    n.NFe().Ide.dEmi = EncodeDateTime(2025, 7, 1, 8, 0, 0);
    EXPECT_EQ(danfe.PathPDF(), App() + "pdf/" + kCNPJCertificado + "/NFCe/2025/07/NFCe/");
    nfe_.DefinirDANFE(nullptr);
}

TEST_F(Lista, EnviarEmailAttachesTheXML) {
    NotaFiscal& n = NovaNFCe(nfe_);
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] { n.EnviarEmail("cliente@exemplo.com", "NFC-e"); }),
              "Componente VIVaMail não associado");

    // A local SMTP server that keeps the message it receives. The mailer is pointed at its port on
    // the loopback address, so no mail leaves the machine.
    TServidorSMTPTeste sink;
    TVIVaMail mail;
    mail.Host = "127.0.0.1";
    mail.Port = std::to_string(sink.Porta());
    mail.From = "loja@exemplo.com.br";
    nfe_.SetMAIL(&mail);
    // Signed before sending, so the attachment compared below is the signed text.
    n.Assinar();
    const std::vector<std::string> mensagem = {"Segue a sua nota."};
    n.EnviarEmail("cliente@exemplo.com", "NFC-e nº 123", &mensagem, true);

    const auto r = sink.Mensagem();
    EXPECT_EQ(r.Todos("rcpt"), std::vector<std::string>{"cliente@exemplo.com"});
    EXPECT_EQ(r.Cabecalho("subject"), "NFC-e nº 123");
    const auto partes = r.Partes();
    ASSERT_EQ(partes.size(), 2u);  // the text and the XML: no PDF without a printer
    EXPECT_EQ(partes[0].conteudo, "Segue a sua nota.");
    EXPECT_EQ(partes[1].nome, n.NumID() + "-nfe.xml");
    EXPECT_EQ(partes[1].conteudo, n.XMLOriginal());
    // The mailer is a local that is destroyed before the component, so it is detached first.
    nfe_.SetMAIL(nullptr);
}

}  // namespace
}  // namespace pdv

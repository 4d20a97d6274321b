/*
 * Checks the conversions between the NF-e enumerations and their codes, numbers, service names and
 * schema names. Tables of element names and expected texts go through the shared checkers
 * VerificarLista and VerificarElementos, while fallbacks and thresholds are tested directly.
 * Schema names are tried three ways: over the full list of elements, with hand-picked texts, and
 * against the real file names of the reference folder. The last test needs that folder on disk;
 * the others use only values written here.
 */
#include "fiscal_core/pcn_conversao_nfe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/support/test_support.h"
#include "verificar_lista.h"

namespace pdv {
namespace {

using test::VerificarElementos;
using test::VerificarLista;

// Each list pairs an element's name with its code. A nullptr stands in for the reading function
// where only the writing direction is checked.
TEST(ConversaoNFe, CodeLists) {
    VerificarLista<TpcnTipoNFe>({{"tnEntrada", "0"}, {"tnSaida", "1"}}, TipoNFeParaTexto, TextoParaTipoNFe);
    VerificarLista<TpcnFinalidadeNFe>(
        {{"fnNormal", "1"}, {"fnComplementar", "2"}, {"fnAjuste", "3"}, {"fnDevolucao", "4"}},
        FinalidadeNFeParaTexto, TextoParaFinalidadeNFe);
    VerificarLista<TpcnIndicadorNFe>(
        {{"inTodas", "0"}, {"inSemManifestacaoComCiencia", "1"}, {"inSemManifestacaoSemCiencia", "2"}},
        IndicadorNFeParaTexto, nullptr);
    VerificarLista<TpcnVersaoQrCode>({{"veqr000", "0"}, {"veqr100", "1"}, {"veqr200", "2"}},
                                     VersaoQrCodeParaTexto, nullptr);
    VerificarLista<TpcnModeloDF>({{"moNFe", "55"}, {"moNFCe", "65"}}, ModeloDFParaTexto, TextoParaModeloDF);
    VerificarLista<TpcnVersaoDF>({{"ve200", "2.00"}, {"ve300", "3.00"}, {"ve310", "3.10"}, {"ve400", "4.00"}},
                                 VersaoDFParaTexto, nullptr);
    // "0" comes last in the list: an unknown code reads as the first pair's element.
    VerificarLista<TpcnTipoOperacao>({{"toVendaConcessionaria", "1"},
                                      {"toFaturamentoDireto", "2"},
                                      {"toVendaDireta", "3"},
                                      {"toOutros", "0"}},
                                     TipoOperacaoParaTexto, TextoParaTipoOperacao);
    VerificarLista<TpcnCondicaoVeiculo>({{"cvAcabado", "1"}, {"cvInacabado", "2"}, {"cvSemiAcabado", "3"}},
                                        CondicaoVeiculoParaTexto, TextoParaCondicaoVeiculo);
    VerificarLista<TpcnTipoArma>({{"taUsoPermitido", "0"}, {"taUsoRestrito", "1"}}, TipoArmaParaTexto,
                                 TextoParaTipoArma);
    // The empty text is a code of its own here, not an unknown value.
    VerificarLista<TpcnIndEscala>({{"ieRelevante", "S"}, {"ieNaoRelevante", "N"}, {"ieNenhum", ""}},
                                  IndEscalaParaTexto, TextoParaIndEscala);
    // The codes jump from 4 to 9, so a code cannot be taken for the element's ordinal.
    VerificarLista<TpcnModalidadeFrete>({{"mfContaEmitente", "0"},
                                         {"mfContaDestinatario", "1"},
                                         {"mfContaTerceiros", "2"},
                                         {"mfProprioRemetente", "3"},
                                         {"mfProprioDestinatario", "4"},
                                         {"mfSemFrete", "9"}},
                                        ModalidadeFreteParaTexto, TextoParaModalidadeFrete);
    // ok starts as true so that the failure has to clear it. The element returned for 59 looks
    // like a normal result, the first of the list, so callers must look at ok before using it.
    bool ok = true;
    EXPECT_EQ(TextoParaModeloDF(ok, "59"), TpcnModeloDF::moNFe);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextoParaModalidadeFrete(ok, "5"), TpcnModalidadeFrete::mfContaEmitente);
    EXPECT_FALSE(ok);
}

TEST(ConversaoNFe, NumbersAndNames) {
    EXPECT_EQ(VersaoQrCodeParaNumero(TpcnVersaoQrCode::veqr000), 0);
    EXPECT_EQ(VersaoQrCodeParaNumero(TpcnVersaoQrCode::veqr100), 1);
    EXPECT_EQ(VersaoQrCodeParaNumero(TpcnVersaoQrCode::veqr200), 2);

    EXPECT_EQ(ModeloDFParaNome(TpcnModeloDF::moNFe), "NFe");
    EXPECT_EQ(ModeloDFParaNome(TpcnModeloDF::moNFCe), "NFCe");
    // A value outside the enumeration falls back to "NFe", while the version number below falls
    // back to 0.0.
    EXPECT_EQ(ModeloDFParaNome(static_cast<TpcnModeloDF>(7)), "NFe");

    // The doubles are compared exactly, so the function must return the very value of the literal,
    // 3.10 included.
    EXPECT_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve200), 2.00);
    EXPECT_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve300), 3.00);
    EXPECT_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve310), 3.10);
    EXPECT_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve400), 4.00);
    EXPECT_EQ(VersaoDFParaNumero(static_cast<TpcnVersaoDF>(4)), 0.0);

    // A number takes the highest version that does not exceed it: 3.0999 stays at ve300, 3.1
    // reaches ve310, and 3.99 is still ve310. Numbers below 3.00, zero and negatives included,
    // give ve200, and those from 4.00 on give ve400.
    const std::pair<double, TpcnVersaoDF> faixas[] = {
        {0.0, TpcnVersaoDF::ve200},  {1.10, TpcnVersaoDF::ve200}, {2.00, TpcnVersaoDF::ve200},
        {2.99, TpcnVersaoDF::ve200}, {3.00, TpcnVersaoDF::ve300}, {3.0999, TpcnVersaoDF::ve300},
        {3.1, TpcnVersaoDF::ve310},  {3.10, TpcnVersaoDF::ve310}, {3.99, TpcnVersaoDF::ve310},
        {4.00, TpcnVersaoDF::ve400}, {4.1, TpcnVersaoDF::ve400},  {-1.0, TpcnVersaoDF::ve200}};
    for (const auto& [numero, versao] : faixas) {
        // Starts as false, so the conversion itself must set it; none of these numbers counts as
        // an error, not even -1.0.
        bool ok = false;
        EXPECT_EQ(NumeroParaVersaoDF(ok, numero), versao) << numero;
        EXPECT_TRUE(ok) << numero;
    }
}

TEST(ConversaoNFe, ServicesAndTheirSchemas) {
    struct Linha {
        std::string_view layout, servico, schema;
    };
    // Neither column on the right is unique. Three layouts share the service RecepcaoEvento, so
    // reading the service back cannot recover which one was meant, and reception and authorization
    // share the schema schNfe.
    const Linha linhas[] = {{"LayNfeRecepcao", "NfeRecepcao", "schNfe"},
                            {"LayNfeRetRecepcao", "NfeRetRecepcao", "schconsReciNFe"},
                            {"LayNfeCancelamento", "NfeCancelamento", "schcancNFe"},
                            {"LayNfeInutilizacao", "NfeInutilizacao", "schInutNFe"},
                            {"LayNfeConsulta", "NfeConsultaProtocolo", "schconsSitNFe"},
                            {"LayNfeStatusServico", "NfeStatusServico", "schconsStatServ"},
                            {"LayNfeCadastro", "NfeConsultaCadastro", "schconsCad"},
                            {"LayNFeCCe", "RecepcaoEvento", "schenvEvento"},
                            {"LayNFeEvento", "RecepcaoEvento", "schenvEvento"},
                            {"LayNFeEventoAN", "RecepcaoEvento", "schenvEvento"},
                            {"LayNFeConsNFeDest", "NfeConsultaDest", "schconsNFeDest"},
                            {"LayNFeDownloadNFe", "NfeDownloadNF", "schdownloadNFe"},
                            {"LayNfeAutorizacao", "NfeAutorizacao", "schNfe"},
                            {"LayNfeRetAutorizacao", "NfeRetAutorizacao", "schretEnviNFe"},
                            {"LayAdministrarCSCNFCe", "AdministrarCSCNFCe", "schadmCscNFCe"},
                            {"LayDistDFeInt", "NFeDistribuicaoDFe", "schdistDFeInt"},
                            {"LayNFCeEPEC", "EventoEPEC", "scheventoEPEC"}};
    // Only the layout and service columns go to the list checker; the schema column is compared in
    // the loop after it.
    std::vector<test::Par> servicos;
    for (const Linha& l : linhas) servicos.push_back({l.layout, l.servico});
    // Checks "RecepcaoEvento" (in any letter case) reading as LayNFeEventoAN, the last of its three pairs.
    VerificarLista<TLayOut>(servicos, LayOutParaServico, ServicoParaLayOut);
    // The lookup result is dereferenced without a test, so the first column must hold names that
    // exist in TLayOut.
    for (const Linha& l : linhas)
        EXPECT_EQ(NomeElemento(LayOutParaSchema(*ElementoPorNome<TLayOut>(l.layout))), l.schema) << l.layout;
    // The 17 layouts of the table run from 0 to 16, so 17 and -1 are the nearest values outside on
    // either side.
    EXPECT_EQ(LayOutParaSchema(static_cast<TLayOut>(17)), TSchemaNFe::schErro);
    EXPECT_EQ(LayOutParaSchema(static_cast<TLayOut>(-1)), TSchemaNFe::schErro);

    bool ok = false;
    EXPECT_EQ(ServicoParaLayOut(ok, "recepcaoevento"), TLayOut::LayNFeEventoAN);
    EXPECT_TRUE(ok);
    // The whole service name must match: "NfeConsulta" only begins "NfeConsultaProtocolo", so it
    // is unknown and gives the first layout with ok cleared.
    EXPECT_EQ(ServicoParaLayOut(ok, "NfeConsulta"), TLayOut::LayNfeRecepcao);
    EXPECT_FALSE(ok);
}

// Shared by the two tests that follow: one checks that these are the elements of TSchemaNFe, the
// other derives the expected texts from the names.
const std::vector<std::string_view> kSchemas = {"schErro",           "schNfe",        "schcancNFe",
                                                "schInutNFe",        "schEnvCCe",     "schEnvEventoCancNFe",
                                                "schEnvConfRecebto", "schEnvEPEC",    "schresNFe",
                                                "schresEvento",      "schprocNFe",    "schprocEventoNFe",
                                                "schconsReciNFe",    "schconsSitNFe", "schconsStatServ",
                                                "schconsCad",        "schenvEvento",  "schconsNFeDest",
                                                "schdownloadNFe",    "schretEnviNFe", "schadmCscNFCe",
                                                "schdistDFeInt",     "scheventoEPEC"};

// These enumerations are compared by element name alone, with no code attached.
TEST(ConversaoNFe, PlainEnumerations) {
    VerificarElementos<TSchemaNFe>(kSchemas);
    VerificarElementos<TStatusVIVaNFe>({"stIdle", "stNFeStatusServico", "stNFeRecepcao", "stNFeRetRecepcao",
                                        "stNFeConsulta", "stNFeCancelamento", "stNFeInutilizacao",
                                        "stNFeRecibo", "stNFeCadastro", "stNFeEmail", "stNFeCCe",
                                        "stNFeEvento", "stConsNFeDest", "stDownloadNFe", "stAdmCSCNFCe",
                                        "stDistDFeInt", "stEnvioWebService"});
}

TEST(ConversaoNFe, SchemaNames) {
    for (std::string_view nome : kSchemas) {
        const auto e = *ElementoPorNome<TSchemaNFe>(nome);
        // The text is the element's name without its first three letters, "sch": schNfe gives
        // "Nfe".
        EXPECT_EQ(SchemaParaTexto(e), nome.substr(3));
        EXPECT_EQ(TextoParaSchema(SchemaParaTexto(e)), e) << nome;
        // The full name is read as well, so callers may pass the text with or without "sch".
        EXPECT_EQ(TextoParaSchema(nome), e) << nome;
    }
    EXPECT_EQ(SchemaParaTexto(TSchemaNFe::schconsStatServ), "consStatServ");
    // A value that is no element gives an empty text, which TextoParaSchema in turn reads as no
    // schema.
    EXPECT_EQ(SchemaParaTexto(static_cast<TSchemaNFe>(99)), "");

    // The text is cut at the first underscore, gets "sch" in front unless it already begins so,
    // and is looked up ignoring case. "resNFe_v1.01.xsd" becomes "resNFe", then "schresNFe".
    // "envEventoCancNFe" becomes "schenvEventoCancNFe" and still finds the element with a capital
    // E. "enviNFe" becomes "schenviNFe", which no element is called. "_Nfe" has nothing before the
    // underscore and finds nothing.
    const std::pair<std::string_view, std::optional<TSchemaNFe>> casos[] = {
        {"resNFe_v1.01.xsd", TSchemaNFe::schresNFe},
        {"procEventoNFe_v1.00.xsd", TSchemaNFe::schprocEventoNFe},
        {"NFE_v4.00.xsd", TSchemaNFe::schNfe},  // the lookup ignores case
        {"schNFe", TSchemaNFe::schNfe},
        {"SchNfe", std::nullopt},  // "Sch" is no prefix: "schSchNfe"
        {"envEventoCancNFe", TSchemaNFe::schEnvEventoCancNFe},
        {"enviNFe_v4.00.xsd", std::nullopt},
        {"leiauteNFe_v4.00.xsd", std::nullopt},
        {"", std::nullopt},
        {"_Nfe", std::nullopt},
        {"sch", std::nullopt}};
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(TextoParaSchema(texto), esperado) << texto;
}

TEST(ConversaoNFe, SchemaFilesOfTheNationalPackages) {
    // Stems of the reference packages that name an element; every other stem names none.
    const std::map<std::string, TSchemaNFe> esperados = {
        {"nfe", TSchemaNFe::schNfe},
        {"consReciNFe", TSchemaNFe::schconsReciNFe},
        {"consSitNFe", TSchemaNFe::schconsSitNFe},
        {"consStatServ", TSchemaNFe::schconsStatServ},
        {"consCad", TSchemaNFe::schconsCad},
        {"distDFeInt", TSchemaNFe::schdistDFeInt},
        {"inutNFe", TSchemaNFe::schInutNFe},
        {"procNFe", TSchemaNFe::schprocNFe},
        {"envCCe", TSchemaNFe::schEnvCCe},
        {"envEvento", TSchemaNFe::schenvEvento},
        {"envEventoCancNFe", TSchemaNFe::schEnvEventoCancNFe},
        {"procEventoNFe", TSchemaNFe::schprocEventoNFe},
        {"retEnviNFe", TSchemaNFe::schretEnviNFe}};
    const auto base = test::SharedDir() / "reference" / "nfe-schemas";
    std::set<std::string> vistos;
    int arquivos = 0;
    for (const char* pacote : {"PL_009_V4", "events"}) {
        // Stops the test with the path in the message; the directory iterator would throw on a
        // folder that is not there.
        ASSERT_TRUE(std::filesystem::is_directory(base / pacote)) << (base / pacote);
        for (const auto& f : std::filesystem::directory_iterator(base / pacote)) {
            const std::string nome = f.path().filename().string();
            // The stem is what precedes the first underscore; a name without one is kept whole,
            // extension included.
            const std::string radical = nome.substr(0, nome.find('_'));
            // The map compares letter case while TextoParaSchema does not, so a stem spelled with
            // other capitals than above would land in the else branch and fail there.
            const auto it = esperados.find(radical);
            const auto resultado = TextoParaSchema(nome);
            if (it != esperados.end()) {
                EXPECT_EQ(resultado, it->second) << nome;
                // Being a set, it counts a stem once however many versions or packages repeat it.
                vistos.insert(radical);
            } else {
                // The text after the check is built only when the check fails, and then resultado
                // does hold a schema, so dereferencing it there is valid.
                EXPECT_EQ(resultado, std::nullopt) << nome << " gives " << NomeElemento(*resultado);
            }
            ++arquivos;
        }
    }
    // Without a minimum, empty folders would pass, since the loop would check nothing.
    EXPECT_GT(arquivos, 50);
    // The sizes agree only if each expected stem turned up at least once, because only stems found
    // in the map are inserted.
    EXPECT_EQ(vistos.size(), esperados.size()) << "a stem named above has no file";
}

}  // namespace
}  // namespace pdv

/*
 * Pins the converters between enumeration elements and their text codes by writing the expected
 * tables out a second time, so that a changed code or name shows up as a difference. The first
 * test fixes the shared lookup rules on a small made-up list, and the later ones hold the real
 * lists to them. Rows of element name and code go to VerificarLista with a writer and a reader, or
 * nullptr for a direction that is left out. Single calls then cover what rows cannot show: refused
 * texts, two codes for one element, and codes that read differently from how they are written.
 */
#include "fiscal_core/pcn_conversao.h"

#include <gtest/gtest.h>

#include <string>

#include "verificar_lista.h"

namespace pdv {
namespace {

using test::Par;
using test::VerificarElementos;
using test::VerificarLista;

// Row order is part of the behaviour. In both directions the last matching pair wins, and a text
// that matches nothing yields the element of the first pair with the flag false. Reordering a list
// can therefore change which code is written and which element stands for a refusal.
TEST(Conversao, MechanismTakesLastPairAndFallsBackToFirst) {
    enum class Cor { azul, verde, vermelho };
    // verde twice, vermelho absent, "V" twice.
    constexpr ParCodigo<Cor> pares[] = {
        {"A", Cor::azul}, {"V", Cor::verde}, {"G", Cor::verde}, {"v", Cor::azul}};
    // Pairs two and three both hold verde, with "V" and "G"; the later one decides what is
    // written.
    EXPECT_EQ(EnumeradoParaTexto(Cor::verde, pares), "G");
    // The writer has no fallback: an element without a pair gives an empty text, not the code of
    // the first pair.
    EXPECT_EQ(EnumeradoParaTexto(Cor::vermelho, pares), "");
    bool ok = false;
    // "V" equals the second pair exactly and the fourth one apart from case. An exact match has no
    // precedence, so the later pair gives azul and not verde.
    EXPECT_EQ(TextoParaEnumerado(ok, "V", pares), Cor::azul);  // last of "V" and "v"
    EXPECT_TRUE(ok);
    // Lower case "g" finds "G". The result verde cannot be the fallback here, as the first pair
    // holds azul.
    EXPECT_EQ(TextoParaEnumerado(ok, "g", pares), Cor::verde);
    EXPECT_TRUE(ok);
    // Case is ignored but accents are not, so "Á" does not match "A". Azul would come back either
    // way, being both the element of "A" and the fallback; the flag is what shows the refusal.
    EXPECT_EQ(TextoParaEnumerado(ok, "Á", pares), Cor::azul);
    EXPECT_FALSE(ok);
    // The call before left the flag false. Setting it to true makes the check below prove that the
    // reader itself clears it.
    ok = true;
    // No pair has an empty code, so the empty text is refused like an unknown one. Lists that do
    // have such a pair, as several below, accept it.
    EXPECT_EQ(TextoParaEnumerado(ok, "", pares), Cor::azul);
    EXPECT_FALSE(ok);
}

// These enumerations are held to their element names alone, as there is no code to compare.
// Renaming, adding or dropping an element means changing the list here too.
TEST(Conversao, EnumerationsWithoutConverters) {
    VerificarElementos<TpcnTipoCampo>({"tcStr", "tcInt", "tcDat", "tcDatHor", "tcEsp", "tcDe2", "tcDe3",
                                       "tcDe4", "tcDe10", "tcHor", "tcDe6", "tcDatCFe", "tcHorCFe",
                                       "tcDatVcto", "tcDatHorCFe", "tcBoolStr", "tcStrOrig", "tcNumStr"});
    VerificarElementos<TpcnFormatoGravacao>({"fgXML", "fgTXT"});
    VerificarElementos<TpcnTagAssinatura>(
        {"taSempre", "taNunca", "taSomenteSeAssinada", "taSomenteParaNaoAssinada"});
    VerificarElementos<TDetFormato>({"tdetInteger", "tdetMascara"});
    VerificarElementos<TPosRecibo>({"prCabecalho", "prRodape", "prEsquerda"});
    VerificarElementos<TpcnindISSRet>({"iirSim", "iirNao"});
}

// The position of a row and its code are separate things: teNormal comes first with code "1", and
// pcOutros comes seventh with code "9". Codes are compared as text, so a leading zero or an empty
// code counts.
TEST(Conversao, IdentificationAndTransportLists) {
    // ipNenhum owns the empty text, so reading "" is expected to succeed with ipNenhum. An unknown
    // text falls back to the first row instead, which is ipVista.
    VerificarLista<TpcnIndicadorPagamento>(
        {{"ipVista", "0"}, {"ipPrazo", "1"}, {"ipOutras", "2"}, {"ipNenhum", ""}},
        IndicadorPagamentoParaTexto, TextoParaIndicadorPagamento);
    VerificarLista<TpcnTipoImpressao>({{"tiSemGeracao", "0"},
                                       {"tiRetrato", "1"},
                                       {"tiPaisagem", "2"},
                                       {"tiSimplificado", "3"},
                                       {"tiNFCe", "4"},
                                       {"tiMsgEletronica", "5"}},
                                      TipoImpressaoParaTexto, TextoParaTipoImpressao);
    // Codes start at "1" while teNormal is the first row, so a number taken from the row position
    // would be one too low throughout this list.
    VerificarLista<TpcnTipoEmissao>({{"teNormal", "1"},
                                     {"teContingencia", "2"},
                                     {"teSCAN", "3"},
                                     {"teDPEC", "4"},
                                     {"teFSDA", "5"},
                                     {"teSVCAN", "6"},
                                     {"teSVCRS", "7"},
                                     {"teSVCSP", "8"},
                                     {"teOffLine", "9"}},
                                    TipoEmissaoParaTexto, TextoParaTipoEmissao);
    VerificarLista<TpcnTipoAmbiente>({{"taProducao", "1"}, {"taHomologacao", "2"}}, TipoAmbienteParaTexto,
                                     TextoParaTipoAmbiente);
    VerificarLista<TpcnProcessoEmissao>({{"peAplicativoContribuinte", "0"},
                                         {"peAvulsaFisco", "1"},
                                         {"peAvulsaContribuinte", "2"},
                                         {"peContribuinteAplicativoFisco", "3"}},
                                        ProcessoEmissaoParaTexto, TextoParaProcessoEmissao);
    // A writer alone is given here, so these rows say nothing about reading the codes back.
    VerificarLista<TpcnIndicadorEmissor>({{"ieTodos", "0"}, {"ieRaizCNPJDiferente", "1"}},
                                         IndicadorEmissorParaTexto, nullptr);
    VerificarLista<TpcnIndicadorContinuacao>(
        {{"icNaoPossuiMaisDocumentos", "0"}, {"icPossuiMaisDocumentos", "1"}}, IndicadorContinuacaoParaTexto,
        TextoParaIndicadorContinuacao);
    // The reverse case: a reader without a writer. The rows show which element a received code
    // becomes, and nothing is claimed about writing it.
    VerificarLista<TpcnSituacaoManifDest>({{"smdSemManifestacao", "0"},
                                           {"smdConfirmada", "1"},
                                           {"smdDesconhecida", "2"},
                                           {"smdOperacaoNaoRealizada", "3"},
                                           {"smdCiencia", "4"}},
                                          nullptr, TextoParaSituacaoManifDest);
    VerificarLista<TpcnDestinoOperacao>({{"doInterna", "1"}, {"doInterestadual", "2"}, {"doExterior", "3"}},
                                        DestinoOperacaoParaTexto, TextoParaDestinoOperacao);
    VerificarLista<TpcnConsumidorFinal>({{"cfNao", "0"}, {"cfConsumidorFinal", "1"}},
                                        ConsumidorFinalParaTexto, TextoParaConsumidorFinal);
    // The codes run from "0" to "5" and then jump to "9". The texts "6" to "8" have no row, so by
    // the lookup rules they are refused and yield pcNao.
    VerificarLista<TpcnPresencaComprador>({{"pcNao", "0"},
                                           {"pcPresencial", "1"},
                                           {"pcInternet", "2"},
                                           {"pcTeleatendimento", "3"},
                                           {"pcEntregaDomicilio", "4"},
                                           {"pcPresencialForaEstabelecimento", "5"},
                                           {"pcOutros", "9"}},
                                          PresencaCompradorParaTexto, TextoParaPresencaComprador);
    VerificarLista<TpcnindIEDest>({{"inContribuinte", "1"}, {"inIsento", "2"}, {"inNaoContribuinte", "9"}},
                                  IndIEDestParaTexto, TextoParaIndIEDest);
    // One-digit and two-digit codes share this list without padding. Whole texts must be compared,
    // since a match on the beginning alone would confuse "1" with "10", "11" and "12".
    VerificarLista<TpcnTipoViaTransp>({{"tvMaritima", "1"},
                                       {"tvFluvial", "2"},
                                       {"tvLacustre", "3"},
                                       {"tvAerea", "4"},
                                       {"tvPostal", "5"},
                                       {"tvFerroviaria", "6"},
                                       {"tvRodoviaria", "7"},
                                       {"tvConduto", "8"},
                                       {"tvMeiosProprios", "9"},
                                       {"tvEntradaSaidaFicta", "10"},
                                       {"tvCourier", "11"},
                                       {"tvHandcarry", "12"}},
                                      TipoViaTranspParaTexto, TextoParaTipoViaTransp);
    // The prefix ti also occurs in the elements of TpcnTipoImpressao and TtpIntegra. The
    // enumeration given as template argument decides which list a name belongs to.
    VerificarLista<TpcnTipoIntermedio>({{"tiContaPropria", "1"}, {"tiContaOrdem", "2"}, {"tiEncomenda", "3"}},
                                       TipoIntermedioParaTexto, TextoParaTipoIntermedio);
    // tiNaoInformado is the first row and also owns the empty text. It therefore comes back both
    // for "", which is accepted, and for an unknown text, which is not; the flag alone tells the
    // two apart.
    VerificarLista<TtpIntegra>({{"tiNaoInformado", ""}, {"tiPagIntegrado", "1"}, {"tiPagNaoIntegrado", "2"}},
                               TpIntegraParaTexto, TextoParaTpIntegra);
    // The codes have gaps: "4", "7" and "8" have no row. Code "5" belongs to the fourth element,
    // so the order of the elements cannot stand in for the codes.
    VerificarLista<TpcnTipoAutor>({{"taEmpresaEmitente", "1"},
                                   {"taEmpresaDestinataria", "2"},
                                   {"taEmpresa", "3"},
                                   {"taFisco", "5"},
                                   {"taRFB", "6"},
                                   {"taOutros", "9"}},
                                  TipoAutorParaTexto, TextoParaTipoAutor);
    VerificarLista<TpcnIndOperacao>({{"ioConsultaCSC", "1"}, {"ioNovoCSC", "2"}, {"ioRevogaCSC", "3"}},
                                    IndOperacaoParaTexto, TextoParaIndOperacao);
    // Reader alone: a received code becomes an element, and no writer takes part.
    VerificarLista<TSituacaoDFe>(
        {{"snAutorizado", "1"}, {"snDenegado", "2"}, {"snCancelado", "3"}, {"snEncerrado", "4"}}, nullptr,
        TextoParaSituacaoDFe);
    // These codes are two characters long, and the zero belongs to them. The next test shows what
    // happens to a code without it.
    VerificarLista<TpcteModal>({{"mdRodoviario", "01"},
                                {"mdAereo", "02"},
                                {"mdAquaviario", "03"},
                                {"mdFerroviario", "04"},
                                {"mdDutoviario", "05"},
                                {"mdMultimodal", "06"}},
                               nullptr, TextoParaModal);
}

// Codes are matched as whole texts and never as numbers. Each refusal also shows the fallback of a
// real list, which is a valid-looking element, so a caller has to read the flag before using the
// result.
TEST(Conversao, WholeCodesOnly) {
    bool ok = true;
    // "6" is not "06". Read as a number it would have meant mdMultimodal; as text it matches
    // nothing and gives mdRodoviario, the first row.
    EXPECT_EQ(TextoParaModal(ok, "6"), TpcteModal::mdRodoviario);
    EXPECT_FALSE(ok);
    // The call before left the flag false, so the true expected here must have been set by this
    // one.
    EXPECT_EQ(TextoParaModal(ok, "06"), TpcteModal::mdMultimodal);
    EXPECT_TRUE(ok);
    // The unknown text comes back as teNormal, the first row. Ignoring the flag would turn any
    // unreadable value into that element.
    EXPECT_EQ(TextoParaTipoEmissao(ok, "X"), TpcnTipoEmissao::teNormal);
    EXPECT_FALSE(ok);
    // "3" lies just past the last code of this list. The element returned is taProducao, so a lost
    // flag would make a bad code pass for that one.
    EXPECT_EQ(TextoParaTipoAmbiente(ok, "3"), TpcnTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
}

// Maps the numeric code of a state to its two letters. Unlike the readers it takes a number, has
// no flag and does not fall back to a first entry: an unknown code gives an empty text, which the
// caller has to check for.
TEST(Conversao, SiglaUFPorCodigo) {
    const std::pair<int, const char*> ufs[] = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
        {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
        {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
        {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};
    // The 27 known codes come first. Among the unknown ones, -23 and 230 are built from 23, the
    // code of "CE", so dropping a sign or cutting digits would show; 10 lies just below 11, the
    // lowest code in the table.
    for (const auto& [codigo, sigla] : ufs) EXPECT_EQ(SiglaUFPorCodigo(codigo), sigla) << codigo;
    // 90 and 91 ("DF" elsewhere) are no state here.
    for (int codigo : {0, -23, 10, 90, 91, 99, 230}) EXPECT_EQ(SiglaUFPorCodigo(codigo), "") << codigo;
}

// This list is walked by hand because it has a third conversion, from element to name. The row
// index is cast to the enumeration, so the rows must stay in the order of its elements: a row put
// in the middle shifts all those after it.
TEST(Conversao, EventTypes) {
    // teNaoMapeado has to stay first, as it is what the reader returns for an unknown code. Codes
    // are not in numeric order, and "000000" for teCTeAutorizado depends on being kept as text.
    const Par eventos[] = {{"teNaoMapeado", "-99999"},
                           {"teCCe", "110110"},
                           {"teCancelamento", "110111"},
                           {"teManifDestConfirmacao", "210200"},
                           {"teManifDestCiencia", "210210"},
                           {"teManifDestDesconhecimento", "210220"},
                           {"teManifDestOperNaoRealizada", "210240"},
                           {"teEncerramento", "110112"},
                           {"teEPEC", "110113"},
                           {"teInclusaoCondutor", "110114"},
                           {"teMultiModal", "110160"},
                           {"teRegistroPassagem", "310620"},
                           {"teRegistroPassagemBRId", "510620"},
                           {"teEPECNFe", "110140"},
                           {"teRegistroCTe", "610600"},
                           {"teRegistroPassagemNFeCancelado", "610501"},
                           {"teRegistroPassagemNFeRFID", "610550"},
                           {"teCTeCancelado", "610601"},
                           {"teMDFeCancelado", "610611"},
                           {"teVistoriaSuframa", "990900"},
                           {"tePedProrrog1", "111500"},
                           {"tePedProrrog2", "111501"},
                           {"teCanPedProrrog1", "111502"},
                           {"teCanPedProrrog2", "111503"},
                           {"teEventoFiscoPP1", "411500"},
                           {"teEventoFiscoPP2", "411501"},
                           {"teEventoFiscoCPP1", "411502"},
                           {"teEventoFiscoCPP2", "411503"},
                           {"teRegistroPassagemNFe", "610500"},
                           {"teConfInternalizacao", "990910"},
                           {"teCTeAutorizado", "000000"},
                           {"teMDFeAutorizado", "610610"},
                           {"tePrestDesacordo", "610110"},
                           {"teGTV", "110170"},
                           {"teMDFeAutorizado2", "310610"},
                           {"teNaoEmbarque", "110115"},
                           {"teMDFeCancelado2", "310611"},
                           {"teMDFeAutorizadoComCTe", "610614"},
                           {"teRegPasNfeProMDFe", "610510"},
                           {"teRegPasNfeProMDFeCte", "610514"},
                           {"teRegPasAutMDFeComCte", "610554"},
                           {"teCancelamentoMDFeAutComCTe", "610615"},
                           {"teAverbacaoExportacao", "790700"},
                           {"teAutCteComplementar", "240130"},
                           {"teCancCteComplementar", "240131"},
                           {"teCTeSubstituicao", "240140"},
                           {"teCTeAnulacao", "240150"},
                           {"teLiberacaoEPEC", "240160"},
                           {"teLiberacaoPrazoCanc", "240170"},
                           {"teAutorizadoRedespacho", "440130"},
                           {"teautorizadoRedespIntermed", "440140"},
                           {"teAutorizadoSubcontratacao", "440150"},
                           {"teautorizadoServMultimodal", "440160"}};
    // The names are views of the text held by eventos, which outlives this vector. They are
    // compared with the enumeration before the loop, because the loop relies on row and element
    // having the same position.
    std::vector<std::string_view> nomes;
    for (const Par& p : eventos) nomes.push_back(p.elemento);
    VerificarElementos<TpcnTpEvento>(nomes);
    for (std::size_t i = 0; i < std::size(eventos); ++i) {
        // Row 0 becomes teNaoMapeado and row 2 becomes teCancelamento, whose code must then be
        // "110111" in both directions.
        const auto e = static_cast<TpcnTpEvento>(i);
        EXPECT_EQ(TpEventoParaTexto(e), eventos[i].codigo) << eventos[i].elemento;
        // Declared anew in each pass, so that success with one code cannot hide a reader that
        // leaves the flag alone for the next.
        bool ok = false;
        EXPECT_EQ(TextoParaTpEvento(ok, eventos[i].codigo), e) << eventos[i].codigo;
        EXPECT_TRUE(ok);
        // The expected name is derived from the element: the two letters "te" are dropped and the
        // first letter left is made upper case. teEPEC gives "EPEC" unchanged, while
        // teautorizadoServMultimodal needs its small a raised.
        std::string nome(eventos[i].elemento.substr(2));
        // toupper is defined for values of unsigned char and EOF. The cast keeps a negative char
        // from reaching it.
        nome[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(nome[0])));
        EXPECT_EQ(TpEventoParaNome(e), nome);
    }
    // A few names are spelled out in full, so that the rule derived in the loop is itself held to
    // fixed results. Two of them come from elements with a small letter after the prefix.
    EXPECT_EQ(TpEventoParaNome(TpcnTpEvento::teCCe), "CCe");
    EXPECT_EQ(TpEventoParaNome(TpcnTpEvento::teCancelamento), "Cancelamento");
    EXPECT_EQ(TpEventoParaNome(TpcnTpEvento::teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
    EXPECT_EQ(TpEventoParaNome(TpcnTpEvento::teautorizadoServMultimodal), "AutorizadoServMultimodal");
    // The table has 53 rows, numbered 0 to 52, so 53 is the first value past the end. The writer
    // answers with an empty text and not with the code of teNaoMapeado.
    EXPECT_EQ(TpEventoParaTexto(static_cast<TpcnTpEvento>(53)), "");

    // Near misses show that the whole text must match: "110110 " has a trailing blank after the
    // code of teCCe, "11011" lacks its last digit, and "-9999" is one digit short of the code of
    // teNaoMapeado.
    for (const char* codigo : {"999999", "", "110110 ", "11011", "-9999"}) {
        bool ok = true;
        EXPECT_EQ(TextoParaTpEvento(ok, codigo), TpcnTpEvento::teNaoMapeado) << codigo;
        EXPECT_FALSE(ok) << codigo;
    }
    // teNaoMapeado's own code is a code like the others.
    bool ok = false;
    // The element is the same as in the refusals above, but this time the flag is true. A caller
    // that tests the element alone cannot tell a received "-99999" from an unknown code.
    EXPECT_EQ(TextoParaTpEvento(ok, "-99999"), TpcnTpEvento::teNaoMapeado);
    EXPECT_TRUE(ok);
}

// Several lists here use the same short codes for unrelated elements, so a code has a meaning only
// together with its enumeration. A fourth argument appears where the rows cannot also serve as the
// list of elements, because one is repeated or the order differs.
TEST(Conversao, TaxLists) {
    VerificarLista<TpcnOrigemMercadoria>({{"oeNacional", "0"},
                                          {"oeEstrangeiraImportacaoDireta", "1"},
                                          {"oeEstrangeiraAdquiridaBrasil", "2"},
                                          {"oeNacionalConteudoImportacaoSuperior40", "3"},
                                          {"oeNacionalProcessosBasicos", "4"},
                                          {"oeNacionalConteudoImportacaoInferiorIgual40", "5"},
                                          {"oeEstrangeiraImportacaoDiretaSemSimilar", "6"},
                                          {"oeEstrangeiraAdquiridaBrasilSemSimilar", "7"},
                                          {"oeNacionalConteudoImportacaoSuperior70", "8"}},
                                         OrigemMercadoriaParaTexto, TextoParaOrigemMercadoria);
    // Compare with the list below before sharing anything between the two: "0" is
    // dbiMargemValorAgregado here but dbisPrecoTabelado there, where the added-value margin has
    // code "4".
    VerificarLista<TpcnDeterminacaoBaseIcms>({{"dbiMargemValorAgregado", "0"},
                                              {"dbiPauta", "1"},
                                              {"dbiPrecoTabelado", "2"},
                                              {"dbiValorOperacao", "3"}},
                                             DeterminacaoBaseIcmsParaTexto, TextoParaDeterminacaoBaseIcms);
    // This list ends at "5". Code "6", which the schema test lists as a known difference for
    // modBCST, is refused by this reader and yields dbisPrecoTabelado; adding it means changing
    // both tests.
    VerificarLista<TpcnDeterminacaoBaseIcmsST>({{"dbisPrecoTabelado", "0"},
                                                {"dbisListaNegativa", "1"},
                                                {"dbisListaPositiva", "2"},
                                                {"dbisListaNeutra", "3"},
                                                {"dbisMargemValorAgregado", "4"},
                                                {"dbisPauta", "5"}},
                                               DeterminacaoBaseIcmsSTParaTexto,
                                               TextoParaDeterminacaoBaseIcmsST);
    // After "12" the codes jump to "16" and then "90". The texts "13" to "15" have no row, so they
    // are refused and give mdiTaxi.
    VerificarLista<TpcnMotivoDesoneracaoICMS>({{"mdiTaxi", "1"},
                                               {"mdiDeficienteFisico", "2"},
                                               {"mdiProdutorAgropecuario", "3"},
                                               {"mdiFrotistaLocadora", "4"},
                                               {"mdiDiplomaticoConsular", "5"},
                                               {"mdiAmazoniaLivreComercio", "6"},
                                               {"mdiSuframa", "7"},
                                               {"mdiVendaOrgaosPublicos", "8"},
                                               {"mdiOutros", "9"},
                                               {"mdiDeficienteCondutor", "10"},
                                               {"mdiDeficienteNaoCondutor", "11"},
                                               {"mdiOrgaoFomento", "12"},
                                               {"mdiOlimpiadaRio2016", "16"},
                                               {"mdiSolicitadoFisco", "90"}},
                                              MotivoDesoneracaoICMSParaTexto, TextoParaMotivoDesoneracaoICMS);
    // The rows are not sorted by code: "49", "50" and "99" stand before "01". No separate list of
    // elements is passed, so these rows are the one statement of the elements in this call and
    // should not be sorted for looks.
    VerificarLista<TpcnCstIpi>({{"ipi00", "00"},
                                {"ipi49", "49"},
                                {"ipi50", "50"},
                                {"ipi99", "99"},
                                {"ipi01", "01"},
                                {"ipi02", "02"},
                                {"ipi03", "03"},
                                {"ipi04", "04"},
                                {"ipi05", "05"},
                                {"ipi51", "51"},
                                {"ipi52", "52"},
                                {"ipi53", "53"},
                                {"ipi54", "54"},
                                {"ipi55", "55"}},
                               CstIpiParaTexto, TextoParaCstIpi);
    // The codes have gaps after "09", "56", "67" and "75". A text within a gap, such as "57", is
    // refused and gives pis01, the first row.
    VerificarLista<TpcnCstPis>(
        {{"pis01", "01"}, {"pis02", "02"}, {"pis03", "03"}, {"pis04", "04"}, {"pis05", "05"}, {"pis06", "06"},
         {"pis07", "07"}, {"pis08", "08"}, {"pis09", "09"}, {"pis49", "49"}, {"pis50", "50"}, {"pis51", "51"},
         {"pis52", "52"}, {"pis53", "53"}, {"pis54", "54"}, {"pis55", "55"}, {"pis56", "56"}, {"pis60", "60"},
         {"pis61", "61"}, {"pis62", "62"}, {"pis63", "63"}, {"pis64", "64"}, {"pis65", "65"}, {"pis66", "66"},
         {"pis67", "67"}, {"pis70", "70"}, {"pis71", "71"}, {"pis72", "72"}, {"pis73", "73"}, {"pis74", "74"},
         {"pis75", "75"}, {"pis98", "98"}, {"pis99", "99"}},
        CstPisParaTexto, TextoParaCstPis);
    // The same 33 codes in the same order as for PIS, yet with an enumeration and converters of
    // their own. A code added to one list does not reach the other.
    VerificarLista<TpcnCstCofins>(
        {{"cof01", "01"}, {"cof02", "02"}, {"cof03", "03"}, {"cof04", "04"}, {"cof05", "05"}, {"cof06", "06"},
         {"cof07", "07"}, {"cof08", "08"}, {"cof09", "09"}, {"cof49", "49"}, {"cof50", "50"}, {"cof51", "51"},
         {"cof52", "52"}, {"cof53", "53"}, {"cof54", "54"}, {"cof55", "55"}, {"cof56", "56"}, {"cof60", "60"},
         {"cof61", "61"}, {"cof62", "62"}, {"cof63", "63"}, {"cof64", "64"}, {"cof65", "65"}, {"cof66", "66"},
         {"cof67", "67"}, {"cof70", "70"}, {"cof71", "71"}, {"cof72", "72"}, {"cof73", "73"}, {"cof74", "74"},
         {"cof75", "75"}, {"cof98", "98"}, {"cof99", "99"}},
        CstCofinsParaTexto, TextoParaCstCofins);
    // The last code is "9" for the fifth element. "4" to "8" are refused and give ipSEFAZ.
    VerificarLista<TpcnIndicadorProcesso>({{"ipSEFAZ", "0"},
                                           {"ipJusticaFederal", "1"},
                                           {"ipJusticaEstadual", "2"},
                                           {"ipSecexRFB", "3"},
                                           {"ipOutros", "9"}},
                                          IndicadorProcessoParaTexto, TextoParaIndicadorProcesso);
    // The rows begin with itNaoSomaTotalNFe, while the list of elements begins with
    // itSomaTotalNFe. The fallback follows the rows, so an unknown code means itNaoSomaTotalNFe,
    // as the next test shows with "2".
    VerificarLista<TpcnIndicadorTotal>({{"itNaoSomaTotalNFe", "0"}, {"itSomaTotalNFe", "1"}},
                                       IndicadorTotalParaTexto, TextoParaIndicadorTotal,
                                       {"itSomaTotalNFe", "itNaoSomaTotalNFe"});
    // The first row has the empty code, so an absent value is accepted as ECFModRefVazio. An
    // unknown text gives the same element but clears the flag.
    VerificarLista<TpcnECFModRef>(
        {{"ECFModRefVazio", ""}, {"ECFModRef2B", "2B"}, {"ECFModRef2C", "2C"}, {"ECFModRef2D", "2D"}},
        ECFModRefParaTexto, TextoParaECFModRef);
    // The codes are letters here, and the empty text is accepted for the first element, as in the
    // list above.
    VerificarLista<TpcnISSQNcSitTrib>({{"ISSQNcSitTribVazio", ""},
                                       {"ISSQNcSitTribNORMAL", "N"},
                                       {"ISSQNcSitTribRETIDA", "R"},
                                       {"ISSQNcSitTribSUBSTITUTA", "S"},
                                       {"ISSQNcSitTribISENTA", "I"}},
                                      ISSQNcSitTribParaTexto, TextoParaISSQNcSitTrib);
    // crtRegimeNormal has two rows, "" and "3". Both are read, and the later one is written. The
    // elements are listed separately because the rows name one of them twice.
    VerificarLista<TpcnCRT>({{"crtRegimeNormal", ""},
                             {"crtSimplesNacional", "1"},
                             {"crtSimplesExcessoReceita", "2"},
                             {"crtRegimeNormal", "3"}},
                            CRTParaTexto, TextoParaCRT,
                            {"crtSimplesNacional", "crtSimplesExcessoReceita", "crtRegimeNormal"});
    // RTRegimeNormal likewise has two codes, "0" and "3", but the empty text has no row here. "2"
    // has none either, so it is refused.
    VerificarLista<TpcnRegTrib>(
        {{"RTRegimeNormal", "0"}, {"RTSimplesNacional", "1"}, {"RTRegimeNormal", "3"}}, RegTribParaTexto,
        TextoParaRegTrib, {"RTSimplesNacional", "RTRegimeNormal"});
    // RTISSNenhum opens the rows, which makes it the fallback, but closes the list of elements.
    // The two orders are independent and must both be kept.
    VerificarLista<TpcnRegTribISSQN>(
        {{"RTISSNenhum", "0"},
         {"RTISSMicroempresaMunicipal", "1"},
         {"RTISSEstimativa", "2"},
         {"RTISSSociedadeProfissionais", "3"},
         {"RTISSCooperativa", "4"},
         {"RTISSMEI", "5"},
         {"RTISSMEEPP", "6"}},
        RegTribISSQNParaTexto, TextoParaRegTribISSQN,
        {"RTISSMicroempresaMunicipal", "RTISSEstimativa", "RTISSSociedadeProfissionais", "RTISSCooperativa",
         "RTISSMEI", "RTISSMEEPP", "RTISSNenhum"});
    // Yes and no are "S" and "N" in this list. Other pairs of this kind use digits, so the letters
    // cannot be carried over.
    VerificarLista<TpcnindRatISSQN>({{"irSim", "S"}, {"irNao", "N"}}, IndRatISSQNParaTexto,
                                    TextoParaIndRatISSQN);
    VerificarLista<TpcnindRegra>({{"irArredondamento", "A"}, {"irTruncamento", "T"}}, IndRegraParaTexto,
                                 TextoParaIndRegra);
    // The prefix ii is shared with TpcnindIncentivo just below: "1" is iiExigivel here and iiSim
    // there.
    VerificarLista<TpcnindISS>({{"iiExigivel", "1"},
                                {"iiNaoIncidencia", "2"},
                                {"iiIsencao", "3"},
                                {"iiExportacao", "4"},
                                {"iiImunidade", "5"},
                                {"iiExigSuspDecisaoJudicial", "6"},
                                {"iiExigSuspProcessoAdm", "7"}},
                               IndISSParaTexto, TextoParaIndISS);
    // No is written as "2" and not as "0". The text "0" has no row, so it is refused, and the
    // fallback is then iiSim, the opposite of what a reader used to zero for no might expect.
    VerificarLista<TpcnindIncentivo>({{"iiSim", "1"}, {"iiNao", "2"}}, IndIncentivoParaTexto,
                                     TextoParaIndIncentivo);
    // "09" is followed by "99" for bcOutros. An unknown code is not turned into bcOutros: it gives
    // bcVisa, the first row, with the flag false.
    VerificarLista<TpcnBandeiraCartao>({{"bcVisa", "01"},
                                        {"bcMasterCard", "02"},
                                        {"bcAmericanExpress", "03"},
                                        {"bcSorocred", "04"},
                                        {"bcDinersClub", "05"},
                                        {"bcElo", "06"},
                                        {"bcHipercard", "07"},
                                        {"bcAura", "08"},
                                        {"bcCabal", "09"},
                                        {"bcOutros", "99"}},
                                       BandeiraCartaoParaTexto, TextoParaBandeiraCartao);
}

// Where two codes lead to one element, reading and then writing does not restore the text. The
// last row for the element gives the written code, so the preferred code must stay below the
// alternative one.
TEST(Conversao, TwoCodesOfOneElement) {
    bool ok = false;
    // crtRegimeNormal is also the fallback of this list. The true flag is what proves that the
    // empty text was found as a code.
    EXPECT_EQ(TextoParaCRT(ok, ""), TpcnCRT::crtRegimeNormal);
    EXPECT_TRUE(ok);
    // An empty text that was read comes out as "3", since the row with "3" stands after the row
    // with "".
    EXPECT_EQ(CRTParaTexto(TpcnCRT::crtRegimeNormal), "3");
    ok = false;
    // "0" is accepted, but writing the element gives "3" for the same reason.
    EXPECT_EQ(TextoParaRegTrib(ok, "0"), TpcnRegTrib::RTRegimeNormal);
    EXPECT_TRUE(ok);
    EXPECT_EQ(RegTribParaTexto(TpcnRegTrib::RTRegimeNormal), "3");
    // The flag is still true from the call before, so the false below must come from this one. "2"
    // is unknown, and the element returned is the one of the first row, not the first in the list
    // of elements.
    EXPECT_EQ(TextoParaIndicadorTotal(ok, "2"), TpcnIndicadorTotal::itNaoSomaTotalNFe);
    EXPECT_FALSE(ok);
    ok = false;
    // Codes with letters are read without regard to case, in the real lists as in the made-up one:
    // "2b" finds "2B".
    EXPECT_EQ(TextoParaECFModRef(ok, "2b"), TpcnECFModRef::ECFModRef2B);
    EXPECT_TRUE(ok);
}

// Shared by the three tables of the next test. cst45 and cstVazio are elements without a row in
// any of them, so the names have to be given apart from the rows.
const std::vector<std::string_view> kElementosCST = {
    "cst00",     "cst10",     "cst20",    "cst30",    "cst40",          "cst41",     "cst45",
    "cst50",     "cst51",     "cst60",    "cst70",    "cst80",          "cst81",     "cst90",
    "cstPart10", "cstPart90", "cstRep41", "cstVazio", "cstICMSOutraUF", "cstICMSSN", "cstRep60"};

// Three tables over one enumeration, each with its own content: the code written, the identifier
// of the group, and the code read. The written codes are not unique, so the reader needs other
// texts to reach some elements. Changing one table does not change the others.
TEST(Conversao, IcmsSituation) {
    // Element to code, and the group identifier suffix (elements without
    // either are left out of the rows).
    VerificarLista<TpcnCSTIcms>({{"cst00", "00"},
                                 {"cst10", "10"},
                                 {"cst20", "20"},
                                 {"cst30", "30"},
                                 {"cst40", "40"},
                                 {"cst41", "41"},
                                 {"cst50", "50"},
                                 {"cst51", "51"},
                                 {"cst60", "60"},
                                 {"cst70", "70"},
                                 {"cst80", "80"},
                                 {"cst81", "81"},
                                 {"cst90", "90"},
                                 {"cstPart10", "10"},
                                 {"cstPart90", "90"},
                                 {"cstRep41", "41"},
                                 {"cstICMSOutraUF", "90"},
                                 {"cstICMSSN", "SN"},
                                 {"cstRep60", "60"}},
                                CSTIcmsParaTexto, nullptr, kElementosCST);
    // cst40, cst41 and cst50 share "06", both Part elements share "10a", and both Rep elements
    // share "10b". cstICMSOutraUF and cstICMSSN have a code in the table above but no row here.
    VerificarLista<TpcnCSTIcms>({{"cst00", "02"},
                                 {"cst10", "03"},
                                 {"cst20", "04"},
                                 {"cst30", "05"},
                                 {"cst40", "06"},
                                 {"cst41", "06"},
                                 {"cst50", "06"},
                                 {"cst51", "07"},
                                 {"cst60", "08"},
                                 {"cst70", "09"},
                                 {"cst80", "10"},
                                 {"cst81", "11"},
                                 {"cst90", "12"},
                                 {"cstPart10", "10a"},
                                 {"cstPart90", "10a"},
                                 {"cstRep41", "10b"},
                                 {"cstRep60", "10b"}},
                                CSTIcmsParaIdGrupo, nullptr, kElementosCST);
    // Code to element: its own list, no "45", "91" for the other state's ICMS.
    VerificarLista<TpcnCSTIcms>({{"cst00", "00"},
                                 {"cst10", "10"},
                                 {"cst20", "20"},
                                 {"cst30", "30"},
                                 {"cst40", "40"},
                                 {"cst41", "41"},
                                 {"cst50", "50"},
                                 {"cst51", "51"},
                                 {"cst60", "60"},
                                 {"cst70", "70"},
                                 {"cst80", "80"},
                                 {"cst81", "81"},
                                 {"cst90", "90"},
                                 {"cstICMSOutraUF", "91"},
                                 {"cstICMSSN", "SN"},
                                 {"cstPart10", "10part"},
                                 {"cstPart90", "90part"},
                                 {"cstRep41", "41rep"},
                                 {"cstRep60", "60rep"}},
                                nullptr, TextoParaCSTIcms, kElementosCST);
    // The special elements are read by a suffix, as in "10part", or by "91" for cstICMSOutraUF.
    // Since that element is written as "90", and "90" is read as cst90, writing and then reading
    // does not lead back to it.
    bool ok = true;
    // cst45 exists as an element, but "45" is not in the list for reading. The result is the
    // fallback cst00 with the flag false, not cst45.
    EXPECT_EQ(TextoParaCSTIcms(ok, "45"), TpcnCSTIcms::cst00);
    EXPECT_FALSE(ok);
    // The suffix is matched without regard to case, so "10PART" reaches cstPart10. Plain "10"
    // would have given cst10.
    EXPECT_EQ(TextoParaCSTIcms(ok, "10PART"), TpcnCSTIcms::cstPart10);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextoParaCSTIcms(ok, "sn"), TpcnCSTIcms::cstICMSSN);
    EXPECT_TRUE(ok);
}

// Four tables over one enumeration: the code written, the code read, and two that sort the
// elements into groups. They share the list of names so that csosnVazio, which has no group, can
// be left out of the last two.
TEST(Conversao, SimplesNacionalSituation) {
    const std::vector<std::string_view> elementos = {"csosnVazio", "csosn101", "csosn102", "csosn103",
                                                     "csosn201",   "csosn202", "csosn203", "csosn300",
                                                     "csosn400",   "csosn500", "csosn900"};
    // csosnVazio is written as "0", although the table for reading gives it the empty text. The
    // two directions are separate lists and must not be merged.
    VerificarLista<TpcnCSOSNIcms>({{"csosnVazio", "0"},
                                   {"csosn101", "101"},
                                   {"csosn102", "102"},
                                   {"csosn103", "103"},
                                   {"csosn201", "201"},
                                   {"csosn202", "202"},
                                   {"csosn203", "203"},
                                   {"csosn300", "300"},
                                   {"csosn400", "400"},
                                   {"csosn500", "500"},
                                   {"csosn900", "900"}},
                                  CSOSNIcmsParaTexto, nullptr, elementos);
    // "0" is no code when reading; the empty text is csosnVazio.
    VerificarLista<TpcnCSOSNIcms>({{"csosnVazio", ""},
                                   {"csosn101", "101"},
                                   {"csosn102", "102"},
                                   {"csosn103", "103"},
                                   {"csosn201", "201"},
                                   {"csosn202", "202"},
                                   {"csosn203", "203"},
                                   {"csosn300", "300"},
                                   {"csosn400", "400"},
                                   {"csosn500", "500"},
                                   {"csosn900", "900"}},
                                  nullptr, TextoParaCSOSNIcms, elementos);
    // Elements that belong together take the code of one of them: 103, 300 and 400 join 102, and
    // 203 joins 202. The other four keep their own code.
    VerificarLista<TpcnCSOSNIcms>({{"csosn101", "101"},
                                   {"csosn102", "102"},
                                   {"csosn103", "102"},
                                   {"csosn201", "201"},
                                   {"csosn202", "202"},
                                   {"csosn203", "202"},
                                   {"csosn300", "102"},
                                   {"csosn400", "102"},
                                   {"csosn500", "500"},
                                   {"csosn900", "900"}},
                                  CSOSNParaGrupoICMSSN, nullptr, elementos);
    // The grouping is the same as in the table above, named by suffix: the four elements under
    // "102" have "10d" and the two under "202" have "10f". Moving an element to another group
    // means changing both tables.
    VerificarLista<TpcnCSOSNIcms>({{"csosn101", "10c"},
                                   {"csosn102", "10d"},
                                   {"csosn103", "10d"},
                                   {"csosn201", "10e"},
                                   {"csosn202", "10f"},
                                   {"csosn203", "10f"},
                                   {"csosn300", "10d"},
                                   {"csosn400", "10d"},
                                   {"csosn500", "10g"},
                                   {"csosn900", "10h"}},
                                  CSOSNParaIdGrupo, nullptr, elementos);
    // Both calls return csosnVazio, once as the fallback and once as a match, and the flag
    // separates them. It also follows that the "0" written for this element is refused when read
    // back.
    bool ok = true;
    EXPECT_EQ(TextoParaCSOSNIcms(ok, "0"), TpcnCSOSNIcms::csosnVazio);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextoParaCSOSNIcms(ok, ""), TpcnCSOSNIcms::csosnVazio);
    EXPECT_TRUE(ok);
}

// Two enumerations for means of payment stand side by side, each with a table of codes and one of
// descriptions. A new element needs a row in both tables of its enumeration.
TEST(Conversao, PaymentMeans) {
    // The codes are two digits with gaps: "05" is followed by "10", and "15" by "90". Codes in
    // between are refused.
    VerificarLista<TpcnFormaPagamento>({{"fpDinheiro", "01"},
                                        {"fpCheque", "02"},
                                        {"fpCartaoCredito", "03"},
                                        {"fpCartaoDebito", "04"},
                                        {"fpCreditoLoja", "05"},
                                        {"fpValeAlimentacao", "10"},
                                        {"fpValeRefeicao", "11"},
                                        {"fpValePresente", "12"},
                                        {"fpValeCombustivel", "13"},
                                        {"fpDuplicataMercantil", "14"},
                                        {"fpBoletoBancario", "15"},
                                        {"fpSemPagamento", "90"},
                                        {"fpOutro", "99"}},
                                       FormaPagamentoParaTexto, TextoParaFormaPagamento);
    // Same elements, now with the text for people. There is no reader, so a description cannot be
    // turned back into an element here. The accents belong to the expected text.
    VerificarLista<TpcnFormaPagamento>({{"fpDinheiro", "Dinheiro"},
                                        {"fpCheque", "Cheque"},
                                        {"fpCartaoCredito", "Cartão de Crédito"},
                                        {"fpCartaoDebito", "Cartão de Débito"},
                                        {"fpCreditoLoja", "Crédito Loja"},
                                        {"fpValeAlimentacao", "Vale Alimentação"},
                                        {"fpValeRefeicao", "Vale Refeição"},
                                        {"fpValePresente", "Vale Presente"},
                                        {"fpValeCombustivel", "Vale Combustível"},
                                        {"fpDuplicataMercantil", "Duplicata Mercantil"},
                                        {"fpBoletoBancario", "Boleto Bancário"},
                                        {"fpSemPagamento", "Sem Pagamento"},
                                        {"fpOutro", "Outro"}},
                                       FormaPagamentoParaDescricao, nullptr);
    // Where both lists have a code it stands for the matching means, but this one has no row for
    // "14", "15" or "90". An element of TpcnFormaPagamento therefore cannot always be carried over
    // by its code.
    VerificarLista<TpcnCodigoMP>({{"mpDinheiro", "01"},
                                  {"mpCheque", "02"},
                                  {"mpCartaodeCredito", "03"},
                                  {"mpCartaodeDebito", "04"},
                                  {"mpCreditoLoja", "05"},
                                  {"mpValeAlimentacao", "10"},
                                  {"mpValeRefeicao", "11"},
                                  {"mpValePresente", "12"},
                                  {"mpValeCombustivel", "13"},
                                  {"mpOutros", "99"}},
                                 CodigoMPParaTexto, TextoParaCodigoMP);
    // The last description is "Outros", while the list for TpcnFormaPagamento has "Outro". The
    // texts are kept apart on purpose of the test, so neither table can replace the other.
    VerificarLista<TpcnCodigoMP>({{"mpDinheiro", "Dinheiro"},
                                  {"mpCheque", "Cheque"},
                                  {"mpCartaodeCredito", "Cartão de Crédito"},
                                  {"mpCartaodeDebito", "Cartão de Débito"},
                                  {"mpCreditoLoja", "Crédito Loja"},
                                  {"mpValeAlimentacao", "Vale Alimentação"},
                                  {"mpValeRefeicao", "Vale Refeição"},
                                  {"mpValePresente", "Vale Presente"},
                                  {"mpValeCombustivel", "Vale Combustível"},
                                  {"mpOutros", "Outros"}},
                                 CodigoMPParaDescricao, nullptr);
    bool ok = true;
    // "3" without its zero is refused and gives fpDinheiro, the first row. A caller that skips the
    // flag would record a card payment as cash.
    EXPECT_EQ(TextoParaFormaPagamento(ok, "3"), TpcnFormaPagamento::fpDinheiro);
    EXPECT_FALSE(ok);
    // With the zero the same digit is a code and gives fpCartaoCredito. The flag was false before,
    // so this call must have set it.
    EXPECT_EQ(TextoParaFormaPagamento(ok, "03"), TpcnFormaPagamento::fpCartaoCredito);
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace pdv

/*
 * Translates between the enumerated types of the fiscal layouts and the short codes that stand for
 * them in documents. A writer and its reader usually share one constant pair list, handed to
 * EnumeradoParaTexto or to TextoParaEnumerado together with the caller's ok flag. ICMS situation
 * codes have a separate list for each direction because the two differ, and further lists give
 * only group numbers or descriptions. Event types go through an array indexed by ordinal instead,
 * and state codes through a plain search. The data is constant, so calls need no particular order.
 */
#include "fiscal_core/pcn_conversao.h"

#include <array>
#include <utility>

namespace pdv {

namespace {

// Pair lists, in the order the layouts give them: the last matching pair
// wins in both directions and the first pair is the fallback of an unknown
// code, so the order matters even where it differs from the element order.

using enum TpcnIndicadorPagamento;
// The empty text is a known code here, ipNenhum, while an unknown one reads as ipVista, the first
// pair. Each using enum opens its names for the rest of the file, so two opened types must not
// share an enumerator name.
constexpr ParCodigo<TpcnIndicadorPagamento> kIndicadorPagamento[] = {
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}};

using enum TpcnTipoImpressao;
// An unknown code reads as tiSemGeracao. Putting another pair in front would change that result
// without any compile error.
constexpr ParCodigo<TpcnTipoImpressao> kTipoImpressao[] = {{"0", tiSemGeracao}, {"1", tiRetrato},
                                                           {"2", tiPaisagem},   {"3", tiSimplificado},
                                                           {"4", tiNFCe},       {"5", tiMsgEletronica}};

using enum TpcnTipoEmissao;
// These te names are emission types. The event types, whose names also begin with te, are not
// opened by a using enum and must be written with their type.
constexpr ParCodigo<TpcnTipoEmissao> kTipoEmissao[] = {
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN},  {"4", teDPEC},   {"5", teFSDA},
    {"6", teSVCAN},  {"7", teSVCRS},        {"8", teSVCSP}, {"9", teOffLine}};

using enum TpcnTipoAmbiente;
constexpr ParCodigo<TpcnTipoAmbiente> kTipoAmbiente[] = {{"1", taProducao}, {"2", taHomologacao}};

using enum TpcnProcessoEmissao;
constexpr ParCodigo<TpcnProcessoEmissao> kProcessoEmissao[] = {{"0", peAplicativoContribuinte},
                                                               {"1", peAvulsaFisco},
                                                               {"2", peAvulsaContribuinte},
                                                               {"3", peContribuinteAplicativoFisco}};

using enum TpcnIndicadorEmissor;
// Serves writing only; no function reads this list back.
constexpr ParCodigo<TpcnIndicadorEmissor> kIndicadorEmissor[] = {{"0", ieTodos}, {"1", ieRaizCNPJDiferente}};

using enum TpcnIndicadorContinuacao;
constexpr ParCodigo<TpcnIndicadorContinuacao> kIndicadorContinuacao[] = {{"0", icNaoPossuiMaisDocumentos},
                                                                         {"1", icPossuiMaisDocumentos}};

using enum TpcnSituacaoManifDest;
// Serves reading only, through TextoParaSituacaoManifDest; an unknown code becomes
// smdSemManifestacao.
constexpr ParCodigo<TpcnSituacaoManifDest> kSituacaoManifDest[] = {{"0", smdSemManifestacao},
                                                                   {"1", smdConfirmada},
                                                                   {"2", smdDesconhecida},
                                                                   {"3", smdOperacaoNaoRealizada},
                                                                   {"4", smdCiencia}};

using enum TpcnDestinoOperacao;
// Neither "0" nor the empty text has a pair, so both count as unknown and read as doInterna.
constexpr ParCodigo<TpcnDestinoOperacao> kDestinoOperacao[] = {
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}};

using enum TpcnConsumidorFinal;
constexpr ParCodigo<TpcnConsumidorFinal> kConsumidorFinal[] = {{"0", cfNao}, {"1", cfConsumidorFinal}};

using enum TpcnPresencaComprador;
// The codes jump from "5" to "9", so a code cannot be worked out from the position of its pair.
constexpr ParCodigo<TpcnPresencaComprador> kPresencaComprador[] = {{"0", pcNao},
                                                                   {"1", pcPresencial},
                                                                   {"2", pcInternet},
                                                                   {"3", pcTeleatendimento},
                                                                   {"4", pcEntregaDomicilio},
                                                                   {"5", pcPresencialForaEstabelecimento},
                                                                   {"9", pcOutros}};

using enum TpcnindIEDest;
// An empty or unknown code reads as inContribuinte, the first pair, and not as inNaoContribuinte.
constexpr ParCodigo<TpcnindIEDest> kIndIEDest[] = {
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}};

using enum TpcnTipoViaTransp;
// Codes carry no leading zero, unlike those of kModal: "1" is listed and "01" is not, while "10"
// to "12" take two characters.
constexpr ParCodigo<TpcnTipoViaTransp> kTipoViaTransp[] = {
    {"1", tvMaritima},      {"2", tvFluvial},
    {"3", tvLacustre},      {"4", tvAerea},
    {"5", tvPostal},        {"6", tvFerroviaria},
    {"7", tvRodoviaria},    {"8", tvConduto},
    {"9", tvMeiosProprios}, {"10", tvEntradaSaidaFicta},
    {"11", tvCourier},      {"12", tvHandcarry}};

using enum TpcnTipoIntermedio;
// The ti names here, in kTipoImpressao and in kTpIntegra belong to three types; the type of each
// list makes the compiler reject a name from another one.
constexpr ParCodigo<TpcnTipoIntermedio> kTipoIntermedio[] = {
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}};

using enum TtpIntegra;
// With the empty text in first place, a missing code matches tiNaoInformado and an unknown one
// falls back to it. The same value is written as an empty text.
constexpr ParCodigo<TtpIntegra> kTpIntegra[] = {
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}};

using enum TpcnTipoAutor;
// "4", "7" and "8" have no pair and read as taEmpresaEmitente, not as taOutros.
constexpr ParCodigo<TpcnTipoAutor> kTipoAutor[] = {
    {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa}, {"5", taFisco}, {"6", taRFB},
    {"9", taOutros}};

using enum TpcnIndOperacao;
constexpr ParCodigo<TpcnIndOperacao> kIndOperacao[] = {
    {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}};

using enum TSituacaoDFe;
// Serves reading only, through TextoParaSituacaoDFe.
constexpr ParCodigo<TSituacaoDFe> kSituacaoDFe[] = {
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}};

using enum TpcteModal;
// The leading zero is part of the code: "2" is not listed and reads as mdRodoviario by the
// fallback, not as mdAereo.
constexpr ParCodigo<TpcteModal> kModal[] = {{"01", mdRodoviario}, {"02", mdAereo},
                                            {"03", mdAquaviario}, {"04", mdFerroviario},
                                            {"05", mdDutoviario}, {"06", mdMultimodal}};

// Searched in this order.
constexpr std::pair<int, std::string_view> kSiglasUF[] = {
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
    {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
    {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
    {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};

// Event codes indexed by the ordinal of TpcnTpEvento.
constexpr std::array<std::string_view, QuantidadeElementos<TpcnTpEvento>()> kCodigosEvento = {
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
    "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
    "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
    "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
    "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
    "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160"};
// Too few codes would leave empty texts at the end of the array, which this line catches; too many
// do not compile. A wrong order goes unnoticed, so a new code must take the same position as its
// element in TpcnTpEvento.
static_assert(kCodigosEvento.back().size() == 6, "one code per event type");

using enum TpcnOrigemMercadoria;
constexpr ParCodigo<TpcnOrigemMercadoria> kOrigemMercadoria[] = {
    {"0", oeNacional},
    {"1", oeEstrangeiraImportacaoDireta},
    {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40},
    {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70}};

using enum TpcnDeterminacaoBaseIcms;
// Not interchangeable with the ST list below: "0" is the margin here but dbisPrecoTabelado there,
// and the margin is "4" there.
constexpr ParCodigo<TpcnDeterminacaoBaseIcms> kDeterminacaoBaseIcms[] = {
    {"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado}, {"3", dbiValorOperacao}};

using enum TpcnDeterminacaoBaseIcmsST;
constexpr ParCodigo<TpcnDeterminacaoBaseIcmsST> kDeterminacaoBaseIcmsST[] = {
    {"0", dbisPrecoTabelado}, {"1", dbisListaNegativa},       {"2", dbisListaPositiva},
    {"3", dbisListaNeutra},   {"4", dbisMargemValorAgregado}, {"5", dbisPauta}};

using enum TpcnMotivoDesoneracaoICMS;
// The codes are not padded and have two gaps: "12" is followed by "16", and "16" by "90".
constexpr ParCodigo<TpcnMotivoDesoneracaoICMS> kMotivoDesoneracaoICMS[] = {{"1", mdiTaxi},
                                                                           {"2", mdiDeficienteFisico},
                                                                           {"3", mdiProdutorAgropecuario},
                                                                           {"4", mdiFrotistaLocadora},
                                                                           {"5", mdiDiplomaticoConsular},
                                                                           {"6", mdiAmazoniaLivreComercio},
                                                                           {"7", mdiSuframa},
                                                                           {"8", mdiVendaOrgaosPublicos},
                                                                           {"9", mdiOutros},
                                                                           {"10", mdiDeficienteCondutor},
                                                                           {"11", mdiDeficienteNaoCondutor},
                                                                           {"12", mdiOrgaoFomento},
                                                                           {"16", mdiOlimpiadaRio2016},
                                                                           {"90", mdiSolicitadoFisco}};

using enum TpcnCstIpi;
// The order is not numeric, as "00", "49", "50" and "99" lead. No code or element is repeated, so
// only the first place has an effect: an unknown code reads as ipi00.
constexpr ParCodigo<TpcnCstIpi> kCstIpi[] = {
    {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01}, {"02", ipi02}, {"03", ipi03},
    {"04", ipi04}, {"05", ipi05}, {"51", ipi51}, {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55}};

using enum TpcnCstPis;
// The codes have gaps, for example from "09" to "49" and from "56" to "60". "00" has no pair and
// reads as pis01, the first one.
constexpr ParCodigo<TpcnCstPis> kCstPis[] = {
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06}, {"07", pis07},
    {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51}, {"52", pis52}, {"53", pis53},
    {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60}, {"61", pis61}, {"62", pis62}, {"63", pis63},
    {"64", pis64}, {"65", pis65}, {"66", pis66}, {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72},
    {"73", pis73}, {"74", pis74}, {"75", pis75}, {"98", pis98}, {"99", pis99}};

using enum TpcnCstCofins;
// Holds the same codes as kCstPis for a separate type, so a code meant for both has to be added to
// each list.
constexpr ParCodigo<TpcnCstCofins> kCstCofins[] = {
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06}, {"07", cof07},
    {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51}, {"52", cof52}, {"53", cof53},
    {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60}, {"61", cof61}, {"62", cof62}, {"63", cof63},
    {"64", cof64}, {"65", cof65}, {"66", cof66}, {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72},
    {"73", cof73}, {"74", cof74}, {"75", cof75}, {"98", cof98}, {"99", cof99}};

using enum TpcnIndicadorProcesso;
// ipOutros here and ipOutras in kIndicadorPagamento differ by one letter but belong to different
// types, so a mix-up does not compile.
constexpr ParCodigo<TpcnIndicadorProcesso> kIndicadorProcesso[] = {
    {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual}, {"3", ipSecexRFB}, {"9", ipOutros}};

using enum TpcnIndicadorTotal;
constexpr ParCodigo<TpcnIndicadorTotal> kIndicadorTotal[] = {{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}};

using enum TpcnECFModRef;
// The empty text comes first, so a missing code matches ECFModRefVazio and an unknown one falls
// back to it.
constexpr ParCodigo<TpcnECFModRef> kECFModRef[] = {
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}};

using enum TpcnISSQNcSitTrib;
constexpr ParCodigo<TpcnISSQNcSitTrib> kISSQNcSitTrib[] = {{"", ISSQNcSitTribVazio},
                                                           {"N", ISSQNcSitTribNORMAL},
                                                           {"R", ISSQNcSitTribRETIDA},
                                                           {"S", ISSQNcSitTribSUBSTITUTA},
                                                           {"I", ISSQNcSitTribISENTA}};

using enum TpcnCRT;
// Two pairs share crtRegimeNormal. The empty one comes first, so a missing or unknown code reads
// as that value; "3" comes last, so the value is written as "3". Swapping the two would write an
// empty text.
constexpr ParCodigo<TpcnCRT> kCRT[] = {{"", crtRegimeNormal},
                                       {"1", crtSimplesNacional},
                                       {"2", crtSimplesExcessoReceita},
                                       {"3", crtRegimeNormal}};

using enum TpcnRegTrib;
// "0" and "3" both read as RTRegimeNormal and the later pair decides the writing, so a value read
// from "0" is written as "3". "2" has no pair and falls back to RTRegimeNormal as well.
constexpr ParCodigo<TpcnRegTrib> kRegTrib[] = {
    {"0", RTRegimeNormal}, {"1", RTSimplesNacional}, {"3", RTRegimeNormal}};

using enum TpcnRegTribISSQN;
constexpr ParCodigo<TpcnRegTribISSQN> kRegTribISSQN[] = {
    {"0", RTISSNenhum},      {"1", RTISSMicroempresaMunicipal},
    {"2", RTISSEstimativa},  {"3", RTISSSociedadeProfissionais},
    {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP}};

using enum TpcnindRatISSQN;
constexpr ParCodigo<TpcnindRatISSQN> kIndRatISSQN[] = {{"S", irSim}, {"N", irNao}};

using enum TpcnindRegra;
constexpr ParCodigo<TpcnindRegra> kIndRegra[] = {{"A", irArredondamento}, {"T", irTruncamento}};

using enum TpcnindISS;
// The ii names are shared out between this list and kIndIncentivo, which belong to different
// types.
constexpr ParCodigo<TpcnindISS> kIndISS[] = {
    {"1", iiExigivel},           {"2", iiNaoIncidencia}, {"3", iiIsencao},
    {"4", iiExportacao},         {"5", iiImunidade},     {"6", iiExigSuspDecisaoJudicial},
    {"7", iiExigSuspProcessoAdm}};

using enum TpcnindIncentivo;
// The negative answer is "2", not "0"; a "0" is unknown and reads as iiSim.
constexpr ParCodigo<TpcnindIncentivo> kIndIncentivo[] = {{"1", iiSim}, {"2", iiNao}};

using enum TpcnBandeiraCartao;
// A code that is not listed, such as "10", reads as the first pair and not as bcOutros, which
// needs an explicit "99".
constexpr ParCodigo<TpcnBandeiraCartao> kBandeiraCartao[] = {
    {"01", bcVisa},       {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
    {"05", bcDinersClub}, {"06", bcElo},        {"07", bcHipercard},       {"08", bcAura},
    {"09", bcCabal},      {"99", bcOutros}};

using enum TpcnCSTIcms;
// For writing only, because elements share texts: "90" stands for cst90, cstPart90 and
// cstICMSOutraUF. Read backwards, the last pair would win and "90" would become cstICMSOutraUF.
constexpr ParCodigo<TpcnCSTIcms> kCSTIcmsParaTexto[] = {
    {"00", cst00},    {"10", cst10},          {"20", cst20},     {"30", cst30},     {"40", cst40},
    {"41", cst41},    {"50", cst50},          {"51", cst51},     {"60", cst60},     {"70", cst70},
    {"80", cst80},    {"81", cst81},          {"90", cst90},     {"10", cstPart10}, {"90", cstPart90},
    {"41", cstRep41}, {"90", cstICMSOutraUF}, {"SN", cstICMSSN}, {"60", cstRep60}};
// For reading only, with a distinct text for each element. The special forms carry a mark:
// "10part" reads as cstPart10 and "91" as cstICMSOutraUF, although they are written as "10" and
// "90". Written text therefore does not always read back as the same element.
constexpr ParCodigo<TpcnCSTIcms> kTextoParaCSTIcms[] = {
    {"00", cst00},         {"10", cst10},          {"20", cst20},      {"30", cst30},
    {"40", cst40},         {"41", cst41},          {"50", cst50},      {"51", cst51},
    {"60", cst60},         {"70", cst70},          {"80", cst80},      {"81", cst81},
    {"90", cst90},         {"91", cstICMSOutraUF}, {"SN", cstICMSSN},  {"10part", cstPart10},
    {"90part", cstPart90}, {"41rep", cstRep41},    {"60rep", cstRep60}};
// Gives the number of a group, not the situation code. cst40, cst41 and cst50 share "06", so the
// list cannot be used backwards. cstICMSOutraUF and cstICMSSN have no pair.
constexpr ParCodigo<TpcnCSTIcms> kCSTIcmsIdGrupo[] = {
    {"02", cst00}, {"03", cst10},      {"04", cst20},      {"05", cst30},     {"06", cst40},    {"06", cst41},
    {"06", cst50}, {"07", cst51},      {"08", cst60},      {"09", cst70},     {"10", cst80},    {"11", cst81},
    {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90}, {"10b", cstRep41}, {"10b", cstRep60}};

using enum TpcnCSOSNIcms;
// Writes csosnVazio as "0", whereas the reading list below has that element under the empty text.
constexpr ParCodigo<TpcnCSOSNIcms> kCSOSNIcmsParaTexto[] = {
    {"0", csosnVazio}, {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
    {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
    {"400", csosn400}, {"500", csosn500}, {"900", csosn900}};
// The empty pair must stay first: a missing code matches it and an unknown one falls back to it.
// The "0" of the writing list has no pair here, so it reaches csosnVazio only by that fallback.
constexpr ParCodigo<TpcnCSOSNIcms> kTextoParaCSOSNIcms[] = {
    {"", csosnVazio},  {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
    {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
    {"400", csosn400}, {"500", csosn500}, {"900", csosn900}};
// Several codes share a group: 102, 103, 300 and 400 give "102", while 202 and 203 give "202".
// csosnVazio has no pair.
constexpr ParCodigo<TpcnCSOSNIcms> kCSOSNGrupoICMSSN[] = {
    {"101", csosn101}, {"102", csosn102}, {"102", csosn103}, {"201", csosn201}, {"202", csosn202},
    {"202", csosn203}, {"102", csosn300}, {"102", csosn400}, {"500", csosn500}, {"900", csosn900}};
// Groups the codes exactly as kCSOSNGrupoICMSSN does, "10d" matching "102" and "10f" matching
// "202". A code moved to another group in one list has to move in the other too.
constexpr ParCodigo<TpcnCSOSNIcms> kCSOSNIdGrupo[] = {
    {"10c", csosn101}, {"10d", csosn102}, {"10d", csosn103}, {"10e", csosn201}, {"10f", csosn202},
    {"10f", csosn203}, {"10d", csosn300}, {"10d", csosn400}, {"10g", csosn500}, {"10h", csosn900}};

using enum TpcnFormaPagamento;
// The codes have gaps after "05" and after "15". An unlisted code reads as fpDinheiro; fpOutro
// needs an explicit "99".
constexpr ParCodigo<TpcnFormaPagamento> kFormaPagamento[] = {{"01", fpDinheiro},
                                                             {"02", fpCheque},
                                                             {"03", fpCartaoCredito},
                                                             {"04", fpCartaoDebito},
                                                             {"05", fpCreditoLoja},
                                                             {"10", fpValeAlimentacao},
                                                             {"11", fpValeRefeicao},
                                                             {"12", fpValePresente},
                                                             {"13", fpValeCombustivel},
                                                             {"14", fpDuplicataMercantil},
                                                             {"15", fpBoletoBancario},
                                                             {"90", fpSemPagamento},
                                                             {"99", fpOutro}};
// Covers the same elements as kFormaPagamento, so a new payment form needs a pair in both lists.
constexpr ParCodigo<TpcnFormaPagamento> kFormaPagamentoDescricao[] = {
    {"Dinheiro", fpDinheiro},
    {"Cheque", fpCheque},
    {"Cartão de Crédito", fpCartaoCredito},
    {"Cartão de Débito", fpCartaoDebito},
    {"Crédito Loja", fpCreditoLoja},
    {"Vale Alimentação", fpValeAlimentacao},
    {"Vale Refeição", fpValeRefeicao},
    {"Vale Presente", fpValePresente},
    {"Vale Combustível", fpValeCombustivel},
    {"Duplicata Mercantil", fpDuplicataMercantil},
    {"Boleto Bancário", fpBoletoBancario},
    {"Sem Pagamento", fpSemPagamento},
    {"Outro", fpOutro}};

using enum TpcnCodigoMP;
// A narrower set than kFormaPagamento, without "14", "15" and "90"; the codes that both lists have
// mean the same.
constexpr ParCodigo<TpcnCodigoMP> kCodigoMP[] = {
    {"01", mpDinheiro},        {"02", mpCheque},          {"03", mpCartaodeCredito}, {"04", mpCartaodeDebito},
    {"05", mpCreditoLoja},     {"10", mpValeAlimentacao}, {"11", mpValeRefeicao},    {"12", mpValePresente},
    {"13", mpValeCombustivel}, {"99", mpOutros}};
// Must cover the elements of kCodigoMP. The text for "99" is "Outros" here but "Outro" in
// kFormaPagamentoDescricao.
constexpr ParCodigo<TpcnCodigoMP> kCodigoMPDescricao[] = {{"Dinheiro", mpDinheiro},
                                                          {"Cheque", mpCheque},
                                                          {"Cartão de Crédito", mpCartaodeCredito},
                                                          {"Cartão de Débito", mpCartaodeDebito},
                                                          {"Crédito Loja", mpCreditoLoja},
                                                          {"Vale Alimentação", mpValeAlimentacao},
                                                          {"Vale Refeição", mpValeRefeicao},
                                                          {"Vale Presente", mpValePresente},
                                                          {"Vale Combustível", mpValeCombustivel},
                                                          {"Outros", mpOutros}};

}  // namespace

std::string IndicadorPagamentoParaTexto(TpcnIndicadorPagamento e) {
    return EnumeradoParaTexto(e, kIndicadorPagamento);
}
// ok is a reference so that the helper can report whether the text was known. The result alone
// does not tell: an unknown text gives ipVista just as "0" does.
TpcnIndicadorPagamento TextoParaIndicadorPagamento(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndicadorPagamento);
}

std::string TipoImpressaoParaTexto(TpcnTipoImpressao e) { return EnumeradoParaTexto(e, kTipoImpressao); }
TpcnTipoImpressao TextoParaTipoImpressao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTipoImpressao);
}

std::string TipoEmissaoParaTexto(TpcnTipoEmissao e) { return EnumeradoParaTexto(e, kTipoEmissao); }
// An unknown text gives teNormal, the same value as "1", so ok has to be looked at before the
// result is used.
TpcnTipoEmissao TextoParaTipoEmissao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTipoEmissao);
}

std::string TipoAmbienteParaTexto(TpcnTipoAmbiente e) { return EnumeradoParaTexto(e, kTipoAmbiente); }
// The fallback is taProducao, so without a look at ok an unreadable environment code passes for
// production.
TpcnTipoAmbiente TextoParaTipoAmbiente(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTipoAmbiente);
}

std::string ProcessoEmissaoParaTexto(TpcnProcessoEmissao e) {
    return EnumeradoParaTexto(e, kProcessoEmissao);
}
TpcnProcessoEmissao TextoParaProcessoEmissao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kProcessoEmissao);
}

std::string IndicadorEmissorParaTexto(TpcnIndicadorEmissor e) {
    return EnumeradoParaTexto(e, kIndicadorEmissor);
}

std::string IndicadorContinuacaoParaTexto(TpcnIndicadorContinuacao e) {
    return EnumeradoParaTexto(e, kIndicadorContinuacao);
}
TpcnIndicadorContinuacao TextoParaIndicadorContinuacao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndicadorContinuacao);
}

TpcnSituacaoManifDest TextoParaSituacaoManifDest(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kSituacaoManifDest);
}

std::string DestinoOperacaoParaTexto(TpcnDestinoOperacao e) {
    return EnumeradoParaTexto(e, kDestinoOperacao);
}
TpcnDestinoOperacao TextoParaDestinoOperacao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kDestinoOperacao);
}

std::string ConsumidorFinalParaTexto(TpcnConsumidorFinal e) {
    return EnumeradoParaTexto(e, kConsumidorFinal);
}
TpcnConsumidorFinal TextoParaConsumidorFinal(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kConsumidorFinal);
}

std::string PresencaCompradorParaTexto(TpcnPresencaComprador e) {
    return EnumeradoParaTexto(e, kPresencaComprador);
}
// Reader and writer share one list without repeated codes or elements, so "9" reads as pcOutros
// and is written as "9" again.
TpcnPresencaComprador TextoParaPresencaComprador(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kPresencaComprador);
}

std::string IndIEDestParaTexto(TpcnindIEDest e) { return EnumeradoParaTexto(e, kIndIEDest); }
TpcnindIEDest TextoParaIndIEDest(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndIEDest);
}

std::string TipoViaTranspParaTexto(TpcnTipoViaTransp e) { return EnumeradoParaTexto(e, kTipoViaTransp); }
TpcnTipoViaTransp TextoParaTipoViaTransp(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTipoViaTransp);
}

std::string TipoIntermedioParaTexto(TpcnTipoIntermedio e) { return EnumeradoParaTexto(e, kTipoIntermedio); }
TpcnTipoIntermedio TextoParaTipoIntermedio(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTipoIntermedio);
}

std::string TpIntegraParaTexto(TtpIntegra e) { return EnumeradoParaTexto(e, kTpIntegra); }
// An empty text is a match for tiNaoInformado, not a fallback, so an absent field is a normal
// input here.
TtpIntegra TextoParaTpIntegra(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kTpIntegra); }

std::string TipoAutorParaTexto(TpcnTipoAutor e) { return EnumeradoParaTexto(e, kTipoAutor); }
TpcnTipoAutor TextoParaTipoAutor(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTipoAutor);
}

std::string IndOperacaoParaTexto(TpcnIndOperacao e) { return EnumeradoParaTexto(e, kIndOperacao); }
TpcnIndOperacao TextoParaIndOperacao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndOperacao);
}

TSituacaoDFe TextoParaSituacaoDFe(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kSituacaoDFe);
}

TpcteModal TextoParaModal(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kModal); }

std::string SiglaUFPorCodigo(int codigo) {
    // Only listed codes are known: 90 and 91, which UFCodigoParaSigla turns into "DF", give an
    // empty text here.
    for (const auto& [c, sigla] : kSiglasUF)
        if (c == codigo) return std::string(sigla);
    return {};
}

std::string TpEventoParaTexto(TpcnTpEvento e) {
    // An element cast from a number outside the type has no place in the array. The ordinal is
    // therefore checked first, and such an element gives an empty text instead of a read past the
    // end.
    const auto i = ElementoPorOrdinal<TpcnTpEvento>(Ordinal(e));
    return i ? std::string(kCodigosEvento[static_cast<std::size_t>(Ordinal(*i))]) : std::string();
}

TpcnTpEvento TextoParaTpEvento(bool& ok, std::string_view s) {
    // First match, unlike the pair lists.
    for (std::size_t i = 0; i < kCodigosEvento.size(); ++i) {
        // Letter case is ignored. An empty text matches nothing, since each entry holds a code.
        if (IgualSemCaixa(kCodigosEvento[i], s)) {
            ok = true;
            // The index is the ordinal because kCodigosEvento follows the order of the elements;
            // this cast and TpEventoParaTexto both depend on that.
            return static_cast<TpcnTpEvento>(i);
        }
    }
    // Both outcomes set ok, so the caller need not initialise it. The text "-99999" is itself
    // listed and therefore counts as known.
    ok = false;
    return TpcnTpEvento::teNaoMapeado;
}

std::string TpEventoParaNome(TpcnTpEvento e) {
    std::string nome(NomeElemento(e));
    // The prefix is removed only when something is left after it: teNaoMapeado becomes
    // "NaoMapeado".
    if (nome.size() > 2 && nome.compare(0, 2, "te") == 0) nome.erase(0, 2);
    // Two element names go on in lower case after "te"; the folder name is capitalised.
    if (!nome.empty() && nome[0] >= 'a' && nome[0] <= 'z') nome[0] = static_cast<char>(nome[0] - 'a' + 'A');
    return nome;
}

std::string OrigemMercadoriaParaTexto(TpcnOrigemMercadoria e) {
    return EnumeradoParaTexto(e, kOrigemMercadoria);
}
TpcnOrigemMercadoria TextoParaOrigemMercadoria(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kOrigemMercadoria);
}

std::string DeterminacaoBaseIcmsParaTexto(TpcnDeterminacaoBaseIcms e) {
    return EnumeradoParaTexto(e, kDeterminacaoBaseIcms);
}
TpcnDeterminacaoBaseIcms TextoParaDeterminacaoBaseIcms(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kDeterminacaoBaseIcms);
}

// Has to use the ST list, since equal codes differ in meaning between the two base types.
std::string DeterminacaoBaseIcmsSTParaTexto(TpcnDeterminacaoBaseIcmsST e) {
    return EnumeradoParaTexto(e, kDeterminacaoBaseIcmsST);
}
TpcnDeterminacaoBaseIcmsST TextoParaDeterminacaoBaseIcmsST(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kDeterminacaoBaseIcmsST);
}

std::string MotivoDesoneracaoICMSParaTexto(TpcnMotivoDesoneracaoICMS e) {
    return EnumeradoParaTexto(e, kMotivoDesoneracaoICMS);
}
TpcnMotivoDesoneracaoICMS TextoParaMotivoDesoneracaoICMS(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kMotivoDesoneracaoICMS);
}

std::string CstIpiParaTexto(TpcnCstIpi e) { return EnumeradoParaTexto(e, kCstIpi); }
// The text needs its leading zero: "1" has no pair and reads as ipi00, not as ipi01.
TpcnCstIpi TextoParaCstIpi(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kCstIpi); }

std::string CstPisParaTexto(TpcnCstPis e) { return EnumeradoParaTexto(e, kCstPis); }
// The fallback differs from that of the IPI reader: an unknown text gives pis01, as there is no
// "00" here.
TpcnCstPis TextoParaCstPis(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kCstPis); }

std::string CstCofinsParaTexto(TpcnCstCofins e) { return EnumeradoParaTexto(e, kCstCofins); }
TpcnCstCofins TextoParaCstCofins(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kCstCofins);
}

std::string IndicadorProcessoParaTexto(TpcnIndicadorProcesso e) {
    return EnumeradoParaTexto(e, kIndicadorProcesso);
}
// A code between "4" and "8" is unknown and gives ipSEFAZ, not ipOutros.
TpcnIndicadorProcesso TextoParaIndicadorProcesso(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndicadorProcesso);
}

std::string IndicadorTotalParaTexto(TpcnIndicadorTotal e) { return EnumeradoParaTexto(e, kIndicadorTotal); }
TpcnIndicadorTotal TextoParaIndicadorTotal(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndicadorTotal);
}

std::string ECFModRefParaTexto(TpcnECFModRef e) { return EnumeradoParaTexto(e, kECFModRef); }
TpcnECFModRef TextoParaECFModRef(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kECFModRef);
}

std::string ISSQNcSitTribParaTexto(TpcnISSQNcSitTrib e) { return EnumeradoParaTexto(e, kISSQNcSitTrib); }
// An empty text matches ISSQNcSitTribVazio and is written back as empty, so an absent field
// survives reading and writing.
TpcnISSQNcSitTrib TextoParaISSQNcSitTrib(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kISSQNcSitTrib);
}

std::string CRTParaTexto(TpcnCRT e) { return EnumeradoParaTexto(e, kCRT); }
// The empty text is a listed code, so an absent field reads as crtRegimeNormal by a match and is
// later written as "3".
TpcnCRT TextoParaCRT(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kCRT); }

std::string RegTribParaTexto(TpcnRegTrib e) { return EnumeradoParaTexto(e, kRegTrib); }
TpcnRegTrib TextoParaRegTrib(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kRegTrib); }

std::string RegTribISSQNParaTexto(TpcnRegTribISSQN e) { return EnumeradoParaTexto(e, kRegTribISSQN); }
TpcnRegTribISSQN TextoParaRegTribISSQN(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kRegTribISSQN);
}

std::string IndRatISSQNParaTexto(TpcnindRatISSQN e) { return EnumeradoParaTexto(e, kIndRatISSQN); }
// An empty text has no pair and reads as irSim, so a caller with an optional field must look at
// ok.
TpcnindRatISSQN TextoParaIndRatISSQN(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndRatISSQN);
}

std::string IndRegraParaTexto(TpcnindRegra e) { return EnumeradoParaTexto(e, kIndRegra); }
TpcnindRegra TextoParaIndRegra(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kIndRegra); }

std::string IndISSParaTexto(TpcnindISS e) { return EnumeradoParaTexto(e, kIndISS); }
TpcnindISS TextoParaIndISS(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kIndISS); }

std::string IndIncentivoParaTexto(TpcnindIncentivo e) { return EnumeradoParaTexto(e, kIndIncentivo); }
TpcnindIncentivo TextoParaIndIncentivo(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndIncentivo);
}

std::string BandeiraCartaoParaTexto(TpcnBandeiraCartao e) { return EnumeradoParaTexto(e, kBandeiraCartao); }
TpcnBandeiraCartao TextoParaBandeiraCartao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kBandeiraCartao);
}

std::string CSTIcmsParaTexto(TpcnCSTIcms e) { return EnumeradoParaTexto(e, kCSTIcmsParaTexto); }
TpcnCSTIcms TextoParaCSTIcms(bool& ok, std::string_view s) {
    // Uses its own list: with the writing list, "60" would read as cstRep60, the last pair with
    // that text.
    return TextoParaEnumerado(ok, s, kTextoParaCSTIcms);
}
// Takes the element and not its text, because cst90 and cstPart90 both write "90" but belong to
// groups "12" and "10a".
std::string CSTIcmsParaIdGrupo(TpcnCSTIcms e) { return EnumeradoParaTexto(e, kCSTIcmsIdGrupo); }

std::string CSOSNIcmsParaTexto(TpcnCSOSNIcms e) { return EnumeradoParaTexto(e, kCSOSNIcmsParaTexto); }
TpcnCSOSNIcms TextoParaCSOSNIcms(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTextoParaCSOSNIcms);
}
// The group does not replace the code: csosn300 gives "102" here and "10d" in CSOSNParaIdGrupo,
// while CSOSNIcmsParaTexto still writes "300".
std::string CSOSNParaGrupoICMSSN(TpcnCSOSNIcms e) { return EnumeradoParaTexto(e, kCSOSNGrupoICMSSN); }
std::string CSOSNParaIdGrupo(TpcnCSOSNIcms e) { return EnumeradoParaTexto(e, kCSOSNIdGrupo); }

std::string FormaPagamentoParaTexto(TpcnFormaPagamento e) { return EnumeradoParaTexto(e, kFormaPagamento); }
TpcnFormaPagamento TextoParaFormaPagamento(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kFormaPagamento);
}
// Works one way only; no function turns a description back into the element.
std::string FormaPagamentoParaDescricao(TpcnFormaPagamento e) {
    return EnumeradoParaTexto(e, kFormaPagamentoDescricao);
}

std::string CodigoMPParaTexto(TpcnCodigoMP e) { return EnumeradoParaTexto(e, kCodigoMP); }
// "90", which TextoParaFormaPagamento reads as fpSemPagamento, has no pair here and falls back to
// mpDinheiro.
TpcnCodigoMP TextoParaCodigoMP(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kCodigoMP); }
std::string CodigoMPParaDescricao(TpcnCodigoMP e) { return EnumeradoParaTexto(e, kCodigoMPDescricao); }

}  // namespace pdv

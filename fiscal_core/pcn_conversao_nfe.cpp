/*
 * Converts the NF-e and NFC-e enumerations to the codes stored in documents and back. Most
 * conversions are one-line calls that hand a constexpr pair table to the shared EnumeradoParaTexto
 * and TextoParaEnumerado, so changing a code means changing only its table row. The rest work
 * differently: switches give versions as numbers, thresholds turn a number into a layout version,
 * and schema texts are derived from the element names themselves. Services use two tables, one for
 * their names and one that gives the request schema by position. Nothing here holds mutable state,
 * so calls may come in any order.
 */
#include "fiscal_core/pcn_conversao_nfe.h"

#include <array>

namespace pdv {

namespace {

using enum TpcnTipoNFe;
constexpr ParCodigo<TpcnTipoNFe> kTipoNFe[] = {{"0", tnEntrada}, {"1", tnSaida}};

using enum TpcnFinalidadeNFe;
constexpr ParCodigo<TpcnFinalidadeNFe> kFinalidadeNFe[] = {
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}};

using enum TpcnIndicadorNFe;
constexpr ParCodigo<TpcnIndicadorNFe> kIndicadorNFe[] = {
    {"0", inTodas}, {"1", inSemManifestacaoComCiencia}, {"2", inSemManifestacaoSemCiencia}};

using enum TpcnVersaoQrCode;
constexpr ParCodigo<TpcnVersaoQrCode> kVersaoQrCode[] = {{"0", veqr000}, {"1", veqr100}, {"2", veqr200}};

using enum TpcnModeloDF;
constexpr ParCodigo<TpcnModeloDF> kModeloDF[] = {{"55", moNFe}, {"65", moNFCe}};

using enum TpcnVersaoDF;
constexpr ParCodigo<TpcnVersaoDF> kVersaoDF[] = {
    {"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}};

using enum TpcnTipoOperacao;
// The code is not the ordinal here: toOutros has ordinal 3 but code "0", and toVendaConcessionaria
// has ordinal 0 but code "1". Convert through the table, never by arithmetic on the ordinal.
constexpr ParCodigo<TpcnTipoOperacao> kTipoOperacao[] = {
    {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta}, {"0", toOutros}};

using enum TpcnCondicaoVeiculo;
constexpr ParCodigo<TpcnCondicaoVeiculo> kCondicaoVeiculo[] = {
    {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}};

using enum TpcnTipoArma;
constexpr ParCodigo<TpcnTipoArma> kTipoArma[] = {{"0", taUsoPermitido}, {"1", taUsoRestrito}};

using enum TpcnIndEscala;
constexpr ParCodigo<TpcnIndEscala> kIndEscala[] = {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}};

using enum TpcnModalidadeFrete;
// The codes jump from "4" to "9", so mfSemFrete, whose ordinal is 5, is written "9".
constexpr ParCodigo<TpcnModalidadeFrete> kModalidadeFrete[] = {
    {"0", mfContaEmitente},    {"1", mfContaDestinatario},   {"2", mfContaTerceiros},
    {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete}};

using enum TLayOut;
// Names often differ from the element: LayNfeConsulta is "NfeConsultaProtocolo". Because three
// rows share "RecepcaoEvento", a layout turned into a service name and read back may come out as
// another one, as LayNFeCCe does.
constexpr ParCodigo<TLayOut> kServicos[] = {{"NfeRecepcao", LayNfeRecepcao},
                                            {"NfeRetRecepcao", LayNfeRetRecepcao},
                                            {"NfeCancelamento", LayNfeCancelamento},
                                            {"NfeInutilizacao", LayNfeInutilizacao},
                                            {"NfeConsultaProtocolo", LayNfeConsulta},
                                            {"NfeStatusServico", LayNfeStatusServico},
                                            {"NfeConsultaCadastro", LayNfeCadastro},
                                            {"RecepcaoEvento", LayNFeCCe},
                                            {"RecepcaoEvento", LayNFeEvento},
                                            {"RecepcaoEvento", LayNFeEventoAN},
                                            {"NfeConsultaDest", LayNFeConsNFeDest},
                                            {"NfeDownloadNF", LayNFeDownloadNFe},
                                            {"NfeAutorizacao", LayNfeAutorizacao},
                                            {"NfeRetAutorizacao", LayNfeRetAutorizacao},
                                            {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
                                            {"NFeDistribuicaoDFe", LayDistDFeInt},
                                            {"EventoEPEC", LayNFCeEPEC}};

using enum TSchemaNFe;
// Indexed by the ordinal of TLayOut.
constexpr std::array<TSchemaNFe, QuantidadeElementos<TLayOut>()> kSchemaDoLayOut = {
    schNfe,     schconsReciNFe, schcancNFe,    schInutNFe,    schconsSitNFe,  schconsStatServ,
    schconsCad, schenvEvento,   schenvEvento,  schenvEvento,  schconsNFeDest, schdownloadNFe,
    schNfe,     schretEnviNFe,  schadmCscNFCe, schdistDFeInt, scheventoEPEC};
// An element added to TLayOut without a schema leaves the last slot zero-initialised, and this
// check then stops the build. It does not notice two schemas swapped in the middle, so keep the
// order by hand.
static_assert(kSchemaDoLayOut.back() == scheventoEPEC, "one schema per service");

}  // namespace

std::string TipoNFeParaTexto(TpcnTipoNFe e) { return EnumeradoParaTexto(e, kTipoNFe); }
TpcnTipoNFe TextoParaTipoNFe(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kTipoNFe); }

std::string FinalidadeNFeParaTexto(TpcnFinalidadeNFe e) { return EnumeradoParaTexto(e, kFinalidadeNFe); }
TpcnFinalidadeNFe TextoParaFinalidadeNFe(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kFinalidadeNFe);
}

std::string IndicadorNFeParaTexto(TpcnIndicadorNFe e) { return EnumeradoParaTexto(e, kIndicadorNFe); }

std::string VersaoQrCodeParaTexto(TpcnVersaoQrCode e) { return EnumeradoParaTexto(e, kVersaoQrCode); }

// A value outside the enumeration also gives 0, so the result cannot be told apart from veqr000.
int VersaoQrCodeParaNumero(TpcnVersaoQrCode e) {
    switch (e) {
        case veqr000:
            return 0;
        case veqr100:
            return 1;
        case veqr200:
            return 2;
    }
    return 0;
}

std::string ModeloDFParaTexto(TpcnModeloDF e) { return EnumeradoParaTexto(e, kModeloDF); }
TpcnModeloDF TextoParaModeloDF(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kModeloDF); }
std::string ModeloDFParaNome(TpcnModeloDF e) { return e == moNFCe ? "NFCe" : "NFe"; }

std::string VersaoDFParaTexto(TpcnVersaoDF e) { return EnumeradoParaTexto(e, kVersaoDF); }

// These literals match the limits in NumeroParaVersaoDF, so a version turned into a number and
// back is unchanged: ve310 gives 3.10, which is not below 3.10 and so reads as ve310.
double VersaoDFParaNumero(TpcnVersaoDF e) {
    switch (e) {
        case ve200:
            return 2.00;
        case ve300:
            return 3.00;
        case ve310:
            return 3.10;
        case ve400:
            return 4.00;
    }
    return 0;
}

TpcnVersaoDF NumeroParaVersaoDF(bool& ok, double versao) {
    // Compared as the real number it is, not rounded to hundredths: 3.0999
    // still belongs to the 3.00 band.
    ok = true;
    // The tests run upwards, so each needs only its upper limit. Zero and negative numbers fall
    // into ve200; a NaN fails all three comparisons and ends as ve400.
    if (versao < 3.00) return ve200;
    if (versao < 3.10) return ve300;
    if (versao < 4.00) return ve310;
    return ve400;
}

std::string TipoOperacaoParaTexto(TpcnTipoOperacao e) { return EnumeradoParaTexto(e, kTipoOperacao); }
TpcnTipoOperacao TextoParaTipoOperacao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kTipoOperacao);
}

std::string CondicaoVeiculoParaTexto(TpcnCondicaoVeiculo e) {
    return EnumeradoParaTexto(e, kCondicaoVeiculo);
}
TpcnCondicaoVeiculo TextoParaCondicaoVeiculo(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kCondicaoVeiculo);
}

std::string TipoArmaParaTexto(TpcnTipoArma e) { return EnumeradoParaTexto(e, kTipoArma); }
TpcnTipoArma TextoParaTipoArma(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kTipoArma); }

std::string IndEscalaParaTexto(TpcnIndEscala e) { return EnumeradoParaTexto(e, kIndEscala); }
TpcnIndEscala TextoParaIndEscala(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kIndEscala);
}

std::string ModalidadeFreteParaTexto(TpcnModalidadeFrete e) {
    return EnumeradoParaTexto(e, kModalidadeFrete);
}
TpcnModalidadeFrete TextoParaModalidadeFrete(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kModalidadeFrete);
}

std::string SchemaParaTexto(TSchemaNFe e) {
    // The length test keeps substr from throwing on a name shorter than the three-letter prefix;
    // such a name gives an empty text.
    std::string_view nome = NomeElemento(e);
    return std::string(nome.size() > 3 ? nome.substr(3) : std::string_view());
}

std::optional<TSchemaNFe> TextoParaSchema(std::string_view s) {
    // Without a "_" the whole text is the name. For example, "consStatServ" gains the prefix and
    // finds schconsStatServ, while an empty text becomes just "sch", which names no element.
    std::string nome(s.substr(0, s.find('_')));
    // The prefix test counts letter case; the lookup that follows does not.
    if (nome.compare(0, 3, "sch") != 0) nome.insert(0, "sch");
    return ElementoPorNome<TSchemaNFe>(nome);
}

std::string LayOutParaServico(TLayOut e) { return EnumeradoParaTexto(e, kServicos); }
TLayOut ServicoParaLayOut(bool& ok, std::string_view s) { return TextoParaEnumerado(ok, s, kServicos); }

TSchemaNFe LayOutParaSchema(TLayOut e) {
    // The ordinal is checked before it is used as an index, so a value cast from a bad number
    // gives schErro instead of reading past the array. LayNfeStatusServico, ordinal 5, takes the
    // sixth entry, schconsStatServ.
    const auto i = ElementoPorOrdinal<TLayOut>(Ordinal(e));
    return i ? kSchemaDoLayOut[static_cast<std::size_t>(Ordinal(*i))] : schErro;
}

}  // namespace pdv

// Enumerations that only the NF-e and the NFC-e use, with their converters:
// document kind and purpose, model and layout version, QR-code version,
// vehicle, weapon, scale and freight fields, the services with their names in
// the endpoint table and their request schemas, and the component's status.
// As in pcn_conversao.h, the element order is stored data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fiscal_core/pcn_conversao.h"

namespace pdv {

PDV_ENUMERADO(TpcnTipoNFe, tnEntrada, tnSaida);  // tpNF
std::string TipoNFeParaTexto(TpcnTipoNFe e);
TpcnTipoNFe TextoParaTipoNFe(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnFinalidadeNFe, fnNormal, fnComplementar, fnAjuste, fnDevolucao);  // finNFe
std::string FinalidadeNFeParaTexto(TpcnFinalidadeNFe e);
TpcnFinalidadeNFe TextoParaFinalidadeNFe(bool& ok, std::string_view s);

// indNFe of the recipient's document query.
PDV_ENUMERADO(TpcnIndicadorNFe, inTodas, inSemManifestacaoComCiencia, inSemManifestacaoSemCiencia);
std::string IndicadorNFeParaTexto(TpcnIndicadorNFe e);

// QR-code version of the NFC-e.
PDV_ENUMERADO(TpcnVersaoQrCode, veqr000, veqr100, veqr200);
std::string VersaoQrCodeParaTexto(TpcnVersaoQrCode e);
// 0, 1 or 2.
int VersaoQrCodeParaNumero(TpcnVersaoQrCode e);

PDV_ENUMERADO(TpcnModeloDF, moNFe, moNFCe);  // mod
std::string ModeloDFParaTexto(TpcnModeloDF e);
TpcnModeloDF TextoParaModeloDF(bool& ok, std::string_view s);
// "NFCe" for moNFCe, "NFe" for anything else: the model's name in file paths.
std::string ModeloDFParaNome(TpcnModeloDF e);

// versao of the documents.
PDV_ENUMERADO(TpcnVersaoDF, ve200, ve300, ve310, ve400);
std::string VersaoDFParaTexto(TpcnVersaoDF e);
// 2.00, 3.00, 3.10 or 4.00; 0 outside the enumeration.
double VersaoDFParaNumero(TpcnVersaoDF e);
// The version band of a number: below 3.00 ve200, below 3.10 ve300, below
// 4.00 ve310, else ve400. Every number has a band, so ok is always true.
TpcnVersaoDF NumeroParaVersaoDF(bool& ok, double versao);

// tpOp of the vehicle group; "0" (toOutros) comes last in its list.
PDV_ENUMERADO(TpcnTipoOperacao, toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros);
std::string TipoOperacaoParaTexto(TpcnTipoOperacao e);
TpcnTipoOperacao TextoParaTipoOperacao(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnCondicaoVeiculo, cvAcabado, cvInacabado, cvSemiAcabado);  // condVeic
std::string CondicaoVeiculoParaTexto(TpcnCondicaoVeiculo e);
TpcnCondicaoVeiculo TextoParaCondicaoVeiculo(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnTipoArma, taUsoPermitido, taUsoRestrito);  // tpArma
std::string TipoArmaParaTexto(TpcnTipoArma e);
TpcnTipoArma TextoParaTipoArma(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnIndEscala, ieRelevante, ieNaoRelevante, ieNenhum);  // indEscala
std::string IndEscalaParaTexto(TpcnIndEscala e);
TpcnIndEscala TextoParaIndEscala(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnModalidadeFrete, mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
              mfProprioDestinatario, mfSemFrete);  // modFrete
std::string ModalidadeFreteParaTexto(TpcnModalidadeFrete e);
TpcnModalidadeFrete TextoParaModalidadeFrete(bool& ok, std::string_view s);

// Request schemas; an element's name without "sch" is the stem of its schema
// file name. schErro stands for no schema.
PDV_ENUMERADO(TSchemaNFe, schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe,
              schEnvConfRecebto, schEnvEPEC, schresNFe, schresEvento, schprocNFe, schprocEventoNFe,
              schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento, schconsNFeDest,
              schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC);
// The element name without "sch" ("consStatServ").
std::string SchemaParaTexto(TSchemaNFe e);
// The schema named by the text up to its first "_" (a schema file name such
// as "resNFe_v1.01.xsd" gives schresNFe), letter case ignored; none when that
// name is no element.
std::optional<TSchemaNFe> TextoParaSchema(std::string_view s);

// The services of the NF-e.
PDV_ENUMERADO(TLayOut, LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao,
              LayNfeConsulta, LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
              LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
              LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC);
// The service's name in the endpoint table ("NfeStatusServico").
std::string LayOutParaServico(TLayOut e);
// The three event layouts share "RecepcaoEvento", which reads as LayNFeEventoAN.
TLayOut ServicoParaLayOut(bool& ok, std::string_view s);
// The request schema of the service; schErro outside the enumeration.
TSchemaNFe LayOutParaSchema(TLayOut e);

// What the NF-e component is doing, announced through its status-change event.
PDV_ENUMERADO(TStatusVIVaNFe, stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta,
              stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe,
              stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService);

}  // namespace pdv

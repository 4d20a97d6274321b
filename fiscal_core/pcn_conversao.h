// Enumerations of the fiscal layouts shared by the NF-e and the CF-e, and their
// converters between element and layout code. The element order of every
// enumeration is stored data (configuration files keep elements by position):
// never reorder, insert or remove elements.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/enumerado.h"
#include "platform/texto.h"

namespace pdv {

// ---------------------------------------------------------------------------
// The converter mechanism: a constant list of (code, element) pairs.

template <class E>
struct ParCodigo {
    std::string_view codigo;
    E elemento;
};

// The code of the last pair holding the element; the empty text when none does.
template <class E, std::size_t N>
std::string EnumeradoParaTexto(E elemento, const ParCodigo<E> (&pares)[N]) {
    for (std::size_t i = N; i-- > 0;)
        if (pares[i].elemento == elemento) return std::string(pares[i].codigo);
    return {};
}

// The element of the last pair whose code equals the text (ASCII letter case
// ignored), with ok true; when no code matches, the first pair's element with
// ok false.
template <class E, std::size_t N>
E TextoParaEnumerado(bool& ok, std::string_view texto, const ParCodigo<E> (&pares)[N]) {
    for (std::size_t i = N; i-- > 0;) {
        if (IgualSemCaixa(pares[i].codigo, texto)) {
            ok = true;
            return pares[i].elemento;
        }
    }
    ok = false;
    return pares[0].elemento;
}

// ---------------------------------------------------------------------------
// Enumerations without converters.

// Field format of the XML writer and reader.
PDV_ENUMERADO(TpcnTipoCampo, tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe10, tcHor, tcDe6,
              tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr);
// Which text the writer saves.
PDV_ENUMERADO(TpcnFormatoGravacao, fgXML, fgTXT);
// When a document writer appends the signature block: always, never, only when
// the document holds all three signature values, only when it holds none.
PDV_ENUMERADO(TpcnTagAssinatura, taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada);
// How the receipt printers format decimal places: by a count or by a mask.
PDV_ENUMERADO(TDetFormato, tdetInteger, tdetMascara);
// Position of the receipt stub on printed receipts.
PDV_ENUMERADO(TPosRecibo, prCabecalho, prRodape, prEsquerda);

// ---------------------------------------------------------------------------
// Document identification, transport, events and services.

PDV_ENUMERADO(TpcnIndicadorPagamento, ipVista, ipPrazo, ipOutras, ipNenhum);  // indPag
std::string IndicadorPagamentoParaTexto(TpcnIndicadorPagamento e);
TpcnIndicadorPagamento TextoParaIndicadorPagamento(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnTipoImpressao, tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe,
              tiMsgEletronica);  // tpImp
std::string TipoImpressaoParaTexto(TpcnTipoImpressao e);
TpcnTipoImpressao TextoParaTipoImpressao(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnTipoEmissao, teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP,
              teOffLine);  // tpEmis
std::string TipoEmissaoParaTexto(TpcnTipoEmissao e);
TpcnTipoEmissao TextoParaTipoEmissao(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnTipoAmbiente, taProducao, taHomologacao);  // tpAmb
std::string TipoAmbienteParaTexto(TpcnTipoAmbiente e);
TpcnTipoAmbiente TextoParaTipoAmbiente(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnProcessoEmissao, peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte,
              peContribuinteAplicativoFisco);  // procEmi
std::string ProcessoEmissaoParaTexto(TpcnProcessoEmissao e);
TpcnProcessoEmissao TextoParaProcessoEmissao(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnIndicadorEmissor, ieTodos, ieRaizCNPJDiferente);  // indEmi
std::string IndicadorEmissorParaTexto(TpcnIndicadorEmissor e);

PDV_ENUMERADO(TpcnIndicadorContinuacao, icNaoPossuiMaisDocumentos, icPossuiMaisDocumentos);  // indCont
std::string IndicadorContinuacaoParaTexto(TpcnIndicadorContinuacao e);
TpcnIndicadorContinuacao TextoParaIndicadorContinuacao(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnSituacaoManifDest, smdSemManifestacao, smdConfirmada, smdDesconhecida,
              smdOperacaoNaoRealizada,
              smdCiencia);  // cSitConf
TpcnSituacaoManifDest TextoParaSituacaoManifDest(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnDestinoOperacao, doInterna, doInterestadual, doExterior);  // idDest
std::string DestinoOperacaoParaTexto(TpcnDestinoOperacao e);
TpcnDestinoOperacao TextoParaDestinoOperacao(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnConsumidorFinal, cfNao, cfConsumidorFinal);  // indFinal
std::string ConsumidorFinalParaTexto(TpcnConsumidorFinal e);
TpcnConsumidorFinal TextoParaConsumidorFinal(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnPresencaComprador, pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
              pcPresencialForaEstabelecimento, pcOutros);  // indPres
std::string PresencaCompradorParaTexto(TpcnPresencaComprador e);
TpcnPresencaComprador TextoParaPresencaComprador(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnindIEDest, inContribuinte, inIsento, inNaoContribuinte);  // indIEDest
std::string IndIEDestParaTexto(TpcnindIEDest e);
TpcnindIEDest TextoParaIndIEDest(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnTipoViaTransp, tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria,
              tvRodoviaria, tvConduto, tvMeiosProprios, tvEntradaSaidaFicta, tvCourier,
              tvHandcarry);  // tpViaTransp
std::string TipoViaTranspParaTexto(TpcnTipoViaTransp e);
TpcnTipoViaTransp TextoParaTipoViaTransp(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnTipoIntermedio, tiContaPropria, tiContaOrdem, tiEncomenda);  // tpIntermedio
std::string TipoIntermedioParaTexto(TpcnTipoIntermedio e);
TpcnTipoIntermedio TextoParaTipoIntermedio(bool& ok, std::string_view s);

PDV_ENUMERADO(TtpIntegra, tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado);  // tpIntegra
std::string TpIntegraParaTexto(TtpIntegra e);
TtpIntegra TextoParaTpIntegra(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnTipoAutor, taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB,
              taOutros);  // tpAutor
std::string TipoAutorParaTexto(TpcnTipoAutor e);
TpcnTipoAutor TextoParaTipoAutor(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnIndOperacao, ioConsultaCSC, ioNovoCSC,
              ioRevogaCSC);  // indOp of the NFC-e security-code service
std::string IndOperacaoParaTexto(TpcnIndOperacao e);
TpcnIndOperacao TextoParaIndOperacao(bool& ok, std::string_view s);

PDV_ENUMERADO(TSituacaoDFe, snAutorizado, snDenegado, snCancelado, snEncerrado);  // cSitNFe
TSituacaoDFe TextoParaSituacaoDFe(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcteModal, mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario,
              mdMultimodal);  // modal
TpcteModal TextoParaModal(bool& ok, std::string_view s);

// The two letters of the federative unit of an IBGE state code; the empty
// text for any other code (90 and 91 included).
std::string SiglaUFPorCodigo(int codigo);

// Event types, with their six-character codes.
PDV_ENUMERADO(TpcnTpEvento, teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
              teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
              teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
              teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
              teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
              teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
              teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
              tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
              teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
              teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar, teCancCteComplementar,
              teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc, teAutorizadoRedespacho,
              teautorizadoRedespIntermed, teAutorizadoSubcontratacao, teautorizadoServMultimodal);
// The event code ("110111"); the empty text outside the enumeration.
std::string TpEventoParaTexto(TpcnTpEvento e);
// The first type whose code equals the text (letter case ignored), ok true;
// teNaoMapeado with ok false when none does.
TpcnTpEvento TextoParaTpEvento(bool& ok, std::string_view s);
// The element name without "te", capitalised ("Cancelamento",
// "AutorizadoServMultimodal"): a folder name of the events folder.
std::string TpEventoParaNome(TpcnTpEvento e);

// ---------------------------------------------------------------------------
// Tax situations, tax regimes and payment means.

PDV_ENUMERADO(TpcnOrigemMercadoria, oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
              oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
              oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
              oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70);  // orig
std::string OrigemMercadoriaParaTexto(TpcnOrigemMercadoria e);
TpcnOrigemMercadoria TextoParaOrigemMercadoria(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnDeterminacaoBaseIcms, dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado,
              dbiValorOperacao);  // modBC
std::string DeterminacaoBaseIcmsParaTexto(TpcnDeterminacaoBaseIcms e);
TpcnDeterminacaoBaseIcms TextoParaDeterminacaoBaseIcms(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnDeterminacaoBaseIcmsST, dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva,
              dbisListaNeutra, dbisMargemValorAgregado, dbisPauta);  // modBCST
std::string DeterminacaoBaseIcmsSTParaTexto(TpcnDeterminacaoBaseIcmsST e);
TpcnDeterminacaoBaseIcmsST TextoParaDeterminacaoBaseIcmsST(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnMotivoDesoneracaoICMS, mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario,
              mdiFrotistaLocadora, mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa,
              mdiVendaOrgaosPublicos, mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor,
              mdiOrgaoFomento, mdiOlimpiadaRio2016,
              mdiSolicitadoFisco);  // motDesICMS
std::string MotivoDesoneracaoICMSParaTexto(TpcnMotivoDesoneracaoICMS e);
TpcnMotivoDesoneracaoICMS TextoParaMotivoDesoneracaoICMS(bool& ok, std::string_view s);

// CST of the IPI; the code is the two digits of the name.
PDV_ENUMERADO(TpcnCstIpi, ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53,
              ipi54, ipi55);
std::string CstIpiParaTexto(TpcnCstIpi e);
TpcnCstIpi TextoParaCstIpi(bool& ok, std::string_view s);

// CST of the PIS; the code is the two digits of the name.
PDV_ENUMERADO(TpcnCstPis, pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51,
              pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
              pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99);
std::string CstPisParaTexto(TpcnCstPis e);
TpcnCstPis TextoParaCstPis(bool& ok, std::string_view s);

// CST of the COFINS; the code is the two digits of the name.
PDV_ENUMERADO(TpcnCstCofins, cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50,
              cof51, cof52, cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66,
              cof67, cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99);
std::string CstCofinsParaTexto(TpcnCstCofins e);
TpcnCstCofins TextoParaCstCofins(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnIndicadorProcesso, ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB,
              ipOutros);  // indProc
std::string IndicadorProcessoParaTexto(TpcnIndicadorProcesso e);
TpcnIndicadorProcesso TextoParaIndicadorProcesso(bool& ok, std::string_view s);

// indTot; an unknown code reads as itNaoSomaTotalNFe (its list starts with "0").
PDV_ENUMERADO(TpcnIndicadorTotal, itSomaTotalNFe, itNaoSomaTotalNFe);
std::string IndicadorTotalParaTexto(TpcnIndicadorTotal e);
TpcnIndicadorTotal TextoParaIndicadorTotal(bool& ok, std::string_view s);

// mod of a referenced fiscal-printer coupon.
PDV_ENUMERADO(TpcnECFModRef, ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D);
std::string ECFModRefParaTexto(TpcnECFModRef e);
TpcnECFModRef TextoParaECFModRef(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnISSQNcSitTrib, ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA,
              ISSQNcSitTribSUBSTITUTA, ISSQNcSitTribISENTA);  // cSitTrib
std::string ISSQNcSitTribParaTexto(TpcnISSQNcSitTrib e);
TpcnISSQNcSitTrib TextoParaISSQNcSitTrib(bool& ok, std::string_view s);

// CRT; the empty text and "3" both read as crtRegimeNormal, which writes "3".
PDV_ENUMERADO(TpcnCRT, crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal);
std::string CRTParaTexto(TpcnCRT e);
TpcnCRT TextoParaCRT(bool& ok, std::string_view s);

// cRegTrib of the CF-e; "0" and "3" both read as RTRegimeNormal, which writes "3".
PDV_ENUMERADO(TpcnRegTrib, RTSimplesNacional, RTRegimeNormal);
std::string RegTribParaTexto(TpcnRegTrib e);
TpcnRegTrib TextoParaRegTrib(bool& ok, std::string_view s);

// cRegTribISSQN; an unknown code reads as RTISSNenhum ("0").
PDV_ENUMERADO(TpcnRegTribISSQN, RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais,
              RTISSCooperativa, RTISSMEI, RTISSMEEPP, RTISSNenhum);
std::string RegTribISSQNParaTexto(TpcnRegTribISSQN e);
TpcnRegTribISSQN TextoParaRegTribISSQN(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnindRatISSQN, irSim, irNao);  // indRatISSQN
std::string IndRatISSQNParaTexto(TpcnindRatISSQN e);
TpcnindRatISSQN TextoParaIndRatISSQN(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnindRegra, irArredondamento, irTruncamento);  // indRegra
std::string IndRegraParaTexto(TpcnindRegra e);
TpcnindRegra TextoParaIndRegra(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnindISS, iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade,
              iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm);  // indISS
std::string IndISSParaTexto(TpcnindISS e);
TpcnindISS TextoParaIndISS(bool& ok, std::string_view s);

PDV_ENUMERADO(TpcnindIncentivo, iiSim, iiNao);  // indIncentivo; indIncFisc of the CF-e
std::string IndIncentivoParaTexto(TpcnindIncentivo e);
TpcnindIncentivo TextoParaIndIncentivo(bool& ok, std::string_view s);

// indISSRet: only carried and copied.
PDV_ENUMERADO(TpcnindISSRet, iirSim, iirNao);

PDV_ENUMERADO(TpcnBandeiraCartao, bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo,
              bcHipercard, bcAura, bcCabal, bcOutros);  // tBand
std::string BandeiraCartaoParaTexto(TpcnBandeiraCartao e);
TpcnBandeiraCartao TextoParaBandeiraCartao(bool& ok, std::string_view s);

// CST of the ICMS. The two directions use different lists: the partition and
// repass situations write the plain code ("10", "41" ...) but are read from
// "10part", "90part", "41rep" and "60rep"; cstICMSOutraUF writes "90" and is
// read from "91"; cst45 and cstVazio have no code.
PDV_ENUMERADO(TpcnCSTIcms, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80,
              cst81, cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60);
std::string CSTIcmsParaTexto(TpcnCSTIcms e);
TpcnCSTIcms TextoParaCSTIcms(bool& ok, std::string_view s);
// Suffix of the layout identifier of the situation's ICMS group (the writer
// puts "N" in front); the empty text for a situation without a group.
std::string CSTIcmsParaIdGrupo(TpcnCSTIcms e);

// CSOSN of the Simples Nacional. csosnVazio writes "0" but is read from the
// empty text ("0" is not a code).
PDV_ENUMERADO(TpcnCSOSNIcms, csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300,
              csosn400, csosn500, csosn900);
std::string CSOSNIcmsParaTexto(TpcnCSOSNIcms e);
TpcnCSOSNIcms TextoParaCSOSNIcms(bool& ok, std::string_view s);
// Suffix of the group tag the writer opens ("ICMSSN" + suffix).
std::string CSOSNParaGrupoICMSSN(TpcnCSOSNIcms e);
// Suffix of that group's layout identifier ("N" + suffix).
std::string CSOSNParaIdGrupo(TpcnCSOSNIcms e);

// Payment means of the NF-e/NFC-e (tPag).
PDV_ENUMERADO(TpcnFormaPagamento, fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja,
              fpValeAlimentacao, fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil,
              fpBoletoBancario, fpSemPagamento, fpOutro);
std::string FormaPagamentoParaTexto(TpcnFormaPagamento e);
TpcnFormaPagamento TextoParaFormaPagamento(bool& ok, std::string_view s);
// The description printed on receipts ("Cartão de Crédito").
std::string FormaPagamentoParaDescricao(TpcnFormaPagamento e);

// Payment means of the CF-e (cMP).
PDV_ENUMERADO(TpcnCodigoMP, mpDinheiro, mpCheque, mpCartaodeCredito, mpCartaodeDebito, mpCreditoLoja,
              mpValeAlimentacao, mpValeRefeicao, mpValePresente, mpValeCombustivel, mpOutros);
std::string CodigoMPParaTexto(TpcnCodigoMP e);
TpcnCodigoMP TextoParaCodigoMP(bool& ok, std::string_view s);
// The description printed on receipts ("Vale Refeição").
std::string CodigoMPParaDescricao(TpcnCodigoMP e);

}  // namespace pdv

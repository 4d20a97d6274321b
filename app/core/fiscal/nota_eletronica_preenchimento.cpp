// Filling the NFC-e (model 65, layout 4.00) from the stored sale: its header,
// items and payments copied into the single document of the NF-e
// component, the item and document totals derived again from what was copied.
#include "app/core/dados/erro_banco.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/viva_validador.h"
#include "platform/ao_sair.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Turns the rows of a stored sale into the one NFC-e held by the NF-e component, ready to be
// signed. PreencherNFe opens the three queries and hands them to the helpers, which copy fields
// and raise EDatabaseError on a code they cannot translate. The order matters: the issuer's tax
// regime decides how items are taxed, the items give the sums, the sums become the totals, and the
// change is worked out from the total. TSomasNFe carries the sums from the items to the totals and
// to the printed tax figures.
std::string Campo(const TDataSet& ds, const char* nome) { return ds.FieldByName(nome).AsString(); }
std::string CampoLimpo(const TDataSet& ds, const char* nome) { return Trim(Campo(ds, nome)); }
int Inteiro(const TDataSet& ds, const char* nome) { return ds.FieldByName(nome).AsInteger(); }
Currency Valor(const TDataSet& ds, const char* nome) { return ds.FieldByName(nome).AsCurrency(); }
// NBR 5891 rounds an exact half to the even digit: 2.345 gives 2.34 and 2.355 gives 2.36.
Currency Round2(const Currency& v) { return ArredondarNBR5891(v, 2); }

int InteiroOuZero(const std::string& texto) {
    const std::string t = Trim(texto);
    // Nine digits at most keep std::stoi within a 32-bit int: 999999999 fits, while a ten-digit
    // number may not.
    if (!ContemSoDigitos(t) || t.size() > 9) return 0;
    return std::stoi(t);
}

std::string Entre(const char* antes, const std::string& valor, const char* depois) {
    return std::string(antes) + valor + depois;
}

// The document's identification: model 65, the stored emission type, the
// number and series, the issuing instant in the company's state.
void PreencherIde(TVIVaNFe& componente, TNFe& nfe, const TDataSet& n) {
    TIde& ide = nfe.Ide;
    ide.tpAmb = componente.Configuracoes().WebServices().Ambiente;
    bool ok = false;
    const int tipoEmissao = Inteiro(n, "TIPO_EMISSAO");
    // The stored number goes through the text lookup, so a value outside the known emission types
    // stops the filling here.
    ide.tpEmis = TextoParaTipoEmissao(ok, std::to_string(tipoEmissao));
    if (!ok) throw EDatabaseError("Tipo de Emissão \"" + std::to_string(tipoEmissao) + "\" desconhecida.");
    // The component's own setting follows the sale, so that the configuration and the document
    // name the same emission type.
    componente.Configuracoes().Geral().FormaEmissao = ide.tpEmis;
    ide.modelo = 65;
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indPag = TpcnIndicadorPagamento::ipVista;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    // The numeric code of the access key is drawn at random by the key
    // builder (0 asks for it) and kept across signing again: a code equal to
    // the number would make the key guessable, and larger numbers would not
    // fit in it.
    ide.cNF = 0;
    ide.nNF = Inteiro(n, "NUMERO");
    ide.serie = Inteiro(n, "SERIE");
    ide.natOp = "VENDA CONSUMIDOR";
    ide.cUF = Inteiro(n, "EMPRESA_UF_IBGE");
    // The instant of issue as the company's state tells it, whatever the
    // machine's own zone.
    const TDataHoraISO agora =
        AgoraNaUF(componente.Configuracoes().WebServices().TimeZoneConf, UFCodigoParaSigla(ide.cUF));
    // Time and offset come from the same reading and must be changed together, since the offset
    // tells how to read the time.
    ide.dEmi = agora.DataHora;
    ide.dEmiOffsetMinutos = agora.OffsetMinutos;
    ide.cMunFG = Inteiro(n, "EMPRESA_CIDADE_IBGE");
    ide.verProc = "v1.0";
    // A sale stored as off-line enters contingency at its instant of issue. ImprimirContingencia
    // fills the same fields only when the document is not yet off-line, so these values survive
    // it.
    if (ide.tpEmis == TpcnTipoEmissao::teOffLine) {
        ide.dhCont = agora.DataHora;
        ide.dhContOffsetMinutos = agora.OffsetMinutos;
        ide.xJust = "ERRO ACESSO WEBSERVICE";
    }
}

// The company as the issuer, with its tax regime.
void PreencherEmitente(TNFe& nfe, const TDataSet& n) {
    TEmit& emit = nfe.Emit;
    // The company's texts are copied as stored, without the trimming that the customer's fields
    // get.
    emit.xNome = Campo(n, "EMPRESA_RAZAO_SOCIAL");
    emit.xFant = Campo(n, "EMPRESA_NOME_FANTASIA");
    emit.CNPJCPF = Campo(n, "EMPRESA_CNPJ");
    emit.IE = Campo(n, "EMPRESA_IE");
    emit.IEST.clear();
    emit.CNAE = Campo(n, "EMPRESA_CNAE");
    emit.IM = Campo(n, "EMPRESA_IM");
    TenderEmit& ee = emit.EnderEmit;
    ee.fone = Campo(n, "EMPRESA_FONE");
    ee.xLgr = Campo(n, "EMPRESA_ENDERECO");
    ee.nro = Campo(n, "EMPRESA_NUMERO");
    ee.xCpl = Campo(n, "EMPRESA_COMPLEMENTO");
    ee.xBairro = Campo(n, "EMPRESA_BAIRRO");
    ee.xMun = Campo(n, "EMPRESA_CIDADE");
    ee.cMun = Inteiro(n, "EMPRESA_CIDADE_IBGE");
    ee.UF = Campo(n, "EMPRESA_UF");
    ee.CEP = Inteiro(n, "EMPRESA_CEP");
    ee.cPais = 1058;
    ee.xPais = "BRASIL";
    bool ok = false;
    const int crt = Inteiro(n, "EMPRESA_CRT");
    // PreencherItens reads this regime to choose between CST and CSOSN, so the issuer has to be
    // filled before the items.
    emit.CRT = TextoParaCRT(ok, std::to_string(crt));
    if (!ok)
        throw EDatabaseError("Código do regime tributário \"" + std::to_string(crt) + "\" desconhecido.");
}

// The customer stored with the sale, a final consumer without state
// registration.
void PreencherDestinatario(TNFe& nfe, const TDataSet& n) {
    TDest& dest = nfe.Dest;
    dest.xNome = CampoLimpo(n, "PESSOA_NOME");
    dest.CNPJCPF = CampoLimpo(n, "PESSOA_CNPJ_CPF");
    dest.IE.clear();
    dest.ISUF.clear();
    dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    TenderDest& ed = dest.EnderDest;
    ed.fone = CampoLimpo(n, "PESSOA_FONE");
    ed.xLgr = CampoLimpo(n, "PESSOA_ENDERECO");
    ed.nro = CampoLimpo(n, "PESSOA_NUMERO");
    ed.xCpl = CampoLimpo(n, "PESSOA_COMPLEMENTO");
    ed.xBairro = CampoLimpo(n, "PESSOA_BAIRRO");
    ed.xMun = CampoLimpo(n, "PESSOA_CIDADE");
    ed.cMun = Inteiro(n, "PESSOA_CIDADE_IBGE");
    ed.UF = CampoLimpo(n, "PESSOA_UF");
    // Unlike the company's postal code, this one may be badly written: "80010-000" is not all
    // digits, so it becomes 0 and the sale goes on.
    ed.CEP = InteiroOuZero(Campo(n, "PESSOA_CEP"));
    ed.cPais = 1058;
    ed.xPais = "Brasil";
}

// What the items add up to.
struct TSomasNFe {
    // NF equals Produtos minus Desconto plus Outros, and Tributos equals Federal plus Estadual,
    // because each item adds its share to all of them. BC and ICMS receive only items under the
    // normal regime with a base above zero.
    Currency Produtos, NF, Desconto, Outros, BC, ICMS, PIS, COFINS, Tributos, Federal, Estadual;
};

// The item's GTIN, checked; "SEM GTIN" when it has none.
std::string GTINVerificado(const TDataSet& i) {
    // Only digits count, so a stored text without digits, such as "SEM GTIN", is taken as no code.
    const std::string gtin = Trim(ExtrairDigitos(Campo(i, "GTIN")));
    if (gtin.empty()) return "SEM GTIN";
    // The checks answer with an error text, and an empty one means that the code passed.
    const std::string erro = Trim(ChecarGTIN(gtin));
    if (!erro.empty()) throw EDatabaseError("GTIN inválido: " + erro);
    if (!Trim(ChecarPrefixoGTIN(gtin)).empty())
        throw EDatabaseError("Prefixo do GTIN \"" + gtin + "\" é inválido!");
    return gtin;
}

// The item's product, the product value recomputed from quantity and unit
// price.
void PreencherProduto(TDetCollectionItem& det, const TDataSet& i, int item, const std::string& gtin) {
    TProd& p = det.Prod;
    p.nItem = item;
    p.cProd = Trim(Campo(i, "ID_PRODUTO"));
    p.cEAN = gtin;
    p.xProd = CampoLimpo(i, "DESCRICAO");
    p.NCM = Campo(i, "NCM");
    p.EXTIPI = Campo(i, "EXTIPI");
    p.DefinirCFOP(Campo(i, "CFOP"));
    p.uCom = Campo(i, "UND");
    p.qCom = Valor(i, "QUANTIDADE");
    p.vUnCom = i.FieldByName("VL_UNITARIO").AsDecimal10();
    // Worked out here instead of copied from the sale, so that the value always follows from the
    // quantity and price beside it.
    p.vProd = Multiplicar<Currency>(p.qCom, p.vUnCom, 2);
    // The taxable unit, quantity and price repeat the commercial ones, so these lines must stay
    // after those are set.
    p.cEANTrib = p.cEAN;
    p.uTrib = p.uCom;
    p.qTrib = p.qCom;
    p.vUnTrib = p.vUnCom;
    p.vFrete = Currency();
    p.vSeg = Currency();
    // The item's own amount and its share of the sale's are added first and rounded once: 0.004 +
    // 0.004 gives 0.01, where rounding each would give 0.00. The discount below is handled the
    // same way.
    p.vOutro = Round2(Valor(i, "VL_OUTROS") + Valor(i, "VL_OUTROS_RATEIO"));
    p.vDesc = Round2(Valor(i, "VL_DESCONTO") + Valor(i, "VL_DESCONTO_RATEIO"));
    det.infAdProd = Campo(i, "INF_ADICIONAL");
}

// The item's ICMS by the company's regime: a CST under the normal regime, a
// CSOSN under the simple one; the CEST only for the codes that carry it.
void PreencherICMS(TDetCollectionItem& det, const TDataSet& i, TpcnCRT crt, TSomasNFe& s) {
    TImposto& imp = det.Imposto;
    bool ok = false;
    const int origem = Inteiro(i, "ORIGEM");
    imp.ICMS.orig = TextoParaOrigemMercadoria(ok, std::to_string(origem));
    if (!ok) throw EDatabaseError("Origem \"" + std::to_string(origem) + "\" desconhecida.");

    const std::string cst = Campo(i, "CST");
    // The CST column holds either kind of code, and the company's regime tells which table to look
    // it up in.
    if (crt == TpcnCRT::crtRegimeNormal) {
        imp.ICMS.CST = TextoParaCSTIcms(ok, cst);
        if (!ok) throw EDatabaseError(Entre("Situação tributária \"", cst, "\" desconhecida."));
        switch (imp.ICMS.CST) {
            case TpcnCSTIcms::cst10:
            case TpcnCSTIcms::cst30:
            case TpcnCSTIcms::cst60:
            case TpcnCSTIcms::cst70:
            case TpcnCSTIcms::cst90:
                det.Prod.CEST = Campo(i, "CEST");
                break;
            default:
                break;
        }
        imp.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        imp.ICMS.vBC = Valor(i, "ICMS_VBASE");
        imp.ICMS.pICMS = Valor(i, "ICMS_ALIQUOTA");
        imp.ICMS.vICMS = Valor(i, "ICMS_VIMPOSTO");
        imp.ICMS.pRedBC = Currency();
        // An item without a base keeps its own figures but adds nothing to the document's base and
        // tax totals.
        if (imp.ICMS.vBC > Currency()) {
            s.BC += imp.ICMS.vBC;
            s.ICMS += imp.ICMS.vICMS;
        }
    } else {
        imp.ICMS.CSOSN = TextoParaCSOSNIcms(ok, cst);
        if (!ok)
            throw EDatabaseError(
                Entre("Situação tributária no simples nacional \"", cst, "\" desconhecida."));
        switch (imp.ICMS.CSOSN) {
            case TpcnCSOSNIcms::csosn201:
            case TpcnCSOSNIcms::csosn202:
            case TpcnCSOSNIcms::csosn203:
            case TpcnCSOSNIcms::csosn500:
            case TpcnCSOSNIcms::csosn900:
                det.Prod.CEST = Campo(i, "CEST");
                break;
            default:
                break;
        }
        // The credit stays on the item and enters no sum. As the regime is the same for the whole
        // document, its ICMS base and tax totals stay at zero in this branch.
        imp.ICMS.pCredSN = Valor(i, "SN_ALIQCREDITO");
        imp.ICMS.vCredICMSSN = Valor(i, "SN_VCREDITO");
    }
}

// The item's PIS and COFINS.
void PreencherPISCOFINS(TImposto& imp, const TDataSet& i, TSomasNFe& s) {
    bool ok = false;
    // The stored codes are read as numbers first: a text that is not
    // one fails there, before the code is looked up.
    const std::string pisCst = Campo(i, "PIS_CST");
    // The table is searched by two-digit codes, so a stored 1 is looked up as "01". COFINS does
    // the same below.
    imp.PIS.CST = TextoParaCstPis(ok, Int64ComZeros(Inteiro(i, "PIS_CST"), 2));
    if (!ok) throw EDatabaseError(Entre("Situação tributária do PIS \"", pisCst, "\" desconhecida."));
    imp.PIS.vBC = Valor(i, "PIS_VBASE");
    imp.PIS.pPIS = Valor(i, "PIS_ALIQUOTA");
    imp.PIS.vPIS = Valor(i, "PIS_VIMPOSTO");

    const std::string cofinsCst = Campo(i, "COFINS_CST");
    imp.COFINS.CST = TextoParaCstCofins(ok, Int64ComZeros(Inteiro(i, "COFINS_CST"), 2));
    if (!ok) throw EDatabaseError(Entre("Situação tributária do COFINS \"", cofinsCst, "\" desconhecida."));
    imp.COFINS.vBC = Valor(i, "COFINS_VBASE");
    imp.COFINS.pCOFINS = Valor(i, "COFINS_ALIQUOTA");
    imp.COFINS.vCOFINS = Valor(i, "COFINS_VIMPOSTO");

    // Added for every item, with no test on the base such as the one ICMS has.
    s.PIS += imp.PIS.vPIS;
    s.COFINS += imp.COFINS.vCOFINS;
}

// Every stored item, in order, numbered from 1.
TSomasNFe PreencherItens(TNFe& nfe, TDataSet& itens) {
    nfe.Det.Clear();
    TSomasNFe s;
    int item = 0;
    for (itens.First(); !itens.Eof(); itens.Next()) {
        const TDataSet& i = itens;
        // Checked before the item is added, so a bad code raises without leaving a blank item in
        // the list.
        const std::string gtin = GTINVerificado(i);
        TDetCollectionItem& det = nfe.Det.Add();
        PreencherProduto(det, i, ++item, gtin);
        const TProd& p = det.Prod;
        s.Produtos += p.vProd;
        // An item of 10.00 with 1.00 of discount and 0.50 of other charges adds 9.50 to the
        // document's total.
        s.NF += p.vProd - p.vDesc + p.vOutro;
        s.Desconto += p.vDesc;
        s.Outros += p.vOutro;

        TImposto& imp = det.Imposto;
        // Each part is rounded before they are added, so the item's total is exactly the sum of
        // the two parts: 1.234 and 2.345 become 1.23 and 2.34, giving 3.57, where rounding their
        // sum would give 3.58.
        const Currency federal = Round2(Valor(i, "IN_VL_FEDERAL"));
        const Currency estadual = Round2(Valor(i, "IN_VL_ESTADUAL"));
        s.Federal += federal;
        s.Estadual += estadual;
        imp.vTotTrib = federal + estadual;
        s.Tributos += imp.vTotTrib;

        PreencherICMS(det, i, nfe.Emit.CRT, s);
        PreencherPISCOFINS(imp, i, s);
    }
    return s;
}

// The totals come from the item sums and not from the sale's header, so they agree with the items
// in the document. A new amount on the items needs its sum here as well.
void PreencherTotais(TNFe& nfe, const TSomasNFe& s) {
    TICMSTot& t = nfe.Total.ICMSTot;
    t.vBC = s.BC;
    t.vICMS = s.ICMS;
    // Freight and insurance are zero here because PreencherProduto sets them to zero on each item;
    // the two places have to change together.
    t.vFrete = t.vSeg = t.vBCST = t.vST = t.vII = t.vIPI = Currency();
    t.vOutro = s.Outros;
    t.vDesc = s.Desconto;
    t.vPIS = s.PIS;
    t.vCOFINS = s.COFINS;
    t.vProd = s.Produtos;
    t.vNF = s.NF;
    t.vTotTrib = s.Tributos;
}

// The payments by their NF-e code (any other: "outros"), cards not
// integrated, and the change over the document's total.
void PreencherPagamentos(TNFe& nfe, TDataSet& pagamentos) {
    bool ok = false;
    Currency soma;
    for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
        const TDataSet& pg = pagamentos;
        TpagCollectionItem& pag = nfe.pag.Add();
        pag.tPag = TextoParaFormaPagamento(ok, Int64ComZeros(Inteiro(pg, "ID_NFE"), 2));
        // An unknown payment code does not stop the document, unlike the tax codes above, which
        // raise.
        if (!ok) pag.tPag = TpcnFormaPagamento::fpOutro;
        pag.vPag = Valor(pg, "VALOR");
        if (pag.tPag == TpcnFormaPagamento::fpCartaoCredito || pag.tPag == TpcnFormaPagamento::fpCartaoDebito)
            pag.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
        soma += pag.vPag;
    }
    // Read from the totals, which must already be filled; otherwise the change would be counted
    // against the wrong amount.
    const Currency vNF = nfe.Total.ICMSTot.vNF;
    // Paying 50.00 for 47.50 gives 2.50 of change. Payments below the total give zero, and the
    // shortfall is not reported here.
    nfe.pag.vTroco = vNF >= soma ? Currency() : Round2(soma - vNF);
}

}  // namespace

// Builds the document but does not sign, check or store it; EnviarNFCe does that next. An
// exception part of the way leaves a partly filled document in the component, which the Clear of
// the next filling removes.
void TdtmNotaEletronica::PreencherNFe(int ASerie, int ANumero) {
    ConfigurarNFe();
    // The queries are closed on every way out, including the exceptions raised by the helpers.
    TAoSair fechar([this] {
        for (TDataSet* d : {&cdsNFe, &cdsNFeItem, &cdsNFePagto}) d->Close();
    });
    // Each query is closed before its parameters change, so that rows of an earlier sale are not
    // read again.
    for (TQuery* q : {&cdsNFe, &cdsNFeItem, &cdsNFePagto}) {
        q->Close();
        q->ParamByName("SERIE") = ASerie;
        q->ParamByName("NUMERO") = ANumero;
    }
    cdsNFe.Open();
    // Only the header must exist: a sale with no item or payment rows passes this test.
    if (cdsNFe.IsEmpty())
        throw EDatabaseError("Nota fiscal número \"" + Int64ComZeros(ANumero, 9) + " / " +
                             Int64ComZeros(ASerie, 3) + "\" não foi encontrada, verifique.");
    cdsNFeItem.Open();
    cdsNFePagto.Open();
    const TDataSet& n = cdsNFe;

    // The list is emptied first so that this sale becomes Items(0), the position the issuing code
    // reads.
    VIVaNFe1.NotasFiscais().Clear();
    TNFe& nfe = VIVaNFe1.NotasFiscais().Add().NFe();
    PreencherIde(VIVaNFe1, nfe, n);
    PreencherEmitente(nfe, n);
    PreencherDestinatario(nfe, n);
    nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
    // Must follow PreencherEmitente, which sets the regime, and come before PreencherTotais, which
    // needs these sums.
    const TSomasNFe somas = PreencherItens(nfe, cdsNFeItem);
    PreencherTotais(nfe, somas);

    nfe.InfAdic.infCpl = Campo(n, "OBSERVACAO");
    nfe.InfAdic.infAdFisco.clear();
    // The print component is optional. It is given the federal and state parts separately, because
    // the document filled here carries only their sum, vTotTrib.
    if (TVIVaNFeDANFEClass* danfe = VIVaNFe1.DANFE()) {
        danfe->TributosSeparadamente = true;
        danfe->vTribFed = somas.Federal;
        danfe->vTribEst = somas.Estadual;
        danfe->vTribMun = Currency();
        danfe->FonteTributos = "IBPT";
        danfe->ChaveTributos.clear();
    }
    // Comes after PreencherTotais because the change is taken from vNF.
    PreencherPagamentos(nfe, cdsNFePagto);
}

}  // namespace pdv

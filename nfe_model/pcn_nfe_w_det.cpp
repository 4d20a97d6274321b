// TNFeW: the items (det) and their product group with every sub-group.
#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/viva_dfe_util.h"
#include "fiscal_core/viva_validador.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_model/pcn_nfe_w_linhas.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;
using namespace nfew;

// Shared by the drawback fields of adi (I29a) and detExport (I51), so a problem in either one is
// reported with the same description.
constexpr const char* kDescDrawback = "Número do Drawback";

}  // namespace

// Writes one det per entry of NFe.Det, in collection order. The helpers take the index i instead
// of the item, and those of the product group look the entry up again in NFe.Det, so the
// collection must not be resized or reordered while the loop runs. The calls follow the element
// order of the layout: product, taxes, returned goods, then the free text.
void TNFeW::GerarDet() {
    for (int i = 0; i < NFe.Det.Count(); ++i) {
        const TDetCollectionItem& det = NFe.Det[i];
        const std::string nItem = std::to_string(det.Prod.nItem);
        // The number comes from Prod.nItem, not from the loop index, so an entry at index 0 whose
        // nItem is 5 goes out as item 5. The attribute travels inside the group name, while the
        // closing call below names the bare tag.
        Gerador.wGrupo("det nItem=\"" + nItem + "\"", "H01");
        Gerador.gtCampo("nItem", nItem);
        GerarDetProd(i);
        GerarDetImposto(i);
        // The returned-goods group depends on the percentage alone: with pDevol at zero it is left
        // out, whatever its other fields hold.
        if (Positivo(det.pDevol)) GerarDetImpostoDevol(i);
        // The product and tax groups written above carry ids of their own, so the level is set
        // back to the item's H01 before a field that belongs directly to det.
        Gerador.IDNivel = "H01";
        Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                       "Informações adicionais do Produto");
        Gerador.wGrupo("/det");
    }
    // Checked once after the loop, so a document with 995 items still gets 995 det elements and a
    // single alert, not one for each item past 990.
    AlertaOcorrencias(NFe.Det.Count(), 990, "H02", "nItem", kDescItem);
}

// Writes the prod group from top to bottom in the order of the layout, where elements form a fixed
// sequence; moving a line or a helper call changes the XML and not just the reading order. Version
// tests use Desde with hundredths, so 400 means layout 4.00. Optional sub-groups are handed to
// helpers, several of which decide for themselves whether there is anything to write.
void TNFeW::GerarDetProd(int i) {
    const TProd& p = NFe.Det[i].Prod;
    // "SEM GTIN" stands for a product without a barcode.
    auto gtin = [this](const char* id, const char* tag, const std::string& valor, const char* descricao) {
        // The field receives the text as stored, and the trimmed copy below serves the check
        // alone. The minimum length is zero because a product may come without a code.
        Gerador.wCampo(tcStr, id, tag, 0, 14, 1, valor, descricao);
        const std::string codigo = Trim(valor);
        // Neither an empty code nor the fixed text has a check digit to verify, so both leave
        // before ChecarGTIN. For other codes it returns the error text, and an empty result means
        // there is nothing to report.
        if (codigo.empty() || codigo == "SEM GTIN") return;
        const std::string erro = ChecarGTIN(codigo);
        if (!erro.empty()) Gerador.wAlerta(id, tag, descricao, erro);
    };

    Gerador.wGrupo("prod", "I01");
    Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
    gtin("I03", "cEAN", p.cEAN, "Código de Barra do Item");
    // The fixed test-environment text replaces the description only when three things hold
    // together: model 65, the homologation environment and item number 1. Item 2 of the same
    // document keeps its own xProd, and so does item 1 of a model 55 document. The test looks at
    // nItem, not at the position in the collection.
    const bool textoHomologacao =
        p.nItem == 1 && NFe.Ide.modelo == 65 && NFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao;
    Gerador.wCampo(tcStr, "I04", "xProd", 1, 120, 1,
                   textoHomologacao
                       ? std::string("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                       : p.xProd,
                   "Descrição do Produto ou Serviço");
    // The code is required from layout 2.00 on and optional before it; the occurrence argument
    // carries that difference.
    Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, Desde(200) ? 1 : 0, p.NCM, "Código NCM");
    GerarDetProdNVE(i);
    // Reduced to digits first so that a punctuated code fits the exact length of seven:
    // "28.038.00" becomes "2803800". A value with no digits at all counts as absent in the test
    // below.
    const std::string cest = ExtrairDigitos(p.CEST);
    const std::string descCEST = "Código Identificador da Substitução Tributária";
    if (Desde(400)) {
        // From 4.00 the scale indicator and the manufacturer's CNPJ go out only together with a
        // CEST. When the CEST is empty they are skipped even if the document has them filled.
        if (!cest.empty()) {
            Gerador.wCampo(tcStr, "I05c", "CEST", 7, 7, 1, cest, descCEST);
            Gerador.wCampo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaParaTexto(p.indEscala),
                           "Indicador de Escala de Produção");
            Gerador.wCampo(tcStr, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab,
                           "CNPJ do Fabricante da Mercadoria");
        }
        // Placed outside the CEST test because the benefit code does not depend on it; it is still
        // limited to layout 4.00 and later.
        Gerador.wCampo(tcStr, "I05f", "cBenef", 8, 10, 0, p.cBenef,
                       "Código de Benefício Fiscal na UF aplicado ao item");
    } else {
        // Earlier layouts carry the same element as a plain optional field under another id,
        // without the scale and manufacturer fields.
        Gerador.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, cest, descCEST);
    }
    Gerador.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI");
    // Punctuation is dropped before the exact length of four is applied, so "5.102" is written as
    // "5102".
    Gerador.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, ExtrairDigitos(p.CFOP), "CFOP");
    Gerador.wCampo(tcStr, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
    Gerador.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial");
    // Chosen once and used for both vUnCom and vUnTrib, so the commercial and the taxable unit
    // price always have the same precision: ten decimals from layout 2.00, four before.
    const TpcnTipoCampo tipoUnitario = Desde(200) ? tcDe10 : tcDe4;
    Gerador.wCampo(tipoUnitario, "I10a", "vUnCom", 0, 21, 1, p.vUnCom, "Valor Unitário de Comercialização");
    Gerador.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    gtin("I12", "cEANTrib", p.cEANTrib, "Código de Barra do Item Tributação");
    Gerador.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável");
    Gerador.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável");
    Gerador.wCampo(tipoUnitario, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib, "Valor unitário de Tributação");
    Gerador.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete");
    Gerador.wCampo(tcDe2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro");
    Gerador.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto");
    Gerador.wCampo(tcDe2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras Despesas Acessórias");
    if (Desde(200))
        Gerador.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalParaTexto(p.IndTot),
                       "Indicador de soma no total da NFe");
    // Import declarations come before export details, and both precede the order fields. An item
    // with neither list filled gets no group from these two calls.
    GerarDetProdDI(i);
    GerarDetProddetExport(i);

    // The DI and detExport groups may have been written just above under their own ids, so the
    // level returns to the product's I01 before its remaining direct fields.
    Gerador.IDNivel = "I01";
    Gerador.wCampo(tcStr, "I30", "xPed", 1, 15, 0, p.xPed, "Pedido");
    // Extracting the digits does not pad them, so the leading zeros must already be in the
    // document to fill the six positions: "000012", not "12".
    Gerador.wCampo(tcStr, "I31", "nItemPed", 6, 6, 0, ExtrairDigitos(p.nItemPed),
                   "Item do Pedido de Compra da DI – adição");
    Gerador.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI");
    // Lot tracing has a group of its own from 4.00. In earlier layouts the lot number, quantity
    // and dates go into the med group instead, which is why GerarDetProdMed makes the opposite
    // version test.
    if (Desde(400)) GerarDetProdRastro(i);
    // The four specific product groups are called without a condition because each makes its own
    // decision: the vehicle needs a chassis number, medicine and weapons need entries in their
    // lists, and fuel needs a positive ANP code.
    GerarDetProdVeicProd(i);
    GerarDetProdMed(i);
    GerarDetProdArma(i);
    GerarDetProdComb(i);

    // Set again for the same reason as before the order fields: the specific groups above may have
    // written under other ids.
    Gerador.IDNivel = "I01";
    const std::string descRECOPI = "Número do RECOPI";
    Gerador.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, descRECOPI);
    // The number is optional, so its format is checked only when something other than spaces was
    // given; otherwise every ordinary product would raise an alert.
    if (!Trim(p.nRECOPI).empty() && !NumeroRECOPIValido(p.nRECOPI))
        Gerador.wAlerta("L109", "nRECOPI", descRECOPI, kInvalido);
    Gerador.wGrupo("/prod");
}

// Writes the NVE codes as repeated fields directly inside prod, with no enclosing group. The
// format is checked code by code, while the limit of eight is checked once at the end, so a ninth
// code is still written and adds one alert.
void TNFeW::GerarDetProdNVE(int i) {
    const TNVECollection& lista = NFe.Det[i].Prod.NVE;
    const std::string desc = "Nomenclatura de Valor Aduaneiro e Estatística";
    for (const TNVECollectionItem& n : lista) {
        Gerador.wCampo(tcStr, "I05a", "NVE", 6, 6, 0, n.NVE, desc);
        if (!NVEValido(n.NVE)) Gerador.wAlerta("I05a", "NVE", desc, kInvalido);
    }
    AlertaOcorrencias(lista.Count(), 8, "I05a", "NVE", kDescItem);
}

// Writes the import declarations of an item, each with its additions nested inside. The position j
// is kept because the helper for the additions finds its data again through i, j and k.
void TNFeW::GerarDetProdDI(int i) {
    const TDICollection& lista = NFe.Det[i].Prod.DI;
    for (int j = 0; j < lista.Count(); ++j) {
        const TDICollectionItem& di = lista[j];
        Gerador.wGrupo("DI", "I18");
        const std::string descDI = "Numero do Documento de Importação DI/DSI/DA";
        Gerador.wCampo(tcStr, "I19", "nDI", 1, 12, 1, di.nDi, descDI);
        // Two number formats are accepted, and the alert is raised only when the number fits
        // neither of them.
        if (!NumeroDIAnoValido(di.nDi) && !NumeroDIValido(di.nDi))
            Gerador.wAlerta("I19", "nDI", descDI, kInvalido);
        Gerador.wCampo(tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
        Gerador.wCampo(tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
        const std::string descUFDesemb = "Sigla da UF onde ocorreu o Desembaraço Aduaneiro";
        Gerador.wCampo(tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, descUFDesemb);
        // This state is required, so it is checked even when blank. The third party's state
        // further down is optional and is checked only when filled.
        if (!UFSiglaValida(di.UFDesemb)) Gerador.wAlerta("I22", "UFDesemb", descUFDesemb, kInvalido);
        Gerador.wCampo(tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro");
        // These fields exist from the 3.x layouts on. In a 2.00 document they are skipped as a
        // block and cExportador follows dDesemb directly.
        if (Desde(300)) {
            Gerador.wCampo(tcStr, "I23a", "tpViaTransp", 2, 2, 1, TipoViaTranspParaTexto(di.tpViaTransp),
                           "Via de Transporte Internacional");
            // The freight surcharge is required when the goods came by sea and optional for the
            // other transport routes, so the occurrence is worked out from tpViaTransp.
            Gerador.wCampo(tcDe2, "I23b", "vAFRMM", 0, 15,
                           di.tpViaTransp == TpcnTipoViaTransp::tvMaritima ? 1 : 0, di.vAFRMM,
                           "Valor da AFRMM");
            Gerador.wCampo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioParaTexto(di.tpIntermedio),
                           "Forma de Importação");
            Gerador.wCampo(tcStr, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
            Gerador.wCampo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
            if (!Trim(di.UFTerceiro).empty() && !UFSiglaValida(di.UFTerceiro))
                Gerador.wAlerta("I23e", "UFTerceiro", "Sigla da UF", kInvalido);
        }
        Gerador.wCampo(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
        for (int k = 0; k < di.adi.Count(); ++k) GerarDetProdDIadi(i, j, k);
        // Counted inside the loop, so the limit of 100 additions applies to each declaration
        // separately. The check after the loop limits the declarations of the whole item.
        AlertaOcorrencias(di.adi.Count(), 100, "I25", "adi", kDescItem);
        Gerador.wGrupo("/DI");
    }
    AlertaOcorrencias(lista.Count(), 100, "I18", "DI", kDescItem);
}

// Writes one addition of declaration j. It makes no test of its own: the caller's loop supplies
// valid positions and has the DI group open around it.
void TNFeW::GerarDetProdDIadi(int i, int j, int k) {
    const TAdiCollectionItem& adi = NFe.Det[i].Prod.DI[j].adi[k];
    Gerador.wGrupo("adi", "I25");
    Gerador.wCampo(tcInt, "I26", "nAdicao", 1, 3, 1, adi.nAdicao, "Numero da Adição");
    Gerador.wCampo(tcInt, "I27", "nSeqAdic", 1, 3, 1, adi.nSeqAdi,
                   "Numero seqüencial do item dentro da adição");
    Gerador.wCampo(tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
    Gerador.wCampo(tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI,
                   "Valor do desconto do item da DI – adição");
    Gerador.wCampo(tcStr, "I29a", "nDraw", 9, 11, 0, adi.nDraw, kDescDrawback);
    // The drawback number is optional here, so a blank one skips the format check.
    if (!Trim(adi.nDraw).empty() && !NumeroDrawbackValido(adi.nDraw))
        Gerador.wAlerta("I29a", "nDraw", kDescDrawback, kInvalido);
    Gerador.wGrupo("/adi");
}

// Writes one detExport per entry. The drawback number stands directly in it, and the
// indirect-export data go into a nested exportInd only when present, so an entry may hold the
// drawback number alone.
void TNFeW::GerarDetProddetExport(int i) {
    const TdetExportCollection& lista = NFe.Det[i].Prod.detExport;
    for (const TdetExportCollectionItem& e : lista) {
        Gerador.wGrupo("detExport", "I50");
        Gerador.wCampo(tcStr, "I51", "nDraw", 9, 11, 0, e.nDraw, kDescDrawback);
        if (!Trim(e.nDraw).empty() && !NumeroDrawbackValido(e.nDraw))
            Gerador.wAlerta("I51", "nDraw", kDescDrawback, kInvalido);
        // Either the export registration or the access key is enough to open the group, but once
        // open both are required. With only chNFe filled, nRE is still passed as a required field
        // and its check still runs, so the half-filled pair goes through the checks instead of
        // being dropped.
        if (!e.nRE.empty() || !e.chNFe.empty()) {
            Gerador.wGrupo("exportInd", "I52");
            const std::string descRE = "Número do Registro de Exportação";
            Gerador.wCampo(tcStr, "I53", "nRE", 12, 12, 1, e.nRE, descRE);
            if (!NumeroREValido(e.nRE)) Gerador.wAlerta("I53", "nRE", descRE, kInvalido);
            const std::string descChave = "Chave de acesso das NF-e referenciadas";
            Gerador.wCampo(tcEsp, "I54", "chNFe", 44, 44, 1, ExtrairDigitos(e.chNFe), descChave);
            if (!ChaveAcessoValida(e.chNFe)) Gerador.wAlerta("I54", "chNFe", descChave, kInvalido);
            Gerador.wCampo(tcDe4, "I55", "qExport", 0, 15, 1, e.qExport, "Qtde Exportada");
            Gerador.wGrupo("/exportInd");
        }
        Gerador.wGrupo("/detExport");
    }
    AlertaOcorrencias(lista.Count(), 500, "I50", "detExport", kDescItem);
}

// Writes the lots of an item. There is no version test here: the caller makes it, and calling this
// below 4.00 would add a group those layouts lack. An empty list writes nothing.
void TNFeW::GerarDetProdRastro(int i) {
    const TrastroCollection& lista = NFe.Det[i].Prod.rastro;
    for (const TrastroCollectionItem& r : lista) {
        Gerador.wGrupo("rastro", "I80");
        Gerador.wCampo(tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
        Gerador.wCampo(tcDe3, "I82", "qLote", 0, 11, 1, r.qLote,
                       "Quantidade de produto no Lote do medicamento");
        Gerador.wCampo(tcDat, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação");
        Gerador.wCampo(tcDat, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade");
        Gerador.wCampo(tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
        Gerador.wGrupo("/rastro");
    }
    AlertaOcorrencias(lista.Count(), 500, "I80", "rastro", kDescItem);
}

// Writes the vehicle group, for which the chassis number is the switch: if it is blank the method
// returns at once and the other vehicle fields are ignored. Once the group opens, its fields go
// through two local helpers that fix the occurrence at 1, so they are all treated as required; a
// minimum length of 0 is what lets some of them be short.
void TNFeW::GerarDetProdVeicProd(int i) {
    const TveicProd& v = NFe.Det[i].Prod.veicProd;
    if (Trim(v.chassi).empty()) return;
    auto texto = [this](const char* id, const char* tag, int min, int max, const std::string& valor,
                        const char* descricao) {
        Gerador.wCampo(tcStr, id, tag, min, max, 1, valor, descricao);
    };
    auto inteiro = [this](const char* id, const char* tag, int min, int max, int valor,
                          const char* descricao) {
        Gerador.wCampo(tcInt, id, tag, min, max, 1, valor, descricao);
    };
    // Layout 2.00 renamed two tags, cilin and CMT, and added three fields at the end. One flag
    // drives all these places, so the renamed fields keep their position, id and limits in both
    // forms.
    const bool v200 = Desde(200);
    Gerador.wGrupo("veicProd", "J01");
    texto("J02", "tpOp", 1, 1, TipoOperacaoParaTexto(v.tpOP), "Tipo da operação");
    texto("J03", "chassi", 17, 17, v.chassi, "Número do chassi");
    texto("J04", "cCor", 4, 4, v.cCor, "Cor do Veículo");
    texto("J05", "xCor", 1, 40, v.xCor, "Descrição da Cor");
    texto("J06", "pot", 1, 4, v.pot, "Potência Motor");
    texto("J07", v200 ? "cilin" : "CM3", 4, 4, v.Cilin, "Cilindradas");
    texto("J08", "pesoL", 0, 9, v.pesoL, "Peso Líquido (em kg)");
    texto("J09", "pesoB", 0, 9, v.pesoB, "Peso Bruto (em kg)");
    texto("J10", "nSerie", 0, 9, v.nSerie, "Número de série");
    texto("J11", "tpComb", 2, 2, v.tpComb, "Tipo de combustível");
    texto("J12", "nMotor", 0, 21, v.nMotor, "Número de Motor");
    texto("J13", v200 ? "CMT" : "CMKG", 9, 9, v.CMT, "Capacidade Máxima de Tração");
    texto("J14", "dist", 0, 4, v.dist, "Distância entre os eixos");
    inteiro("J16", "anoMod", 0, 4, v.anoMod, "Ano do Modelo de Fabricação");
    inteiro("J17", "anoFab", 0, 4, v.anoFab, "Ano de Fabricação");
    texto("J18", "tpPint", 0, 1, v.tpPint, "Tipo de Pintura");
    inteiro("J19", "tpVeic", 0, 2, v.tpVeic, "Tipo de Veículo");
    inteiro("J20", "espVeic", 0, 1, v.espVeic, "Espécie de veículo");
    texto("J21", "VIN", 0, 1, v.VIN, "Condição do VIN");
    texto("J22", "condVeic", 0, 1, CondicaoVeiculoParaTexto(v.condVeic), "Condições do Veículo");
    texto("J23", "cMod", 0, 6, v.cMod, "Modelo do Veículo");
    // The DENATRAN colour, seating and restriction fields have no counterpart before 2.00, so
    // there they are left out, not renamed.
    if (v200) {
        texto("J24", "cCorDENATRAN", 0, 2, v.cCorDENATRAN, "Código da Cor DENATRAN");
        inteiro("J25", "lota", 1, 3, v.lota, "Indicador de lotação");
        inteiro("J26", "tpRest", 1, 1, v.tpRest, "Restrição");
    }
    Gerador.wGrupo("/veicProd");
}

// Writes the medicine group, whose content changes at 4.00: from then on it identifies the product
// by its ANVISA code, and before that it describes the lot. The maximum price closes the group in
// both forms.
void TNFeW::GerarDetProdMed(int i) {
    const TmedCollection& lista = NFe.Det[i].Prod.med;
    for (const TmedCollectionItem& m : lista) {
        Gerador.wGrupo("med", "K01");
        if (Desde(400)) {
            Gerador.wCampo(tcStr, "K01a", "cProdANVISA", 13, 13, 1, m.cProdANVISA,
                           "Código de Produto da ANVISA");
        } else {
            Gerador.wCampo(tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento");
            Gerador.wCampo(tcDe3, "K03", "qLote", 0, 11, 1, m.qLote,
                           "Quantidade de produto no Lote do medicamento");
            Gerador.wCampo(tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação");
            Gerador.wCampo(tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade");
        }
        Gerador.wCampo(tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor");
        Gerador.wGrupo("/med");
    }
    // Before 4.00 the group repeats once per lot, hence up to 500. From 4.00 the lots have moved
    // to rastro and one med describes the product, so a second entry raises the alert.
    AlertaOcorrencias(lista.Count(), Desde(400) ? 1 : 500, "K01", "med", kDescItem);
}

// Writes one arma group per weapon, all with the same required fields. The alert for more than 500
// comes after the loop, and the surplus entries are written as well.
void TNFeW::GerarDetProdArma(int i) {
    const TarmaCollection& lista = NFe.Det[i].Prod.arma;
    for (const TarmaCollectionItem& a : lista) {
        Gerador.wGrupo("arma", "L01");
        Gerador.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaParaTexto(a.tpArma),
                       "Indicador do tipo de arma de fogo");
        Gerador.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série");
        Gerador.wCampo(tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano");
        Gerador.wCampo(tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa");
        Gerador.wGrupo("/arma");
    }
    AlertaOcorrencias(lista.Count(), 500, "L01", "arma", kDescItem);
}

// Writes the fuel group, switched on by a positive ANP code; with zero, the default of a product
// that is not fuel, nothing is written. The first half describes the product and depends on layout
// 4.00, while the second half, with state and taxes, divides at layout 2.00.
void TNFeW::GerarDetProdComb(int i) {
    const TComb& c = NFe.Det[i].Prod.comb;
    if (c.cProdANP <= 0) return;
    Gerador.wGrupo("comb", "L01");
    Gerador.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");
    if (Desde(400)) {
        Gerador.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
        // A share of exactly 100 is written with two decimals and may be left
        // out; any other value, 0 included, is required with four.
        auto percentual = [this](const char* id, const char* tag, const Currency& v, const char* descricao) {
            // The width explains the two formats: with four decimals a full share would be
            // "100.0000", eight characters against a maximum of seven, while "100.00" fits. A
            // share such as 33.3333 takes exactly seven.
            const bool cem = v == Currency(100);
            Gerador.wCampo(cem ? tcDe2 : tcDe4, id, tag, 1, 7, cem ? 0 : 1, v, descricao);
        };
        percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
        percentual("LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
        percentual("LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
        Gerador.wCampo(tcDe2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida");
    } else {
        Gerador.wCampo(tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
    }
    // The blank test stands outside the call, so a missing CODIF never reaches the writer, and one
    // that does is passed as required.
    if (!Trim(c.CODIF).empty())
        Gerador.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF,
                       "Código de autorização / registro do CODIF");
    // The test is for a value other than zero, unlike the Positivo tests of the tax groups, so a
    // negative quantity would also be written.
    if (c.qTemp != Currency())
        Gerador.wCampo(tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                       "Quantidade de combustível faturada à temperatura ambiente.");

    // True when any of the eight ICMS amounts of the three older fuel groups is positive. It
    // matters only below layout 2.00, since from there on the condition that follows is already
    // met by the version.
    const bool icmsCombustivel = Positivo(c.ICMS.vBCICMS) || Positivo(c.ICMS.vICMS) ||
                                 Positivo(c.ICMS.vBCICMSST) || Positivo(c.ICMS.vICMSST) ||
                                 Positivo(c.ICMSInter.vBCICMSSTDest) || Positivo(c.ICMSInter.vICMSSTDest) ||
                                 Positivo(c.ICMSCons.vBCICMSSTCons) || Positivo(c.ICMSCons.vICMSSTCons);
    // Decides where the state of consumption goes. From 2.00, or in an older layout without ICMS
    // amounts, it stands directly in comb. An older document with, say, vICMS of 10.00 takes the
    // other branch, where UFCons is written inside ICMSCons and the amounts get their own groups.
    // The CIDE group is offered in both branches, but after UFCons in this one and first in the
    // other.
    if (Desde(200) || !icmsCombustivel) {
        const std::string descUF = "Sigla da UF de consumo";
        Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, descUF);
        if (!UFSiglaValida(c.UFcons)) Gerador.wAlerta("L120", "UFcons", descUF, kInvalido);
        GerarDetProdCombCIDE(i);
        // The pump readings are written only when a nozzle number is given; the helper relies on
        // this test and has none of its own.
        if (c.encerrante.nBico > 0) GerarDetProdCombEncerrante(i);
    } else {
        GerarDetProdCombCIDE(i);
        // ICMSComb is written whenever this branch is taken, even if only an interstate or
        // consumption amount was positive and its own four values are zero. The two calls after it
        // test their own amounts.
        GerarDetProdCombICMS(i);
        GerarDetProdCombICMSInter(i);
        GerarDetProdCombICMSCons(i);
    }
    Gerador.wGrupo("/comb");
}

// One positive value among the three is enough to write the group, and then all three are passed
// as required: a vCIDE of 5.00 with no base still gives qBCProd and vAliqProd their fields. With
// none positive the group is left out.
void TNFeW::GerarDetProdCombCIDE(int i) {
    const TCIDE& c = NFe.Det[i].Prod.comb.CIDE;
    if (!Positivo(c.qBCProd) && !Positivo(c.vAliqProd) && !Positivo(c.vCIDE)) return;
    Gerador.wGrupo("CIDE", "L105");
    Gerador.wCampo(tcDe4, "L106", "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE");
    Gerador.wCampo(tcDe4, "L107", "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)");
    Gerador.wCampo(tcDe2, "L108", "vCIDE", 1, 15, 1, c.vCIDE, "Valor da CIDE");
    Gerador.wGrupo("/CIDE");
}

// Writes the meter readings of the nozzle. The nozzle and tank numbers and both readings are
// required; the pump number alone is optional.
void TNFeW::GerarDetProdCombEncerrante(int i) {
    const Tencerrante& e = NFe.Det[i].Prod.comb.encerrante;
    Gerador.wGrupo("encerrante", "LA11");
    Gerador.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
    Gerador.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba");
    Gerador.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque");
    Gerador.wCampo(tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
                   "Valor do Encerrante no início do abastecimento");
    Gerador.wCampo(tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
                   "Valor do Encerrante no final do abastecimento");
    Gerador.wGrupo("/encerrante");
}

// Writes the fuel's own ICMS amounts, the first of the three groups of the older form. It opens
// without a test, so it must stay behind the caller's check on version and amounts.
void TNFeW::GerarDetProdCombICMS(int i) {
    const TICMSComb& c = NFe.Det[i].Prod.comb.ICMS;
    Gerador.wGrupo("ICMSComb", "L109");
    Gerador.wCampo(tcDe2, "L110", "vBCICMS", 1, 15, 1, c.vBCICMS, "BC do ICMS");
    Gerador.wCampo(tcDe2, "L111", "vICMS", 1, 15, 1, c.vICMS, "Valor do ICMS");
    Gerador.wCampo(tcDe2, "L112", "vBCICMSST", 1, 15, 1, c.vBCICMSST, "BC do ICMS ST retido");
    Gerador.wCampo(tcDe2, "L113", "vICMSST", 1, 15, 1, c.vICMSST, "Valor do ICMS Substituição Tributaria");
    Gerador.wGrupo("/ICMSComb");
}

// Writes the substitution amounts owed to the state of destination, or nothing when neither the
// base nor the tax is positive.
void TNFeW::GerarDetProdCombICMSInter(int i) {
    const TICMSInter& c = NFe.Det[i].Prod.comb.ICMSInter;
    if (!Positivo(c.vBCICMSSTDest) && !Positivo(c.vICMSSTDest)) return;
    Gerador.wGrupo("ICMSInter", "L114");
    Gerador.wCampo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, c.vBCICMSSTDest,
                   "BC do ICMS ST da UF de destino");
    Gerador.wCampo(tcDe2, "L116", "vICMSSTDest", 1, 15, 1, c.vICMSSTDest,
                   "Valor do ICMS Substituição Tributaria da UF de Destino");
    Gerador.wGrupo("/ICMSInter");
}

void TNFeW::GerarDetProdCombICMSCons(int i) {
    const TICMSCons& c = NFe.Det[i].Prod.comb.ICMSCons;
    // Unlike ICMSInter, this group also opens for a filled state with both amounts at zero,
    // because in this branch it is the one place where the state of consumption is written.
    // Amounts without a state open it too, and the blank state then goes through the check below.
    if (!Positivo(c.vBCICMSSTCons) && !Positivo(c.vICMSSTCons) && Trim(c.UFcons).empty()) return;
    Gerador.wGrupo("ICMSCons", "L117");
    Gerador.wCampo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, c.vBCICMSSTCons,
                   "Valor do ICMS ST da UF de consumo");
    Gerador.wCampo(tcDe2, "L119", "vICMSSTCons", 1, 15, 1, c.vICMSSTCons,
                   "Valor do ICMS Substituição Tributaria da UF de Consumo");
    const std::string descUF = "Sigla da UF de consumo";
    Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, descUF);
    if (!UFSiglaValida(c.UFcons)) Gerador.wAlerta("L120", "UFcons", descUF, kInvalido);
    Gerador.wGrupo("/ICMSCons");
}

}  // namespace pdv

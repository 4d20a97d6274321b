// TNFeW: the groups that close infNFe: totals, transport, billing, payments,
// additional information, export, purchase and sugar-cane supply.
#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/estados_uf.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_model/pcn_nfe_w_linhas.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;
using namespace nfew;

// Used for the UF fields of the carrier, the vehicle and the trailers, and again in their alerts,
// so that field and alert carry the same text.
constexpr const char* kDescUF = "Sigla da UF";
constexpr const char* kDescServ =
    "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço";
constexpr const char* kDescRNTC = "Registro Nacional de Transportador de Carga (ANTT)";

}  // namespace

// ICMSTot is written for any document; ISSQNtot and retTrib appear when one of the amounts tested
// for them is positive. Nothing is added up here: the figures are taken from NFe.Total as they
// stand, so they must be filled in before the call. Elements come out in call order and the NF-e
// schema fixes their sequence, which is why the version-dependent fields sit between the fixed
// ones and not at the end.
void TNFeW::GerarTotal() {
    const TICMSTot& t = NFe.Total.ICMSTot;
    // Fixes the format of the money fields, two decimals and a size of 1 to 15, so a call gives
    // just ID, tag, amount, occurrence and description. An occurrence of 1 marks a required field,
    // 0 an optional one.
    auto valor = [this](const char* id, const char* tag, const Currency& v, int occ, const char* desc) {
        Gerador.wCampo(tcDe2, id, tag, 1, 15, occ, v, desc);
    };
    Gerador.wGrupo("total", "W01");
    Gerador.wGrupo("ICMSTot", "W02");
    valor("W03", "vBC", t.vBC, 1, "Valor da BC do ICMS");
    valor("W04", "vICMS", t.vICMS, 1, "Valor do ICMS");
    // Versions are compared in hundredths, so 310 stands for layout 3.10. A 3.10 document gets the
    // fields of this block but not vFCP below, while a 4.00 document gets both.
    if (Desde(310)) {
        valor("W04a", "vICMSDeson", t.vICMSDeson, 1, "Valor do ICMS Desoneração");
        valor("W04c", "vFCPUFDest", t.vFCPUFDest, 0, "Valor do ICMS");
        valor("W04e", "vICMSUFDest", t.vICMSUFDest, 0, "Valor do ICMS");
        valor("W04g", "vICMSUFRemet", t.vICMSUFRemet, 0, "Valor do ICMS");
    }
    if (Desde(400))
        valor("W04h", "vFCP", t.vFCP, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    valor("W05", "vBCST", t.vBCST, 1, "Valor da BC do ICMS ST");
    valor("W06", "vST", t.vST, 1, "Valor TOTAL Icms substituição Tributária");
    if (Desde(400)) {
        valor("W06a", "vFCPST", t.vFCPST, 1, "Valor do FCP retido por Substituição Tributária");
        valor("W06b", "vFCPSTRet", t.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
    }
    valor("W07", "vProd", t.vProd, 1, "Valor Total Bruto dos Produtos ou Serviços");
    valor("W08", "vFrete", t.vFrete, 1, "Valor Total do Frete");
    valor("W09", "vSeg", t.vSeg, 1, "Valor Total do Seguro");
    valor("W10", "vDesc", t.vDesc, 1, "Valor do desconto");
    valor("W11", "vII", t.vII, 1, "Valor do Imposto de Importação");
    valor("W12", "vIPI", t.vIPI, 1, "Valor do Imposto sobre Produtos Industrializados");
    if (Desde(400)) valor("W12a", "vIPIDevol", t.vIPIDevol, 1, "Valor do IPI Devolvido");
    valor("W13", "vPIS", t.vPIS, 1, "Valor do PIS");
    valor("W14", "vCOFINS", t.vCOFINS, 1, "Valor do COFINS");
    valor("W15", "vOutro", t.vOutro, 1, "Outras Despesas Acessórias");
    valor("W16", "vNF", t.vNF, 1, "Valor Total do DF-e");
    valor("W16a", "vTotTrib", t.vTotTrib, 0, "Valor Aproximado Total de Tributos");
    Gerador.wGrupo("/ICMSTot");

    const TISSQNtot& s = NFe.Total.ISSQNtot;
    // Five amounts decide whether the group exists. The deductions, discounts and vISSRet further
    // down take no part in the test: they are written when the group is open for one of these
    // five, and do not open it themselves.
    if (Positivo(s.vServ) || Positivo(s.vBC) || Positivo(s.vISS) || Positivo(s.vPIS) || Positivo(s.vCOFINS)) {
        Gerador.wGrupo("ISSQNtot", "W17");
        valor("W18", "vServ", s.vServ, 0, kDescServ);
        valor("W19", "vBC", s.vBC, 0, "Valor da BC do ICMS");
        valor("W20", "vISS", s.vISS, 0, "Valor do Imposto sobre Serviço");
        valor("W21", "vPIS", s.vPIS, 0, "Valor do PIS");
        valor("W22", "vCOFINS", s.vCOFINS, 0, "Valor do COFINS");
        if (Desde(310)) {
            // The one field of this group with occurrence 1: from 3.10 on, a document with service
            // totals needs its dCompet filled in.
            Gerador.wCampo(tcDat, "W22a", "dCompet", 10, 10, 1, s.dCompet, "Data da Prestação do Serviço");
            valor("W22b", "vDeducao", s.vDeducao, 0, "Valor da Dedução");
            valor("W22c", "vOutro", s.vOutro, 0, "Valor Outras Deduções");
            valor("W22d", "vDescIncond", s.vDescIncond, 0, "Valor Desconto Incondicionado");
            valor("W22e", "vDescCond", s.vDescCond, 0, "Valor Desconto Condicionado");
            valor("W22f", "vISSRet", s.vISSRet, 0, "Valor Retenção ISS");
            // RTISSNenhum means that no special regime applies, so the element is left out and the
            // value is not converted to text.
            if (s.cRegTrib != TpcnRegTribISSQN::RTISSNenhum)
                Gerador.wCampo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNParaTexto(s.cRegTrib),
                               "Código do Regime Especial de Tributação");
        }
        Gerador.wGrupo("/ISSQNtot");
    }

    const TretTrib& r = NFe.Total.retTrib;
    // All seven amounts of the group take part in this test, so a single positive one, say vIRRF =
    // 15.00, is enough to open it. The fields are optional, so the others need not be filled in.
    if (Positivo(r.vRetPIS) || Positivo(r.vRetCOFINS) || Positivo(r.vRetCSLL) || Positivo(r.vBCIRRF) ||
        Positivo(r.vIRRF) || Positivo(r.vBCRetPrev) || Positivo(r.vRetPrev)) {
        Gerador.wGrupo("retTrib", "W23");
        valor("W24", "vRetPIS", r.vRetPIS, 0, "Valor Retido do PIS");
        valor("W25", "vRetCOFINS", r.vRetCOFINS, 0, "Valor Retido do COFINS");
        valor("W26", "vRetCSLL", r.vRetCSLL, 0, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
        valor("W27", "vBCIRRF", r.vBCIRRF, 0, "Base de Cálculo do IRRF");
        valor("W28", "vIRRF", r.vIRRF, 0, "Valor do Imposto de Renda Retido na Fonte");
        valor("W29", "vBCRetPrev", r.vBCRetPrev, 0, "Base de Cálculo da Retenção da Previdência Social");
        valor("W30", "vRetPrev", r.vRetPrev, 0, "Valor da Retenção da Previdência Social");
        Gerador.wGrupo("/retTrib");
    }
    Gerador.wGrupo("/total");
}

// The group and modFrete are written even when there is no other transport data. The helpers
// called here decide for themselves whether they have something to write and open and close their
// own groups, so they must run between the opening and closing of transp. Their order is the
// element order: vagao and balsa belong after the trailers and before the volumes.
void TNFeW::GerarTransp() {
    const TTransp& t = NFe.Transp;
    Gerador.wGrupo("transp", "X01");
    Gerador.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteParaTexto(t.modFrete),
                   "Modalidade do Frete");
    GerarTranspTransporta();
    GerarTranspRetTransp();
    GerarTranspVeicTransp();
    GerarTranspReboque();
    Gerador.wCampo(tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
    Gerador.wCampo(tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
    GerarTranspVol();
    Gerador.wGrupo("/transp");
}

// Fields holding just blanks count as empty, and with all six empty no group is written. One
// filled field is enough to open it, since the fields inside are optional.
void TNFeW::GerarTranspTransporta() {
    const TTransporta& t = NFe.Transp.Transporta;
    if (Trim(t.CNPJCPF).empty() && Trim(t.xNome).empty() && Trim(t.IE).empty() && Trim(t.xEnder).empty() &&
        Trim(t.xMun).empty() && Trim(t.UF).empty())
        return;
    Gerador.wGrupo("transporta", "X03");
    // One string holds either a CNPJ or a CPF, so both IDs are handed over. The test keeps a
    // carrier known just by name or address from reaching the document field with a blank number.
    if (!Trim(t.CNPJCPF).empty()) Gerador.wCampoCNPJCPF("X04", "X05", t.CNPJCPF);
    Gerador.wCampo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
    const std::string descIE = "Inscrição Estadual";
    // The word ISENTO marks an exempt carrier and must survive as it is, because extracting digits
    // from it would leave nothing. Other values lose their punctuation: 123.456.789 becomes
    // 123456789. The comparison is case-sensitive, so the word has to be in capitals.
    Gerador.wCampo(tcStr, "X07", "IE", 2, 14, 0,
                   Trim(t.IE) == "ISENTO" ? std::string("ISENTO") : ExtrairDigitos(t.IE), descIE);
    // The check needs the UF as well as the number, because the rules for state registrations
    // differ from state to state. It depends on an option and raises an alert after the field has
    // been written; it does not hold the field back.
    if (Opcoes.ValidarInscricoes && !t.IE.empty() && !InscricaoEstadualValida(t.IE, t.UF))
        Gerador.wAlerta("X07", "IE", descIE, kInvalido);
    Gerador.wCampo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
    Gerador.wCampo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
    // The UF is optional for a carrier, so a blank one skips both the field and its check. For the
    // vehicle and the trailers it is required and checked without this test.
    if (!Trim(t.UF).empty()) {
        Gerador.wCampo(tcStr, "X10", "UF", 1, 2, 0, t.UF, kDescUF);
        if (!UFSiglaValida(t.UF)) Gerador.wAlerta("X10", "UF", kDescUF, kInvalido);
    }
    Gerador.wGrupo("/transporta");
}

// One filled value opens the group, and then all six fields are written as required. A record with
// just vServ = 100.00 therefore also sends its zero amounts, its CFOP and its municipality code,
// so the caller should fill in the retention as a whole. A cMunFG of zero or less counts as not
// given.
void TNFeW::GerarTranspRetTransp() {
    const TretTransp& r = NFe.Transp.retTransp;
    if (!Positivo(r.vServ) && !Positivo(r.vBCRet) && !Positivo(r.pICMSRet) && !Positivo(r.vICMSRet) &&
        Trim(r.CFOP).empty() && r.cMunFG <= 0)
        return;
    Gerador.wGrupo("retTransp", "X11");
    Gerador.wCampo(tcDe2, "X12", "vServ", 1, 15, 1, r.vServ, kDescServ);
    Gerador.wCampo(tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
    Gerador.wCampo(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
    Gerador.wCampo(tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
    // Stored codes may carry a dot: 5.353 is reduced to 5353, which fits the fixed length of four.
    Gerador.wCampo(tcEsp, "X16", "CFOP", 4, 4, 1, ExtrairDigitos(r.CFOP), "CFOP");
    const std::string descMunFG = "Código do Município FG";
    Gerador.wCampo(tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), descMunFG);
    if (!CodigoMunicipioValido(r.cMunFG)) Gerador.wAlerta("X17", "cMunFG", descMunFG, kInvalido);
    Gerador.wGrupo("/retTransp");
}

// Any of the three values opens the group, but placa and UF are then required and RNTC stays
// optional. An RNTC on its own thus leads to a required plate and a UF check on blank values.
void TNFeW::GerarTranspVeicTransp() {
    const TveicTransp& v = NFe.Transp.veicTransp;
    if (Trim(v.placa).empty() && Trim(v.UF).empty() && Trim(v.RNTC).empty()) return;
    Gerador.wGrupo("veicTransp", "X18");
    Gerador.wCampo(tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
    Gerador.wCampo(tcStr, "X20", "UF", 2, 2, 1, v.UF, kDescUF);
    if (!UFSiglaValida(v.UF)) Gerador.wAlerta("X20", "UF", kDescUF, kInvalido);
    Gerador.wCampo(tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC, kDescRNTC);
    Gerador.wGrupo("/veicTransp");
}

// Unlike the vehicle, a trailer is not tested for content: an item in the list gets its group,
// even a blank one, so callers should add an item just when there is a trailer. The count is
// compared with 5 beforehand, but the loop does not stop there and writes the remaining items too.
void TNFeW::GerarTranspReboque() {
    const TreboqueCollection& lista = NFe.Transp.Reboque;
    AlertaOcorrencias(lista.Count(), 5, "X22", "reboque", "Reboque");
    for (const TreboqueCollectionItem& r : lista) {
        Gerador.wGrupo("reboque", "X22");
        Gerador.wCampo(tcStr, "X23", "placa", 6, 7, 1, r.placa, "Placa do Veículo");
        Gerador.wCampo(tcStr, "X24", "UF", 2, 2, 1, r.UF, kDescUF);
        if (!UFSiglaValida(r.UF)) Gerador.wAlerta("X24", "UF", kDescUF, kInvalido);
        Gerador.wCampo(tcStr, "X25", "RNTC", 1, 20, 0, r.RNTC, kDescRNTC);
        Gerador.wGrupo("/reboque");
    }
}

// Seals belong to their volume, so their loop runs before vol is closed. An empty list of volumes
// or seals writes no group. Weights use tcDe3, not the tcDe2 of the money fields, and qVol is the
// one required field of a volume.
void TNFeW::GerarTranspVol() {
    for (const TVolCollectionItem& v : NFe.Transp.Vol) {
        Gerador.wGrupo("vol", "X26");
        Gerador.wCampo(tcInt, "X27", "qVol", 1, 15, 1, v.qVol, "Quantidade de volumes transportados");
        Gerador.wCampo(tcStr, "X28", "esp", 1, 60, 0, v.esp, "Espécie dos volumes transportados");
        Gerador.wCampo(tcStr, "X29", "marca", 1, 60, 0, v.marca, "Marca dos volumes transportados");
        Gerador.wCampo(tcStr, "X30", "nVol", 1, 60, 0, v.nVol, "Numeração dos volumes transportados");
        Gerador.wCampo(tcDe3, "X31", "pesoL", 1, 15, 0, v.pesoL, "Peso Líquido (em kg)");
        Gerador.wCampo(tcDe3, "X32", "pesoB", 1, 15, 0, v.pesoB, "Peso Bruto (em kg)");
        for (const TLacresCollectionItem& l : v.Lacres) {
            Gerador.wGrupo("lacres", "X33");
            Gerador.wCampo(tcStr, "X34", "nLacre", 1, 60, 1, l.nLacre, "Número dos Lacres");
            Gerador.wGrupo("/lacres");
        }
        Gerador.wGrupo("/vol");
    }
}

// The invoice and its installments are independent: either one opens cobr. A document with
// installments and no invoice data gets cobr with dup groups and no fat.
void TNFeW::GerarCobr() {
    const TFat& f = NFe.Cobr.Fat;
    const bool temFat = !Trim(f.nFat).empty() || Positivo(f.vOrig) || Positivo(f.vDesc) || Positivo(f.vLiq);
    const TDupCollection& dups = NFe.Cobr.Dup;
    if (!temFat && dups.Empty()) return;
    Gerador.wGrupo("cobr", "Y01");
    if (temFat) {
        // The four invoice fields become required just when the option is set and the layout is
        // 4.00 or later. With the option off they stay optional in any version.
        const int occ = Opcoes.CamposFatObrigatorios && Desde(400) ? 1 : 0;
        Gerador.wGrupo("fat", "Y02");
        Gerador.wCampo(tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, "Número da fatura");
        Gerador.wCampo(tcDe2, "Y04", "vOrig", 1, 15, occ, f.vOrig, "Valor Original da Fatura");
        Gerador.wCampo(tcDe2, "Y05", "vDesc", 1, 15, occ, f.vDesc, "Valor do desconto");
        Gerador.wCampo(tcDe2, "Y06", "vLiq", 1, 15, occ, f.vLiq, "Valor Líquido da Fatura");
        Gerador.wGrupo("/fat");
    }
    // Separate from the value used for the invoice above, as it ignores the option: from 4.00 on,
    // nDup and dVenc are required for each installment. vDup is required in any version.
    const int occ = Desde(400) ? 1 : 0;
    for (const TDupCollectionItem& d : dups) {
        Gerador.wGrupo("dup", "Y07");
        Gerador.wCampo(tcStr, "Y08", "nDup", 1, 60, occ, d.nDup, "Número da duplicata");
        Gerador.wCampo(tcDat, "Y09", "dVenc", 10, 10, occ, d.dVenc, "Data de vencimento");
        Gerador.wCampo(tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
        Gerador.wGrupo("/dup");
    }
    // By this point the loop has written all the installments, so the limit of 120 does not
    // shorten the list.
    AlertaOcorrencias(dups.Count(), 120, "Y07", "dup", "Numero do item");
    Gerador.wGrupo("/cobr");
}

// The payment list has two shapes. From 4.00 on, a single pag holds one detPag per payment; before
// that, each payment is a pag of its own. Two payments give one pag with two detPag in 4.00, and
// two pag groups in 3.10. In the newer shape pag is opened even when the list is empty; in the
// older one an empty list writes nothing.
void TNFeW::GerarPag() {
    const TpagCollection& lista = NFe.pag;
    // The part common to both shapes. It opens no group for the payment itself, so the caller must
    // already have opened detPag or pag. The card data comes last, after tPag and vPag.
    auto pagamento = [this](const TpagCollectionItem& p) {
        Gerador.wCampo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoParaTexto(p.tPag), "Forma de Pagamento");
        Gerador.wCampo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
        GerarPagCard(p);
    };
    if (Desde(400)) {
        Gerador.wGrupo("pag", "YA01");
        for (const TpagCollectionItem& p : lista) {
            Gerador.wGrupo("detPag", "YA01a");
            Gerador.wCampo(tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoParaTexto(p.indPag),
                           "Indicador da forma de pagamento");
            pagamento(p);
            Gerador.wGrupo("/detPag");
        }
        // The change belongs to the list and not to a payment, so it is written once, after the
        // last detPag. The older shape has no place for it and leaves it out.
        Gerador.wCampo(tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento");
        Gerador.wGrupo("/pag");
    } else {
        for (const TpagCollectionItem& p : lista) {
            Gerador.wGrupo("pag", "YA01");
            pagamento(p);
            Gerador.wGrupo("/pag");
        }
    }
    // Counts payments, not groups, so the same limit of 100 serves both shapes.
    AlertaOcorrencias(lista.Count(), 100, "YA01", "pag", "");
}

// Called for each payment, whatever its form. Credit and debit cards go on; for other forms the
// method returns, and card data filled in by mistake is not written.
void TNFeW::GerarPagCard(const TpagCollectionItem& p) {
    if (p.tPag != TpcnFormaPagamento::fpCartaoCredito && p.tPag != TpcnFormaPagamento::fpCartaoDebito) return;
    // Either a CNPJ or a known integration type justifies the group. With neither, the payment
    // stays without card, even if cAut or tBand has a value.
    if (p.CNPJ.empty() && p.tpIntegra == TtpIntegra::tiNaoInformado) return;
    Gerador.wGrupo("card", "YA04");
    Gerador.wCampo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraParaTexto(p.tpIntegra),
                   "Tipo de Integração para pagamento");
    // Brand and authorization go with the CNPJ: without it they are left out, and the group holds
    // just tpIntegra.
    if (!p.CNPJ.empty()) {
        Gerador.wCampo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
        Gerador.wCampo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaTexto(p.tBand),
                       "Bandeira da Operadora de Cartão");
        Gerador.wCampo(tcStr, "YA07", "cAut", 1, 20, 0, p.cAut, "Número da Autorização");
    }
    Gerador.wGrupo("/card");
}

// Two texts and three lists share this group, and one non-blank text or one list item is enough to
// open it. The order below, texts, taxpayer observations, tax authority observations, processes,
// is the element order.
void TNFeW::GerarInfAdic() {
    const TInfAdic& a = NFe.InfAdic;
    if (Trim(a.infAdFisco).empty() && Trim(a.infCpl).empty() && a.obsCont.Empty() && a.obsFisco.Empty() &&
        a.procRef.Empty())
        return;
    Gerador.wGrupo("infAdic", "Z01");
    Gerador.wCampo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
                   "Informações adicionais de interesse do Fisco");
    Gerador.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
                   "Informações complementares de interesse do contribuinte");

    // The observation's name goes into an attribute: escaped, so that it
    // parses back as given. Its checks are on the text itself.
    auto observacao = [this](const char* grupo, const char* idGrupo, const char* idCampo, const char* idTexto,
                             const std::string& xCampo, const std::string& xTexto) {
        // The attribute is part of the string that opens the group, while the closing call below
        // needs the bare name. That is why grupo comes in on its own and the attribute is joined
        // to it here.
        Gerador.wGrupo(std::string(grupo) + " xCampo=\"" + EscaparXML(xCampo) + "\"", idGrupo);
        const std::string desc = "Identificação do Campo";
        // The name does not pass through wCampo, which receives length limits and occurrence for
        // ordinary fields, so both limits are tested by hand. At most one of the two alerts is
        // raised, since an empty name cannot exceed 20.
        if (TamanhoTexto(Trim(xCampo)) > 20)
            Gerador.wAlerta(idCampo, "xCampo", desc, "Tamanho maior que o máximo permitido");
        if (Trim(xCampo).empty()) Gerador.wAlerta(idCampo, "xCampo", desc, "Nenhum valor informado");
        Gerador.wCampo(tcStr, idTexto, "xTexto", 1, 60, 1, xTexto, "Conteúdo do Campo");
        Gerador.wGrupo(std::string("/") + grupo);
    };
    AlertaOcorrencias(a.obsCont.Count(), 10, "Z04", "obsCont", "Observações de interesse do contribuite");
    for (const TobsContCollectionItem& o : a.obsCont)
        observacao("obsCont", "Z04", "Z05", "Z06", o.xCampo, o.xTexto);
    AlertaOcorrencias(a.obsFisco.Count(), 10, "Z07", "obsFisco", "Observações de interesse do fisco");
    // The name is trimmed here before it becomes the attribute, whereas for obsCont it goes in as
    // stored, with any surrounding blanks.
    for (const TobsFiscoCollectionItem& o : a.obsFisco)
        observacao("obsFisco", "Z07", "Z08", "Z09", Trim(o.xCampo), o.xTexto);

    for (const TprocRefCollectionItem& p : a.procRef) {
        Gerador.wGrupo("procRef", "Z10");
        Gerador.wCampo(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc,
                       "Identificador do processo ou ato concessório");
        Gerador.wCampo(tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoParaTexto(p.indProc),
                       "Indicador da origem do processo");
        Gerador.wGrupo("/procRef");
    }
    Gerador.wGrupo("/infAdic");
}

// The two branches read different members: UFembarq and xLocEmbarq before 3.10, UFSaidaPais and
// xLocExporta from 3.10 on. Data placed in the pair of the other layout is not used, so the caller
// must fill in the pair that fits the version. Both branches return before opening the group when
// they have no data, so the shared closing call at the end is reached just when exporta is open.
void TNFeW::GerarExporta() {
    const TExporta& e = NFe.exporta;
    const std::string descUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
    const std::string descLocal = "Local onde ocorrerá o embarque dos produtos";
    if (!Desde(310)) {
        // The joined text is empty just when both parts are blank. If one of them is filled in,
        // the group opens and both are required.
        if ((Trim(e.UFembarq) + Trim(e.xLocEmbarq)).empty()) return;
        Gerador.wGrupo("exporta", "ZA01");
        Gerador.wCampo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, descUF);
        if (!UFSiglaValida(e.UFembarq)) Gerador.wAlerta("ZA02", "UFEmbarq", descUF, kInvalido);
        Gerador.wCampo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq, descLocal);
    } else {
        if ((Trim(e.UFSaidaPais) + Trim(e.xLocExporta)).empty()) return;
        Gerador.wGrupo("exporta", "ZA01");
        Gerador.wCampo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, descUF);
        if (!UFSiglaValida(e.UFSaidaPais)) Gerador.wAlerta("ZA02", "UFSaidaPais", descUF, kInvalido);
        Gerador.wCampo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta, descLocal);
        // Not part of the test above: a dispatch place alone does not open the group.
        Gerador.wCampo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
    }
    Gerador.wGrupo("/exporta");
}

// Any one of the three references is enough, and the others stay optional: an order number alone
// gives a compra with xPed filled in.
void TNFeW::GerarCompra() {
    const TCompra& c = NFe.compra;
    if ((Trim(c.xNEmp) + Trim(c.xPed) + Trim(c.xCont)).empty()) return;
    Gerador.wGrupo("compra", "ZB01");
    Gerador.wCampo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
    Gerador.wCampo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    Gerador.wCampo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    Gerador.wGrupo("/compra");
}

// The harvest, the reference month and the two lists decide whether the group exists; the totals
// do not. Once it is open, the six totals are required fields, even if the lists are empty.
void TNFeW::GerarCana() {
    const TCana& c = NFe.cana;
    if (Trim(c.safra).empty() && Trim(c.ref).empty() && c.fordia.Empty() && c.deduc.Empty()) return;
    Gerador.wGrupo("cana", "ZC01");
    Gerador.wCampo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    Gerador.wCampo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    AlertaOcorrencias(c.fordia.Count(), 31, "ZC04", "forDia", "Grupo de Fornecimento diário de cana");
    for (const TForDiaCollectionItem& f : c.fordia) {
        // The day travels as an attribute inside the opening string, and the closing call uses the
        // bare name. A number turned into text needs no escaping, unlike the names of the
        // observations.
        Gerador.wGrupo("forDia dia=\"" + std::to_string(f.dia) + "\"", "ZC04");
        Gerador.wCampo(tcDe10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade");
        Gerador.wGrupo("/forDia");
    }
    // The quantities are not summed from the daily items, nor are vTotDed and vLiqFor worked out
    // from the deductions below. They are written as filled in, so the caller must have them agree
    // with the lists.
    Gerador.wCampo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
    Gerador.wCampo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
    Gerador.wCampo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
    AlertaOcorrencias(c.deduc.Count(), 10, "ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições");
    for (const TDeducCollectionItem& d : c.deduc) {
        Gerador.wGrupo("deduc", "ZC10");
        Gerador.wCampo(tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
        Gerador.wCampo(tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução");
        Gerador.wGrupo("/deduc");
    }
    Gerador.wCampo(tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
    Gerador.wCampo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
    Gerador.wCampo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
    Gerador.wGrupo("/cana");
}

}  // namespace pdv

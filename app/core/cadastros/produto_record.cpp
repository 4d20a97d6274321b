#include "app/core/cadastros/produto_record.h"

#include "app/core/cadastros/ibpt_record.h"
#include "app/core/dados/datamodule_conexao.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

std::string Texto(const TDataSet& q, const char* campo) { return Trim(q.FieldByName(campo).AsString()); }

// The columns both loaders name alike: the product row's own.
void CamposDoProduto(TProdutoRecord& r, const TDataSet& q) {
    r.Id = q.FieldByName("ID_PRODUTO").AsInteger();
    r.Ativo = Texto(q, "ATIVO") == "S";
    r.Descricao = Texto(q, "DESCRICAO");
    r.CodigoBrivo = Texto(q, "CodigoBrivo");
    r.GTIN = Texto(q, "GTIN");
    r.NCM = ExtrairDigitos(Texto(q, "NCM"));
    r.Unidade = Texto(q, "UND");
    r.ValorVenda = q.FieldByName("VL_UNITARIO").AsDecimal10();
    r.PermiteVendaFracionado = Texto(q, "PERMITE_FRACIONAR") == "S";
}

// The PIS/COFINS definition, by the column names of each loader's statement.
void CamposPisCofins(TProdutoRecord& r, const TDataSet& q, const char* cstPis, const char* pis,
                     const char* cstCofins, const char* cofins) {
    r.PisCST = Texto(q, cstPis);
    r.PisAliquota = q.FieldByName(pis).AsCurrency();
    r.CofinsCST = Texto(q, cstCofins);
    r.CofinsAliquota = q.FieldByName(cofins).AsCurrency();
}

void CopiarIbpt(TProdutoRecord& r, const TIBPTRecord& ibpt) {
    r.INALiqFederal = ibpt.ALiquotaFederal;
    r.INALiqEstadual = ibpt.AliquotaEstadual;
    r.INALiqMunicipal = ibpt.AliquotaMunicipal;
}

}  // namespace

void TProdutoRecord::GetProdutoByCodigoBrivo(std::string_view codigo, bool simplesNacional) {
    Clear();
    TdtmConnection& dtm = *dtmConnection;
    if (!dtm.AbreTabelasAux(codigo, true)) throw EProdutoRecord("Código do produto não encontrado!");
    CamposDoProduto(*this, dtm.QSelect);
    CEST = Texto(dtm.QClassFiscal, "CEST");
    ExTipi = Texto(dtm.QClassFiscal, "EXTipi");

    // AbreTabelasAux orders the definition rows by their keys: the first is the one used.
    const TQuery& icms = dtm.QBaseIcms;
    CFOP = icms.FieldByName("CFOP_DEFAULT").AsInteger();
    Origem = 0;
    CST_CSOSN = Texto(icms, simplesNacional ? "CSOSN" : "Cod_Situacao_Tributaria");
    ICMSAliquota = icms.FieldByName("ALIQ_ICMS").AsCurrency();

    CamposPisCofins(*this, dtm.QBasePis, "CSTPIS", "PIS", "CSTCOFINS", "COFINS");

    // A fiscal class without an exception reads as empty and finds the row
    // whose EXTIPI is ''. The look-up came with the product unless the
    // statement's keys differ from these.
    TIBPTRecord ibpt;
    if (dtm.IbptLidoPara(NCM, ExTipi))
        ibpt.CarregarDe(dtm.QIbpt, Origem);
    else
        ibpt.GetIbptById(NCM, ExTipi, Origem);
    if (ibpt.NCM.empty())
        throw EProdutoRecord("NCM do produto " + CodigoBrivo + " sem correspondente no IBPT!");
    CopiarIbpt(*this, ibpt);
}

void TProdutoRecord::GetProdutoById(std::string_view id) {
    Clear();
    TdtmConnection& dtm = *dtmConnection;
    const std::string tipoLanc = dtm.GetIdTipoLanc();
    TQuery q(dtm.ADConexaoBD);
    // The id is compared as text ("7" finds 7, "07" and "7x" find nothing);
    // the numeric comparison before it only lets the key's index find the row.
    q.SetSQL(
        "select p.CodigoPalm as ID_PRODUTO, p.Codigo as CodigoBrivo, p.Referencia, left(p.Ativo, 1) as "
        "ATIVO, "
        "p.descricao as DESCRICAO, p.codigobarras as GTIN, p.NCM, c.CEST, c.EXTipi, p.unidade as UND, "
        "p.precoVenda as VL_UNITARIO, 5403 as CFOP, 0 as ORIGEM, '102' as CST, p.icmss as ICMS_ALIQUOTA, "
        "p.icmse as SN_ALIQCREDITO, b.CSTPIS as ID_CSTPIS, b.PIS as PIS_ALIQUOTA, "
        "b.CSTCOFINS as ID_CSTCOFINS, b.COFINS as COFINS_ALIQUOTA, 'S' as PERMITE_FRACIONAR "
        "from produto p left join classfiscal c on p.classfiscal = c.codigo "
        "left join basepiscofins_itens b on b.ID_Pai = p.DefinicaoPisCofins and b.TipoLanc = :TIPOLANC "
        "and b.TipoPessoa = 'C' "
        "where p.CodigoPalm = :ID and cast(p.CodigoPalm as char) = :ID order by b.ID limit 1");
    q.ParamByName("TIPOLANC") = tipoLanc;
    q.ParamByName("ID") = std::string(id);
    q.Open();
    if (q.IsEmpty()) throw EProdutoRecord("Código do produto não encontrado!");
    CamposDoProduto(*this, q);
    CEST = Texto(q, "CEST");
    ExTipi = Texto(q, "EXTipi");
    CFOP = q.FieldByName("CFOP").AsInteger();
    Origem = q.FieldByName("ORIGEM").AsInteger();
    CST_CSOSN = Texto(q, "CST");
    ICMSAliquota = q.FieldByName("ICMS_ALIQUOTA").AsCurrency();
    CamposPisCofins(*this, q, "ID_CSTPIS", "PIS_ALIQUOTA", "ID_CSTCOFINS", "COFINS_ALIQUOTA");

    TIBPTRecord ibpt;
    ibpt.GetIbptById(NCM, ExTipi, Origem);
    if (!ibpt.NCM.empty()) CopiarIbpt(*this, ibpt);
}

bool TProdutoRecord::IsTributado() const {
    if (ICMSAliquota <= Currency(0)) return false;
    const long long cst = TextoParaInteiroOuErro(CST_CSOSN);
    return cst == 0 || cst == 20;
}

}  // namespace pdv

/*
 * Supplies the read-only lookups of the program: fixed reference tables read whole in a set order,
 * and two text searches, over people and over products. Each query is bound to a provider built on
 * the one connection the constructor receives, and the object then publishes itself through a
 * global pointer until it is destroyed. The two searches take their text from :PESQUISA and
 * compare it with LIKE as it comes, so the caller has to supply any % wildcards. A separate helper
 * adds a combined city and state column to a city dataset that the caller already has.
 */
#include "app/core/dados/datamodule_buscas.h"

#include "app/core/venda/repositorio_venda.h"

namespace pdv {

// Null until a TdtmBuscas finishes its constructor, and null again once the instance it points to
// is destroyed. It does not own the object.
TdtmBuscas* dtmBuscas = nullptr;

namespace {

// Each joined part is COALESCEd: with one NULL part CONCAT gives NULL, and
// a customer without a nickname would never be found.
const char* const kBuscaPessoa =
    "select cp.CodigoPalm as ID_PESSOA, cp.cnpj as CNPJ_CPF, cp.NOME, "
    "case when cp.Ativo = 'True' then 'S' else 'N' end as ATIVO, cp.TipoPessoa as TIPO_PESSOA, "
    "cp.fone1 as FONE, concat(coalesce(cp.tipologr, ''), ' ', coalesce(cp.logradouro, '')) as ENDERECO, "
    "cp.logrnumero as NUMERO, cp.logrcomplemento as COMPLEMENTO, cp.bairro as BAIRRO, cp.CEP, cp.EMAIL, "
    "cp.cidade as CIDADE, cp.Codigo as CodigoBrivo, cp.municipio as CIDADE_IBGE, cp.UF "
    "from cp where cp.Ativo = 'True' and concat(coalesce(cp.Codigo, ''), '|', coalesce(cp.NOME, ''), '|', "
    "coalesce(cp.Apelido, ''), '|', coalesce(cp.cnpj, '')) like :PESQUISA";

// The '|' between the parts keeps a match from running across two fields: code 12 and reference 34
// give "12|34|...", which %1234% does not find. The left join keeps a product whose classfiscal
// has no row in classfiscal; its EXTIPI and CEST are then NULL.
const char* const kBuscaProduto =
    "select p.CodigoPalm as ID_PRODUTO, p.Codigo as CodigoBrivo, p.Referencia, p.codigobarras as GTIN, "
    "p.descricao as DESCRICAO, left(p.Ativo, 1) as ATIVO, 'S' as PERMITE_FRACIONAR, p.unidade as UND, "
    "p.precoVenda as VL_UNITARIO, p.NCM, c.EXTipi as EXTIPI, c.CEST, 5403 as CFOP, 0 as ORIGEM, "
    "'102' as CST, p.icmss as ICMS_ALIQUOTA, p.icmse as SN_ALIQCREDITO, '99' as ID_CSTPIS, "
    "0 as PIS_ALIQUOTA, '99' as ID_CSTCOFINS, 0 as COFINS_ALIQUOTA "
    "from produto p left join classfiscal c on c.codigo = p.classfiscal "
    "where p.Ativo = 'Sim' and p.TipoItem = 'M' and p.ExibirMaterialTelaVendas = 'Sim' "
    "and p.ControlaEstoque = 'Sim' and concat(coalesce(p.Codigo, ''), '|', coalesce(p.Referencia, ''), '|', "
    "coalesce(p.descricao, ''), '|', coalesce(p.codigobarras, '')) like :PESQUISA order by p.descricao";

}  // namespace

// POS_NOME coalesces the description, so a terminal without one still gets a name, "123 - " for
// serial number 123.
TdtmBuscas::TdtmBuscas(TdtmConnection& c)
    : dspCidade(c.ADConexaoBD, "dspCidade", "select * from TB_CIDADE order by DESCRICAO"),
      dspUF(c.ADConexaoBD, "dspUF", "select * from TB_UF order by ID_UF"),
      dspCRT(c.ADConexaoBD, "dspCRT", "select * from TB_CRT order by ID_CRT"),
      dspCFOP(c.ADConexaoBD, "dspCFOP",
              "select cast(c.CFOP as char(4)) as CFOP, c.DESCRICAO from TB_CFOP c order by c.CFOP"),
      dspOrigem(c.ADConexaoBD, "dspOrigem", "select * from TB_ORIGEM order by ID_ORIGEM"),
      dspCST(c.ADConexaoBD, "dspCST", "select * from TB_CST order by ID_CST"),
      dspCstPis(c.ADConexaoBD, "dspCstPis", "select * from TB_CSTPIS order by ID_CSTPIS"),
      dspCstCofins(c.ADConexaoBD, "dspCstCofins", "select * from TB_CSTCOFINS order by ID_CSTCOFINS"),
      dspUnidade(c.ADConexaoBD, "dspUnidade", "select * from TB_UNIDADE order by ID_UNIDADE"),
      dspInutilizacao(c.ADConexaoBD, "dspInutilizacao", TRepositorioVenda::kSqlInutilizacoes),
      dspFormasPagto(c.ADConexaoBD, "dspFormasPagto", "select * from TB_FORMA_PAGAMENTO order by TIPO"),
      dspIBPT(c.ADConexaoBD, "dspIBPT",
              "select ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL, "
              "CEST "
              "from TB_IBPT order by ID_CODIGO, EXTIPI, TIPO"),
      dspCEST(c.ADConexaoBD, "dspCEST", "select CEST, NCM, DESCRICAO from TB_CEST order by CEST, NCM"),
      dspPOS(
          c.ADConexaoBD, "dspPOS",
          "select ID_POS, NUMERO_SERIE, DESCRICAO, concat(NUMERO_SERIE, ' - ', coalesce(DESCRICAO, '')) as "
          "POS_NOME from TB_POS order by NUMERO_SERIE"),
      dspPessoa(c.ADConexaoBD, "dspPessoa", kBuscaPessoa),
      dspProduto(c.ADConexaoBD, "dspProduto", kBuscaProduto) {
    // A provider added to this class must be added to this list too, or it keeps its default
    // ReadOnly.
    for (TDataSetProvider* p :
         {&dspCidade, &dspUF, &dspCRT, &dspCFOP, &dspOrigem, &dspCST, &dspCstPis, &dspCstCofins, &dspUnidade,
          &dspInutilizacao, &dspFormasPagto, &dspIBPT, &dspCEST, &dspPOS, &dspPessoa, &dspProduto})
        p->ReadOnly = true;
    // Fields are looked up by the alias in the select, so renaming an alias there means changing
    // it here.
    dspPessoa.Campos.Campo("ID_PESSOA").DisplayLabel = "#";
    dspPessoa.Campos.Campo("CNPJ_CPF").DisplayLabel = "CNPJ/CPF";
    dspProduto.Campos.Campo("ID_PRODUTO").DisplayLabel = "Código";
    dspProduto.Campos.Campo("ATIVO").DisplayLabel = "Ativo";
    dspProduto.Campos.Campo("VL_UNITARIO").DisplayLabel = "Valor Venda";
    dspProduto.Campos.Campo("VL_UNITARIO").DisplayFormat = ",#0.00";
    // Comes last, so the pointer is set only once the providers are configured. A second instance
    // takes it over from the first.
    dtmBuscas = this;
}

void AdicionarCidadeUF(TDataSet& cidades) {
    cidades.AddCalculatedField("CIDADE_UF", TFieldType::ftString, 110);
    // Assigning replaces a handler the dataset already had. The row needs DESCRICAO and ID_UF:
    // "Campinas" and "SP" give "Campinas - SP".
    cidades.OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName("CIDADE_UF")
            .SetAsString(ds.FieldByName("DESCRICAO").AsString() + " - " + ds.FieldByName("ID_UF").AsString());
    };
}

TdtmBuscas::~TdtmBuscas() {
    // Destroying an older instance leaves the pointer to a newer one intact.
    if (dtmBuscas == this) dtmBuscas = nullptr;
}

}  // namespace pdv

/*
 * Loads an active customer into the record, by numeric id or by text code. Both loaders clear the
 * record, complete the shared select with their own key condition and bind the key as a parameter.
 * Carregar then opens the query and copies the row, so the two give the same fields.
 */
#include "app/core/cadastros/pessoa_record.h"

#include "app/core/dados/datamodule_conexao.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The address type and the street joined by one blank, a part that is NULL
// or blank left out.
const char* const kSelectPessoa =
    "select CodigoPalm, NOME, cnpj as CNPJ_CPF, case when Ativo = 'True' then 'S' else 'N' end as ATIVO, "
    "TipoPessoa as TIPO_PESSOA, fone1 as FONE, "
    "concat_ws(' ', nullif(trim(tipologr), ''), nullif(trim(logradouro), '')) as ENDERECO, "
    "logrnumero as NUMERO, logrcomplemento as COMPLEMENTO, bairro as BAIRRO, cidade as CIDADE, UF, CEP, "
    "EMAIL, Codigo as CodigoBrivo, municipio as CIDADE_IBGE from cp where Ativo = 'True' and ";

// The query must arrive with its SQL and parameter set but not yet open.
void Carregar(TPessoaRecord& r, TQuery& q) {
    q.Open();
    if (q.IsEmpty()) throw EPessoaRecord("Código da pessoa não encontrado!");
    auto texto = [&q](const char* campo) { return Trim(q.FieldByName(campo).AsString()); };
    r.Id = q.FieldByName("CodigoPalm").AsInteger();
    r.Nome = texto("NOME");
    r.CodigoBrivo = texto("CodigoBrivo");
    r.Ativo = texto("ATIVO") == "S";
    // Any value but "F", blank included, is taken as a company.
    r.TipoPessoa = texto("TIPO_PESSOA") == "F" ? TTipoPessoa::peFisica : TTipoPessoa::peJuridica;
    // Punctuation is dropped: "12.345-6" would become "123456".
    r.CnpjCpf = ExtrairDigitos(texto("CNPJ_CPF"));
    r.Fone = texto("FONE");
    r.Endereco = texto("ENDERECO");
    r.Numero = texto("NUMERO");
    r.Complemento = texto("COMPLEMENTO");
    r.Bairro = texto("BAIRRO");
    r.CidadeDescricao = texto("CIDADE");
    r.UF = texto("UF");
    r.CEP = ExtrairDigitos(texto("CEP"));
    r.Email = texto("EMAIL");
    // Converted last, so a municipio that is no integer raises with the other fields already
    // filled.
    r.CidadeIbge = static_cast<int>(TextoParaInteiroOuErro(q.FieldByName("CIDADE_IBGE").AsString()));
}

}  // namespace

void TPessoaRecord::GetPessoaById(int id) {
    Clear();
    TQuery q(dtmConnection->ADConexaoBD);
    // The shared select ends in "and ", so exactly one condition must follow it.
    q.SetSQL(std::string(kSelectPessoa) + "CodigoPalm = :ID");
    q.ParamByName("ID") = id;
    Carregar(*this, q);
}

// The code is matched against Codigo, the column that also fills CodigoBrivo, not against
// CodigoPalm.
void TPessoaRecord::GetPessoaByCP(std::string_view codigo) {
    Clear();
    TQuery q(dtmConnection->ADConexaoBD);
    q.SetSQL(std::string(kSelectPessoa) + "Codigo = :CODIGO");
    q.ParamByName("CODIGO") = std::string(codigo);
    Carregar(*this, q);
}

}  // namespace pdv

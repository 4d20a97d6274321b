/*
 * Turns database rows into the choices of the POS dialogs and the operator's input into the
 * records the payment flow takes. A terminal row becomes a TPOSR through TerminalEscolhido, while
 * typed card data becomes a TPOSDigitado once Confirmar accepts it. The lists are returned as
 * copies, so no query stays open while a dialog is shown.
 */
#include "app/core/tef/mfe_pos_dialogos.h"

#include "app/core/dados/conexao.h"
#include "app/core/dados/query.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The select must return a column called DESCRICAO. Equal descriptions are kept, and an empty
// table gives an empty list.
std::vector<std::string> Descricoes(TConexao& conexao, const char* sql) {
    TQuery q(conexao);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> r;
    for (q.First(); !q.Eof(); q.Next()) r.push_back(q.FieldByName("DESCRICAO").AsString());
    return r;
}

}  // namespace

std::vector<TLinhaPOS> ListarTerminaisPOS(TConexao& conexao) {
    TQuery q(conexao);
    // The left join keeps a terminal that has no acquirer, as one line with null acquirer columns,
    // and a terminal with two acquirers gives two lines. The order keeps the lines of one terminal
    // together.
    q.SetSQL(
        "select P.ID_POS, A.ID_ADQUIRENTE, P.ID_EMPRESA, P.DESCRICAO as DESCRICAO_POS, "
        "A.DESCRICAO as DESCRICAO_ADQUIRENTE, P.NUMERO_SERIE, A.CNPJ, A.MERCHANTID, A.CHAVE_REQUISICAO "
        "from TB_POS P left join TB_ADQUIRENTE A on A.ID_POS = P.ID_POS order by P.ID_POS, A.ID_ADQUIRENTE");
    q.Open();
    std::vector<TLinhaPOS> r;
    for (q.First(); !q.Eof(); q.Next()) {
        TLinhaPOS l;
        l.ID_POS = q.FieldByName("ID_POS").AsInteger();
        l.ID_ADQUIRENTE = q.FieldByName("ID_ADQUIRENTE").AsInteger();
        l.ID_EMPRESA = q.FieldByName("ID_EMPRESA").AsInteger();
        l.DESCRICAO_POS = q.FieldByName("DESCRICAO_POS").AsString();
        l.DESCRICAO_ADQUIRENTE = q.FieldByName("DESCRICAO_ADQUIRENTE").AsString();
        l.NUMERO_SERIE = q.FieldByName("NUMERO_SERIE").AsString();
        l.CNPJ = q.FieldByName("CNPJ").AsString();
        l.MERCHANTID = q.FieldByName("MERCHANTID").AsString();
        l.CHAVE_REQUISICAO = q.FieldByName("CHAVE_REQUISICAO").AsString();
        r.push_back(std::move(l));
    }
    return r;
}

TPOSR TerminalEscolhido(const TLinhaPOS& l) {
    TPOSR p;
    p.Descricao = Trim(l.DESCRICAO_POS);
    // An empty serial stands for a cancelled choice, so a serial made of blanks alone reads as
    // cancelled once trimmed.
    p.SerialPOS = Trim(l.NUMERO_SERIE);
    p.Estabelecimento = Trim(l.MERCHANTID);
    p.ChaveRequisicao = Trim(l.CHAVE_REQUISICAO);
    p.IdPOS = l.ID_POS;
    p.IdAquirente = l.ID_ADQUIRENTE;
    return p;
}

std::string TextoValorPOS(const Currency& valor) { return FormatarNumero(",#0.00", valor); }

std::string TDigitacaoPOS::FiltrarDigitos(const std::string& texto) {
    std::string r;
    // "12a-34" gives "1234". Past 20 digits the first 20 stay and the rest are dropped.
    for (char c : texto)
        if (c >= '0' && c <= '9' && r.size() < 20) r += c;
    return r;
}

void TDigitacaoPOS::Confirmar() {
    // The first datum that fails ends the check, so the dialog has one field to focus. Text made
    // of blanks counts as missing, and the throw comes before FResultado is touched.
    if (Trim(Bandeira).empty())
        throw EDigitacaoPOS(TCampoDigitacaoPOS::Bandeira, "Campo obrigatório: Bandeira");
    if (Trim(Credenciadora).empty())
        throw EDigitacaoPOS(TCampoDigitacaoPOS::Credenciadora, "Campo obrigatório: Credenciadora");
    // Zero and negative amounts are both refused.
    if (Valor <= Currency())
        throw EDigitacaoPOS(TCampoDigitacaoPOS::Valor, "Campo obrigatório: Valor do pagamento");
    if (Trim(NSU).empty())
        throw EDigitacaoPOS(TCampoDigitacaoPOS::NSU, "Campo obrigatório: NSU do pagamento");
    if (Trim(CodigoAutorizacao).empty())
        throw EDigitacaoPOS(TCampoDigitacaoPOS::CodigoAutorizacao,
                            "Campo obrigatório: Código de autorização do pagamento");
    // Starting from a new object leaves Bin, the last four digits, the expiry date and the holder
    // at their defaults, since they are not among the data typed here.
    FResultado = TPOSDigitado();
    FResultado.Tipo = Bandeira;
    FResultado.InstituicaoFinanceira = Credenciadora;
    FResultado.ValorPagamento = Valor;
    FResultado.CodigoPagamento = NSU;
    FResultado.CodigoAutorizacao = CodigoAutorizacao;
    FPodeFechar = true;
}

std::vector<std::string> ListarBandeiras(TConexao& conexao) {
    return Descricoes(conexao, "select DESCRICAO from TB_CARTAO_BANDEIRA order by DESCRICAO");
}

std::vector<std::string> ListarCredenciadoras(TConexao& conexao) {
    return Descricoes(conexao, "select DESCRICAO from TB_ADQUIRENTE order by DESCRICAO");
}

}  // namespace pdv

/*
 * Registers card payments of a sale with the MF-e integrator and later sends it the fiscal answer
 * for each of them. Both payment paths start from NovoPagamento, send the payment, obtain the card
 * data (from the validator or the operator for a POS, from the TEF transaction otherwise) and end
 * by writing a TMFEPagamentoR row. Once the document has its access key,
 * MFE_EnviarRespostaFiscalCupom reads those rows back and sends the answers still pending. The
 * payment paths raise EMFePagamento to stop the payment, whereas failures while sending a fiscal
 * answer are shown in a message box.
 */
#include "app/core/tef/mfe_pagamento.h"

#include <cstdio>

#include "app/core/aplicacao/form_basico.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/parametros.h"
#include "app/core/dados/query.h"
#include "app/core/venda/repositorio_venda.h"
#include "fiscal_core/entidades_xml.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr const char* kTituloRespostaFiscal = "Resposta Fiscal";
// Ends in a line break because the three failure paths of MFE_EnviarRespostaFiscal append their
// own detail below it.
constexpr const char* kErroRespostaFiscal = "Ocorreu o seguinte erro ao gravar a resposta fiscal:\r\n";

// Amounts compared as rounded cents.
Currency Centavos(const Currency& v) { return ArredondarNBR5891(v, 2); }

}  // namespace

// Takes the last six characters without the final one: a value ending in "123456" gives "12345".
// Shorter input just loses its last character ("1234" gives "123"), and empty input stays empty,
// since size() - 1 would wrap around there.
std::string GetMFeEstabelecimento(std::string_view cnpj) {
    if (cnpj.size() < 6) return std::string(cnpj.substr(0, cnpj.empty() ? 0 : cnpj.size() - 1));
    return std::string(cnpj.substr(cnpj.size() - 6, 5));
}

// The number gets at least three digits and is padded with a blank to a width of four, so register
// 7 gives "PDV_ 007" and register 1234 gives "PDV_1234".
std::string GetMFEOrigPagamento(int numeroCaixa) {
    char s[32];
    std::snprintf(s, sizeof s, "%4.3d", numeroCaixa);
    return std::string("PDV_") + s;
}

// In a CDATA section the printed text can hold characters such as < and & without being read as
// XML markup.
std::string ImpressaoFiscalEmCDATA(const std::string& texto) { return SecaoCDATA(texto); }

// ConsultarSAT must run first, because the verdict is read from the answer fields it leaves in the
// integrator. An integrator that does not respond raises EMFePagamento; any other standard
// exception just counts as not active.
bool IsIntegradorAtivo(const std::function<void()>& ConsultarSAT, const TVIVaIntegrador& integrador) {
    try {
        ConsultarSAT();
    } catch (const std::exception& e) {
        if (IgualSemCaixa(Trim(e.what()), "Sem resposta do Integrador"))
            throw EMFePagamento(
                "Sem reposta do Integrador, aplicativo pode não estar ativo ou não respondeu no tempo "
                "esperado.");
        return false;
    }
    const auto& r = integrador.Respostas();
    // The size is tested first so that an answer with fewer than two fields yields false instead
    // of an out-of-range read.
    return r.size() >= 2 && r[1] == "08000";
}

// The context is kept as a function and asked again by each operation, so a change of register or
// validator settings applies without rebuilding this object.
TMFePagamentos::TMFePagamentos(TConexao& conexao, TVIVaIntegrador& integrador, IMensagens& mensagens,
                               IMFeDialogosPOS& dialogos, ITefPagamento& tef,
                               std::function<TContextoMFe()> contexto)
    : FConexao(conexao),
      FIntegrador(integrador),
      FMensagens(mensagens),
      FDialogos(dialogos),
      FTef(tef),
      FContexto(std::move(contexto)) {}

// Belongs directly after each integrator request: it turns the error left by that request into an
// exception before the returned object is dereferenced.
void TMFePagamentos::ChecarErro() {
    if (!FIntegrador.ErroResposta().empty()) throw EMFePagamento(GetErroMFe(FIntegrador.ErroResposta()));
}

// Fills what both payment paths share. The amount being paid goes to ValorTotalVenda and the
// document's total to IcmsBase. ChaveRequisicao, Estabelecimento and SerialPOS differ per path and
// are left for the caller.
TEnviarPagamento TMFePagamentos::NovoPagamento(const Currency& valor, const Currency& valorTotalNF) {
    const TContextoMFe c = FContexto();
    TEnviarPagamento p;
    p.ChaveAcessoValidador = c.ChaveAcessoValidador;
    p.CNPJ = c.CNPJEstabelecimento;
    p.IcmsBase = valorTotalNF;
    p.ValorTotalVenda = valor;
    p.HabilitarMultiplosPagamentos = true;
    p.HabilitarControleAntiFraude = false;
    p.CodigoMoeda = "BRL";
    p.EmitirCupomNFCE = false;
    p.OrigemPagamento = GetMFEOrigPagamento(c.NumeroCaixa);
    return p;
}

// The amount is passed by reference because the terminal may have charged less than was asked; the
// caller then has to go on with the reduced value. All the checks that raise come before Gravar,
// so a refused or cancelled payment writes no row.
void TMFePagamentos::PagamentoPOS(const TFormaPagamentoRecord&, Currency& valor, int serie, int numero,
                                  const Currency& valorTotalNF) {
    const TPOSR pos = FDialogos.SelecionarPOS();
    if (pos.SerialPOS.empty())
        throw EMFePagamento("POS não foi selecionado, não é possível continuar com está forma de pgamento!");
    const TContextoMFe c = FContexto();

    TEnviarPagamento envio = NovoPagamento(valor, valorTotalNF);
    envio.ChaveRequisicao = pos.ChaveRequisicao;
    envio.Estabelecimento = pos.Estabelecimento;
    envio.SerialPOS = pos.SerialPOS;
    const auto pagamento = FIntegrador.EnviarPagamento(envio);
    ChecarErro();

    if (!FDialogos.AguardarPOS(pos.Descricao, pos.SerialPOS, valor))
        throw EMFePagamento("Pagamento em POS cancelado pelo usuário");

    TVerificarStatusValidador verificar;
    verificar.ChaveAcessoValidador = c.ChaveAcessoValidador;
    verificar.IDFila = pagamento->IDPagamento;
    verificar.CNPJ = c.CNPJEstabelecimento;
    const auto status = FIntegrador.VerificarStatusValidador(verificar);
    ChecarErro();

    // Only the card data is replaced here. IDFila keeps its value below 1 and is stored that way
    // in the row, and the typed amount passes through the same comparison as one from the
    // validator.
    if (status->IDFila < 1) {
        // The validator has no data of the payment: the operator types them.
        const TPOSDigitado d = FDialogos.ShowDigitacaoPOS(valor);
        status->Bin = d.Bin;
        status->UltimosQuatroDigitos = d.UltimosQuatroDigitos;
        status->DataExpiracao = d.DataExpiracao;
        status->DonoCartao = d.DonoCartao;
        status->Tipo = d.Tipo;
        status->InstituicaoFinanceira = d.InstituicaoFinanceira;
        status->ValorPagamento = d.ValorPagamento;
        status->CodigoPagamento = d.CodigoPagamento;
        status->CodigoAutorizacao = d.CodigoAutorizacao;
    }

    // Rounding to cents keeps tiny differences from counting. With 50.00 asked, 50.004 is equal
    // and leaves the amount alone, 45.00 lowers it to 45.00, and 50.01 raises.
    const Currency cobrado = Centavos(status->ValorPagamento), pedido = Centavos(valor);
    if (cobrado > pedido)
        throw EMFePagamento("Valor retornado pelo integrador \"" + NumeroComSeparadores(cobrado) +
                            "\" difere do valor informado no aplicativo \"" + NumeroComSeparadores(pedido) +
                            "\", não é possível continuar!");
    if (cobrado < pedido) valor = cobrado;

    TMFEPagamentoR r;
    r.IDPAGAMENTO = pagamento->IDPagamento;
    r.ID_ADQUIRENTE = pos.IdAquirente;
    r.CFE_SERIE = serie;
    r.CFE_NUMERO = numero;
    r.MENSAGEM = pagamento->Mensagem;
    r.STATUSPAGAMENTO = pagamento->StatusPagamento;
    r.MFE_ID = status->IntegradorResposta.Identificador;
    r.MFE_CODIGO = status->IntegradorResposta.Codigo;
    r.MFE_VALOR = status->IntegradorResposta.Valor;
    r.CODIGOAUTORIZACAO = status->CodigoAutorizacao;
    r.BIN = status->Bin;
    r.DONOCARTAO = status->DonoCartao;
    r.DATAEXPIRACAO = status->DataExpiracao;
    r.INSTITUICAOFINANCEIRA = status->InstituicaoFinanceira;
    r.PARCELAS = status->Parcelas;
    r.ULTIMOSQUATRODIGITOS = status->UltimosQuatroDigitos;
    r.VALORPAGAMENTO = status->ValorPagamento;
    r.IDFILA = status->IDFila;
    r.TIPO = status->Tipo;
    // The payment code is stored as the NSU too, which is the column the fiscal answer is later
    // built from.
    r.NSU = r.CODIGOPAGAMENTO = status->CodigoPagamento;
    r.Gravar(FConexao);

    // Shown only after the row is written, so the notice never stands between an accepted payment
    // and its record.
    if (!Trim(pagamento->Mensagem).empty()) FMensagens.MsgAvisar("MF-e", pagamento->Mensagem);
}

// The payment is announced to the integrator before the card transaction runs, because the
// IDPagamento it returns identifies the later status message. The transaction's data then goes
// both into that message and into the row.
void TMFePagamentos::PagamentoTEF(const TFormaPagamentoRecord& forma, const Currency& valor, int serie,
                                  int numero, const Currency& valorTotalNF) {
    const TContextoMFe c = FContexto();
    TEnviarPagamento envio = NovoPagamento(valor, valorTotalNF);
    envio.ChaveRequisicao = NovoGUID ? NovoGUID() : std::string();
    envio.Estabelecimento = GetMFeEstabelecimento(c.CNPJEstabelecimento);
    envio.SerialPOS = "TEF";
    const auto pagamento = FIntegrador.EnviarPagamento(envio);
    ChecarErro();

    if (!FTef.CRT(valor, std::to_string(forma.CodigoNFe), std::to_string(numero), 0))
        throw EMFePagamento("Transação TEF não realizada!");

    // The response is read again after the status message has been sent, so the pointer must stay
    // valid until the row is filled.
    const TVIVaTEFDResp* resp = UltimaRespostaTEF ? UltimaRespostaTEF() : nullptr;
    if (!resp) throw EMFePagamento("Resposta da transação TEF não encontrada!");
    TStatusPagamento st;
    st.ChaveAcessoValidador = c.ChaveAcessoValidador;
    st.IDFila = pagamento->IDPagamento;
    st.CodigoAutorizacao = resp->CodigoAutorizacaoTransacao;
    st.Bin = resp->Bin;
    st.InstituicaoFinanceira = resp->NomeAdministradora;
    st.Parcelas = resp->QtdParcelas;
    st.CodigoPagamento = resp->NSU;
    st.ValorPagamento = resp->ValorOriginal;
    st.Tipo = resp->Rede;
    st.UltimosQuatroDigitos = 0;
    const auto resposta = FIntegrador.EnviarStatusPagamento(st);
    ChecarErro();

    // The row carries what the status message told the validator, so that
    // the fiscal answer later sends the transaction's NSU.
    TMFEPagamentoR r;
    r.IDPAGAMENTO = pagamento->IDPagamento;
    r.ID_ADQUIRENTE = 0;
    r.CFE_SERIE = serie;
    r.CFE_NUMERO = numero;
    r.MENSAGEM = pagamento->Mensagem;
    r.STATUSPAGAMENTO = pagamento->StatusPagamento;
    r.NSU = r.CODIGOPAGAMENTO = resp->NSU;
    r.CODIGOAUTORIZACAO = resp->CodigoAutorizacaoTransacao;
    r.BIN = resp->Bin;
    r.INSTITUICAOFINANCEIRA = resp->NomeAdministradora;
    r.PARCELAS = resp->QtdParcelas;
    r.VALORPAGAMENTO = resp->ValorOriginal;
    r.IDFILA = pagamento->IDPagamento;
    r.TIPO = resp->Rede;
    r.MFE_ID = resposta->IntegradorResposta.Identificador;
    r.MFE_CODIGO = resposta->IntegradorResposta.Codigo;
    r.MFE_VALOR = resposta->IntegradorResposta.Valor;
    r.Gravar(FConexao);
}

// Rows that already have an ID_RESPOSTA_FISCAL are skipped, so calling this twice for a document
// does not repeat answers that were recorded. One failed answer is reported and the loop goes on
// with the next.
void TMFePagamentos::MFE_EnviarRespostaFiscalCupom(int ASerie, int ANumero) {
    if (!FContexto().UsaIntegradorCE) return;
    TQuery q(FConexao);
    q.SetSQL(TRepositorioVenda::kSqlPagamentosMFeComChave);
    q.ParamByName("SERIE") = ASerie;
    q.ParamByName("NUMERO") = ANumero;
    q.Open();
    struct TPendente {
        int id;
        std::string nsu, chave, numero, adquirente, bandeira, aprovacao;
    };
    // The rows are copied and the query closed before anything is sent, as each successful answer
    // updates TB_MFE_PAGAMENTO.
    std::vector<TPendente> pendentes;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!q.FieldByName("ID_RESPOSTA_FISCAL").IsNull()) continue;
        // The values are matched to TPendente by position. All but the id are strings, so a
        // swapped pair would still compile and send, for example, the acquirer as the card brand.
        pendentes.push_back({q.FieldByName("IDPAGAMENTO").AsInteger(), q.FieldByName("NSU").AsString(),
                             q.FieldByName("CHAVE_ACESSO").AsString(), q.FieldByName("CFE_NUMERO").AsString(),
                             q.FieldByName("INSTITUICAOFINANCEIRA").AsString(),
                             q.FieldByName("TIPO").AsString(),
                             q.FieldByName("CODIGOAUTORIZACAO").AsString()});
    }
    q.Close();
    for (const TPendente& p : pendentes)
        MFE_EnviarRespostaFiscal(p.id, p.nsu, p.chave, p.numero, p.adquirente, p.bandeira, p.aprovacao);
}

// Standard exceptions from sending or from the update end in a message box, and the row gets its
// ID_RESPOSTA_FISCAL only after an answer without error.
void TMFePagamentos::MFE_EnviarRespostaFiscal(int AIDPagamento, const std::string& ANsu,
                                              const std::string& AChaveAcesso,
                                              const std::string& ANumeroDocumento,
                                              const std::string& AAdquirente, const std::string& ABandeira,
                                              const std::string& ANumerodeAprovacao) {
    const TContextoMFe c = FContexto();
    TRespostaFiscal rf;
    rf.ChaveAcessoValidador = c.ChaveAcessoValidador;
    rf.IDFila = AIDPagamento;
    rf.ChaveAcesso = AChaveAcesso;
    rf.Nsu = ANsu;
    rf.NumerodeAprovacao = ANumerodeAprovacao;
    rf.Bandeira = ABandeira;
    rf.Adquirente = AAdquirente;
    rf.NumeroDocumento = ANumeroDocumento;
    rf.CNPJ = c.CNPJEstabelecimento;

    std::unique_ptr<TRetornoRespostaFiscal> r;
    try {
        const std::string impressao = ImpressaoFiscalMFe ? ImpressaoFiscalMFe() : std::string();
        if (!impressao.empty()) rf.ImpressaoFiscal = ImpressaoFiscalEmCDATA(impressao);
        r = FIntegrador.RespostaFiscal(rf);
    } catch (const std::exception& e) {
        FMensagens.MsgErro(kTituloRespostaFiscal, kErroRespostaFiscal + std::string(e.what()));
        return;
    }
    // The integrator can also report an error without raising, so this must be tested before r is
    // dereferenced below.
    if (!FIntegrador.ErroResposta().empty()) {
        FMensagens.MsgErro(kTituloRespostaFiscal,
                           kErroRespostaFiscal + GetErroMFe(FIntegrador.ErroResposta()));
        return;
    }
    try {
        TParams p;
        p.CreateParam("ID_RESPOSTA_FISCAL") = r->IdRespostaFiscal;
        p.CreateParam("IDPAGAMENTO") = AIDPagamento;
        FConexao.ExecSQL(
            "update TB_MFE_PAGAMENTO set ID_RESPOSTA_FISCAL = :ID_RESPOSTA_FISCAL where IDPAGAMENTO = "
            ":IDPAGAMENTO",
            p);
    } catch (const std::exception& e) {
        FMensagens.MsgErro(kTituloRespostaFiscal, kErroRespostaFiscal + std::string(e.what()));
    }
}

}  // namespace pdv

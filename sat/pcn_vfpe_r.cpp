/*
 * Parses the validator's texts into the message each reader is bound to. Every LerXml clears its
 * message, makes the whole text the search group and then picks fields by element name, so the
 * order of elements in the text does not matter. The answer readers also hand the full text to
 * IntegradorResposta, which takes its own part. Two of them first test for a plain-text answer
 * and, when they find one, keep it whole instead of searching it.
 */
#include "sat/pcn_vfpe_r.h"

#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

// The whole text is the group the fields are searched in.
void Preparar(TLeitor& l) { l.Grupo = l.Arquivo; }

// A plain-text answer (an Integrador message, not XML) carries neither.
bool TemRetornoOuIntegrador(const std::string& texto) {
    // The text is folded to capitals once, so "retorno", "Retorno" and "RETORNO" all match a
    // single search.
    const std::string maiusculas = MaiusculasAscii(texto);
    return maiusculas.find("RETORNO") != std::string::npos ||
           maiusculas.find("INTEGRADOR") != std::string::npos;
}

}  // namespace

// There is no plain-text test here: such an answer leaves the searched fields empty or 0, and its
// wording remains available in XML().
bool TRespostaPagamentoR::LerXml() {
    FResposta.Clear();
    Preparar(Leitor);
    FResposta.IDPagamento = Leitor.Inteiro("IDPagamento");
    FResposta.Mensagem = Leitor.Texto("Mensagem");
    FResposta.StatusPagamento = Leitor.Texto("StatusPagamento");
    FResposta.Retorno = Leitor.Texto("retorno");
    FResposta.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TRespostaStatusPagamentoR::LerXml() {
    FResposta.Clear();
    Preparar(Leitor);
    if (!TemRetornoOuIntegrador(Leitor.Arquivo)) {
        // A plain message becomes Retorno as it came, and IntegradorResposta stays cleared because
        // there is nothing in it to parse.
        FResposta.Retorno = Leitor.Arquivo;
        return true;
    }
    FResposta.Retorno = Leitor.Texto("retorno");
    FResposta.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TRespostaVerificarStatusValidadorR::LerXml() {
    auto& r = FResposta;
    r.Clear();
    Preparar(Leitor);
    r.CodigoAutorizacao = Leitor.Texto("CodigoAutorizacao");
    r.Bin = Leitor.Texto("Bin");
    r.DonoCartao = Leitor.Texto("DonoCartao");
    r.DataExpiracao = Leitor.Texto("DataExpiracao");
    r.InstituicaoFinanceira = Leitor.Texto("InstituicaoFinanceira");
    r.Parcelas = Leitor.Inteiro("Parcelas");
    r.UltimosQuatroDigitos = Leitor.Inteiro("UltimosQuatroDigitos");
    r.CodigoPagamento = Leitor.Texto("CodigoPagamento");
    r.ValorPagamento = Leitor.Valor("ValorPagamento");
    r.IDFila = Leitor.Inteiro("idFila");
    r.Tipo = Leitor.Texto("Tipo");
    r.Retorno = Leitor.Texto("retorno");
    r.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TRetornoRespostaFiscalR::LerXml() {
    FResposta.Clear();
    Preparar(Leitor);
    if (!TemRetornoOuIntegrador(Leitor.Arquivo)) {
        // The identifier may arrive bare, without any element around it; the entire text is then
        // taken as its value, blanks included.
        FResposta.IdRespostaFiscal = Leitor.Arquivo;
        return true;
    }
    FResposta.IdRespostaFiscal = Leitor.Texto("retorno");
    FResposta.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TEnviarPagamentoR::LerXml() {
    auto& p = FPagamento;
    p.Clear();
    Preparar(Leitor);
    // Blank text counts as 0, " 12 " gives 12, and "abc" raises. Since this conversion comes
    // before the other fields are read, a failure leaves them cleared, not half filled.
    const std::string id = Trim(Leitor.Texto("identificador"));
    p.Identificador = id.empty() ? 0 : static_cast<int>(TextoParaInteiroOuErro(id));
    p.ChaveAcessoValidador = Leitor.Texto("chaveAcessoValidador");
    p.ChaveRequisicao = Leitor.Texto("chaveRequisicao");
    p.Estabelecimento = Leitor.Texto("Estabelecimento");
    p.CNPJ = Leitor.Texto("CNPJ");
    p.SerialPOS = Leitor.Texto("SerialPOS");
    p.IcmsBase = Leitor.Valor("IcmsBase");
    p.ValorTotalVenda = Leitor.Valor("ValorTotalVenda");
    return true;
}

}  // namespace pdv

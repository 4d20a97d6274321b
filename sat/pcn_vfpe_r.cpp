#include "sat/pcn_vfpe_r.h"

#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

// The whole text is the group the fields are searched in.
void Preparar(TLeitor& l) { l.Grupo = l.Arquivo; }

std::string Texto(TLeitor& l, const char* tag) { return l.rCampo(tcStr, tag).ComoTexto(); }
int Inteiro(TLeitor& l, const char* tag) { return static_cast<int>(l.rCampo(tcInt, tag).ComoInteiro()); }
Currency Decimal(TLeitor& l, const char* tag) { return l.rCampo(tcDe2, tag).ComoCurrency(); }

// A plain-text answer (an Integrador message, not XML) carries neither.
bool TemRetornoOuIntegrador(const std::string& texto) {
    const std::string maiusculas = MaiusculasAscii(texto);
    return maiusculas.find("RETORNO") != std::string::npos || maiusculas.find("INTEGRADOR") != std::string::npos;
}

}  // namespace

bool TRespostaPagamentoR::LerXml() {
    FResposta.Clear();
    Preparar(Leitor);
    FResposta.IDPagamento = Inteiro(Leitor, "IDPagamento");
    FResposta.Mensagem = Texto(Leitor, "Mensagem");
    FResposta.StatusPagamento = Texto(Leitor, "StatusPagamento");
    FResposta.Retorno = Texto(Leitor, "retorno");
    FResposta.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TRespostaStatusPagamentoR::LerXml() {
    FResposta.Clear();
    Preparar(Leitor);
    if (!TemRetornoOuIntegrador(Leitor.Arquivo)) {
        FResposta.Retorno = Leitor.Arquivo;
        return true;
    }
    FResposta.Retorno = Texto(Leitor, "retorno");
    FResposta.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TRespostaVerificarStatusValidadorR::LerXml() {
    auto& r = FResposta;
    r.Clear();
    Preparar(Leitor);
    r.CodigoAutorizacao = Texto(Leitor, "CodigoAutorizacao");
    r.Bin = Texto(Leitor, "Bin");
    r.DonoCartao = Texto(Leitor, "DonoCartao");
    r.DataExpiracao = Texto(Leitor, "DataExpiracao");
    r.InstituicaoFinanceira = Texto(Leitor, "InstituicaoFinanceira");
    r.Parcelas = Inteiro(Leitor, "Parcelas");
    r.UltimosQuatroDigitos = Inteiro(Leitor, "UltimosQuatroDigitos");
    r.CodigoPagamento = Texto(Leitor, "CodigoPagamento");
    r.ValorPagamento = Decimal(Leitor, "ValorPagamento");
    r.IDFila = Inteiro(Leitor, "idFila");
    r.Tipo = Texto(Leitor, "Tipo");
    r.Retorno = Texto(Leitor, "retorno");
    r.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TRetornoRespostaFiscalR::LerXml() {
    FResposta.Clear();
    Preparar(Leitor);
    if (!TemRetornoOuIntegrador(Leitor.Arquivo)) {
        FResposta.IdRespostaFiscal = Leitor.Arquivo;
        return true;
    }
    FResposta.IdRespostaFiscal = Texto(Leitor, "retorno");
    FResposta.IntegradorResposta.LerResposta(Leitor.Arquivo);
    return true;
}

bool TEnviarPagamentoR::LerXml() {
    auto& p = FPagamento;
    p.Clear();
    Preparar(Leitor);
    const std::string id = Trim(Texto(Leitor, "identificador"));
    p.Identificador = id.empty() ? 0 : static_cast<int>(TextoParaInteiroOuErro(id));
    p.ChaveAcessoValidador = Texto(Leitor, "chaveAcessoValidador");
    p.ChaveRequisicao = Texto(Leitor, "chaveRequisicao");
    p.Estabelecimento = Texto(Leitor, "Estabelecimento");
    p.CNPJ = Texto(Leitor, "CNPJ");
    p.SerialPOS = Texto(Leitor, "SerialPOS");
    p.IcmsBase = Decimal(Leitor, "IcmsBase");
    p.ValorTotalVenda = Decimal(Leitor, "ValorTotalVenda");
    return true;
}

}  // namespace pdv

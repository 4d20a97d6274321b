#include "app/core/venda/numeracao_nfce.h"

#include <algorithm>

namespace pdv {

namespace {

TParams Parametro(std::string_view nome, TValor valor) {
    TParams p;
    p.CreateParam(nome) = std::move(valor);
    return p;
}

}  // namespace

// The first column of the first row as an integer; 0 without a row or for NULL.
int TNumeracaoNFCe::Inteiro(std::string_view sql, const TParams& params) {
    TResultadoSQL r = FConexao.Executar(sql, params);
    if (r.Linhas.empty() || r.Linhas[0].empty()) return 0;
    return r.Linhas[0][0].AsInteger();
}

// The ID is compared as text: as a number, MariaDB would read "1x" as 1.
std::string TNumeracaoNFCe::Texto(std::string_view sql, std::string_view id) {
    TResultadoSQL r = FConexao.Executar(sql, Parametro("ID", std::string(id)));
    if (r.Linhas.empty() || r.Linhas[0].empty()) return {};
    return r.Linhas[0][0].AsString();
}

int TNumeracaoNFCe::GetProximoNumeroNFCe(int serie) {
    // The configuration row is locked first: a second terminal on the same
    // series waits there until the first commits its sale, and then reads
    // the number that sale took.
    const char* const bloqueio = FConexao.InTransaction() ? " for update" : "";
    const TParams p = Parametro("SERIE", serie);
    const int ultimo = Inteiro(
        std::string("select NFCE_ULTIMO_NUMERO from TB_CONFIGURACAO where NUMERO_CAIXA = :SERIE") + bloqueio,
        p);
    const int maior = FVendas.MaiorNumero(serie, FConexao.InTransaction());
    return std::max(ultimo, maior) + 1;
}

bool TNumeracaoNFCe::AtualizaUltimoNumeroNFCe(int numero) {
    TParams p = Parametro("NUMERO", numero);
    p.CreateParam("NUMERO_CAIXA") = Serie();
    return FConexao.ExecSQL(
               "update TB_CONFIGURACAO set NFCE_ULTIMO_NUMERO = :NUMERO where NUMERO_CAIXA = :NUMERO_CAIXA",
               p) > 0;
}

int TNumeracaoNFCe::IsNFCeAberta() { return FVendas.PrimeiroNumero(Serie(), TSituacaoVenda::Aberta); }

bool TNumeracaoNFCe::IsExisteNFCePendenteEnvio() {
    return FVendas.Contar(Serie(), TSituacaoVenda::OffLine) > 0;
}

int TNumeracaoNFCe::GetNumeroNFCeUltimoNumero() {
    return Inteiro("select NFCE_ULTIMO_NUMERO from TB_CONFIGURACAO where NUMERO_CAIXA = :NUMERO_CAIXA",
                   Parametro("NUMERO_CAIXA", Serie()));
}

int TNumeracaoNFCe::GetNumeroNFCeAtual() { return FVendas.MaiorNumero(Serie()); }

std::string TNumeracaoNFCe::BuscaClientePadraoCFe(std::string_view id) {
    return Texto("select ConsumidorFinal from parametros_cfe where cast(ID as char) = :ID", id);
}

std::string TNumeracaoNFCe::BuscaVendedorPadraoCFe(std::string_view id) {
    return Texto("select VendedorPadrao from parametros_dfe where cast(ID as char) = :ID", id);
}

}  // namespace pdv

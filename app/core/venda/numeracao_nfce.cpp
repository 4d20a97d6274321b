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

// The ID is compared as text: as a number, MariaDB would read "1x" as 1.
std::string TNumeracaoNFCe::Texto(std::string_view sql, std::string_view id) {
    return FConexao.Executar(sql, Parametro("ID", std::string(id))).Primeiro().AsString();
}

// The terminal row's NFCE_ULTIMO_NUMERO (0 without a row), locked with `bloquear`.
int TNumeracaoNFCe::UltimoNumero(int caixa, bool bloquear) {
    return FConexao
        .Executar(std::string("select NFCE_ULTIMO_NUMERO from TB_CONFIGURACAO where NUMERO_CAIXA = :SERIE") +
                      (bloquear ? " for update" : ""),
                  Parametro("SERIE", caixa))
        .Primeiro()
        .AsInteger();
}

int TNumeracaoNFCe::GetProximoNumeroNFCe(int serie) {
    // The configuration row is locked first: a second terminal on the same
    // series waits there until the first commits its sale, and then reads
    // the number that sale took.
    const int ultimo = UltimoNumero(serie, FConexao.InTransaction());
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

int TNumeracaoNFCe::GetNumeroNFCeUltimoNumero() { return UltimoNumero(Serie(), false); }

int TNumeracaoNFCe::GetNumeroNFCeAtual() { return FVendas.MaiorNumero(Serie()); }

std::string TNumeracaoNFCe::BuscaClientePadraoCFe(std::string_view id) {
    return Texto("select ConsumidorFinal from parametros_cfe where cast(ID as char) = :ID", id);
}

std::string TNumeracaoNFCe::BuscaVendedorPadraoCFe(std::string_view id) {
    return Texto("select VendedorPadrao from parametros_dfe where cast(ID as char) = :ID", id);
}

}  // namespace pdv

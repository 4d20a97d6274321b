// The simulated payment-terminal driver. The script (PDV_SIM_DPOS):
//   pasta=F          folder the receipt files go to (the client's ArqResp)
//   terminal=T       extension of the per-transaction receipt file
//   controle=C       control number written into the control buffer (123456)
//   resultado=N      result of the transaction functions (0)
//   confirma=N       result of every confirmation (0)
//   comprovante=X    receipt text ("\n" between lines)
//   ultimo=X         text of "ULTIMO.PRN" for the reprint and the instalment query
//   log_tipo= log_data= log_hora= log_plano= log_saque=   short-log fields
//   log_desconto=    extended-log field
// The short log holds the card kind at 11-13, date and time at 14-27, the
// plan at 112-113 and the withdrawal at 215-226; the extended log the
// discount at 51-62 (1-based positions).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "roteiro.h"

namespace {

using sim_tef::Roteiro;
using sim_tef::T;

Roteiro& R() {
    static Roteiro r;
    return r;
}

void Recarregar() { R() = sim_tef::LerRoteiro("PDV_SIM_DPOS"); }
void Diario(const std::string& linha) { sim_tef::Registrar(R(), linha); }

void Escrever(const std::string& nome, const std::string& texto) {
    std::ofstream f(nome, std::ios::binary | std::ios::trunc);
    f << texto;
}

// Writes the control number and the receipt file of a transaction.
int32_t Transacao(const std::string& nome, const std::string& argumentos, char* NumeroControle) {
    Recarregar();
    Diario(nome + " " + argumentos + " Controle " + T(NumeroControle));
    const int32_t r = R().Numero("resultado", 0);
    if (r != 0) return r;
    const std::string controle = R().Texto("controle", "123456");
    // The client's buffer has room for 6 characters and the terminator;
    // a script may ask for more to see that the client refuses it.
    std::memcpy(NumeroControle, controle.c_str(), std::min<size_t>(controle.size() + 1, 16));
    if (controle.find('/') == std::string::npos)
        Escrever(R().Texto("pasta") + controle + "." + R().Texto("terminal"), R().Texto("comprovante"));
    return r;
}

int32_t Ultimo(const std::string& nome, const std::string& argumentos) {
    Recarregar();
    Diario(nome + argumentos);
    const int32_t r = R().Numero("resultado", 0);
    if (r == 0 && R().valores.count("ultimo"))
        Escrever(R().Texto("pasta") + "ULTIMO.PRN", R().Texto("ultimo"));
    return r;
}

int32_t Confirmacao(const std::string& nome, const char* NSU) {
    Recarregar();
    Diario(nome + " " + T(NSU));
    return R().Numero("confirma", 0);
}

void Colocar(std::string& log, size_t posicao, const std::string& valor) {
    if (log.size() < posicao - 1 + valor.size()) log.resize(posicao - 1 + valor.size(), ' ');
    log.replace(posicao - 1, valor.size(), valor);
}

}  // namespace

SIM_EXPORTA void InicializaDPOS() {
    Recarregar();
    Diario("InicializaDPOS");
}
SIM_EXPORTA void FinalizaDPOS() { Diario("FinalizaDPOS"); }
SIM_EXPORTA void IdentificacaoAutomacaoComercial(const char* Nome, const char* Versao,
                                                 const char* Reservado) {
    Diario("IdentificacaoAutomacaoComercial " + T(Nome) + " " + T(Versao) + " " + T(Reservado));
}

SIM_EXPORTA int32_t TransacaoCartaoCredito(const char* Valor, const char* Documento, char* NumeroControle) {
    return Transacao("TransacaoCartaoCredito", T(Valor) + " " + T(Documento), NumeroControle);
}
SIM_EXPORTA int32_t TransacaoCartaoDebito(const char* Valor, const char* Documento, char* NumeroControle) {
    return Transacao("TransacaoCartaoDebito", T(Valor) + " " + T(Documento), NumeroControle);
}
SIM_EXPORTA int32_t TransacaoCartaoVoucher(const char* Valor, const char* Documento, char* NumeroControle) {
    return Transacao("TransacaoCartaoVoucher", T(Valor) + " " + T(Documento), NumeroControle);
}
SIM_EXPORTA int32_t TransacaoCartaoFrota(const char* Valor, const char* Documento, char* NumeroControle) {
    return Transacao("TransacaoCartaoFrota", T(Valor) + " " + T(Documento), NumeroControle);
}
SIM_EXPORTA int32_t TransacaoCheque(const char* Valor, const char* Documento, char* NumeroControle,
                                    const char* A, const char* B, const char* C, const char* D) {
    return Transacao("TransacaoCheque",
                     T(Valor) + " " + T(Documento) + " " + T(A) + " " + T(B) + " " + T(C) + " " + T(D),
                     NumeroControle);
}
SIM_EXPORTA int32_t TransacaoCancelamentoPagamento(char* NumeroControle) {
    return Transacao("TransacaoCancelamentoPagamento", "", NumeroControle);
}
SIM_EXPORTA int32_t TransacaoResumoVendas(char* NumeroControle) {
    return Transacao("TransacaoResumoVendas", "", NumeroControle);
}
SIM_EXPORTA int32_t TransacaoResgatePremio(const char* Documento, char* NumeroControle) {
    return Transacao("TransacaoResgatePremio", T(Documento), NumeroControle);
}
SIM_EXPORTA int32_t TransacaoConsultaParcelas(char* NumeroControle) {
    return Ultimo("TransacaoConsultaParcelas", " " + T(NumeroControle));
}
SIM_EXPORTA int32_t TransacaoReimpressaoCupom() { return Ultimo("TransacaoReimpressaoCupom", ""); }
SIM_EXPORTA int32_t TransacaoPreAutorizacaoCartaoCredito(const char* Valor, const char* Documento,
                                                         char* NumeroControle) {
    return Transacao("TransacaoPreAutorizacaoCartaoCredito", T(Valor) + " " + T(Documento), NumeroControle);
}

SIM_EXPORTA int32_t ConfirmaCartao(const char* NSU) { return Confirmacao("ConfirmaCartao", NSU); }
SIM_EXPORTA int32_t ConfirmaCartaoCredito(const char* NSU) {
    return Confirmacao("ConfirmaCartaoCredito", NSU);
}
SIM_EXPORTA int32_t ConfirmaCartaoDebito(const char* NSU) { return Confirmacao("ConfirmaCartaoDebito", NSU); }
SIM_EXPORTA int32_t ConfirmaCartaoVoucher(const char* NSU) {
    return Confirmacao("ConfirmaCartaoVoucher", NSU);
}
SIM_EXPORTA int32_t ConfirmaCartaoFrota(const char* NSU) { return Confirmacao("ConfirmaCartaoFrota", NSU); }

SIM_EXPORTA int32_t FinalizaTransacao() {
    Diario("FinalizaTransacao");
    return 0;
}

SIM_EXPORTA void ObtemLogUltimaTransacao(char* Buffer) {
    const bool estendido = std::strncmp(Buffer, "LOGESTENDIDO", 12) == 0;
    Diario(estendido ? "ObtemLogUltimaTransacao LOGESTENDIDO" : "ObtemLogUltimaTransacao");
    std::string log(10, ' ');
    if (estendido) {
        Colocar(log, 51, R().Texto("log_desconto", "000000000000"));
    } else {
        Colocar(log, 11, R().Texto("log_tipo", "CCR"));
        Colocar(log, 14, R().Texto("log_data", "01012026"));
        Colocar(log, 22, R().Texto("log_hora", "000000"));
        Colocar(log, 112, R().Texto("log_plano", "AV"));
        Colocar(log, 215, R().Texto("log_saque", "000000000000"));
    }
    std::memset(Buffer, 0, 258);
    std::memcpy(Buffer, log.data(), std::min<size_t>(log.size(), 257));
}

// The simulated interactive card library. The script (PDV_SIM_CLISITEF):
//   configura=N            result of the configuration call (0)
//   inicia=N               result of the function start (10000)
//   passo=cmd|kind|min|max|text   one dialogue step, in order
//   fim=N                  final result after the last step (0)
//   mensagem= pendentes= codbarras= codbarras_tipo= presenca= envia=
//   envia_rx= envia_codigo=   results of the direct calls
// Continua -1 ends the dialogue with -2; Continua 1 serves the step before
// the last one again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "roteiro.h"

namespace {

using sim_tef::Roteiro;
using sim_tef::T;

// Plays back a scripted card dialogue and journals the calls made to it. Most entry points reload
// the script, journal their arguments and return a number from it. Starting a function rewinds the
// dialogue; each continue call then hands out one step through the caller's pointers with 10000,
// until the steps run out and the script's final result is returned. Continue and finalise calls
// do not reload, so they work on the state left by the last call that did.
const char* const kVariavel = "PDV_SIM_CLISITEF";

struct Passo {
    int comando = 0, tipo = 0, minimo = 0, maximo = 0;
    std::string texto;
};

struct Estado {
    Roteiro roteiro;
    std::vector<Passo> passos;
    // Count of steps already handed out, and so also the index of the next one; it may equal
    // passos.size(), which means the dialogue is over.
    size_t servidos = 0;
};

Estado& E() {
    static Estado e;
    return e;
}

// Replaces the script and rewinds the dialogue to its first step. Any entry point that calls this
// in the middle of a dialogue therefore restarts it.
void Recarregar() {
    Estado& e = E();
    e.roteiro = sim_tef::LerRoteiro(kVariavel);
    e.passos.clear();
    e.servidos = 0;
    for (const std::string& p : e.roteiro.Todos("passo")) {
        Passo passo;
        std::vector<std::string> partes;
        size_t inicio = 0;
        // Cuts only the first four fields, so the text may itself contain bars: "1|2|0|5|a|b"
        // gives 1, 2, 0, 5 and "a|b". When bars are missing, inicio stays at p.size(), where
        // substr yields an empty string, and the remaining numbers become 0.
        for (int i = 0; i < 4; ++i) {
            const size_t barra = p.find('|', inicio);
            partes.push_back(p.substr(inicio, barra - inicio));
            inicio = barra == std::string::npos ? p.size() : barra + 1;
        }
        passo.comando = std::atoi(partes[0].c_str());
        passo.tipo = std::atoi(partes[1].c_str());
        passo.minimo = std::atoi(partes[2].c_str());
        passo.maximo = std::atoi(partes[3].c_str());
        passo.texto = inicio < p.size() ? p.substr(inicio) : "";
        e.passos.push_back(passo);
    }
}

// The journal's name comes from the loaded script, so Recarregar has to run before the first line
// is written.
void Diario(const std::string& linha) { sim_tef::Registrar(E().roteiro, linha); }

}  // namespace

SIM_EXPORTA int32_t ConfiguraIntSiTefInterativoEx(const char* EnderecoIP, const char* CodigoLoja,
                                                  const char* NumeroTerminal, int32_t Reservado,
                                                  const char* ParametrosAdicionais) {
    Recarregar();
    Diario("Configura " + T(EnderecoIP) + " " + T(CodigoLoja) + " " + T(NumeroTerminal) + " " +
           std::to_string(Reservado) + " " + T(ParametrosAdicionais));
    return E().roteiro.Numero("configura", 0);
}

SIM_EXPORTA int32_t IniciaFuncaoSiTefInterativo(int32_t Modalidade, const char* Valor, const char* Documento,
                                                const char* Data, const char* Hora, const char* Operador,
                                                const char* Restricoes) {
    Recarregar();
    Diario("Inicia " + std::to_string(Modalidade) + " " + T(Valor) + " " + T(Documento) + " " + T(Data) +
           " " + T(Hora) + " " + T(Operador) + " " + T(Restricoes));
    return E().roteiro.Numero("inicia", 10000);
}

SIM_EXPORTA int32_t ContinuaFuncaoSiTefInterativo(int16_t* ProximoComando, int32_t* TipoCampo,
                                                  int16_t* TamanhoMinimo, int16_t* TamanhoMaximo,
                                                  char* Buffer, int32_t TamanhoBuffer, int32_t Continua) {
    Estado& e = E();
    // The buffer carries the caller's answer in and the next step's text out, so the answer must
    // be copied before the memset below. strnlen keeps the read within the given size when no
    // terminator is present.
    const std::string recebido(Buffer, strnlen(Buffer, static_cast<size_t>(TamanhoBuffer)));
    Diario("Continua " + std::to_string(Continua) + " Tamanho " + std::to_string(TamanhoBuffer) + " Buffer " +
           recebido);
    if (Continua == -1) {
        // Marks every step as served, so a following call with Continua 0 gets the final result
        // and no further step.
        e.servidos = e.passos.size();
        std::memset(Buffer, 0, static_cast<size_t>(TamanhoBuffer));
        return -2;
    }
    // Going back two makes the step before the last one next: with 3 served, servidos becomes 1
    // and passos[1], the second step, is served again. With fewer than two served it restarts at
    // the first.
    if (Continua == 1) e.servidos = e.servidos >= 2 ? e.servidos - 2 : 0;
    std::memset(Buffer, 0, static_cast<size_t>(TamanhoBuffer));
    // At the end only the buffer has been cleared; the command, kind and length outputs keep the
    // caller's values.
    if (e.servidos >= e.passos.size()) return e.roteiro.Numero("fim", 0);
    const Passo& p = e.passos[e.servidos++];
    *ProximoComando = static_cast<int16_t>(p.comando);
    *TipoCampo = p.tipo;
    *TamanhoMinimo = static_cast<int16_t>(p.minimo);
    *TamanhoMaximo = static_cast<int16_t>(p.maximo);
    // Copies at most TamanhoBuffer - 1 bytes, so the last zero from the memset stays as
    // terminator; longer text is cut.
    std::memcpy(Buffer, p.texto.data(), std::min(p.texto.size(), static_cast<size_t>(TamanhoBuffer - 1)));
    return 10000;
}

SIM_EXPORTA int32_t FinalizaTransacaoSiTefInterativo(int16_t Confirma, const char* Documento,
                                                     const char* Data, const char* Hora) {
    // Only 1 is journaled as a confirmation; every other value counts as an undo.
    Diario(std::string(Confirma == 1 ? "Confirma " : "Desfaz ") + T(Documento) + " " + T(Data) + " " +
           T(Hora));
    return 0;
}

SIM_EXPORTA int32_t EscreveMensagemPermanentePinPad(const char* Mensagem) {
    Recarregar();
    Diario("MensagemPinPad " + T(Mensagem));
    return E().roteiro.Numero("mensagem", 0);
}

SIM_EXPORTA int32_t ObtemQuantidadeTransacoesPendentes(const char* Data, const char* Cupom) {
    Recarregar();
    Diario("Pendentes " + T(Data) + " " + T(Cupom));
    return E().roteiro.Numero("pendentes", 0);
}

SIM_EXPORTA int32_t ValidaCampoCodigoEmBarras(const char* Dados, int16_t* Tipo) {
    Recarregar();
    Diario("CodigoEmBarras " + T(Dados));
    *Tipo = static_cast<int16_t>(E().roteiro.Numero("codbarras_tipo", 0));
    return E().roteiro.Numero("codbarras", 0);
}

SIM_EXPORTA int32_t EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                                           const char* DadosTx, int32_t TamDadosTx, char* DadosRx,
                                           int32_t TamMaxRx, int16_t* CodigoResposta, int16_t TempoEsperaRx,
                                           const char* Cupom, const char* Data, const char* Hora,
                                           const char* Operador, int32_t Confirmar) {
    Recarregar();
    Diario("EnviaRecebe " + std::to_string(RedeDestino) + " " + std::to_string(FuncaoSiTef) + " " +
           std::to_string(OffsetCartao) + " " + T(DadosTx) + " " + std::to_string(TamDadosTx) + " " +
           std::to_string(TamMaxRx) + " " + std::to_string(TempoEsperaRx) + " " + T(Cupom) + " " + T(Data) +
           " " + T(Hora) + " " + T(Operador) + " " + std::to_string(Confirmar));
    const std::string rx = E().roteiro.Texto("envia_rx");
    // The reply is cut to TamMaxRx and gets no terminator.
    std::memcpy(DadosRx, rx.data(), std::min(rx.size(), static_cast<size_t>(TamMaxRx)));
    *CodigoResposta = static_cast<int16_t>(E().roteiro.Numero("envia_codigo", 0));
    // Unless the script sets "envia", the result is the reply's full length, even if fewer bytes
    // were copied.
    return E().roteiro.Numero("envia", static_cast<int>(rx.size()));
}

#ifndef SIM_SEM_VERIFICAPRESENCA
// Defaults to 1, unlike the other direct calls with a fixed default of 0. Defining
// SIM_SEM_VERIFICAPRESENCA builds the library without this export.
SIM_EXPORTA int32_t VerificaPresencaPinPad() {
    Recarregar();
    Diario("PresencaPinPad");
    return E().roteiro.Numero("presenca", 1);
}
#endif

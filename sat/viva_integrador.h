// The MF-e Integrador client: a command written as an XML file into the
// Integrador's input folder, its answer (the file of the output folder that
// carries the same session number) polled for and handed back. The MF-e
// model, the NF-e web services (through TDFeIntegrador) and the POS payment
// flow (the VFP-e messages) send through it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal_core/dfe_integrador.h"
#include "platform/errors.h"
#include "sat/integrador_resposta.h"
#include "sat/pcn_vfpe.h"

namespace pdv {

class EIntegradorException : public EVIVaException {
  public:
    explicit EIntegradorException(const std::string& msg) : EVIVaException(msg) {}
};

class EComandoIntegradorException : public EVIVaException {
  public:
    explicit EComandoIntegradorException(const std::string& msg) : EVIVaException(msg) {}
};

// The application may choose the session number (0 or less keeps the drawn one).
using TVIVaIntegradorGetNumeroSessao = std::function<void(int& NumeroSessao)>;

class TVIVaIntegrador;

// One command exchange through the two folders.
class TComandoIntegrador {
  public:
    explicit TComandoIntegrador(TVIVaIntegrador* AOwner);

    const std::string& PastaInput() const { return FPastaInput; }
    // Trimmed, with a trailing "/" (an empty value stays empty).
    void SetPastaInput(const std::string& AValue);
    const std::string& PastaOutput() const { return FPastaOutput; }
    void SetPastaOutput(const std::string& AValue);
    int Timeout = 30;
    bool ErroTimeout() const { return FErroTimeout; }
    // The answer's Erro element, tags included; on an "EE" answer the
    // Integrador's error text.
    const std::string& Erro() const { return FErro; }
    // The last raw answer.
    const std::string& Resposta() const { return FResposta; }
    TIntegradorResposta& IntegradorResposta() { return FIntegradorResposta; }

    // Writes the command as PastaInput + Nome in lower case + "-" + session,
    // waits for the session's answer (TimeOutComando, else Timeout, at least
    // 25 s) and returns its result text. EComandoIntegradorException when
    // the file cannot be written or no answer comes in time.
    std::string EnviaComando(int numeroSessao, const std::string& Nome, const std::string& Comando,
                             int TimeOutComando = 0);
    void Clear();

  private:
    std::string AguardaArqResposta(int numeroSessao);
    // Writes base + ".tmp" and renames it to base + ".xml"; returns that path.
    std::string CriarArquivo(const std::string& base, const std::string& comando);
    std::string LerArquivoResposta(const std::string& caminho);
    [[noreturn]] void Falhar(const std::string& msg);
    void Log(const std::string& linha);

    TVIVaIntegrador* FOwner;
    std::string FPastaInput;
    std::string FPastaOutput;
    std::string FErro;
    bool FErroTimeout = false;
    std::string FResposta;
    TIntegradorResposta FIntegradorResposta;
};

class TVIVaIntegrador : public TDFeIntegrador {
  public:
    explicit TVIVaIntegrador(TVIVaComponent* AOwner = nullptr);

    // --- published ----------------------------------------------------
    std::string About() const { return "VIVaIntegrador Ver: 0.1.0"; }
    void SetAbout(const std::string&) {}
    std::string ArqLOG;
    TVIVaGravarLog OnGravarLog;
    // Default PathApp + "Integrador/Input/" and "Integrador/Output/".
    const std::string& PastaInput() const { return FComando.PastaInput(); }
    void SetPastaInput(const std::string& AValue) { FComando.SetPastaInput(AValue); }
    const std::string& PastaOutput() const { return FComando.PastaOutput(); }
    void SetPastaOutput(const std::string& AValue) { FComando.SetPastaOutput(AValue); }
    int Timeout() const { return FComando.Timeout; }
    void SetTimeout(int AValue) { FComando.Timeout = AValue; }
    TVIVaIntegradorGetNumeroSessao OnGetNumeroSessao;
    bool ErroTimeout() const { return FComando.ErroTimeout(); }
    TComandoIntegrador& ComandoIntegrador() { return FComando; }

    // --- public -------------------------------------------------------
    std::string NomeComponente;
    std::string NomeMetodo;
    std::vector<std::string>& Parametros() override { return FParametros; }
    int NumeroSessao() const { return FNumeroSessao; }
    const std::vector<std::string>& Respostas() const override { return FRespostas; }
    const std::string& ErroResposta() const { return FComando.Erro(); }
    const std::string& UltimaResposta() const { return FComando.Resposta(); }

    void Clear() override;
    void SetNomeComponente(std::string_view Nome) override { NomeComponente = std::string(Nome); }
    // "H" + the name in homologation.
    void SetNomeMetodo(std::string_view Nome, bool Homologacao) override;
    // 0 to 999998 from the secure generator, or the handler's positive choice.
    int GerarNumeroSessao();
    std::string Enviar(bool AdicionarNumeroSessao) override;

    // The VFP-e messages; the caller reads the Integrador's errors in
    // ErroResposta (and in the answer's IntegradorResposta).
    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
    std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
    std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
        TVerificarStatusValidador& AVerificarStatusValidador);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

    // The Integrador's stored answer of that session.
    std::string ConsultarNumeroSessaoIntegrador(int ANumeroSessao);

    void DoLog(const std::string& AString);

  private:
    template <class Resposta>
    std::unique_ptr<Resposta> EnviarMensagem(const char* nome, int& identificador,
                                             const std::function<std::string()>& xml);

    TComandoIntegrador FComando;
    std::vector<std::string> FParametros;
    std::vector<std::string> FRespostas;
    int FNumeroSessao = 0;
};

// The command XML as the logs show it: the values of the parameters that
// carry codes, keys, passwords and card data masked (and the passwords
// inside a network configuration).
std::string MascararComandoIntegrador(const std::string& xml);
// An answer as the logs show it: its card data masked.
std::string MascararRespostaIntegrador(const std::string& resposta);

}  // namespace pdv

// Test peers of the TEF suites: a scripted file-exchange payment manager
// driven by the virtual clock's sleeps, a recording owner for the client
// base, and a file-exchange client on the base cycle.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/componente.h"
#include "tef/tefd_class.h"
#include "tef/tefd_dono.h"
#include "tef/tefd_resp_txt.h"

namespace pdv::test {

// Watches ArqReq on every sleep of the test clock; answers with a status
// file and, for the operations that have one, a response file.
class TGerenciadorTeste {
  public:
    explicit TGerenciadorTeste(const std::string& pasta);

    std::string ArqReq, ArqTmp, ArqSTS, ArqResp;
    // Off: requests get no status file (a manager that is not running).
    bool Ativo = true;
    // Requests whose 012-000 is one of these get no status file.
    std::set<std::string> NSUsSemStatus;

    struct Roteiro {
        std::vector<std::string> linhas;  // besides 000-000, 001-000 and 999-999
        bool semResposta = false;         // status only
        bool antigaAntes = false;         // a response of another ID first
    };
    // Answers by header, in order; a CRT/ADM/CNC/PRE without one is approved.
    std::map<std::string, std::deque<Roteiro>> Roteiros;

    struct Pedido {
        std::string header;
        int id = 0;
        std::string bytes;
        std::string nsu;
    };
    std::vector<Pedido> Pedidos;
    std::vector<std::string> Headers() const;

    void Passo();

  private:
    static std::string Montar(const std::string& header, int id, const std::vector<std::string>& linhas);
    static void Escrever(const std::string& arquivo, const std::string& dados);
    std::vector<std::string> FAdiados;  // responses written once ArqResp is free
    int FNsu = 100;
};

struct TMensagem {
    TVIVaTEFDOperacaoMensagem op;
    std::string texto;
};

// The owner a client is written against, with every call recorded.
class TDonoTeste : public TVIVaComponent, public IVIVaTEFDDono {
  public:
    TDonoTeste() = default;

    std::string Backup;
    int Sleep = 250;
    bool Multiplos = false;
    int MaximoCartoes = 0;
    bool AutoPagamento = false;
    bool AutoFinalizar = false;
    bool ConfirmarAntes = false;
    bool ViaReduzida = false;
    bool ChqGerencial = false;
    Currency Troco;
    TVIVaTEFDIdentificacao Ident;
    TVIVaTEFDTipo GP = TVIVaTEFDTipo::gpTefDial;
    char Estado = 'V';
    Currency SubTotal = Currency(100);
    Currency TotalAPagar;
    bool Bloqueado = false;
    TVIVaTEFDClass* Cliente = nullptr;  // what CancelarTransacoesPendentes undoes
    TVIVaTEFDRespostasPendentes Pendentes;

    std::vector<TMensagem> Mensagens;
    std::deque<TModalResult> Respostas;  // for opmYesNo; mrNo when empty
    std::vector<std::string> Comandos;   // ECF commands and the component operations called
    int FalhasImpressao = 0;             // the next copies that fail to print (EVIVaTEFDECF)
    // Calls of OnAguardaResp: file and seconds.
    std::vector<std::pair<std::string, int>> Esperas;
    std::function<void(const std::string&, int, bool&)> AoAguardar;

    TVIVaTEFDAguardaRespEvent AguardaResp = [this](const std::string& a, int s, bool& i) {
        Esperas.emplace_back(a, s);
        if (AoAguardar) AoAguardar(a, s, i);
    };
    TVIVaTEFDGravarLog GravarLog;
    TVIVaTEFDAntesFinalizarReq AntesFinalizar;
    TVIVaTEFDAntesCancelarTransacao AntesCancelar;
    TVIVaTEFDProcessarTransacoesPendentes DepoisCancelar;
    TVIVaTEFDProcessarTransacoesPendentes DepoisConfirmar;

    std::vector<std::string> TextosMensagens(TVIVaTEFDOperacaoMensagem op) const;

    std::string PathBackup() override { return Backup; }
    int EsperaSleep() const override { return Sleep; }
    bool MultiplosCartoes() const override { return Multiplos; }
    int NumeroMaximoCartoes() const override { return MaximoCartoes; }
    bool AutoEfetuarPagamento() const override { return AutoPagamento; }
    bool AutoFinalizarCupom() const override { return AutoFinalizar; }
    bool ConfirmarAntesDosComprovantes() const override { return ConfirmarAntes; }
    bool ImprimirViaClienteReduzida() const override { return ViaReduzida; }
    bool CHQEmGerencial() const override { return ChqGerencial; }
    Currency TrocoMaximo() const override { return Troco; }
    bool SuportaSaque() const override { return true; }
    bool SuportaDesconto() const override { return true; }
    bool SuportaReajusteValor() const override { return false; }
    bool SuportaNSUEstendido() const override { return false; }
    const TVIVaTEFDIdentificacao& Identificacao() const override { return Ident; }
    TVIVaTEFDTipo GPAtual() const override { return GP; }
    void SetGPAtual(TVIVaTEFDTipo valor) override { GP = valor; }
    void SetEstadoReq(TVIVaTEFDReqEstado) override {}
    void SetEstadoResp(TVIVaTEFDRespEstado) override {}
    bool TecladoBloqueado() const override { return Bloqueado; }
    std::string ArqResp() const override { return Cliente ? Cliente->ArqResp() : std::string(); }
    TModalResult DoExibeMsg(TVIVaTEFDOperacaoMensagem Operacao, const std::string& Mensagem, bool) override;
    int ComandarECF(TVIVaTEFDOperacaoECF Operacao) override;
    int ECFPagamento(const std::string& Indice, const Currency& Valor) override;
    int ECFImprimeVia(TVIVaTEFDTipoRelatorio TipoRelatorio, int Via,
                      const std::vector<std::string>& Imagem) override;
    char EstadoECF() override { return Estado; }
    Currency InfoECFAsDouble(TVIVaTEFDInfoECF Operacao, int) override {
        return Operacao == TVIVaTEFDInfoECF::ineSubTotal ? SubTotal : TotalAPagar;
    }
    void FinalizarCupom(bool) override { Comandos.push_back("FinalizarCupom"); }
    void ImprimirTransacoesPendentes() override { Comandos.push_back("ImprimirTransacoesPendentes"); }
    void CancelarTransacoesPendentes() override;
    void RestaurarFocoAplicacao() override {}
    void BloquearMouseTeclado(bool Bloqueia) override { Bloqueado = Bloqueia; }
    void Aguardar(int ms) override;
    TVIVaTEFDRespostasPendentes& RespostasPendentes() override { return Pendentes; }
    const TVIVaTEFDAguardaRespEvent& EventoAguardaResp() const override { return AguardaResp; }
    const TVIVaTEFDGravarLog& EventoGravarLog() const override { return GravarLog; }
    const TVIVaTEFDAntesFinalizarReq& EventoAntesFinalizarRequisicao() const override {
        return AntesFinalizar;
    }
    const TVIVaTEFDAntesCancelarTransacao& EventoAntesCancelarTransacao() const override {
        return AntesCancelar;
    }
    const TVIVaTEFDProcessarTransacoesPendentes& EventoDepoisCancelarTransacoes() const override {
        return DepoisCancelar;
    }
    const TVIVaTEFDProcessarTransacoesPendentes& EventoDepoisConfirmarTransacoes() const override {
        return DepoisConfirmar;
    }
};

// A file-exchange client on the base cycle (the one the managers' clients
// derive from), named like the Dial client.
class TClienteTeste : public TVIVaTEFDClass {
  public:
    TClienteTeste(TVIVaComponent* dono, const TGerenciadorTeste& ger,
                  TVIVaTEFDTipo tipo = TVIVaTEFDTipo::gpTefDial, const std::string& nome = "TEF_DIAL");
    bool ClienteTXT() const override { return true; }
    int& Sequencia() { return IDSeq; }
    using TVIVaTEFDClass::AvisarTransacaoNaoDesfeita;
};

}  // namespace pdv::test

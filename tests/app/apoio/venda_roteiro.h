// Scripted modules of the sale screen: the fiscal and TEF modules, the cash
// register, the payment wizard and the screen's dialogs answer from what the
// test sets and record what they were asked; and the status sink records
// what it showed. Shared by the headless and the Qt tests of the screen.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/core/aplicacao/mensagem_status.h"
#include "app/core/venda/controle_venda.h"
#include "app/core/venda/venda_servicos.h"

namespace pdv::test {

struct TFiscalVendaRoteiro : IFiscalVenda {
    bool Integrador = false;
    bool IntegradorAtivo = true;
    bool EmAberto = false;
    TAcertoDocumento Acerto = TAcertoDocumento::adDesconhecido;
    int Configuracoes = 0;
    std::vector<std::pair<int, int>> Consultas, Acertos;
    void ConfigurarAplicativo() override { ++Configuracoes; }
    bool UsaIntegradorCE() override { return Integrador; }
    bool DocumentoEmAberto(int serie, int numero) override {
        Consultas.emplace_back(serie, numero);
        return EmAberto;
    }
    TAcertoDocumento AcertarDocumentoEmAberto(int serie, int numero) override {
        Acertos.emplace_back(serie, numero);
        return Acerto;
    }
    bool IsIntegradorAtivo() override { return IntegradorAtivo; }
};

struct TTefVendaRoteiro : ITefVenda {
    TVIVaTEFDTipo Modelo = TVIVaTEFDTipo::gpNenhum;
    TEstadoEcfSimulado Estado = TEstadoEcfSimulado::tpsRelatorio;
    bool RespostaADM = true;
    int Configuracoes = 0, Impressoes = 0;
    std::vector<TVIVaTEFDTipo> Adms;
    std::vector<TEstadoEcfSimulado> Estados;
    void ConfigurarTEF() override { ++Configuracoes; }
    TVIVaTEFDTipo ModeloTEF() override { return Modelo; }
    TEstadoEcfSimulado EstadoSimuladoEcf() override { return Estado; }
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado e) override {
        Estado = e;
        Estados.push_back(e);
    }
    bool ADM(TVIVaTEFDTipo tipo) override {
        Adms.push_back(tipo);
        return RespostaADM;
    }
    void ImprimirTEF() override { ++Impressoes; }
};

struct TCaixaRoteiro : ICaixaVenda {
    bool Aberto = true;
    int Caixa = 1, Movimento = 77;
    int Aberturas = 0, Fechamentos = 0, Resumos = 0;
    std::vector<std::string> SuprimentosSangrias;
    bool IsCaixaAberto() override { return Aberto; }
    int IdCaixa() override { return Caixa; }
    int IdCaixaMovimento() override { return Movimento; }
    bool IniciarCaixaAbertura() override {
        ++Aberturas;
        Aberto = true;
        return true;
    }
    void FecharCaixaAberto() override {
        ++Fechamentos;
        Aberto = false;
    }
    void ImprimirResumoCaixa() override { ++Resumos; }
    void IniciarSuprimentoSangria(const std::string& tipo) override { SuprimentosSangrias.push_back(tipo); }
};

struct TPagamentoRoteiro : IPagamentoVenda {
    std::function<bool(TControleVenda&)> Resposta = [](TControleVenda&) { return false; };
    int Chamadas = 0;
    bool IniciarPagamento(TControleVenda& v) override {
        ++Chamadas;
        return Resposta(v);
    }
};

struct TDialogosRoteiro : IDialogosVenda {
    TDescontoAcrescimo Desconto, Acrescimo;
    int Produto = -1, Pessoa = -1;
    std::vector<bool> ConsultasProduto, ConsultasPessoa;
    TDescontoAcrescimo ShowDesconto() override { return Desconto; }
    TDescontoAcrescimo ShowAcrescimo() override { return Acrescimo; }
    int BuscarProduto(bool consulta) override {
        ConsultasProduto.push_back(consulta);
        return Produto;
    }
    int BuscarPessoa(bool consulta) override {
        ConsultasPessoa.push_back(consulta);
        return Pessoa;
    }
    // The invoicing form: asked for the sale, answers with Fatura; ErroFatura
    // makes it end in that error after the choice.
    TResultadoFatura Fatura;
    std::string ErroFatura;
    std::vector<std::pair<int, int>> Faturas;
    void ShowFatura(int serie, int numero, TResultadoFatura& resultado) override {
        Faturas.emplace_back(serie, numero);
        resultado = Fatura;
        if (!ErroFatura.empty()) throw std::runtime_error(ErroFatura);
    }
};

struct TStatusRoteiro : IMensagemStatus {
    std::vector<std::string> Vistos;  // "caption|text", and "fechar"
    void MensagemStatus(const std::string& a, const std::string& m) override {
        Vistos.push_back(a + "|" + m);
    }
    void Fechar() override { Vistos.push_back("fechar"); }
};

// All of them, ready to hand to a sale controller.
struct TModulosRoteiro {
    TFiscalVendaRoteiro Fiscal;
    TTefVendaRoteiro Tef;
    TCaixaRoteiro Caixa;
    TPagamentoRoteiro Pagamento;
    TDialogosRoteiro Dialogos;
    TServicosVenda Servicos() { return {Fiscal, Tef, Caixa, Pagamento, Dialogos}; }
    TModulosVenda Modulos() { return {&Fiscal, &Tef, &Caixa, &Pagamento}; }
};

}  // namespace pdv::test

// The payment wizard's fixture: a terminal on the demo schema with one open
// sale (series 2, number 1) in the sale screen's datasets, and the modules
// the wizard calls answered from scripts that record each call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/dados/datamodule_conexao.h"
#include "app/core/venda/controle_venda_pagamento.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv::test {

// Answers come from the public fields, which a test sets beforehand. Only sending and settling are
// recorded, not the queries.
struct TFiscalRoteiro : IFiscalPagamento {
    TTipoAplicativo Tipo = TTipoAplicativo::tpaNFce;
    bool Integrador = false;
    bool EmAberto = false;
    TAcertoDocumento Acerto = TAcertoDocumento::adDesconhecido;
    // Runs inside EnviarNFCe and EnviarCFe.
    std::function<void(int, int)> Enviar;
    std::vector<std::string> Chamadas;

    TTipoAplicativo TipoAplicativo() override { return Tipo; }
    bool UsaIntegradorCE() override { return Integrador; }
    void EnviarNFCe(int s, int n) override { Envio("EnviarNFCe", s, n); }
    void EnviarCFe(int s, int n) override { Envio("EnviarCFe", s, n); }
    bool DocumentoEmAberto(int, int) override { return EmAberto; }
    TAcertoDocumento AcertarDocumentoEmAberto(int, int) override {
        Chamadas.push_back("Acertar");
        return Acerto;
    }

  private:
    void Envio(const char* nome, int s, int n) {
        // Recorded before the hook runs, so a hook that raises still leaves an entry such as
        // "EnviarNFCe 2 1".
        Chamadas.push_back(std::string(nome) + " " + std::to_string(s) + " " + std::to_string(n));
        if (Enviar) Enviar(s, n);
    }
};

struct TTefRoteiro : ITefPagamento {
    TVIVaTEFDTipo Modelo = TVIVaTEFDTipo::gpNenhum;
    TEstadoEcfSimulado Estado = TEstadoEcfSimulado::tpsLivre;
    // The answer of CRT (it may raise); approved when unset.
    std::function<bool()> Resposta;
    std::vector<std::string> Chamadas;

    TVIVaTEFDTipo ModeloTEF() override { return Modelo; }
    // Only the latest state is kept, and the change does not appear in Chamadas.
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado e) override { Estado = e; }
    bool CRT(const Currency& valor, const std::string& indice, const std::string& documento,
             int moeda) override {
        // The entry is written before the answer, so a refused or raising payment is listed too.
        Chamadas.push_back("CRT " + valor.ToString(2) + " " + indice + " " + documento + " " +
                           std::to_string(moeda));
        return Resposta ? Resposta() : true;
    }
    void CancelarTransacoesPendentes() override { Chamadas.push_back("CancelarTransacoesPendentes"); }
    void ImprimirTEF() override { Chamadas.push_back("ImprimirTEF"); }
};

struct TMFeRoteiro : IMFePagamento {
    // The amount the terminal charged; unset keeps the amount.
    std::function<void(Currency&)> POS;
    std::vector<std::string> Chamadas;
    void PagamentoTEF(const TFormaPagamentoRecord& f, const Currency& valor, int, int,
                      const Currency&) override {
        Chamadas.push_back("TEF " + std::to_string(f.Id) + " " + valor.ToString(2));
    }
    void PagamentoPOS(const TFormaPagamentoRecord& f, Currency& valor, int, int,
                      const Currency& total) override {
        // Shows the amount asked for. The hook may then change valor, which is a reference, so the
        // caller sees the amount charged.
        Chamadas.push_back("POS " + std::to_string(f.Id) + " " + valor.ToString(2) + " " + total.ToString(2));
        if (POS) POS(valor);
    }
};

struct TExportacaoRoteiro : IExportacaoVenda {
    std::function<void()> Acao;
    int Vezes = 0;
    void ExportarVenda(int, int) override {
        // Counted before the action, so an export that raises counts as well.
        ++Vezes;
        if (Acao) Acao();
    }
};

// Has no gtest base, so nothing runs by itself: call Preparar first, then Assistente, then Pagar
// or other steps through Acao. The results are read from the database with Pagamentos and Troco,
// and from the boxes with UltimaMensagem.
struct VendaPagamentoBase {
    TestDatabase db;
    std::unique_ptr<ConfigTeste> cfg;
    std::unique_ptr<TdtmConnection> dtm;
    std::unique_ptr<TClientDataSet> nfe;
    TClientDataSet* pagto = nullptr;
    TMensagensRoteiro msgs;
    TFiscalRoteiro fiscal;
    TTefRoteiro tef;
    TMFeRoteiro mfe;
    TExportacaoRoteiro exportacao;
    int pessoaEscolhida = 0;
    std::unique_ptr<TControleVendaPagamento> w;

    struct TStatusNulo : IMensagemStatus {
        int Fechamentos = 0;
        void MensagemStatus(const std::string&, const std::string&) override {}
        void Fechar() override { ++Fechamentos; }
    } statusBox;

    // The demo schema with the sale of `total` open on register 2.
    void Preparar(const char* total = "87.35") {
        db.LoadSchema(true);
        // The total goes into both the product value and the document total, with no discount
        // between them. It is pasted into the SQL, so it needs a decimal point.
        db.Exec(
            std::string("insert into TB_NFE (SERIE, NUMERO, SITUACAO, VL_PRODUTOS, VL_DESCONTO, VL_TOTAL_NF, "
                        "ID_CAIXA_MOVIMENTO, VendedorBrivo) values (2, 1, 'A', ") +
            total + ", 0, " + total + ", 7, '001')");
        cfg = std::make_unique<ConfigTeste>(db);
        dtm = std::make_unique<TdtmConnection>(*cfg->ini);
        AbrirVenda();
    }
    // The sale screen's datasets, as it keeps them.
    void AbrirVenda() {
        // The wizard is built on references to the old datasets, so it has to go before they are
        // replaced. Calling AbrirVenda again therefore reads the sale afresh from the database,
        // and Assistente must follow.
        w.reset();
        nfe = std::make_unique<TClientDataSet>("cdsNFe");
        nfe->SetProvider(dtm->dspNFe);
        // Points into nfe and is not owned, so it has to be fetched again for each new nfe.
        pagto = &nfe->Detail("cdsNFePagto");
        // The sum follows the payment rows: 50.00 and 37.35 give 87.35, the default total.
        pagto->AddAggregate("VlrTotalPago", TAggregateKind::agSum, "VALOR");
        // The parameters select the sale and must be set before Open fetches it.
        nfe->ParamByName("PSERIE") = 2;
        nfe->ParamByName("PNUMERO") = 1;
        nfe->Open();
    }
    // The lambda reads pessoaEscolhida when it is called, so a test can still change the choice
    // after the wizard is made.
    TServicosPagamento Servicos() {
        return {fiscal, tef, mfe, exportacao, [this] { return pessoaEscolhida; }};
    }
    // The wizard made, on the payment page.
    TControleVendaPagamento& Assistente(TPaginaPagamento pagina = TPaginaPagamento::pageFormasPagamento) {
        w = std::make_unique<TControleVendaPagamento>(*nfe, *pagto, Servicos(), msgs, statusBox);
        w->FormCreate();
        w->EntrarPagina(pagina);
        return *w;
    }
    // A step as the view runs it: inside the action guard.
    bool Acao(const std::function<void()>& f) { return ExecutarProtegido(f, msgs); }
    bool Pagar(int forma, const char* valor) {
        // Stands for typing the amount in the wizard's field, which AdicionarPagamento then takes
        // up. The text uses a decimal point, as in "50.00".
        w->edtValorPagamento = Currency::FromString(valor);
        return Acao([&] { w->AdicionarPagamento(forma); });
    }

    // The stored payments, "FORMA=VALOR" by method, and the change.
    std::string Pagamentos() {
        // Sorted by method, so the order in which the payments were added does not affect the
        // comparison.
        return db.Scalar(
            "select group_concat(concat(FORMA_PAGAMENTO, '=', VALOR) order by FORMA_PAGAMENTO) "
            "from TB_NFE_PAGAMENTO where SERIE = 2 and NUMERO = 1");
    }
    // Reads the stored row, so change that exists only in the dataset does not show here.
    std::string Troco() { return db.Scalar("select VL_TROCO from TB_NFE where SERIE = 2 and NUMERO = 1"); }
    std::string UltimaMensagem() const { return msgs.Vistas.empty() ? "" : msgs.Vistas.back().Texto; }
};

}  // namespace pdv::test

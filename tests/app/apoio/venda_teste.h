// The sale screen's controller on the program's schema with the demo data
// (terminal 1), its modules scripted, the clock fixed; with the helpers that
// type into the entry field as the view does and read the sale's rows back
// with the test's own SQL.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/dados/datamodule_conexao.h"
#include "app/core/venda/controle_venda.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/apoio/venda_roteiro.h"

namespace pdv::test {

struct TVendaTeste : TTerminalDemoTeste {
    explicit TVendaTeste(int caixa = 1) : TTerminalDemoTeste(caixa) {}
    TModulosRoteiro m;
    TMensagensRoteiro msgs;
    TStatusRoteiro status;
    TRelogioTeste relogio{EncodeDateTime(2026, 3, 7, 14, 35, 10)};
    TRelogioInstalado instalado{relogio};
    std::unique_ptr<TControleVenda> v;
    std::vector<TAjusteDigitacao> ajustes;

    void TearDown() override {
        v.reset();
        dtm.reset();
    }
    // The screen made and started, as ShowVenda does before showing it.
    TControleVenda& Tela() {
        v = std::make_unique<TControleVenda>(m.Servicos(), msgs, status, *cfg->ini);
        v->OnDigitacao = [this](TAjusteDigitacao a) { ajustes.push_back(a); };
        v->FormCreate();
        v->Iniciar();
        return *v;
    }
    TControleVenda& TelaComVenda() {
        Tela().AbrirVenda();
        return *v;
    }
    // Types the text key by key, as the entry field passes its keys on.
    void Digitar(const std::string& texto) {
        for (char c : texto) {
            const TResultadoTecla r = v->Tecla(static_cast<unsigned char>(c));
            if (r.Acao == TAcaoTecla::Inserir) v->SetDigitacao(v->Digitacao() + r.Caractere);
        }
    }
    void Vender(const std::string& texto) {
        Digitar(texto);
        v->Tecla(U'\r');
    }
    void Ini(const std::string& linhas) {
        std::ofstream(cfg->dir.path() / "config.ini", std::ios::app) << linhas;
    }
    std::string Q(const std::string& sql) { return db.Scalar(sql); }
    // The rows of one sale in the four tables and in TB_MFE_PAGAMENTO.
    std::string Linhas(int numero) {
        const std::string w = " where SERIE = 1 and NUMERO = " + std::to_string(numero);
        return Q("select count(*) from TB_NFE_ITEM" + w) + "/" +
               Q("select count(*) from TB_NFE_PAGAMENTO" + w) + "/" +
               Q("select count(*) from TB_NFE_RELAC" + w) + "/" +
               Q("select count(*) from TB_MFE_PAGAMENTO where CFE_SERIE = 1 and CFE_NUMERO = " +
                 std::to_string(numero)) +
               "/" + Q("select count(*) from TB_NFE" + w);
    }
    std::string Totais(int numero) {
        return Q(
            "select concat_ws('|', VL_BASE_ICMS, VL_ICMS, VL_DESCONTO, VL_OUTRAS, VL_PIS, VL_COFINS, "
            "VL_PRODUTOS, VL_TOTAL_NF) from TB_NFE where SERIE = 1 and NUMERO = " +
            std::to_string(numero));
    }
    // A payment, an order link and an MF-e card payment of the sale.
    void Pendurar(int numero) {
        const std::string n = std::to_string(numero);
        db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (1, " + n +
                ", 1, 5.00);"
                "insert into TB_NFE_RELAC (SERIE, NUMERO, TIPOFATUR, XREF) values (1, " +
                n +
                ", 'P', 'P0000042');"
                "insert into TB_MFE_PAGAMENTO (IDPAGAMENTO, IDFILA, CFE_SERIE, CFE_NUMERO, VALORPAGAMENTO, "
                "CODIGOAUTORIZACAO, BIN, DONOCARTAO, ULTIMOSQUATRODIGITOS) values (9001, 555, 1, " +
                n + ", 12.34, 'AUT777', '411111', 'FULANO DE TAL', 1234)");
        v->RecarregarVenda();
    }
    std::string Log() { return ReadFile(std::filesystem::path(PathApp()) / "LOG" / "PDV_20260307.log"); }
    const TMensagemVista* Ultima() { return msgs.Vistas.empty() ? nullptr : &msgs.Vistas.back(); }
};

}  // namespace pdv::test

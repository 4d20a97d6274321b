// Figures of the tax-rate table import (not a test): a generated state file
// of 13,000 rows replacing TB_IBPT in one transaction. Run under
// scripts/lib/mariadb.sh's server.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/core/cadastros/atualizacao_ibpt.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/medidas.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/support/piso_rsa.h"

using namespace pdv;

int main() {
    // Time of an RSA-2048 signature on this machine, taken before the database work and printed
    // next to the import's time as a yardstick.
    const double piso = test::MsAssinaturaRSA2048();
    test::TestDatabase db;
    db.LoadSchema(true);
    test::ConfigTeste cfg(db, "", "", 1);
    TdtmConnection dtm(*cfg.ini);

    constexpr int kLinhas = 13000;
    std::filesystem::create_directories(cfg.dir.path() / "ibpt");
    {
        // The inner block closes the stream, so the whole file is on disk before the import opens
        // it.
        std::ofstream f(cfg.dir.path() / "ibpt" / "TabelaIBPTaxSP15.2.A.csv", std::ios::binary);
        f << "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
             "vigenciafim;chave;versao;fonte\r\n";
        // Steps of 7 keep the codes distinct and eight digits long, up to 10090993. One row in
        // twenty is of type 1, which makes 650 of the 13,000.
        for (int i = 0; i < kLinhas; ++i)
            f << 10000000 + i * 7 << ";" << (i % 10 == 0 ? "01" : "") << ";" << (i % 20 == 0 ? 1 : 0)
              << ";Mercadoria " << i << ";13.45;15.45;18.00;0;01/01/2026;30/06/2026;A1B2C3;26.1.A;IBPT\r\n";
    }
    test::TMensagensRoteiro msgs;
    // Without this answer the preselected Não would end the run before any row was read.
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    TAtualizacaoIBPT importacao(dtm.ADConexaoBD, msgs, cfg.dir.str() + "/", [] { return std::string("SP"); });
    int gravadas = 0;
    // Keeps the last position reported, which the rate below is worked out from. Returning false
    // here would cancel the import.
    importacao.Progresso = [&](int posicao, int) {
        gravadas = posicao;
        return true;
    };
    // Only Executar is timed; loading the schema and writing the file stay outside.
    const auto t0 = test::RelogioMedida::now();
    const auto r = importacao.Executar();
    const double ms = test::Ms(t0);
    test::ImprimirPiso(piso);
    std::printf("Importação IBPT: %d linhas lidas, %d gravadas em %s (%.0f linhas/s)%s\n", kLinhas, gravadas,
                test::ComPiso(ms, piso).c_str(), gravadas / (ms / 1000.0),
                r == TAtualizacaoIBPT::TResultado::Sucesso ? "" : " (falhou)");
    // A failed import also shows in the exit code, so a calling script need not read the text.
    return r == TAtualizacaoIBPT::TResultado::Sucesso ? 0 : 1;
}

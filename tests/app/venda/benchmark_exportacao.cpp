// Figures of the back-office export (not a test): one export of a CF-e sale
// of 20 items and of one of 100, with its commit, on the demo schema. Run under
// scripts/lib/mariadb.sh's server.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/venda/exportacao_brivo.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/medidas.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/support/piso_rsa.h"

using namespace pdv;

// Stores two finished sales, of 20 and 100 items, and exports each of them 30 times through one
// TExportacaoBrivo, printing the median and the maximum per size. The sale's number is its
// position in the size table plus one, which ties the inserts, the exports and the printed labels
// together. The RSA signing time is measured first, before the database exists, and is printed
// beside the medians as a yardstick for the machine's speed.
int main() {
    const double piso = test::MsAssinaturaRSA2048();
    test::TestDatabase db;
    db.LoadSchema(true);
    const int tamanhos[] = {20, 100};
    for (int numero = 1; numero <= 2; ++numero) {
        const std::string n = std::to_string(numero), itens = std::to_string(tamanhos[numero - 1]);
        char total[32];
        // Whole cents keep the total exact: 20 items give 9180, printed as 91.80, and 100 items
        // give 45900, printed as 459.00. The payment row takes the same text, so it matches the
        // header.
        const int centavos = tamanhos[numero - 1] * 459;  // items of 4.59
        std::snprintf(total, sizeof total, "%d.%02d", centavos / 100, centavos % 100);
        db.Exec(
            "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, DEST_NOME, VL_DESCONTO, VL_TOTAL_NF, "
            "VL_TROCO, XML, SAT_NUMERO_CFE, CodigoBrivo, VendedorBrivo) values (1, " +
            n + ", 'E', '2026-01-14', 'CONSUMIDOR', 0, " + total + ", 0, '<CFe/>', " + n +
            ", '000001', '001');"
            "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, CFOP, QUANTIDADE, "
            "VL_UNITARIO, VL_DESCONTO_RATEIO, VL_TOTAL, ORIGEM, PIS_CST, COFINS_CST) select 1, " +
            n +
            ", seq, 2, elt(1 + seq % 4, '10001', '10002', '10003', '10004'), 5102, 1, 4.59, 0, 4.59, 0, "
            "'49', '49' from seq_1_to_" +
            itens +
            ";"
            "insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (1, " +
            n + ", 1, " + total + ")");
    }
    test::ConfigTeste cfg(db, "", "", 1);
    TdtmConnection dtm(*cfg.ini);
    test::TMensagensRoteiro msgs;
    TServicosEstoqueNulos estoque;
    TExportacaoBrivo exportacao(dtm, msgs, estoque);

    test::ImprimirPiso(piso);
    for (int numero = 1; numero <= 2; ++numero) {
        std::vector<double> tempos;
        // The rounds repeat one sale number, so from the second round on the export meets a sale
        // it has already handled.
        for (int i = 0; i < 30; ++i) {
            const auto t0 = test::RelogioMedida::now();
            exportacao.ExportarLancamento(1, numero);
            tempos.push_back(test::Ms(t0));
        }
        std::printf(
            "Exportação de uma venda de %d itens com o commit: mediana %s, máximo %.3f ms (%zu vezes)\n",
            tamanhos[numero - 1], test::ComPiso(test::Mediana(tempos), piso).c_str(), test::Maximo(tempos),
            tempos.size());
    }
    // Messages gather over both sizes; only the last one is printed.
    if (!msgs.Vistas.empty()) std::printf("aviso: %s\n", msgs.Vistas.back().Texto.c_str());
    return 0;
}

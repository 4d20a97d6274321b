// Figures of the sale screen (not a test): with 100,000 products in the
// back-office, the time from Enter in the entry field to the item and the
// header stored, and the product search over that table. Run under
// scripts/lib/mariadb.sh's server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "app/core/dados/datamodule_buscas.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/venda/busca_contendo.h"
#include "app/core/venda/controle_venda.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/medidas.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/apoio/venda_roteiro.h"
#include "tests/support/piso_rsa.h"

using namespace pdv;
using Relogio = test::RelogioMedida;

using test::Maximo;
using test::Mediana;
using test::Ms;

int main() {
    const double piso = test::MsAssinaturaRSA2048();
    test::TestDatabase db;
    db.LoadSchema(true);
    db.Exec(
        "insert into produto (Codigo, CodigoPalm, Referencia, Ativo, descricao, codigobarras, NCM, unidade, "
        "precoVenda, icmss, classfiscal, DefinicaoBC, DefinicaoPisCofins, CSTIPIDefault, TipoItem, "
        "ExibirMaterialTelaVendas, ControlaEstoque) "
        "select concat('B', seq), 1000 + seq, concat('REF', seq), 'Sim', concat('PRODUTO ', seq), "
        "lpad(seq, 13, '0'), '22021000', 'UN', 1.5, 18, '22021000', '1', '1', '99', 'M', 'Sim', 'Sim' "
        "from seq_1_to_100000;"
        "insert into saldos (Filial, Local, Codigo, Saldo_Atual, Saldo_Reservado) "
        "select '01', '01', concat('B', seq), 10, 0 from seq_1_to_100000");
    test::ConfigTeste cfg(db, "", "", 1);
    TdtmConnection dtm(*cfg.ini);
    TdtmBuscas buscas(dtm);
    test::TModulosRoteiro m;
    test::TMensagensRoteiro msgs;
    test::TStatusRoteiro status;
    TControleVenda venda(m.Servicos(), msgs, status, *cfg.ini);
    venda.FormCreate();
    venda.Iniciar();
    venda.AbrirVenda();

    std::mt19937 gerador(7);
    std::uniform_int_distribution<int> qual(1, 100000);
    // The statements the server answered, counted over the whole sale: a
    // count between two Enters would be one more statement on the server
    // that the sale does not send.
    auto perguntas = [&] {
        return std::stoll(
            db.Scalar("select variable_value from information_schema.global_status "
                      "where variable_name = 'QUESTIONS'"));
    };
    // The program's own processor time within the Enter (this thread's).
    auto processador = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    // A sale of the layout's 990 items: the first and the last hundred tell
    // whether an item costs more as the sale grows.
    std::vector<double> tempos, cpu;
    const long long antes = perguntas();
    for (int i = 0; i < 990; ++i) {
        venda.SetDigitacao("2*B" + std::to_string(qual(gerador)));
        const double c0 = processador();
        const auto t0 = Relogio::now();
        venda.Tecla(U'\r');
        tempos.push_back(Ms(t0));
        cpu.push_back(processador() - c0);
    }
    // The second count's own statement left out.
    const long long statements = perguntas() - antes - 1;
    if (!msgs.Vistas.empty()) std::printf("aviso: %s\n", msgs.Vistas.back().Texto.c_str());
    test::ImprimirPiso(piso);
    const std::vector<double> primeiros(tempos.begin(), tempos.begin() + 100);
    const std::vector<double> ultimos(tempos.end() - 100, tempos.end());
    std::printf(
        "Enter até o item e o cabeçalho gravados, 100000 produtos: mediana %s, máximo %.3f ms "
        "(%zu itens numa venda); itens 1-100 %.3f ms, 891-990 %.3f ms; %.1f instruções por Enter; "
        "processador do programa %.3f ms (mediana)\n",
        test::ComPiso(Mediana(tempos), piso).c_str(), Maximo(tempos), tempos.size(), Mediana(primeiros),
        Mediana(ultimos), static_cast<double>(statements) / static_cast<double>(tempos.size()), Mediana(cpu));

    TClientDataSet lista("cdsBusca");
    lista.SetProvider(buscas.dspProduto);
    for (const char* texto : {"PRODUTO 4242", "REF9999", "0000000012345", "NADA DISSO"}) {
        tempos.clear();
        size_t linhas = 0;
        for (int i = 0; i < 20; ++i) {
            const auto t0 = Relogio::now();
            AbrirBuscaContendo(lista, texto);
            tempos.push_back(Ms(t0));
            linhas = lista.Active() ? static_cast<size_t>(lista.RecordCount()) : 0;
        }
        std::printf("Busca de produto \"%s\" em 100000 produtos: mediana %.3f ms (%zu linhas)\n", texto,
                    Mediana(tempos), linhas);
    }
    return 0;
}

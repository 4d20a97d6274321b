// Figures of the data layer on the program's schema (not a test): the median
// AbreTabelasAux and product record loads among 100,000 products, and the
// median header post that applies one new item row. Run under
// scripts/lib/mariadb.sh's server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "app/core/cadastros/produto_record.h"
#include "app/core/dados/datamodule_conexao.h"
#include "platform/arquivos.h"
#include "tests/app/apoio/medidas.h"
#include "tests/support/piso_rsa.h"
#include "tests/support/test_support.h"

using namespace pdv;
using Relogio = test::RelogioMedida;

using test::Mediana;
using test::Ms;

int main() {
    // Measured before the data work and handed to ComPiso with the medians, so they can be read
    // against the speed of the machine.
    const double piso = pdv::test::MsAssinaturaRSA2048();
    pdv::test::ImprimirPiso(piso);
    test::TestDatabase db;
    db.LoadSchema(true);
    // seq_1_to_100000 is a virtual table of MariaDB's sequence engine, so the server fills the
    // tables by itself in two statements. Products run from B1 to B100000 with CodigoPalm 1001 to
    // 101000, and each gets one stock row.
    db.Exec(
        "insert into produto (Codigo, CodigoPalm, Ativo, descricao, NCM, unidade, precoVenda, classfiscal, "
        "DefinicaoBC, DefinicaoPisCofins, CSTIPIDefault) "
        "select concat('B', seq), 1000 + seq, 'Sim', concat('PRODUTO ', seq), '22021000', 'UN', 1.5, "
        "'22021000', "
        "'1', '1', '99' from seq_1_to_100000;"
        "insert into saldos (Filial, Local, Codigo, Saldo_Atual, Saldo_Reservado) "
        "select '01', '01', concat('B', seq), 10, 0 from seq_1_to_100000");
    test::TempDir dir;
    DefinirPathApp(dir.str());
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before TConfigIni reads it.
    std::ofstream(dir.path() / "config.ini")
        << "[CONFIG]\nservidor=" << db.server().host << "\nportamysql=" << db.server().port
        << "\ndbmysql=" << db.name() << "\nusername=" << db.server().user
        << "\npassword=" << db.server().password << "\n";
    // Only the owner may read the file, since it holds the database password.
    std::filesystem::permissions(dir.path() / "config.ini",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TConfigIni ini((dir.path() / "config.ini").string());
    TdtmConnection dtm(ini);

    // The fixed seed repeats the same sequence of products on each run. The three load loops draw
    // from it in turn, so their order affects which products each one loads.
    std::mt19937 gerador(7);
    std::uniform_int_distribution<int> qual(1, 100000);
    std::vector<double> tempos;
    for (int i = 0; i < 1000; ++i) {
        const std::string codigo = "B" + std::to_string(qual(gerador));
        // The code is built before the clock starts, so only the load is timed.
        const auto t0 = Relogio::now();
        dtm.AbreTabelasAux(codigo);
        tempos.push_back(Ms(t0));
    }
    std::printf("AbreTabelasAux, 100000 produtos: mediana %s (%zu chamadas)\n",
                test::ComPiso(Mediana(tempos), piso).c_str(), tempos.size());

    tempos.clear();
    for (int i = 0; i < 1000; ++i) {
        const std::string codigo = "B" + std::to_string(qual(gerador));
        TProdutoRecord produto;
        const auto t0 = Relogio::now();
        produto.GetProdutoByCodigoBrivo(codigo, true);
        tempos.push_back(Ms(t0));
    }
    std::printf("GetProdutoByCodigoBrivo, 100000 produtos: mediana %s (%zu chamadas)\n",
                test::ComPiso(Mediana(tempos), piso).c_str(), tempos.size());
    tempos.clear();
    for (int i = 0; i < 1000; ++i) {
        // Ids are drawn from 1001 to 101000, the range the seed data gave CodigoPalm.
        const std::string id = std::to_string(1000 + qual(gerador));
        TProdutoRecord produto;
        const auto t0 = Relogio::now();
        produto.GetProdutoById(id);
        tempos.push_back(Ms(t0));
    }
    std::printf("GetProdutoById, 100000 produtos: mediana %.3f ms (%zu chamadas)\n", Mediana(tempos),
                tempos.size());

    TClientDataSet cdsNFe("cdsNFe");
    cdsNFe.SetProvider(dtm.dspNFe);
    TClientDataSet& itens = cdsNFe.Detail("cdsNFeItem");
    itens.AddAggregate("MaxItem", TAggregateKind::agMax, "ITEM");
    cdsNFe.ParamByName("PSERIE") = 9;
    cdsNFe.ParamByName("PNUMERO") = 1;
    cdsNFe.Open();
    cdsNFe.Append();
    cdsNFe.FieldByName("SERIE").SetAsInteger(9);
    cdsNFe.FieldByName("NUMERO").SetAsInteger(1);
    cdsNFe.FieldByName("SITUACAO").SetAsString("A");
    cdsNFe.FieldByName("VL_TOTAL_NF").SetAsCurrency(Currency(0));
    // The header is stored before timing starts, so each timed post updates an existing header and
    // inserts one item.
    cdsNFe.Post();
    tempos.clear();
    for (int i = 0; i < 300; ++i) {
        const auto t0 = Relogio::now();
        itens.Append();
        // The new number is the highest item in memory plus one: after items 1 to 4 it is 5.
        // Posted items stay loaded, so the detail grows to 300 rows and the median covers that
        // growth.
        itens.FieldByName("ITEM").SetAsInteger(itens.AggregateValue("MaxItem").AsInteger() + 1);
        itens.FieldByName("ID_PRODUTO").SetAsInteger(1);
        itens.FieldByName("DESCRICAO").SetAsString("REFRIGERANTE COLA 2L");
        itens.FieldByName("QUANTIDADE").SetAsCurrency(Currency(1));
        itens.FieldByName("VL_UNITARIO").SetAsDecimal10(TDecimal10::FromString("9.9"));
        itens.FieldByName("VL_TOTAL").SetAsCurrency(Currency::FromString("9.9"));
        itens.Post();
        // The item's own Post only holds the row in memory; editing and posting the header is what
        // sends it to the database, along with the new total.
        cdsNFe.Edit();
        cdsNFe.FieldByName("VL_TOTAL_NF")
            .SetAsCurrency(cdsNFe.FieldByName("VL_TOTAL_NF").AsCurrency() + Currency::FromString("9.9"));
        cdsNFe.Post();
        tempos.push_back(Ms(t0));
    }
    std::printf("Post do cabeçalho com um item novo: mediana %s (%zu posts, até %d itens)\n",
                test::ComPiso(Mediana(tempos), piso).c_str(), tempos.size(), itens.RecordCount());
    return 0;
}

// The data modules on the program's real schema and demo data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/dados/datamodule_buscas.h"
#include "app/core/dados/datamodule_conexao.h"
#include "platform/arquivos.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// Gives each test its own database and a temporary application folder, then opens the connection
// module the way the program does, from a config.ini. Members are destroyed in reverse order, so
// the module goes before the settings it was built from, and both go before the folder and the
// database they depend on.
struct EsquemaReal : ::testing::Test {
    test::TestDatabase db;
    test::TempDir dir;
    std::unique_ptr<TConfigIni> ini;
    std::unique_ptr<TdtmConnection> dtm;

    void SetUp() override {
        db.LoadSchema(true);
        DefinirPathApp(dir.str());
        // The stream is a temporary that is destroyed at the end of this statement. That flushes
        // and closes the file, so the settings are complete on disk before TConfigIni reads them
        // below.
        std::ofstream(dir.path() / "config.ini")
            << "[CONFIG]\nservidor=" << db.server().host << "\nportamysql=" << db.server().port
            << "\ndbmysql=" << db.name() << "\nusername=" << db.server().user
            << "\npassword=" << db.server().password << "\n";
        // The file carries the database password in plain text, so group and others get no access
        // to it.
        fs::permissions(dir.path() / "config.ini", fs::perms::owner_read | fs::perms::owner_write);
        ini = std::make_unique<TConfigIni>((dir.path() / "config.ini").string());
        dtm = std::make_unique<TdtmConnection>(*ini);
    }
};

// Opens the listed providers of both data modules against the loaded schema, so a query naming a
// missing table or column fails here with the provider's name. The expectations do not stop the
// loop, so one run reports the whole set of broken providers.
TEST_F(EsquemaReal, TodosOsProvidersAbrem) {
    TdtmBuscas buscas(*dtm);
    TdtmConnection& d = *dtm;
    for (TDataSetProvider* p : {&d.dspUF,
                                &d.dspCidade,
                                &d.dspCFOP,
                                &d.dspPessoa,
                                &d.dspEmpresa,
                                &d.dspProduto,
                                &d.dspNFe,
                                &d.dspIBPT,
                                &d.dspConfiguracao,
                                &d.dspFormaPagto,
                                &d.dspUnidade,
                                &d.dspPOS,
                                &d.dspAdquirente,
                                &d.dspCaixa,
                                &d.dspOperador,
                                &d.dspTurno,
                                &d.dspCaixaMov,
                                &d.dspSS,
                                &buscas.dspCidade,
                                &buscas.dspUF,
                                &buscas.dspCRT,
                                &buscas.dspCFOP,
                                &buscas.dspOrigem,
                                &buscas.dspCST,
                                &buscas.dspCstPis,
                                &buscas.dspCstCofins,
                                &buscas.dspUnidade,
                                &buscas.dspInutilizacao,
                                &buscas.dspFormasPagto}) {
        // Drops the three-letter prefix of the provider's name: dspUF gives a dataset called
        // cdsUF.
        TClientDataSet cds("cds" + p->Name.substr(3));
        cds.SetProvider(*p);
        EXPECT_NO_THROW(cds.Open()) << p->Name;
        EXPECT_GT(cds.FieldCount(), 0) << p->Name;
        bool temChave = false;
        // Looks for at least one field flagged as part of the key. Updates need a key to find
        // their row, so a provider without one passes the next check only when it is read-only.
        for (int i = 0; i < cds.FieldCount(); ++i) temChave = temChave || cds.Fields(i).InKey;
        EXPECT_TRUE(temChave || p->ReadOnly) << p->Name;
    }
    // The lookup leaves the product it found in QSelect, and the next two checks read that current
    // row, so nothing may reuse QSelect in between.
    EXPECT_TRUE(d.AbreTabelasAux("10001"));
    EXPECT_EQ(d.QSelect.FieldByName("DESCRICAO").AsString(), "REFRIGERANTE COLA 2L");
    EXPECT_EQ(d.QSelect.FieldByName("VL_UNITARIO").AsDecimal10(), TDecimal10::FromString("9.9"));
}

// Builds one sale with two items and a payment through nested datasets, reads the tables with
// plain SQL after the posts, reloads the sale and deletes it. There is no explicit apply step: the
// rows must already be in the tables once Post returns.
TEST_F(EsquemaReal, VendaComItensEPagamentosNumApplyCadaPost) {
    TClientDataSet cdsNFe("cdsNFe");
    cdsNFe.SetProvider(dtm->dspNFe);
    TClientDataSet& itens = cdsNFe.Detail("cdsNFeItem");
    TClientDataSet& pagtos = cdsNFe.Detail("cdsNFePagto");
    itens.AddAggregate("MaxItem", TAggregateKind::agMax, "ITEM");
    pagtos.AddAggregate("VlrTotalPago", TAggregateKind::agSum, "VALOR");
    cdsNFe.ParamByName("PSERIE") = 1;
    // The dataset is opened on number 0 and the sale is then appended as 777. The same parameter
    // is set to 777 further down to read the stored sale back.
    cdsNFe.ParamByName("PNUMERO") = 0;
    cdsNFe.Open();
    cdsNFe.Append();
    cdsNFe.FieldByName("SERIE").SetAsInteger(1);
    cdsNFe.FieldByName("NUMERO").SetAsInteger(777);
    cdsNFe.FieldByName("ID_EMPRESA").SetAsInteger(1);
    cdsNFe.FieldByName("SITUACAO").SetAsString("A");
    cdsNFe.FieldByName("DT_EMISSAO").SetAsDateTime(EncodeDateTime(2026, 3, 1, 10, 0, 0));
    cdsNFe.FieldByName("VL_TOTAL_NF").SetAsCurrency(Currency(0));
    cdsNFe.FieldByName("DEST_NUMERO").SetAsString("Rua das Flores, 1234 fundos");  // cut to the column
    cdsNFe.Post();
    // The text is 27 characters long and the stored value keeps its first 10, so the cut happens
    // on the way to the table instead of making the server refuse the row.
    EXPECT_EQ(db.Scalar("select DEST_NUMERO from TB_NFE where NUMERO = 777"), "Rua das Fl");

    for (int i = 1; i <= 2; ++i) {
        itens.Append();
        // The next item number is the highest one plus 1. On the first pass there are no items
        // yet, so the aggregate has to read as 0 to give 1; the second pass then gives 2.
        itens.FieldByName("ITEM").SetAsInteger(itens.AggregateValue("MaxItem").AsInteger() + 1);
        itens.FieldByName("ID_PRODUTO").SetAsInteger(1);
        itens.FieldByName("DESCRICAO").SetAsString("REFRIGERANTE COLA 2L");
        itens.FieldByName("QUANTIDADE").SetAsCurrency(Currency(i));
        itens.FieldByName("VL_UNITARIO").SetAsDecimal10(TDecimal10::FromString("9.9"));
        itens.FieldByName("VL_TOTAL").SetAsCurrency(Currency::FromString("9.9") * Currency(i));
        itens.Post();
        // The sale is edited and posted after each item, so its total grows with the items: 0 +
        // 9.90 = 9.90, then 9.90 + 19.80 = 29.70. Posting the master must not lose or repeat the
        // item just stored.
        cdsNFe.Edit();
        cdsNFe.FieldByName("VL_TOTAL_NF")
            .SetAsCurrency(cdsNFe.FieldByName("VL_TOTAL_NF").AsCurrency() +
                           itens.FieldByName("VL_TOTAL").AsCurrency());
        cdsNFe.Post();
    }
    EXPECT_EQ(db.Scalar("select count(*) from TB_NFE_ITEM where NUMERO = 777"), "2");
    EXPECT_EQ(db.Scalar("select VL_TOTAL_NF from TB_NFE where NUMERO = 777"), "29.70");

    pagtos.Append();
    pagtos.FieldByName("FORMA_PAGAMENTO").SetAsInteger(1);
    pagtos.FieldByName("DESCRICAO").SetAsString("DINHEIRO");
    pagtos.FieldByName("VALOR").SetAsCurrency(Currency::FromString("29.7"));
    pagtos.Post();
    cdsNFe.Edit();
    cdsNFe.FieldByName("VL_TROCO").SetAsCurrency(Currency(0));
    cdsNFe.Post();
    // Read after the sale was posted again, so the sum also shows that the payment is still in the
    // nested dataset.
    EXPECT_EQ(pagtos.AggregateValue("VlrTotalPago").AsCurrency(), Currency::FromString("29.7"));
    EXPECT_EQ(db.Scalar("select VALOR from TB_NFE_PAGAMENTO where NUMERO = 777"), "29.70");

    // The parameter is changed while the dataset is closed, and the new Open reloads the sale. The
    // two detail datasets are not opened here; they must follow the master.
    cdsNFe.Close();
    cdsNFe.ParamByName("PNUMERO") = 777;
    cdsNFe.Open();
    EXPECT_EQ(itens.RecordCount(), 2);
    EXPECT_EQ(pagtos.FieldByName("DESCRICAO").AsString(), "DINHEIRO");
    // This test did not assign TIPO, so the value has to come from the reloaded data.
    EXPECT_EQ(pagtos.FieldByName("TIPO").AsInteger(), 1);
    // Just the sale is deleted here. The counts below require its items and payment to go with it,
    // leaving no orphan rows.
    cdsNFe.Delete();
    EXPECT_EQ(db.Scalar("select count(*) from TB_NFE_ITEM where NUMERO = 777"), "0");
    EXPECT_EQ(db.Scalar("select count(*) from TB_NFE_PAGAMENTO where NUMERO = 777"), "0");
    EXPECT_EQ(db.Scalar("select count(*) from TB_NFE where NUMERO = 777"), "0");
}

}  // namespace
}  // namespace pdv

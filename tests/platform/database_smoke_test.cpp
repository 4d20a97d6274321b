/*
 * Checks the surroundings the other tests build on: a database that ignores the case of table
 * names and keeps accented text, and a schema folder against which xmllint accepts a status
 * request in both layouts.
 */
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

TEST(DatabaseSmoke, MixedCaseTableAndUtf8RoundTrip) {
    pdv::test::TestDatabase db;
    db.Exec("CREATE TABLE TB_Teste_Caixa (ID INT PRIMARY KEY, TEXTO VARCHAR(60)) ENGINE=InnoDB");
    db.Exec("INSERT INTO tb_teste_caixa VALUES (1, 'Não, ação, R$ 1.234,56')");
    // The table is created in mixed case, filled in lower case and read in upper case, which works
    // because of the server setting checked next.
    EXPECT_EQ(db.Scalar("SELECT TEXTO FROM TB_TESTE_CAIXA WHERE ID = 1"), "Não, ação, R$ 1.234,56");
    EXPECT_EQ(db.Scalar("SELECT @@lower_case_table_names"), "1");
}

TEST(SchemaFolder, ValidatesStatusRequestsOfBothLayouts) {
    pdv::test::TempDir dir;
    pdv::test::MontarPastaSchemas(dir.path() / "SCHEMAS");
    for (auto [versao, xsd] :
         {std::pair{"4.00", "consStatServ_v4.00.xsd"}, std::pair{"3.10", "consStatServ_v3.10.xsd"}}) {
        std::string xml =
            std::string("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"") + versao +
            "\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
        std::string file = (dir.path() / "req.xml").string();
        FILE* f = fopen(file.c_str(), "w");
        fputs(xml.c_str(), f);
        // The file must be closed before xmllint starts, or the buffered text may not be on disk
        // yet.
        fclose(f);
        std::string cmd = "xmllint --noout --nonet --schema '" + (dir.path() / "SCHEMAS" / xsd).string() +
                          "' '" + file + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << xsd;
    }
}

}  // namespace

/*
 * Checks the connection module against a live database server: how it connects and pools, hands
 * out the next ID, opens the queries of a product look-up, updates through providers and copies
 * its in-memory table. Tests create a TestDatabase, then a ConfigTeste whose ini leads to it, then
 * a TdtmConnection built from that ini. Scope end destroys them in reverse, so the module goes
 * before the database it uses. Rows are usually changed through db, on its own connection, and the
 * effect is read through the module, or the other way round. The module also registers itself in
 * process-wide state (dtmConnection and the named pool), so the tests hold one module at a time.
 */
#include "app/core/dados/datamodule_conexao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/core/dados/datamodule_buscas.h"
#include "app/core/dados/proximo_id.h"
#include "app/core/venda/trabalhos_estoque.h"
#include "platform/arquivos.h"
#include "platform/segredo.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using test::TestDatabase;

using test::ConfigTeste;

TEST(dtmConnection, ConectaPorTcpNaPortaDoConfigIniComCompressao) {
    TestDatabase db;
    ConfigTeste cfg(db, "localhost");
    TdtmConnection dtm(*cfg.ini);
    EXPECT_EQ(dtmConnection, &dtm);
    // The server is asked for its own view of this session, so the checks prove what was really
    // negotiated and not just what the ini requested.
    auto r = dtm.ADConexaoBD.Executar(
        "select database(), (select host from information_schema.processlist where id = connection_id()), "
        "(select variable_value from information_schema.session_status where variable_name = 'Compression')");
    EXPECT_EQ(r.Linhas[0][0].AsString(), db.name());
    EXPECT_EQ(r.Linhas[0][1].AsString().rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(r.Linhas[0][2].AsString(), "ON");
    ASSERT_TRUE(dtm.FPoolCriado);
    EXPECT_EQ(TPoolConexoes::Procurar("MySQL_Pooled"), dtm.FDM);
    EXPECT_EQ(dtm.FDM->Definicao().Maximo, 30);
    // Compression is on for the module's main connection, as checked above, but off in the
    // definition of its pool.
    EXPECT_FALSE(dtm.FDM->Definicao().Params.Compressao);
    auto h = dtm.FDM->Adquirir();
    EXPECT_EQ(h->Executar("select database()").Linhas[0][0].AsString(), db.name());
}

TEST(dtmConnection, ServidorParadoDaOErroFatalComACausa) {
    TestDatabase db;
    // The constructor itself connects, so pointing the ini at a port without a listener is enough
    // to make it throw.
    ConfigTeste cfg(db, "127.0.0.1", std::to_string(test::PortaLivre()));
    try {
        TdtmConnection dtm(*cfg.ini);
        FAIL() << "nothing listens on that port";
    } catch (const EDatabaseError& e) {
        const std::string m = e.what();
        EXPECT_EQ(
            m.rfind("Ocorreu o seguinte erro ao conectar a base de dados:Can't connect to server on", 0), 0u)
            << m;
        EXPECT_EQ(e.ErrorCode(), 2002u);
        // The server password must not leak into the message. Searching for an empty text would
        // succeed at position 0 and fail the check, so an empty password is replaced by a
        // character that the message will not contain.
        EXPECT_EQ(m.find(db.server().password.empty() ? "\x01" : db.server().password), std::string::npos);
    }
    // A constructor that throws runs no destructor for its own class, so the global pointer and
    // the pool name must be left clear on the failure path too. Otherwise later code would find a
    // module that does not exist.
    EXPECT_EQ(dtmConnection, nullptr);
    EXPECT_EQ(TPoolConexoes::Procurar("MySQL_Pooled"), nullptr);
}

// The module of an earlier run in the same process stopped the jobs'
// warnings when it went; a new module shows them again.
TEST(dtmConnection, NovoModuloVoltaAMostrarOsAvisosDosTrabalhos) {
    TestDatabase db;
    ConfigTeste cfg(db);
    { TdtmConnection anterior(*cfg.ini); }
    // The flag belongs to the process and not to the module, which is why it can still be read
    // after the inner block has destroyed the first one.
    EXPECT_TRUE(TrabalhosEstoqueEncerrando());
    TdtmConnection dtm(*cfg.ini);
    EXPECT_FALSE(TrabalhosEstoqueEncerrando());
    test::TMensagensRoteiro avisos;
    AvisarErroRealinhamento(avisos, "P1");
    ASSERT_EQ(avisos.Vistas.size(), 1u);
    EXPECT_EQ(avisos.Vistas[0].Texto,
              "Ocorreu um erro ao tentar Realinhar o seguinte item:\r\n\nMaterial: P1");
}

TEST(dtmConnection, ReconexaoReleOConfigIni) {
    TestDatabase db, outro;
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    // The ini is overwritten in place with the second database. The stream is a temporary that
    // closes at the end of this statement, so the whole text is on disk before the connection is
    // used again.
    std::ofstream(cfg.dir.path() / "config.ini")
        << "[CONFIG]\nservidor=" << db.server().host << "\nportamysql=" << db.server().port
        << "\ndbmysql=" << outro.name() << "\nusername=" << db.server().user
        << "\npassword=" << db.server().password << "\n";
    // Closing is what triggers the second read: the next Executar has to reconnect. Had the module
    // kept the settings from its construction, the query would name the first database.
    dtm.ADConexaoBD.Close();
    EXPECT_EQ(dtm.ADConexaoBD.Executar("select database()").Linhas[0][0].AsString(), outro.name());
}

TEST(dtmConnection, GetProximoId) {
    TestDatabase db;
    db.Exec("create table TB_POS (ID_POS int primary key, DESCRICAO varchar(50))");
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    // An empty table has no highest ID, and numbering then starts at 1.
    EXPECT_EQ(dtm.GetProximoId("TB_POS", "ID_POS"), 1);
    db.Exec("insert into TB_POS values (3, 'a'), (41, 'b')");
    // The result is the highest ID plus one: 41 gives 42, and the gap after 3 is not filled.
    // Surrounding spaces and lower case in the names are accepted.
    EXPECT_EQ(dtm.GetProximoId(" tb_pos ", "id_pos"), 42);
    // Table and column names cannot be bound as statement parameters, so they have to be checked
    // as identifiers before they enter the SQL. The table is checked first: when both names end in
    // a backquote, the message is about the table.
    struct Caso {
        const char* tabela;
        const char* campo;
        const char* mensagem;
    } casos[] = {
        {"  ", "", "GetProximoId: Não foi informado o nome da tabela!"},
        {"TB_POS", " ", "GetProximoId: Não foi informado o nome do campo!"},
        {"TB_POS; drop table TB_POS", "ID_POS",
         "GetProximoId: O nome da tabela \"TB_POS; drop table TB_POS\" não é um identificador válido!"},
        {"TB_POS`", "x`", "GetProximoId: O nome da tabela \"TB_POS`\" não é um identificador válido!"},
        {"TB_POS", "ID_POS) from TB_POS --",
         "GetProximoId: O nome do campo \"ID_POS) from TB_POS --\" não é um identificador válido!"},
    };
    for (const auto& c : casos) {
        try {
            dtm.GetProximoId(c.tabela, c.campo);
            // ADD_FAILURE records the miss and lets the loop go on, where FAIL would leave the
            // test and skip the remaining cases.
            ADD_FAILURE() << c.tabela;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
    // Both rows are still there, so the drop statement hidden in one of the names was never
    // executed.
    EXPECT_EQ(db.Scalar("select count(*) from TB_POS"), "2");
}

TEST(dtmConnection, GetProximoIdTravaDentroDaTransacao) {
    TestDatabase db;
    db.Exec("create table TB_POS (ID_POS int primary key) engine=InnoDB; insert into TB_POS values (5)");
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    // A second session is needed because a transaction is not blocked by its own locks.
    test::TConexaoTeste outra(db);
    dtm.StartTransaction();
    // The highest ID is 5, so this gives 6. The lock taken by the read stays until the transaction
    // ends, which keeps others from computing the same number.
    EXPECT_EQ(dtm.GetProximoId("TB_POS", "ID_POS"), 6);
    // InnoDB waits 50 seconds by default; one second keeps the test short.
    outra.ExecSQL("set session innodb_lock_wait_timeout = 1");
    // The second reader waits for the first instead of reading 6 as well.
    try {
        outra.StartTransaction();
        ProximoId(outra, "TB_POS", "ID_POS");
        ADD_FAILURE() << "the locking read should wait";
    } catch (const EDatabaseError& e) {
        // 1205 is the server's code for a lock wait timeout, so the second reader really waited
        // and did not fail for some other reason.
        EXPECT_EQ(e.ErrorCode(), 1205u);
    }
    // By default a lock wait timeout undoes only the failed statement, so this transaction is
    // still open and must be ended explicitly.
    outra.Rollback();
    dtm.Rollback();
}

// The back-office tables a product look-up reads, with one good product.
void MontarRetaguarda(TestDatabase& db) {
    db.Exec(
        "create table parametros_cfe (ID int primary key, Filial varchar(2), ID_TipoLancamento varchar(10), "
        "ConsumidorFinal varchar(10));"
        "create table tipooperacao (codigo varchar(3) primary key, Local varchar(2));"
        "create table produto (Codigo varchar(20) primary key, CodigoPalm int, Referencia varchar(30), "
        "Ativo varchar(5), descricao varchar(120), codigobarras varchar(14), NCM varchar(10), unidade "
        "varchar(6), "
        "precoVenda decimal(20,6), classfiscal varchar(10), DefinicaoBC varchar(10), DefinicaoPisCofins "
        "varchar(10), "
        "CSTIPIDefault varchar(2), pesoL decimal(15,4), pesoB decimal(15,4), Comissao decimal(15,4), "
        "desconto decimal(15,4));"
        "create table classfiscal (codigo varchar(10) primary key, CEST varchar(7), EXTipi varchar(3));"
        "create table saldos (Filial varchar(2), Local varchar(2), Codigo varchar(20), Custo_Atual "
        "decimal(20,6), "
        "Saldo_Atual decimal(15,4), Saldo_Reservado decimal(15,4), primary key (Filial, Local, Codigo));"
        "create table basepiscofins_itens (ID int auto_increment primary key, ID_Pai varchar(10), "
        "TipoLanc varchar(10), TipoPessoa varchar(1), CSTPIS varchar(2), PIS decimal(15,4));"
        "create table basereduzitem (ID int auto_increment primary key, TipoLanc varchar(10), base "
        "varchar(10), "
        "UF varchar(2), TipoCP varchar(1), CodTrib varchar(10), ALIQ_ICMS decimal(15,4));"
        "create table codigotributario (codigo varchar(10) primary key, cod_situacao_tributaria varchar(3), "
        "CSOSN varchar(3));"
        "insert into parametros_cfe values (2, 'XX', 'T9', '1'), (1, '01', 'V1', '000001');"
        "insert into tipooperacao values ('900', '02');"
        "insert into produto values ('P1', 77, 'R1', 'Sim', 'Café Ação', '7891234567895', '09012100', 'UN', "
        "12.3456785, 'CF1', 'B1', 'PC1', '99', 1, 1, 0, 0);"
        "insert into classfiscal values ('CF1', '1234567', '');"
        "insert into saldos values ('01', '02', 'P1', 3.5, 10, 4);"
        "insert into basepiscofins_itens (ID_Pai, TipoLanc, TipoPessoa, CSTPIS, PIS) values "
        "('PC1', 'V1', 'F', '49', 0), ('PC1', 'V1', 'C', '01', 1.65), ('PC1', 'V1', 'C', '02', 9);"
        "insert into basereduzitem (TipoLanc, base, UF, TipoCP, CodTrib, ALIQ_ICMS) values "
        "('V1', 'B1', 'SP', 'C', 'T2', 18), ('V1', 'B1', 'CE', 'C', 'T1', 17), ('V1', 'B1', 'CE', 'C', 'T2', "
        "1);"
        "insert into codigotributario values ('T1', '000', '102'), ('T2', '060', '500')");
}

TEST(dtmConnection, AbreTabelasAuxAbreAsConsultasDoProduto) {
    TestDatabase db;
    MontarRetaguarda(db);
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    EXPECT_TRUE(dtm.AbreTabelasAux("P1"));
    // Branch and movement type come from the settings row with the lowest ID, though row 2 was
    // inserted first. The location comes from operation 900.
    EXPECT_EQ(dtm.FFilial, "01");
    EXPECT_EQ(dtm.FTipoLancID, "V1");
    EXPECT_EQ(dtm.FLocal, "02");
    // ID_PRODUTO is filled from CodigoPalm (77), while the look-up itself goes by Codigo.
    EXPECT_EQ(dtm.QSelect.FieldByName("ID_PRODUTO").AsInteger(), 77);
    EXPECT_EQ(dtm.QSelect.FieldByName("CodigoBrivo").AsString(), "P1");
    EXPECT_EQ(dtm.QSelect.FieldByName("ATIVO").AsString(), "S");
    EXPECT_EQ(dtm.QSelect.FieldByName("DESCRICAO").AsString(), "Café Ação");
    EXPECT_EQ(dtm.QSelect.FieldByName("PERMITE_FRACIONAR").AsString(), "S");
    // The price is inserted as 12.3456785, and the column with six decimals rounds it to 12.345679
    // on storage.
    EXPECT_EQ(dtm.QSelect.FieldByName("VL_UNITARIO").AsDecimal10(), TDecimal10::FromString("12.345679"));
    // Field names are found regardless of case.
    EXPECT_EQ(dtm.QSelect.FieldByName("PrecoVenda").AsDecimal10(),
              dtm.QSelect.FieldByName("precovenda").AsDecimal10());
    EXPECT_EQ(dtm.QClassFiscal.FieldByName("CEST").AsString(), "1234567");
    // Available stock is the balance less the reserved quantity: 10 - 4 = 6.
    EXPECT_EQ(dtm.QSaldo.FieldByName("Disponivel").AsCurrency(), Currency(6));
    // Of the three rows the one for person type F is left out. Two remain for type C, and the
    // first of them, with CSTPIS 01, is the current one.
    EXPECT_EQ(dtm.QBasePis.RecordCount(), 2);
    EXPECT_EQ(dtm.QBasePis.FieldByName("CSTPIS").AsString(), "01");
    // The SP row is left out and the two CE rows stay. The first has rate 17 and tax code T1, and
    // that code brings in 000 and 102 from codigotributario.
    EXPECT_EQ(dtm.QBaseIcms.RecordCount(), 2);
    EXPECT_EQ(dtm.QBaseIcms.FieldByName("ALIQ_ICMS").AsCurrency(), Currency(17));
    EXPECT_EQ(dtm.QBaseIcms.FieldByName("cod_situacao_tributaria").AsString(), "000");
    EXPECT_EQ(dtm.QBaseIcms.FieldByName("CSOSN").AsString(), "102");

    // The branch and movement type stay cached.
    db.Exec("delete from parametros_cfe; delete from tipooperacao");
    // This still succeeds although tipooperacao is empty too, so the location is not read again
    // either.
    EXPECT_TRUE(dtm.AbreTabelasAux("P1"));
    EXPECT_TRUE(dtm.AbreTabelasAuxEncerramentoVenda("P1"));
    // The closing variant reopens the same QSelect with a narrower statement of three fields. The
    // wide product row of the earlier call is gone, so code that needs it must read it first.
    EXPECT_EQ(dtm.QSelect.FieldCount(), 3);
    EXPECT_EQ(dtm.QSelect.FieldByName("CSTIPIDefault").AsString(), "99");
}

// The product, its class, its balance and its tax definitions come from one
// statement: each query holds what its own statement reads (fields, types and
// the values of every row, in order), with and without a balance row, with two
// PIS/COFINS rows beside two ICMS rows.
TEST(dtmConnection, AbreTabelasAuxDaACadaConsultaOQueSuaInstrucaoLe) {
    TestDatabase db;
    MontarRetaguarda(db);
    // P2 covers the empty side: its fiscal class is null, and its balances are for 02/02 and
    // 01/01. The module looks for branch 01 with location 02, so neither balance may appear.
    db.Exec(
        "insert into produto values ('P2', 78, 'R2', 'Não', 'Sem saldo', '', '09012100', 'KG', "
        "1, null, 'B1', 'PC1', '99', 1, 1, 0, 0);"
        "insert into saldos values ('02', '02', 'P2', 1, 1, 0), ('01', '01', 'P2', 1, 1, 0)");
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    // Turns a result set into one text with the row count and, per field, name, type, size, origin
    // and value. Comparing two such texts compares definitions, values and row order at once. The
    // cursor ends on the first row.
    auto conteudo = [](TQuery& q) {
        std::string r = std::to_string(q.RecordCount()) + ":";
        for (q.First(); !q.Eof(); q.Next())
            for (int i = 0; i < q.FieldCount(); ++i) {
                const TField& f = q.Fields(i);
                r += " " + f.FieldName + "/" + std::to_string(static_cast<int>(f.DataType)) + "/" +
                     std::to_string(f.Size) + "/" + f.Origin + "=" + (f.IsNull() ? "null" : f.AsString());
            }
        q.First();
        return r;
    };
    for (const char* codigo : {"P1", "P2"}) {
        SCOPED_TRACE(codigo);
        ASSERT_TRUE(dtm.AbreTabelasAux(codigo));
        for (TQuery* q : {&dtm.QSelect, &dtm.QClassFiscal, &dtm.QSaldo, &dtm.QBasePis, &dtm.QBaseIcms}) {
            const std::string lido = conteudo(*q);
            // The first text holds what AbreTabelasAux loaded. Reopening makes the query run its
            // own SQL with the parameters it already has, and both results must be identical.
            q->Close();
            q->Open();
            EXPECT_EQ(lido, conteudo(*q));
        }
    }
    // The loop ended with P2, so this is the look-up without a balance row. It guards against
    // comparing two results that are equal but both wrong.
    EXPECT_TRUE(dtm.QSaldo.IsEmpty());
}

// A back-office table that gains a column between two look-ups: each query
// still gets its own columns of the joined row.
TEST(dtmConnection, AbreTabelasAuxComUmaTabelaQueGanhouColuna) {
    TestDatabase db;
    MontarRetaguarda(db);
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    ASSERT_TRUE(dtm.AbreTabelasAux("P1"));
    // The new column widens the PIS/COFINS part of the joined row and moves what follows it.
    // Column positions remembered from the first look-up would then give the ICMS query values
    // from the wrong columns.
    db.Exec("alter table basepiscofins_itens add column NOVA varchar(5) default 'n'");
    ASSERT_TRUE(dtm.AbreTabelasAux("P1"));
    EXPECT_EQ(dtm.QBasePis.FieldByName("NOVA").AsString(), "n");
    EXPECT_EQ(dtm.QBasePis.FieldByName("CSTPIS").AsString(), "01");
    // Nine fields are the seven columns of basereduzitem plus cod_situacao_tributaria and CSOSN. A
    // count of ten would mean that NOVA had slipped in.
    EXPECT_EQ(dtm.QBaseIcms.FieldCount(), 9);
    EXPECT_EQ(dtm.QBaseIcms.FieldByName("ALIQ_ICMS").AsCurrency(), Currency(17));
    EXPECT_EQ(dtm.QBaseIcms.FieldByName("CSOSN").AsString(), "102");
    // The opposite direction: positions that were right for the wider row must not be kept once it
    // shrinks again.
    db.Exec("alter table basepiscofins_itens drop column NOVA");
    ASSERT_TRUE(dtm.AbreTabelasAux("P1"));
    EXPECT_EQ(dtm.QBasePis.FindField("NOVA"), nullptr);
    EXPECT_EQ(dtm.QBaseIcms.FieldByName("ALIQ_ICMS").AsCurrency(), Currency(17));
}

TEST(dtmConnection, AbreTabelasAuxMensagensDeCadaFalta) {
    // Each case spoils one thing in otherwise good data and names the message expected for it. The
    // case with "select 1" changes nothing, because there the fault is the unknown code P9.
    // Messages differ slightly between a blank definition on the product and a definition without
    // matching rows, so the exact spelling matters.
    struct Caso {
        const char* mutacao;
        const char* codigo;
        const char* mensagem;
        bool tambemNoEncerramento;  // the closing variant reads no location
    } casos[] = {
        {"delete from parametros_cfe", "P1", "Filial não configurada - ParametrosCFe!", true},
        {"update parametros_cfe set Filial = ' ' where ID = 1", "P1",
         "Filial não configurada - ParametrosCFe!", true},
        {"update parametros_cfe set ID_TipoLancamento = '' where ID = 1", "P1",
         "Tipo Lancamento não configurado - ParametrosCFe!", true},
        {"delete from tipooperacao", "P1", "Local não configurado - TipoOperacao900!", false},
        {"select 1", "P9", "Produto não encontrado! P9", true},
        {"update produto set DefinicaoBC = '  '", "P1", "Produto sem definicao ICMS! P1", true},
        {"update produto set DefinicaoPisCofins = null", "P1", "Produto sem definição PIS/COFINS! P1", true},
        {"delete from basepiscofins_itens where TipoPessoa = 'C'", "P1",
         "Produto sem Definição PIS/COFINS! P1", true},
        {"update basepiscofins_itens set TipoLanc = 'T9'", "P1", "Produto sem Definição PIS/COFINS! P1",
         true},
        {"delete from basereduzitem where UF = 'CE'", "P1", "Produto sem Definição ICMS! P1", true},
        {"update basereduzitem set TipoCP = 'F' where UF = 'CE'", "P1", "Produto sem Definição ICMS! P1",
         true},
    };
    TestDatabase db;
    // Tables and module are rebuilt for each case. A table left from the previous case would make
    // the create statements fail, and a module kept alive would answer from its cached branch and
    // movement type.
    for (const auto& c : casos) {
        db.Exec(
            "drop table if exists parametros_cfe, tipooperacao, produto, classfiscal, saldos, "
            "basepiscofins_itens, "
            "basereduzitem, codigotributario");
        MontarRetaguarda(db);
        db.Exec(c.mutacao);
        ConfigTeste cfg(db);
        TdtmConnection dtm(*cfg.ini);
        try {
            dtm.AbreTabelasAux(c.codigo);
            ADD_FAILURE() << c.mutacao;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem) << c.mutacao;
        }
        // A failed first read caches nothing half.
        if (std::string(c.mensagem).find("ParametrosCFe") != std::string::npos) {
            // This matters most for the blank movement type: the settings row still holds branch
            // 01, yet FFilial must stay empty. A cached branch alone could make the next call skip
            // the read and go on without a type.
            EXPECT_EQ(dtm.FFilial, "") << c.mutacao;
            EXPECT_EQ(dtm.FTipoLancID, "") << c.mutacao;
        }
        try {
            // The closing variant runs on the same module, straight after the failed call. Only
            // the case without operation 900 may return normally here; the others must throw the
            // same message again.
            EXPECT_TRUE(dtm.AbreTabelasAuxEncerramentoVenda(c.codigo));
            EXPECT_FALSE(c.tambemNoEncerramento) << c.mutacao;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(c.tambemNoEncerramento) << c.mutacao;
            EXPECT_EQ(std::string(e.what()), c.mensagem) << c.mutacao;
        }
    }
}

TEST(dtmConnection, GetIdTipoLancDaPrimeiraLinhaPorID) {
    TestDatabase db;
    MontarRetaguarda(db);
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    EXPECT_EQ(dtm.GetIdTipoLanc(), "V1");
    db.Exec("delete from parametros_cfe");
    // Unlike the look-up, this call does not answer from an earlier result: with the settings gone
    // it returns an empty text and does not throw.
    EXPECT_EQ(dtm.GetIdTipoLanc(), "");
}

TEST(dtmConnection, ProvidersDaEmpresaEDaConfiguracao) {
    TestDatabase db;
    test::TempDir chaves;
    // The key file location is process-wide, so it is pointed at a temporary folder before the
    // module handles any password. The folder is declared before the module and outlives it.
    DefinirArquivoChaveSegredo((chaves.path() / "chave.bin").string());
    db.Exec(
        "create table TB_CIDADE (COD_IBGE int primary key, DESCRICAO varchar(100), ID_UF char(2) not null);"
        "create table TB_EMPRESA (ID_EMPRESA int primary key, CRT int not null, RAZAO_SOCIAL varchar(60), "
        "CIDADE int);"
        "insert into TB_EMPRESA values (1, 1, 'Loja', null);"
        "create table TB_CONFIGURACAO (NUMERO_CAIXA smallint primary key, CERTIFICADO_SENHA varchar(200), "
        "SMTP_SENHA varchar(200), IMP_MODELO varchar(30));"
        "insert into TB_CONFIGURACAO values (1, 'outro', null, 'ppTexto'), (2, 'senha antiga', null, "
        "'ppEscPosEpson')");
    ConfigTeste cfg(db);  // register number 2
    TdtmConnection dtm(*cfg.ini);

    TClientDataSet cdsEmpresa("cdsEmpresa");
    cdsEmpresa.SetProvider(dtm.dspEmpresa);
    cdsEmpresa.Open();
    ASSERT_EQ(cdsEmpresa.RecordCount(), 1);  // a company without a city is still there
    EXPECT_TRUE(cdsEmpresa.FieldByName("CIDADE_NOME").IsNull());
    // CIDADE_UF comes from the joined city table. It must stay out of updates, since TB_EMPRESA
    // has no such column and the post below would fail.
    EXPECT_FALSE(cdsEmpresa.FieldByName("CIDADE_UF").InUpdate);
    cdsEmpresa.Edit();
    cdsEmpresa.FieldByName("RAZAO_SOCIAL").SetAsString("Loja Nova");
    // Post alone writes through the provider to the table; no separate apply step follows.
    cdsEmpresa.Post();
    EXPECT_EQ(db.Scalar("select RAZAO_SOCIAL from TB_EMPRESA"), "Loja Nova");

    TClientDataSet cdsConf("cdsConfiguracao");
    cdsConf.SetProvider(dtm.dspConfiguracao);
    cdsConf.Open();
    // Of the two stored rows only the one for the register in the ini is delivered.
    ASSERT_EQ(cdsConf.RecordCount(), 1);
    EXPECT_EQ(cdsConf.FieldByName("IMP_MODELO").AsString(), "ppEscPosEpson");
    // A password stored in plain text from before is still readable and comes back unchanged.
    EXPECT_EQ(cdsConf.FieldByName("CERTIFICADO_SENHA").AsString(), "senha antiga");
    cdsConf.Edit();
    cdsConf.FieldByName("SMTP_SENHA").SetAsString("smtp123");
    cdsConf.Post();
    // Only SMTP_SENHA was edited, yet the old plain CERTIFICADO_SENHA is stored in encrypted form
    // by the same post. The ENC1: prefix marks a converted value.
    EXPECT_EQ(db.Scalar("select left(CERTIFICADO_SENHA, 5) from TB_CONFIGURACAO where NUMERO_CAIXA = 2"),
              "ENC1:");
    EXPECT_EQ(db.Scalar("select left(SMTP_SENHA, 5) from TB_CONFIGURACAO where NUMERO_CAIXA = 2"), "ENC1:");
    // The update touches only the row of this register, so the password of register 1 keeps its
    // old form.
    EXPECT_EQ(db.Scalar("select CERTIFICADO_SENHA from TB_CONFIGURACAO where NUMERO_CAIXA = 1"), "outro");
    DefinirArquivoChaveSegredo("");
}

TEST(dtmConnection, QlkVendedorEBuscasSomenteLeitura) {
    TestDatabase db;
    db.Exec(
        "create table vendedor (codigo varchar(3) primary key, nome varchar(60), Comissao decimal(15,4), "
        "ativo varchar(5));"
        "insert into vendedor values ('002', 'Zeca', 1, 'Sim'), ('001', 'Ana', 2, 'Sim'), ('003', 'Bia', 0, "
        "'Não');"
        "create table TB_CFOP (CFOP int primary key, DESCRICAO varchar(500));"
        "insert into TB_CFOP values (5405, 'Venda ST'), (5102, 'Venda')");
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    dtm.qlkVendedor.Open();
    // Bia has ativo 'Não' and is left out. Ana comes first although Zeca was inserted before her.
    ASSERT_EQ(dtm.qlkVendedor.RecordCount(), 2);
    EXPECT_EQ(dtm.qlkVendedor.FieldByName("nome").AsString(), "Ana");

    TdtmBuscas buscas(dtm);
    EXPECT_EQ(dtmBuscas, &buscas);
    TClientDataSet cds("cdsCFOP");
    cds.SetProvider(buscas.dspCFOP);
    cds.Open();
    // The column is an integer in the table, but the search delivers it as text, so callers must
    // read and compare it as a string.
    EXPECT_EQ(cds.FieldByName("CFOP").DataType, TFieldType::ftString);
    EXPECT_EQ(cds.FieldByName("CFOP").AsString(), "5102");
    EXPECT_THROW(cds.Edit(), EDatabaseError);
}

TEST(dtmConnection, CopiaDoMtProcMaterNaoMudaComOOriginal) {
    TestDatabase db;
    ConfigTeste cfg(db);
    TdtmConnection dtm(*cfg.ini);
    auto& mt = dtm.mtProcMater;
    // Appends and posts one row. The time of day passed for Data is deliberate: the check on the
    // copy expects only the date to remain.
    auto adicionar = [&](const char* material) {
        mt.Append();
        mt.FieldByName("Material").SetAsString(material);
        mt.FieldByName("Filial").SetAsString("01");
        mt.FieldByName("Local").SetAsString("02");
        mt.FieldByName("Data").SetAsDateTime(EncodeDateTime(2026, 2, 3, 4, 5, 6));
        mt.Post();
    };
    adicionar("M1");
    adicionar("M2");
    // Copied while the original holds two rows. Emptying and refilling the original afterwards
    // would show up in the copy if both shared row storage.
    TMemTable copia = mt;
    mt.EmptyDataSet();
    adicionar("M3");
    ASSERT_EQ(copia.RecordCount(), 2);
    copia.First();
    EXPECT_EQ(copia.FieldByName("Material").AsString(), "M1");
    EXPECT_EQ(copia.FieldByName("Data").AsDateTime(), EncodeDate(2026, 2, 3));
    copia.Next();
    EXPECT_EQ(copia.FieldByName("Material").AsString(), "M2");
    EXPECT_EQ(mt.RecordCount(), 1);
    EXPECT_EQ(mt.FieldByName("Material").AsString(), "M3");
    // EmptyDataSet removes rows but not field definitions, which is why M3 could be added without
    // creating the table again.
    EXPECT_EQ(mt.FieldByName("Filial").Size, 2);
}

}  // namespace
}  // namespace pdv

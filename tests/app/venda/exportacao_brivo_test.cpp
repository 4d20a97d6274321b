// The export of a sale into the back-office tables and its reversal, on the
// demo schema, checked with the test's own SQL.
#include "app/core/venda/exportacao_brivo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/relogio.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv {
namespace {

// Records the jobs started, with its own copy of the materials.
struct TEstoqueGravado : IServicosEstoque {
    std::vector<std::string> Chamadas;
    // Holds the materials of the latest call, since another call overwrites them. The stub's
    // assignment lets a test walk the rows after the export has returned.
    TMemTable Materiais;
    void RealinharMaterialFull(const std::string& xref, const std::string& usuario,
                               const TMemTable& materiais) override {
        Chamadas.push_back("Realinhar " + xref + " " + usuario);
        Materiais = materiais;
    }
    void AcertaReservasPrevisoes(const std::string& usuario) override {
        Chamadas.push_back("Reservas " + usuario);
    }
};

// Turns a refusal into text that can be compared. The "(no error)" result keeps a call that did
// not throw from passing as an expected message, and anything not derived from std::exception
// escapes and fails the test.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Errors raised while exporting or reversing arrive behind this prefix. The refusals of
// RelancarVenda are compared without it.
const char* const kPrefixo = "Falha ao criar lançamento no Brivo!\r\n";

// exp is built with references to mensagens and estoque, so it is declared after them and is
// destroyed first.
struct ExportacaoBrivo : test::TTerminalDemoTeste {
    // The clock stands one day after the sale's emission date, so the expected rows tell dates
    // taken from the sale (14/01) from those taken from the clock (15/01).
    TRelogioTeste relogio{EncodeDateTime(2026, 1, 15, 10, 0, 0)};
    std::unique_ptr<TRelogioInstalado> instalado;
    test::TMensagensRoteiro mensagens;
    TEstoqueGravado estoque;
    std::unique_ptr<TExportacaoBrivo> exp;

    void SetUp() override {
        // The base set-up comes first because the exporter below is built on *dtm.
        test::TTerminalDemoTeste::SetUp();
        instalado = std::make_unique<TRelogioInstalado>(relogio);
        exp = std::make_unique<TExportacaoBrivo>(*dtm, mensagens, estoque);
    }

    // Reads through db, a connection apart from dtm->ADConexaoBD: the lost-link test kills the
    // latter and goes on querying here. Rows seen after an export have therefore been committed.
    std::string Q(const std::string& sql) { return db.Scalar(sql); }

    // Sale 1/77, CF-e 1234 of 14/01/2026: 2 biscuits at 4.59 and 2 coffees at
    // 18.90 with 1.80 of an order's discount; total 45.18.
    void Venda(const std::string& numeroCfe = "1234", const std::string& nome = "JOSÉ DA SILVA",
               const std::string& troco = "4.82", const std::string& situacao = "E") {
        // numeroCfe and troco are spliced in without quotes, so "NULL" becomes an SQL null. nome
        // goes between quotes and must not contain an apostrophe. The header agrees with the
        // items: 9.18 + 37.80 = 46.98, less 1.80 gives 45.18.
        db.Exec(
            "insert into TB_NFE (SERIE, NUMERO, SITUACAO, CHAVE_ACESSO, DT_EMISSAO, DEST_NOME, VL_DESCONTO, "
            "VL_PRODUTOS, VL_TOTAL_NF, VL_TROCO, XML, SAT_NUMERO_CFE, CodigoBrivo, VendedorBrivo) values "
            "(1, 77, '" +
            situacao + "', '23260111222333000181590000000000012340000017', '2026-01-14', '" + nome +
            "', 1.80, 46.98, 45.18, " + troco + ", '<CFe>José</CFe>', " + numeroCfe + ", '000123', '002')");
        // Item 1 has no discount and a null PedOsXREF; item 2 has both a discount (37.80 - 1.80 =
        // 36.00) and an order reference, so one sale covers both paths. The taxes add up to the
        // header's expected totals: PIS 0.06 + 0.24 = 0.30, COFINS 0.28 + 1.10 = 1.38.
        db.Exec(
            "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, GTIN, CFOP, QUANTIDADE, "
            "VL_UNITARIO, VL_DESCONTO_RATEIO, VL_PRODUTO, VL_TOTAL, ORIGEM, PIS_CST, PIS_VBASE, "
            "PIS_ALIQUOTA, "
            "PIS_VIMPOSTO, COFINS_CST, COFINS_VBASE, COFINS_ALIQUOTA, COFINS_VIMPOSTO, PedOsXREF) values "
            "(1, 77, 1, 2, '10002', '7891000100028', 5102, 2, 4.59, 0, 9.18, 9.18, 0, '49', 9.18, 0.65, "
            "0.06, '49', "
            "9.18, 3.00, 0.28, NULL),"
            "(1, 77, 2, 3, '10003', '7891000100035', 5102, 2, 18.90, 1.80, 37.80, 36.00, 0, '49', 36.00, "
            "0.65, "
            "0.24, '49', 36.00, 3.00, 1.10, '00000050')");
    }
    void Pagamentos(const std::string& valores) {
        // Takes whole tuples of series, number, method and value. The method is the id in
        // TB_FORMA_PAGAMENTO, which need not equal the SAT code.
        db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values " + valores);
    }
    void MFe(const std::string& valor, const std::string& autorizacao, const std::string& tipo) {
        // The row is tied to the sale by its series and number, 1 and 77, and not by the CF-e
        // number 1234. The authorization code and the type are expected later in CHNumero and
        // CHEmitente.
        db.Exec(
            "insert into TB_MFE_PAGAMENTO (CFE_SERIE, CFE_NUMERO, VALORPAGAMENTO, CODIGOAUTORIZACAO, TIPO) "
            "values "
            "(1, 77, " +
            valor + ", '" + autorizacao + "', '" + tipo + "')");
    }
    void Pedido(const std::string& xref) {
        // An open order is situation 5 with pedfaturado "Não"; the export is expected to move it
        // to 6 and "Sim". The TB_NFE_RELAC row of type P is what ties it to the sale.
        db.Exec("insert into movim (xref, tipomov, ID_Situacao, pedfaturado, status) values ('" + xref +
                "', '010', 5, 'Não', 'N'); insert into TB_NFE_RELAC (SERIE, NUMERO, TIPOFATUR, XREF) values "
                "(1, 77, 'P', '" +
                xref + "')");
    }
    // Rows of every movement table for the reference.
    static constexpr const char* kTabelas[] = {"movim",       "movimdupls",  "movimduplsfpag",
                                               "movimccusto", "movimpedido", "movimpedidoOS",
                                               "movimmater",  "movimnfe",    "movimnfexml"};
    // Joins the counts without a separator, in the order of kTabelas. "111100211" reads as one row
    // in each of the first four tables, none in the two order tables, two materials, one movimnfe
    // and one movimnfexml. It stays readable while every count is below ten.
    std::string Linhas(const std::string& xref) {
        std::string r;
        for (const char* t : kTabelas)
            r += Q(std::string("select count(*) from ") + t + " where xref = '" + xref + "'");
        return r;
    }
    // Every row of the tables an export writes, the control numbers with them.
    std::string Retaguarda() {
        // The auxmovim count comes first, before the first slash. These are row counts, so a
        // changed column in an existing row does not show here.
        std::string r = Q("select count(*) from auxmovim");
        for (const char* t : kTabelas) r += "/" + Q(std::string("select count(*) from ") + t);
        return r;
    }
};

// The width is a minimum: nine digits asked for at width 8 come back whole. Empty text gives eight
// zeros, the form expected in the duplicate number of a sale without a CF-e number.
TEST_F(ExportacaoBrivo, CompletarZerosEsquerdaFillsAndNeverCuts) {
    struct {
        const char* texto;
        int largura;
        const char* esperado;
    } casos[] = {{"1", 3, "001"}, {"1234", 8, "00001234"}, {"", 8, "00000000"}, {"123456789", 8, "123456789"},
                 {"3", 2, "03"},  {"12", 2, "12"}};
    for (const auto& c : casos)
        EXPECT_EQ(TExportacaoBrivo::CompletarZerosEsquerda(c.texto, c.largura), c.esperado) << c.texto;
}

TEST_F(ExportacaoBrivo, GoldenExportWritesEveryBackOfficeRow) {
    Venda();
    // The customer hands over 50.00 for a sale of 45.18, and the change of 4.82 comes off the
    // cash: 30.00 - 4.82 = 25.18. The card keeps its 20.00, and the two instalments add up to the
    // total.
    Pagamentos("(1, 77, 1, 30.00), (1, 77, 3, 20.00)");
    // The value equals that of the card payment, which lets the export attach the codes to that
    // instalment.
    MFe("20.00", "AUT123", "VISA");
    Pedido("00000050");

    const std::string x = exp->ExportarLancamento(1, 77);
    ASSERT_EQ(x.size(), 8u);
    const std::string w = " where xref = '" + x + "'";

    // concat_ws skips nulls, so a column that turns null loses its place and the comparison fails,
    // while an empty string leaves two bars together. nfiscal holds the CF-e number and
    // xrefPedidoFatur the sale number 77. Weights are sums over the items: 0.28 + 1.00 = 1.28 net,
    // 0.30 + 1.04 = 1.34 gross.
    EXPECT_EQ(
        Q("select concat_ws('|', xref, filial, tipomov, tipo, local, cp, CpPagador, cfop, especie, serie, "
          "nfiscal, emissao, entradasaida, utilizaSerieSaida, Subtotal, subtotalBruto, total, desconto, "
          "condicaopagto, formapagto, historico, historicodescricao, vendedor, comissao, tabela, "
          "DataLancamento, DataAlteracao, `user`, hora, sistema, status, xref_import, movimento_import, "
          "xrefPedidoFatur, portador, SituacaoDefault, TipoParcelaDefault, CCustoDefault, ContaDefault, "
          "GeraComissao, atualiza_Financeiro, QtdeParcelas, TotalServico, BaseISS, ValorISS, "
          "ID_Tipolancamento, ID_Situacao, Obs_new, Finalizado, Movimenta_Estoque, PesoLt, PesoBT, "
          "QtdeTotal, "
          "QtdePecasTotal, PIS, COFINS) from movim" +
          w),
        x + "|01|900|S|01|000123|000123|5102|CFE|001|1234|2026-01-14|2026-01-14|True|46.98|46.98|45.18|1.80|"
            "001|002|001|Venda CFE-001-1234 JOSÉ DA SILVA|002|2.5000||2026-01-15|2026-01-15|CFe|10:00:00|E|N|"
            "CFe|CFe|77|001|FAT|001|001|1|True|True|2|0.00|0.00|0.00|10|22||Sim|True|1.2800|1.3400|4.0000|"
            "4.0000|0.30|1.38");

    // Cash less the change, then the credit card with the MF-e codes.
    EXPECT_EQ(
        Q("select group_concat(concat_ws('|', d.filial, d.tipodupl, d.duplicata, d.parcela, d.portador, "
          "d.especial, d.situacaocob, d.fpg, d.valor, d.dias, d.vencimento, d.vencoriginal, d.ParcelaDHUA, "
          "f.filial, f.tipodupl, f.fpagto, f.valor, f.CHValor, f.Vencimento, f.CHBompara, f.CHNumero, "
          "f.CHEmitente, f.CHBanco, f.CHConta) order by d.parcela separator ' / ') from movimdupls d join "
          "movimduplsfpag f on f.xref = d.xref and f.duplicata = d.duplicata and f.parcela = d.parcela "
          "where d.xref = '" +
          x + "'"),
        "01|S|00001234/01|1|001|001|FAT|001|25.18|0|2026-01-14|2026-01-14|2026-01-15 10:00:00|01|S|001|25.18|"
        "25.18|2026-01-14|2026-01-14|||1| / 01|S|00001234/02|2|001|001|FAT|003|20.00|30|2026-02-13|"
        "2026-02-13|2026-01-15 10:00:00|01|S|003|20.00|20.00|2026-02-13|2026-02-13|AUT123|VISA|3|Crédito");
    // The whole total falls on one cost centre row, whose filial is 00 and not the 01 of the other
    // tables.
    EXPECT_EQ(
        Q("select concat_ws('|', tipo, CCusto, Valor, Unidade, filial, competencia) from movimCcusto" + w),
        "R|001|45.18|1|00|01/2026");
    // The link comes from TB_NFE_RELAC and not from the item's PedOsXREF: tests that skip Pedido
    // have the same item and expect no movimpedido row.
    EXPECT_EQ(Q("select group_concat(xrefpedido) from movimpedido" + w), "00000050");

    // Both material checks share this list. The coalesce on XRefPedido makes a null visible as
    // "-", since concat_ws would drop it.
    const char* colunasMater =
        "concat_ws('|', item, filial, local, codigo, codigobarras, tipo, qtde, unitario, unitarioliquido, "
        "total, "
        "totalbruto, codigotributario, Basereduzuf, comissao, pesol, pesob, pesolt, pesobt, ccusto, data, "
        "unidadeteste, sistema, PrVendaDefault, CFOP_Mater, DesctoMaxDefault, PrecoCusto, CustoMedio, "
        "CustoMedioAnterior, Custoa, Custo, Saldoa, Saldo, CSTICMS, CSOSN, CST, CSTIPI, CSTPIS, CSTCOFINS, "
        "BasePis, "
        "AliqPis, ValorPis, BaseCofins, AliqCofins, ValorCofins, NaturezaReceitaPisCofins, RequerNatureza, "
        "coalesce(XRefPedido, '-'), Movimenta_Estoque, DescontoItem)";
    // The line totals stay before the discount at 37.80, while the PIS and COFINS bases take the
    // discounted 36.00. Line weights are unit weight times quantity (0.52 * 2 = 1.04), and the
    // balance goes from 60 to 58 for the 2 sold.
    EXPECT_EQ(
        Q(std::string("select ") + colunasMater + " from movimmater" + w + " and item = 2"),
        "2|01|01|10003|7891000100035|S|2.0000|18.900000|18.900000|37.80|37.80|1|0.0000|0.0000|0.5000|0.5200|"
        "1.0000|1.0400||2026-01-14|UN|E|18.900000|5102|0.0000|11.200000|11.200000|11.200000|11.200000|"
        "11.200000|60.0000|58.0000|00|102|0|99|49|49|36.00|0.6500|0.24|36.00|3.0000|1.10||Não|00000050|True|"
        "1.80");
    // With no order on the item, XRefPedido is expected as an empty string, not as null: the field
    // is blank where a null would print "-".
    EXPECT_EQ(
        Q(std::string("select ") + colunasMater + " from movimmater" + w + " and item = 1"),
        "1|01|01|10002|7891000100028|S|2.0000|4.590000|4.590000|9.18|9.18|1|0.0000|0.0000|0.1400|0.1500|"
        "0.2800|0.3000||2026-01-14|UN|E|4.590000|5102|0.0000|2.300000|2.300000|2.300000|2.300000|2.300000|"
        "200.0000|198.0000|00|102|0|99|49|49|9.18|0.6500|0.06|9.18|3.0000|0.28||Não||True|0.00");

    // Numero is the CF-e number and NumeroNFSe the sale number. Situation 14 is the exported
    // state, which the reversal turns into 15.
    EXPECT_EQ(
        Q("select concat_ws('|', WS, Emitente, SituacaoNFe, Especie, Serie, Emissao, Numero, TipoEmissao, "
          "Ambiente, Finalidade, presencial, Chave, email, NumeroNFSe, WsStatus, WsStatusDesc) from "
          "movimnfe" +
          w),
        "1|P|14|CFE|001|2026-01-14|1234|1|1|1|1|23260111222333000181590000000000012340000017|N|77|14|CF-e "
        "OK");
    EXPECT_EQ(Q("select concat_ws('|', ID, WS, Serie, Numero, ProcNFe) from movimnfexml" + w),
              "1|1|001|1234|<CFe>José</CFe>");
    // The reference is id_movim padded to eight digits, so stoi gives the key back: "00000002"
    // becomes 2, the leading zeros being read as decimal.
    EXPECT_EQ(
        Q("select concat_ws('|', tipomov, tipo, filial, especie, serie, nfiscal, UtilizaSerieSaida, sistema, "
          "status, Controle, xref) from auxmovim where id_movim = " +
          std::to_string(std::stoi(x))),
        "900|S|01|CFE|001|1234|True|E|N|I|" + x);
    // The sale keeps the reference of its movement. Before an export, and after a failed one, this
    // column is null.
    EXPECT_EQ(Q("select XRef from TB_NFE where SERIE = 1 and NUMERO = 77"), x);
    EXPECT_EQ(
        Q("select concat_ws('|', pedfaturado, xrefpedidofatur, ID_Situacao, dataalteracao, hora) from movim "
          "where xref = '00000050'"),
        "Sim|" + x + "|6|2026-01-15|10:00:00");

    // The jobs got the reference, "888" and the two materials.
    EXPECT_EQ(estoque.Chamadas, (std::vector<std::string>{"Realinhar " + x + " 888", "Reservas 888"}));
    ASSERT_EQ(estoque.Materiais.RecordCount(), 2);
    estoque.Materiais.First();
    EXPECT_EQ(estoque.Materiais.FieldByName("Material").AsString(), "10002");
    EXPECT_EQ(estoque.Materiais.FieldByName("Filial").AsString(), "01");
    EXPECT_EQ(estoque.Materiais.FieldByName("Local").AsString(), "01");
    // The material carries the sale's date, not the clock's, so the stock job starts from the day
    // the goods went out.
    EXPECT_EQ(estoque.Materiais.FieldByName("Data").AsDateTime(), EncodeDate(2026, 1, 14));
    estoque.Materiais.Next();
    EXPECT_EQ(estoque.Materiais.FieldByName("Material").AsString(), "10003");
    // The exporter leaves its material table filled after the commit, and callers can still read
    // it.
    EXPECT_EQ(dtm->mtProcMater.RecordCount(), 2);
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
    EXPECT_TRUE(mensagens.Vistas.empty());
}

TEST_F(ExportacaoBrivo, NFCeSaleWithoutCFeNumberAndTextOutsideWindows1252) {
    // With this parameter the movement is expected with commission and financial update both
    // False, where the golden export has both True.
    db.Exec("update parametros set TipoFaturamento = '1'");
    // "Ł" does not exist in Windows-1252 and is expected as "?", while "Ë" does exist and must
    // survive.
    Venda("NULL", "ZOË Łukasz", "0");
    Pagamentos("(1, 77, 1, 45.18)");
    const std::string x = exp->ExportarLancamento(1, 77);
    const std::string w = " where xref = '" + x + "'";
    // The leading bar shows that a null CF-e number reaches nfiscal as an empty string; a null
    // would have removed the field with its bar.
    EXPECT_EQ(
        Q("select concat_ws('|', nfiscal, historicodescricao, GeraComissao, atualiza_Financeiro) from movim" +
          w),
        "|Venda CFE-001- ZOË ?ukasz|False|False");
    EXPECT_EQ(Q("select concat_ws('|', duplicata, valor) from movimdupls" + w), "00000000/01|45.18");
    EXPECT_EQ(Q("select concat_ws('|', Numero, NumeroNFSe) from movimnfe" + w), "|77");
    EXPECT_EQ(Q("select Numero from movimnfexml" + w), "");
}

// Covers how payments become instalments. The MF-e rows of the second case are listed in reverse,
// so they must be matched by value and not by position. In the third, 20.00 and 25.18 were paid
// through one method of 45.18: neither equals the payment, so it stays a single instalment without
// card codes.
TEST_F(ExportacaoBrivo, InstalmentTable) {
    // These ids differ from their SAT codes, so the expected rows show which one is used where:
    // fpg takes FPG_BRIVO (C11) and CHBanco takes the id (11).
    db.Exec(
        "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, DESCRICAO, ID_SAT, FPG_BRIVO) values "
        "(11, 'S', 3, 'CRÉDITO LOJA', 3, 'C11'), (13, 'S', 1, 'DINHEIRO 2', 1, 'M13')");
    struct Caso {
        const char* nome;
        const char* pagamentos;
        std::vector<std::vector<std::string>> mfe;  // valor, autorização, tipo
        const char* troco;
        const char*
            esperado;  // duplicata|fpg|valor|dias|vencimento|CHNumero|CHEmitente|CHBanco|CHConta / ...
        int parcelas;
    } casos[] = {
        {"ids differ from SAT codes",
         "(1, 77, 11, 35.18), (1, 77, 13, 10.00)",
         {},
         "0",
         "00001234/01|C11|35.18|30|2026-02-13|||11|Crédito / 00001234/02|M13|10.00|0|2026-01-14|||13|",
         2},
        {"credit and debit through the MF-e",
         "(1, 77, 3, 20.00), (1, 77, 4, 25.18)",
         {{"25.18", "AUT2", "MASTER"}, {"20.00", "AUT1", "VISA"}},
         "0",
         "00001234/01|003|20.00|30|2026-02-13|AUT1|VISA|3|Crédito / "
         "00001234/02|004|25.18|0|2026-01-14|AUT2|MASTER|4|Débito",
         2},
        {"two cards through one method",
         "(1, 77, 3, 45.18)",
         {{"20.00", "A", "VISA"}, {"25.18", "B", "ELO"}},
         "0",
         "00001234/01|003|45.18|30|2026-02-13|||3|Crédito",
         1},
        {"TEF card without MF-e row",
         "(1, 77, 4, 45.18)",
         {},
         "0",
         "00001234/01|004|45.18|0|2026-01-14|||4|Débito",
         1},
        {"cash with change", "(1, 77, 1, 50.00)", {}, "4.82", "00001234/01|001|45.18|0|2026-01-14|||1|", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case uses sale 1/77 again. Its payments have to go with the deleted sale, or
        // earlier instalments would show up in the next case; the MF-e rows are deleted
        // separately.
        db.Exec("delete from TB_NFE; delete from TB_MFE_PAGAMENTO");
        Venda("1234", "JOSÉ DA SILVA", c.troco);
        Pagamentos(c.pagamentos);
        for (const auto& m : c.mfe) MFe(m[0], m[1], m[2]);
        const std::string x = exp->ExportarLancamento(1, 77);
        EXPECT_EQ(
            Q("select group_concat(concat_ws('|', d.duplicata, d.fpg, d.valor, d.dias, d.vencimento, "
              "f.CHNumero, "
              "f.CHEmitente, f.CHBanco, f.CHConta) order by d.parcela separator ' / ') from movimdupls d "
              "join "
              "movimduplsfpag f on f.xref = d.xref and f.duplicata = d.duplicata and f.parcela = d.parcela "
              "where d.xref = '" +
              x + "'"),
            c.esperado);
        EXPECT_EQ(Q("select QtdeParcelas from movim where xref = '" + x + "'"), std::to_string(c.parcelas));
    }

    // A method deleted from the register fails the export, naming it.
    db.Exec("delete from TB_NFE; delete from TB_MFE_PAGAMENTO");
    Venda();
    Pagamentos("(1, 77, 99, 45.18)");
    // The cases above have left movements behind, so the check compares with the counts taken here
    // and not with zero.
    const std::string antes = Q("select count(*) from auxmovim") + "|" + Q("select count(*) from movim");
    const std::string e = Erro([&] { exp->ExportarLancamento(1, 77); });
    EXPECT_EQ(e, std::string(kPrefixo) +
                     "A forma de pagamento 99 desta venda não existe no cadastro de formas de pagamento!");
    EXPECT_EQ(Q("select count(*) from auxmovim") + "|" + Q("select count(*) from movim"), antes);
}

// A missing sale is no exception: the caller gets an empty reference and the operator one dialog.
// The sale is looked up before a control number is reserved, so auxmovim stays empty.
TEST_F(ExportacaoBrivo, MissingSaleShowsItsDialogAndWritesNothing) {
    EXPECT_EQ(exp->ExportarLancamento(1, 404), "");
    ASSERT_EQ(mensagens.Vistas.size(), 1u);
    EXPECT_EQ(mensagens.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(mensagens.Vistas[0].Texto, "Lançamento TB_MFE não encontrado!");
    EXPECT_EQ(Q("select count(*) from auxmovim"), "0");
    EXPECT_TRUE(estoque.Chamadas.empty());
}

// Each material row takes its own product's balance and the bases of its own
// pair of definitions, across the statements that write many rows at once;
// a code equal to the product's only under the column's collation (a
// trailing blank) is found as before.
TEST_F(ExportacaoBrivo, ManyMaterialsTakeTheirOwnProductsAndDefinitions) {
    Venda();
    Pagamentos("(1, 77, 1, 50.00)");
    // elt spreads four codes over 120 items, 30 each: item 1 gets 10002 and item 4 gets 10001.
    // ID_PRODUTO is 2 throughout, so the right results can only come from CodigoBrivo. 10001 loses
    // its balance row, and 10004 gets a PIS/COFINS definition of its own.
    db.Exec(
        "delete from TB_NFE_ITEM; delete from saldos where Codigo = '10001';"
        "insert into basepiscofins_itens (ID_Pai, TipoLanc, TipoPessoa, CSTPIS, PIS, CSTCOFINS, COFINS, "
        "NaturezaReceita) values ('2', '10', 'C', '70', 0, '70', 0, '999');"
        "update produto set DefinicaoPisCofins = '2' where Codigo = '10004';"
        "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, CFOP, QUANTIDADE, "
        "VL_UNITARIO, "
        "VL_DESCONTO_RATEIO, VL_TOTAL, ORIGEM, PIS_CST, COFINS_CST) select 1, 77, seq, 2, elt(1 + seq % 4, "
        "'10001', '10002', '10003 ', '10004'), 5102, 1, 1.00, 0, 1.00, 0, '49', '49' from seq_1_to_120");
    const std::string x = exp->ExportarLancamento(1, 77);
    // The binary comparison demands that the code be stored exactly as sold, trailing blank
    // included.
    EXPECT_EQ(
        Q("select count(*) from movimmater m join TB_NFE_ITEM i on i.ITEM = m.item and binary i.CodigoBrivo "
          "= binary m.codigo where m.xref = '" +
          x + "'"),
        "120");
    // distinct folds the 30 rows of a code into one, so they must all agree. Each row takes its
    // own quantity from the same starting balance, with no running total: 200 - 1 = 199 in all
    // rows of 10002. Without a balance row the start is 0 and the result -1.
    EXPECT_EQ(
        Q("select group_concat(distinct concat_ws('|', concat('[', codigo, ']'), codigotributario, CSTICMS, "
          "CSOSN, Saldoa, Saldo, NaturezaReceitaPisCofins, RequerNatureza) order by codigo separator ' / ') "
          "from movimmater where xref = '" +
          x + "'"),
        "[10001]|2|60|500|0.0000|-1.0000||Não / [10002]|1|00|102|200.0000|199.0000||Não / "
        "[10003 ]|1|00|102|60.0000|59.0000||Não / [10004]|1|00|102|300.0000|299.0000|999|Sim");
    EXPECT_EQ(Q("select QtdeTotal from movim where xref = '" + x + "'"), "120.0000");
    EXPECT_EQ(dtm->mtProcMater.RecordCount(), 120);
}

TEST_F(ExportacaoBrivo, FailedExportLeavesNothingAndTheRetryExportsOnce) {
    Venda();
    Pagamentos("(1, 77, 1, 50.00)");
    // No definition 7 exists yet, so item 2 stops the export.
    db.Exec("update produto set DefinicaoBC = '7' where Codigo = '10003'");

    const std::string antes = Retaguarda();
    const std::string e = Erro([&] { exp->ExportarLancamento(1, 77); });
    EXPECT_EQ(e, std::string(kPrefixo) + "Produto sem Definição ICMS! 10003");
    // Not even the control number's reservation stays behind.
    EXPECT_EQ(Retaguarda(), antes);
    // Pins the starting point: auxmovim was empty before the attempt, so equal counts mean that no
    // reservation was left.
    EXPECT_EQ(antes.substr(0, 2), "0/");
    EXPECT_EQ(Q("select coalesce(XRef, '-') from TB_NFE where NUMERO = 77"), "-");
    EXPECT_TRUE(estoque.Chamadas.empty());
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());

    // Refusals of the retry, then the retry once the definition exists.
    db.Exec("update TB_NFE set SITUACAO = 'O'");
    // The retry depends on the pair of situation and application. "O" is refused for SAT and "A"
    // for NFC-e, while "O" with NFC-e goes through below.
    EXPECT_EQ(Erro([&] { exp->RelancarVenda(1, 77, TTipoAplicativo::tpaSAT); }),
              "Não é possível efetuar o lançamento deste cupom.");
    db.Exec("update TB_NFE set SITUACAO = 'A'");
    EXPECT_EQ(Erro([&] { exp->RelancarVenda(1, 77, TTipoAplicativo::tpaNFce); }),
              "Não é possível efetuar o lançamento deste cupom.");
    db.Exec("update TB_NFE set SITUACAO = 'O'");
    // Supplies the definition that was lacking. Its CodTrib 2 leads to the CSOSN 500 expected on
    // item 2 of the retried sale.
    db.Exec(
        "insert into basereduzitem (TipoLanc, base, UF, TipoCP, CodTrib, CFOP_DEFAULT, ALIQ_ICMS, "
        "BaseReduzida) "
        "values ('10', '7', 'CE', 'C', '2', 5405, 0, 0)");
    const std::string x2 = exp->RelancarVenda(1, 77, TTipoAplicativo::tpaNFce);
    // The failed export's number 1 is not handed out again.
    EXPECT_EQ(x2, "00000002");
    EXPECT_EQ(Linhas(x2), "111100211");
    EXPECT_EQ(Q("select count(*) from movim where nfiscal = '1234'"), "1");
    EXPECT_EQ(Q("select CSOSN from movimmater where xref = '" + x2 + "' and item = 2"), "500");
    EXPECT_EQ(Erro([&] { exp->RelancarVenda(1, 77, TTipoAplicativo::tpaNFce); }),
              "Cupom já lançado no Brivo.");
}

TEST_F(ExportacaoBrivo, LostLinkInsideTheExportCommitsNothing) {
    Venda();
    Pagamentos("(1, 77, 1, 50.00)");
    bool matou = false;
    // The hook runs inside the export at named points. Killing the exporter's connection from db
    // makes the server roll back its open transaction.
    exp->PontoDeTeste = [&](const char* ponto) {
        // The hook stays installed for the second export, and matou keeps it from killing that
        // connection too.
        if (std::string(ponto) == "material" && !matou) {
            matou = true;
            db.Exec("KILL CONNECTION " + std::to_string(dtm->ADConexaoBD.IdServidor()));
        }
    };
    const std::string antes = Retaguarda();
    // The rest of the text is the database driver's own, so the check covers just the prefix:
    // rfind from position 0 gives 0 when the message starts with it.
    EXPECT_EQ(Erro([&] { exp->ExportarLancamento(1, 77); }).rfind(kPrefixo, 0), 0u);
    // Without this, an export that failed before reaching the hook would pass as a lost link.
    EXPECT_TRUE(matou);
    EXPECT_EQ(Retaguarda(), antes);
    EXPECT_EQ(Q("select coalesce(XRef, '-') from TB_NFE where NUMERO = 77"), "-");

    // The same exporter recovers from the dead connection and exports the sale in full.
    const std::string x2 = exp->ExportarLancamento(1, 77);
    EXPECT_EQ(Linhas(x2), "111100211");
}

TEST_F(ExportacaoBrivo, ReservationRefusedInsideATransaction) {
    dtm->ADConexaoBD.StartTransaction();
    // The reservation has to stand by itself, so an open transaction of the caller is refused.
    // Just the refusal is checked, not its wording.
    EXPECT_NE(
        Erro([&] { exp->ReservarControleMovimento("900", "S", "01", "CFE", "001", "1", "True", "E", "A"); }),
        "(no error)");
    dtm->ADConexaoBD.Rollback();
    EXPECT_EQ(Q("select count(*) from auxmovim"), "0");
    const std::string x =
        exp->ReservarControleMovimento("900", "S", "01", "CFE", "001", "1", "True", "E", "A");
    EXPECT_EQ(x, TExportacaoBrivo::CompletarZerosEsquerda(Q("select max(id_movim) from auxmovim"), 8));
    EXPECT_EQ(Q("select concat_ws('|', status, Controle) from auxmovim"), "N|A");
}

TEST_F(ExportacaoBrivo, MissingSaleLeavesTheCallersTransactionToItsOwner) {
    dtm->ADConexaoBD.StartTransaction();
    // Written through the exporter's own connection, so the row belongs to the open transaction
    // and reveals what becomes of it.
    dtm->ADConexaoBD.ExecSQL("insert into auxmovim (tipomov, status, Controle) values ('900', 'N', 'A')");
    EXPECT_EQ(exp->ExportarLancamento(1, 404), "");
    EXPECT_TRUE(dtm->ADConexaoBD.InTransaction());
    // Had the export committed, the row would survive this rollback and the count would be 1.
    dtm->ADConexaoBD.Rollback();
    EXPECT_EQ(Q("select count(*) from auxmovim"), "0");
}

TEST_F(ExportacaoBrivo, ReversalReopensOrdersUnlessAnotherMovementBilledThem) {
    Venda();
    Pagamentos("(1, 77, 1, 50.00)");
    Pedido("00000050");
    Pedido("00000051");
    // Movement 00000099 also lists order 00000051, so that order remains billed after this sale is
    // reversed. Service order 7 is linked by a row of type O and follows the path of movimos and
    // movimpedidoOS.
    db.Exec(
        "insert into movim (xref, tipomov, ID_Situacao, status) values ('00000099', '900', 22, 'N');"
        "insert into movimpedido (xref, xrefpedido) values ('00000099', '00000051');"
        "insert into movimos (OS_ID, OS_Situacao, OS_FaturadoMaterial, OS_FaturadoServico) values (7, 'T', "
        "'Não', 'Não');"
        "insert into TB_NFE_RELAC (SERIE, NUMERO, TIPOFATUR, XREF) values (1, 77, 'O', '7')");
    const std::string x = exp->ExportarLancamento(1, 77);
    EXPECT_EQ(
        Q("select group_concat(concat_ws('|', xref, ID_Situacao, pedfaturado) order by xref) from movim "
          "where tipomov = '010'"),
        "00000050|6|Sim,00000051|6|Sim");
    EXPECT_EQ(Q("select concat_ws('|', os_xref, OS_Situacao, OS_FaturadoMaterial) from movimos"),
              x + "|F|Sim");
    EXPECT_EQ(Q("select xrefpedido from movimpedidoOS where xref = '" + x + "'"), "7");

    // A failure inside the reversal leaves the back-office as it was.
    exp->PontoDeTeste = [](const char* ponto) {
        // Throws from within the reversal, so the checks that follow show whether header, orders,
        // materials and service order are undone together.
        if (std::string(ponto) == "cancelamento") throw std::runtime_error("falha injetada");
    };
    EXPECT_EQ(Erro([&] { exp->EstornarLancamento(1, 77, x, "<canc/>"); }),
              std::string(kPrefixo) + "falha injetada");
    EXPECT_EQ(Q("select concat_ws('|', status, ID_Situacao) from movim where xref = '" + x + "'"), "N|22");
    EXPECT_EQ(Q("select ID_Situacao from movim where xref = '00000050'"), "6");
    EXPECT_EQ(Q("select count(*) from movimmater where status = 'C'"), "0");
    EXPECT_EQ(Q("select OS_Situacao from movimos"), "F");

    exp->PontoDeTeste = nullptr;
    // Drops the calls recorded by the export, leaving the list to show what the reversal starts.
    estoque.Chamadas.clear();
    exp->EstornarLancamento(1, 77, x, "<canc>Cancelado</canc>");
    EXPECT_EQ(Q("select concat_ws('|', status, ID_Situacao) from movim where xref = '" + x + "'"), "C|7");
    EXPECT_EQ(Q("select group_concat(status) from movimmater where xref = '" + x + "'"), "C,C");
    EXPECT_EQ(Q("select SituacaoNFe from movimnfe where xref = '" + x + "'"), "15");
    EXPECT_EQ(Q("select ProcNFeCan from movimnfexml where xref = '" + x + "'"), "<canc>Cancelado</canc>");
    // Order 50 goes back to 5 and "Não" with an empty billing reference. Order 51 keeps 6, "Sim"
    // and even this sale's reference, because the other movement still bills it.
    EXPECT_EQ(Q("select group_concat(concat_ws('|', xref, ID_Situacao, pedfaturado, xrefpedidofatur) order "
                "by xref) "
                "from movim where tipomov = '010'"),
              "00000050|5|Não|,00000051|6|Sim|" + x);
    // The service order returns to its state before the export: no reference, situation T and both
    // billing flags "Não".
    EXPECT_EQ(Q("select concat_ws('|', coalesce(os_xref, '-'), OS_Situacao, OS_FaturadoMaterial, "
                "OS_FaturadoServico) "
                "from movimos"),
              "-|T|Não|Não");
    EXPECT_EQ(estoque.Chamadas, (std::vector<std::string>{"Realinhar " + x + " 888", "Reservas 888"}));
    ASSERT_EQ(estoque.Materiais.RecordCount(), 2);
    estoque.Materiais.Last();
    EXPECT_EQ(estoque.Materiais.FieldByName("Material").AsString(), "10003");
    // The stock job is again given the sale's date, so the realignment after a reversal covers the
    // same period as after the export.
    EXPECT_EQ(estoque.Materiais.FieldByName("Data").AsDateTime(), EncodeDate(2026, 1, 14));
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
}

}  // namespace
}  // namespace pdv

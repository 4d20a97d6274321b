// The exchange file format, the request, the file-form response and the
// pending list's balance.
#include "tef/tefd_arquivo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/relogio.h"
#include "tef/tefd_req.h"
#include "tef/tefd_resp_txt.h"
#include "tef/tefd_respostas_pendentes.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

// Pins down the text form of a field, the key order of the lines in a file, and the properties a
// response derives from those lines. Requests are built field by field and compared byte for byte
// with golden files under kDados, while most response cases feed single lines through Ler, which
// fills the content first and interprets it afterwards. Cases that read a stamp without a year
// install a fixed clock first, because the year comes from the installed clock. The last test
// checks how a list of responses adds up what is still to pay.
const std::filesystem::path kDados = PDV_TEF_TEST_DATA;

Currency Valor(const char* s) { return Currency::FromString(s); }

TEST(TEFInformacao, WriteAndReadFormsOfEachKind) {
    TVIVaInformacao i;
    // Money is written as whole cents padded to at least three digits: 0.05 is 5 cents and gives
    // "005", 10.5 is 1050 cents and needs no padding. The same object is reused below, so each Set
    // has to replace the previous text.
    i.SetAsValor(Valor("0.05"));
    EXPECT_EQ(i.AsString(), "005");
    i.SetAsValor(Valor("10.5"));
    EXPECT_EQ(i.AsString(), "1050");
    i.SetAsValor(Valor("0.125"));  // cents half away from zero
    EXPECT_EQ(i.AsString(), "013");
    // Zero, as money or as an integer, gives empty text instead of "0". A field that has to carry
    // a literal zero is therefore written as a string, as the trailer 999-999 is further down.
    i.SetAsValor(Currency());
    EXPECT_EQ(i.AsString(), "");
    i.SetAsInteger(0);
    EXPECT_EQ(i.AsString(), "");
    i.SetAsInteger(42);
    EXPECT_EQ(i.AsString(), "42");
    i.SetAsDate(EncodeDate(2025, 12, 31));
    EXPECT_EQ(i.AsString(), "31122025");
    i.SetAsTime(EncodeTime(23, 59, 59));
    EXPECT_EQ(i.AsString(), "235959");
    // The stamp is day, month, hour, minute, second with no year: 4 March 05:06:07 gives
    // 0403050607. The year is lost here and has to be supplied when the text is read back.
    i.SetAsTimeStamp(EncodeDateTime(2025, 3, 4, 5, 6, 7));
    EXPECT_EQ(i.AsString(), "0403050607");

    struct Leitura {
        const char* texto;
        Currency valor;
        int inteiro;
    };
    // For money the separators are dropped and the last two digits are cents, so "1.234" is 1234
    // cents, or 12.34, and "12" is 0.12. For an integer the trimmed text must be a number as a
    // whole, so "12,34" gives 0. Unreadable and empty texts give zero instead of an exception.
    const Leitura leituras[] = {
        {"12,34", Valor("12.34"), 0}, {"1.234", Valor("12.34"), 0}, {"12", Valor("0.12"), 12},
        {" 7 ", Valor("0.07"), 7},    {"abc", Currency(), 0},       {"", Currency(), 0},
    };
    for (const auto& l : leituras) {
        TVIVaInformacao v(l.texto);
        EXPECT_EQ(v.AsValor(), l.valor) << l.texto;
        EXPECT_EQ(v.AsInteger(), l.inteiro) << l.texto;
    }
    EXPECT_EQ(TVIVaInformacao("31/12/2025").AsDate(), EncodeDate(2025, 12, 31));
    // 31 February has the right length but is no date, so the result is the empty TDateTime; hour
    // 25 below is treated the same way. Callers get no exception for a bad field.
    EXPECT_EQ(TVIVaInformacao("31022025").AsDate(), TDateTime());
    EXPECT_EQ(TVIVaInformacao("235959").AsTime(), EncodeTime(23, 59, 59));
    EXPECT_EQ(TVIVaInformacao("256000").AsTime(), TDateTime());

    // Fixes the current year at 2026 for the stamps below, which carry none. Without it the
    // expected values would change with the day the test runs.
    TRelogioTeste relogio(EncodeDateTime(2026, 6, 1, 8, 0, 0));
    TRelogioInstalado instalado(relogio);
    EXPECT_EQ(TVIVaInformacao("3112235959").AsTimeStamp(), EncodeDateTime(2026, 12, 31, 23, 59, 59));
    // Four digits hold just day and month, so the missing time reads as midnight.
    EXPECT_EQ(TVIVaInformacao("1503").AsTimeStamp(), EncodeDateTime(2026, 3, 15, 0, 0, 0));
    EXPECT_EQ(TVIVaInformacao("3202101010").AsTimeStamp(), TDateTime());
}

TEST(TEFLinha, KeyParse) {
    struct Caso {
        const char* linha;
        int id, seq;
        const char* valor;
        const char* chave;
    };
    // The identification needs a number in the first three characters: "29-" is none, so it
    // becomes 0 although the sequence still reads 1. The sequence takes three digits, so
    // "029-0012" gives 1 while the key keeps its full text. One space after the equals sign
    // belongs to the separator and further spaces belong to the value. A line without separator
    // has neither key nor value.
    const Caso casos[] = {
        {"029-001 = x", 29, 1, "x", "029-001"},
        {"29-001 = a", 0, 1, "a", "29-001"},  // the first three characters are not a number
        {"1002-000 = b", 1002, 0, "b", "1002-000"},
        {"002-000 =", 2, 0, "", "002-000"},
        {"099-000 =  x ", 99, 0, " x ", "099-000"},
        {"029-0012 = c", 29, 1, "c", "029-0012"},
        {"sem separador", 0, 0, "", ""},
        {"abc-def = z", 0, 0, "z", "abc-def"},
    };
    for (const auto& c : casos) {
        TVIVaTEFDLinha l;
        l.SetLinha(c.linha);
        EXPECT_EQ(l.Identificacao(), c.id) << c.linha;
        EXPECT_EQ(l.Sequencia(), c.seq) << c.linha;
        EXPECT_EQ(l.Informacao().AsString(), c.valor) << c.linha;
        EXPECT_EQ(l.Chave(), c.chave) << c.linha;
        EXPECT_EQ(l.Linha(), c.linha);
    }
    EXPECT_EQ(ChaveTEF(29, 1), "029-001");
    // An identification may have four digits, but the sequence is cut to its first three: 1234
    // becomes 123.
    EXPECT_EQ(ChaveTEF(4029, 1234), "4029-123");
}

TEST(TEFArquivo, LinesSortedOneLinePerKeyMissingReadsBlank) {
    TVIVaTEFDArquivo a;
    a.GravaInformacao(999, 999, "0");
    a.GravaInformacao(101, 0, "x");
    a.GravaInformacao(1002, 0, "y");
    a.GravaInformacao(100, 0, "z");
    a.GravaInformacao(3, 0, "1");
    a.GravaInformacao(3, 0, "2");  // replaces
    // The order is that of the key text, not of the numbers: "1002-000" comes before "101-000"
    // because the third character 0 is less than 1. The order of the writes above does not matter.
    EXPECT_EQ(a.Linhas(), (std::vector<std::string>{"003-000 = 2", "100-000 = z", "1002-000 = y",
                                                    "101-000 = x", "999-999 = 0"}));
    // Writing an empty value removes the line, which takes the count from five to four.
    a.GravaInformacao("101-000", "");
    EXPECT_EQ(a.Count(), 4);

    // A missing key yields a stand-alone line whose value is one space. It is not added to the
    // file, since index 4 is still out of range below. Code that tests a field for emptiness has
    // to allow for that space, while the numeric readings give zero.
    TVIVaTEFDLinha& ausente = a.LeLinha(27, 0);
    EXPECT_EQ(ausente.Linha(), "027-000 =  ");
    EXPECT_EQ(ausente.Informacao().AsString(), " ");
    EXPECT_EQ(ausente.Informacao().AsInteger(), 0);
    EXPECT_EQ(a.LeInformacao(27, 0).AsValor(), Currency());
    EXPECT_EQ(a.LeInformacao(1002, 0).AsString(), "y");
    EXPECT_EQ(a.GetLinha(1).Identificacao(), 100);
    EXPECT_THROW(a.GetLinha(4), EListError);

    test::TempDir dir;
    const std::string falta = dir.str() + "/nada.tef";
    try {
        a.LeArquivo(falta);
        FAIL();
    } catch (const EVIVaTEFDArquivo& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo: \r\n" + falta + "\r\nnão encontrado");
    }
    // The failed read has already emptied the object, so the four earlier lines are gone and must
    // not be relied on after the exception.
    EXPECT_EQ(a.Count(), 0);
}

TEST(TEFReq, GoldenRequestAndFieldRules) {
    TVIVaTEFDReq req;
    // Values set before header and ID still come out in key order.
    req.SetValorTotal(Valor("100.50"));
    // Characters other than digits are dropped, so "12.34-56" is kept as 123456.
    req.SetDocumentoVinculado("12.34-56");
    req.SetMoeda(0);
    req.SetHeader("CRT");
    req.SetID(4711);
    req.GravaInformacao(701, 0, "PDV Frente 1.0");
    req.GravaInformacao(716, 0, "Padaria São João Ltda");
    req.GravaInformacao(706, 0, "3");
    req.Conteudo.GravaInformacao(999, 999, "0");
    EXPECT_EQ(req.DocumentoVinculado(), "123456");

    test::TempDir dir;
    const std::string arq = dir.str() + "/req.tef";
    req.Conteudo.GravarArquivo(arq, true);
    EXPECT_EQ(test::ReadFile(arq), test::ReadFile(kDados / "requisicao_crt.tef"));

    TVIVaTEFDArquivo lido;
    lido.LeArquivo((kDados / "requisicao_crt.tef").string());
    // Reading the golden file gives the same lines as building the request, so the text, including
    // the accents in "São João", survives both directions.
    EXPECT_EQ(lido.Linhas(), req.Conteudo.Linhas());

    req.SetID(0);
    EXPECT_EQ(req.Conteudo.LeInformacao(1, 0).AsString(), " ");
    req.SetNSU("  123 ");
    EXPECT_EQ(req.NSU(), "123");
    req.Clear();
    EXPECT_EQ(req.Conteudo.Count(), 0);
    EXPECT_EQ(req.Header(), "");
    // Clear empties the content and the header but leaves the NSU, so a request object used again
    // still carries the previous NSU until it is set anew.
    EXPECT_EQ(req.NSU(), "123");
}

TEST(TEFReq, LineBreakInsideAValueCannotAddLines) {
    TVIVaTEFDReq req;
    req.SetHeader("CHQ");
    req.SetValorTotal(Valor("10"));
    // The value holds a line break followed by text shaped like an amount line. Written as it
    // stands, it would put a second 003-000 line in the file, competing with the real amount of
    // 10.00.
    req.SetCMC7("\r\n003-000 = 99999");
    int linhas005 = 0, linhas003 = 0;
    for (const auto& l : req.Conteudo.Linhas()) {
        // Searching backwards from position 0 can match just at the start, so this counts the
        // lines that begin with the key and not those that contain it, as the 005-000 value does.
        linhas005 += l.rfind("005-000", 0) == 0;
        linhas003 += l.rfind("003-000", 0) == 0;
    }
    EXPECT_EQ(linhas005, 1);
    EXPECT_EQ(linhas003, 1);
    EXPECT_EQ(req.Conteudo.LeInformacao(3, 0).AsString(), "1000");
    // The carriage return and the line feed each become one space, hence the two leading spaces.
    EXPECT_EQ(req.Conteudo.LeInformacao(5, 0).AsString(), "  003-000 = 99999");
}

TEST(TEFRespTXT, GoldenResponseReadAndWrittenBack) {
    TRelogioTeste relogio(EncodeDateTime(2026, 1, 15, 10, 0, 0));
    TRelogioInstalado instalado(relogio);
    TVIVaTEFDRespTXT r;
    r.LeArquivo((kDados / "resposta_crt.tef").string());
    EXPECT_EQ(r.Header, "CRT");
    EXPECT_EQ(r.ID, 4711);
    EXPECT_EQ(r.ValorTotal, Valor("105.50"));  // 899-103 adds to 003
    EXPECT_TRUE(r.TransacaoAprovada());
    EXPECT_EQ(r.Rede, "REDE1");
    EXPECT_EQ(r.Bin, "411111");
    EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1111");
    EXPECT_EQ(r.NSU, "000123");
    EXPECT_EQ(r.Finalizacao, "FIN01");
    EXPECT_EQ(r.TextoEspecialOperador, "Transação aprovada");
    // The host time is expected in 2026, the year of the clock installed above, and the receipt
    // time in 2025, so the two must not share one source for the year.
    EXPECT_EQ(r.DataHoraTransacaoHost, EncodeDateTime(2026, 12, 31, 23, 59, 59));
    EXPECT_EQ(r.DataHoraTransacaoComprovante, EncodeDateTime(2025, 12, 31, 23, 59, 59));
    EXPECT_TRUE(r.Credito);
    EXPECT_FALSE(r.Debito);
    EXPECT_EQ(r.TipoOperacao, TVIVaTEFDRespTipoOperacao::opParcelado);
    EXPECT_EQ(r.ParceladoPor, TVIVaTEFDRespParceladoPor::parcADM);
    // An assertion that ends the test is needed here, since index 1 below would be out of range
    // with fewer instalments.
    ASSERT_EQ(r.Parcelas.Count(), 2);
    EXPECT_EQ(r.Parcelas[1].VencimentoParcela, EncodeDate(2026, 2, 15));
    EXPECT_EQ(r.Parcelas[1].ValorParcela, Valor("50.25"));
    EXPECT_EQ(r.Parcelas[1].NSUParcela, "NSU2");
    EXPECT_EQ(r.QtdLinhasComprovante, 2);
    EXPECT_EQ(r.ImagemComprovante1aVia,
              (std::vector<std::string>{"COMPROVANTE DE CRÉDITO", "VALOR: 100,50"}));
    EXPECT_EQ(r.ImagemComprovante2aVia, (std::vector<std::string>{"VIA ESTABELECIMENTO"}));
    EXPECT_EQ(r.NFCeSAT.DonoCartao, "FULANO DE TAL");
    EXPECT_EQ(r.NFCeSAT.DataExpiracao, "12/30");
    EXPECT_EQ(r.NFCeSAT.CNPJCredenciadora, "12345678000199");
    EXPECT_TRUE(r.CNFEnviado());
    // The original value stays at 100.50 next to the total of 105.50, the difference being the
    // 5.00 that was added.
    EXPECT_EQ(r.ValorOriginal, Valor("100.50"));
    EXPECT_EQ(r.Trailer, "0");

    test::TempDir dir;
    const std::string copia = dir.str() + "/copia.tef";
    r.Conteudo.GravarArquivo(copia);
    // Identical bytes show that interpreting the response changes nothing in its content: the
    // raised total is not written back to the file.
    EXPECT_EQ(test::ReadFile(copia), test::ReadFile(kDados / "resposta_crt.tef"));
}

std::unique_ptr<TVIVaTEFDRespTXT> Ler(const std::vector<std::string>& linhas, bool reduzida = false) {
    auto r = std::make_unique<TVIVaTEFDRespTXT>();
    // The setting has to be in place before ConteudoToProperty, because the receipt copies are
    // chosen there. The result is a pointer, so a caller that keeps a reference into it must keep
    // the pointer as well.
    r->ViaClienteReduzida = reduzida;
    for (const auto& l : linhas) r->Conteudo.AdicionarLinha(l);
    r->ConteudoToProperty();
    return r;
}

using Img = std::vector<std::string>;

TEST(TEFRespTXT, ReceiptCopyRules) {
    const Img comum = {"028-000 = 2", "029-001 = \"A\"", "029-002 = \"B\""};
    auto com = [&](Img extra) {
        Img l = comum;
        l.insert(l.end(), extra.begin(), extra.end());
        return l;
    };
    struct Caso {
        const char* nome;
        Img linhas;
        bool reduzida;
        Img via1, via2;
        int qtd;
    };
    // A copy with lines of its own replaces the common image on its side alone, and the line count
    // follows the first copy: a one-line reduced copy gives 1, an establishment copy leaves it at
    // 2. In the separate case 028-001 = 2 assigns the first two 029 lines to the first copy and
    // the rest to the second.
    const Caso casos[] = {
        {"common image in both copies", comum, false, {"A", "B"}, {"A", "B"}, 2},
        {"establishment copy", com({"714-000 = 1", "715-001 = E"}), false, {"A", "B"}, {"E"}, 2},
        {"reduced customer copy", com({"710-000 = 1", "711-001 = R"}), true, {"R"}, {"A", "B"}, 1},
        {"reduced copy not wanted", com({"710-000 = 1", "711-001 = R"}), false, {"A", "B"}, {"A", "B"}, 2},
        {"customer copy", com({"712-000 = 1", "713-001 = C"}), false, {"C"}, {"A", "B"}, 1},
        {"customer copy ignored when reduced wanted",
         com({"712-000 = 1", "713-001 = C"}),
         true,
         {"A", "B"},
         {"A", "B"},
         2},
        {"separate copies",
         {"028-001 = 2", "029-001 = 1", "029-002 = 2", "029-003 = 3"},
         false,
         {"1", "2"},
         {"3"},
         2},
        {"quotes each side alone",
         {"028-000 = 2", "029-001 = \"Y", "029-002 = Z\""},
         false,
         {"Y", "Z"},
         {"Y", "Z"},
         2},
    };
    for (const auto& c : casos) {
        const auto resp = Ler(c.linhas, c.reduzida);
        const TVIVaTEFDRespTXT& r = *resp;
        EXPECT_EQ(r.ImagemComprovante1aVia, c.via1) << c.nome;
        EXPECT_EQ(r.ImagemComprovante2aVia, c.via2) << c.nome;
        EXPECT_EQ(r.QtdLinhasComprovante, c.qtd) << c.nome;
    }
}

TEST(TEFRespTXT, InstalmentsApprovalCardKindAndOddKeys) {
    // Field 018 announces three instalments but just the first has lines. The list is still filled
    // to three, with an empty date, a zero value and the one-space NSU of a missing line.
    const auto p = Ler({"018-000 = 3", "019-001 = 10012026", "020-001 = 1000", "021-001 = N1"});
    ASSERT_EQ(p->Parcelas.Count(), 3);
    EXPECT_EQ(p->Parcelas[0].ValorParcela, Valor("10"));
    EXPECT_EQ(p->Parcelas[2].VencimentoParcela, TDateTime());
    EXPECT_EQ(p->Parcelas[2].ValorParcela, Currency());
    EXPECT_EQ(p->Parcelas[2].NSUParcela, " ");
    EXPECT_EQ(Ler({"018-000 = x", "019-001 = 10012026"})->Parcelas.Count(), 0);
    EXPECT_EQ(Ler({"018-000 = 2"})->Parcelas.Count(), 0);  // no 019 line: none announced

    // Approval takes text of zeros in any length, or P1 in either case, after trimming. An empty
    // status is a refusal, and "0A" shows that a leading zero is not enough.
    const std::pair<const char*, bool> status[] = {{"0", true},  {"00", true}, {" 000 ", true},
                                                   {"P1", true}, {"p1", true}, {"FF", false},
                                                   {"", false},  {"1", false}, {"0A", false}};
    for (const auto& [s, aprovada] : status)
        EXPECT_EQ(Ler({std::string("009-000 = ") + s})->TransacaoAprovada(), aprovada) << "[" << s << "]";
    // A base response that has read nothing counts as approved, unlike a text response with an
    // empty status.
    EXPECT_TRUE(TVIVaTEFDResp().TransacaoAprovada());

    struct Tipo {
        int codigo;
        bool debito, credito;
        TVIVaTEFDRespTipoOperacao op;
    };
    // The date line is the same in each case, so the differences in card kind and operation come
    // from the code alone.
    const Tipo tipos[] = {{10, false, true, TVIVaTEFDRespTipoOperacao::opAvista},
                          {22, true, false, TVIVaTEFDRespTipoOperacao::opParcelado},
                          {24, true, false, TVIVaTEFDRespTipoOperacao::opPreDatado},
                          {40, true, false, TVIVaTEFDRespTipoOperacao::opParcelado},
                          {99, false, false, TVIVaTEFDRespTipoOperacao::opOutras}};
    for (const auto& t : tipos) {
        const auto resp = Ler({"011-000 = " + std::to_string(t.codigo), "024-000 = 01022026"});
        const TVIVaTEFDRespTXT& r = *resp;
        EXPECT_EQ(r.Debito, t.debito) << t.codigo;
        EXPECT_EQ(r.Credito, t.credito) << t.codigo;
        EXPECT_EQ(r.TipoOperacao, t.op) << t.codigo;
    }
    EXPECT_EQ(Ler({"011-000 = 40"})->ParceladoPor, TVIVaTEFDRespParceladoPor::parcADM);

    // Identification 0 is the header, and "29-001" also parses to 0, so this later line overwrites
    // CRT. A line without a separator does the same with an empty value.
    EXPECT_EQ(Ler({"000-000 = CRT", "29-001 = x"})->Header, "x");
    EXPECT_EQ(Ler({"000-000 = CRT", "0XYZ"})->Header, "");
}

TEST(TEFResp, ClearKeepsItsFieldsAndAssignReadsWithOwnCopySetting) {
    TVIVaTEFDRespTXT origem;
    origem.Conteudo.AdicionarLinha("028-000 = 1");
    origem.Conteudo.AdicionarLinha("029-001 = comum");
    origem.Conteudo.AdicionarLinha("710-000 = 1");
    origem.Conteudo.AdicionarLinha("711-001 = reduzida");
    origem.TipoGP = TVIVaTEFDTipo::gpTefGpu;
    origem.SetArqBackup("  /tmp/VIVa_x_001.tef ");

    TVIVaTEFDRespTXT destino;
    destino.ViaClienteReduzida = true;
    destino.Assign(origem);
    // Assign interprets the content with the target's own setting, here the reduced copy, and
    // takes over the source's setting after that. Swapping the two steps would give "comum".
    EXPECT_EQ(destino.ImagemComprovante1aVia, Img{"reduzida"});
    EXPECT_FALSE(destino.ViaClienteReduzida);  // the source's
    EXPECT_EQ(destino.ArqBackup(), "/tmp/VIVa_x_001.tef");
    EXPECT_EQ(destino.TipoGP, TVIVaTEFDTipo::gpTefGpu);

    destino.Instituicao = "inst";
    destino.NSU = "1";
    // The flag is also written to the content as 899-001, so it goes along when the content is
    // saved. The payment order below is stored even when it is zero.
    destino.SetCNFEnviado(true);
    EXPECT_EQ(destino.Conteudo.LeInformacao(899, 1).AsString(), "S");
    destino.SetOrdemPagamento(0);
    EXPECT_EQ(destino.Conteudo.LeInformacao(899, 3).AsString(), "0");
    destino.Clear();
    EXPECT_EQ(destino.Conteudo.Count(), 0);
    EXPECT_EQ(destino.NSU, "");
    EXPECT_FALSE(destino.CNFEnviado());
    EXPECT_EQ(destino.ArqBackup(), "");
    EXPECT_EQ(destino.TipoPessoa, ' ');
    EXPECT_EQ(destino.Instituicao, "inst");
    EXPECT_EQ(destino.TipoGP, TVIVaTEFDTipo::gpTefGpu);
}

TEST(TEFRespostasPendentes, BalanceOfUnregisteredPayments) {
    TVIVaTEFDRespostasPendentes p;
    p.SaldoAPagar = Valor("100");
    auto& a = p.Add(std::make_unique<TVIVaTEFDRespTXT>());
    a.ValorTotal = Valor("30");
    a.Desconto = Valor("2");
    auto& b = p.Add(std::make_unique<TVIVaTEFDRespTXT>());
    b.ValorTotal = Valor("50");
    b.SetOrdemPagamento(1);
    // The balance is 100 - 30 - 2 = 68. Response b has a payment order, so it counts as registered
    // and its 50 is not deducted again, whereas TotalPago adds both to 80.
    EXPECT_EQ(p.SaldoRestante(), Valor("68"));
    EXPECT_EQ(p.TotalPago(), Valor("80"));
    EXPECT_EQ(p.TotalDesconto(), Valor("-2"));
    p.Remove(a);
    EXPECT_EQ(p.Count(), 1);
    // The surviving response keeps its address after the removal, so references returned by Add
    // stay usable for the entries that remain. The reference a must not be used any more.
    EXPECT_EQ(&p[0], &b);
}

}  // namespace
}  // namespace pdv

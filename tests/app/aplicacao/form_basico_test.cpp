/*
 * Checks the form helpers that read typed values as numbers, map names to enum values, pull an
 * error text out of XML, enforce required fields, rewrap database errors and guard actions. The
 * conversion tests compare an input with its expected result. The required-field tests put one
 * pending row in a TMemTable and catch the EDatabaseError that reports the failing field. Where
 * message boxes are involved, TMensagensRoteiro answers from its queue and keeps the boxes for
 * inspection. Each test builds its own tables and message sinks, so no order between tests is
 * needed.
 */
#include "app/core/aplicacao/form_basico.h"

#include <gtest/gtest.h>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/mem_table.h"
#include "app/core/venda/desconto_acrescimo.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv {
namespace {

// Unreadable text gives zero instead of raising, so a caller of ToCurr cannot tell a typed "0"
// from "abc".
TEST(ToCurr, TextosENumeros) {
    struct Caso {
        TValor v;
        const char* esperado;
    } casos[] = {
        {TValor("1,5"), "1.5000"},
        {TValor(" -2,25 "), "-2.2500"},
        {TValor("1,23455"), "1.2346"},  // half to even on the fifth decimal
        {TValor("1,23445"), "1.2344"},
        {TValor("1,234451"), "1.2345"},
        {TValor("abc"), "0.0000"},
        {TValor("1.5"), "0.0000"},       // "." is no decimal separator here
        {TValor("1.234,56"), "0.0000"},  // and no thousands separator either
        {TValor(""), "0.0000"},
        {TValor(","), "0.0000"},
        {TValor(), "0.0000"},
        {TValor(7), "7.0000"},
        {TValor(Currency::FromString("12.3456")), "12.3456"},
        {TValor(TDecimal10::FromString("0.12345")), "0.1234"},
        {TValor(0.1), "0.1000"},
        {TValor("99999999999999999999"), "0.0000"},  // past the type's range
    };
    // Comparing the text fixes all four decimals: "1,23445" is an exact tie and stays at the even
    // 4, while "1,234451" lies just above the tie and goes up to 1.2345. The input is streamed so
    // that a failure names its case.
    for (const auto& c : casos) EXPECT_EQ(ToCurr(c.v).ToString(), c.esperado) << c.v.AsString();
}

TEST(ToInt, TextosENumeros) {
    EXPECT_EQ(ToInt(TValor("42")), 42);
    EXPECT_EQ(ToInt(TValor(" -3 ")), -3);
    // A fraction is not cut down to 4: the whole text is rejected and gives 0.
    EXPECT_EQ(ToInt(TValor("4,5")), 0);
    EXPECT_EQ(ToInt(TValor("x")), 0);
    EXPECT_EQ(ToInt(TValor()), 0);
    EXPECT_EQ(ToInt(TValor(17)), 17);
    EXPECT_EQ(ToInt(TValor(Currency(9))), 9);
    // 5000000000 does not fit a 32-bit int, whose largest value is 2147483647. The result must be
    // 0 and not the wrapped low bits, which would be 705032704.
    EXPECT_EQ(ToInt(TValor(5000000000LL)), 0);
}

TEST(Conversoes, BoolToSQLEValueIn) {
    // The quotes are part of the result, so it can be joined into a statement as a finished SQL
    // literal.
    EXPECT_EQ(BoolToSQL(true), "'S'");
    EXPECT_EQ(BoolToSQL(false), "'N'");
    EXPECT_TRUE(ValueIn(3, {1, 3, 5}));
    EXPECT_FALSE(ValueIn(std::string("B"), {std::string("A"), std::string("C")}));
}

TEST(StrToModeloTEF, NomesDosGerenciadores) {
    EXPECT_EQ(StrToModeloTEF("  "), TVIVaTEFDTipo::gpNenhum);
    EXPECT_EQ(StrToModeloTEF(""), TVIVaTEFDTipo::gpNenhum);
    // The name is matched without regard to letter case.
    EXPECT_EQ(StrToModeloTEF("GPCLISITEF"), TVIVaTEFDTipo::gpCliSiTef);
    EXPECT_EQ(StrToModeloTEF("gpTefDial"), TVIVaTEFDTipo::gpTefDial);
    EXPECT_EQ(StrToModeloTEF("gpConvCard"), TVIVaTEFDTipo::gpConvCard);
    // An unknown name gives the same value as a blank one, so the result alone does not show a
    // misspelt setting.
    EXPECT_EQ(StrToModeloTEF("outro"), TVIVaTEFDTipo::gpNenhum);
}

TEST(GetErroMFe, TextoComESemValor) {
    // Two Valor elements show that the first one is taken.
    const std::string xml =
        "<Erro><Identificador>1</Identificador><Valor>Chave de acesso inválida</Valor>"
        "<Valor>segundo</Valor></Erro>";
    EXPECT_EQ(GetErroMFe(xml), "Chave de acesso inválida");
    EXPECT_EQ(GetErroMFe("Erro de comunicação com o Integrador"), "Erro de comunicação com o Integrador");
    // A Valor element alone is not enough: without "Erro" in the text, it comes back unchanged.
    EXPECT_EQ(GetErroMFe("<Resposta><Valor>10</Valor></Resposta>"), "<Resposta><Valor>10</Valor></Resposta>");
    // Both words, but no Valor element that reads.
    EXPECT_EQ(GetErroMFe("Erro: Valor inválido"), "");
}

TEST(FormatarMensagem, MarcadoresEmOrdem) {
    // %d takes its argument as text just like %s, %% uses up no argument, and the last %s, left
    // without one, becomes empty, which leaves the trailing space.
    EXPECT_EQ(IMensagens::FormatarMensagem("a %s b %d c %% %s", {"1", "2"}), "a 1 b 2 c % ");
    test::TMensagensRoteiro m;
    // The scripted Nao must win over the preselected Sim that TBotaoPadrao::Primeiro stands for,
    // otherwise the call would return true.
    m.Respostas = {TRespostaTripla::Nao};
    EXPECT_FALSE(m.MsgConfirmar("T", "Apagar %s?", {"X"}, TBotaoPadrao::Primeiro));
    EXPECT_EQ(m.Vistas.at(0).Texto, "Apagar X?");
}

// One required field after a free one, being appended with the value set.
void Abrir(TMemTable& mt, TFieldType tipo, int tag, const TValor& valor, int scale) {
    {
        // LIVRE stays null and is not required, so each case also shows that such a field is
        // passed over.
        mt.AddFieldDef("LIVRE", TFieldType::ftString, 10);
        mt.AddFieldDef("CAMPO", tipo, tipo == TFieldType::ftString ? 10 : 0, 15, scale);
        mt.CreateDataSet();
        TField& f = mt.FieldByName("CAMPO");
        f.Required = true;
        f.Tag = tag;
        f.DisplayLabel = "Campo Teste";
        mt.Append();
        // The row is left pending, without a Post. A null case skips SetValue, so the field stays
        // as Append left it.
        if (!valor.IsNull()) f.SetValue(valor);
    }
}

TEST(Obrigatorios, TabelaDeRegras) {
    const std::string nulo = "O preenchimento do campo \"Campo Teste\" é obrigatório!";
    const std::string maiorIgual =
        "O campo \"Campo Teste\" deve ser preenchido com um valor maior ou igual a 0 (zero)!";
    const std::string maior = "O campo \"Campo Teste\" deve ser preenchido com um valor maior que 0 (zero)!";
    // For numbers the tag picks the rule: 0 wants a value above zero, 1 accepts any number but not
    // null, and 2 accepts zero and up. Null counts as 0, so it fails under tag 0 and passes under
    // tag 2. Tag 3 with -1 fails with the same message as tag 0. For the text and date cases here
    // only null is an error.
    struct Caso {
        TFieldType tipo;
        int tag;
        TValor valor;
        std::string erro;
    } casos[] = {
        {TFieldType::ftInteger, 2, TValor(0), ""},
        {TFieldType::ftInteger, 0, TValor(0), maior},
        {TFieldType::ftInteger, 0, TValor(1), ""},
        {TFieldType::ftInteger, 0, TValor(), maior},  // a null number counts as 0
        {TFieldType::ftInteger, 1, TValor(0), ""},
        {TFieldType::ftInteger, 1, TValor(-5), ""},
        {TFieldType::ftInteger, 1, TValor(), nulo},
        {TFieldType::ftInteger, 2, TValor(-1), maiorIgual},
        {TFieldType::ftInteger, 2, TValor(), ""},
        {TFieldType::ftLargeint, 3, TValor(-1), maior},
        {TFieldType::ftBCD, 0, TValor("0,01"), ""},
        {TFieldType::ftBCD, 0, TValor("-0,01"), maior},
        {TFieldType::ftBCD, 2, TValor("-0,01"), maiorIgual},
        {TFieldType::ftFloat, 0, TValor(0.0), maior},
        {TFieldType::ftString, 0, TValor(), nulo},
        {TFieldType::ftString, 0, TValor("x"), ""},
        {TFieldType::ftDate, 2, TValor(), nulo},
    };
    for (const auto& c : casos) {
        TMemTable mt{"mt"};
        // The BCD cases need two decimals to hold 0,01.
        Abrir(mt, c.tipo, c.tag, c.valor, c.tipo == TFieldType::ftBCD ? 2 : 0);
        std::string erro;
        const TField* focado = nullptr;
        try {
            // The callback can only have run before the exception, so it is the place where a form
            // can focus the field.
            VerificarCamposObrigatorios(mt, [&](TField& f) { focado = &f; });
        } catch (const EDatabaseError& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro) << static_cast<int>(c.tipo) << " tag " << c.tag << " " << c.valor.AsString();
        // Compares addresses: the callback must receive the table's own field, and must not be
        // called when the row is valid.
        EXPECT_EQ(focado, c.erro.empty() ? nullptr : &mt.FieldByName("CAMPO"));
    }
}

// B and C are both null and required, yet only B, the first in field order, is reported. No
// DisplayLabel is set here, and the message shows the field name.
TEST(Obrigatorios, ParaNaPrimeiraFalhaEIgnoraOsNaoObrigatorios) {
    TMemTable mt{"mt"};
    mt.AddFieldDef("A", TFieldType::ftString, 5);
    mt.AddFieldDef("B", TFieldType::ftInteger);
    mt.AddFieldDef("C", TFieldType::ftString, 5);
    mt.CreateDataSet();
    mt.FieldByName("B").Required = true;
    mt.FieldByName("C").Required = true;
    mt.Append();
    std::vector<std::string> focados;
    try {
        VerificarCamposObrigatorios(mt, [&](TField& f) { focados.push_back(f.FieldName); });
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "O campo \"B\" deve ser preenchido com um valor maior que 0 (zero)!");
    }
    EXPECT_EQ(focados, std::vector<std::string>{"B"});
    mt.FieldByName("B").SetAsInteger(1);
    mt.FieldByName("C").SetAsString("ok");
    // The callback may be left out.
    EXPECT_NO_THROW(VerificarCamposObrigatorios(mt));
}

TEST(TratarErros, TextosComTabelaECausaGuardandoONumero) {
    TMemTable mt{"cdsTurno"};
    const EDatabaseError causa("Duplicate entry '1' for key 'PRIMARY'", 1062, "23000");
    try {
        TratarPostError(mt, causa);
        // Without this, a call that returned normally would skip the checks in the catch block and
        // the test would pass.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Ocorreram erro ao gravar os dados no Banco de Dados:\r\nTabela: cdsTurno\r\n"
                  "Erro: Duplicate entry '1' for key 'PRIMARY'");
        // The new message wraps the old one, but the number 1062 is carried over, so
        // ErroChaveDuplicada still recognises the wrapped error.
        EXPECT_EQ(e.ErrorCode(), 1062u);
        EXPECT_TRUE(ErroChaveDuplicada(e));
    }
    try {
        TratarReconciliarErros(mt, EDatabaseError("x", 1406));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Ocorreram erro ao conciliar os dados:\r\nTabela: cdsTurno\r\nErro: x");
        EXPECT_FALSE(ErroChaveDuplicada(e));
    }
    // An exception without an error number is recognised by its text.
    EXPECT_TRUE(ErroChaveDuplicada(std::runtime_error("Key violation on table")));
}

TEST(GuardaDeAcao, MostraOErroEContem) {
    test::TMensagensRoteiro m;
    EXPECT_FALSE(ExecutarProtegido([] { throw std::runtime_error("falhou"); }, m));
    // A thrown value that is no std::exception must be contained too.
    EXPECT_FALSE(ExecutarProtegido([] { throw 42; }, m));
    EXPECT_TRUE(ExecutarProtegido([] {}, m));
    // One box for each of the two failures and none for the action that succeeded. ASSERT stops
    // the test here because the next lines index into the list.
    ASSERT_EQ(m.Vistas.size(), 2u);
    EXPECT_EQ(m.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(m.Vistas[0].Titulo, "Erro");
    EXPECT_EQ(m.Vistas[0].Texto, "falhou");
}

TEST(DescontoAcrescimo, Clear) {
    TDescontoAcrescimo d{TTipoDescAcresc::tpPercentual, Currency(10)};
    d.Clear();
    EXPECT_EQ(d.Tipo, TTipoDescAcresc::tpValor);
    EXPECT_EQ(d.Valor, Currency());
}

}  // namespace
}  // namespace pdv

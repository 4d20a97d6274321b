// The VFP-e requests as written and the answers as read.
#include "sat/pcn_vfpe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

// Builds one name and value pair. An empty value becomes a self-closed Valor element, as in the
// expected CodigoMoeda, instead of an opening and closing pair. Nothing is escaped here, so the
// caller passes text that is already escaped, such as "Loja &amp; Cia".
std::string P(const std::string& nome, const std::string& valor) {
    return "<Parametro><Nome>" + nome + "</Nome>" +
           (valor.empty() ? "<Valor/>" : "<Valor>" + valor + "</Valor>") + "</Parametro>";
}

// The key goes into the constructor's parameters and params into the method's own. params is a run
// of P() results pasted as it stands, and since the tests compare whole strings, the order of
// those calls is part of what is checked.
std::string Envelope(int id, const std::string& metodo, const std::string& chave, const std::string& params) {
    return "<Integrador><Identificador><Valor>" + std::to_string(id) +
           "</Valor></Identificador><Componente Nome=\"VFP-e\"><Metodo Nome=\"" + metodo +
           "\"><Construtor><Parametros>" + P("chaveAcessoValidador", chave) +
           "</Parametros></Construtor><Parametros>" + params +
           "</Parametros></Metodo></Componente></Integrador>";
}

// xmllint accepts the text as well-formed XML.
void BemFormado(const std::string& xml) {
    test::TempDir dir;
    const auto arq = dir.path() / "m.xml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(arq, std::ios::binary) << xml;
    int status = 0;
    // The output of xmllint is dropped; only the exit status decides, and a failure prints the XML
    // itself.
    test::RunCommand("xmllint --noout '" + arq.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << xml;
}

// Each message is compared as a whole string, so a change in parameter order, in the case of a
// name or in a number format fails the test.
TEST(VFPeRequisicoes, CadaMensagemComoOGabarito) {
    TEnviarPagamento pag;
    pag.Identificador = 123;
    pag.ChaveAcessoValidador = "chave-loja";
    pag.ChaveRequisicao = "REQ 1";
    pag.Estabelecimento = "Loja & Cia";
    pag.SerialPOS = "POS-9";
    pag.CNPJ = "11222333000181";
    pag.IcmsBase = Currency::FromString("1.5");
    pag.ValorTotalVenda = Currency::FromString("12.5");
    // HabilitarControleAntiFraude and CodigoMoeda are left unset on purpose of the comparison: the
    // expected text has them as false and empty, so unset fields are still written.
    pag.HabilitarMultiplosPagamentos = true;
    pag.EmitirCupomNFCE = true;
    // The run of three spaces shrinks to one and the CR LF pair becomes a single semicolon, giving
    // "Mesa 2;fundos".
    pag.OrigemPagamento = "Mesa   2\r\nfundos";
    const std::string gabaritoPag = Envelope(
        123, "EnviarPagamento", "chave-loja",
        P("ChaveRequisicao", "REQ 1") + P("Estabelecimento", "Loja &amp; Cia") + P("SerialPos", "POS-9") +
            P("Cnpj", "11222333000181") + P("IcmsBase", "1.50") + P("ValorTotalVenda", "12.50") +
            P("HabilitarMultiplosPagamentos", "true") + P("HabilitarControleAntiFraude", "false") +
            P("CodigoMoeda", "") + P("EmitirCupomNFCE", "true") + P("OrigemPagamento", "Mesa 2;fundos"));
    EXPECT_EQ(pag.GetAsXMLString(), gabaritoPag);

    TStatusPagamento st;
    st.Identificador = 5;
    st.ChaveAcessoValidador = "k";
    st.CodigoAutorizacao = "AUT1";
    st.Bin = "123456";
    // The accent is dropped in the message: JOSÉ goes out as JOSE.
    st.DonoCartao = "JOSÉ";
    st.DataExpiracao = "12/30";
    st.InstituicaoFinanceira = "Banco";
    st.Parcelas = 3;
    st.CodigoPagamento = "CP";
    st.ValorPagamento = Currency(10);
    st.IDFila = 77;
    st.Tipo = "1";
    st.UltimosQuatroDigitos = 4321;
    const std::string gabaritoSt =
        Envelope(5, "EnviarStatusPagamento", "k",
                 P("CodigoAutorizacao", "AUT1") + P("Bin", "123456") + P("DonoCartao", "JOSE") +
                     P("DataExpiracao", "12/30") + P("InstituicaoFinanceira", "Banco") + P("Parcelas", "3") +
                     P("CodigoPagamento", "CP") + P("ValorPagamento", "10.00") + P("idFila", "77") +
                     P("Tipo", "1") + P("UltimosQuatroDigitos", "4321"));
    EXPECT_EQ(st.GetAsXMLString(), gabaritoSt);

    TVerificarStatusValidador v;
    v.Identificador = 9;
    v.ChaveAcessoValidador = "k";
    // A queue id of zero is still written as 0, not as an empty value.
    v.IDFila = 0;
    v.CNPJ = "11222333000181";
    // The CNPJ parameter is spelled cnpj here, Cnpj in the payment and CNPJ in the fiscal answer.
    // The spellings must not be unified, because each message is compared exactly.
    const std::string gabaritoV =
        Envelope(9, "VerificarStatusValidador", "k", P("idFila", "0") + P("cnpj", "11222333000181"));
    EXPECT_EQ(v.GetAsXMLString(), gabaritoV);

    TRespostaFiscal rf;
    rf.Identificador = 10;
    rf.ChaveAcessoValidador = "k";
    rf.IDFila = 4;
    rf.ChaveAcesso = "CFe35";
    rf.Nsu = "N1";
    rf.NumerodeAprovacao = "A1";
    rf.Bandeira = "VISA";
    rf.Adquirente = "ADQ";
    rf.CNPJ = "11222333000181";
    // Markup inside a value has to be escaped, so that it travels as text and does not become
    // child elements of Valor.
    rf.ImpressaoFiscal = "<linha>a</linha>";
    rf.NumeroDocumento = "321";
    const std::string gabaritoRf = Envelope(
        10, "RespostaFiscal", "k",
        P("idFila", "4") + P("ChaveAcesso", "CFe35") + P("Nsu", "N1") + P("NumerodeAprovacao", "A1") +
            P("Bandeira", "VISA") + P("Adquirente", "ADQ") + P("CNPJ", "11222333000181") +
            P("ImpressaoFiscal", "&lt;linha&gt;a&lt;/linha&gt;") + P("NumeroDocumento", "321"));
    EXPECT_EQ(rf.GetAsXMLString(), gabaritoRf);

    // The expected texts were compared with the generated ones above, so checking them for
    // well-formedness covers the generated messages whenever those comparisons pass.
    for (const std::string& xml : {gabaritoPag, gabaritoSt, gabaritoV, gabaritoRf}) BemFormado(xml);
}

// The access key changes how ValorTotalVenda is written. With kChaveTesteValidador it uses a
// decimal comma and no trailing zeros; with another key it has a point and two places. IcmsBase
// keeps the second form in both cases.
TEST(VFPeRequisicoes, ValoresComESemAChaveDeTeste) {
    struct Caso {
        Currency valor;
        std::string chave, total, icms;
    };
    // The sum of 0.1 and 0.2 must come out as 0,3 in the free format, with no stray digits left by
    // the addition.
    const Currency um = Currency::FromString("0.1"), dois = Currency::FromString("0.2");
    const std::string teste(kChaveTesteValidador);
    // In the last row the free format stops at 15 significant digits: 123456789012.3456 has twelve
    // before the separator, so three remain after it and .3456 rounds to 346. The two-place format
    // rounds the same value to .35.
    const Caso casos[] = {
        {Currency::FromString("12.5"), "outra", "12.50", "12.50"},
        {Currency::FromString("12.5"), teste, "12,5", "12.50"},
        {Currency(10), "outra", "10.00", "10.00"},
        {Currency(10), teste, "10", "10.00"},
        {um + dois, "outra", "0.30", "0.30"},
        {um + dois, teste, "0,3", "0.30"},
        {Currency(), "outra", "0.00", "0.00"},
        {Currency(), teste, "0", "0.00"},
        {Currency::FromString("123456789012.3456"), teste, "123456789012,346", "123456789012.35"},
    };
    for (const Caso& c : casos) {
        TEnviarPagamento p;
        p.ChaveAcessoValidador = c.chave;
        p.ValorTotalVenda = c.valor;
        p.IcmsBase = c.valor;
        const std::string xml = p.GetAsXMLString();
        // The search is for the whole parameter, closing tags included, so an expected 0 cannot
        // match the start of 0.00.
        EXPECT_NE(xml.find(P("ValorTotalVenda", c.total)), std::string::npos) << c.total << " " << xml;
        EXPECT_NE(xml.find(P("IcmsBase", c.icms)), std::string::npos) << c.icms;
    }
}

// Clear resets the identifier, the CNPJ and the total but keeps the three flags, the currency code
// and the origin. An object reused for another payment therefore carries those five over unless
// they are set again.
TEST(VFPeRequisicoes, ClearGuardaOsCincoUltimosCampos) {
    TEnviarPagamento p;
    p.Identificador = 3;
    p.CNPJ = "1";
    p.ValorTotalVenda = Currency(5);
    // True differs from the false that an unset HabilitarControleAntiFraude gives in the first
    // test, so a kept value can be told from a reset one.
    p.HabilitarMultiplosPagamentos = p.HabilitarControleAntiFraude = p.EmitirCupomNFCE = true;
    p.CodigoMoeda = "BRL";
    p.OrigemPagamento = "Mesa";
    p.Clear();
    EXPECT_EQ(p.Identificador, 0);
    EXPECT_EQ(p.CNPJ, "");
    EXPECT_EQ(p.ValorTotalVenda, Currency());
    EXPECT_TRUE(p.HabilitarMultiplosPagamentos && p.HabilitarControleAntiFraude && p.EmitirCupomNFCE);
    EXPECT_EQ(p.CodigoMoeda, "BRL");
    EXPECT_EQ(p.OrigemPagamento, "Mesa");
}

// Reads the flat form, where each field is an element of its own instead of a Parametro pair.
TEST(VFPeRequisicoes, FormaPlanaDoPagamento) {
    TEnviarPagamento p;
    // Set before reading because the text below has no such element; it must still be true
    // afterwards, so an absent flag is left as it was.
    p.EmitirCupomNFCE = true;
    // The amounts mix separators, 1.25 with a point and 99,9 with a comma, and both must be read
    // as decimals.
    p.SetAsXMLString(
        "<x><Identificador>42</Identificador><chaveAcessoValidador>K</chaveAcessoValidador>"
        "<ChaveRequisicao>R</ChaveRequisicao><estabelecimento>E</estabelecimento><cnpj>1</cnpj>"
        "<SerialPOS>S</SerialPOS><IcmsBase>1.25</IcmsBase><ValorTotalVenda>99,9</ValorTotalVenda></x>");
    EXPECT_EQ(p.Identificador, 42);
    EXPECT_EQ(p.ChaveAcessoValidador, "K");
    EXPECT_EQ(p.ChaveRequisicao, "R");
    EXPECT_EQ(p.Estabelecimento, "E");
    EXPECT_EQ(p.CNPJ, "1");
    EXPECT_EQ(p.SerialPOS, "S");
    EXPECT_EQ(p.IcmsBase, Currency::FromString("1.25"));
    EXPECT_EQ(p.ValorTotalVenda, Currency::FromString("99.9"));
    EXPECT_TRUE(p.EmitirCupomNFCE);
    // A number with trailing letters throws; it is not cut to 12 or taken as zero. The lower-case
    // element name is found as well, so case does not matter for this field.
    EXPECT_THROW(p.SetAsXMLString("<identificador>12a</identificador>"), EConvertError);
}

// Both Identificador and IntegradorResposta hold a Valor element, so a reader has to look inside
// the right parent: 8 is the identifier and "Texto do integrador" the value. corpo is inserted
// unescaped.
std::string Resposta(const std::string& codigo, const std::string& corpo) {
    return "<Integrador><Identificador><Valor>8</Valor></Identificador><IntegradorResposta><Codigo>" +
           codigo + "</Codigo><Valor>Texto do integrador</Valor></IntegradorResposta><Resposta>" + corpo +
           "</Resposta></Integrador>";
}

TEST(VFPeRespostas, CamposLidos) {
    TRespostaPagamento pag;
    // The element idpagamento is in lower case and still fills IDPagamento, and the escaped
    // ampersand in Mensagem comes back decoded.
    pag.SetXML(Resposta("AP",
                        "<idpagamento>51</idpagamento><Mensagem>Pago &amp; ok</Mensagem>"
                        "<StatusPagamento>1</StatusPagamento><retorno>R</retorno>"));
    EXPECT_EQ(pag.IDPagamento, 51);
    EXPECT_EQ(pag.Mensagem, "Pago & ok");
    EXPECT_EQ(pag.StatusPagamento, "1");
    EXPECT_EQ(pag.Retorno, "R");
    EXPECT_EQ(pag.IntegradorResposta.Identificador, 8);
    EXPECT_EQ(pag.IntegradorResposta.Codigo, "AP");
    EXPECT_EQ(pag.IntegradorResposta.Valor, "Texto do integrador");

    TRespostaStatusPagamento st;
    // An answer that is plain text and not XML goes whole into Retorno, and XML() gives it back
    // unchanged.
    st.SetXML("Pagamento registrado");
    EXPECT_EQ(st.Retorno, "Pagamento registrado");
    EXPECT_EQ(st.XML(), "Pagamento registrado");
    // The same object reads a second answer, so Retorno must be replaced and not kept from the
    // plain text.
    st.SetXML(Resposta("AP", "<retorno>ok</retorno>"));
    EXPECT_EQ(st.Retorno, "ok");
    EXPECT_EQ(st.IntegradorResposta.Codigo, "AP");

    TRespostaVerificarStatusValidador v;
    v.SetXML(Resposta("AP",
                      "<CodigoAutorizacao>A9</CodigoAutorizacao><Bin>123456</Bin><DonoCartao>M &lt;X&gt;"
                      "</DonoCartao><UltimosQuatroDigitos>4321</UltimosQuatroDigitos>"
                      "<ValorPagamento>10.5</ValorPagamento><IDFILA>7</IDFILA><Tipo>1</Tipo>"));
    EXPECT_EQ(v.CodigoAutorizacao, "A9");
    EXPECT_EQ(v.Bin, "123456");
    EXPECT_EQ(v.DonoCartao, "M <X>");
    // The answer has no Parcelas element; a missing number reads as zero and does not throw.
    EXPECT_EQ(v.Parcelas, 0);
    EXPECT_EQ(v.UltimosQuatroDigitos, 4321);
    EXPECT_EQ(v.ValorPagamento, Currency::FromString("10.5"));
    EXPECT_EQ(v.IDFila, 7);
    EXPECT_EQ(v.Tipo, "1");

    TRetornoRespostaFiscal rf;
    rf.SetXML(Resposta("AP", "<retorno>93</retorno>"));
    EXPECT_EQ(rf.IdRespostaFiscal, "93");
    // Reusing the object with plain text also checks that the AP code of the previous answer is
    // cleared, since this one brings no integrator block.
    rf.SetXML("id 94");
    EXPECT_EQ(rf.IdRespostaFiscal, "id 94");
    EXPECT_EQ(rf.IntegradorResposta.Codigo, "");
}

}  // namespace
}  // namespace pdv

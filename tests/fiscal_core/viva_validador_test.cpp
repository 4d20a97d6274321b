/*
 * Pins the behaviour of a validator for Brazilian document numbers, of the weighted check-digit
 * calculator, and of the free functions that check and format the same documents. Validator tests
 * follow one path: choose the type and options, pass the text to SetDocumento, call Validar, then
 * read MsgErro and DigitoCalculado. The broad rules sit in a table run row by row through one
 * helper, while separate tests cover behaviour that depends on the order of calls, such as stale
 * results, callbacks and exceptions. Messages are compared as exact text, so accents, spacing and
 * punctuation are part of the expected result.
 */
#include "fiscal_core/viva_validador.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pdv {
namespace {

using T = TVIVaValTipoDocto;

// One row of the rules table. Rows are filled by position, so the three adjacent bools can be
// swapped without a compile error; keep the order ajustar, exibe, ok when adding rows or fields.
struct Caso {
    T tipo;
    std::string documento;
    // In the CEP rows this is the state the code must belong to; an empty value skips that check.
    std::string complemento;
    // Lets a document of the wrong length be fitted before checking: zeros are added on the left,
    // or the excess on the right is cut.
    bool ajustar;
    // Makes a wrong check digit produce the longer message that also gives the calculated digit.
    bool exibe;
    bool ok;
    // Must be empty when ok is true, since a successful Validar leaves no message.
    std::string msg;
    // The calculated digit, not the typed one, so a row with a wrong digit still expects the right
    // value here. It is empty where the document is refused before any calculation, as with a
    // wrong length, and in the UF, CEP and CNH rows even when they pass.
    std::string digito;
};

// Builds a new validator for each row, so no message, digit or option can leak from one row to the
// next.
void Conferir(const Caso& c) {
    TVIVaValidador v;
    v.TipoDocto = c.tipo;
    v.Complemento = c.complemento;
    v.AjustarTamanho = c.ajustar;
    v.ExibeDigitoCorreto = c.exibe;
    v.SetDocumento(c.documento);
    // MsgErro and DigitoCalculado describe the last Validar call, so this expectation has to run
    // before the two below.
    EXPECT_EQ(v.Validar(), c.ok) << c.documento;
    EXPECT_EQ(v.MsgErro(), c.msg) << c.documento;
    EXPECT_EQ(v.DigitoCalculado(), c.digito) << c.documento;
}

// A single calculator is reused throughout, so settings carry over from block to block until
// CalculoPadrao resets them.
TEST(CalcDigito, WeightsFormulasAndStartingWeight) {
    TVIVaCalcDigito c;
    // Standard weights 2..9 repeating from the right: CNPJ's first digit.
    c.Documento = "003944600058";
    // From the right, the nonzero products are 8*2, 5*3, 6*7, 4*8, 4*9, 9*2 and 3*3, which add up
    // to 168. The ninth digit from the right is back at weight 2. 168 mod 11 is 3, and 11 - 3
    // gives 8.
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 168);
    EXPECT_EQ(c.ModuloFinal(), 3);
    EXPECT_EQ(c.DigitoFinal(), 8);

    // A remainder of 0 or 1 gives digit 0; a non-digit weighs nothing.
    c.Documento = "1X";  // 1*3 + 0*2 = 3 -> 8
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 3);
    EXPECT_EQ(c.DigitoFinal(), 8);
    c.Documento = "5";  // 10 mod 11 = 10 -> 1
    c.Calcular();
    EXPECT_EQ(c.DigitoFinal(), 1);
    c.Documento = "4";  // 8 -> 3
    c.Calcular();
    EXPECT_EQ(c.DigitoFinal(), 3);
    // Leading zeros take up weights but add nothing, so only the last two digits count.
    c.Documento = "00000000011";  // 2 + 3 = 5 -> 6
    c.Calcular();
    EXPECT_EQ(c.DigitoFinal(), 6);

    // The starting weight counts only inside the weight range.
    c.Documento = "11";
    c.MultiplicadorAtual = 5;  // 5 + 6
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 11);
    // The sum 11 leaves remainder 0, where 11 - 0 would not be a single digit; this is the case
    // that must become 0.
    EXPECT_EQ(c.DigitoFinal(), 0);
    // An out-of-range value falls back to MultiplicadorInicial instead of failing. The default of
    // 0 relies on the same rule to start at 2.
    c.MultiplicadorAtual = 10;  // outside 2..9: 2 + 3
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 5);
    c.MultiplicadorAtual = 9;  // 9, then the cycle restarts at 2
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 11);

    // Descending weights restart at the first one after passing the last.
    c.CalculoPadrao();
    // An initial weight above the final one is what makes the weights count down; no separate
    // direction setting is used.
    c.MultiplicadorInicial = 4;
    c.MultiplicadorFinal = 2;
    c.Documento = "1111";  // 4 3 2 4
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 13);

    // Modulo 10 counts a product above 9 as the sum of its digits.
    c.CalculoPadrao();
    c.FormulaDigito = TVIVaCalcDigFormula::frModulo10;
    // The pair 2 and 1 gives alternating weights 2, 1, 2, 1 from the right, through the same
    // descending cycle as above.
    c.MultiplicadorInicial = 2;
    c.MultiplicadorFinal = 1;
    c.Documento = "79";  // 9*2 = 18 -> 9, 7*1 = 7: 16 -> 4
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 16);
    EXPECT_EQ(c.ModuloFinal(), 6);
    // Under modulo 10 the digit is 10 minus the remainder: 16 mod 10 is 6, so 4.
    EXPECT_EQ(c.DigitoFinal(), 4);
    c.Documento = "55";  // 10 -> 1, 5: 6 -> 4
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 6);
    c.Documento = "4";  // 8 -> 2
    c.Calcular();
    EXPECT_EQ(c.DigitoFinal(), 2);
    c.Documento = "5";  // 10 -> 1 -> 9
    c.Calcular();
    EXPECT_EQ(c.DigitoFinal(), 9);

    // Runs after weights and formula were changed, so the checks below prove a real reset and not
    // just untouched initial values.
    c.CalculoPadrao();
    EXPECT_EQ(c.MultiplicadorInicial, 2);
    EXPECT_EQ(c.MultiplicadorFinal, 9);
    EXPECT_EQ(c.MultiplicadorAtual, 0);
    EXPECT_EQ(c.FormulaDigito, TVIVaCalcDigFormula::frModulo11);
}

// Each group mixes accepted documents with one row per way of failing, so a changed rule shows up
// as a specific row. Where a group has a wrong-digit row with exibe set, it pins the long wording,
// which differs by type: CPF has "Dígito" with an accent, CNPJ has "Digito" without.
TEST(Validador, RulesTable) {
    // Some rows hold rules that are easy to miss. CNH still fails on length with ajustar set, so
    // fitting does not apply to it. SUFRAMA accepts text after the ninth digit and ignores it. For
    // CEP the state is trimmed but not upper-cased, so " SP " passes and "sp" fails, although a UF
    // document "sp" is accepted. A refused GTIN prefix still reports the calculated digit, and its
    // message quotes the document as typed, with its dot.
    const std::vector<Caso> casos = {
        // CPF (weights 2 to 11)
        {T::docCPF, "111.444.777-35", "", false, false, true, "", "35"},
        {T::docCPF, "111.444.777-36", "", false, false, false, "CPF inválido.", "35"},
        {T::docCPF, "111.444.777-36", "", false, true, false, "CPF inválido... Dígito calculado: 35", "35"},
        {T::docCPF, "111.111.111-11", "", false, false, false, "CPF inválido !", ""},
        {T::docCPF, "1114447773", "", false, false, false, "CPF deve ter 11 dígitos. (Apenas números)", ""},
        {T::docCPF, "111.444.777-3A", "", false, false, false, "CPF deve ter 11 dígitos. (Apenas números)",
         ""},
        {T::docCPF, "12345678909", "", false, false, true, "", "09"},
        {T::docCPF, "2345678909", "", true, false, false, "CPF inválido.", "92"},  // padded to 02345678909
        {T::docCPF, "0111.444.777-35", "", true, false, false, "CPF inválido.", "22"},  // cut to the first 11
        // CNPJ (standard weights); Receita Federal's own number
        {T::docCNPJ, "00.394.460/0058-87", "", false, false, true, "", "87"},
        {T::docCNPJ, "00.394.460/0058-88", "", false, false, false, "CNPJ inválido.", "87"},
        {T::docCNPJ, "00.394.460/0058-88", "", false, true, false, "CNPJ inválido... Digito calculado: 87",
         "87"},
        {T::docCNPJ, "00000000000000", "", false, false, false, "CNPJ inválido.", ""},
        {T::docCNPJ, "0394460005887", "", false, false, false, "CNPJ deve ter 14 dígitos. (Apenas números)",
         ""},
        {T::docCNPJ, "0394460005887", "", true, false, true, "", "87"},
        // UF: the document is upper-cased
        {T::docUF, "sp", "", false, false, true, "", ""},
        {T::docUF, "EX", "", false, false, true, "", ""},
        {T::docUF, "XX", "", false, false, false, "UF inválido: XX", ""},
        {T::docUF, "são", "", false, false, false, "UF inválido: SÃO", ""},
        // Cheque: 123456 -> 77 mod 11 = 0 -> 0
        {T::docNumCheque, "1234560", "", false, false, true, "", "0"},
        {T::docNumCheque, "1234561", "", false, true, false, "Número de Cheque inválido... Dígito correto: 0",
         "0"},
        {T::docNumCheque, "12345A0", "", false, false, false, "Digite apenas os números do Cheque", ""},
        // PIS: 1205622773 -> 166 mod 11 = 1 -> 0
        {T::docPIS, "120.56227.73-0", "", false, false, true, "", "0"},
        {T::docPIS, "12056227731", "", false, true, false, "PIS inválido... Dígito calculado: 0", "0"},
        {T::docPIS, "1205622773", "", false, false, false, "PIS deve ter 11 dígitos. (Apenas números)", ""},
        // CEP
        {T::docCEP, "01310-100", "", false, false, true, "", ""},
        {T::docCEP, "01310-100", " SP ", false, false, true, "", ""},
        {T::docCEP, "1310-100", "", true, false, true, "", ""},
        {T::docCEP, "1310-100", "", false, false, false, "CEP deve ter 8 dígitos. (Apenas números)", ""},
        {T::docCEP, "01310-100", "RJ", false, false, false, "CEP inválido para RJ !", ""},
        {T::docCEP, "01310-100", "sp", false, false, false, "UF inválido: sp", ""},
        {T::docCEP, "00999-999", "", false, false, false, "CEP inválido !", ""},
        {T::docCEP, "78950-000", "", false, false, false, "CEP inválido !", ""},  // between MT and MS
        {T::docCEP, "78950-000", "MT", false, false, false, "CEP inválido para MT !", ""},
        {T::docCEP, "76900-000", "RO", false, false, true, "", ""},  // RO listed after MT
        {T::docCEP, "76900-000", "GO", false, false, false, "CEP inválido para GO !", ""},
        {T::docCEP, "99999-999", "RS", false, false, true, "", ""},
        // Card number: weights 2,1,2,... from the left
        {T::docCartaoCredito, "4111111111111111", "", false, false, true, "", "1"},
        {T::docCartaoCredito, "4111111111111112", "", false, true, false,
         "Numero do Cartão Inválido... Dígito calculado: 1", "1"},
        {T::docCartaoCredito, "4111 1111", "", false, false, false, "Cartão deve ter apenas Números", ""},
        // SUFRAMA: 10010010 -> 18 mod 11 = 7 -> 4
        {T::docSuframa, "100100104", "", false, false, true, "", "4"},
        {T::docSuframa, "10010010499", "", false, false, true, "", "4"},
        {T::docSuframa, "100100105", "", false, true, false, "Número SUFRAMA inválido. Dígito calculado: 4",
         "4"},
        {T::docSuframa, "10010010", "", false, false, false,
         "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)", ""},
        // GTIN
        {T::docGTIN, "7891000315507", "", false, false, true, "", "7"},
        {T::docGTIN, "96385074", "", false, false, true, "", "4"},
        {T::docGTIN, "036000291452", "", false, false, true, "", "2"},
        {T::docGTIN, "17891000315504", "", false, false, true, "", "4"},
        {T::docGTIN, "7891000315508", "", false, true, false, "Código GTIN inválido. Dígito calculado: 7",
         "7"},
        {T::docGTIN, "78910003155", "", false, false, false,
         "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.", ""},
        {T::docGTIN, "78910003155A7", "", false, false, false,
         "Código GTIN inválido, o código GTIN deve conter somente números.", ""},
        // GTIN prefix: digits 2-4 of the 14-digit form, 7-9 for an 8-digit code
        {T::docPrefixoGTIN, "7891000315507", "", false, false, true, "", "7"},
        {T::docPrefixoGTIN, "96385074", "", false, false, true, "", "4"},
        {T::docPrefixoGTIN, "036000291452", "", false, false, true, "", "2"},
        {T::docPrefixoGTIN, "140.1234567892", "", false, false, false,
         "Prefixo \"140\" do GTIN \"140.1234567892\" informado inválido", "2"},
        {T::docPrefixoGTIN, "00000000", "", false, false, false, "Prefixo do código GTIN inválido!", "0"},
        {T::docPrefixoGTIN, "7891000315508", "", false, false, false, "Código GTIN inválido.", "7"},
        // RENAVAM: (10 * 310) mod 11 = 9
        {T::docRenavam, "63977880069", "", false, false, true, "", "9"},
        {T::docRenavam, "63977880060", "", false, true, false, "RENAVAM inválido... Dígito calculado: 9",
         "9"},
        {T::docRenavam, "6397788006", "", false, false, false,
         "RENAVAM deve ter 11 dígitos. (Apenas números)", ""},
        {T::docRenavam, "639778801", "", true, false, true, "", "1"},  // padded to 00639778801
        // CNH
        {T::docCNH, "12345678900", "", false, false, true, "", ""},
        {T::docCNH, "10000000108", "", false, false, true, "", ""},  // r1 = 10: second digit corrected by -2
        {T::docCNH, "10000000100", "", false, false, false, "C.N.H. Inválida !!", ""},
        {T::docCNH, "22222222222", "", false, false, false, "C.N.H. não deve conter números repetidos !", ""},
        {T::docCNH, "1234567890", "", true, false, false, "C.N.H. deve ter 11 dígitos. (Apenas números)", ""},
    };
    // A failing row does not stop the others. The failure text shows only the document, and
    // several rows share one, such as 01310-100, so compare the expected message as well to find
    // the row.
    for (const auto& c : casos) Conferir(c);
}

// Checks that emptiness is decided after cleaning and before the rules of each type. Inscrição
// Estadual shows the order: no state is given here, yet the message is about the empty document
// and not about the missing UF.
TEST(Validador, EmptyDocumentAndLabels) {
    // These labels are used for the empty-document message and need not match the wording of other
    // errors: here it is "Renavam", while the length error says "RENAVAM".
    const std::vector<std::pair<T, std::string>> rotulos = {
        {T::docCPF, "CPF"},
        {T::docCNPJ, "CNPJ"},
        {T::docUF, "UF"},
        {T::docInscEst, "Inscrição Estadual"},
        {T::docNumCheque, "Número de Cheque"},
        {T::docPIS, "PIS"},
        {T::docCEP, "CEP"},
        {T::docCartaoCredito, "Número de Cartão"},
        {T::docSuframa, "SUFRAMA"},
        {T::docGTIN, "GTIN"},
        {T::docRenavam, "Renavam"},
        {T::docEmail, "E-Mail"},
        {T::docCNH, "Carteira Nacional de Habilitação"},
        {T::docPrefixoGTIN, "Prefixo do Código GTIN"},
    };
    for (const auto& [tipo, rotulo] : rotulos) {
        // The third text consists only of characters that are stripped by default, so it becomes
        // empty just as the blank one does.
        for (const std::string doc : {"", "   ", " ./- "}) {
            // Trimming leaves "./-" for an e-mail, which is not empty and so would not give this
            // message.
            if (tipo == T::docEmail && doc == " ./- ") continue;  // e-mail is only trimmed
            TVIVaValidador v;
            v.TipoDocto = tipo;
            v.SetDocumento(doc);
            EXPECT_FALSE(v.Validar()) << rotulo;
            EXPECT_EQ(v.MsgErro(), rotulo + " não pode ser vazio.");
            // The document is not set again: the second Validar must work out its result afresh
            // under the new option and clear the earlier message.
            v.PermiteVazio = true;
            EXPECT_TRUE(v.Validar()) << rotulo;
            EXPECT_EQ(v.MsgErro(), "");
        }
    }
}

// A result stays readable until the document text really changes; then the message returns to its
// "not called" text and the digit is cleared.
TEST(Validador, DocumentoSetterResetsOnlyOnChange) {
    TVIVaValidador v;
    EXPECT_EQ(v.MsgErro(), "");
    v.SetDocumento("111.444.777-36");
    EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
    // The cleaned text is available straight after the setter, before Validar runs.
    EXPECT_EQ(v.DoctoValidado(), "11144477736");
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.DigitoCalculado(), "35");
    // Setting the same text again must keep the result of the earlier Validar, which the next two
    // lines read without calling it again.
    v.SetDocumento("111.444.777-36");
    EXPECT_EQ(v.MsgErro(), "CPF inválido.");
    EXPECT_EQ(v.DigitoCalculado(), "35");
    // Only the last character differs, which is enough to discard the digit 35 and the error.
    v.SetDocumento("111.444.777-35");
    EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
    EXPECT_EQ(v.DigitoCalculado(), "");

    // E-mail keeps its case; every other type is upper-cased without IgnorarChar.
    v.TipoDocto = T::docEmail;
    v.SetDocumento("  Joao.Silva@Loja.com ");
    EXPECT_EQ(v.DoctoValidado(), "Joao.Silva@Loja.com");
    v.TipoDocto = T::docUF;
    // Replaces the default set of ignored characters instead of adding to it, so the hyphens now
    // survive. The outer spaces are removed even though the set holds no space.
    v.IgnorarChar = "x";
    v.SetDocumento(" s-x-p ");
    EXPECT_EQ(v.DoctoValidado(), "S--P");
}

// Covers the three outcomes of Validar: success without a callback, failure that calls back and
// returns false, and failure that calls back and then throws.
TEST(Validador, OnMsgErroRunsBeforeRaise) {
    TVIVaValidador v;
    std::vector<std::string> vistas;
    // The lambda holds a reference to the local vector, so messages from every later Validar call
    // on this validator collect in it.
    v.OnMsgErro = [&](const std::string& m) { vistas.push_back(m); };
    v.SetDocumento("111.444.777-35");
    EXPECT_TRUE(v.Validar());
    EXPECT_TRUE(vistas.empty());

    v.SetDocumento("111.111.111-11");
    EXPECT_FALSE(v.Validar());
    // ASSERT stops the test here if nothing was recorded, since the next line would otherwise
    // index an empty vector.
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0], "CPF inválido !");

    // From here on a failed Validar throws std::runtime_error instead of returning false.
    v.RaiseExcept = true;
    v.ExibeDigitoCorreto = true;
    v.SetDocumento("111.444.777-36");
    try {
        v.Validar();
        // Reached only if Validar returns normally, so a missing exception fails the test instead
        // of passing unnoticed.
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CPF inválido... Dígito calculado: 35");
        // Finding the second message already recorded inside the handler proves that the callback
        // ran before the throw. Both must carry the same text, including the digit added by
        // ExibeDigitoCorreto.
        ASSERT_EQ(vistas.size(), 2u);
        EXPECT_EQ(vistas[1], e.what());
    }
}

// Every malformed address here gets the same general message; only one that is too short gets its
// own.
TEST(Validador, Email) {
    // Most refused rows break a single rule, such as a second "@", a dot next to the "@", a
    // doubled dot or a character outside the allowed set. The row with a leading space fails even
    // though DoctoValidado would show it trimmed, because the check reads the text as typed.
    const std::vector<std::pair<std::string, bool>> casos = {
        {"joao@loja.com.br", true},      {"joao~x^y'z@loja.com", true},  // the ASCII look-alikes are allowed
        {"jo@o@loja.com", false},        {"joao@lojacombr", false},
        {"joao.silva@lojacom", false},  // no "." after the "@"
        {"joao..silva@loja.com", false}, {".joao@loja.com", false},
        {"joao@loja.com.", false},       {"@joaoloja.com", false},
        {"joaoloja.com@", false},        {"joao@.loja.com", false},
        {"joao.@loja.com", false},       {"joão@loja.com", false},
        {"jo ao@loja.com", false},       {" joao@loja.com", false},  // checked as typed
        {"joao\u02DC@loja.com", false},  {"joao\u02C6@loja.com", false},
        {"joao\u00B4@loja.com", false},  {"joaoº@loja.com", false},
        {"joao²@loja.com", false},       {"joao§@loja.com", false},
        {"joao+1@loja.com", false},
    };
    for (const auto& [email, ok] : casos) {
        TVIVaValidador v;
        v.TipoDocto = T::docEmail;
        v.SetDocumento(email);
        EXPECT_EQ(v.Validar(), ok) << email;
        EXPECT_EQ(v.MsgErro(), ok ? "" : "e-mail inválido!") << email;
    }
    // The length counts characters: 7 characters in 9 bytes.
    for (const std::string curto : {"a@b.com", "èè@b.co"}) {
        TVIVaValidador v;
        v.TipoDocto = T::docEmail;
        v.SetDocumento(curto);
        EXPECT_FALSE(v.Validar());
        EXPECT_EQ(v.MsgErro(), "e-mail não pode conter menos do que 8 caracteres!") << curto;
    }
}

// One validator is switched between types, with the type always set before the new document. CEP,
// CPF and GTIN are formatted without calling Validar, so formatting does not depend on a
// successful check.
TEST(Validador, Formatar) {
    TVIVaValidador v;
    v.TipoDocto = T::docCEP;
    // Seven digits are padded on the left to eight before the hyphen goes in.
    v.SetDocumento("1310100");
    EXPECT_EQ(v.Formatar(), "01310-100");
    v.TipoDocto = T::docInscEst;
    v.Complemento = "BA";
    v.SetDocumento("123456-63");
    // Validar stores the eight digits padded to nine, as the next line shows, although
    // AjustarTamanho was never set.
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.DoctoValidado(), "012345663");
    EXPECT_EQ(v.Formatar(), "0123456-63");
    // Complemento still holds "BA" from the previous step and has no effect on a CPF.
    v.TipoDocto = T::docCPF;
    v.SetDocumento("11144477735");
    EXPECT_EQ(v.Formatar(), "111.444.777-35");
    v.TipoDocto = T::docGTIN;
    v.SetDocumento("7891000315507");
    // A GTIN has no punctuation to add, so it comes back unchanged.
    EXPECT_EQ(v.Formatar(), "7891000315507");
}

// The Checar functions report through their return value: an empty string means valid, anything
// else is the error message.
TEST(FuncoesValidador, ChecarAndCheckDigits) {
    EXPECT_EQ(ChecarCPF("111.444.777-35"), "");
    EXPECT_EQ(ChecarCPF("111.111.111-11"), "CPF inválido !");
    EXPECT_EQ(ChecarCNPJ("00.394.460/0058-87"), "");
    EXPECT_EQ(ChecarCNPJ("0394460005887"), "CNPJ deve ter 14 dígitos. (Apenas números)");
    EXPECT_EQ(ChecarCNPJouCPF("111.444.777-35"), "");
    EXPECT_EQ(ChecarCNPJouCPF("00.394.460/0058-87"), "");
    // The choice between the two types goes by length: twelve digits are treated as a faulty CNPJ,
    // while eleven or fewer, as in the next line, are treated as a CPF.
    EXPECT_EQ(ChecarCNPJouCPF("123456789012"), "CNPJ deve ter 14 dígitos. (Apenas números)");
    EXPECT_EQ(ChecarCNPJouCPF("1234567890"), "CPF deve ter 11 dígitos. (Apenas números)");
    EXPECT_EQ(ChecarInscricaoEstadual("110.042.490.114", "SP"), "");
    // The state selects the rule to apply, so without it the number is refused before any digit is
    // checked.
    EXPECT_EQ(ChecarInscricaoEstadual("110.042.490.114", ""), "Informe a UF no campo Complemento");
    EXPECT_EQ(ChecarGTIN("7891000315507"), "");
    EXPECT_EQ(ChecarPrefixoGTIN("1401234567892"),
              "Prefixo \"140\" do GTIN \"1401234567892\" informado inválido");
    EXPECT_EQ(ChecarDocumento(T::docUF, "sp"), "");
    EXPECT_EQ(ChecarDocumento(T::docCEP, "01310-100", "RJ"), "CEP inválido para RJ !");

    EXPECT_EQ(CalcularDigitoMod11("003944600058"), "8");
    // The upper weight 11 matters. With 2 to 11 the leftmost 1 gets weight 10, the sum is 162, the
    // remainder 8 and the digit 3. With the default range it would get weight 2, the sum would be
    // 154, the remainder 0 and the digit 0.
    EXPECT_EQ(CalcularDigitoMod11("111444777", 2, 11), "3");
    // Weights 3 and 1 alternate from the right, giving 73, and 80 - 73 is 7. Putting a 1 in front,
    // as two lines below, adds 1*3 for 76 and so gives 4.
    EXPECT_EQ(CalcularDigitoGTIN("789100031550"), "7");
    EXPECT_EQ(CalcularDigitoGTIN("9638507"), "4");
    EXPECT_EQ(CalcularDigitoGTIN("1789100031550"), "4");
    EXPECT_EQ(CalcularDigitoGTIN("17891000315509999"), "4");  // the first 13 digits count
}

// Formatters only shape text and do not validate: "1" becomes a full CPF mask filled with zeros.
TEST(FuncoesValidador, Formatters) {
    // A CEP of up to five digits is padded left to five and gets 000 as its suffix, while seven
    // digits are padded left to eight. Telephone numbers lose leading zeros, except for 0800, and
    // are then split by length: 8 or 9 digits are local, 10 or 11 include the area code, 12 or 13
    // also the country code. Masks fill from the right, so "123456" in "**-*" keeps only the last
    // three digits, 45-6, and a short value gets zeros on the left.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {FormatarCEPDigitos("13101"), "13101-000"},
        {FormatarCEPDigitos("1310100"), "01310-100"},
        {FormatarCEPDigitos("123"), "00123-000"},
        {FormatarCEPDigitos("013101009"), "01310-100"},
        {FormatarCEPTexto(1310100), "01310-100"},
        {FormatarCPFTexto("11144477735"), "111.444.777-35"},
        {FormatarCPFTexto("1"), "000.000.000-01"},
        {FormatarCNPJTexto("394460005887"), "00.394.460/0058-87"},
        {FormatarCNPJouCPFTexto(""), ""},
        {FormatarCNPJouCPFTexto("00394460005887"), "00.394.460/0058-87"},
        {FormatarCNPJouCPFTexto("1114447773599"), "111.444.777-35"},  // 13 digits: first 11 as CPF
        {FormatarChequeTexto("123456"), "012345-6"},
        {FormatarPISTexto("12056227730"), "12.05622.773.0"},
        {FormatarSUFRAMATexto(" 1.2 "), " 1.2 "},
        {FormatarTelefone("1133334444"), "(11)3333-4444"},
        {FormatarTelefone("0800 123 4567"), "0800-123-4567"},
        {FormatarTelefone("(011) 3333-4444"), "(11)3333-4444"},
        {FormatarTelefone("3333-4444", "11"), "(11)3333-4444"},
        {FormatarTelefone("3333-4444"), "3333-4444"},
        {FormatarTelefone("987654321"), "98765-4321"},
        {FormatarTelefone("987654321", "219"), "(21)98765-4321"},
        {FormatarTelefone("11987654321"), "(11)98765-4321"},
        {FormatarTelefone("551133334444"), "+55(11)3333-4444"},
        {FormatarTelefone("+55 11 98765-4321"), "+55(11)98765-4321"},
        {FormatarTelefone("55 0011 98765-4321"), "+55(11)98765-4321"},
        {FormatarTelefone("000"), ""},
        {FormatarTelefone("sem"), ""},
        {PreencherMascara(" 12 ", "***-*"), "001-2"},
        {PreencherMascara("123456", "**-*"), "45-6"},
        {PreencherMascara("ção", "(***)"), "(ção)"},
    };
    // The formatter calls already ran while the list was built, so a failure shows the two strings
    // but not which function or input produced them.
    for (const auto& [obtido, esperado] : casos) EXPECT_EQ(obtido, esperado);
}

}  // namespace
}  // namespace pdv

/*
 * Checks Brazilian document numbers, postal codes, product codes and e-mail addresses, and formats
 * many of them for display. A caller picks the type and options, hands over the text with
 * SetDocumento and calls Validar, which cleans the text and passes it to the check for that type.
 * The checks return nothing: they work on the cleaned text in doctoValidado_ and signal failure
 * through msgErro_, which Validar turns into its result, a callback or an exception. Several of
 * them share one weighted-sum calculator, so its settings must be set again before each kind of
 * use. The free functions at the end wrap a temporary validator or fill display masks from right
 * to left.
 */
#include "fiscal_core/viva_validador.h"

#include <algorithm>
#include <stdexcept>

#include "fiscal_core/estados_uf.h"
#include "fiscal_core/inscricao_estadual.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using Tipo = TVIVaValTipoDocto;

// Empty text is not a repetition, so s[0] is only read when it exists.
bool DigitoRepetido(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; });
}

// Valid only for '0' to '9'; callers check the character or the whole text first.
int Dig(char c) { return c - '0'; }

// Names the type in the "não pode ser vazio" message built by Validar; the other messages spell
// out their own names.
const char* Rotulo(Tipo t) {
    switch (t) {
        case Tipo::docCPF:
            return "CPF";
        case Tipo::docCNPJ:
            return "CNPJ";
        case Tipo::docUF:
            return "UF";
        case Tipo::docInscEst:
            return "Inscrição Estadual";
        case Tipo::docNumCheque:
            return "Número de Cheque";
        case Tipo::docPIS:
            return "PIS";
        case Tipo::docCEP:
            return "CEP";
        case Tipo::docCartaoCredito:
            return "Número de Cartão";
        case Tipo::docSuframa:
            return "SUFRAMA";
        case Tipo::docGTIN:
            return "GTIN";
        case Tipo::docRenavam:
            return "Renavam";
        case Tipo::docEmail:
            return "E-Mail";
        case Tipo::docCNH:
            return "Carteira Nacional de Habilitação";
        case Tipo::docPrefixoGTIN:
            return "Prefixo do Código GTIN";
    }
    return "";
}

// Inclusive ranges of the 8-digit CEP and their UF, in the order of the
// postal table (RO comes after MT; 78900000-78999999 belongs to none).
struct FaixaCEP {
    // Both bounds have exactly 8 digits, like the text ValidarCEP compares with them, so string
    // order equals numeric order. A bound of another length would break the search.
    const char* de;
    const char* ate;
    const char* uf;
};

// No two ranges overlap, so a CEP matches one row at most. AM, DF and GO own two rows each, so a
// UF cannot be reduced to a single pair of bounds.
const FaixaCEP kFaixasCEP[] = {
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"}, {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"}, {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"}, {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"}, {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"}, {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"}, {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"}, {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"}, {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
};

// The union of the numbering organisations' GTIN prefix ranges.
struct FaixaPrefixo {
    // Both ends are inclusive; a single prefix is written with de equal to ate.
    int de;
    int ate;
};

const FaixaPrefixo kPrefixosGTIN[] = {
    {1, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 471},
    {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560}, {569, 579}, {590, 590},
    {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611}, {613, 613}, {615, 616}, {618, 629},
    {640, 649}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771}, {773, 773}, {775, 775},
    {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 880},
    {884, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896}, {899, 919}, {930, 951}, {955, 955},
    {958, 958}, {960, 969}, {977, 984}, {990, 999},
};

// Characters an e-mail address may not hold; the three marks after ">" are
// U+02DC, U+02C6 and U+00B4, not their ASCII look-alikes.
const std::u32string& ProibidosEmail() {
    // Decoded once, on the first call. Holding code points rather than bytes lets the search
    // compare whole characters, so an accented letter never matches on just one of its UTF-8
    // bytes. The first character is a space, which rules out blanks anywhere in the address.
    static const std::u32string s =
        DecodificarUtf8(" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&§!()][{}<>\u02DC\u02C6\u00B4ªº+¹²³");
    return s;
}

}  // namespace

// ---------------------------------------------------------------- TVIVaCalcDigito

void TVIVaCalcDigito::Calcular() {
    // Weights are applied from the last character to the first, running from MultiplicadorInicial
    // to MultiplicadorFinal and starting over. For "123" with weights 2 to 9 under modulo 11: 3*2
    // + 2*3 + 1*4 = 16, remainder 5, digit 6. The results are reset here, so the object can be
    // reused.
    somaDigitos_ = digitoFinal_ = moduloFinal_ = 0;
    int lo = std::min(MultiplicadorInicial, MultiplicadorFinal);
    int hi = std::max(MultiplicadorInicial, MultiplicadorFinal);
    // A MultiplicadorAtual inside the range sets the weight of the last character; outside it, the
    // walk starts at MultiplicadorInicial. The member itself is not changed, so a repeated call
    // gives the same result.
    int peso =
        (MultiplicadorAtual >= lo && MultiplicadorAtual <= hi) ? MultiplicadorAtual : MultiplicadorInicial;
    // An initial weight above the final one makes the weights count down, for example 9, 8, ... 2,
    // 9.
    bool sobe = MultiplicadorFinal >= MultiplicadorInicial;
    for (auto it = Documento.rbegin(); it != Documento.rend(); ++it) {
        // A character that is not a digit counts as zero but still uses up one weight, so it
        // shifts the digits to its left.
        int d = (*it >= '0' && *it <= '9') ? Dig(*it) : 0;
        int produto = d * peso;
        // Modulo 10 adds the digits of a product: 8 * 2 = 16 counts as 1 + 6 = 7. Reading two
        // characters relies on products below 100, which holds for weights up to 11.
        if (FormulaDigito == TVIVaCalcDigFormula::frModulo10 && produto > 9) {
            std::string t = std::to_string(produto);
            produto = Dig(t[0]) + Dig(t[1]);
        }
        somaDigitos_ += produto;
        peso += sobe ? 1 : -1;
        if (sobe ? peso > MultiplicadorFinal : peso < MultiplicadorFinal) peso = MultiplicadorInicial;
    }
    if (FormulaDigito == TVIVaCalcDigFormula::frModulo10) {
        moduloFinal_ = somaDigitos_ % 10;
        digitoFinal_ = moduloFinal_ == 0 ? 0 : 10 - moduloFinal_;
    } else {
        // Formulas other than frModulo10 come through here, so frModulo10PIS is also worked out by
        // modulo 11. Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, and
        // become 0.
        moduloFinal_ = somaDigitos_ % 11;
        digitoFinal_ = moduloFinal_ < 2 ? 0 : 11 - moduloFinal_;
    }
}

void TVIVaCalcDigito::CalculoPadrao() {
    MultiplicadorInicial = 2;
    MultiplicadorFinal = 9;
    // Zero lies outside 2 to 9, so Calcular starts at MultiplicadorInicial.
    MultiplicadorAtual = 0;
    FormulaDigito = TVIVaCalcDigFormula::frModulo11;
}

// ---------------------------------------------------------------- TVIVaValidador

void TVIVaValidador::SetDocumento(const std::string& valor) {
    // Setting the same text again keeps the message and digit of the last validation.
    if (valor == documento_) return;
    documento_ = valor;
    // Until Validar runs, the message itself says that nothing has been checked, so an unvalidated
    // document does not look like a valid one.
    msgErro_ = "Função Validar não foi chamada";
    digitoCalculado_.clear();
    doctoValidado_ = Limpar();
}

std::string TVIVaValidador::Limpar() const {
    // An e-mail address keeps its case and the characters in IgnorarChar, such as a dot if listed
    // there; other types lose those characters and are upper-cased.
    if (TipoDocto == Tipo::docEmail) return Trim(documento_);
    // Both texts are compared as code points, so an accented character in IgnorarChar removes only
    // that character and not bytes of another.
    std::u32string ignorar = DecodificarUtf8(IgnorarChar);
    std::u32string mantidos;
    for (char32_t c : DecodificarUtf8(documento_))
        if (ignorar.find(c) == std::u32string::npos) mantidos.push_back(c);
    return Trim(MaiusculasPt(CodificarUtf8(mantidos)));
}

void TVIVaValidador::AjustarPara(std::size_t tamanho) {
    // Restores leading zeros lost when a number was stored as an integer: with 11 positions,
    // "1234567890" becomes "01234567890". Without AjustarTamanho the short text stays and fails
    // the length check.
    if (AjustarTamanho) doctoValidado_ = CompletarAEsquerda(doctoValidado_, tamanho, U'0');
}

void TVIVaValidador::Falhar(const std::string& msg, const std::string& sufixoDigito) {
    msgErro_ = msg;
    // The digit is appended only for callers that pass a suffix, so they must set digitoCalculado_
    // before failing.
    if (ExibeDigitoCorreto && !sufixoDigito.empty()) msgErro_ += sufixoDigito + digitoCalculado_;
}

int TVIVaValidador::DigitoPadrao(const std::string& digitos, TVIVaCalcDigFormula formula) {
    // The reset must come first: ValidarCPF leaves the shared calculator with a top weight of 11,
    // which would give wrong digits here. The formula is set afterwards because CalculoPadrao also
    // resets it.
    modulo_.CalculoPadrao();
    modulo_.FormulaDigito = formula;
    modulo_.Documento = digitos;
    modulo_.Calcular();
    return modulo_.DigitoFinal();
}

bool TVIVaValidador::Validar() {
    // Clearing the message is what makes the result correct: the checks only write it on failure,
    // and an empty message at the end means valid. The text is cleaned again because TipoDocto or
    // IgnorarChar may have changed since SetDocumento.
    msgErro_.clear();
    doctoValidado_ = Limpar();
    digitoCalculado_.clear();

    // The checks below count on at least one character; several take size() - 1 to find the check
    // digit.
    if (doctoValidado_.empty()) {
        if (PermiteVazio) return true;
        msgErro_ = std::string(Rotulo(TipoDocto)) + " não pode ser vazio.";
    } else {
        switch (TipoDocto) {
            case Tipo::docCPF:
                ValidarCPF();
                break;
            case Tipo::docCNPJ:
                ValidarCNPJ();
                break;
            case Tipo::docUF:
                ValidarUF();
                break;
            case Tipo::docInscEst:
                ValidarInscEst();
                break;
            case Tipo::docNumCheque:
                ValidarCheque();
                break;
            case Tipo::docPIS:
                ValidarPIS();
                break;
            case Tipo::docCEP:
                ValidarCEP();
                break;
            case Tipo::docCartaoCredito:
                ValidarCartao();
                break;
            case Tipo::docSuframa:
                ValidarSuframa();
                break;
            case Tipo::docGTIN:
                ValidarGTIN();
                break;
            case Tipo::docPrefixoGTIN:
                ValidarPrefixoGTIN();
                break;
            case Tipo::docRenavam:
                ValidarRenavam();
                break;
            case Tipo::docEmail:
                ValidarEmail();
                break;
            case Tipo::docCNH:
                ValidarCNH();
                break;
        }
    }

    if (msgErro_.empty()) return true;
    // The callback runs before the exception, so it receives the message even when RaiseExcept is
    // on.
    if (OnMsgErro) OnMsgErro(msgErro_);
    if (RaiseExcept) throw std::runtime_error(msgErro_);
    return false;
}

void TVIVaValidador::ValidarCPF() {
    AjustarPara(11);
    const std::string& d = doctoValidado_;
    if (d.size() != 11 || !ContemSoDigitos(d)) return Falhar("CPF deve ter 11 dígitos. (Apenas números)");
    // Eleven equal digits satisfy the modulo 11 sums, so the arithmetic alone would accept them.
    if (DigitoRepetido(d)) return Falhar("CPF inválido !");
    modulo_.MultiplicadorInicial = 2;
    // The second pass covers ten digits and needs weights 2 to 11 without starting over; the usual
    // top of 9 would change the result. For 111444777 the first sum is 162, remainder 8, digit 3;
    // with that 3 appended the sum is 204, remainder 6, digit 5, so the ending must be 35.
    modulo_.MultiplicadorFinal = 11;
    modulo_.MultiplicadorAtual = 0;
    modulo_.FormulaDigito = TVIVaCalcDigFormula::frModulo11;
    modulo_.Documento = d.substr(0, 9);
    modulo_.Calcular();
    std::string dv = std::to_string(modulo_.DigitoFinal());
    modulo_.Documento = d.substr(0, 9) + dv;
    modulo_.Calcular();
    digitoCalculado_ = dv + std::to_string(modulo_.DigitoFinal());
    if (digitoCalculado_ != d.substr(9, 2)) Falhar("CPF inválido.", ".. Dígito calculado: ");
}

void TVIVaValidador::ValidarCNPJ() {
    AjustarPara(14);
    const std::string& d = doctoValidado_;
    if (d.size() != 14 || !ContemSoDigitos(d)) return Falhar("CNPJ deve ter 14 dígitos. (Apenas números)");
    // All zeros would pass the calculation, since a sum of 0 gives the digits 00.
    if (d == std::string(14, '0')) return Falhar("CNPJ inválido.");
    // With weights 2 to 9 starting over, the twelve digits get 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2
    // from left to right. The second digit is computed over the twelve plus the first one.
    std::string dv = std::to_string(DigitoPadrao(d.substr(0, 12), TVIVaCalcDigFormula::frModulo11));
    dv += std::to_string(DigitoPadrao(d.substr(0, 12) + dv, TVIVaCalcDigFormula::frModulo11));
    digitoCalculado_ = dv;
    if (dv != d.substr(12, 2)) Falhar("CNPJ inválido.", ".. Digito calculado: ");
}

void TVIVaValidador::ValidarUF() {
    if (!UFSiglaValida(doctoValidado_)) Falhar("UF inválido: " + doctoValidado_);
}

void TVIVaValidador::ValidarInscEst() {
    // Complemento carries the UF whose rules apply. The message is copied as it comes, empty
    // meaning valid, and not through Falhar, because ExibeDigitoCorreto was already handed to the
    // call.
    TResultadoIE r =
        ValidarInscricaoEstadual(doctoValidado_, Complemento, AjustarTamanho, ExibeDigitoCorreto);
    digitoCalculado_ = r.digitoCalculado;
    msgErro_ = r.msgErro;
}

void TVIVaValidador::ValidarCheque() {
    const std::string& d = doctoValidado_;
    if (!ContemSoDigitos(d)) return Falhar("Digite apenas os números do Cheque");
    // The length is free: the last digit is the check digit and the rest is the number.
    digitoCalculado_ =
        std::to_string(DigitoPadrao(d.substr(0, d.size() - 1), TVIVaCalcDigFormula::frModulo11));
    if (digitoCalculado_ != d.substr(d.size() - 1))
        Falhar("Número de Cheque inválido.", ".. Dígito correto: ");
}

void TVIVaValidador::ValidarPIS() {
    AjustarPara(11);
    const std::string& d = doctoValidado_;
    if (d.size() != 11 || !ContemSoDigitos(d)) return Falhar("PIS deve ter 11 dígitos. (Apenas números)");
    // Ten digits get the weights 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 from left to right; the formula
    // chosen reduces their sum by modulo 11.
    digitoCalculado_ = std::to_string(DigitoPadrao(d.substr(0, 10), TVIVaCalcDigFormula::frModulo10PIS));
    if (digitoCalculado_ != d.substr(10, 1)) Falhar("PIS inválido.", ".. Dígito calculado: ");
}

void TVIVaValidador::ValidarCEP() {
    AjustarPara(8);
    const std::string& d = doctoValidado_;
    if (d.size() != 8 || !ContemSoDigitos(d)) return Falhar("CEP deve ter 8 dígitos. (Apenas números)");
    // Complemento is an optional UF and is trimmed in place, so the caller's setting changes. When
    // given, the CEP must fall in a range of that UF: 01310100 passes with SP or with none, and
    // fails with RJ.
    Complemento = Trim(Complemento);
    if (!Complemento.empty() && !UFSiglaValida(Complemento)) return Falhar("UF inválido: " + Complemento);
    for (const auto& f : kFaixasCEP)
        if (d >= f.de && d <= f.ate && (Complemento.empty() || Complemento == f.uf)) return;
    Falhar(Complemento.empty() ? "CEP inválido !" : "CEP inválido para " + Complemento + " !");
}

void TVIVaValidador::ValidarCartao() {
    const std::string& d = doctoValidado_;
    if (!ContemSoDigitos(d)) return Falhar("Cartão deve ter apenas Números");
    int soma = 0;
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
        int produto = Dig(d[i]) * (i % 2 == 0 ? 2 : 1);
        soma += produto / 10 + produto % 10;
    }
    digitoCalculado_ = std::to_string((10 - soma % 10) % 10);
    if (digitoCalculado_ != d.substr(d.size() - 1))
        Falhar("Numero do Cartão Inválido.", ".. Dígito calculado: ");
}

void TVIVaValidador::ValidarSuframa() {
    const std::string& d = doctoValidado_;
    if (d.size() < 9 || !ContemSoDigitos(d))
        return Falhar("Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)");
    digitoCalculado_ = std::to_string(DigitoPadrao(d.substr(0, 8), TVIVaCalcDigFormula::frModulo11));
    if (digitoCalculado_ != d.substr(8, 1)) Falhar("Número SUFRAMA inválido.", " Dígito calculado: ");
}

void TVIVaValidador::ValidarGTIN() {
    const std::string& d = doctoValidado_;
    if (!ContemSoDigitos(d))
        return Falhar("Código GTIN inválido, o código GTIN deve conter somente números.");
    if (d.size() != 8 && d.size() != 12 && d.size() != 13 && d.size() != 14)
        return Falhar("Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.");
    // The digit is computed over all but the last position; CalcularDigitoGTIN lines up the four
    // accepted lengths by itself.
    digitoCalculado_ = CalcularDigitoGTIN(d.substr(0, d.size() - 1));
    if (digitoCalculado_ != d.substr(d.size() - 1)) Falhar("Código GTIN inválido.", " Dígito calculado: ");
}

void TVIVaValidador::ValidarPrefixoGTIN() {
    // Runs the full GTIN check first and stops on its message, so a prefix is only read from a
    // code with a valid length and check digit.
    ValidarGTIN();
    if (!msgErro_.empty()) return;
    std::string d = CompletarAEsquerda(doctoValidado_, 14, U'0');
    // Padding to 14 puts the prefix at a fixed place. 7891234567895 becomes 07891234567895 and
    // positions 1 to 3 give 789, skipping the leading digit of a 14-digit code. Six leading zeros
    // point to an 8-digit code, whose first three digits then start at position 6.
    int prefixo = std::stoi(d.substr(0, 6) != "000000" ? d.substr(1, 3) : d.substr(6, 3));
    if (prefixo == 0) return Falhar("Prefixo do código GTIN inválido!");
    for (const auto& f : kPrefixosGTIN)
        if (prefixo >= f.de && prefixo <= f.ate) return;
    Falhar("Prefixo \"" + std::to_string(prefixo) + "\" do GTIN \"" + documento_ + "\" informado inválido");
}

void TVIVaValidador::ValidarRenavam() {
    AjustarPara(11);
    const std::string& d = doctoValidado_;
    if (d.size() != 11 || !ContemSoDigitos(d)) return Falhar("RENAVAM deve ter 11 dígitos. (Apenas números)");
    static const int pesos[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (int i = 0; i < 10; ++i) soma += Dig(d[i]) * pesos[i];
    // Multiplying by 10 before the remainder gives 11 minus the plain remainder in one step, and 0
    // when that is 0. For 0000000001 the sum is 2, 20 % 11 is 9, and the digit is 9; a result of
    // 10 becomes 0.
    int r = (10 * soma) % 11;
    digitoCalculado_ = std::to_string(r == 10 ? 0 : r);
    if (digitoCalculado_ != d.substr(10, 1)) Falhar("RENAVAM inválido.", ".. Dígito calculado: ");
}

void TVIVaValidador::ValidarEmail() {
    // Uses the text as it was given, not the trimmed copy, so a blank at either end is found by
    // the search for prohibited characters. Length is counted in characters, not bytes.
    std::u32string e = DecodificarUtf8(documento_);
    if (e.size() < 8) return Falhar("e-mail não pode conter menos do que 8 caracteres!");
    std::size_t arroba = e.find(U'@');
    bool ok = arroba != std::u32string::npos && e.find(U'@', arroba + 1) == std::u32string::npos &&
              e.find(U'.') != std::u32string::npos && e.find(U"..") == std::u32string::npos &&
              e.front() != U'.' && e.front() != U'@' && e.back() != U'.' && e.back() != U'@';
    if (ok) {
        // Reads both neighbours of the "@", which is only possible after the test above has shown
        // that it exists and is neither first nor last. The domain must also contain a dot of its
        // own.
        ok = e[arroba + 1] != U'.' && e[arroba - 1] != U'.' &&
             e.find(U'.', arroba + 1) != std::u32string::npos &&
             e.find_first_of(ProibidosEmail()) == std::u32string::npos;
    }
    if (!ok) Falhar("e-mail inválido!");
}

void TVIVaValidador::ValidarCNH() {
    const std::string& d = doctoValidado_;
    if (d.size() != 11 || !ContemSoDigitos(d)) return Falhar("C.N.H. deve ter 11 dígitos. (Apenas números)");
    if (DigitoRepetido(d)) return Falhar("C.N.H. não deve conter números repetidos !");
    int s1 = 0, s2 = 0;
    for (int i = 0; i < 9; ++i) {
        // The same nine digits are summed twice, with weights 9 down to 1 for the first check
        // digit and 1 up to 9 for the second.
        s1 += Dig(d[i]) * (9 - i);
        s2 += Dig(d[i]) * (i + 1);
    }
    int r1 = s1 % 11;
    int dv1 = r1 == 10 ? 0 : r1;
    // A first remainder of 10 is written as 0 and takes 2 off the second one. For 100000001 both
    // sums are 10: the first digit is 0, the second 10 - 2 = 8, so the number ends in 08.
    int correcao = r1 == 10 ? -2 : 0;
    int v = s2 % 11 + correcao;
    // The correction can bring the remainder down to -2 or -1; adding 11 puts it back in range.
    if (v < 0) v += 11;
    int dv2 = v >= 10 ? 0 : v;
    if (Dig(d[9]) != dv1 || Dig(d[10]) != dv2) Falhar("C.N.H. Inválida !!");
}

std::string TVIVaValidador::Formatar() const {
    // Formats the cleaned text, which has its leading zeros restored only after Validar has run
    // with AjustarTamanho. Types without a mask return that text unchanged.
    switch (TipoDocto) {
        case Tipo::docCPF:
            return FormatarCPFTexto(doctoValidado_);
        case Tipo::docCNPJ:
            return FormatarCNPJTexto(doctoValidado_);
        case Tipo::docInscEst:
            return FormatarIETexto(doctoValidado_, Complemento);
        case Tipo::docNumCheque:
            return FormatarChequeTexto(doctoValidado_);
        case Tipo::docPIS:
            return FormatarPISTexto(doctoValidado_);
        case Tipo::docCEP:
            return FormatarCEPDigitos(doctoValidado_);
        case Tipo::docSuframa:
            return FormatarSUFRAMATexto(doctoValidado_);
        default:
            return doctoValidado_;
    }
}

// ---------------------------------------------------------------- free functions

std::string ChecarDocumento(TVIVaValTipoDocto tipo, const std::string& documento,
                            const std::string& complemento) {
    TVIVaValidador v;
    v.TipoDocto = tipo;
    v.Complemento = complemento;
    v.SetDocumento(documento);
    // An empty string means valid; otherwise the text is the error message.
    return v.Validar() ? std::string() : v.MsgErro();
}

std::string ChecarCPF(const std::string& documento) { return ChecarDocumento(Tipo::docCPF, documento); }
std::string ChecarCNPJ(const std::string& documento) { return ChecarDocumento(Tipo::docCNPJ, documento); }
std::string ChecarInscricaoEstadual(const std::string& documento, const std::string& uf) {
    return ChecarDocumento(Tipo::docInscEst, documento, uf);
}
std::string ChecarGTIN(const std::string& documento) { return ChecarDocumento(Tipo::docGTIN, documento); }
std::string ChecarPrefixoGTIN(const std::string& documento) {
    return ChecarDocumento(Tipo::docPrefixoGTIN, documento);
}

std::string ChecarCNPJouCPF(const std::string& documento) {
    // Only digits are counted, so punctuation does not make a CPF look longer: up to 11 digits is
    // treated as CPF, more as CNPJ. The text is passed on unstripped.
    return ExtrairDigitos(documento).size() > 11 ? ChecarCNPJ(documento) : ChecarCPF(documento);
}

std::string CalcularDigitoMod11(const std::string& digitos, int multiplicadorInicial,
                                int multiplicadorFinal) {
    // A calculator of its own keeps these weights from affecting a validator. An initial weight
    // above the final one counts downwards.
    TVIVaCalcDigito calc;
    calc.Documento = digitos;
    calc.MultiplicadorInicial = multiplicadorInicial;
    calc.MultiplicadorFinal = multiplicadorFinal;
    calc.FormulaDigito = TVIVaCalcDigFormula::frModulo11;
    calc.Calcular();
    return std::to_string(calc.DigitoFinal());
}

std::string CalcularDigitoGTIN(const std::string& digitos) {
    // Padding to 13 makes the last digit always fall on an even index, and so on weight 3,
    // whatever the code's length. For 789123456789 the weighted sum is 135 and the digit is 5.
    std::string d = CompletarAEsquerda(digitos, 13, U'0');
    int soma = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        int v = (d[i] >= '0' && d[i] <= '9') ? Dig(d[i]) : 0;
        soma += v * (i % 2 == 0 ? 3 : 1);
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return std::to_string((10 - soma % 10) % 10);
}

std::string PreencherMascara(const std::string& texto, const std::string& mascara) {
    std::u32string t = DecodificarUtf8(Trim(texto));
    std::u32string m = DecodificarUtf8(mascara);
    std::u32string out(m.size(), U' ');
    std::size_t usados = 0;
    // Walks from the right, so the last characters of the text land in the last "*" places. Places
    // left over become "0" and surplus characters on the left are dropped: "123" in "**-**" gives
    // "01-23".
    for (std::size_t i = m.size(); i-- > 0;) {
        if (m[i] != U'*') {
            out[i] = m[i];
        } else if (usados < t.size()) {
            out[i] = t[t.size() - 1 - usados++];
        } else {
            out[i] = U'0';
        }
    }
    return CodificarUtf8(out);
}

std::string FormatarCPFTexto(const std::string& texto) {
    return PreencherMascara(CompletarAEsquerda(ExtrairDigitos(texto), 11, U'0'), "***.***.***-**");
}

std::string FormatarCNPJTexto(const std::string& texto) {
    return PreencherMascara(CompletarAEsquerda(ExtrairDigitos(texto), 14, U'0'), "**.***.***/****-**");
}

std::string FormatarCNPJouCPFTexto(const std::string& texto) {
    std::string d = ExtrairDigitos(texto);
    // No digits gives an empty text instead of a mask full of zeros.
    if (d.empty()) return {};
    return d.size() == 14 ? FormatarCNPJTexto(d) : FormatarCPFTexto(d);
}

std::string FormatarChequeTexto(const std::string& texto) {
    return PreencherMascara(CompletarAEsquerda(Trim(texto), 7, U'0'), "******-*");
}

std::string FormatarPISTexto(const std::string& texto) {
    return PreencherMascara(CompletarAEsquerda(Trim(texto), 11, U'0'), "**.*****.***.*");
}

std::string FormatarCEPDigitos(const std::string& texto) {
    std::string d = ExtrairDigitos(texto);
    // Up to five digits are taken as the first part of the CEP and get the suffix 000: "1310"
    // becomes 01310-000. Six or seven are taken as a full CEP that lost its leading zeros: 1310100
    // becomes 01310-100.
    if (d.size() < 5) d = CompletarAEsquerda(d, 5, U'0');
    d = d.size() == 5 ? d + "000" : CompletarAEsquerda(d, 8, U'0');
    return PreencherMascara(d, "*****-***");
}

std::string FormatarCEPTexto(long long cep) { return FormatarCEPDigitos(std::to_string(cep)); }

std::string FormatarSUFRAMATexto(const std::string& texto) { return texto; }

std::string FormatarIETexto(const std::string& ie, const std::string& uf) {
    // The exemption word is returned as given, since a mask would break it up.
    if (MaiusculasPt(Trim(ie)) == "ISENTO") return ie;
    std::string letrasDigitos;
    for (char c : ie)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            letrasDigitos.push_back(c);
    return PreencherMascara(letrasDigitos, MascaraInscricaoEstadual(ie, uf));
}

std::string FormatarTelefone(const std::string& telefone, const std::string& dddPadrao) {
    std::string d = ExtrairDigitos(telefone);
    // Remembered before the zeros are removed, because the choice of the 0800 form below depends
    // on it.
    bool comecaComZero = !d.empty() && d[0] == '0';
    while (d.size() > 1 && d[0] == '0') d.erase(0, 1);
    if (d.empty() || d == "0") return {};
    // Up to nine digits means there is no area code, so the first two characters of the default
    // one are put in front.
    if (d.size() <= 9 && !dddPadrao.empty()) d = dddPadrao.substr(0, 2) + d;
    // More than 12 digits are read as country code plus the rest, whose leading zeros are dropped:
    // 55 011 98765 4321 becomes 5511987654321, which fits the 13 places of the longest mask.
    if (d.size() > 12) {
        std::string resto = d.substr(2);
        while (!resto.empty() && resto[0] == '0') resto.erase(0, 1);
        d = d.substr(0, 2) + resto;
    }
    std::string mascara;
    switch (d.size()) {
        case 9:
            mascara = "*****-****";
            break;
        case 10:
            // Toll-free numbers: 08001234567 lost its zero above and is now 8001234567. This mask
            // has 11 places for 10 digits, so PreencherMascara puts the zero back, giving
            // 0800-123-4567.
            mascara = comecaComZero && d.substr(1, 2) == "00" ? "****-***-****" : "(**)****-****";
            break;
        case 11:
            mascara = "(**)*****-****";
            break;
        case 12:
            mascara = "+**(**)****-****";
            break;
        default:
            mascara = d.size() > 12 ? "+**(**)*****-****" : "****-****";
            break;
    }
    return PreencherMascara(d, mascara);
}

}  // namespace pdv

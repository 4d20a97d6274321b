#include "fiscal_core/inscricao_estadual.h"

#include <sstream>
#include <vector>

#include "fiscal_core/estados_uf.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// How a state with several rows picks one.
enum class Escolha {
    Sempre,        // the state's remaining row
    PorTamanho,    // by the registration's length (see EscolherPorTamanho)
    PrimeiroP,     // when the registration starts with "P"
    TamanhoExato,  // when the registration has exactly the row's length
};

// One check digit: a weight per position (0 leaves it out), the modulus and
// the flags A (add the tens of each product), B (sum times 10), C (add
// 5 + 4 x V11), E (modulus minus remainder; without it the remainder).
// A modulus of 0 is chosen per registration (TModuloPorCaractere).
struct Digito {
    const char* pesos;
    int modulo;
    const char* flags;
};

// Positions, left to right: d any digit, X and Y the check digits, a single
// character itself, [a,b,c] a list and [a-b] a range.
struct Regra {
    const char* uf;
    int tamanho;
    Escolha escolha;
    const char* padrao;
    Digito x;
    Digito y;  // pesos nullptr: no second digit
    int v10;   // digit written when the computed value is 10
    int v11;   // ... and when it is 11
};

constexpr Digito kPadrao9 = {"9 8 7 6 5 4 3 2 0", 11, "E"};

// Every state's rows. AC, AP, GO, PE, RN and RO pick the row of the
// registration's length; when none has it, the expected length is that of the
// shortest row not shorter than the registration, or of the longest row when
// the registration is longer than all of them: with AjustarTamanho the
// registration is padded (or cut) to that row and checked against it, without
// it the length message names that length. SP picks its "P" row by the first
// character, TO its 11-character row by the length; the others have one row.
constexpr Digito kSem = {nullptr, 0, ""};

const Regra kRegras[] = {
    {"AC", 9, Escolha::PorTamanho, "0 1 d d d d d d X", kPadrao9, kSem, 0, 0},
    {"AC",
     13,
     Escolha::PorTamanho,
     "0 1 d d d d d d d d d X Y",
     {"4 3 2 9 8 7 6 5 4 3 2 0 0", 11, "E"},
     {"5 4 3 2 9 8 7 6 5 4 3 2 0", 11, "E"},
     0,
     0},
    {"AL", 9, Escolha::Sempre, "2 4 d d d d d d X", {"9 8 7 6 5 4 3 2 0", 11, "B"}, kSem, 0, 0},
    {"AP", 9, Escolha::PorTamanho, "0 3 d d d d d d X", {"9 8 7 6 5 4 3 2 0", 11, "CE"}, kSem, 0, 0},
    {"AM", 9, Escolha::Sempre, "d d d d d d d d X", kPadrao9, kSem, 0, 0},
    {"BA",
     9,
     Escolha::Sempre,
     "d d d d d d d Y X",
     {"8 7 6 5 4 3 2 0 0", 0, "E"},
     {"9 8 7 6 5 4 3 0 2", 0, "E"},
     0,
     0},
    {"CE", 9, Escolha::Sempre, "0 d d d d d d d X", kPadrao9, kSem, 0, 0},
    // DF issues "08" registrations since its "07" numbers ran out.
    {"DF",
     13,
     Escolha::Sempre,
     "0 [7,8] d d d d d d d d d X Y",
     {"4 3 2 9 8 7 6 5 4 3 2 0 0", 11, "E"},
     {"5 4 3 2 9 8 7 6 5 4 3 2 0", 11, "E"},
     0,
     0},
    {"ES", 9, Escolha::Sempre, "d d d d d d d d X", kPadrao9, kSem, 0, 0},
    {"GO", 9, Escolha::PorTamanho, "1 [0,1,5] d d d d d d X", kPadrao9, kSem, 0, 0},
    {"MA", 9, Escolha::Sempre, "1 2 d d d d d d X", kPadrao9, kSem, 0, 0},
    {"MT", 11, Escolha::Sempre, "d d d d d d d d d d X", {"3 2 9 8 7 6 5 4 3 2 0", 11, "E"}, kSem, 0, 0},
    {"MS", 9, Escolha::Sempre, "2 8 d d d d d d X", kPadrao9, kSem, 0, 0},
    {"MG",
     13,
     Escolha::Sempre,
     "d d d d d d d d d d d X Y",
     {"1 2 1 1 2 1 2 1 2 1 2 0 0", 10, "AE"},
     {"3 2 11 10 9 8 7 6 5 4 3 2 0", 11, "E"},
     0,
     0},
    {"PA", 9, Escolha::Sempre, "1 5 d d d d d d X", kPadrao9, kSem, 0, 0},
    {"PB", 9, Escolha::Sempre, "1 6 d d d d d d X", kPadrao9, kSem, 0, 0},
    {"PR",
     10,
     Escolha::Sempre,
     "d d d d d d d d X Y",
     {"3 2 7 6 5 4 3 2 0 0", 11, "E"},
     {"4 3 2 7 6 5 4 3 2 0", 11, "E"},
     0,
     0},
    {"PE",
     14,
     Escolha::PorTamanho,
     "1 8 [1-9] d d d d d d d d d d X",
     {"5 4 3 2 1 9 8 7 6 5 4 3 2 0", 11, "E"},
     kSem,
     0,
     1},
    {"PE",
     9,
     Escolha::PorTamanho,
     "d d d d d d d X Y",
     {"8 7 6 5 4 3 2 0 0", 11, "E"},
     {"9 8 7 6 5 4 3 2 0", 11, "E"},
     0,
     0},
    {"PI", 9, Escolha::Sempre, "1 9 d d d d d d X", kPadrao9, kSem, 0, 0},
    {"RJ", 8, Escolha::Sempre, "[1,7,8,9] d d d d d d X", {"2 7 6 5 4 3 2 0", 11, "E"}, kSem, 0, 0},
    {"RN", 9, Escolha::PorTamanho, "2 0 d d d d d d X", {"9 8 7 6 5 4 3 2 0", 11, "B"}, kSem, 0, 0},
    {"RN", 10, Escolha::PorTamanho, "2 0 d d d d d d d X", {"10 9 8 7 6 5 4 3 2 0", 11, "B"}, kSem, 0, 0},
    {"RS", 10, Escolha::Sempre, "[0-4] d d d d d d d d X", {"2 9 8 7 6 5 4 3 2 0", 11, "E"}, kSem, 0, 0},
    {"RO", 9, Escolha::PorTamanho, "[1-9] d d d d d d d X", {"0 0 0 6 5 4 3 2 0", 11, "E"}, kSem, 0, 1},
    {"RO",
     14,
     Escolha::PorTamanho,
     "d d d d d d d d d d d d d X",
     {"6 5 4 3 2 9 8 7 6 5 4 3 2 0", 11, "E"},
     kSem,
     0,
     1},
    {"RR", 9, Escolha::Sempre, "2 4 d d d d d d X", {"1 2 3 4 5 6 7 8 0", 9, ""}, kSem, 0, 0},
    {"SC", 9, Escolha::Sempre, "d d d d d d d d X", kPadrao9, kSem, 0, 0},
    {"SE", 9, Escolha::Sempre, "d d d d d d d d X", kPadrao9, kSem, 0, 0},
    // A rural producer's registration: "P", a fixed 0, seven digits, X and three digits.
    {"SP",
     13,
     Escolha::PrimeiroP,
     "P 0 d d d d d d d X d d d",
     {"0 1 3 4 5 6 7 8 10 0 0 0 0", 11, ""},
     kSem,
     0,
     0},
    {"SP",
     12,
     Escolha::Sempre,
     "d d d d d d d d X d d Y",
     {"1 3 4 5 6 7 8 10 0 0 0 0", 11, ""},
     {"3 2 10 9 8 7 6 5 4 3 2 0", 11, ""},
     0,
     0},
    {"TO",
     11,
     Escolha::TamanhoExato,
     "2 9 [0,9] [1,2,3,9] d d d d d d X",
     {"9 8 0 0 7 6 5 4 3 2 0", 11, "E"},
     kSem,
     0,
     0},
    {"TO", 9, Escolha::Sempre, "d d d d d d d d X", kPadrao9, kSem, 0, 0},
};

// Registrations (as texts of the row's length) whose replacement values or
// flags differ from their row; -1 and nullptr keep the row's.
struct Faixa {
    const char* uf;
    const char* de;
    const char* ate;
    int v10;
    int v11;
    const char* flags;
};

const Faixa kFaixas[] = {
    {"AP", "030170010", "030190229", -1, 1, nullptr},
    {"AP", "030190230", "999999999", -1, -1, "E"},
    {"GO", "101031050", "101199979", 1, -1, nullptr},
};

// States that left-pad a registration with "0" before anything else,
// whatever AjustarTamanho says: lengths de..ate become `para`.
struct Preenchimento {
    const char* uf;
    std::size_t de;
    std::size_t ate;
    std::size_t para;
};

const Preenchimento kPreenchimentos[] = {
    {"BA", 1, 8, 9},
    {"MT", 9, 9, 11},
};

// Rows with modulus 0 take it from one character of the (padded) registration.
struct ModuloPorCaractere {
    const char* uf;
    std::size_t posicao;  // 1-based
    const char* caracteres;
    int moduloSe;
    int moduloSenao;
};

const ModuloPorCaractere kModulos[] = {
    {"BA", 2, "0123458", 10, 11},
};

// Masks: the first row of the UF whose condition holds; a UF not listed gets
// one "*" per character.
enum class CondMascara { Sempre, TamanhoMenorQue, TamanhoIgual, PrimeiroP };

struct Mascara {
    const char* ufs;  // blank-separated
    CondMascara cond;
    std::size_t n;
    const char* mascara;
};

const Mascara kMascaras[] = {
    {"AC", CondMascara::Sempre, 0, "**.***.***/***-**"},
    {"AL AP ES MA PI", CondMascara::Sempre, 0, "*********"},
    {"AM GO MS SE", CondMascara::Sempre, 0, "**.***.***-*"},
    {"BA", CondMascara::Sempre, 0, "*******-**"},
    {"CE PB RR", CondMascara::Sempre, 0, "********-*"},
    {"DF", CondMascara::Sempre, 0, "***********-**"},
    {"MT", CondMascara::Sempre, 0, "**********-*"},
    {"MG", CondMascara::Sempre, 0, "***.***.***/****"},
    {"PA", CondMascara::Sempre, 0, "**-******-*"},
    {"PR", CondMascara::Sempre, 0, "***.*****-**"},
    {"PE", CondMascara::TamanhoMenorQue, 10, "*******-**"},
    {"PE", CondMascara::Sempre, 0, "**.*.***.*******-*"},
    {"RJ", CondMascara::Sempre, 0, "**.***.**-*"},
    {"RN", CondMascara::TamanhoMenorQue, 10, "**.***.***-*"},
    {"RN", CondMascara::Sempre, 0, "**.*.***.***-*"},
    {"RS", CondMascara::Sempre, 0, "***/*******"},
    {"RO", CondMascara::TamanhoMenorQue, 14, "***.*****-*"},
    {"RO", CondMascara::Sempre, 0, "*************-*"},
    {"SC", CondMascara::Sempre, 0, "***.***.***"},
    {"SP", CondMascara::PrimeiroP, 0, "*-********.*/***"},
    {"SP", CondMascara::Sempre, 0, "***.***.***.***"},
    {"TO", CondMascara::TamanhoIgual, 11, "**.**.******-*"},
    {"TO", CondMascara::Sempre, 0, "**.***.***-*"},
};

std::vector<std::string> Palavras(const char* texto) {
    std::vector<std::string> out;
    std::istringstream in(texto ? texto : "");
    for (std::string p; in >> p;) out.push_back(p);
    return out;
}

// A position rule in the form the messages show: "0-9", "DVX", "DVY", the
// character itself, "0,1,5" or "1-9".
std::string Armazenado(const std::string& p) {
    if (p == "d") return "0-9";
    if (p == "X") return "DVX";
    if (p == "Y") return "DVY";
    if (p.size() > 2 && p.front() == '[' && p.back() == ']') return p.substr(1, p.size() - 2);
    return p;
}

bool Aceita(const std::string& regra, char c) {
    if (regra == "DVX" || regra == "DVY") return c >= '0' && c <= '9';
    if (regra.size() == 3 && regra[1] == '-') return c >= regra[0] && c <= regra[2];
    if (regra.find(',') != std::string::npos) {
        for (std::size_t i = 0; i < regra.size(); i += 2)
            if (regra[i] == c) return true;
        return false;
    }
    return regra.size() == 1 && regra[0] == c;
}

bool TemUF(const char* ufs, const std::string& uf) {
    for (const auto& u : Palavras(ufs))
        if (u == uf) return true;
    return false;
}

// The row of the registration's length, or the gap rule above the table.
const Regra* EscolherPorTamanho(const std::vector<const Regra*>& linhas, std::size_t n) {
    const Regra* menorQueCabe = nullptr;
    const Regra* maior = nullptr;
    for (const Regra* r : linhas) {
        std::size_t t = static_cast<std::size_t>(r->tamanho);
        if (t >= n && (!menorQueCabe || r->tamanho < menorQueCabe->tamanho)) menorQueCabe = r;
        if (!maior || r->tamanho > maior->tamanho) maior = r;
    }
    return menorQueCabe ? menorQueCabe : maior;
}

const Regra* EscolherRegra(const std::string& uf, const std::string& d) {
    std::vector<const Regra*> linhas, porTamanho;
    for (const Regra& r : kRegras) {
        if (uf != r.uf) continue;
        linhas.push_back(&r);
        if (r.escolha == Escolha::PorTamanho) porTamanho.push_back(&r);
    }
    if (!porTamanho.empty()) return EscolherPorTamanho(porTamanho, d.size());
    for (const Regra* r : linhas) {
        switch (r->escolha) {
            case Escolha::PrimeiroP:
                if (!d.empty() && d[0] == 'P') return r;
                break;
            case Escolha::TamanhoExato:
                if (d.size() == static_cast<std::size_t>(r->tamanho)) return r;
                break;
            default:
                return r;
        }
    }
    return nullptr;
}

int CalcularDigito(const std::string& d, const Digito& dig, int modulo, const char* flags, int v10, int v11) {
    std::vector<std::string> pesos = Palavras(dig.pesos);
    std::string f = flags;
    bool a = f.find('A') != std::string::npos;
    bool b = f.find('B') != std::string::npos;
    bool c = f.find('C') != std::string::npos;
    bool e = f.find('E') != std::string::npos;
    int soma = 0;
    for (std::size_t p = 0; p < d.size() && p < pesos.size(); ++p) {
        if (d[p] < '0' || d[p] > '9') continue;
        int produto = std::stoi(pesos[p]) * (d[p] - '0');
        soma += produto;
        if (a) soma += produto / 10;
    }
    if (!a && b)
        soma *= 10;
    else if (!a && c)
        soma += 5 + 4 * v11;
    int resto = soma % modulo;
    int digito = e ? modulo - resto : resto;
    if (digito == 10) digito = v10;
    if (digito == 11) digito = v11;
    return digito;
}

}  // namespace

TResultadoIE ValidarInscricaoEstadual(std::string& d, const std::string& uf, bool ajustarTamanho,
                                      bool exibeDigitoCorreto) {
    TResultadoIE res;
    if (MaiusculasPt(Trim(d)) == "ISENTO") return res;
    if (uf.empty()) {
        res.msgErro = "Informe a UF no campo Complemento";
        return res;
    }
    // Only "EX" passes the UF check without having rows: abroad there are
    // no state registrations to accept.
    if (!UFSiglaValida(uf) || uf == "EX") {
        res.msgErro = "UF inválido: " + uf;
        return res;
    }
    bool primeiroOk = !d.empty() && ((d[0] >= '0' && d[0] <= '9') || d[0] == 'P');
    if (!primeiroOk || !ContemSoDigitos(std::string_view(d).substr(1))) {
        res.msgErro = "Caracteres inválidos na Inscrição Estadual";
        return res;
    }

    for (const auto& p : kPreenchimentos)
        if (uf == p.uf && d.size() >= p.de && d.size() <= p.ate) d = CompletarAEsquerda(d, p.para, U'0');

    const Regra* regra = EscolherRegra(uf, d);
    std::size_t tamanho = static_cast<std::size_t>(regra->tamanho);
    if (ajustarTamanho) d = CompletarAEsquerda(d, tamanho, U'0');

    std::string msg;
    if (d.size() != tamanho) {
        msg = "Tamanho Inválido, esperado " + std::to_string(tamanho) +
              " caracteres, foram digitados somente " + std::to_string(d.size()) + " caracteres, verique";
    }

    std::size_t posX = 0, posY = 0;
    if (msg.empty()) {
        std::vector<std::string> padrao = Palavras(regra->padrao);
        for (std::size_t p = 0; p < padrao.size(); ++p) {
            std::string armazenado = Armazenado(padrao[p]);
            if (!Aceita(armazenado, d[p])) {
                msg = "Dígito " + std::to_string(p + 1) + " deveria ser " + armazenado + " ";
                break;
            }
            if (padrao[p] == "X") posX = p;
            if (padrao[p] == "Y") posY = p;
        }
    }

    if (msg.empty()) {
        int v10 = regra->v10, v11 = regra->v11;
        const char* flagsX = regra->x.flags;
        const char* flagsY = regra->y.flags;
        for (const auto& f : kFaixas) {
            if (uf != f.uf || d < f.de || d > f.ate) continue;
            if (f.v10 >= 0) v10 = f.v10;
            if (f.v11 >= 0) v11 = f.v11;
            if (f.flags) flagsX = flagsY = f.flags;
        }
        int moduloX = regra->x.modulo, moduloY = regra->y.modulo;
        for (const auto& m : kModulos) {
            if (uf != m.uf) continue;
            bool dentro = std::string(m.caracteres).find(d[m.posicao - 1]) != std::string::npos;
            if (moduloX == 0) moduloX = dentro ? m.moduloSe : m.moduloSenao;
            if (moduloY == 0) moduloY = dentro ? m.moduloSe : m.moduloSenao;
        }
        struct Passo {
            const Digito* dig;
            int modulo;
            const char* flags;
            std::size_t pos;
        };
        std::vector<Passo> passos = {{&regra->x, moduloX, flagsX, posX}};
        if (regra->y.pesos) passos.push_back({&regra->y, moduloY, flagsY, posY});
        for (const Passo& passo : passos) {
            int digito = CalcularDigito(d, *passo.dig, passo.modulo, passo.flags, v10, v11);
            res.digitoCalculado = std::to_string(digito);
            if (d[passo.pos] - '0' != digito) {
                msg = "Dígito verificador inválido.";
                if (exibeDigitoCorreto) msg += ".. Calculado: " + res.digitoCalculado;
                break;
            }
        }
    }

    d = Trim(d);
    if (!msg.empty()) res.msgErro = "Insc.Estadual inválida para " + uf + " " + msg;
    return res;
}

std::string MascaraInscricaoEstadual(const std::string& ie, const std::string& uf) {
    std::string u = MaiusculasPt(uf);
    std::size_t n = TamanhoTexto(ie);
    for (const Mascara& m : kMascaras) {
        if (!TemUF(m.ufs, u)) continue;
        switch (m.cond) {
            case CondMascara::Sempre:
                return m.mascara;
            case CondMascara::TamanhoMenorQue:
                if (n < m.n) return m.mascara;
                break;
            case CondMascara::TamanhoIgual:
                if (n == m.n) return m.mascara;
                break;
            case CondMascara::PrimeiroP:
                if (n > 1 && ie[0] == 'P') return m.mascara;
                break;
        }
    }
    return std::string(n, '*');
}

}  // namespace pdv

/*
 * Turns the raw answers of the supported scales into kilograms or the negative status codes of
 * balanca.h, with one small class per protocol. A weighing goes from LePeso through an optional
 * SolicitarPeso to LeSerial, which stores the answer and the weight found by
 * InterpretarRepostaPeso; a class overrides just the steps where its scale differs. The
 * interpreters share one pattern: cut out the weight field, normalise its separators, try it as a
 * number and only then look for a status letter. An empty field usually gives 0 rather than an
 * error. Positions passed to Copiar, Posicao and Caractere are 1-based, while std::string searches
 * are 0-based.
 */
#include "printing/balanca_modelos.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/relogio.h"
#include "platform/texto.h"
#include "printing/numero_dispositivo.h"

namespace pdv {

namespace {

constexpr char SOH = '\x01';
constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char LF = '\x0A';
constexpr char CR = '\x0D';
// A count longer than an answer can be, so that Copiar takes everything up to the end of the text.
constexpr long long kAteOFim = 1LL << 40;

// The result has the same length as the input, so a position found in the upper-case copy can be
// used to cut the original text. The cast to unsigned char is needed because answers may hold
// bytes above 7Fh, which toupper must not receive as negative values.
std::string Maiusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Tests bit 3 of the ninth byte of the answer. An answer shorter than nine bytes counts as having
// the bit clear.
bool BitDecimais(const std::string& resposta) {
    return resposta.size() >= 9 && (static_cast<unsigned char>(resposta[8]) & 0x08) != 0;
}

// Lines ended by CR, LF or CR LF; a text after the last end is a line too.
std::vector<std::string> Linhas(const std::string& s) {
    // Empty lines are kept, because callers pick a line by its index: "A", CR LF, CR LF, "B" gives
    // "A", "" and "B". CR LF is consumed as a single line end.
    std::vector<std::string> linhas;
    std::string atual;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == CR || s[i] == LF) {
            linhas.push_back(atual);
            atual.clear();
            if (s[i] == CR && i + 1 < s.size() && s[i + 1] == LF) ++i;
        } else {
            atual += s[i];
        }
    }
    if (!atual.empty()) linhas.push_back(atual);
    return linhas;
}

}  // namespace

// ---------------------------------------------------------------- Filizola

TVIVaBALFilizola::TVIVaBALFilizola(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "Filizola";
}

// Passing true sends the request again before each read of the loop, not just once.
double TVIVaBALFilizola::LePeso(int MillisecTimeOut) { return RepetirLeituraPeso(MillisecTimeOut, true); }

double TVIVaBALFilizola::InterpretarRepostaPeso(const std::string& aResposta) {
    std::string r = aResposta;
    if (!r.empty() && r[0] == STX) r.erase(0, 1);
    // ETX takes precedence over CR; CR ends the text only when there is no ETX.
    if (const auto p = r.find(ETX); p != std::string::npos)
        r.erase(p);
    else if (const auto c = r.find(CR); c != std::string::npos)
        r.erase(c);
    if (r.empty()) return 0;
    r = Separadores(r);
    // With 11 or more characters left, only the first six are the weight. A shorter text is the
    // weight as a whole: "01234" is 1.234, and "1,234" gives the same because a field with a
    // separator is not divided.
    const auto v = r.size() >= 11 ? LerNumeroDispositivo(Copiar(r, 1, 6), 1000) : RegraNumero(r);
    return v ? *v : LetrasStatus(Trim(r));
}

// ---------------------------------------------------------------- Toledo

TVIVaBALToledo::TVIVaBALToledo(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Toledo"; }

void TVIVaBALToledo::LeSerial(int MillisecTimeOut) {
    // The read has to come before the log line, since interpreting the answer sets fpProtocolo and
    // may also replace fpUltimaResposta.
    LerEInterpretar(MillisecTimeOut);
    LogResultado(" - Resposta: ", fpUltimaResposta, " - Protocolo: " + fpProtocolo);
}

double TVIVaBALToledo::InterpretarRepostaPeso(const std::string& aResposta) {
    if (aResposta.empty()) return 0;
    // Searching backwards picks the newest frame when several have piled up. p is the 1-based
    // position of its STX, or 0 without one, so p + 1 is the first character of the content in
    // both cases.
    const auto ultimo = aResposta.rfind(STX);
    const long long p = ultimo == std::string::npos ? 0 : static_cast<long long>(ultimo) + 1;
    std::string campo;
    // This test must stay ahead of the ETX one below: such a frame contains an ETX too and would
    // otherwise be taken for protocol B.
    if (Copiar(aResposta, p + 1, 2) == "02" && Caractere(aResposta, p + 60) == ETX) {
        fpProtocolo = "Protocolo Eth";
        const long long fim = Posicao(std::string(1, ETX), aResposta, p + 1);
        // The stored answer is narrowed to the chosen frame, from its STX up to but not including
        // the ETX.
        fpUltimaResposta = Copiar(aResposta, p, fim - p);
        campo = Trim(Copiar(aResposta, p + 6, 6));
    } else if (Caractere(aResposta, p + 21) == CR) {
        fpProtocolo = "Protocolo A";
        // The divisor is never set back to 1000, so later integer weights of this object are
        // divided by 100 too: "001234" changes from 1.234 to 12.34.
        if (BitDecimais(aResposta)) fpDecimais = 100;
        campo = Trim(Copiar(aResposta, p + 2, 6));
    } else if (const long long fim = Posicao(std::string(1, ETX), aResposta, p + 1); fim > 0) {
        fpProtocolo = "Protocolo B";
        // Takes what lies between STX and ETX. With STX at 1, "01234" and ETX at 7, five
        // characters are copied from position 2, giving 1.234.
        campo = Trim(Copiar(aResposta, p + 1, fim - p - 1));
    } else {
        // Last resort: up to the CR, or the whole rest when there is none. In the latter case
        // fpProtocolo keeps the name found by an earlier answer.
        const long long cr = Posicao(std::string(1, CR), aResposta, p + 1);
        campo = Trim(Copiar(aResposta, p + 1, cr > 0 ? cr - p - 1 : kAteOFim));
        if (cr > 0) fpProtocolo = "Protocolo C";
    }
    campo = Separadores(campo);
    if (auto v = RegraNumero(campo, fpDecimais)) return *v;
    return LetrasStatus(campo);
}

// ---------------------------------------------------------------- Toledo 2090

TVIVaBALToledo2090::TVIVaBALToledo2090(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "Toledo 2090";
}

// This scale's answer may already be on its way: nothing is purged.
void TVIVaBALToledo2090::SolicitarPeso() { EnviarPedido(std::string(1, '\x05'), false); }

double TVIVaBALToledo2090::InterpretarRepostaPeso(const std::string& aResposta) {
    if (aResposta.empty()) return 0;
    const std::vector<std::string> linhas = Linhas(aResposta);
    // An answer with just one line is an error, unlike an empty one, which is 0. A direct caller
    // of InterpretarRepostaPeso receives this exception.
    if (linhas.size() < 2) throw EVIVaBALErro("Resposta sem a segunda linha");
    const std::string& l = linhas[1];
    // The line length, 16 or 17, also selects the divisor below: the integer field "0001234" is
    // 1.234 in a line of 16 characters and 12.34 in one of 17. The field and status positions are
    // counted from the start of the line, wherever the STX stands.
    if ((Caractere(l, 1) != STX && Caractere(l, 2) != STX) || (l.size() != 16 && l.size() != 17)) return 0;
    const std::string campo = Separadores(Copiar(l, 5, 7));
    if (campo.empty()) return 0;
    const auto v = RegraNumero(campo, l.size() == 16 ? 1000 : 100);
    if (!v) return 0;
    // The status letter is looked at only after the field has proved to be a number, so an
    // unreadable field gives 0 even with "s". With "r" the result is the weight itself negated,
    // not a status code.
    switch (std::tolower(static_cast<unsigned char>(Caractere(l, 3)))) {
        case 'r':
            return -*v;
        case 's':
            return kPesoSobrecarga;
        default:
            return *v;
    }
}

// ---------------------------------------------------------------- Toledo 2180

TVIVaBALToledo2180::TVIVaBALToledo2180(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "Toledo 2180";
}

void TVIVaBALToledo2180::LeSerial(int MillisecTimeOut) {
    // Clearing both fields first keeps the previous weighing from showing through if the reads
    // fail.
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        // LerLinhasConcordantes lets read errors through; they must be caught here because
        // LeSerial promises not to raise.
        fpUltimoPesoLido = LerLinhasConcordantes(MillisecTimeOut, 5);
    } catch (const std::exception&) {
        fpUltimoPesoLido = kPesoFalhaLeitura;
    }
    LogResultado(" - Resposta: ", fpUltimaResposta);
}

double TVIVaBALToledo2180::InterpretarRepostaPeso(const std::string& aResposta) {
    const auto crase = aResposta.find('`');
    if (crase == std::string::npos) return 0;
    std::string campo = aResposta.substr(crase + 1, 6);
    // The sixth character is the only decimal digit.
    campo.insert(std::min<std::size_t>(5, campo.size()), ".");
    return LerDecimal(Separadores(campo)).value_or(0);
}

// ---------------------------------------------------------------- Urano, Urano POP

namespace {

// Urano's scales have no overload letter.
double LetrasSemSobrecarga(const std::string& campo) {
    const std::string t = Trim(campo);
    if (t.empty()) return 0;
    // The comparison is with upper-case letters only; any other text, "S" included, gives 0.
    return t[0] == 'I' ? kPesoInstavel : t[0] == 'N' ? kPesoNegativo : 0;
}

}  // namespace

TVIVaBALUrano::TVIVaBALUrano(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Urano"; }

double TVIVaBALUrano::LePeso(int MillisecTimeOut) { return RepetirLeituraPeso(MillisecTimeOut, true); }

double TVIVaBALUrano::InterpretarRepostaPeso(const std::string& aResposta) {
    if (aResposta.empty()) return 0;
    // a marks the character before the value: the ":" or, without one, the "N" of "N0". It is 0
    // when neither is present.
    long long a = Posicao(":", aResposta);
    if (a == 0) a = Posicao("N0", aResposta);
    std::string campo;
    // A blank two places before "PESO" marks an unstable weight. If "PESO" is missing, the
    // position falls before the text, Caractere returns NUL and the test fails.
    if (Caractere(aResposta, Posicao("PESO", aResposta) - 2) == ' ')
        campo = "I";
    else if (Caractere(aResposta, a + 1) == '-')
        campo = "N";
    else if (aResposta.size() > 1)
        campo = Copiar(aResposta, a + 2, Posicao("g", aResposta) - a - 3);
    if (campo.empty()) return 0;
    if (auto v = RegraNumero(campo)) return *v;
    return LetrasSemSobrecarga(campo);
}

// ---------------------------------------------------------------- LucasTec

TVIVaBALLucasTec::TVIVaBALLucasTec(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "LucasTec";
}

void TVIVaBALLucasTec::LeSerial(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        fpUltimoPesoLido = LerLinhasConcordantes(MillisecTimeOut, 4);
    } catch (const std::exception& e) {
        fpUltimoPesoLido = kPesoFalhaLeitura;
        // The error text takes the place of the answer, so UltimaResposta and the log show why the
        // read failed.
        fpUltimaResposta = e.what();
    }
    LogResultado(" , Resposta: ", fpUltimaResposta);
}

double TVIVaBALLucasTec::ValorAntesDoRotulo(const std::string& texto, const std::string& rotulo) {
    // Both sides are upper-cased to ignore letter case, and p still fits the original text. In "x
    // 0,100 kg T 1,600 kg B 1,500 kg L" the label "kg B" finds "1,600", the last word before it.
    const auto p = Maiusculas(texto).find(Maiusculas(rotulo));
    if (p == std::string::npos) return 0;
    const std::string antes = Trim(texto.substr(0, p));
    const auto branco = antes.rfind(' ');
    if (branco == std::string::npos) return 0;
    return RegraNumero(Trim(antes.substr(branco))).value_or(0);
}

double TVIVaBALLucasTec::InterpretarRepostaPeso(const std::string& aResposta) {
    if (aResposta.empty()) return 0;
    const auto stx = aResposta.find(STX);
    const std::string s = stx == std::string::npos ? aResposta : aResposta.substr(stx + 1);
    // This check is stricter than the searches below: it needs the exact case and a blank after
    // the "B". Without it the answer counts as incomplete and gives 0.
    if (s.find("kg B ") == std::string::npos) return 0;
    const double l = ValorAntesDoRotulo(s, "kg L");
    const double t = ValorAntesDoRotulo(s, "kg T");
    const double b = ValorAntesDoRotulo(s, "kg B");
    if (t > b) return kPesoNegativo;
    // With 0.1 for T, 1.6 for B and 1.5 for L the result is 1.5; if L were missing or zero it
    // would be 1.6.
    return l > 0 ? l : b;
}

// ---------------------------------------------------------------- Magna

TVIVaBALMagna::TVIVaBALMagna(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Magna"; }

void TVIVaBALMagna::SolicitarPeso() { EnviarPedido("P"); }

double TVIVaBALMagna::InterpretarRepostaPeso(const std::string& aResposta) {
    const auto lf = aResposta.find(LF);
    // Without a LF the line has not arrived completely, and no part of it is used.
    if (lf == std::string::npos) return 0;
    const std::string s = aResposta.substr(0, lf);
    const long long f = Posicao(" ", s);
    long long k = Posicao("k", s);
    // Without a "k" the end is the last character of the line, which is itself left out. In "P
    // 1,234" followed by CR, f is 2 and k is 8, so the CR does not get into the field.
    if (k == 0) k = static_cast<long long>(s.size());
    std::string campo = Copiar(s, f, k - f);
    if (campo.empty()) return 0;
    campo = Separadores(campo);
    const auto v = campo.size() >= 11 ? LerNumeroDispositivo(Copiar(campo, 1, 6), 1000) : RegraNumero(campo);
    if (v) return *v;
    // The field begins with the blank found at f, so it has to be trimmed before its first letter
    // is compared.
    return Caractere(Trim(campo), 1) == 'N' ? kPesoNegativo : 0;
}

// ---------------------------------------------------------------- Digitron

TVIVaBALDigitron::TVIVaBALDigitron(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "Digitron";
}

double TVIVaBALDigitron::InterpretarRepostaPeso(const std::string& aResposta) {
    // Only the first ten characters count, STX included. Integers are divided by 100 here, so
    // "001234" is 12.34.
    std::string campo = Copiar(aResposta, 1, 10);
    if (!campo.empty() && campo[0] == STX) campo.erase(0, 1);
    if (const auto e = campo.find(ETX); e != std::string::npos) campo.erase(e);
    if (campo.empty()) return 0;
    if (auto v = RegraNumero(campo, 100)) return *v;
    return LetrasStatus(campo);
}

// ---------------------------------------------------------------- Magellan

TVIVaBALMagellan::TVIVaBALMagellan(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "Magellan";
}

void TVIVaBALMagellan::SolicitarPeso() { EnviarPedido("W"); }

double TVIVaBALMagellan::InterpretarRepostaPeso(const std::string& aResposta) {
    std::string campo;
    // Long answers have the weight at fixed positions 3 to 8 and carry the status bit. In shorter
    // ones the field is delimited by STX and ETX, or CR without an ETX, and the bit is not
    // consulted.
    if (aResposta.size() >= 21) {
        if (BitDecimais(aResposta)) fpDecimais = 100;
        campo = Trim(Copiar(aResposta, 3, 6));
    } else {
        const long long stx = Posicao(std::string(1, STX), aResposta);
        long long fim = Posicao(std::string(1, ETX), aResposta);
        if (fim == 0) fim = Posicao(std::string(1, CR), aResposta);
        campo = Trim(Copiar(aResposta, stx + 1, fim > 0 ? fim - stx - 1 : kAteOFim));
    }
    if (campo.empty()) return 0;
    // Only "." is turned into the separator here.
    std::replace(campo.begin(), campo.end(), '.', ',');
    // A field that already has a separator gets divisor 1, so that it is not scaled a second time.
    const auto v = LerNumeroDispositivo(campo, campo.find(',') != std::string::npos ? 1 : fpDecimais);
    return v ? *v : LetrasStatus(campo);
}

// ---------------------------------------------------------------- Urano POP

TVIVaBALUranoPOP::TVIVaBALUranoPOP(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Urano"; }

double TVIVaBALUranoPOP::LePeso(int MillisecTimeOut) {
    fpUltimoPesoLido = kPesoInstavel;
    SolicitarPeso();
    // The pause is added to the time-out, which covers the read alone. There is no repetition, so
    // an unstable weight is returned at once.
    Dormir(600);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TVIVaBALUranoPOP::InterpretarRepostaPeso(const std::string& aResposta) {
    if (aResposta.empty()) return 0;
    const long long p = Posicao("PESO L:", aResposta);
    // Limiting the text to 16 characters keeps the searches for ":" and "g" within this value.
    // Without the label, the first 16 characters of the answer are used.
    const std::string s = Copiar(aResposta, p > 0 ? p : 1, 16);
    std::string campo;
    if (s.size() > 1) {
        const long long a = Posicao(":", s);
        campo = Copiar(s, a + 2, Posicao("g", s) - a - 3);
    }
    if (campo.empty()) return 0;
    if (auto v = RegraNumero(campo)) return *v;
    return LetrasSemSobrecarga(campo);
}

// ---------------------------------------------------------------- Lider

TVIVaBALLider::TVIVaBALLider(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Lider"; }

double TVIVaBALLider::LePeso(int MillisecTimeOut) { return RepetirLeituraPeso(MillisecTimeOut, false); }

void TVIVaBALLider::LeSerial(int MillisecTimeOut) {
    LerEInterpretar(MillisecTimeOut);
    LogResultado(" , Resposta: ", fpUltimaResposta);
}

double TVIVaBALLider::InterpretarRepostaPeso(const std::string& aResposta) {
    if (aResposta.empty()) return 0;
    const std::string maiusculas = Maiusculas(aResposta);
    // A frame ending in "E" is preferred even when an "I" frame came after it; the unstable result
    // is possible only if no "E" frame was received.
    auto a = maiusculas.rfind(std::string("E") + STX);
    if (a == std::string::npos) a = maiusculas.rfind(std::string("I") + STX);
    std::string s = aResposta;
    if (a != std::string::npos) {
        s = aResposta.substr(0, a + 2);
        // Going back to the last SOH before the chosen end drops older frames and any partial one
        // ahead of it.
        if (const auto soh = s.rfind(SOH); soh != std::string::npos) s = s.substr(soh);
    }
    if (!s.empty() && s.front() == SOH) s.erase(0, 1);
    if (!s.empty() && s.back() == STX) s.pop_back();
    // Blank padding becomes zeros so that the field reads as a number: SOH, "  1.250E", STX ends
    // up as "001,250" with status "E", that is 1.25.
    std::replace(s.begin(), s.end(), ' ', '0');
    s = Separadores(s);
    const char status =
        s.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    if (status == 'E' || status == 'I') s.pop_back();
    if (status == 'E') return LerDecimal(s).value_or(0);
    if (status == 'I') return kPesoInstavel;
    return 0;
}

// ---------------------------------------------------------------- Rinnert, Muller

TVIVaBALRinnert::TVIVaBALRinnert(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Rinnert"; }

double TVIVaBALRinnert::LePeso(int MillisecTimeOut) { return RepetirLeituraPeso(MillisecTimeOut, true); }

double TVIVaBALRinnert::InterpretarRepostaPeso(const std::string& aResposta) {
    return Interpretar(aResposta, false);
}

double TVIVaBALRinnert::Interpretar(const std::string& aResposta, bool soDigitos) {
    std::string s = aResposta;
    // The text is cut to seven characters first, so an ETX is removed only if it is the last of
    // those seven. Without a "+" the whole answer is used.
    if (const auto mais = s.find('+'); mais != std::string::npos) s = s.substr(mais + 1, 7);
    if (!s.empty() && s.back() == ETX)
        s.pop_back();
    else if (soDigitos)
        s = ExtrairDigitos(s);
    if (s.empty()) return 0;
    s = Separadores(s);
    // There is no divisor here: an integer field is taken as whole kilograms.
    if (auto v = LerDecimal(s)) return *v;
    return LetrasStatus(Trim(s));
}

TVIVaBALMuller::TVIVaBALMuller(TVIVaComponent* AOwner) : TVIVaBALRinnert(AOwner) { fpModeloStr = "Muller"; }

double TVIVaBALMuller::InterpretarRepostaPeso(const std::string& aResposta) {
    return Interpretar(aResposta, true);
}

// ---------------------------------------------------------------- Saturno

TVIVaBALSaturno::TVIVaBALSaturno(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Saturno"; }

double TVIVaBALSaturno::InterpretarRepostaPeso(const std::string& aResposta) {
    std::string s = aResposta;
    const std::string maiusculas = Maiusculas(aResposta);
    // The weight ends at the first "E", or at the first "O" if there is no "E", in either letter
    // case. Bytes with the high bit are converted only when one of these is found; B5h, for
    // example, becomes "5".
    auto fim = maiusculas.find('E');
    if (fim == std::string::npos) fim = maiusculas.find('O');
    if (fim != std::string::npos) {
        s = aResposta.substr(0, fim);
        for (char& c : s) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0xB0 && b <= 0xB9) c = static_cast<char>('0' + (b - 0xB0));
        }
    }
    if (s.empty()) return 0;
    if (auto v = LerDecimal(s)) return *v;
    return LetrasStatus(s);
}

// ---------------------------------------------------------------- AFTS

TVIVaBALAFTS::TVIVaBALAFTS(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "AFTS"; }

double TVIVaBALAFTS::InterpretarRepostaPeso(const std::string& aResposta) {
    std::string campo = Trim(Copiar(Copiar(aResposta, 1, 10), 2, 7));
    // Characters 2 to 8 arrive last digit first: "05.2100" becomes "0012.50", that is 12.5. A
    // status letter is therefore the last character of the field as sent.
    std::reverse(campo.begin(), campo.end());
    if (auto v = LerDecimal(Separadores(campo))) return *v;
    return LetrasStatus(campo);
}

// ---------------------------------------------------------------- Libratek

TVIVaBALLibratek::TVIVaBALLibratek(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "Libratek";
    // The field is nine characters long from position 7, so it covers positions 7 to 15; fpPosFim
    // is a length. LeSerial reads these values on each call, so the setters can move the field.
    fpPosIni = 7;
    fpPosFim = 9;
}

double TVIVaBALLibratek::LePeso(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    const int64_t limite = TickMs() + MillisecTimeOut;
    // This scale streams its frames, so the last read, given only what is
    // left of the time, usually ends before the next frame: a read that
    // receives nothing keeps the status the scale last sent (unstable,
    // overload) instead of turning it into a failed read.
    std::string ultimaResposta;
    double ultimoStatus = 0;
    // Zero also keeps the loop going, so an empty scale holds the caller until the deadline. With
    // a time-out of 0 nothing is read and the result is 0.
    while (fpUltimoPesoLido <= 0 && TickMs() < limite) {
        // Must be cleared before each read: a non-empty answer afterwards is the sign that this
        // read received something.
        fpUltimaResposta.clear();
        LeSerial(static_cast<int>(limite - TickMs()));
        if (!fpUltimaResposta.empty()) {
            ultimaResposta = fpUltimaResposta;
            ultimoStatus = fpUltimoPesoLido;
        } else if (!ultimaResposta.empty()) {
            fpUltimaResposta = ultimaResposta;
            fpUltimoPesoLido = ultimoStatus;
        }
    }
    return fpUltimoPesoLido;
}

void TVIVaBALLibratek::LeSerial(int MillisecTimeOut) {
    // The interpretation is done right here, so InterpretarRepostaPeso stays the generic one and
    // plays no part in these weighings. A frame with an unknown status leaves the weight at 0.
    fpUltimoPesoLido = 0;
    std::string campo;
    try {
        const std::string r = LerResposta(MillisecTimeOut, "", "- ");
        campo = Separadores(Trim(Copiar(r, fpPosIni, fpPosFim)));
        const std::string status = Copiar(r, 1, 2);
        if (status == "ST") {
            const auto v = LerDecimal(campo);
            // Caught below and turned into -9, so an unreadable stable weight is a failed read
            // instead of 0.
            if (!v) throw EVIVaBALErro("Peso inválido: " + campo);
            fpUltimoPesoLido = *v;
        } else if (status == "OL") {
            // The sign is looked up at position 7 itself and does not follow a changed fpPosIni.
            fpUltimoPesoLido = Caractere(r, 7) == '-' ? kPesoNegativo : kPesoSobrecarga;
        } else if (status == "US") {
            fpUltimoPesoLido = kPesoInstavel;
        }
    } catch (const std::exception&) {
        fpUltimoPesoLido = kPesoFalhaLeitura;
    }
    LogResultado(" , Resposta: ", campo);
}

// ---------------------------------------------------------------- Micheletti

TVIVaBALMicheletti::TVIVaBALMicheletti(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) {
    fpModeloStr = "Micheletti";
}

double TVIVaBALMicheletti::InterpretarRepostaPeso(const std::string& aResposta) {
    // The field is characters 4 to 10. It is read without a divisor, so an integer means whole
    // kilograms.
    const std::string campo = Trim(Copiar(Copiar(aResposta, 1, 10), 4, 7));
    return LerDecimal(Separadores(campo)).value_or(0);
}

// ---------------------------------------------------------------- Alfa

TVIVaBALAlfa::TVIVaBALAlfa(TVIVaComponent* AOwner) : TVIVaBALClass(AOwner) { fpModeloStr = "Alfa"; }

double TVIVaBALAlfa::InterpretarRepostaPeso(const std::string& aResposta) {
    // The field is characters 5 to 10, with integers divided by 100: "001234" is 12.34. An answer
    // too short to reach it gives 0, even if it starts with a status letter.
    const std::string campo = Copiar(Copiar(aResposta, 1, 10), 5, 6);
    if (campo.empty()) return 0;
    if (auto v = RegraNumero(campo, 100)) return *v;
    // The status letter is the first character of the answer, outside the weight field.
    return LetrasStatus(Copiar(aResposta, 1, 1));
}

}  // namespace pdv

/*
 * Converts a frame between its wire bytes and FParams, the list of quoted lines whose values stay
 * escaped. Writing goes through AddParamString, which escapes the backslash, and FrameEnvio undoes
 * the escapes once over the joined lines. Reading starts in SetFrameEnvio, and the getters undo
 * the escapes value by value. FIsColeta picks the names under which the sequence and return
 * numbers are stored, so it must be right before either is set or read.
 */
#include "tef/tefd_vespague_cmd.h"

#include <cctype>

#include "platform/codificacao.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// One leading and one trailing double quote removed.
std::string SemAspas(std::string s) {
    // Each end is tested by itself because a piece of a split list may carry one quote only:
    // `"A";"B"` splits into `"A` and `B"`.
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

// Characters `inicio1`..`inicio1 + n - 1` (1-based) as a number; empty text
// reads 0, anything but digits fails.
bool Parte(const std::string& s, long long inicio1, long long n, int& valor) {
    valor = 0;
    // A start outside the text counts as a missing part and reads 0, so a time that stops at the
    // minutes or the seconds still succeeds.
    if (inicio1 < 1 || inicio1 > static_cast<long long>(s.size())) return true;
    const std::string p = s.substr(static_cast<size_t>(inicio1 - 1), static_cast<size_t>(n));
    for (char c : p) {
        if (c < '0' || c > '9') return false;
        valor = valor * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string DesescaparVeSPague(const std::string& texto) {
    std::string r;
    r.reserve(texto.size());
    for (size_t i = 0; i < texto.size(); ++i) {
        // The result is not scanned again: `\x5Cx41` becomes the text `\x41`, not the letter A. An
        // incomplete or non-hexadecimal escape is copied as it stands.
        if (texto[i] == '\\' && i + 3 < texto.size() && texto[i + 1] == 'x' && ValorHex(texto[i + 2]) >= 0 &&
            ValorHex(texto[i + 3]) >= 0) {
            r += static_cast<char>(ValorHex(texto[i + 2]) * 16 + ValorHex(texto[i + 3]));
            i += 3;
        } else {
            r += texto[i];
        }
    }
    return r;
}

std::string EscaparVeSPague(const std::string& bytes) {
    static const char* digitos = "0123456789ABCDEF";
    std::string r;
    r.reserve(bytes.size());
    for (char c : bytes) {
        // A plain char may be signed; without the cast a byte such as 0xE7 would be negative and
        // index outside `digitos`.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b >= 128) {
            r += "\\x";
            r += digitos[b >> 4];
            r += digitos[b & 15];
        } else {
            r += c;
        }
    }
    return r;
}

// Unescaping comes last, so that an escaped quote or blank (`\x22`, `\x20`) at the edge of the
// value is not taken off with the real ones.
std::string LerValorVeSPague(const std::string& bruto) { return DesescaparVeSPague(SemAspas(Trim(bruto))); }

std::vector<std::string> LerListaVeSPague(const std::string& bruto) {
    std::vector<std::string> itens;
    for (const auto& item : DividirTexto(bruto, "\";\"")) itens.push_back(LerValorVeSPague(item));
    return itens;
}

TDateTime LerDataHoraVeSPague(const std::string& texto) {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, ms = 0;
    bool ok = true;
    bool temData = false;
    if (texto.find('-') != std::string::npos) {
        temData = true;
        ok = Parte(texto, 1, 4, ano) && Parte(texto, 6, 2, mes) && Parte(texto, 9, 2, dia);
    } else if (texto.find('/') != std::string::npos) {
        temData = true;
        ok = Parte(texto, 1, 2, dia) && Parte(texto, 4, 2, mes) && Parte(texto, 7, 4, ano);
    }
    // The time parts are placed relative to the first ":". In `2024-03-15 14:05:09.123` it is
    // character 14, so the hour is read at 12, the minutes at 15, the seconds at 18 and the
    // milliseconds at 21.
    if (const auto dp = texto.find(':'); ok && dp != std::string::npos) {
        const long long p = static_cast<long long>(dp) + 1;
        ok = Parte(texto, p - 2, 2, hora) && Parte(texto, p + 1, 2, minuto) &&
             Parte(texto, p + 4, 2, segundo) && Parte(texto, p + 7, 3, ms);
    }
    if (!ok) return TDateTime();
    TDateTime data;
    if (temData) {
        const auto d = TryEncodeDateTime(ano, mes, dia);
        if (!d) return TDateTime();
        data = *d;
    }
    // Out-of-range parts are refused, since the sum below would carry them into the next hour or
    // day. For 14:05:09.123 it adds 50709123 ms.
    if (hora > 23 || minuto > 59 || segundo > 59 || ms > 999) return TDateTime();
    return IncMilliSecond(data, ((int64_t{hora} * 60 + minuto) * 60 + segundo) * 1000 + ms);
}

Currency LerNumeroVeSPague(const std::string& texto) {
    const std::string t = SubstituirTexto(Trim(texto), ",", ".");
    if (t.empty()) return Currency();
    try {
        return Currency::FromString(t);
    } catch (...) {
        return Currency();
    }
}

// ---- TVIVaTEFDVeSPagueCmd ----

std::string TVIVaTEFDVeSPagueCmd::NomeDaLinha(const std::string& linha) {
    const auto igual = linha.find('=');
    return igual == std::string::npos ? linha : linha.substr(0, igual);
}

std::string TVIVaTEFDVeSPagueCmd::Linha(const std::string& ParamName, const std::string& AString) {
    return ParamName + "=\"" + SubstituirTexto(AString, "\\", "\\x5C") + "\"";
}

int TVIVaTEFDVeSPagueCmd::IndiceDe(const std::string& ParamName) const {
    for (size_t i = 0; i < FParams.size(); ++i)
        if (IgualSemCaixa(NomeDaLinha(FParams[i]), ParamName)) return static_cast<int>(i);
    return -1;
}

void TVIVaTEFDVeSPagueCmd::Clear() {
    FParams.clear();
    FSequencial = 0;
    FIsColeta = false;
}

void TVIVaTEFDVeSPagueCmd::SetServico(const std::string& valor) {
    FParams.clear();
    // Cleared before the two setters below, which choose the line name by it. The number comes
    // from the cache, which emptying FParams leaves alone: a request after number 7 goes out as 8,
    // and the first one after Clear as 1.
    FIsColeta = false;
    SetSequencial(FSequencial + 1);
    SetRetorno(1);
    AddParamString("servico", valor);
}

int TVIVaTEFDVeSPagueCmd::Sequencial() const {
    // 0 stands for no cached number, as after SetFrameEnvio; the frame's own line is read then.
    if (FSequencial != 0) return FSequencial;
    return GetParamInteger(FIsColeta ? "automacao_coleta_sequencial" : "sequencial");
}

void TVIVaTEFDVeSPagueCmd::SetSequencial(int valor) {
    FSequencial = valor;
    AddParamInteger(FIsColeta ? "automacao_coleta_sequencial" : "sequencial", valor);
}

int TVIVaTEFDVeSPagueCmd::Retorno() const {
    return GetParamInteger(FIsColeta ? "automacao_coleta_retorno" : "retorno");
}

void TVIVaTEFDVeSPagueCmd::SetRetorno(int valor) {
    AddParamInteger(FIsColeta ? "automacao_coleta_retorno" : "retorno", valor);
}

std::string TVIVaTEFDVeSPagueCmd::FrameEnvio() const {
    std::string texto;
    for (const auto& l : FParams) texto += l + "\r\n";
    return DesescaparVeSPague(texto);
}

void TVIVaTEFDVeSPagueCmd::SetFrameEnvio(const std::string& frame) {
    FParams.clear();
    FSequencial = 0;
    // Tells line ends from line breaks inside a value: a break after a closing quote ends the
    // line, one right after `="` belongs to the value. Line ends are parked as [LineBreak] so that
    // the escaping turns only the remaining breaks into `\x0A`. Thus `a="x`, LF, `y"`, LF gives
    // the single line `a="x\x0Ay"`.
    std::string t = SubstituirTexto(frame, "\r\n", "\n");
    t = SubstituirTexto(t, "=\"\n", "=\"\\x0A");
    t = SubstituirTexto(t, "\"\n", "\"[LineBreak]");
    t = EscaparVeSPague(t);
    t = SubstituirTexto(t, "[LineBreak]", "\r\n");
    FParams = DividirTexto(t, "\r\n");
    if (!FParams.empty() && FParams.back().empty()) FParams.pop_back();
    FIsColeta = false;
    // A positive collection number marks the whole frame as a collection one; Sequencial and
    // Retorno then read the other pair of names.
    FIsColeta = GetParamInteger("automacao_coleta_sequencial") > 0;
}

void TVIVaTEFDVeSPagueCmd::AddParamString(const std::string& ParamName, const std::string& AString) {
    const std::string linha = Linha(ParamName, AString);
    const int i = IndiceDe(ParamName);
    if (i >= 0)
        FParams[static_cast<size_t>(i)] = linha;
    else
        FParams.push_back(linha);
}

void TVIVaTEFDVeSPagueCmd::AddParamInteger(const std::string& ParamName, int64_t AInteger) {
    AddParamString(ParamName, std::to_string(AInteger));
}

void TVIVaTEFDVeSPagueCmd::AddParamDouble(const std::string& ParamName, const Currency& ADouble) {
    AddParamString(ParamName, ADouble.ToStringCompacto());
}

void TVIVaTEFDVeSPagueCmd::AddParamDateTime(const std::string& ParamName, char Tipo, TDateTime ADateTime) {
    const char* mascara = "yyyy-mm-dd hh:nn:ss.zzz";
    switch (Tipo) {
        case 'D':
        case 'd':
            mascara = "yyyy-mm-dd";
            break;
        case 'H':
        case 'h':
        case 'T':
        case 't':
            mascara = "hh:nn:ss.zzz";
            break;
        default:
            break;
    }
    AddParamString(ParamName, FormatDateTime(mascara, ADateTime));
}

void TVIVaTEFDVeSPagueCmd::AddParamStrings(const std::string& ParamName,
                                           const std::vector<std::string>& AStringList) {
    std::string texto;
    // Only the inner quotes are added here; Linha puts the outer pair, so A and B give
    // `name="A";"B"`.
    for (size_t i = 0; i < AStringList.size(); ++i) {
        if (i > 0) texto += "\";\"";
        texto += AStringList[i];
    }
    AddParamString(ParamName, texto);
}

std::string TVIVaTEFDVeSPagueCmd::ValorBruto(const std::string& ParamName) const {
    const int i = IndiceDe(ParamName);
    if (i < 0) return {};
    const std::string& l = FParams[static_cast<size_t>(i)];
    // Only the first "=" separates, so a value may hold others; a line without one has an empty
    // value.
    return l.substr(l.find('=') == std::string::npos ? l.size() : l.find('=') + 1);
}

std::string TVIVaTEFDVeSPagueCmd::GetParamString(const std::string& ParamName) const {
    return LerValorVeSPague(ValorBruto(ParamName));
}

int TVIVaTEFDVeSPagueCmd::GetParamInteger(const std::string& ParamName) const {
    const std::string t = Trim(GetParamString(ParamName));
    if (t.empty()) return 0;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // Nineteen digits fit in 64 unsigned bits, so the sum below cannot wrap; the INT64_MAX test
    // then refuses what exceeds the signed range.
    if (i == t.size() || t.size() - i > 19) return 0;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return 0;
        v = v * 10 + static_cast<uint64_t>(t[i] - '0');
    }
    if (v > static_cast<uint64_t>(INT64_MAX)) return 0;
    const int64_t n = t[0] == '-' ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    // Keeps the low 32 bits: 4294967297 reads as 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

Currency TVIVaTEFDVeSPagueCmd::GetParamDouble(const std::string& ParamName) const {
    return LerNumeroVeSPague(GetParamString(ParamName));
}

TDateTime TVIVaTEFDVeSPagueCmd::GetParamDateTime(const std::string& ParamName) const {
    return LerDataHoraVeSPague(GetParamString(ParamName));
}

std::vector<std::string> TVIVaTEFDVeSPagueCmd::GetParamStrings(const std::string& ParamName) const {
    const std::string bruto = ValorBruto(ParamName);
    if (bruto.empty()) return {};
    return LerListaVeSPague(bruto);
}

}  // namespace pdv

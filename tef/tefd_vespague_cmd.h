// One frame of the V&SPague service's TCP protocol: quoted `name="value"`
// lines, sent in Windows-1252 with CR LF after each line, where "\x" and two
// hexadecimal digits stand for a byte. A received frame keeps its values in
// that escaped, quoted form; the getters give the bytes back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// Every "\x" followed by two hexadecimal digits turned into its byte.
std::string DesescaparVeSPague(const std::string& texto);
// Bytes below 32 or from 128 on written as "\x" and two upper-case digits.
std::string EscaparVeSPague(const std::string& bytes);
// The service's date-time text: "yyyy-mm-dd" or "dd/mm/yyyy", then a time
// "hh:nn:ss.zzz" around the first ":"; missing parts are 0, anything
// unreadable gives 0.
TDateTime LerDataHoraVeSPague(const std::string& texto);
// A quoted value as a line holds it: trimmed, one quote dropped at each
// end, unescaped.
std::string LerValorVeSPague(const std::string& bruto);
// A list value: split at every quote-semicolon-quote, each item read as above.
std::vector<std::string> LerListaVeSPague(const std::string& bruto);
// A number with "." or "," as the decimal separator; 0 when it is none.
Currency LerNumeroVeSPague(const std::string& texto);

class TVIVaTEFDVeSPagueCmd {
  public:
    std::vector<std::string>& Params() { return FParams; }
    const std::vector<std::string>& Params() const { return FParams; }

    std::string Servico() const { return GetParamString("servico"); }
    // Starts a new frame: "sequencial" (the cached number plus one),
    // "retorno" 1 and "servico", in that order.
    void SetServico(const std::string& valor);
    int Sequencial() const;
    void SetSequencial(int valor);
    int Retorno() const;
    void SetRetorno(int valor);
    bool IsColeta() const { return FIsColeta; }
    void SetIsColeta(bool valor) { FIsColeta = valor; }

    // The request bytes: every line followed by CR LF, escapes turned into bytes.
    std::string FrameEnvio() const;
    // Parses an answer (the bytes before the terminator).
    void SetFrameEnvio(const std::string& frame);

    void Clear();

    // The value is bytes; its "\" goes as "\x5C" so that the send step
    // gives exactly the value back. A name already present keeps its place.
    void AddParamString(const std::string& ParamName, const std::string& AString);
    void AddParamInteger(const std::string& ParamName, int64_t AInteger);
    // Shortest exact decimal with "." ("12.34", "10", "0").
    void AddParamDouble(const std::string& ParamName, const Currency& ADouble);
    // Tipo "D"/"d": date; "H"/"h"/"T"/"t": time; otherwise both.
    void AddParamDateTime(const std::string& ParamName, char Tipo, TDateTime ADateTime);
    // Each item quoted, joined by ";".
    void AddParamStrings(const std::string& ParamName, const std::vector<std::string>& AStringList);

    // The bytes of the value (trimmed, unquoted, unescaped); empty when absent.
    std::string GetParamString(const std::string& ParamName) const;
    // 64-bit reading kept as 32 bits; 0 when not a number.
    int GetParamInteger(const std::string& ParamName) const;
    Currency GetParamDouble(const std::string& ParamName) const;
    TDateTime GetParamDateTime(const std::string& ParamName) const;
    std::vector<std::string> GetParamStrings(const std::string& ParamName) const;

    // The value as the line holds it (quoted, escaped); empty when absent.
    std::string ValorBruto(const std::string& ParamName) const;
    // The line's name (text before the first "=").
    static std::string NomeDaLinha(const std::string& linha);
    // A `name="value"` line, the value escaped as AddParamString does.
    static std::string Linha(const std::string& ParamName, const std::string& AString);

  private:
    int IndiceDe(const std::string& ParamName) const;

    bool FIsColeta = false;
    std::vector<std::string> FParams;
    int32_t FSequencial = 0;
};

}  // namespace pdv

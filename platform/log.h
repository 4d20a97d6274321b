// The program's own log: daily text files in PathApp + "LOG/", one
// timestamped line per event, safe across threads; and the masking of secrets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// PathApp + "LOG/", created when missing.
std::string PastaLog();
// Appends "dd/mm/yyyy hh:nn:ss:zzz - " + texto to LOG/<prefixo>_yyyymmdd.log;
// a failure to write is ignored.
void GravarLog(std::string_view texto, std::string_view prefixo = "PDV");

// What a secret shows as in logs and screens.
inline constexpr const char* kSegredoMascarado = "******";
// "******" for any value, empty for an empty one.
std::string MascararSegredo(std::string_view valor);
// The line with the values of the named items masked: the content of XML
// elements <nome>...</nome> (any namespace prefix) and the value of
// nome=value or nome: value pairs (up to "&", ";", "|", ",", a blank or the
// end of line). Names compare without regard to case.
std::string MascararValores(std::string_view linha, const std::vector<std::string>& nomes);

}  // namespace pdv

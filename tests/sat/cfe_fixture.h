// Sales filled for the CF-e tests, and the hand-written expected documents
// of tests/sat/data.
#pragma once

#include <string>

#include "sat/pcn_cfe.h"
#include "sat/pcn_cfe_canc.h"

namespace pdv::test {

// CNPJs and a CPF with right check digits.
inline constexpr const char* kCNPJEmitente = "11222333000181";
inline constexpr const char* kCNPJSoftwareHouse = "16161616000184";
inline constexpr const char* kCNPJConsumidor = "99888777000100";
inline constexpr const char* kCPFConsumidor = "11144477735";
// An access key of 44 digits.
inline constexpr const char* kChaveCFe = "35150811222333000181590000123450001234567891";

// A one-item cash sale of a Simples Nacional emitter, layout 0.07, as the
// application fills it for the device.
void PreencherVendaSimples(pcnCFe::TCFe& cfe);
// A regime-normal sale with every group filled: two goods, one service,
// delivery, discount on the subtotal, two payments with change, the
// device's identification and totals.
void PreencherCFeCompleto(pcnCFe::TCFe& cfe);

// A file of tests/sat/data as bytes.
std::string LerDados(const std::string& nome);
// A hand-written expected document: its lines with their indentation and
// line ends removed, joined.
std::string LerGabarito(const std::string& nome);

}  // namespace pdv::test

// Helpers of the message tests: the national schemas (through the model
// tests' assembled SCHEMAS folder), signing through the core signer with the
// test certificate, and xmlsec1's verdict on a signed message.
#pragma once

#include <string>

namespace pdv::test {

// The text signed on `infElement` (its Id) by the libxml2 signer with the
// company certificate.
std::string AssinarComNucleo(const std::string& xml, const std::string& docElement,
                             const std::string& infElement);
// xmlsec1 must verify the signature, trusting the test CA, with the Id of `infElement`.
void ConferirAssinaturaDe(const std::string& xml, const std::string& infElement);

// "ID/TAG: MSG", the compact alert form the tests set on their writers.
inline const char* kFormatoAlertaTeste = "%ID%/%TAG%: %MSG%";

}  // namespace pdv::test
